// What every fuzz target shares: the engine's services started once per process, as the test
// programs start them, and the input handed to the engine the way its loaders receive it (text
// decoded like a file, or a file in the process's scratch folder). A target is one function,
// LLVMFuzzerTestOneInput, run by libFuzzer or by the replay driver on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Containers/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// Command line, game thread and scratch folder; does the work on the first call only.
void StartEngineServicesForFuzzing();
// The bytes decoded as a text file's contents (byte-order marks, UTF-16, UTF-8).
FString FuzzInputAsText(const uint8_t* Data, size_t Size);
// This process's scratch folder (made at start-up, removed at exit), ending in '/'.
const FString& FuzzScratchFolder();
// Writes the bytes to Name in the scratch folder; the file's full path.
FString WriteFuzzInputFile(const FString& Name, const uint8_t* Data, size_t Size);

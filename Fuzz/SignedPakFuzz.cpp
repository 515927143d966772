// Signed pak archives: chunks and their signatures verified with the test key by the chunk
// worker, then read as plain archives are.
#include "FuzzPak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return MountPakForFuzzing(true, Data, Size); }

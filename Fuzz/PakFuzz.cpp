// Pak archives: trailer, index and entries (stored, zlib blocks, encrypted units).
#include "FuzzPak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return MountPakForFuzzing(false, Data, Size); }

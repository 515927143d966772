// JPEG images (the engine's own decoder).
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return DecodeImageForFuzzing(EImageFileFormat::Jpeg, Data, Size);
}

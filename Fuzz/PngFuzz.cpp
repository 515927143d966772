// PNG images.
#include "FuzzImage.h"

// Every input goes to the shared image decoder as PNG, returning its result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return DecodeImageForFuzzing(EImageFileFormat::Png, Data, Size);
}

// Icon files and the PNG and BMP images inside them.
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return DecodeImageForFuzzing(EImageFileFormat::Ico, Data, Size);
}

/*
 * Creates a new wrapper for each known image format and hands it over in a shared pointer. Both
 * JPEG formats use one class, told apart by the number given to its constructor. A format with no
 * case yields an empty pointer.
 */
#include "IImageWrapperModule.h"

#include "BmpImageWrapper.h"
#include "ExrImageWrapper.h"
#include "IconImageWrapper.h"
#include "JpegImageWrapper.h"
#include "Modules/ModuleManager.h"
#include "PngImageWrapper.h"

IMPLEMENT_MODULE(FImageWrapperModule, ImageWrapper);

TSharedPtr<IImageWrapper> FImageWrapperModule::CreateImageWrapper(const EImageFileFormat InFormat) {
    IImageWrapper* Wrapper = nullptr;
    switch (InFormat) {
    case EImageFileFormat::Png: Wrapper = new FPngImageWrapper(); break;
    case EImageFileFormat::Jpeg: Wrapper = new FJpegImageWrapper(4); break;
    case EImageFileFormat::JpegGray: Wrapper = new FJpegImageWrapper(1); break;
    case EImageFileFormat::Bmp: Wrapper = new FBmpImageWrapper(true, false); break;
    case EImageFileFormat::Ico: Wrapper = new FIconImageWrapper(); break;
    case EImageFileFormat::Exr: Wrapper = new FExrImageWrapper(); break;
    case EImageFileFormat::Reserved: Wrapper = new FUnsupportedImageWrapper(); break;
    default: break;
    }
    // Wrapping a null pointer gives an empty shared pointer, which callers must check before use.
    return TSharedPtr<IImageWrapper>(Wrapper);
}

// The image targets: one image file handed to its wrapper, then decoded into each raw layout a
// caller may ask for.
#pragma once

#include "FuzzTarget.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

inline int DecodeImageForFuzzing(EImageFileFormat Format, const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    IImageWrapperModule* Module = FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
    const TSharedPtr<IImageWrapper> Wrapper = Module->CreateImageWrapper(Format);
    if (!Wrapper->SetCompressedData(Data, int64(Size))) return 0;
    struct FLayout {
        ERawPixelFormat Format;
        int32 BitDepth;
    };
    for (const FLayout Layout : {FLayout{ERawPixelFormat::BGRA, 8}, FLayout{ERawPixelFormat::RGBA, 16},
                                 FLayout{ERawPixelFormat::Gray, 8}}) {
        const TArray<uint8>* Raw = nullptr;
        Wrapper->GetRawData(Layout.Format, Layout.BitDepth, Raw);
    }
    return 0;
}

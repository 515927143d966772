// Shared by the ImageWrapper tests: the module's factory and little-endian byte writers for
// building image files byte by byte in their formats' layouts.
#pragma once

#include "Containers/Array.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

inline TSharedPtr<IImageWrapper> MakeImageWrapperForTest(EImageFileFormat Format) {
    IImageWrapperModule* Module = FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
    return Module ? Module->CreateImageWrapper(Format) : TSharedPtr<IImageWrapper>();
}

inline void PutLe16(TArray<uint8>& Out, uint32 Value) {
    Out.Add(uint8(Value));
    Out.Add(uint8(Value >> 8));
}

inline void PutLe32(TArray<uint8>& Out, uint32 Value) {
    PutLe16(Out, Value & 0xffff);
    PutLe16(Out, Value >> 16);
}

inline TArray<uint8> CopyOfRaw(const TArray<uint8>* Raw) { return Raw ? *Raw : TArray<uint8>(); }

// A deterministic test picture: smooth gradients with a little structure, 8-bit channels.
inline TArray<uint8> MakeTestPixels(int32 Width, int32 Height, int32 Channels) {
    TArray<uint8> Pixels;
    Pixels.SetNumUninitialized(Width * Height * Channels);
    for (int32 Y = 0; Y < Height; ++Y) {
        for (int32 X = 0; X < Width; ++X) {
            for (int32 C = 0; C < Channels; ++C) {
                const int32 Value = (X * 255 / (Width > 1 ? Width - 1 : 1) * (C + 1) + Y * 7 * (3 - C % 3)) / (C + 1);
                Pixels[(Y * Width + X) * Channels + C] = uint8(C == 3 ? 200 + (X + Y) % 50 : Value & 0xff);
            }
        }
    }
    return Pixels;
}

// The pak targets: an archive mounted by a pak layer of its own over the physical files, then
// every file it lists opened and read through.
#pragma once

#include "FuzzTarget.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "IPlatformFilePak.h"
#include "PakSignature.h"
#include "Windows/WindowsPlatformFile.h"

#include <memory>

// The key the signed seeds are made with and the signed target verifies with (no real key).
inline FPakVerifyKey FuzzPakKey() {
    FPakVerifyKey Key;
    Key.Exponent = FPakVerifyKey::ParseHex(u"0x10001");
    Key.Modulus = FPakVerifyKey::ParseHex(u"0x7A3B00C1D2E3F5A7");
    return Key;
}

inline int MountPakForFuzzing(bool bSigned, const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    // A pak layer reads every archive as signed once the build has a key: only the signed
    // target sets one.
    static const bool bKeySet = [bSigned] {
        if (bSigned) FPakVerifyKey::OverrideBuiltIn(FuzzPakKey());
        return bSigned;
    }();
    (void)bKeySet;
    const FString Path = WriteFuzzInputFile(u"Input.pak", Data, Size);
    FPakFileLayer Layer;
    if (!Layer.Initialize(&GetPhysicalPlatformFile(), bSigned ? u"-Signed" : u"") || !Layer.Mount(*Path, 0)) return 0;
    // What one input may make the target read: entry sizes are stored values, and reading a
    // claimed terabyte would only measure the time limit.
    int64 Budget = int64(16) << 20;
    for (FMountedPak* Pak : Layer.GetMountedPaks()) {
        TSet<FString> Files;
        Pak->FindFilesAtPath(Files, *Pak->GetMountPoint(), true, true, true);
        for (const FString& File : Files) {
            const std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*File));
            if (!Handle) continue;
            uint8 Buffer[4096];
            for (int64 Remaining = Handle->Size(); Remaining > 0 && Budget > 0;) {
                const int64 Count = Remaining < int64(sizeof(Buffer)) ? Remaining : int64(sizeof(Buffer));
                if (!Handle->Read(Buffer, Count)) break;
                Remaining -= Count;
                Budget -= Count;
            }
        }
    }
    Layer.Unmount(*Path);
    return 0;
}

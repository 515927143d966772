// Helpers of the pak tests: archives written with the engine's own writer into a temporary
// folder, and a pak layer of the test's own over the physical layer.
#pragma once

#include "FileTestHelpers.h"
#include "IPlatformFilePak.h"
#include "PakFileWriter.h"
#include "PakSignature.h"
#include "Windows/WindowsPlatformFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace PakTest {

inline TArray<uint8> BytesOf(const std::string& Text) {
    TArray<uint8> Bytes;
    Bytes.Append(reinterpret_cast<const uint8*>(Text.data()), int32(Text.size()));
    return Bytes;
}

inline std::string TextOf(const TArray<uint8>& Bytes) {
    return std::string(reinterpret_cast<const char*>(Bytes.GetData()), size_t(Bytes.Num()));
}

inline void AddText(FPakFileWriter& Writer, const char* Name, const std::string& Contents,
                    ECompressionFlags Compression = CompressNone, bool bEncrypted = false) {
    Writer.AddFile(FString(Name), reinterpret_cast<const uint8*>(Contents.data()), int64(Contents.size()), Compression,
                   bEncrypted);
}

inline void WriteBytes(const FTempFolder& Folder, const std::string& Relative, const TArray<uint8>& Bytes) {
    Folder.WriteFile(Relative, TextOf(Bytes));
}

// Reads the whole file through the layer; "<unopened>" or "<failed>" when that does not work.
inline std::string ReadAll(IPlatformFile& Layer, const FString& Path) {
    std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*Path));
    if (!Handle) return "<unopened>";
    std::string Contents(size_t(Handle->Size()), '\0');
    if (!Handle->Read(reinterpret_cast<uint8*>(Contents.data()), int64(Contents.size()))) return "<failed>";
    return Contents;
}

// The key the signed-archive tests sign and verify with (four hexadecimal digits per word).
inline FPakVerifyKey TestKey() {
    FPakVerifyKey Key;
    Key.Exponent = FPakVerifyKey::ParseHex(u"0x10001");
    Key.Modulus = FPakVerifyKey::ParseHex(u"0x7A3B00C1D2E3F5A7");
    return Key;
}

// A layer over the physical file layer, mounting nothing on its own.
class FPakLayerFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Layer.Initialize(&GetPhysicalPlatformFile(), u"")); }

    FString Path(const char* Relative) const { return Folder(Relative); }
    // Writes the archive to the temporary folder; its full path.
    FString WritePak(const FPakFileWriter& Writer, const char* Name, const FPakVerifyKey* Key = nullptr) {
        const FString PakPath = Folder(Name);
        EXPECT_TRUE(Writer.WriteToFile(*PakPath, Key));
        return PakPath;
    }
    // The mount point of archives in this test: the temporary folder's "Content/".
    FString MountPoint() const { return Folder("Content") + u"/"; }

    FTempFolder Folder;
    FPakFileLayer Layer;
};

} // namespace PakTest

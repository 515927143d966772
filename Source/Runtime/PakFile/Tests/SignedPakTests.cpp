/*
 * Tests signed pak archives: the chunk arithmetic of PakSignature, the hex parsing and modular
 * math of FPakVerifyKey, and a signed archive mounted through FPakFileLayer in signed mode. The
 * fixture swaps the built-in verify key for TestKey before it builds and signs the archive, so
 * each mount checks against the key that signed the bytes. TearDown puts the earlier key back.
 * Each fixture test writes the signed bytes to disk and mounts them, sometimes after flipping one
 * byte, then checks which mounts and reads still succeed.
 */
#include "HAL/MemoryOps.h"
#include "PakTestHelpers.h"

#include <thread>
#include <vector>

using namespace PakTest;

namespace SignedPakTests {

// A signed chunk is 262784 bytes, 262144 of data and 640 of signature. A 1000-byte tail therefore
// forms a second chunk holding 1000 - 640 = 360 data bytes.
TEST(PakSignatureMath, ChunkCountsAndSizes) {
    EXPECT_EQ(PakSignature::GetChunkCount(262784 * 3), 3);
    EXPECT_EQ(PakSignature::GetLogicalSize(262784 * 3), 786432);
    EXPECT_EQ(PakSignature::GetLastChunkDataSize(262784 * 3), 262144);
    EXPECT_EQ(PakSignature::GetChunkCount(262784 + 1000), 2);
    EXPECT_EQ(PakSignature::GetLastChunkDataSize(262784 + 1000), 360);
    EXPECT_EQ(PakSignature::GetLogicalSize(262784 + 1000), 262144 + 360);
}

// Hex digits fill 16-bit words from the right. "1234abcd9" splits as BCD9, then 234A, then the
// leftover 1. A 0x or 0X prefix and letter case make no difference, and a text with no digits
// gives zero.
TEST(PakSignatureMath, KeyTextsTakeFourDigitsPerWord) {
    const FInt256 Upper = FPakVerifyKey::ParseHex(u"0X1234abcd9");
    EXPECT_EQ(Upper, FPakVerifyKey::ParseHex(u"1234ABCD9"));
    EXPECT_EQ(Upper, FPakVerifyKey::ParseHex(u"0x1234abcd9"));
    EXPECT_EQ(Upper.GetWord(0), 0xBCD9u);
    EXPECT_EQ(Upper.GetWord(1), 0x234Au);
    EXPECT_EQ(Upper.GetWord(2), 0x1u);
    EXPECT_TRUE(FPakVerifyKey::ParseHex(u"").IsZero());
    EXPECT_TRUE(FPakVerifyKey::ParseHex(u"0x").IsZero());
    // 32 digits fill all eight words; a 33rd has no word.
    const FInt256 Full = FPakVerifyKey::ParseHex(u"1FFFF000000000000000000000000000F");
    EXPECT_EQ(Full.GetWord(0), 0xFu);
    EXPECT_EQ(Full.GetWord(7), 0xFFFFu);
}

// Remainder keeps the sign of the dividend, so -17 rem 5 is -2 and not 3. A default-constructed
// key is not valid, while TestKey is.
TEST(PakSignatureMath, ModularPowersMatchPlainArithmetic) {
    // 7^13 mod 1000003 = 96889010407 mod 1000003 = 841078 (low byte 0x76).
    FPakVerifyKey Key;
    Key.Exponent = FInt256(13);
    Key.Modulus = FInt256(1000003);
    EXPECT_EQ(Key.DecryptValue(FInt256(7)), uint8(96889010407ll % 1000003));
    EXPECT_EQ(PakSignature::Remainder(FInt256(-17), FInt256(5)), FInt256(-2));
    EXPECT_EQ(PakSignature::Multiply(FInt256(-3), FInt256(1ll << 40)), FInt256(-(3ll << 40)));
    FPakVerifyKey None;
    EXPECT_FALSE(None.IsValid());
    EXPECT_TRUE(TestKey().IsValid());
}

// Signed archives spanning several chunks, verified with the test key.
class FSignedPakTest : public FPakLayerFixture {
protected:
    // The key must be overridden before Sign and before any mount, so that both use TestKey. Big
    // spans ten data chunks, and Packed.bin stores the same bytes compressed.
    void SetUp() override {
        FPakLayerFixture::SetUp();
        Previous = FPakVerifyKey::GetBuiltIn();
        FPakVerifyKey::OverrideBuiltIn(TestKey());
        // Ten chunks: enough for nine threads to each want a different one.
        Big = PatternBytes(10 * 262144);
        FPakFileWriter Writer(MountPoint());
        AddText(Writer, "Big.bin", Big);
        AddText(Writer, "Packed.bin", Big, CompressZlib);
        AddText(Writer, "Small.txt", "small");
        ASSERT_TRUE(Writer.Build(Logical));
        ASSERT_TRUE(FPakFileWriter::Sign(Logical, TestKey(), Signed));
    }
    void TearDown() override { FPakVerifyKey::OverrideBuiltIn(Previous); }

    // A layer in signed mode over the signed bytes; false when the archive is not mounted.
    bool MountSigned(FPakFileLayer& Signer, const TArray<uint8>& Bytes) {
        WriteBytes(Folder, "signed.pak", Bytes);
        // Passing "-Signed" as the layer's command line turns on signed mode, which every test
        // here depends on.
        EXPECT_TRUE(Signer.Initialize(&GetPhysicalPlatformFile(), u"-Signed"));
        return Signer.Mount(*Folder("signed.pak"), 0);
    }
    FString File(const char* Name) const { return MountPoint() + FString(Name); }

    FPakVerifyKey Previous;
    std::string Big;
    TArray<uint8> Logical;
    TArray<uint8> Signed;
};

TEST_F(FSignedPakTest, SignedArchivesReadLikePlainOnes) {
    // For example, three chunks add 1920 bytes to the logical data. The mounted pak must still
    // report the logical size, not the signed one.
    ASSERT_EQ(int64(Signed.Num()), int64(Logical.Num()) + 640 * PakSignature::GetChunkCount(Signed.Num()));
    FPakFileLayer Signer;
    ASSERT_TRUE(MountSigned(Signer, Signed));
    EXPECT_EQ(Signer.GetMountedPaks()[0]->GetLogicalSize(), Logical.Num());
    EXPECT_EQ(ReadAll(Signer, File("Big.bin")), Big);
    EXPECT_EQ(ReadAll(Signer, File("Packed.bin")), Big);
    EXPECT_EQ(ReadAll(Signer, File("Small.txt")), "small");
}

TEST_F(FSignedPakTest, ManyThreadsShareTheEightSlots) {
    FPakFileLayer Signer;
    ASSERT_TRUE(MountSigned(Signer, Signed));
    std::vector<std::string> Results(9);
    std::vector<std::thread> Threads;
    for (size_t Index = 0; Index < Results.size(); ++Index) {
        Threads.emplace_back([&, Index] {
            std::unique_ptr<IFileHandle> Handle(Signer.OpenRead(*File("Big.bin")));
            // Each thread reads inside another chunk, so the ninth waits for a slot to free up.
            const int64 Start = int64(Index) * 262144 + 1000;
            // The 70000-byte read starts 1000 bytes into a 262144-byte chunk and ends at 71000, so
            // it never crosses into a neighbouring chunk.
            std::string Part(70000, '\0');
            if (Handle && Handle->Seek(Start) && Handle->Read(reinterpret_cast<uint8*>(Part.data()), 70000)) {
                Results[Index] = Part == Big.substr(size_t(Start), 70000) ? "ok" : "wrong";
            } else {
                Results[Index] = "failed";
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    for (const std::string& Result : Results) EXPECT_EQ(Result, "ok");
}

TEST_F(FSignedPakTest, ATamperedIndexChunkIsNotMounted) {
    TArray<uint8> Tampered = Signed;
    // The index and trailer sit in the last chunk.
    Tampered[Tampered.Num() - 700] ^= 0x01;
    FPakFileLayer Signer;
    // The byte 700 from the end lies just before the final 640 signature bytes, so it changes
    // last-chunk data and the mount itself must be refused.
    EXPECT_FALSE(MountSigned(Signer, Tampered));
    EXPECT_EQ(Signer.GetMountedPaks().Num(), 0);
}

TEST_F(FSignedPakTest, ATamperedSignatureIsNotMounted) {
    TArray<uint8> Tampered = Signed;
    // The byte 5 from the end lands inside the last chunk's signature rather than in its data.
    Tampered[Tampered.Num() - 5] ^= 0x40;
    FPakFileLayer Signer;
    EXPECT_FALSE(MountSigned(Signer, Tampered));
}

TEST_F(FSignedPakTest, ATamperedDataChunkFailsItsReadsOnly) {
    TArray<uint8> Tampered = Signed;
    // A byte of Big.bin in the second chunk (past the first chunk and its signature).
    Tampered[262784 + 1000] ^= 0x01;
    // Big.bin must hold the 1000 + 400000 bytes read below.
    ASSERT_GT(Big.size(), 400000u + 1000u);
    FPakFileLayer Signer;
    ASSERT_TRUE(MountSigned(Signer, Tampered));
    std::unique_ptr<IFileHandle> Handle(Signer.OpenRead(*File("Big.bin")));
    ASSERT_TRUE(Handle);
    std::string Head(1000, '\0');
    EXPECT_TRUE(Handle->Read(reinterpret_cast<uint8*>(Head.data()), 1000));
    EXPECT_EQ(Head, Big.substr(0, 1000));
    // This read continues past the first chunk into the second one, where the byte was flipped, so
    // the whole read fails even though the first chunk verified.
    std::string Rest(400000, '\0');
    EXPECT_FALSE(Handle->Read(reinterpret_cast<uint8*>(Rest.data()), 400000));
    // Files in good chunks still read afterwards.
    EXPECT_EQ(ReadAll(Signer, File("Small.txt")), "small");
}

TEST_F(FSignedPakTest, AnUnsignedArchiveFailsInSignedMode) {
    FPakFileLayer Signer;
    // The logical bytes carry no signatures, so signed mode refuses them at mount.
    EXPECT_FALSE(MountSigned(Signer, Logical));
}

} // namespace SignedPakTests

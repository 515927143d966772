/*
 * Checks FMD5 and FSHA1 against known digests, checks that piecewise updates match one-shot
 * hashing, and covers UTF-16 string input, Reset and copying, wiping of the MD5 context, and raw
 * FSHAHash serialization. It then covers the process-wide file-hash table:
 * InitializeFileHashesFromBuffer parses name-and-hash entries, GetFileSHAHash looks them up by
 * bare file name, and FAsyncSHAVerify hashes data and compares the result with the registered
 * entry. Hex renders digests as lowercase text so failures print readably, and FHashBuffer builds
 * the table's byte layout. Each table test registers its own file names, so the checks hold
 * whether a later call replaces the table or adds to it.
 */
#include "Misc/SecureHash.h"
#include "HAL/MemoryOps.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace SecureHashTests {

// Writes the high nibble first, so the byte 0x3A becomes "3a" and Count bytes become 2 × Count
// characters.
std::string Hex(const uint8* Bytes, int32 Count) {
    static const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (int32 Index = 0; Index < Count; ++Index) {
        Text += Digits[Bytes[Index] >> 4];
        Text += Digits[Bytes[Index] & 15];
    }
    return Text;
}

// MD5 through the streaming interface: one Update with the whole message, then Final writes the
// 16-byte digest.
std::string Md5Hex(const std::string& Message) {
    FMD5 Md5;
    Md5.Update(reinterpret_cast<const uint8*>(Message.data()), int32(Message.size()));
    uint8 Digest[16];
    Md5.Final(Digest);
    return Hex(Digest, 16);
}

// SHA-1 through the one-shot HashBuffer, which takes the size without an int32 cast.
std::string Sha1Hex(const std::string& Message) {
    uint8 Digest[20];
    FSHA1::HashBuffer(Message.data(), Message.size(), Digest);
    return Hex(Digest, 20);
}

struct FHashVector {
    std::string Message;
    const char* Digest;
};

// Runs from the empty message to 80 bytes, so both single-block and two-block inputs are covered.
TEST(SecureHash, Md5PublishedVectors) {
    const FHashVector Vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The message is streamed into the failure output to show which row failed.
    for (const FHashVector& Vector : Vectors) EXPECT_EQ(Md5Hex(Vector.Message), Vector.Digest) << Vector.Message;
}

TEST(SecureHash, Sha1PublishedVectors) {
    const FHashVector Vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block's padding.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Only the first 16 characters are printed, which keeps a failure on the million-byte row
    // short.
    for (const FHashVector& Vector : Vectors) EXPECT_EQ(Sha1Hex(Vector.Message), Vector.Digest) << Vector.Message.substr(0, 16);
}

TEST(SecureHash, PiecewiseUpdatesMatchOneCall) {
    std::vector<uint8> Message(300);
    // Fills the bytes with the pattern Index × 7 + 3, truncated to 8 bits, so the data is not
    // uniform.
    for (SIZE_T Index = 0; Index < Message.size(); ++Index) Message[Index] = uint8(Index * 7 + 3);
    // Every split point around the block and padding boundaries, fed in uneven pieces.
    for (int32 Length : {55, 56, 63, 64, 65, 119, 120, 128, 300}) {
        uint8 Whole[20];
        FSHA1::HashBuffer(Message.data(), uint64(Length), Whole);
        FMD5 WholeMd5;
        WholeMd5.Update(Message.data(), Length);
        uint8 WholeDigest[16];
        WholeMd5.Final(WholeDigest);

        FSHA1 Sha;
        FMD5 Md5;
        // Piece sizes follow Piece × 3 % 71 + 1, giving 1, 4, 13, 40, 50, 9, 28 and so on, always
        // between 1 and 71, so pieces cross block edges at varying points.
        for (int32 Offset = 0, Piece = 1; Offset < Length; Offset += Piece, Piece = Piece * 3 % 71 + 1) {
            // The last piece is clipped so that Offset + Count never passes Length.
            const int32 Count = Piece < Length - Offset ? Piece : Length - Offset;
            Sha.Update(Message.data() + Offset, uint64(Count));
            Md5.Update(Message.data() + Offset, Count);
        }
        // FSHA1 needs Final before GetHash can read the digest, whereas FMD5::Final writes the
        // digest directly.
        Sha.Final();
        uint8 Pieces[20];
        Sha.GetHash(Pieces);
        uint8 PiecesDigest[16];
        Md5.Final(PiecesDigest);
        EXPECT_EQ(Hex(Pieces, 20), Hex(Whole, 20)) << Length;
        EXPECT_EQ(Hex(PiecesDigest, 16), Hex(WholeDigest, 16)) << Length;
    }
}

TEST(SecureHash, Sha1OfWideTextHashesLittleEndianUnits) {
    FSHA1 Text;
    // UpdateWithString hashes each UTF-16 code unit as two bytes, low byte first, so it must equal
    // HashBuffer over the explicit byte sequence below.
    Text.UpdateWithString(u"abc", 3);
    Text.Final();
    uint8 TextHash[20];
    Text.GetHash(TextHash);
    const uint8 Bytes[] = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
    uint8 BytesHash[20];
    FSHA1::HashBuffer(Bytes, sizeof(Bytes), BytesHash);
    EXPECT_EQ(Hex(TextHash, 20), Hex(BytesHash, 20));

    // Longer than one conversion chunk.
    const std::u16string Long(1000, u'\u20AC');
    // 1000 code units give 2000 bytes, which the string path converts in more than one chunk.
    FSHA1 LongText;
    LongText.UpdateWithString(Long.data(), uint32(Long.size()));
    LongText.Final();
    uint8 LongHash[20];
    LongText.GetHash(LongHash);
    std::string LongBytes;
    // Appends each code unit 0x20AC low byte first, building the bytes that the string update
    // should have hashed.
    for (SIZE_T Index = 0; Index < Long.size(); ++Index) LongBytes += "\xAC\x20";
    EXPECT_EQ(Hex(LongHash, 20), Sha1Hex(LongBytes));
}

TEST(SecureHash, ResetAndCopiesHashIndependently) {
    FSHA1 Sha;
    Sha.Update(reinterpret_cast<const uint8*>("xyz"), 3);
    Sha.Final();
    // Reset after Final discards the "xyz" state, so the later input is hashed from a fresh start.
    Sha.Reset();
    Sha.Update(reinterpret_cast<const uint8*>("ab"), 2);

    // The copy continues from the same state with its own workspace.
    FSHA1 Copy(Sha);
    Sha.Update(reinterpret_cast<const uint8*>("c"), 1);
    Copy.Update(reinterpret_cast<const uint8*>("c"), 1);
    Sha.Final();
    Copy.Final();
    uint8 Original[20];
    uint8 Copied[20];
    Sha.GetHash(Original);
    Copy.GetHash(Copied);
    EXPECT_EQ(Hex(Original, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Both objects have now hashed "ab" plus "c", so both must give the same digest as "abc" in
    // the SHA-1 list above.
    EXPECT_EQ(Hex(Copied, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SecureHash, Md5FinalClearsTheContext) {
    FMD5 Md5;
    Md5.Update(reinterpret_cast<const uint8*>("secret identifier"), 17);
    uint8 Digest[16];
    Md5.Final(Digest);
    const uint8* Bytes = reinterpret_cast<const uint8*>(&Md5);
    // After Final every byte of the FMD5 object is zero, so nothing derived from the input remains
    // in it.
    EXPECT_EQ(std::vector<uint8>(Bytes, Bytes + sizeof(FMD5)), std::vector<uint8>(sizeof(FMD5), 0));
}

TEST(SecureHash, ShaHashIsStoredRawInArchives) {
    FSHAHash Hash;
    for (int32 Index = 0; Index < 20; ++Index) Hash.Hash[Index] = uint8(Index * 13);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // The hash is written as its 20 raw bytes with no length or header, which the size check and
    // byte comparison confirm.
    Writer << Hash;
    ASSERT_EQ(Bytes.Num(), 20);
    EXPECT_EQ(std::memcmp(Bytes.GetData(), Hash.Hash, 20), 0);
    FSHAHash Loaded;
    FMemoryReader Reader(Bytes);
    Reader << Loaded;
    EXPECT_TRUE(Loaded == Hash);
}

// ---- File hash table ----

// Builds "name\0<20 bytes>" entries; a null hash writes the name alone (the separator).
struct FHashBuffer {
    std::vector<uint8> Bytes;
    // Copies the name including its terminating zero (strlen + 1 bytes), then the hash if given;
    // it returns *this so calls chain.
    FHashBuffer& Entry(const char* Name, const uint8* Hash) {
        Bytes.insert(Bytes.end(), Name, Name + std::strlen(Name) + 1);
        if (Hash) Bytes.insert(Bytes.end(), Hash, Hash + 20);
        return *this;
    }
};

// Two 20-byte patterns, 0xA0 to 0xB3 and 0x10 to 0x23, which cannot be mistaken for each other.
struct FFileHashes {
    uint8 Full[20];
    uint8 Script[20];
    FFileHashes() {
        for (int32 Index = 0; Index < 20; ++Index) {
            Full[Index] = uint8(0xA0 + Index);
            Script[Index] = uint8(0x10 + Index);
        }
    }
};

TEST(FileHashTable, FullFileAndScriptEntriesAreSeparate) {
    // Before any table is loaded, lookups fail in both lists.
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"C:/Games/NeverListed.pak", nullptr, true));
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"NeverListed.u", nullptr, false));

    const FFileHashes Hashes;
    FHashBuffer Buffer;
    // Entries before the "+++" separator go to the full-file list and entries after it go to the
    // script list; the last argument of GetFileSHAHash chooses which list is searched.
    Buffer.Entry("tablefull.pak", Hashes.Full).Entry("+++", nullptr).Entry("tablescript.u", Hashes.Script);
    // Passing true stores copies, which is why zeroing the buffer afterwards must not affect the
    // lookups.
    FSHA1::InitializeFileHashesFromBuffer(Buffer.Bytes.data(), int32(Buffer.Bytes.size()), true);
    // The copies must not depend on the buffer.
    std::fill(Buffer.Bytes.begin(), Buffer.Bytes.end(), uint8(0));

    uint8 Found[20] = {};
    // Looked up by file name only, whatever the folders and the case.
    EXPECT_TRUE(FSHA1::GetFileSHAHash(u"..\\..\\Content\\Paks\\TableFull.PAK", Found, true));
    EXPECT_EQ(Hex(Found, 20), Hex(Hashes.Full, 20));
    EXPECT_TRUE(FSHA1::GetFileSHAHash(u"C:/Script/tablescript.u", Found, false));
    EXPECT_EQ(Hex(Found, 20), Hex(Hashes.Script, 20));
    // A null output pointer still reports whether the name is listed.
    EXPECT_TRUE(FSHA1::GetFileSHAHash(u"tablefull.pak", nullptr, true));
    // Each name is found only in its own list, so asking the other list fails.
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"tablescript.u", Found, true));
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"tablefull.pak", Found, false));
}

TEST(FileHashTable, WalkStopsAtTruncatedOrEmptyEntries) {
    const FFileHashes Hashes;
    FHashBuffer Buffer;
    Buffer.Entry("walkfirst.pak", Hashes.Full);
    // A zero byte where a name would start ends the walk, so entries after it are never
    // registered.
    Buffer.Bytes.push_back(0); // padding: an empty name ends the table
    Buffer.Entry("walkafterpadding.pak", Hashes.Full);
    FSHA1::InitializeFileHashesFromBuffer(Buffer.Bytes.data(), int32(Buffer.Bytes.size()), true);
    EXPECT_TRUE(FSHA1::GetFileSHAHash(u"walkfirst.pak", nullptr));
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"walkafterpadding.pak", nullptr));

    // A hash that would run past the given size is not read.
    FHashBuffer Cut;
    Cut.Entry("walkcut.pak", Hashes.Full);
    // With one byte cut off, the last byte of the hash lies outside the given size, so the entry
    // is dropped.
    FSHA1::InitializeFileHashesFromBuffer(Cut.Bytes.data(), int32(Cut.Bytes.size()) - 1, true);
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"walkcut.pak", nullptr));
    // Neither is a name without its terminator.
    FSHA1::InitializeFileHashesFromBuffer(Cut.Bytes.data(), 5, true);
    // Size 5 covers "walkc" without a terminator, so no entry is made under that partial name.
    EXPECT_FALSE(FSHA1::GetFileSHAHash(u"walkc", nullptr));
}

TEST(FileHashTable, UncopiedEntriesPointIntoTheBuffer) {
    static FHashBuffer Buffer; // must outlive the table
    const FFileHashes Hashes;
    Buffer.Entry("pointed.pak", Hashes.Full);
    // With false the table keeps pointers into Buffer.Bytes, so the vector must stay alive and
    // must not reallocate while lookups run.
    FSHA1::InitializeFileHashesFromBuffer(Buffer.Bytes.data(), int32(Buffer.Bytes.size()), false);
    uint8 Found[20];
    ASSERT_TRUE(FSHA1::GetFileSHAHash(u"pointed.pak", Found));
    EXPECT_EQ(Hex(Found, 20), Hex(Hashes.Full, 20));
}

TEST(FileHashTable, VerifyComparesTheSignedHash) {
    const char Contents[] = "signed file contents";
    FSHAHash Signed;
    // sizeof includes the terminating zero, so both the signed hash and the verified data cover 21
    // bytes.
    FSHA1::HashBuffer(Contents, sizeof(Contents), Signed.Hash);
    FHashBuffer Buffer;
    Buffer.Entry("verified.ini", Signed.Hash);
    FSHA1::InitializeFileHashesFromBuffer(Buffer.Bytes.data(), int32(Buffer.Bytes.size()), true);

    // Owned data comes from the global allocator and is freed by the work.
    void* Owned = FMemoryOps::Malloc(sizeof(Contents));
    FMemoryOps::Memcpy(Owned, Contents, sizeof(Contents));
    // The path's folders and case differ from the entry, and only the file name is matched; true
    // hands Owned to the work object.
    FAsyncSHAVerify Match(Owned, int32(sizeof(Contents)), true, u"../../Config/Verified.ini");
    EXPECT_EQ(Match.GetResult(), FAsyncSHAVerify::EResult::NotRun);
    Match.DoWork();
    EXPECT_EQ(Match.GetResult(), FAsyncSHAVerify::EResult::Matched);
    EXPECT_TRUE(Match.ExpectedHash == Signed);
    // DoWork freed the owned data and cleared Data.
    EXPECT_EQ(Match.Data, nullptr);

    char Changed[sizeof(Contents)];
    std::memcpy(Changed, Contents, sizeof(Contents));
    Changed[0] = 'S';
    // One changed byte makes the digest differ; false leaves the caller's buffer with the caller.
    FAsyncSHAVerify Mismatch(Changed, int32(sizeof(Changed)), false, u"verified.ini");
    Mismatch.DoWork();
    EXPECT_EQ(Mismatch.GetResult(), FAsyncSHAVerify::EResult::Mismatched);
    EXPECT_EQ(Mismatch.Data, static_cast<void*>(Changed)); // not owned: left alone

    FAsyncSHAVerify Unlisted(Changed, int32(sizeof(Changed)), false, u"unlisted.ini");
    Unlisted.DoWork();
    EXPECT_EQ(Unlisted.GetResult(), FAsyncSHAVerify::EResult::NoHashRegistered);
    FAsyncSHAVerify NoPath(Changed, int32(sizeof(Changed)), false, nullptr);
    NoPath.DoWork();
    // An unlisted file name and a null path both end in NoHashRegistered instead of a comparison.
    EXPECT_EQ(NoPath.GetResult(), FAsyncSHAVerify::EResult::NoHashRegistered);
}

} // namespace SecureHashTests

/*
 * Checks the pak format at two levels. The first group serializes FPakFileRecord and FPakTrailer
 * directly through FMemoryWriter and FMemoryReader, fixing the byte counts of each format version
 * and how the reader behaves on short or oversized input. The second group builds whole archives
 * with FPakFileWriter and writes them into the fixture's temporary folder. It then mounts them on
 * the fixture's Layer and checks three things: every version reads back its files, damaged
 * trailers or indices are refused, and the mount checks only some parts of the trailer.
 */
#include "PakTestHelpers.h"
#include "HAL/MemoryOps.h"
#include "Misc/SecureHash.h"
#include "Serialization/MemoryReader.h"

#include <functional>
#include "Serialization/MemoryWriter.h"

using namespace PakTest;

namespace PakArchiveFormatTests {

TEST(PakArchiveFormat, RecordSizesFollowTheVersion) {
    struct FCase {
        int32 Version;
        int32 CompressionMethod;
        int32 Blocks;
        int64 Expected;
    };
    // Sizes per case, in the order version, method, blocks, bytes. Version 2 writes 48 bytes:
    // three int64 fields, the int32 method and the 20-byte hash. Version 1 writes 8 more, and
    // version 3 writes 5 more than version 2. A compressed version 3 record adds a 4-byte block
    // count plus 16 bytes per block, so 53 + 4 + 16 = 73 and 53 + 4 + 64 = 121. Version 2 stays at
    // 48 even with four blocks.
    const FCase Cases[] = {{1, 0, 0, 56}, {2, 0, 0, 48}, {3, 0, 0, 53}, {3, 1, 1, 73}, {3, 1, 4, 121}, {2, 1, 4, 48}};
    for (const FCase& Case : Cases) {
        FPakFileRecord Record;
        Record.CompressionMethod = Case.CompressionMethod;
        Record.CompressionBlocks.AddDefaulted(Case.Blocks);
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Record.Serialize(Writer, Case.Version);
        EXPECT_EQ(Bytes.Num(), Case.Expected) << "version " << Case.Version;
        // GetSerializedSize must agree with what Serialize actually writes, since both are checked
        // against the same expected count.
        EXPECT_EQ(Record.GetSerializedSize(Case.Version), Case.Expected);
    }
}

TEST(PakArchiveFormat, RecordRoundTripsAndOlderVersionsSkipTheTimestamp) {
    FPakFileRecord Record;
    Record.Offset = 0x1122334455;
    Record.Size = 77;
    Record.UncompressedSize = 99;
    Record.CompressionMethod = 1;
    // Each of the 20 hash bytes gets a different value (0, 7, 14, ...), so a shifted or cut-off
    // hash would not compare equal.
    for (int32 Index = 0; Index < 20; ++Index) Record.Hash[Index] = uint8(Index * 7);
    Record.CompressionBlocks.Add({100, 150});
    Record.CompressionBlockSize = 65536;
    Record.bEncrypted = 1;
    // Every version must read back what it wrote and stop exactly at the last byte; the fields
    // that version leaves out come back as defaults.
    for (int32 Version : {1, 2, 3}) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Record.Serialize(Writer, Version);
        FMemoryReader Reader(Bytes);
        FPakFileRecord Loaded;
        Loaded.Serialize(Reader, Version);
        EXPECT_FALSE(Reader.IsError());
        EXPECT_EQ(Reader.Tell(), Bytes.Num());
        EXPECT_TRUE(Loaded.MatchesStoredCopy(Record));
        EXPECT_EQ(Loaded.Offset, Record.Offset);
        // Fields an older version does not have stay 0.
        EXPECT_EQ(Loaded.CompressionBlocks.Num(), Version >= 3 ? 1 : 0);
        EXPECT_EQ(Loaded.bEncrypted, Version >= 3 ? 1 : 0);
        EXPECT_EQ(Loaded.CompressionBlockSize, Version >= 3 ? 65536u : 0u);
    }
}

TEST(PakArchiveFormat, BlockCountBeyondTheDataIsAnErrorNotAnAllocation) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    int64 Zero = 0;
    int32 Method = 1;
    // Builds a version 3 record header with a compression method set: three zero int64 fields and
    // the method, then the 20-byte hash, then a block count of 0x7FFFFFFF with no block data after
    // it.
    Writer << Zero << Zero << Zero << Method;
    uint8 Hash[20] = {};
    Writer.Serialize(Hash, 20);
    int32 HugeCount = 0x7FFFFFFF;
    Writer << HugeCount;
    FMemoryReader Reader(Bytes);
    FPakFileRecord Loaded;
    Loaded.Serialize(Reader, 3);
    // The reader must flag the error and leave the array empty rather than make room for about two
    // billion 16-byte blocks.
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Loaded.CompressionBlocks.Num(), 0);
}

TEST(PakArchiveFormat, TrailerIsTheLast44BytesAndAShortStreamReadsNone) {
    FPakTrailer Trailer;
    Trailer.IndexOffset = 123;
    Trailer.IndexSize = 45;
    Trailer.IndexHash[19] = 0xEE;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Trailer.Serialize(Writer);
    // 44 bytes: the 4-byte magic, a 4-byte version, the int64 IndexOffset and IndexSize, then the
    // 20-byte index hash.
    ASSERT_EQ(Bytes.Num(), 44);
    // The magic is written little-endian, so these are its lowest and highest bytes; byte 4 is the
    // low byte of the version, 3.
    EXPECT_EQ(Bytes[0], 0xE1);
    EXPECT_EQ(Bytes[3], 0x5A);
    EXPECT_EQ(Bytes[4], 3);

    FMemoryReader Reader(Bytes);
    FPakTrailer Loaded;
    Loaded.Serialize(Reader);
    EXPECT_EQ(Loaded.Magic, FPakTrailer::PakFileMagic);
    EXPECT_EQ(Loaded.IndexOffset, 123);
    EXPECT_EQ(Loaded.IndexSize, 45);
    EXPECT_EQ(Loaded.IndexHash[19], 0xEE);

    // With one byte removed the stream holds 43 bytes, fewer than a trailer needs; Serialize must
    // then read nothing, leaving Magic at 0 and the position at 0.
    Bytes.RemoveAt(43);
    FMemoryReader Short(Bytes);
    FPakTrailer Missing;
    Missing.Serialize(Short);
    EXPECT_EQ(Missing.Magic, 0u);
    EXPECT_EQ(Short.Tell(), 0);
}

using FPakArchiveFileTest = FPakLayerFixture;

TEST_F(FPakArchiveFileTest, EveryVersionReadsBackItsFiles) {
    for (int32 Version : {1, 2, 3}) {
        FPakFileWriter Writer(MountPoint(), Version);
        AddText(Writer, "Maps/House.umap", "the house");
        AddText(Writer, "Readme.txt", std::string(5000, 'r'));
        const std::string Name = "v" + std::to_string(Version) + ".pak";
        const FString Pak = WritePak(Writer, Name.c_str());
        // Each version's archive is mounted, read and unmounted in turn, so an older archive at
        // the same mount point never answers for the next one.
        ASSERT_TRUE(Layer.Mount(*Pak, 0)) << Version;
        EXPECT_EQ(ReadAll(Layer, MountPoint() + u"Maps/House.umap"), "the house");
        EXPECT_EQ(ReadAll(Layer, MountPoint() + u"Readme.txt"), std::string(5000, 'r'));
        EXPECT_TRUE(Layer.Unmount(*Pak));
    }
}

TEST_F(FPakArchiveFileTest, ACompressedFileOfAnOlderVersionIsReadAsStored) {
    const std::string Contents(20000, 'z');
    // Version 2 records hold no compression blocks, so a zlib entry comes back as its raw
    // compressed bytes. 20000 equal bytes must deflate to fewer than that, and FileSize reports
    // the raw length.
    FPakFileWriter Writer(MountPoint(), 2);
    AddText(Writer, "Packed.bin", Contents, CompressZlib);
    ASSERT_TRUE(Layer.Mount(*WritePak(Writer, "old.pak"), 0));
    const std::string Raw = ReadAll(Layer, MountPoint() + u"Packed.bin");
    ASSERT_LT(Raw.size(), Contents.size());
    EXPECT_EQ(Layer.FileSize(*(MountPoint() + u"Packed.bin")), int64(Raw.size()));
    // What comes back is the zlib stream itself: inflating it gives the contents.
    std::string Inflated(Contents.size(), '\0');
    EXPECT_TRUE(FCompression::UncompressMemory(CompressZlib, Inflated.data(), int32(Inflated.size()), Raw.data(),
                                               int32(Raw.size())));
    EXPECT_EQ(Inflated, Contents);
}

TEST_F(FPakArchiveFileTest, MountPointGetsItsSlashAndAnEmptyOneStaysEmpty) {
    // Folder("Data") has no trailing slash, so the mounted pak must report it with one. The second
    // archive uses an empty mount point, which must stay empty.
    FPakFileWriter Writer(Folder("Data"));
    AddText(Writer, "a.txt", "a");
    ASSERT_TRUE(Layer.Mount(*WritePak(Writer, "slash.pak"), 0));
    FPakFileWriter Empty(FString(u""));
    AddText(Empty, "b.txt", "b");
    ASSERT_TRUE(Layer.Mount(*WritePak(Empty, "empty.pak"), 0));
    TArray<FMountedPak*> Paks = Layer.GetMountedPaks();
    ASSERT_EQ(Paks.Num(), 2);
    for (FMountedPak* Pak : Paks) {
        if (Pak->GetFilename().EndsWith(u"slash.pak")) {
            EXPECT_EQ(Pak->GetMountPoint(), Folder("Data") + u"/");
        } else {
            EXPECT_TRUE(Pak->GetMountPoint().IsEmpty());
        }
    }
    // a.txt is found under the slash-terminated mount point, so the added slash joins the folder
    // and the entry name.
    EXPECT_EQ(ReadAll(Layer, Folder("Data/a.txt")), "a");
}

// Corrupt archives are refused (reported to the log) and never mounted.
TEST_F(FPakArchiveFileTest, CorruptTrailersAndIndicesAreNotMounted) {
    FPakFileWriter Writer(MountPoint());
    AddText(Writer, "Game/Data.bin", std::string(3000, 'd'));
    TArray<uint8> Good;
    ASSERT_TRUE(Writer.Build(Good));
    // Offsets into the trailer used by the cases below: 8 to 15 hold IndexOffset, 16 to 23
    // IndexSize and 24 to 43 the index hash. The index ends right before TrailerStart.
    const int32 TrailerStart = Good.Num() - 44;
    int64 IndexOffset = 0;
    FMemoryOps::Memcpy(&IndexOffset, Good.GetData() + TrailerStart + 8, 8);

    struct FCase {
        const char* Name;
        std::function<void(TArray<uint8>&)> Damage;
    };
    // Byte 16 is the low byte of IndexSize. Byte 15 is the top byte of IndexOffset, so 0xFF makes
    // the offset negative. Byte 23 is the top byte of IndexSize, so 0x7F puts the size near the
    // int64 maximum. TrailerStart - 1 is the last index byte, which breaks only the hash match,
    // and byte 30 lies inside the hash itself. Cutting 10 bytes shifts the 44-byte window off the
    // real trailer.
    const FCase Cases[] = {
        {"43 bytes", [](TArray<uint8>& Bytes) { Bytes.SetNum(43); }},
        {"44 zero bytes", [](TArray<uint8>& Bytes) { Bytes.SetNumZeroed(44); FMemoryOps::Memzero(Bytes.GetData(), 44); }},
        {"truncated trailer", [](TArray<uint8>& Bytes) { Bytes.SetNum(Bytes.Num() - 10); }},
        {"index past the end", [TrailerStart](TArray<uint8>& Bytes) { Bytes[TrailerStart + 16] += 100; }},
        {"negative index offset", [TrailerStart](TArray<uint8>& Bytes) { Bytes[TrailerStart + 15] = 0xFF; }},
        {"index size overflowing", [TrailerStart](TArray<uint8>& Bytes) { Bytes[TrailerStart + 23] = 0x7F; }},
        {"last index byte altered", [TrailerStart](TArray<uint8>& Bytes) { Bytes[TrailerStart - 1] ^= 0x01; }},
        {"hash altered", [TrailerStart](TArray<uint8>& Bytes) { Bytes[TrailerStart + 30] ^= 0x80; }},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Bytes = Good;
        Case.Damage(Bytes);
        // Each case gets its own file, named by its position in Cases, from bad-0.pak to
        // bad-7.pak.
        const std::string Name = std::string("bad-") + std::to_string(&Case - Cases) + ".pak";
        WriteBytes(Folder, Name, Bytes);
        EXPECT_FALSE(Layer.Mount(*Folder(Name.c_str()), 0)) << Case.Name;
    }
    // After all eight refusals nothing is mounted, and the entry cannot be seen through the layer.
    EXPECT_EQ(Layer.GetMountedPaks().Num(), 0);
    EXPECT_FALSE(Layer.FileExists(*(MountPoint() + u"Game/Data.bin")));
}

TEST_F(FPakArchiveFileTest, MagicIsNotCheckedOnlyTheIndex) {
    FPakFileWriter Writer(MountPoint());
    AddText(Writer, "x.txt", "x");
    TArray<uint8> Bytes;
    ASSERT_TRUE(Writer.Build(Bytes));
    // Flips the first magic byte. The index offset, size and hash still match, and the mount
    // succeeds.
    Bytes[Bytes.Num() - 44] ^= 0xFF;
    WriteBytes(Folder, "magic.pak", Bytes);
    EXPECT_TRUE(Layer.Mount(*Folder("magic.pak"), 0));
    EXPECT_EQ(ReadAll(Layer, MountPoint() + u"x.txt"), "x");
}

TEST_F(FPakArchiveFileTest, AnIndexWithAValidHashButUnreadableEntriesIsNotMounted) {
    // Hand-made index: a huge entry count, hashed correctly.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FString Mount = MountPoint();
    TArray<uint8> Index;
    FMemoryWriter IndexWriter(Index);
    IndexWriter << Mount;
    int32 Count = 1000000;
    IndexWriter << Count;
    FString Name(u"a.txt");
    IndexWriter << Name;
    // The index is the archive's only content and sits at offset 0. It holds the mount point, a
    // count of 1000000 and a single name, with no record after it.
    Writer.Serialize(Index.GetData(), Index.Num());
    FPakTrailer Trailer;
    Trailer.IndexOffset = 0;
    Trailer.IndexSize = Index.Num();
    // The hash matches the index exactly, so the hash check passes and only reading the one
    // million entries can fail.
    FSHA1::HashBuffer(Index.GetData(), uint64(Index.Num()), Trailer.IndexHash);
    Trailer.Serialize(Writer);
    WriteBytes(Folder, "count.pak", Bytes);
    EXPECT_FALSE(Layer.Mount(*Folder("count.pak"), 0));
}

} // namespace PakArchiveFormatTests

/*
 * Tests FFileHelper's loading and saving of text and bytes, its numbered-file naming and
 * FBufferReader, mostly on files in a temporary folder. Loading detects the encoding from the
 * bytes and replaces the output only on success. Saving encodes as asked and replaces the target
 * only after the whole new content is written, so a failed write or a process dying mid-write
 * leaves the old file. Two small file managers drive those failures through the helpers: one whose
 * readers deliver fewer bytes than they announce, and one whose writers write half and fail.
 */
#include "HAL/FileManager.h"
#include "HAL/FileManagerGeneric.h"
#include "HAL/MemoryOps.h"
#include "Misc/FileHelper.h"
#include "Serialization/BufferReader.h"

#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace FileHelperTests {

// Takes an explicit length so units such as U+FFFE or a lone surrogate are kept exactly.
// Text.data() is passed where TCHAR* is expected, so TCHAR is a 16-bit unit here.
FString Chars(std::u16string_view Text) { return FString(int32(Text.size()), Text.data()); }

// ---- Reading text ----

TEST(FileHelperLoad, DetectsTheEncodingFromTheBytes) {
    struct FCase {
        const char* Name;
        std::string Bytes;
        std::u16string Expected;
    };
    // Each invalid UTF-8 byte becomes one '?'. The odd-length FF FE 41 is read as UTF-8, giving
    // '?', '?', 'A', and the overlong two-byte form also gives two. A 16-bit mark with an even
    // count switches to UTF-16, which keeps each unit, even a lone surrogate.
    const FCase Cases[] = {
        {"utf-16 le", std::string("\xFF\xFE\x41\x00", 4), u"A"},
        {"utf-16 be", std::string("\xFE\xFF\x00\x41", 4), u"A"},
        {"utf-8 with mark", "\xEF\xBB\xBF\x41", u"A"},
        {"plain", "A", u"A"},
        {"odd count never utf-16", "\xFF\xFE\x41", u"??A"},
        {"empty", "", u""},
        {"only the mark", "\xFF\xFE", u""},
        {"two-byte utf-8", "caf\xC3\xA9", u"caf\u00E9"},
        {"beyond U+FFFF becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"truncated sequence at the end", "x\xC3", u"x?"},
        {"stray continuation", "\x80" "a", u"?a"},
        {"overlong form", "\xC0\x80", u"??"},
        {"utf-16 keeps every unit", std::string("\xFF\xFE\x00\xD8\x41\x00", 6), u"\xD800" u"A"},
    };
    FTempFolder Folder;
    for (const FCase& Case : Cases) {
        Folder.WriteFile("case.txt", Case.Bytes);
        // Starts non-empty so the check shows that the loaded text replaces it.
        FString Loaded(u"old");
        EXPECT_TRUE(FFileHelper::LoadFileToString(Loaded, *Folder("case.txt"))) << Case.Name;
        EXPECT_EQ(Loaded, Chars(Case.Expected)) << Case.Name;
        // Len counts 16-bit units, so the emoji row expects 2.
        EXPECT_EQ(Loaded.Len(), int32(Case.Expected.size())) << Case.Name;
    }
}

TEST(FileHelperLoad, DecodingNeverReadsPastTheBuffer) {
    // A lead byte at the very end whose "continuations" lie beyond the count.
    const uint8 Bytes[] = {'a', 0xE2, 0x82, 0xAC};
    FString Text;
    // A count of 2 covers only 'a' and the lead byte E2. The decoder must treat E2 as truncated
    // rather than read the bytes after it, giving "a?". A count of 4 gives the full euro sign.
    FFileHelper::BufferToString(Text, Bytes, 2);
    EXPECT_EQ(Text, FString(u"a?"));
    FFileHelper::BufferToString(Text, Bytes, 4);
    EXPECT_EQ(Text, FString(u"a\u20AC"));
}

TEST(FileHelperLoad, MissingFileLeavesTheOutputs) {
    FTempFolder Folder;
    FString Text(u"kept");
    TArray<uint8> Bytes;
    Bytes.Add(7);
    TArray<FString> Lines;
    // Each loader fails on a missing file and leaves its output as it was.
    EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *Folder("none.txt")));
    EXPECT_FALSE(FFileHelper::LoadFileToBytes(Bytes, *Folder("none.txt")));
    EXPECT_FALSE(FFileHelper::LoadANSITextFileToStrings(*Folder("none.txt"), nullptr, Lines));
    EXPECT_EQ(Text, FString(u"kept"));
    ASSERT_EQ(Bytes.Num(), 1);
    EXPECT_EQ(Lines.Num(), 0);
}

TEST(FileHelperLoad, BytesReplaceTheArray) {
    FTempFolder Folder;
    Folder.WriteFile("b.bin", std::string("\x01\x00\x02", 3));
    TArray<uint8> Bytes;
    // Ten 9s before loading; the three loaded bytes must replace them, not be added.
    Bytes.Init(9, 10);
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(Bytes, *Folder("b.bin")));
    ASSERT_EQ(Bytes.Num(), 3);
    EXPECT_EQ(Bytes[0], 1);
    EXPECT_EQ(Bytes[1], 0);
    EXPECT_EQ(Bytes[2], 2);
}

TEST(FileHelperLoad, AnsiLines) {
    struct FCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::u16string> Lines;
    };
    // \r\n, \r and \n each end a line, and the text after the last break, even when empty, is one
    // more line. A zero byte ends the text, and each byte above 127 becomes '?'.
    const FCase Cases[] = {
        {"every break kind", "a\r\nb\rc\n", {u"a", u"b", u"c", u""}},
        {"zero byte ends the text", std::string("one\n\0two\n", 9), {u"one", u""}},
        {"empty file", "", {u""}},
        {"no final break", "x\n\ny", {u"x", u"", u"y"}},
        {"high bytes", "\xE9t\xC3\xA9", {u"?t??"}},
    };
    FTempFolder Folder;
    for (const FCase& Case : Cases) {
        Folder.WriteFile("lines.txt", Case.Bytes);
        TArray<FString> Lines;
        // Loaded lines are appended after what the array holds, so each row expects one extra
        // entry at index 0.
        Lines.Add(FString(u"existing"));
        ASSERT_TRUE(FFileHelper::LoadANSITextFileToStrings(*Folder("lines.txt"), nullptr, Lines)) << Case.Name;
        ASSERT_EQ(Lines.Num(), int32(Case.Lines.size()) + 1) << Case.Name;
        for (int32 Index = 0; Index < int32(Case.Lines.size()); ++Index) {
            EXPECT_EQ(Lines[Index + 1], Chars(Case.Lines[Index])) << Case.Name << " line " << Index;
        }
    }
}

// A file manager whose readers promise eight bytes and deliver three, as a file cut short
// while it is read would.
class FShortReadingManager : public FFileManagerGeneric {
public:
    // Each reader claims a total size of 8, delivers at most 3 bytes and sets the error flag.
    virtual FArchive* CreateFileReader(const TCHAR*, uint32) override { return new FShortReader(); }

private:
    class FShortReader : public FArchive {
    public:
        FShortReader() { bLoading = true; }
        virtual int64 TotalSize() override { return 8; }
        virtual void Serialize(void* Data, int64 Length) override {
            // Copies no more than asked, so a request under 3 bytes stays within Data.
            FMemoryOps::Memcpy(Data, "a\nb", Length < 3 ? SIZE_T(Length) : 3);
            SetError();
        }
    };
};

TEST(FileHelperLoad, LinesOfAFileReadOnlyInPartAreRefused) {
    FShortReadingManager Manager;
    TArray<FString> Lines;
    // The size looks complete, so only the archive's error can tell the helper the read fell
    // short. The array must stay empty.
    EXPECT_FALSE(FFileHelper::LoadANSITextFileToStrings(u"any.txt", &Manager, Lines));
    EXPECT_EQ(Lines.Num(), 0);
}

// ---- Writing text ----

TEST(FileHelperSave, EncodingsWriteTheExpectedBytes) {
    using E = FFileHelper::EEncodingOptions;
    struct FCase {
        const char* Name;
        std::u16string Text;
        E Encoding;
        std::string Bytes;
    };
    // Auto-detect writes plain bytes while every unit is below 128. One unit above that gives
    // UTF-16 little-endian with FF FE in front. ForceAnsi turns each unit above 127 into '?'.
    // UTF-8 writes a surrogate pair as one 4-byte sequence and a lone surrogate, U+FFFE and U+FFFF
    // each as '?', but keeps U+FFFD. Empty text writes no mark.
    const FCase Cases[] = {
        {"ascii auto", u"Hi", E::AutoDetect, "Hi"},
        {"one wide char makes all utf-16", u"H\u00E9", E::AutoDetect, std::string("\xFF\xFE" "H\0\xE9\0", 6)},
        {"utf-8 with mark", u"\u00E9", E::ForceUTF8, "\xEF\xBB\xBF\xC3\xA9"},
        {"utf-8 without mark", u"\u00E9", E::ForceUTF8WithoutBOM, "\xC3\xA9"},
        {"ansi", u"\u00E9x", E::ForceAnsi, "?x"},
        {"unicode forced", u"a", E::ForceUnicode, std::string("\xFF\xFE" "a\0", 4)},
        {"pair as one sequence", u"\U0001F600", E::ForceUTF8WithoutBOM, "\xF0\x9F\x98\x80"},
        {"lone surrogate", u"\xD800" u"a", E::ForceUTF8WithoutBOM, "?a"},
        {"non-characters", u"a\xFFFE\xFFFF" u"b\xFFFD", E::ForceUTF8WithoutBOM, "a??b\xEF\xBF\xBD"},
        {"empty text, empty file", u"", E::ForceUTF8, ""},
    };
    FTempFolder Folder;
    for (const FCase& Case : Cases) {
        ASSERT_TRUE(FFileHelper::SaveStringToFile(Chars(Case.Text), *Folder("out.txt"), Case.Encoding)) << Case.Name;
        EXPECT_EQ(Folder.ReadFile("out.txt"), Case.Bytes) << Case.Name;
    }
}

TEST(FileHelperSave, EveryEncodingReadsBack) {
    using E = FFileHelper::EEncodingOptions;
    // Mixes two- and three-byte UTF-8 characters, a surrogate pair and \r\n. Each encoding's round
    // trip covers every sequence length and keeps the line breaks as written.
    const FString Text = Chars(u"line \u00E9\u20AC \U0001F600\r\nend");
    FTempFolder Folder;
    for (E Encoding : {E::AutoDetect, E::ForceUnicode, E::ForceUTF8, E::ForceUTF8WithoutBOM}) {
        ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Folder("round.txt"), Encoding));
        FString Loaded;
        ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Folder("round.txt")));
        EXPECT_EQ(Loaded.Compare(Text, ESearchCase::CaseSensitive), 0) << int(Encoding);
    }
    // U+FFFE and U+FFFF come back from UTF-8 as one '?' each, like the other units UTF-8 cannot
    // carry; UTF-16 keeps them.
    const FString NonCharacters = Chars(u"x\xFFFE" u"y\xFFFF");
    for (E Encoding : {E::ForceUnicode, E::ForceUTF8, E::ForceUTF8WithoutBOM}) {
        ASSERT_TRUE(FFileHelper::SaveStringToFile(NonCharacters, *Folder("round.txt"), Encoding));
        FString Loaded;
        ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Folder("round.txt")));
        const FString Expected = Encoding == E::ForceUnicode ? NonCharacters : FString(u"x?y?");
        EXPECT_EQ(Loaded.Compare(Expected, ESearchCase::CaseSensitive), 0) << int(Encoding);
    }
}

TEST(FileHelperSave, ReplacesAndLeavesNoTemporaryFile) {
    FTempFolder Folder;
    Folder.WriteFile("cfg.ini", "old contents that are longer");
    TArray<uint8> Bytes;
    Bytes.Add('n');
    // Saving over a longer file leaves only the new content.
    ASSERT_TRUE(FFileHelper::SaveBytesToFile(Bytes, *Folder("cfg.ini")));
    EXPECT_EQ(Folder.ReadFile("cfg.ini"), "n");
    // The folders on the path do not exist yet and are created by the save.
    ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(u"deep"), *Folder("new/dir/file.txt")));
    EXPECT_EQ(Folder.ReadFile("new/dir/file.txt"), "deep");

    TArray<FString> Left;
    GetFileManager().FindFiles(Left, *Folder("*"), true, false);
    // FindFiles lists files only, not the new folder, so one match means no temporary file remains
    // beside cfg.ini.
    EXPECT_EQ(Left.Num(), 1);
}

// A file manager whose writers put half of what they are given on disk and then fail, as a full
// disk or a lost network share would.
class FHalfWritingManager : public FFileManagerGeneric {
public:
    // Read when each writer is created and copied into it.
    bool bDieMidWrite = false;

    virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags) override {
        FArchive* Real = FFileManagerGeneric::CreateFileWriter(Filename, WriteFlags);
        // FHalfWriter takes ownership of the real writer and deletes it in its destructor.
        return Real ? new FHalfWriter(Real, bDieMidWrite) : nullptr;
    }

private:
    class FHalfWriter : public FArchive {
    public:
        FHalfWriter(FArchive* InReal, bool bInDie) : Real(InReal), bDie(bInDie) { bSaving = true; }
        virtual ~FHalfWriter() override { delete Real; }
        virtual void Serialize(void* Data, int64 Length) override {
            // Writes only the first half, for example 5 of 10 bytes, then closes the real file so
            // the partial data is on disk before failing.
            Real->Serialize(Data, Length / 2);
            Real->Close();
            // std::_Exit ends the process at once, with no cleanup, so nothing the helper does
            // after the write runs.
            if (bDie) std::_Exit(7);
            SetError();
        }
        // Once Serialize has set the error, Close reports failure even if the real close succeeds.
        virtual bool Close() override { return Real->Close() && !bError; }

    private:
        FArchive* Real;
        bool bDie;
    };
};

TEST(FileHelperSave, FailedWriteKeepsTheOldFileAndReportsFailure) {
    FTempFolder Folder;
    Folder.WriteFile("keep.ini", "[Old]\nA=1\n");
    FHalfWritingManager Manager;
    // Both the string saver and the byte saver must report the failed write.
    EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(u"[New]\nB=2\n"), *Folder("keep.ini"),
                                               FFileHelper::EEncodingOptions::AutoDetect, &Manager));
    TArray<uint8> Bytes;
    Bytes.Add('x');
    Bytes.Add('y');
    EXPECT_FALSE(FFileHelper::SaveBytesToFile(Bytes, *Folder("keep.ini"), &Manager));
    // The half-written data did not reach keep.ini, and the folder again holds only one file.
    EXPECT_EQ(Folder.ReadFile("keep.ini"), "[Old]\nA=1\n");
    TArray<FString> Left;
    GetFileManager().FindFiles(Left, *Folder("*"), true, false);
    EXPECT_EQ(Left.Num(), 1);
}

TEST(FileHelperSaveDeathTest, ProcessDyingMidWriteKeepsTheOldFile) {
    // Set here because this test has no fixture. The child runs the save and dies inside the
    // writer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FTempFolder Folder;
    Folder.WriteFile("keep.ini", "[Old]\nA=1\n");
    EXPECT_EXIT(
        {
            FHalfWritingManager Manager;
            Manager.bDieMidWrite = true;
            FFileHelper::SaveStringToFile(FString(u"[New]\nB=2\n"), *Folder("keep.ini"),
                                          FFileHelper::EEncodingOptions::AutoDetect, &Manager);
        },
        testing::ExitedWithCode(7), "");
    // Checked in the parent after the child exits with code 7: the old file must still be whole.
    EXPECT_EQ(Folder.ReadFile("keep.ini"), "[Old]\nA=1\n");
}

// ---- Numbered names ----

TEST(FileHelperNumbered, NumbersAreNeverHandedOutTwice) {
    FTempFolder Folder;
    // Folder("ShotA") is the full path prefix; five-digit numbers go between it and the extension.
    const FString Base = Folder("ShotA");
    Folder.WriteFile("ShotA00001.png", "");
    Folder.WriteFile("ShotA00002.png", "");
    FString Name(u"junk");
    // Name starts as junk to show that it is overwritten with the full path.
    ASSERT_TRUE(FFileHelper::GenerateNextNumberedFilename(Base, FString(u"png"), Name));
    EXPECT_EQ(Name, Folder("ShotA00003.png"));
    Folder.WriteFile("ShotA00003.png", "");
    ASSERT_TRUE(FFileHelper::GenerateNextNumberedFilename(Base, FString(u"png"), Name));
    EXPECT_EQ(Name, Folder("ShotA00004.png"));
    // Freed numbers behind the last one handed out, and an unused number handed out, stay used.
    ::unlink(Folder.NativePath("ShotA00001.png").c_str());
    ASSERT_TRUE(FFileHelper::GenerateNextNumberedFilename(Base, FString(u"png"), Name));
    // 5 follows the last number handed out, 4, not the highest file on disk, 3.
    EXPECT_EQ(Name, Folder("ShotA00005.png"));
}

// ---- Buffer reader ----

TEST(BufferReader, ReadsWithinTheBlockAndRefusesBeyondIt) {
    uint8 Block[6] = {1, 2, 3, 4, 5, 6};
    // The third argument false leaves the block with the caller, and the fourth true makes the
    // reader persistent.
    FBufferReader Reader(Block, 6, false, true);
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_TRUE(Reader.IsPersistent());
    EXPECT_EQ(Reader.GetArchiveName(), FString(u"FBufferReader"));
    uint8 Out[4] = {};
    Reader.Serialize(Out, 4);
    EXPECT_EQ(Out[3], 4);
    EXPECT_EQ(Reader.Tell(), 4);
    EXPECT_FALSE(Reader.AtEnd());

    uint8 Beyond[4] = {9, 9, 9, 9};
    // Asking for 4 bytes with 2 left fails as a whole. The error is set, the output gets zeros, as
    // Beyond[0] shows, and the position stays at 4.
    Reader.Serialize(Beyond, 4);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Beyond[0], 0);
    EXPECT_EQ(Reader.Tell(), 4);

    FBufferReader Seeker(Block, 6, false);
    // Seeking to the size is allowed and lands at the end. One past it sets the error, and Close
    // then reports it.
    Seeker.Seek(6);
    EXPECT_TRUE(Seeker.AtEnd());
    EXPECT_FALSE(Seeker.IsError());
    Seeker.Seek(7);
    EXPECT_TRUE(Seeker.IsError());
    EXPECT_FALSE(Seeker.Close());
}

TEST(BufferReader, OwnedBlockIsFreedOnce) {
    // Run under the address sanitizer, a double free or a leak here fails the build's check.
    void* Data = FMemoryOps::Malloc(16);
    FMemoryOps::Memzero(Data, 16);
    {
        // true hands the Malloc'd block to the reader, which frees it when destroyed; the test
        // never frees Data itself.
        FBufferReader Reader(Data, 16, true);
        uint32 Value = 1;
        // Reads four zero bytes as a uint32, replacing the 1.
        Reader << Value;
        EXPECT_EQ(Value, 0u);
        EXPECT_TRUE(Reader.Close());
    }
}

} // namespace FileHelperTests

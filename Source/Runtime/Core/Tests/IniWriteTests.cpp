/*
 * Checks how FConfigFile writes itself to disk. It covers when Write does nothing, the layout and
 * quoting of a source file, and how a generated file holds only what differs from its layers. It
 * also covers removal lines for array keys, escaping that both reading modes undo, replacing the
 * target in one step, WriteSectionsIntoFile and the cache dumps. Parsed builds a file marked
 * dirty, since Write skips clean files, and FLinesDevice records each line the cache prints. The
 * tests rely on targets under the generated config directory being written as generated files,
 * compared against SourceFile or loaded layers, while other paths are written as source files.
 */
#include "ConfigTestHelpers.h"

#include "Misc/OutputDevice.h"

#include <sys/stat.h>
#include <cstdio>

using namespace ConfigTest;
using Strings = std::vector<std::u16string>;

// Generated maps a name into a folder under the generated config directory, so Write treats that
// target as a generated file.
class IniWriteTest : public FTempDirTest {
protected:
    // A generated file lies under the generated config directory.
    std::string Generated(const std::string& Name) const { return GeneratedPath("WindowsNoEditor/" + Name); }
};

namespace {

// Marks the file dirty because Write of a clean file returns true without touching the disk.
FConfigFile Parsed(const TCHAR* Text) {
    FConfigFile File;
    File.ParseIniText(FString(Text));
    File.bDirty = true;
    return File;
}

// Stores each serialized string as one entry, so the tests can compare the exact sequence printed.
struct FLinesDevice : FOutputDevice {
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
    std::vector<std::u16string> Lines;
};

} // namespace

TEST_F(IniWriteTest, WhenNothingIsWritten) {
    WriteBytes(Path("A.ini"), "old");
    FConfigFile Clean;
    Clean.ParseIniText(FString(u"[S]\nA=1"));
    EXPECT_TRUE(Clean.Write(FPath("A.ini")));
    EXPECT_EQ(ReadBytes(Path("A.ini")), "old");

    FConfigFile NoSave = Parsed(u"[S]\nA=1");
    NoSave.bNoSave = true;
    // bNoSave also skips the write and reports success, and bDirty stays set.
    EXPECT_TRUE(NoSave.Write(FPath("A.ini")));
    EXPECT_EQ(ReadBytes(Path("A.ini")), "old");
    EXPECT_TRUE(NoSave.bDirty);

    const struct {
        const TCHAR* CommandLine;
        bool bWrites;
    } Cases[] = {
        {u"-nowrite", false},
        {u"-Multiprocess", false},
        {u"-Multiprocess -MultiprocessSaveConfig", true},
        {u"-multiprocessx", true},
    };
    for (const auto& Case : Cases) {
        WriteBytes(Path("A.ini"), "old");
        // The command line decides the write. -nowrite, or -Multiprocess alone, blocks it;
        // -MultiprocessSaveConfig allows it again; -multiprocessx is a different switch and
        // writes. A blocked write still returns true but leaves the file dirty.
        FCommandLine::Set(Case.CommandLine);
        FConfigFile File = Parsed(u"[S]\nA=1");
        EXPECT_TRUE(File.Write(FPath("A.ini")));
        EXPECT_EQ(ReadBytes(Path("A.ini")) != "old", Case.bWrites) << ToUtf8ForTest(Case.CommandLine);
        EXPECT_EQ(File.bDirty, !Case.bWrites);
    }
}

TEST_F(IniWriteTest, SourceFileLayoutAndQuoting) {
    FConfigFile Empty;
    Empty.bDirty = true;
    // The third argument is written at the start, so an empty file becomes that text plus one
    // closing blank line, and the write clears bDirty.
    EXPECT_TRUE(Empty.Write(FPath("Empty.ini"), true, FString(u"; head\r\n")));
    EXPECT_EQ(ReadBytes(Path("Empty.ini")), "; head\r\n\r\n");
    EXPECT_FALSE(Empty.bDirty);

    FConfigFile File = Parsed(u"[First]\nA=1\nArr=x\nB=2\nArr=y\n[Empty]\n[Quotes]\nLead=\" lead\"\nTrail=trail \nSlash=\"a//b\"");
    ASSERT_TRUE(File.Write(FPath("Out.ini")));
    // All values of a key are grouped where the key first appears, so Arr=y moves before B. The
    // section with no keys is left out. Values with a leading blank or // are quoted, and trailing
    // blanks are dropped. Lines end in CRLF, and a blank line closes each section and the file.
    EXPECT_EQ(ReadBytes(Path("Out.ini")),
              "[First]\r\nA=1\r\nArr=x\r\nArr=y\r\nB=2\r\n\r\n"
              "[Quotes]\r\nLead=\" lead\"\r\nTrail=trail\r\nSlash=\"a//b\"\r\n\r\n"
              "\r\n");

    // Characters outside 8 bits switch the file to UTF-16 with a byte-order mark.
    FConfigFile Wide = Parsed(u"[S]\nA=\u00e9");
    ASSERT_TRUE(Wide.Write(FPath("Wide.ini")));
    // The value with é makes the file UTF-16 with a byte-order mark; only the first eight bytes
    // are compared.
    EXPECT_EQ(ReadBytes(Path("Wide.ini")).substr(0, 8), std::string("\xFF\xFE[\0S\0]\0", 8));
}

TEST_F(IniWriteTest, GeneratedFileWritesOnlyDifferencesFromItsLayers) {
    FConfigFile File = Parsed(u"[Same]\nA=1\nB=x\n[Diff]\nNum=1.0\nText=1.0x\nArr=a\nArr=b\nArr=c\n[New]\nK=v");
    File.SourceFile = new FConfigFile();
    // Values are compared with the layers by meaning, not text. 1 matches 1.000 and 1.0, and x
    // matches X, so those keys are skipped, while 1.0x against 1.0 differs and is written.
    File.SourceFile->ParseIniText(FString(u"[Same]\nA=1.000\nB=X\n[Diff]\nNum=1\nText=1.0\nArr=a\nArr=z"));
    ASSERT_TRUE(File.Write(Str(Generated("Game.ini"))));
    // Same: every value is equivalent, so no header. Arr: the first value matches the layers,
    // the second does not and writes all three.
    EXPECT_EQ(ReadBytes(Generated("Game.ini")),
              "[Diff]\r\nText=1.0x\r\nArr=a\r\nArr=b\r\nArr=c\r\n\r\n"
              "[New]\r\nK=v\r\n\r\n"
              "\r\n");

    FConfigFile AllSame = Parsed(u"[S]\nA=1");
    AllSame.SourceFile = new FConfigFile();
    AllSame.SourceFile->ParseIniText(FString(u"[S]\nA=1"));
    ASSERT_TRUE(AllSame.Write(Str(Generated("Same.ini"))));
    // When nothing differs, the file holds only the closing blank line.
    EXPECT_EQ(ReadBytes(Generated("Same.ini")), "\r\n");
}

TEST_F(IniWriteTest, SourceFileArrayKeysRemoveWhatTheLayersDefine) {
    WriteBytes(Path("Base.ini"), "[S]\nArr=a\n");
    WriteBytes(Path("Default.ini"), "[S]\n+Arr=b\n");
    FConfigFile File = Parsed(u"[S]\n+Arr=b\n+Arr=c\nPlain=1");
    // The layer keys order the layers; Base at 0 and Default at 4 place the file being written
    // above Base.
    File.SourceLayers.Add(0, FConfigLayerFile{FPath("Base.ini"), true});
    File.SourceLayers.Add(4, FConfigLayerFile{FPath("Default.ini"), false});
    ASSERT_TRUE(File.Write(FPath("Default.ini")));
    // The writer emits a removal for every array value the layers on disk contribute, a from Base
    // and b from Default's current text, then adds the current values. Reading the layers back
    // therefore rebuilds b, c exactly.
    EXPECT_EQ(ReadBytes(Path("Default.ini")), "[S]\r\n-Arr=a\r\n-Arr=b\r\n+Arr=b\r\n+Arr=c\r\nPlain=1\r\n\r\n\r\n");

    // Reading the layers back gives exactly the array that was written.
    FConfigFile Reread;
    Reread.Read(FPath("Base.ini"));
    Reread.MergeFile(FPath("Default.ini"));
    EXPECT_EQ(Values(Reread, u"S", u"Arr"), (Strings{u"b", u"c"}));
}

TEST_F(IniWriteTest, ValuesThatWouldChangeTheFileAreWrittenEscaped) {
    // Written unchanged, these values would start new lines, join or swallow the next line, or
    // lose characters; they are written so that both reading modes give them back exactly.
    const TCHAR* const Tricky[] = {
        u"line1\r\n[Injected]\r\nEvil=1",
        u"C:\\Temp\\",
        u"a|Evil=1",
        u"{unclosed",
        u"with \"quote\" // and comment",
        u" lead \\n",
        u"\"quoted\"",
        u"tab\tand\\u0041",
    };
    FConfigFile File;
    for (int32 Index = 0; Index < int32(FW_ARRAY_COUNT(Tricky)); ++Index) {
        // Each value is stored under K0, K1 and so on, so a failure names the value by its index.
        File.SetString(u"S", *FString::Printf(u"K%d", Index), Tricky[Index]);
    }
    File.SetString(u"S", u"After", u"still here");
    // Also for a generated file, where the quote is decided by the first value of a key.
    File.SetString(u"T", u"Arr", u"plain");
    File.FindOrAdd(FString(u"T")).Add(FName(u"Arr"), FString(u"next\nline"));
    ASSERT_TRUE(File.Write(FPath("Source.ini")));
    // The first Write clears bDirty, so it is set again to force the second write.
    File.bDirty = true;
    ASSERT_TRUE(File.Write(Str(Generated("Gen.ini"))));

    // Each written file is read back in both modes, and every value must match its original
    // exactly.
    for (const std::string& Written : {Path("Source.ini"), Generated("Gen.ini")}) {
        FConfigFile Parsed;
        Parsed.Read(Str(Written));
        FConfigFile Merged;
        Merged.MergeFile(Str(Written));
        for (const FConfigFile* Reread : {&Parsed, &Merged}) {
            EXPECT_EQ(SectionNames(*Reread), (Strings{u"S", u"T"})) << Written;
            for (int32 Index = 0; Index < int32(FW_ARRAY_COUNT(Tricky)); ++Index) {
                EXPECT_EQ(Values(*Reread, u"S", *FString::Printf(u"K%d", Index)), Strings{Tricky[Index]})
                    << Written << " value " << Index;
            }
            EXPECT_EQ(Values(*Reread, u"S", u"After"), Strings{u"still here"});
        }
        // In parse mode both Arr lines come back as one array, in order.
        EXPECT_EQ(Values(Parsed, u"T", u"Arr"), (Strings{u"plain", u"next\nline"}));
    }
}

TEST_F(IniWriteTest, SavingReplacesTheFileInOneStep) {
    WriteBytes(Path("Atomic.ini"), "[Old]\nA=1\n");
    struct stat Before;
    ASSERT_EQ(::stat(Path("Atomic.ini").c_str(), &Before), 0);
    // A reader holding the old file keeps seeing the complete old text.
    std::ifstream OldReader(Path("Atomic.ini"), std::ios::binary);

    FConfigFile File = Parsed(u"[New]\nB=2");
    ASSERT_TRUE(File.Write(FPath("Atomic.ini")));
    struct stat After;
    ASSERT_EQ(::stat(Path("Atomic.ini").c_str(), &After), 0);
    EXPECT_NE(Before.st_ino, After.st_ino) << "written to a new file and renamed over the old one";
    EXPECT_EQ(ReadBytes(Path("Atomic.ini")), "[New]\r\nB=2\r\n\r\n\r\n");
    std::ostringstream Old;
    Old << OldReader.rdbuf();
    EXPECT_EQ(Old.str(), "[Old]\nA=1\n");

    // A save that cannot complete leaves the target as it was, the file dirty and no
    // temporary file behind.
    ASSERT_EQ(::mkdir(Path("Dir.ini").c_str(), 0755), 0);
    WriteBytes(Path("Dir.ini/inside"), "keep");
    FConfigFile Failing = Parsed(u"[S]\nA=1");
    EXPECT_FALSE(Failing.Write(FPath("Dir.ini")));
    EXPECT_TRUE(Failing.bDirty);
    EXPECT_EQ(ReadBytes(Path("Dir.ini/inside")), "keep");
    // Uses the shell to check that no name containing "tmp" remains in the test directory.
    EXPECT_EQ(std::system(("test -z \"$(ls '" + Dir + "' | grep tmp)\"").c_str()), 0);

    // Parent directories are created.
    FConfigFile Nested = Parsed(u"[S]\nA=1");
    EXPECT_TRUE(Nested.Write(Str(Path("a/b/c.ini"))));
    EXPECT_TRUE(Exists(Path("a/b/c.ini")));
}

TEST_F(IniWriteTest, WriteSectionsIntoFileKeepsOtherSections) {
    WriteBytes(Path("Obj.ini"), "; header comment\r\n[S1]\r\nA=1 ; kept as is\r\n\r\n[S2]\r\nB=old\r\n[S3]\r\nC=3");
    FConfigFile File = Parsed(u"[S2]\nB=new");
    // Sections the file does not hold keep their text as is, including comments on key lines. The
    // file's own sections are dropped from where they stood and written at the end, and the
    // comment before the first header is not kept.
    File.WriteSectionsIntoFile(FPath("Obj.ini"));
    EXPECT_EQ(ReadBytes(Path("Obj.ini")),
              "[S1]\r\nA=1 ; kept as is\r\n\r\n[S3]\r\nC=3\r\n\r\n"
              "[S2]\r\nB=new\r\n\r\n\r\n");

    FConfigFile Fresh = Parsed(u"[S]\nA=1");
    Fresh.WriteSectionsIntoFile(FPath("Fresh.ini"));
    // A target that does not exist yet starts with a blank line before the first section.
    EXPECT_EQ(ReadBytes(Path("Fresh.ini")), "\r\n[S]\r\nA=1\r\n\r\n\r\n");
}

// Files of a base name no shipped configuration uses, in the engine's and the project's real
// config folders (the folders a base ini name is resolved in); removed again afterwards.
class IniWriteOverLayersTest : public IniWriteTest {
protected:
    // Copies each character's low 8 bits into a byte string, so only ASCII paths come through
    // intact.
    static std::string Narrow(const FString& Text) {
        std::string Result;
        for (const TCHAR Char : Text) Result += char(Char);
        return Result;
    }
    static std::string EngineFile(const std::string& Name) {
        return Narrow(FPaths::ConvertRelativePathToFull(FPaths::EngineConfigDir())) + Name;
    }
    static std::string ProjectFile(const std::string& Name) {
        return Narrow(FPaths::ConvertRelativePathToFull(FPaths::SourceConfigDir())) + Name;
    }
    // Removes the three files the tests may create in the real config folders. rmdir succeeds only
    // on an empty directory, so a NoRedist folder holding other files stays.
    void TearDown() override {
        for (const std::string& File : {EngineFile("BaseWriteOverLayers.ini"), ProjectFile("DefaultWriteOverLayers.ini"),
                                        ProjectFile("NoRedist/DefaultWriteOverLayers.ini")}) {
            std::remove(File.c_str());
        }
        ::rmdir(ProjectFile("NoRedist").c_str()); // only when the test made it (it is then empty)
        IniWriteTest::TearDown();
    }
};

TEST_F(IniWriteOverLayersTest, AGeneratedFileGetsOnlyWhatDiffersFromTheLayers) {
    WriteBytes(EngineFile("BaseWriteOverLayers.ini"), "[Sec]\nSame=1\nChanged=old\n");
    WriteBytes(Generated("WriteOverLayers.ini"), "[Other]\nKeep=1\n[Sec]\nSame=1\n");
    FConfigFile File = Parsed(u"[Sec]\nSame=1.0\nChanged=new\nAdded=2");
    // Given the base name, the writer loads the layers itself and keeps them as SourceFile. Same
    // matches Base (1.0 against 1) and is dropped, Changed and Added are written, and the target's
    // [Other] section is kept.
    File.WriteSectionsIntoFile(Str(Generated("WriteOverLayers.ini")), u"WriteOverLayers");
    EXPECT_EQ(ReadBytes(Generated("WriteOverLayers.ini")), "[Other]\r\nKeep=1\r\n\r\n[Sec]\r\nChanged=new\r\nAdded=2\r\n\r\n\r\n");
    ASSERT_NE(File.SourceFile, nullptr);
    // SourceFile holds the layer's value old, not the new value that was written.
    EXPECT_EQ(Values(*File.SourceFile, u"Sec", u"Changed"), Strings{u"old"});
}

TEST_F(IniWriteOverLayersTest, ASourceFileIsWrittenOverTheLayersBelowItOnly) {
    WriteBytes(EngineFile("BaseWriteOverLayers.ini"), "[Sec]\n+Arr=a\n+Arr=b\n");
    WriteBytes(ProjectFile("DefaultWriteOverLayers.ini"), "[Sec]\n+Arr=old\n");
    // A layer above the file being written: what it adds is not the file's to remove.
    WriteBytes(ProjectFile("NoRedist/DefaultWriteOverLayers.ini"), "[Sec]\n+Arr=above\n");
    FConfigFile File = Parsed(u"[Sec]\n+Arr=b\n+Arr=c");
    File.SourceFile = new FConfigFile();
    File.WriteSectionsIntoFile(Str(ProjectFile("DefaultWriteOverLayers.ini")), u"WriteOverLayers");
    // The expected text removes a and b, which Base adds, and holds nothing for the NoRedist layer
    // above the written file.
    EXPECT_EQ(ReadBytes(ProjectFile("DefaultWriteOverLayers.ini")),
              "\r\n[Sec]\r\n-Arr=a\r\n-Arr=b\r\n+Arr=b\r\n+Arr=c\r\n\r\n\r\n");
    // After the write, SourceLayers holds no layer with key 4 or higher.
    for (const auto& Layer : File.SourceLayers) EXPECT_LT(Layer.Key, 4) << ToUtf8ForTest(*Layer.Value.FileName);
}

TEST_F(IniWriteTest, DumpPrintsFilesSectionsAndPairs) {
    WriteBytes(Path("Windows/Engine.ini"), "[S]\nA=1\nA=2\n");
    WriteBytes(Path("Linux/Engine.ini"), "[T]\nB=3\n");
    WriteBytes(Path("Game.ini"), "[U]\nC=4\n");
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    Cache.Find(FPath("Windows/Engine.ini"), false);
    Cache.Find(FPath("Linux/Engine.ini"), false);
    Cache.Find(FPath("Game.ini"), false);

    FLinesDevice ByName;
    // The filter engine matches both Engine.ini files but not Game.ini. Each match prints a
    // FileName line, each section and pair indented by three spaces, and a CRLF separator.
    Cache.DumpFiles(ByName, u"engine");
    EXPECT_EQ(ByName.Lines, (Strings{u"FileName: " + std::u16string(*FPath("Windows/Engine.ini")), u"   [S]", u"   A=1",
                                     u"   A=2", u"\r\n", u"FileName: " + std::u16string(*FPath("Linux/Engine.ini")),
                                     u"   [T]", u"   B=3", u"\r\n"}));

    FLinesDevice All;
    // Dump prints the files map as a set: a title, a size line, hash bucket lines and a closing
    // CRLF.
    Cache.Dump(All);
    ASSERT_GE(All.Lines.size(), 3u);
    EXPECT_EQ(All.Lines[0], u"Files map:");
    EXPECT_EQ(All.Lines[1].rfind(u"TSet: 3 elements, ", 0), 0u);
    int32 Buckets = 0;
    for (const auto& Line : All.Lines) Buckets += Line.rfind(u"   Hash[", 0) == 0;
    EXPECT_GT(Buckets, 0);
    EXPECT_EQ(All.Lines.back(), u"\r\n");
}

/*
 * Covers the config types from the smallest up. FConfigSection is a multimap of keys to values,
 * and FConfigFile adds parsing, copying and typed access. FConfigCacheIni loads ini files on
 * demand, finds them by file name in any letter case, marks changed files dirty, and writes them
 * on Flush, on EmptySection or when destroyed. Tests that touch disk use the FTempDirTest fixture
 * and helpers such as WriteBytes, ReadBytes and Exists, while Pairs, Values and SectionNames turn
 * a parsed file back into string lists. Two tests briefly change the global GConfig or the command
 * line.
 */
#include "ConfigTestHelpers.h"

#include "Math/Vector.h"
#include "Misc/OutputDevice.h"

using namespace ConfigTest;
using Strings = std::vector<std::u16string>;

class ConfigCacheTest : public FTempDirTest {};

namespace {

// Copies into std::u16string so gtest can compare whole lists and print them on failure.
std::vector<std::u16string> ToStrings(const TArray<FString>& Array) {
    std::vector<std::u16string> Result;
    for (const FString& Item : Array) Result.push_back(*Item);
    return Result;
}

} // namespace

TEST(ConfigSectionTest, RepeatedKeysKeepEveryValue) {
    FConfigSection Section;
    const FName Key(u"Key");
    Section.Add(Key, FString(u"A"));
    // Another key between the repeats checks that order is kept across keys too.
    Section.Add(FName(u"Other"), FString(u"x"));
    Section.Add(Key, FString(u"B"));
    Section.Add(Key, FString(u"C"));
    // Find returns the newest value of a repeated key, here C.
    EXPECT_EQ(std::u16string(**Section.Find(Key)), u"C");

    TArray<FString> Newest;
    Section.MultiFind(Key, Newest);
    // MultiFind lists newest first by default and oldest first when its third argument is true.
    EXPECT_EQ(ToStrings(Newest), (Strings{u"C", u"B", u"A"}));
    TArray<FString> Oldest;
    Section.MultiFind(Key, Oldest, true);
    EXPECT_EQ(ToStrings(Oldest), (Strings{u"A", u"B", u"C"}));

    // Value matching ignores case: "b" finds and removes the stored "B", while "Bx" matches
    // nothing and removes 0.
    EXPECT_NE(Section.FindPair(Key, FString(u"b")), nullptr);
    EXPECT_EQ(Section.RemoveSingle(Key, FString(u"b")), 1);
    EXPECT_EQ(Section.RemoveSingle(Key, FString(u"Bx")), 0);

    // A copy lists the pairs compacted, in the same order.
    const FConfigSection Copy(Section);
    FConfigFile File;
    File.Add(FString(u"S"), Copy);
    EXPECT_EQ(Pairs(File, u"S"), (Strings{u"Key=A", u"Other=x", u"Key=C"}));
    // With one B gone, two pairs under Key remain, A and C.
    EXPECT_EQ(Section.Remove(Key), 2);
}

TEST(ConfigSectionTest, NumberSuffixesAreDifferentKeys) {
    FConfigSection Section;
    Section.Add(FName(u"Key_1"), FString(u"one"));
    Section.Add(FName(u"Key_2"), FString(u"two"));
    // Lookup ignores case, and Key_1 and Key_2 stay separate keys from each other and from plain
    // Key.
    EXPECT_EQ(std::u16string(**Section.Find(FName(u"key_1"))), u"one");
    EXPECT_EQ(std::u16string(**Section.Find(FName(u"KEY_2"))), u"two");
    EXPECT_EQ(Section.Find(FName(u"Key")), nullptr);
}

TEST(ConfigFileTest, SectionNamesIgnoreCaseAndAddReplacesInPlace) {
    FConfigFile File;
    File.ParseIniText(FString(u"[First]\nA=1\n[Second]\nB=2\n[Third]\nC=3"));
    FConfigSection Replacement;
    Replacement.Add(FName(u"Z"), FString(u"9"));
    // Adding under an existing name, in any case, replaces that section where it stood and takes
    // on the new spelling "second".
    File.Add(FString(u"second"), Replacement);
    EXPECT_EQ(SectionNames(File), (Strings{u"First", u"second", u"Third"}));
    EXPECT_EQ(Pairs(File, u"SECOND"), Strings{u"Z=9"});
}

TEST(ConfigFileTest, CopiesNeverShareTheSourceFile) {
    FConfigFile File;
    File.ParseIniText(FString(u"[S]\nA=1"));
    File.bDirty = true;
    File.Name = FName(u"Engine");
    File.SourceLayers.Add(0, FConfigLayerFile{FString(u"Base.ini"), true});
    File.SourceFile = new FConfigFile();
    const FConfigFile Copy(File);
    // Copy construction brings over the contents, Name, bDirty and SourceLayers but sets
    // SourceFile to null. A move hands SourceFile over and clears it in the source.
    EXPECT_EQ(Copy.SourceFile, nullptr);
    EXPECT_TRUE(Copy.bDirty);
    EXPECT_EQ(Copy.Name, FName(u"Engine"));
    EXPECT_EQ(Copy.SourceLayers.Num(), 1);
    EXPECT_EQ(Values(Copy, u"S", u"A"), Strings{u"1"});

    FConfigFile Moved(std::move(File));
    EXPECT_NE(Moved.SourceFile, nullptr);
    EXPECT_EQ(File.SourceFile, nullptr);
}

TEST(ConfigFileTest, GetAndSetString) {
    FConfigFile File;
    File.ParseIniText(FString(u"[S]\nFlag=true\nLoc=NSLOCTEXT(\"a\",\"b\",\"c\")"));
    FString Value(u"unchanged");
    // GetString refuses a value written as NSLOCTEXT. In every failing case here, Value keeps its
    // old text.
    EXPECT_FALSE(File.GetString(u"S", u"Loc", Value));
    EXPECT_FALSE(File.GetString(u"S", u"Missing", Value));
    EXPECT_FALSE(File.GetString(u"None", u"Flag", Value));
    EXPECT_EQ(std::u16string(*Value), u"unchanged");

    // The file-level set compares exactly: a change of letter case is stored.
    File.SetString(u"S", u"Flag", u"true");
    EXPECT_FALSE(File.bDirty);
    File.SetString(u"S", u"Flag", u"True");
    EXPECT_TRUE(File.bDirty);
    EXPECT_EQ(Values(File, u"S", u"Flag"), Strings{u"True"});
    File.bDirty = false;
    // Setting into a missing section creates it and marks the file dirty.
    File.SetString(u"New", u"Key", u"v");
    EXPECT_TRUE(File.bDirty);
    EXPECT_EQ(Values(File, u"New", u"Key"), Strings{u"v"});
}

TEST(ConfigFileTest, HasEquivalentValue) {
    FConfigFile File;
    File.ParseIniText(FString(u"[S]\nF=0.1\nOne=1\nBlank= \nText=True\nEmpty=\nArr=x\nArr=2.5"));
    // The value " 1" below is stored through SetString, since reading trims it.
    File.SetString(u"S", u"Spaced", u" 1");
    // Numeric text is compared as numbers, so "0.10000000001" matches 0.1 and "1.000f" matches 1,
    // but "1.0x" fails. Plain text compares without case. For a repeated key any of its values may
    // match, as "2.50" does against 2.5.
    const struct {
        const TCHAR* Key;
        const TCHAR* Value;
        bool bExpected;
    } Cases[] = {
        {u"F", u"0.10000000001", true}, {u"One", u"1.0", true},     {u"One", u"1.000f", true},
        {u"One", u"one", false},        {u"Text", u"true", true},   {u"Empty", u"", true},
        {u"Spaced", u"1", true},        {u"One", u"1.0x", false},   {u"Arr", u"2.50", true},
        {u"Missing", u"1", false},      {u"One", u"2", false},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(File.HasEquivalentValue(u"S", FName(Case.Key), FString(Case.Value)), Case.bExpected)
            << ToUtf8ForTest(Case.Key) << "=" << ToUtf8ForTest(Case.Value);
    }
    EXPECT_FALSE(File.HasEquivalentValue(u"Nope", FName(u"One"), FString(u"1")));
}

TEST_F(ConfigCacheTest, FindLoadsFromDiskOrCreates) {
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    // An empty file name gives null even when creation is asked for. A missing file without
    // creation gives null and is not cached either.
    EXPECT_EQ(Cache.Find(FString(), true), nullptr);
    EXPECT_EQ(Cache.Find(FPath("Missing.ini"), false), nullptr);
    EXPECT_EQ(Cache.FindInCache(FPath("Missing.ini")), nullptr);

    WriteBytes(Path("Game.ini"), "[S]\r\nA=1\r\n");
    // The file is read from disk on the first Find, CRLF line ends included.
    FConfigFile* Loaded = Cache.Find(FPath("Game.ini"), false);
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Values(*Loaded, u"S", u"A"), Strings{u"1"});
    EXPECT_EQ(Cache.FindInCache(Str(Path("GAME.INI"))), Loaded) << "file names ignore case";

    FConfigFile* Created = Cache.Find(FPath("New.ini"), true);
    ASSERT_NE(Created, nullptr);
    // A created file starts with no sections.
    EXPECT_EQ(Created->Num(), 0);

    // With file operations disabled, Find neither loads nor creates a file.
    Cache.DisableFileOperations();
    EXPECT_TRUE(Cache.AreFileOperationsDisabled());
    EXPECT_EQ(Cache.Find(FPath("Other.ini"), true), nullptr);
    EXPECT_NE(Cache.Find(FPath("Game.ini"), false), nullptr) << "cached files stay reachable";
    Cache.EnableFileOperations();
}

TEST_F(ConfigCacheTest, TypedGettersLeaveTheOutputAloneWhenMissing) {
    // The section holds ten lines with Arr three times, which GetSection and GetArray rely on
    // below.
    WriteBytes(Path("Engine.ini"),
               "[S]\nInt=42abc\nNeg=-7\nFloat=2.5\nBool=yes\nNum=0\nText=abc\nArr=A\nArr=B\nArr=C\nLoc=LOCTEXT(x)\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    const FString File = FPath("Engine.ini");

    int32 Int = -1;
    // Reading stops at the first non-digit, so "42abc" gives 42.
    EXPECT_TRUE(Cache.GetInt(u"S", u"Int", Int, File));
    EXPECT_EQ(Int, 42);
    EXPECT_TRUE(Cache.GetInt(u"S", u"Text", Int, File));
    EXPECT_EQ(Int, 0) << "text without a number reads as 0";
    Int = 5;
    // A missing key, section or file returns false and leaves Int at 5.
    EXPECT_FALSE(Cache.GetInt(u"S", u"Missing", Int, File));
    EXPECT_FALSE(Cache.GetInt(u"Missing", u"Int", Int, File));
    EXPECT_FALSE(Cache.GetInt(u"S", u"Int", Int, FPath("Nope.ini")));
    EXPECT_EQ(Int, 5);

    float Float = 0;
    EXPECT_TRUE(Cache.GetFloat(u"S", u"Float", Float, File));
    EXPECT_EQ(Float, 2.5f);
    bool Bool = false;
    // "yes" reads as true and "0" as false.
    EXPECT_TRUE(Cache.GetBool(u"S", u"Bool", Bool, File));
    EXPECT_TRUE(Bool);
    EXPECT_TRUE(Cache.GetBool(u"S", u"Num", Bool, File));
    EXPECT_FALSE(Bool);

    FString Text(u"keep");
    // LOCTEXT values are refused: GetString keeps the old text and GetStr gives empty. For a
    // repeated key, GetStr gives the newest value C.
    EXPECT_FALSE(Cache.GetString(u"S", u"Loc", Text, File));
    EXPECT_EQ(std::u16string(*Text), u"keep");
    EXPECT_TRUE(Cache.GetStr(u"S", u"Loc", File).IsEmpty());
    EXPECT_EQ(std::u16string(*Cache.GetStr(u"S", u"Arr", File)), u"C");

    TArray<FString> Array;
    Array.Add(FString(u"stale"));
    // GetArray first empties the output, dropping "stale", then lists the values oldest first and
    // returns their count. A missing key leaves the array empty and returns 0.
    EXPECT_EQ(Cache.GetArray(u"S", u"Arr", Array, File), 3);
    EXPECT_EQ(ToStrings(Array), (Strings{u"A", u"B", u"C"}));
    EXPECT_EQ(Cache.GetArray(u"S", u"Missing", Array, File), 0);
    EXPECT_EQ(Array.Num(), 0);

    TArray<FString> Lines;
    EXPECT_TRUE(Cache.GetSection(u"S", Lines, File));
    // Lines are raw "Key=Value" text in file order, all ten kept. A missing section empties the
    // list.
    EXPECT_EQ(Lines.Num(), 10);
    EXPECT_EQ(std::u16string(*Lines[0]), u"Int=42abc");
    EXPECT_FALSE(Cache.GetSection(u"Missing", Lines, File));
    EXPECT_EQ(Lines.Num(), 0);
}

TEST_F(ConfigCacheTest, SetStringIgnoresCaseOnlyChangesAndFormatsValues) {
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    const FString File = FPath("Settings.ini");
    // SetBool stores the text "True" and marks the file dirty, creating the file in the cache
    // although nothing exists on disk.
    Cache.SetBool(u"S", u"Flag", true, File);
    FConfigFile* Config = Cache.FindInCache(File);
    ASSERT_NE(Config, nullptr);
    EXPECT_TRUE(Config->bDirty);
    EXPECT_EQ(Values(*Config, u"S", u"Flag"), Strings{u"True"});

    Config->bDirty = false;
    // Unlike FConfigFile::SetString, the cache-level set treats a change of case alone as no
    // change, so the stored "True" and the clean flag both stay.
    Cache.SetString(u"S", u"Flag", u"true", File);
    EXPECT_FALSE(Config->bDirty);
    EXPECT_EQ(Values(*Config, u"S", u"Flag"), Strings{u"True"});
    Cache.SetBool(u"S", u"Flag", false, File);
    EXPECT_TRUE(Config->bDirty);
    EXPECT_EQ(Values(*Config, u"S", u"Flag"), Strings{u"False"});

    Cache.SetInt(u"S", u"Int", -12, File);
    Cache.SetFloat(u"S", u"Float", 0.5f, File);
    EXPECT_EQ(Values(*Config, u"S", u"Int"), Strings{u"-12"});
    // Floats are written with six decimals.
    EXPECT_EQ(Values(*Config, u"S", u"Float"), Strings{u"0.500000"});

    // Only the newest value of a repeated key changes.
    Config->ParseIniText(FString(u"[Arr]\nK=a\nK=b"));
    Cache.SetString(u"Arr", u"K", u"c", File);
    // The newest value b becomes c, while the older a stays.
    EXPECT_EQ(Values(*Config, u"Arr", u"K"), (Strings{u"a", u"c"}));
    EXPECT_FALSE(Exists(Path("Settings.ini"))) << "nothing is written before Flush";
}

TEST_F(ConfigCacheTest, VectorsRoundTripAndStopAtTheFirstMissingComponent) {
    WriteBytes(Path("Engine.ini"), "[S]\nFull=(x=1.5,Y=-2,z=3e1)\nNoY=X=4 Z=6\nNone=abc\nGlued=AX=1 Y=2 Z=3\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    const FString File = FPath("Engine.ini");

    FVector Vector(9.0f, 9.0f, 9.0f);
    // Component labels ignore case, and parentheses, commas and exponent notation are accepted, so
    // "(x=1.5,Y=-2,z=3e1)" gives 1.5, -2 and 30.
    EXPECT_TRUE(Cache.GetVector(u"S", u"Full", Vector, File));
    EXPECT_EQ(Vector.X, 1.5f);
    EXPECT_EQ(Vector.Y, -2.0f);
    EXPECT_EQ(Vector.Z, 30.0f);

    // Components before the missing one stay set, the rest are zeroed.
    Vector = FVector(9.0f, 9.0f, 9.0f);
    // Z=6 is in the text but is never read, because parsing stops at the missing Y.
    EXPECT_FALSE(Cache.GetVector(u"S", u"NoY", Vector, File));
    EXPECT_EQ(Vector.X, 4.0f);
    EXPECT_EQ(Vector.Y, 0.0f);
    EXPECT_EQ(Vector.Z, 0.0f);
    // "X=" must start a word.
    Vector = FVector(9.0f, 9.0f, 9.0f);
    // "AX=1" does not count as X, so the very first component is missing and all three are zeroed.
    EXPECT_FALSE(Cache.GetVector(u"S", u"Glued", Vector, File));
    EXPECT_EQ(Vector.X, 0.0f);
    EXPECT_EQ(Vector.Y, 0.0f);
    // A missing key leaves the output alone.
    Vector = FVector(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(Cache.GetVector(u"S", u"Missing", Vector, File));
    EXPECT_EQ(Vector.X, 9.0f);

    // SetVector writes three decimals, so 1234.5678 is stored as "1234.568" and reads back
    // rounded.
    Cache.SetVector(u"S", u"Written", FVector(1.0f, -0.25f, 1234.5678f), File);
    const FConfigFile* Config = Cache.FindInCache(File);
    ASSERT_NE(Config, nullptr);
    EXPECT_EQ(Values(*Config, u"S", u"Written"), Strings{u"X=1.000 Y=-0.250 Z=1234.568"});
    EXPECT_TRUE(Cache.GetVector(u"S", u"Written", Vector, File));
    EXPECT_EQ(Vector.Y, -0.25f);
    EXPECT_EQ(Vector.Z, 1234.568f);
}

TEST_F(ConfigCacheTest, SectionNamesFindSectionAndOneToMany) {
    WriteBytes(Path("Game.ini"), "[S1]\nA=1\n[S2]\nOne=A\nMany=1\nMany=2\nOther=x\nMany=3\nOne=a\nMany=4\n[S3]\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    const FString File = FPath("Game.ini");

    TArray<FString> Names;
    Names.Add(FString(u"stale"));
    // Names come back in reverse file order, S3 first, and the stale entry is replaced. A missing
    // file returns false and leaves the list untouched.
    EXPECT_TRUE(Cache.GetSectionNames(File, Names));
    EXPECT_EQ(ToStrings(Names), (Strings{u"S3", u"S2", u"S1"}));
    EXPECT_FALSE(Cache.GetSectionNames(FPath("Nope.ini"), Names));
    EXPECT_EQ(Names.Num(), 3);

    TMap<FString, TArray<FString>> Groups;
    Groups.FindOrAdd(FString(u"A")).Add(FString(u"0"));
    // Each One key opens a group, each later Many adds to it, and any other key closes it. So 1
    // and 2 go to A, and 3 follows Other and is dropped. One=a reopens the same group, since keys
    // ignore case, and adds 4 after the existing 0.
    Cache.ParseOneToManyStrings(u"S2", u"One", u"Many", Groups, File);
    EXPECT_EQ(Groups.Num(), 1);
    EXPECT_EQ(ToStrings(*Groups.Find(FString(u"a"))), (Strings{u"0", u"1", u"2", u"4"}));

    TMap<FName, TArray<FName>> NameGroups;
    // The FName version follows the same rules, so A gets 1, 2 and 4.
    Cache.ParseOneToManyNames(u"S2", u"One", u"Many", NameGroups, File);
    ASSERT_NE(NameGroups.Find(FName(u"A")), nullptr);
    EXPECT_EQ(NameGroups.Find(FName(u"A"))->Num(), 3);

    FConfigFile* Config = Cache.FindInCache(File);
    // The second argument asks for creation and the third makes the lookup read-only. Only the
    // read-only form leaves bDirty alone, and a missing section without creation changes nothing.
    EXPECT_NE(Cache.FindSection(u"S1", false, true, File), nullptr);
    EXPECT_FALSE(Config->bDirty) << "a const lookup leaves the file clean";
    EXPECT_EQ(Cache.FindSection(u"S9", false, false, File), nullptr);
    EXPECT_FALSE(Config->bDirty);
    EXPECT_NE(Cache.FindSection(u"S1", false, false, File), nullptr);
    EXPECT_TRUE(Config->bDirty) << "a mutable lookup may change the section";
    // With creation asked for, the missing S9 is added to the file even in a read-only lookup.
    ASSERT_NE(Cache.FindSection(u"S9", true, true, File), nullptr);
    EXPECT_NE(Config->Find(FString(u"S9")), nullptr);
}

TEST_F(ConfigCacheTest, FlushWritesDirtyFilesAndDropsThem) {
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    Cache.SetString(u"S", u"A", u"1", FPath("One.ini"));
    Cache.SetString(u"S", u"B", u"2", FPath("Two.ini"));
    // Flushing one named file writes only that file and keeps it cached. The output uses CRLF line
    // ends and closes with two blank lines.
    Cache.Flush(false, FPath("One.ini"));
    EXPECT_EQ(ReadBytes(Path("One.ini")), "[S]\r\nA=1\r\n\r\n\r\n");
    EXPECT_FALSE(Exists(Path("Two.ini")));
    EXPECT_NE(Cache.FindInCache(FPath("One.ini")), nullptr);

    // A full flush writes every dirty file and also drops cached files, as One.ini shows.
    Cache.Flush(true);
    EXPECT_TRUE(Exists(Path("Two.ini")));
    EXPECT_EQ(Cache.FindInCache(FPath("One.ini")), nullptr);

    FConfigCacheIni Scratch(EConfigCacheKind::InMemory);
    Scratch.SetString(u"S", u"A", u"1", FPath("Scratch.ini"));
    // Nothing from an in-memory cache reaches disk.
    Scratch.Flush(true);
    EXPECT_FALSE(Exists(Path("Scratch.ini")));
    EXPECT_NE(Scratch.FindInCache(FPath("Scratch.ini")), nullptr) << "an in-memory flush drops nothing";

    Cache.SetString(u"S", u"C", u"3", FPath("Three.ini"));
    Cache.DisableFileOperations();
    // With file operations disabled, even a full flush writes nothing.
    Cache.Flush(true);
    EXPECT_FALSE(Exists(Path("Three.ini")));
    Cache.EnableFileOperations();
}

TEST_F(ConfigCacheTest, DestroyingTheCacheWritesWhatIsDirty) {
    {
        FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
        // The dirty file is written when Cache goes out of scope at the closing brace.
        Cache.SetInt(u"S", u"A", 7, FPath("Exit.ini"));
    }
    EXPECT_EQ(ReadBytes(Path("Exit.ini")), "[S]\r\nA=7\r\n\r\n\r\n");
}

TEST_F(ConfigCacheTest, EmptySection) {
    WriteBytes(Path("Many.ini"), "[Keep]\nA=1\n[Drop]\nB=2\n");
    WriteBytes(Path("Only.ini"), "[Drop]\nB=2\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);

    // The section name matches without case, and the file is rewritten on disk at once, with no
    // Flush.
    Cache.EmptySection(u"drop", FPath("Many.ini"));
    EXPECT_EQ(ReadBytes(Path("Many.ini")), "[Keep]\r\nA=1\r\n\r\n\r\n");

    // Removing the only section deletes the file, yet the cache keeps an empty entry for it.
    Cache.EmptySection(u"Drop", FPath("Only.ini"));
    EXPECT_FALSE(Exists(Path("Only.ini")));
    ASSERT_NE(Cache.FindInCache(FPath("Only.ini")), nullptr);
    EXPECT_EQ(Cache.FindInCache(FPath("Only.ini"))->Num(), 0);

    // Missing file or section: nothing happens.
    Cache.EmptySection(u"Keep", FPath("Nope.ini"));
    Cache.EmptySection(u"Nope", FPath("Many.ini"));
    // Neither call creates a file.
    EXPECT_FALSE(Exists(Path("Nope.ini")));
}

TEST_F(ConfigCacheTest, EmptySectionDeletesOnlyWhereWritingIsAllowed) {
    // Removing the last section deletes the file, which is a write: a file that must not be
    // saved, a run with "nowrite" and a scratch cache keep the file on disk.
    WriteBytes(Path("NoSave.ini"), "[Drop]\nB=2\n");
    WriteBytes(Path("NoWrite.ini"), "[Drop]\nB=2\n");
    WriteBytes(Path("Scratch.ini"), "[Drop]\nB=2\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    // bNoSave is set on the cached file before EmptySection runs on it.
    Cache.Find(FPath("NoSave.ini"), false)->bNoSave = true;
    Cache.EmptySection(u"Drop", FPath("NoSave.ini"));
    EXPECT_TRUE(Exists(Path("NoSave.ini")));

    FCommandLine::Set(u"-nowrite");
    Cache.EmptySection(u"Drop", FPath("NoWrite.ini"));
    EXPECT_TRUE(Exists(Path("NoWrite.ini")));
    // The empty Set clears -nowrite for the steps and tests that follow.
    FCommandLine::Set(u"");

    FConfigCacheIni Scratch(EConfigCacheKind::InMemory);
    Scratch.EmptySection(u"Drop", FPath("Scratch.ini"));
    EXPECT_TRUE(Exists(Path("Scratch.ini")));
    EXPECT_EQ(Scratch.FindInCache(FPath("Scratch.ini"))->Num(), 0) << "the change stays in memory";
}

TEST_F(ConfigCacheTest, BoolValueReadsGConfigOnce) {
    // The file sets the key to True, so Present can only be true if it read this cache through
    // GConfig.
    WriteBytes(Path("Engine.ini"), "[Core.System]\nFailOnUncompressErrors=True\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    FConfigCacheIni* const Previous = GConfig;
    GConfig = &Cache;
    // FConfigBoolValue reads GConfig in its constructor, so both values are built while GConfig
    // points at this cache and keep their results after it is restored.
    const FConfigBoolValue Present(u"Core.System", u"FailOnUncompressErrors", FPath("Engine.ini"));
    const FConfigBoolValue Missing(u"Core.System", u"Other", FPath("Engine.ini"));
    GConfig = Previous;
    EXPECT_TRUE(Present);
    EXPECT_FALSE(Missing);
}

TEST_F(ConfigCacheTest, MaxMemoryUsageGrowsWithContent) {
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    // The estimate rises with each added value, even in an in-memory cache.
    const uint64 Empty = Cache.GetMaxMemoryUsage();
    Cache.SetString(u"S", u"A", u"a fairly long value to count", FPath("M.ini"));
    const uint64 One = Cache.GetMaxMemoryUsage();
    EXPECT_GT(One, Empty);
    Cache.SetString(u"S", u"B", u"another value", FPath("M.ini"));
    EXPECT_GT(Cache.GetMaxMemoryUsage(), One);
}

TEST_F(ConfigCacheTest, ForEachEntryAndMemoryReport) {
    WriteBytes(Path("Game.ini"), "[S]\nA=1\nB_3=2\nA=3\n");
    FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
    std::vector<std::u16string> Seen;
    const FKeyValueSink Sink = FKeyValueSink::CreateLambda(
        [&Seen](const TCHAR* Key, const TCHAR* Value) { Seen.push_back(std::u16string(Key) + u"=" + Value); });
    // ForEachEntry passes every pair in file order, with repeated keys included and key spelling
    // kept. It returns false for a missing section or file.
    EXPECT_TRUE(Cache.ForEachEntry(Sink, u"S", FPath("Game.ini")));
    EXPECT_EQ(Seen, (Strings{u"A=1", u"B_3=2", u"A=3"}));
    EXPECT_FALSE(Cache.ForEachEntry(Sink, u"T", FPath("Game.ini")));
    EXPECT_FALSE(Cache.ForEachEntry(Sink, u"S", FPath("None.ini")));

    // Collects each line the report sends, so the test can count and inspect them.
    struct FLines : FOutputDevice {
        void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
        std::vector<std::u16string> Lines;
    };
    FConfigCacheIni Empty(EConfigCacheKind::InMemory);
    FLines EmptyReport;
    Empty.ShowMemoryUsage(EmptyReport);
    // With no files, the report is a title, a column header and a Total line.
    ASSERT_EQ(EmptyReport.Lines.size(), 3u);
    EXPECT_EQ(EmptyReport.Lines[0], u"Config cache memory usage:");
    EXPECT_EQ(EmptyReport.Lines[1], u"FileName   NumBytes   MaxBytes");
    EXPECT_EQ(EmptyReport.Lines[2].substr(0, 5), u"Total");

    Cache.SetString(u"Big", u"K", u"a much longer value than the other file holds", FPath("Big.ini"));
    FLines Report;
    Cache.ShowMemoryUsage(Report);
    // Two files give five lines: one per file between the header lines and Total.
    ASSERT_EQ(Report.Lines.size(), 5u);
    // Largest first, names right-aligned to the longest.
    EXPECT_NE(Report.Lines[2].find(u"Big.ini "), std::u16string::npos);
    EXPECT_NE(Report.Lines[3].find(u"Game.ini "), std::u16string::npos);
    EXPECT_EQ(Report.Lines[2].size(), Report.Lines[3].size());
}

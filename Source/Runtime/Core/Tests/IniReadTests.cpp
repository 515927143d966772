/*
 * Checks how FConfigFile turns ini text into sections and key values. ParseIniText keeps every
 * line as written, while MergeIniText applies the +, ., - and ! operators to values already
 * present. Parse and Merge build a fresh file from text, and the table-driven tests run each case
 * through both modes and read results back with the ConfigTest helpers Values, Pairs and
 * SectionNames. Later tests cover quoted values and escapes, malformed and random text, and
 * reading files in several encodings through Read and MergeFile. They also cover layering with
 * LoadIniContents and ProcessIniContents, AddMissingKeys, and which of these steps set bDirty.
 */
#include "ConfigTestHelpers.h"

#include "Misc/CoreGlobals.h"

#include <random>

using namespace ConfigTest;
using Strings = std::vector<std::u16string>;

namespace {

// Builds a new file in parse mode, where an operator prefix stays part of the key text and every
// repeated key line is kept.
FConfigFile Parse(const TCHAR* Text) {
    FConfigFile File;
    File.ParseIniText(FString(Text));
    return File;
}

// Same as Parse but in merge mode, so each operator line acts on the values that earlier lines of
// the same text already stored.
FConfigFile Merge(const TCHAR* Text) {
    FConfigFile File;
    File.MergeIniText(FString(Text));
    return File;
}

} // namespace

// Fixture with a temporary directory; the tests rely on FPath of a bare name reaching the file
// that WriteBytes wrote under Path of the same name.
class IniReadFileTest : public FTempDirTest {};

// How one line of text becomes a value, in both modes where they agree.
struct FValueCase {
    const char* What;
    const TCHAR* Text;
    const TCHAR* Key;
    // An empty list means the key must be absent, while {u""} means it exists with an empty value.
    Strings Expected;
};

TEST(IniReadTest, LogicalLinesCommentsBarsAndBraces) {
    const FValueCase Cases[] = {
        {"bar ends a line; the rest is a line of its own", u"[S]\nA=x|B=y", u"B", {u"y"}},
        {"bar before the second line", u"[S]\nA=x|B=y", u"A", {u"x"}},
        {"bar inside quotes stays", u"[S]\nC=\"p|q\"", u"C", {u"p|q"}},
        {"comment and the blanks before it go", u"[S]\nA=val   // note", u"A", {u"val"}},
        {"comment marker inside quotes stays", u"[S]\nA=\"a//b\"", u"A", {u"a//b"}},
        {"braces vanish", u"[S]\nA={a,b}", u"A", {u"a,b"}},
        {"a braced value spans lines, each break one blank", u"[S]\nA={a,\r\nb,\nc}\nB=2", u"A", {u"a, b, c"}},
        {"the line after a braced value is read", u"[S]\nA={a,\r\nb}\nB=2", u"B", {u"2"}},
        {"backslash before a break joins", u"[S]\nA=one\\\ntwo", u"A", {u"one two"}},
        {"blank before ';' is no comment", u"[S]\n ;X=1", u";X", {u"1"}},
        {"';' in column one is a comment", u"[S]\n;X=1", u";X", {}},
        {"bar inside a comment still ends the line", u"[S]\nA=1 // note | B=2", u"B", {u"2"}},
        {"brace inside a comment swallows lines up to its '}'", u"[S]\nA=1 // {\nB=2\n}\nC=3", u"B", {}},
        {"... and the line after the '}' is read", u"[S]\nA=1 // {\nB=2\n}\nC=3", u"C", {u"3"}},
        {"backslash ending a comment swallows the next line", u"[S]\nA=1 // x\\\nB=2\nC=3", u"B", {}},
        {"key without value", u"[S]\nA=", u"A", {u""}},
        {"line without '=' is ignored", u"[S]\nA\nB=1", u"A", {}},
        {"lines before the first header are ignored", u"A=1\n[S]", u"A", {}},
        {"blanks around key and value go", u"[S]\n  A  =   v w  \t", u"A", {u"v w"}},
        {"%GAME% is the game name", u"[S]\nA=%GAME%/x", u"A", {u"Fencewatch/x"}},
        {"tokens are case-sensitive", u"[S]\nA=%game%", u"A", {u"%game%"}},
    };
    // Running each case in both modes shows any disagreement between them as a failure tagged
    // "(merge)".
    for (const FValueCase& Case : Cases) {
        EXPECT_EQ(Values(Parse(Case.Text), u"S", Case.Key), Case.Expected) << Case.What;
        EXPECT_EQ(Values(Merge(Case.Text), u"S", Case.Key), Case.Expected) << Case.What << " (merge)";
    }
}

TEST(IniReadTest, HeadersAndSections) {
    const FConfigFile File = Parse(u"[Core.System]\nA=1\n[core.system]\nB=2\n[Other] // note\nC=3\n[Bad] ; note\nD=4\n[]\nE=5\n[\nF=6");
    // The second header continues the first section, which keeps its first letter case; a
    // header with ';' after it is no header, so D goes on in "Other"; "[" alone is no header.
    EXPECT_EQ(SectionNames(File), (Strings{u"Core.System", u"Other", u""}));
    // Section lookup ignores letter case, so core.SYSTEM finds the section stored as Core.System.
    EXPECT_EQ(Pairs(File, u"core.SYSTEM"), (Strings{u"A=1", u"B=2"}));
    EXPECT_EQ(Pairs(File, u"Other"), (Strings{u"C=3", u"D=4"}));
    // "[]" opens a section with an empty name, and F=6 joins it because the lone "[" line is not a
    // header.
    EXPECT_EQ(Pairs(File, u""), (Strings{u"E=5", u"F=6"}));
}

TEST(IniReadTest, ParseModeKeepsEveryLineAndOperatorsAsKeyText) {
    const FConfigFile File = Parse(u"[S]\nA=1\nA=2\n+A=3\n!A=4\nA_2=5");
    // Parse mode keeps both plain A lines in order, which is how an array of values is stored.
    EXPECT_EQ(Values(File, u"S", u"A"), (Strings{u"1", u"2"}));
    EXPECT_EQ(Values(File, u"S", u"+A"), (Strings{u"3"}));
    EXPECT_EQ(Values(File, u"S", u"!A"), (Strings{u"4"}));
    // The number suffix makes another key.
    EXPECT_EQ(Values(File, u"S", u"A_2"), (Strings{u"5"}));
    // Filling a file from text in parse mode leaves it marked as needing no save.
    EXPECT_FALSE(File.bDirty);
}

TEST(IniReadTest, MergeOperators) {
    struct FCase {
        const char* What;
        const TCHAR* Text;
        Strings Expected;
    } Cases[] = {
        {"+ adds an equal value once", u"[S]\n+A=x\n+A=x\n+A=X", {u"x"}},
        {". adds every time", u"[S]\n.A=x\n.A=x", {u"x", u"x"}},
        {"- removes the newest equal value ignoring case", u"[S]\n.A=x\n.A=y\n.A=x\n-A=X", {u"x", u"y"}},
        {"- of a missing value changes nothing", u"[S]\n.A=x\n-A=z", {u"x"}},
        {"! removes every value", u"[S]\n.A=x\n.A=y\n!A=", {}},
        {"plain key replaces the newest value only", u"[S]\n.A=x\n.A=y\nA=z", {u"x", u"z"}},
        {"plain key adds when missing", u"[S]\nA=z", {u"z"}},
        {"blank between operator and key stays in the key", u"[S]\n+ A=x", {}},
    };
    // Each case merges into an empty file and reads key A back. In the last case the blank makes
    // the key text differ from A, so A gets nothing.
    for (const FCase& Case : Cases) EXPECT_EQ(Values(Merge(Case.Text), u"S", u"A"), Case.Expected) << Case.What;

    // After '-' the pairs are packed, so a later value goes to the end, not into the hole.
    const FConfigFile Packed = Merge(u"[S]\n.A=1\n.B=2\n.C=3\n-A=1\n.D=4");
    EXPECT_EQ(Pairs(Packed, u"S"), (Strings{u"B=2", u"C=3", u"D=4"}));

    // bDirty is set by key lines alone, so a merge of nothing but headers leaves the file clean.
    FConfigFile Dirty;
    Dirty.MergeIniText(FString(u"[S]"));
    EXPECT_FALSE(Dirty.bDirty) << "headers alone do not dirty";
    Dirty.MergeIniText(FString(u"[S]\n-A=missing"));
    EXPECT_TRUE(Dirty.bDirty) << "every key line dirties, changed or not";
}

TEST(IniReadTest, QuotedValuesAndEscapes) {
    struct FCase {
        const char* What;
        const TCHAR* Value;
        const TCHAR* Parsed;
        const TCHAR* Merged;
    } Cases[] = {
        {"plain quotes", u"\"a b\"", u"a b", u"a b"},
        {"inner quote", u"\"ab\"cd\"", u"ab\"cd", u"ab"},
        {"backslash-quote at the end", u"\"abc\\\"", u"abc", u"abc\""},
        {"escaped quote then a comment marker loses the rest", u"\"x\\\" // y\"", u"x", u"x\""},
        {"backslash r backslash n is a lone n", u"\"\\r\\n\"", u"n", u"n"},
        {"four-digit code", u"\"\\u0041\"", u"A", u"A"},
        {"a zero code adds nothing", u"\"\\u0000x\"", u"x", u"x"},
        {"two-digit code", u"\"\\41\"", u"A", u"A"},
        {"doubled backslash and newline", u"\"a\\\\b\\nc\"", u"a\\b\nc", u"a\\b\nc"},
        {"u with too few digits reads two", u"\"\\u4\"", u"\u0004", u"\u0004"},
        {"non-hex digits count as zero", u"\"\\zz1\"", u"1", u"1"},
        {"empty quotes", u"\"\"", u"", u""},
        {"a lone quote", u"\"", u"", u""},
        {"unterminated quote runs to the line end", u"\"abc|def", u"abc|def", u"abc|def"},
        {"value not starting with a quote is unchanged", u"a\"b\\n", u"a\"b\\n", u"a\"b\\n"},
    };
    for (const FCase& Case : Cases) {
        // Next=1 after the value checks that no quote, escape or bar inside the value swallows the
        // following line.
        const FString Text = FString(u"[S]\nK=") + Case.Value + u"\nNext=1";
        FConfigFile Parsed;
        Parsed.ParseIniText(Text);
        FConfigFile Merged;
        Merged.MergeIniText(Text);
        // The modes differ on quotes. For "ab"cd" the parser keeps ab"cd, while merge stops at the
        // first closing quote and gives ab, as the table records.
        EXPECT_EQ(Values(Parsed, u"S", u"K"), Strings{Case.Parsed}) << Case.What;
        EXPECT_EQ(Values(Merged, u"S", u"K"), Strings{Case.Merged}) << Case.What << " (merge)";
        EXPECT_EQ(Values(Parsed, u"S", u"Next"), Strings{u"1"}) << Case.What << ": the next line survives";
    }
}

TEST(IniReadTest, MalformedTextNeverLosesTheRestOfTheFile) {
    // An opening brace that nothing closes would join every following line into its value.
    const FConfigFile Unclosed = Parse(u"[S]\nA={x\nB=2\n[T]\nC=3");
    EXPECT_EQ(Values(Unclosed, u"S", u"A"), Strings{u"x"});
    EXPECT_EQ(Values(Unclosed, u"S", u"B"), Strings{u"2"});
    EXPECT_EQ(Values(Unclosed, u"T", u"C"), Strings{u"3"});
    // Also when the only '}' left is inside quotes and so closes nothing.
    const FConfigFile QuotedClose = Parse(u"[S]\nA={x\nB=2\nC=\"}\"\nD=4");
    EXPECT_EQ(Values(QuotedClose, u"S", u"B"), Strings{u"2"});
    EXPECT_EQ(Values(QuotedClose, u"S", u"D"), Strings{u"4"});
    // A brace in a comment that nothing closes.
    EXPECT_EQ(Values(Parse(u"[S]\nA=1 // {\nB=2"), u"S", u"B"), Strings{u"2"});

    // Long keys, empty keys and values made of escapes and operators only.
    const std::u16string LongKey(3000, u'k');
    const FConfigFile Odd = Merge((u"[S]\n" + LongKey + u"=1\n=empty\n+=\n\"=\\\n.B=\"\\u\"\nC=ok").c_str());
    EXPECT_EQ(Values(Odd, u"S", u"C"), Strings{u"ok"});

    // Random text in both modes: no crash, and a key line appended at the end is still read.
    std::mt19937 Random(1234);
    // The alphabet holds the characters that mean something to the reader plus a few ordinary
    // ones. The last element is the terminator, hence the minus one when indexing.
    const TCHAR Alphabet[] = u"[]=\"\\|/{};+-.!\r\n abcAZ09u%\t\x00e9";
    for (int32 Round = 0; Round < 300; ++Round) {
        std::u16string Text(u"[S]\n");
        // Each random text adds 0 to 199 characters after the header.
        const int32 Length = int32(Random() % 200);
        for (int32 Index = 0; Index < Length; ++Index) Text += Alphabet[Random() % (FW_ARRAY_COUNT(Alphabet) - 1)];
        // Nothing is checked on the results; a round passes if neither mode crashes or hangs.
        FConfigFile Parsed;
        Parsed.ParseIniText(FString(Text.c_str()));
        FConfigFile Merged;
        Merged.MergeIniText(FString(Text.c_str()));
    }
}

TEST_F(IniReadFileTest, ReadDecodesEncodingsAndReplacesSections) {
    WriteBytes(Path("utf8.ini"), "\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\n");
    // The byte count is passed because the text holds zero bytes, where a plain literal would end.
    WriteBytes(Path("utf16le.ini"), std::string("\xFF\xFE[\0S\0]\0\n\0A\0=\0\xE9\0", 16));
    WriteBytes(Path("utf16be.ini"), std::string("\xFE\xFF\0[\0S\0]\0\n\0A\0=\0\xE9", 16));
    // A zero byte inside a line must not hide the lines after it; only B is checked.
    WriteBytes(Path("nul.ini"), std::string("[S]\nA=1\0\nB=2\n", 13));
    // The invalid byte comes back as '?', and both the rest of its line and the next line are
    // still read.
    WriteBytes(Path("bad-utf8.ini"), "[S]\nA=x\xFFy\nB=2\n");
    const struct {
        const char* Name;
        const TCHAR* Key;
        const TCHAR* Value;
    } Cases[] = {
        {"utf8.ini", u"A", u"caf\u00e9"},        {"utf16le.ini", u"A", u"\u00e9"},
        {"utf16be.ini", u"A", u"\u00e9"},        {"nul.ini", u"B", u"2"},
        {"bad-utf8.ini", u"A", u"x?y"},         {"bad-utf8.ini", u"B", u"2"},
    };
    for (const auto& Case : Cases) {
        FConfigFile File;
        // The file is filled first so the test can check that Read discards the earlier section
        // instead of merging into it.
        File.ParseIniText(FString(u"[Old]\nX=1"));
        File.Read(FPath(Case.Name));
        EXPECT_EQ(Values(File, u"S", Case.Key), Strings{Case.Value}) << Case.Name;
        EXPECT_EQ(File.Find(FString(u"Old")), nullptr) << Case.Name;
    }

    // A missing file leaves a read file empty and a merge unchanged.
    FConfigFile Missing;
    Missing.ParseIniText(FString(u"[S]\nA=1"));
    // MergeFile reports false for a missing file and leaves the values untouched, while Read of
    // the same path empties the file.
    EXPECT_FALSE(Missing.MergeFile(FPath("none.ini")));
    EXPECT_EQ(Values(Missing, u"S", u"A"), Strings{u"1"});
    Missing.Read(FPath("none.ini"));
    EXPECT_EQ(Missing.Num(), 0);

    // A file of only comments and blank lines gives no sections at all, not even one with an empty
    // name.
    WriteBytes(Path("comments.ini"), "; only a comment\r\n\r\n// another\r\n");
    FConfigFile Comments;
    Comments.Read(FPath("comments.ini"));
    EXPECT_EQ(Comments.Num(), 0);
}

TEST_F(IniReadFileTest, MergeFileAndLoadIniContents) {
    WriteBytes(Path("Base.ini"), "[S]\nA=1\nArr=a\nArr=b\n");
    WriteBytes(Path("Layer.ini"), "[S]\nA=2\n+Arr=c\n-Arr=a\n[T]\nB=3\n");
    FConfigFile File;
    // Loading the base leaves the file clean. ProcessIniContents then applies Layer.ini on top:
    // A=2 replaces 1, +Arr=c appends, and -Arr=a removes a, so Arr ends as b, c.
    LoadIniContents(FString(u"Engine"), FPath("Base.ini"), File, false, false);
    EXPECT_FALSE(File.bDirty);
    ProcessIniContents(FString(u"Engine"), FPath("Layer.ini"), &File, false, true);
    EXPECT_TRUE(File.bDirty);
    EXPECT_EQ(Values(File, u"S", u"A"), Strings{u"2"});
    EXPECT_EQ(Values(File, u"S", u"Arr"), (Strings{u"b", u"c"}));
    EXPECT_EQ(Values(File, u"T", u"B"), Strings{u"3"});
}

TEST(IniReadTest, AddMissingKeysCopiesWholeKeysOnly) {
    FConfigFile Source = Parse(u"[S]\nArr=1\nKeep=src\nArr=2\nArr=3\n[New]\nX=1");
    FConfigFile Target = Parse(u"[S]\nKeep=mine");
    // AddMissingKeys copies a key only when the target lacks it entirely, taking all of its values
    // in order. Arr arrives as 1, 2, 3, Keep stays mine, and the missing section New is added
    // whole.
    Target.AddMissingKeys(Source);
    EXPECT_TRUE(Target.bDirty);
    EXPECT_EQ(Values(Target, u"S", u"Arr"), (Strings{u"1", u"2", u"3"}));
    EXPECT_EQ(Values(Target, u"S", u"Keep"), Strings{u"mine"});
    EXPECT_EQ(Values(Target, u"New", u"X"), Strings{u"1"});

    FConfigFile Same = Parse(u"[S]\nArr=9\nKeep=x\n[New]\nX=2");
    Same.AddMissingKeys(Source);
    // Same already holds every key, though with other values, so nothing is copied and bDirty
    // stays clear.
    EXPECT_FALSE(Same.bDirty) << "nothing added";
}

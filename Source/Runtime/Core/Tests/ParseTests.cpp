/*
 * Table-driven checks of the FParseHelpers text readers, special-character encoding and wildcard
 * matching. Most readers take a key or advance a cursor; the tests check the returned value, the
 * output argument and what the cursor has left. Output arguments are preset to a marker so each
 * row shows whether a failed read wrote them. Str turns raw pointers, including null, and FString
 * into std::u16string for comparison.
 */
#include "Misc/Parse.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "StringTestPrinters.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A null pointer becomes an empty string instead of being passed to the u16string constructor.
std::u16string Str(const TCHAR* Text) { return Text ? std::u16string(Text) : std::u16string(); }
std::u16string Str(const FString& Text) { return std::u16string(*Text); }
} // namespace

// A match needs '-' or '/' before the name, a case-insensitive whole word, and whitespace or the
// end after it; "-windowed=1" fails on the '=', a later good occurrence is still found after a bad
// one, and null yields false.
TEST(ParseTest, HasParamNeedsADashOrSlashAndAWholeWord) {
    struct FCase {
        const TCHAR* CommandLine;
        bool bExpected;
    };
    const FCase Cases[] = {
        {u"-windowed", true},
        {u"/WINDOWED", true},
        {u"map -windowed -log", true},
        {u"map /Windowed\t-log", true},
        {u"-windowedx", false},
        {u"map windowed", false},
        {u"windowed", false},
        {u"-windowedx -windowed", true},
        {u"--windowed", true},
        {u"x-windowed", true}, // '-' is not a letter, so the name still starts a word
        {u"-awindowed", false},
        {u"-windowed=1", false},
        {u"", false},
        {u"-", false},
    };
    for (const FCase& Case : Cases) {
        // The command line is printed with each failure to identify the row.
        EXPECT_EQ(FParseHelpers::HasParam(Case.CommandLine, u"windowed"), Case.bExpected) << ToUtf8ForTest(Case.CommandLine);
    }
    EXPECT_FALSE(FParseHelpers::HasParam(nullptr, u"windowed"));
}

// FindWord is case-insensitive and rejects a match with a letter before it ("xPort", "aPort") but
// accepts one after '_'; nothing after the word is checked, so "Port9" still matches "port".
TEST(ParseTest, FindWordMatchesOnlyAtWordStarts) {
    const TCHAR* Text = u"xPort=1 _Port=2 port=3";
    EXPECT_EQ(Str(FParseHelpers::FindWord(Text, u"Port=")), u"Port=2 port=3");
    const TCHAR* Twice = u"Port9Port";
    EXPECT_EQ(FParseHelpers::FindWord(Twice, u"port"), Twice);
    EXPECT_EQ(FParseHelpers::FindWord(u"aPort", u"port"), nullptr);
    EXPECT_EQ(FParseHelpers::FindWord(nullptr, u"a"), nullptr);
    EXPECT_EQ(FParseHelpers::FindWord(u"a", nullptr), nullptr);
}

// MatchCommand skips blanks and tabs, matches case-insensitively, and on success moves the cursor
// past the word and the whitespace after it.
TEST(ParseTest, MatchCommandConsumesWholeWordsOnly) {
    const TCHAR* Cursor = u"  \tLOG list Foo";
    EXPECT_TRUE(FParseHelpers::MatchCommand(Cursor, u"log"));
    EXPECT_EQ(Str(Cursor), u"list Foo");
    EXPECT_TRUE(FParseHelpers::MatchCommand(Cursor, u"LIST"));
    EXPECT_EQ(Str(Cursor), u"Foo");

    Cursor = u"  Logger";
    // A word that only begins with the command ("Logger") fails and leaves the cursor where it
    // was, leading blanks included.
    EXPECT_FALSE(FParseHelpers::MatchCommand(Cursor, u"Log"));
    EXPECT_EQ(Str(Cursor), u"Logger");
    Cursor = u"Log";
    EXPECT_TRUE(FParseHelpers::MatchCommand(Cursor, u"log"));
    EXPECT_EQ(Str(Cursor), u"");
}

// Each ValueTo reader finds its key with the word-start rule, then converts the text that follows.
TEST(ParseTest, ValueReadersFindKeysAndStopWhereTheValueEnds) {
    int32 Port = 0;
    EXPECT_TRUE(FParseHelpers::ValueToInt(u"map Port=7777 -log", u"Port=", Port));
    EXPECT_EQ(Port, 7777);
    Port = 5;
    // With the key not found, false is returned and Port keeps 5.
    EXPECT_FALSE(FParseHelpers::ValueToInt(u"xPort=7777", u"Port=", Port));
    EXPECT_EQ(Port, 5);
    // A non-numeric value still returns true and stores 0.
    EXPECT_TRUE(FParseHelpers::ValueToInt(u"Port=abc", u"Port=", Port));
    EXPECT_EQ(Port, 0);

    uint8 Flag = 9;
    EXPECT_TRUE(FParseHelpers::ValueToByte(u"Flag=0", u"Flag=", Flag));
    EXPECT_EQ(Flag, 0);
    Flag = 9;
    // Here the byte reader returns false yet still writes 0.
    EXPECT_FALSE(FParseHelpers::ValueToByte(u"Flag=abc", u"Flag=", Flag));
    EXPECT_EQ(Flag, 0);
    // 258 wraps modulo 256 to 2.
    EXPECT_TRUE(FParseHelpers::ValueToByte(u"Flag=258", u"Flag=", Flag));
    EXPECT_EQ(Flag, 2);

    uint32 Unsigned = 0;
    EXPECT_TRUE(FParseHelpers::ValueToUInt32(u"N=4000000000", u"N=", Unsigned));
    EXPECT_EQ(Unsigned, 4000000000u);
    // -1 wraps to 0xFFFFFFFF, and the too-large value on the next read also ends at 0xFFFFFFFF.
    EXPECT_TRUE(FParseHelpers::ValueToUInt32(u"N=-1", u"N=", Unsigned));
    EXPECT_EQ(Unsigned, 0xFFFFFFFFu);
    EXPECT_TRUE(FParseHelpers::ValueToUInt32(u"N=99999999999", u"N=", Unsigned));
    EXPECT_EQ(Unsigned, 0xFFFFFFFFu);

    float Scale = 0.0f;
    // The key is found after a leading '-'.
    EXPECT_TRUE(FParseHelpers::ValueToFloat(u"-Scale=1.5", u"Scale=", Scale));
    EXPECT_EQ(Scale, 1.5f);

    FName Name;
    // The value stops at the comma; the trailing "_3" becomes the name's number, which this FName
    // constructor takes as 4, one more than the suffix shown by ToString.
    EXPECT_TRUE(FParseHelpers::ValueToName(u"Class=Actor_3,Other", u"Class=", Name));
    EXPECT_EQ(Name, FName(u"Actor", 4));
    EXPECT_EQ(Str(Name.ToString()), u"Actor_3");
    EXPECT_FALSE(FParseHelpers::ValueToName(u"Other=1", u"Class=", Name));

    bool bValue = false;
    // The value ends at the comma, so "True" reads as true and "0" as false.
    EXPECT_TRUE(FParseHelpers::ValueToBool(u"A=True,B=0", u"A=", bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(FParseHelpers::ValueToBool(u"A=True,B=0", u"B=", bValue));
    EXPECT_FALSE(bValue);
}

// Quotes keep blanks and commas inside the value, and a quote may open before the key or before a
// leading '-'; unquoted values end at a blank or a tab, and at a comma only when bStopAtComma is
// set; an unclosed quote runs to the end of the text.
TEST(ParseTest, ValueToStringHandlesQuotesBlanksAndCommas) {
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Key;
        bool bStopAtComma;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {u"Name=\"two words\" -log", u"Name=", true, u"two words"},
        {u"Name=one two", u"Name=", true, u"one"},
        {u"Names=a,b", u"Names=", true, u"a"},
        {u"Names=a,b", u"Names=", false, u"a,b"},
        {u"\"Name=two words\" -log", u"Name=", true, u"two words"},
        {u"\"-Name=two words\" -log", u"Name=", true, u"two words"},
        {u"Name=a\tb", u"Name=", true, u"a"},
        {u"Name=\"never closed", u"Name=", true, u"never closed"},
        {u"Name=\"", u"Name=", true, u""},
        {u"Name=", u"Name=", true, u""},
    };
    for (const FCase& Case : Cases) {
        // The marker value shows that every found key overwrites the output, even with an empty
        // value.
        FString Value(u"unchanged");
        EXPECT_TRUE(FParseHelpers::ValueToString(Case.Text, Case.Key, Value, Case.bStopAtComma)) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Str(Value), Case.Expected) << ToUtf8ForTest(Case.Text);
    }
    FString Value(u"unchanged");
    // A missing key returns false and leaves the output untouched.
    EXPECT_FALSE(FParseHelpers::ValueToString(u"Other=1", u"Name=", Value));
    EXPECT_EQ(Str(Value), u"unchanged");
}

TEST(ParseTest, ValueToBufferCutsAtTheBufferAndAlwaysTerminates) {
    TCHAR Buffer[4];
    // A size of 4 holds three characters plus the terminator; quotes are dropped before the copy
    // is cut.
    EXPECT_TRUE(FParseHelpers::ValueToBuffer(u"K=abcdef", u"K=", Buffer, 4));
    EXPECT_EQ(Str(Buffer), u"abc");
    EXPECT_TRUE(FParseHelpers::ValueToBuffer(u"K=\"abcdef\"", u"K=", Buffer, 4));
    EXPECT_EQ(Str(Buffer), u"abc");
    // A size of 1 leaves room only for the terminator.
    EXPECT_TRUE(FParseHelpers::ValueToBuffer(u"K=x", u"K=", Buffer, 1));
    EXPECT_EQ(Str(Buffer), u"");
}

TEST(ParseTest, TokensAreQuotedOrRunToWhitespace) {
    struct FCase {
        const TCHAR* Text;
        bool bUseEscapes;
        const TCHAR* Token;
        const TCHAR* Rest;
    };
    const FCase Cases[] = {
        {u"  plain next", false, u"plain", u" next"},
        {u"\"quoted text\" next", false, u"quoted text", u" next"},
        {u"\"say \\\"hi\\\"\" next", true, u"say \"hi\"", u" next"},
        {u"\"back\\\\slash\"", true, u"back\\slash", u""},
        {u"\"no escapes\\\"", false, u"no escapes\\", u""},
        {u"key=\"a b\" next", false, u"key=\"a b\"", u" next"},
        {u"key=\"a \\\" b\" next", true, u"key=\"a \\\" b\"", u" next"},
        {u"\"never closed", true, u"never closed", u""},
        {u"\"ends in backslash\\", true, u"ends in backslash", u""},
        {u"open\"quote never closed", true, u"open\"quote never closed", u""},
        {u"\"\"", false, u"", u""},
        {u"   ", false, u"", u""},
    };
    for (const FCase& Case : Cases) {
        const TCHAR* Cursor = Case.Text;
        FString Token;
        const bool bResult = FParseHelpers::TokenToString(Cursor, Token, Case.bUseEscapes);
        EXPECT_EQ(Str(Token), Case.Token) << ToUtf8ForTest(Case.Text);
        // The result tracks only whether the token is non-empty, so "\"\"" reads a quoted token
        // yet returns false.
        EXPECT_EQ(bResult, *Case.Token != 0) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Str(Cursor), Case.Rest) << ToUtf8ForTest(Case.Text);

        const TCHAR* BufferCursor = Case.Text;
        // Token must produce the same text as TokenToString for every row.
        EXPECT_EQ(Str(FParseHelpers::Token(BufferCursor, Case.bUseEscapes)), Case.Token) << ToUtf8ForTest(Case.Text);
    }
}

TEST(ParseTest, TokenToBufferDropsWhatDoesNotFit) {
    TCHAR Buffer[4];
    const TCHAR* Cursor = u"abcdef next";
    // Characters past the buffer are dropped, but the cursor still skips the whole token.
    EXPECT_TRUE(FParseHelpers::TokenToBuffer(Cursor, Buffer, 4, false));
    EXPECT_EQ(Str(Buffer), u"abc");
    EXPECT_EQ(Str(Cursor), u" next");
}

// Without bExact a line also ends at '|' or at "//", whose comment is skipped to the line break;
// quotes shield both, and the following blank lines and a '|' after them are consumed too; with
// bExact only one line break is consumed, as "\r\ntwo" is left.
TEST(ParseTest, LinesStopAtBreaksBarsAndComments) {
    struct FCase {
        const TCHAR* Text;
        bool bExact;
        const TCHAR* Line;
        const TCHAR* Rest;
    };
    const FCase Cases[] = {
        {u"a|b", false, u"a", u"b"},
        {u"a|b", true, u"a|b", u""},
        {u"keep // dropped\nnext", false, u"keep ", u"next"},
        {u"keep // kept\nnext", true, u"keep // kept", u"next"},
        {u"\"a|b // c\"|d", false, u"\"a|b // c\"", u"d"},
        {u"one\r\n\r\n|two", false, u"one", u"two"},
        {u"one\r\n\r\ntwo", true, u"one", u"\r\ntwo"},
        {u"\"never closed | x", false, u"\"never closed | x", u""},
    };
    for (const FCase& Case : Cases) {
        const TCHAR* Cursor = Case.Text;
        FString Line;
        FParseHelpers::Line(Cursor, Line, Case.bExact);
        EXPECT_EQ(Str(Line), Case.Line) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Str(Cursor), Case.Rest) << ToUtf8ForTest(Case.Text);
    }

    TCHAR Buffer[3];
    const TCHAR* Cursor = u"abcd\nz";
    // A three-character buffer keeps "ab" and its terminator.
    EXPECT_TRUE(FParseHelpers::LineToBuffer(Cursor, Buffer, 3));
    EXPECT_EQ(Str(Buffer), u"ab");
}

// Every line a text holds is read, the empty last one included, and then reading reports the end.
TEST(ParseTest, LinesAreReadUntilTheEndOfTheText) {
    struct FCase {
        const TCHAR* Text;
        bool bExact;
        std::vector<std::u16string> Lines;
    };
    const FCase Cases[] = {
        {u"", true, {}},
        {u"x\n", false, {u"x"}},
        {u"x\n", true, {u"x"}},
        {u"\n", true, {u""}},
        {u"\r\n", true, {u""}},
        {u"\n", false, {u""}},
        {u"|", false, {u""}},
        {u"a\n\n", true, {u"a", u""}},
        {u"a\r\n\r\nb", true, {u"a", u"", u"b"}},
        {u"a\n\nb", false, {u"a", u"b"}},
    };
    // The cap of eight lines stops a row from looping if Line never reports the end; a final line
    // break adds no empty line unless it follows another break, and inexact reading skips blank
    // lines between text.
    for (const FCase& Case : Cases) {
        const TCHAR* Cursor = Case.Text;
        std::vector<std::u16string> Lines;
        FString Line;
        while (Lines.size() < 8 && FParseHelpers::Line(Cursor, Line, Case.bExact)) Lines.push_back(Str(Line));
        EXPECT_EQ(Lines, Case.Lines) << ToUtf8ForTest(Case.Text) << " exact " << Case.bExact;
    }
    TCHAR Buffer[4];
    const TCHAR* Cursor = u"\n";
    // The first read of "\n" gives an empty line; the second finds the end and fails.
    EXPECT_TRUE(FParseHelpers::LineToBuffer(Cursor, Buffer, 4, true));
    EXPECT_EQ(Str(Buffer), u"");
    EXPECT_FALSE(FParseHelpers::LineToBuffer(Cursor, Buffer, 4, true));
}

// LineExtended joins lines inside braces and after a backslash before the break, drops the braces,
// turns each joined break into a space, and counts the physical lines it consumed; a quoted or
// unmatched brace stays as text, and an unclosed brace runs to the end.
TEST(ParseTest, LineExtendedJoinsBracesAndContinuationsAndCountsLines) {
    struct FCase {
        const TCHAR* Text;
        bool bExact;
        const TCHAR* Line;
        int32 Lines;
        const TCHAR* Rest;
    };
    const FCase Cases[] = {
        {u"a {b\r\nc} d\r\nnext", false, u"a b c d", 2, u"next"},
        {u"a \\\nb\nnext", false, u"a  b", 2, u"next"},
        {u"last", false, u"last", 1, u""},
        {u"one\n\r\ntwo", false, u"one", 2, u"two"},
        {u"one\r\ntwo", true, u"one", 1, u"two"},
        {u"\"{x}\"\n", false, u"\"{x}\"", 1, u""},
        {u"a } b", false, u"a } b", 1, u""},
        {u"{never closed\n", false, u"never closed ", 2, u""},
    };
    for (const FCase& Case : Cases) {
        const TCHAR* Cursor = Case.Text;
        FString Line;
        int32 Lines = -1;
        FParseHelpers::LineExtended(Cursor, Line, Lines, Case.bExact);
        EXPECT_EQ(Str(Line), Case.Line) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Lines, Case.Lines) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Str(Cursor), Case.Rest) << ToUtf8ForTest(Case.Text);
    }
}

TEST(ParseTest, SmallReaders) {
    // Blanks, tabs and each ';' comment up to its line break are skipped repeatedly; the cursor is
    // moved and also returned.
    const TCHAR* Cursor = u" \t; comment\r\n ;x\nvalue";
    EXPECT_EQ(Str(FParseHelpers::SkipWhitespaceAndComments(Cursor)), u"value");
    EXPECT_EQ(Str(Cursor), u"value");

    EXPECT_EQ(FParseHelpers::HexNumber(u"1aF"), 0x1AF);
    // A non-hex character counts as digit 0, so "1z" gives 1 * 16 + 0 = 0x10.
    EXPECT_EQ(FParseHelpers::HexNumber(u"1z"), 0x10);
    // Eight F digits overflow into the sign bit and read as -1.
    EXPECT_EQ(FParseHelpers::HexNumber(u"FFFFFFFF"), -1);

    FString Identifier;
    Cursor = u"  snake_case9+rest";
    // Leading blanks are skipped, and letters, digits and '_' are read up to the '+', which a
    // second call cannot start on.
    EXPECT_TRUE(FParseHelpers::ReadIdentifier(Cursor, Identifier));
    EXPECT_EQ(Str(Identifier), u"snake_case9");
    EXPECT_EQ(Str(Cursor), u"+rest");
    EXPECT_FALSE(FParseHelpers::ReadIdentifier(Cursor, Identifier));

    FString Scheme(u"none");
    // '+' may appear inside a scheme; an empty scheme or one with a blank fails and leaves the
    // output unchanged.
    EXPECT_TRUE(FParseHelpers::UrlScheme(u"svn+ssh://host", Scheme));
    EXPECT_EQ(Str(Scheme), u"svn+ssh");
    Scheme = u"none";
    EXPECT_FALSE(FParseHelpers::UrlScheme(u"://host", Scheme));
    EXPECT_FALSE(FParseHelpers::UrlScheme(u"no scheme:", Scheme));
    EXPECT_EQ(Str(Scheme), u"none");
}

// Resolution reads WxH with 'x' or 'X' and blanks allowed, then an optional case-insensitive
// suffix of w, wf, f or wm that sets the mode; no suffix leaves the mode unchanged, negative sizes
// come out as 0 but still succeed, and a missing or non-numeric height fails.
TEST(ParseTest, ResolutionReadsSizeAndWindowMode) {
    struct FCase {
        const TCHAR* Text;
        bool bResult;
        uint32 Width;
        uint32 Height;
        EWindowMode::Type Mode;
    };
    const EWindowMode::Type Unchanged = EWindowMode::WindowedMirror;
    const FCase Cases[] = {
        {u"1280x720w", true, 1280, 720, EWindowMode::Windowed},
        {u"1920x1080WF", true, 1920, 1080, EWindowMode::WindowedFullscreen},
        {u" 800X600 f ", true, 800, 600, EWindowMode::Fullscreen},
        {u"640x480wm", true, 640, 480, EWindowMode::WindowedMirror},
        {u"1280x720", true, 1280, 720, Unchanged},
        {u"-5x-7", true, 0, 0, Unchanged},
        {u"800", false, 0, 0, Unchanged},
        {u"1280x", false, 0, 0, Unchanged},
        {u"1280xabc", false, 0, 0, Unchanged},
        {u"", false, 0, 0, Unchanged},
    };
    for (const FCase& Case : Cases) {
        uint32 Width = 0;
        uint32 Height = 0;
        EWindowMode::Type Mode = Unchanged;
        EXPECT_EQ(FParseHelpers::Resolution(Case.Text, Width, Height, Mode), Case.bResult) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Width, Case.Width) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Height, Case.Height) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Mode, Case.Mode) << ToUtf8ForTest(Case.Text);
    }
    uint32 Width = 0;
    uint32 Height = 0;
    // This overload takes no mode and still parses past the suffix.
    EXPECT_TRUE(FParseHelpers::Resolution(u"1024x768w", Width, Height));
    EXPECT_EQ(Height, 768u);
}

// NSLOCTEXT needs exactly three quoted strings and LOCTEXT exactly two plus a default namespace.
// The macro name is case-insensitive, blanks are allowed, text after ')' is ignored, and \n and \"
// are decoded. A wrong argument count, a missing comma or parenthesis, an unclosed string, an
// unknown escape or an empty key fails and leaves the text unchanged; an empty namespace is
// accepted.
TEST(ParseTest, TextLiteralsNeedTheirStringsAndParentheses) {
    struct FCase {
        const TCHAR* Text;
        const TCHAR* DefaultNamespace;
        const TCHAR* Expected; // null: parsing fails
    };
    const FCase Cases[] = {
        {u"NSLOCTEXT(\"A\", \"B\", \"C\")", nullptr, u"C"},
        {u"  nsloctext ( \"A\" ,\"B\",\"line\\nbreak \\\"q\\\"\" ) trailing", nullptr, u"line\nbreak \"q\""},
        {u"LOCTEXT(\"Key\", \"Source\")", u"Ns", u"Source"},
        {u"LOCTEXT(\"Key\", \"Source\")", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"B\", \"C\", \"D\")", nullptr, nullptr},
        {u"LOCTEXT(\"Key\", \"Source\", \"Extra\")", u"Ns", nullptr},
        {u"NSLOCTEXT(\"A\" \"B\", \"C\")", nullptr, nullptr},
        {u"NSLOCTEXT(, \"A\", \"B\", \"C\")", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"B\", \"C\"", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"B\", \"C", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"B\", \"bad \\x escape\")", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"B\", \"C\\", nullptr, nullptr},
        {u"NSLOCTEXT(\"A\", \"\", \"C\")", nullptr, nullptr},
        {u"NSLOCTEXT(\"\", \"\", \"C\")", nullptr, u"C"},
        {u"NSLOCTEXT \"A\", \"B\", \"C\")", nullptr, nullptr},
        {u"TEXT(\"A\")", nullptr, nullptr},
    };
    for (const FCase& Case : Cases) {
        FText Text = FText::FromString(FString(u"unchanged"));
        const bool bResult = FParseHelpers::TextLiteral(Case.Text, Text, Case.DefaultNamespace);
        EXPECT_EQ(bResult, Case.Expected != nullptr) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Str(Text.ToString()), Case.Expected ? Case.Expected : u"unchanged") << ToUtf8ForTest(Case.Text);
    }

    FText Value;
    // The literal may follow a key.
    EXPECT_TRUE(FParseHelpers::ValueToText(u"Title=NSLOCTEXT(\"N\",\"K\",\"Hello\")", u"Title=", Value));
    EXPECT_EQ(Str(Value.ToString()), u"Hello");
}

TEST(ParseTest, SpecialCharactersRoundTrip) {
    const FString Plain(u"a\\b/c|d{e}f\"g");
    const FString Encoded = EncodeSpecialCharacters(Plain);
    EXPECT_EQ(Str(Encoded), u"a~Backslash~b~Forwardslash~c~Bar~d~OpenBracket~e~CloseBracket~f~Quote~g");
    EXPECT_EQ(Str(DecodeSpecialCharacters(Encoded)), Str(Plain));
    // Decoding matches token names case-insensitively.
    EXPECT_EQ(Str(DecodeSpecialCharacters(FString(u"~bar~~QUOTE~"))), u"|\"");
}

// '*' matches any run, including an empty one, and '?' exactly one character. Matching is
// case-sensitive, the whole text must match, and "*.log" on "x.log.log" shows a star retrying
// later positions. An empty pattern matches only empty text, and null on either side yields false.
TEST(ParseTest, WildcardMatch) {
    struct FCase {
        const TCHAR* Pattern;
        const TCHAR* Text;
        bool bExpected;
    };
    const FCase Cases[] = {
        {u"a*c", u"abbc", true},     {u"a?c", u"ac", false},   {u"*", u"", true},
        {u"a*b*c", u"aXbYbZc", true}, {u"a*bc", u"abcbd", false}, {u"A*", u"abc", false},
        {u"*.log", u"x.log.log", true}, {u"a**", u"a", true},   {u"?", u"", false},
        {u"", u"", true},            {u"", u"a", false},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(WildcardMatch(Case.Pattern, Case.Text), Case.bExpected)
            << ToUtf8ForTest(Case.Pattern) << " vs " << ToUtf8ForTest(Case.Text);
    }
    EXPECT_FALSE(WildcardMatch(nullptr, u"a"));
    EXPECT_FALSE(WildcardMatch(u"a", nullptr));
}

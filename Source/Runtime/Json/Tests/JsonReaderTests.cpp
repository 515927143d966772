// Reading JSON text into the document model: what is accepted, and the exact message (with its
// position) of what is not.
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonValue.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace JsonReaderTestsDetail {

// The outcome of one parse: whether ParseObject succeeded, the root it filled, and the reader's
// error message held as a std::u16string so it can be compared with u"" literals.
struct FParseResult {
    bool bOk = false;
    FJsonRootContainer Root;
    std::u16string Error;
};

// Wraps a copy of Text in a string reader and lets FJsonParser::ParseObject fill Root from it. It
// then copies the reader's error message whether or not parsing succeeded, so failing cases can be
// checked by their exact text.
FParseResult Parse(const TCHAR* Text) {
    FParseResult Result;
    const TSharedRef<FJsonTextReader> Reader = FJsonTextReader::CreateFromString(FString(Text));
    Result.bOk = FJsonParser::ParseObject(Reader, Result.Root);
    Result.Error = *Reader->GetErrorMessage();
    return Result;
}

// Copies an FString's characters up to the first NUL into a std::u16string, so assertions compare
// and print ordinary standard strings.
std::u16string Str(const FString& Text) { return std::u16string(*Text); }

} // namespace JsonReaderTestsDetail

using namespace JsonReaderTestsDetail;

TEST(JsonReaderTest, MalformedTextFailsWithTheMessageAndPosition) {
    // Text is the whole input; Error is the full expected message, including its closing Line and
    // Ch.
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Error;
    };
    // The cases are grouped by fault: an empty or blank input, unclosed containers, a root that is
    // neither object nor array, missing separators, bare words, bad escapes, strings cut short,
    // input after the root, and missing values.
    const FCase Cases[] = {
        {u"", u"Null Stream Line: 1 Ch: 0"},
        {u"   \r\n  ", u"Invalid Json Token. Line: 2 Ch: 2"},
        {u"{", u"Improperly formatted. Line: 1 Ch: 1"},
        {u"{\"a\": 1", u"Improperly formatted. Line: 1 Ch: 7"},
        {u"[1, 2", u"Improperly formatted. Line: 1 Ch: 5"},
        {u"\"text\"", u"Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 6"},
        {u"12", u"Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 2"},
        {u"true", u"Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 4"},
        {u"}", u"Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 1"},
        {u"{\"a\": 1,}", u"String token expected, but not found. Line: 1 Ch: 9"},
        {u"{\"a\" 1}", u"Colon token expected, but not found. Line: 1 Ch: 6"},
        {u"{\"a\": 1 \"b\": 2}", u"Comma token expected, but not found. Line: 1 Ch: 11"},
        {u"[1 2]", u"Comma token expected, but not found. Line: 1 Ch: 4"},
        {u"{a: 1}", u"Invalid Json Token. Line: 1 Ch: 2"},
        {u"{name: 1}", u"Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 5"},
        {u"{\"a\": tru}", u"Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 9"},
        {u"{\"a\": @}", u"Invalid Json Token. Line: 1 Ch: 7"},
        {u"{\"a\": \"x\\xy\"}", u"Bad Json escaped char. Line: 1 Ch: 10"},
        {u"{\"a\": \"\\u00g1\"}", u"Invalid Hexadecimal digit parsed. Line: 1 Ch: 12"},
        {u"{\"a\": \"abc", u"String Token Abruptly Ended. Line: 1 Ch: 10"},
        {u"{\"a\": \"abc\\", u"String Token Abruptly Ended. Line: 1 Ch: 11"},
        {u"{\"a\": \"\\u00", u"String Token Abruptly Ended. Line: 1 Ch: 11"},
        {u"{}\n{}", u"Unexpected additional input found. Line: 2 Ch: 0"},
        {u"{}x", u"Unexpected additional input found. Line: 1 Ch: 2"},
        // A missing value is refused where it was due, never read as the container's end.
        {u"{\"a\":}", u"Value token expected, but not found. Line: 1 Ch: 6"},
        {u"{\"a\":]", u"Value token expected, but not found. Line: 1 Ch: 6"},
        {u"{\"a\":,\"b\":1}", u"Value token expected, but not found. Line: 1 Ch: 6"},
        {u"{\"a\"::1}", u"Value token expected, but not found. Line: 1 Ch: 6"},
        {u"{\n  \"a\":\n}", u"Value token expected, but not found. Line: 3 Ch: 1"},
        {u"[,1]", u"Value token expected, but not found. Line: 1 Ch: 2"},
        {u"[1,,2]", u"Value token expected, but not found. Line: 1 Ch: 4"},
        {u"[:]", u"Value token expected, but not found. Line: 1 Ch: 2"},
        // A '}' may not close an array, neither at once nor after a comma.
        {u"[}", u"Value token expected, but not found. Line: 1 Ch: 2"},
        {u"{\"a\": [1,}}", u"Value token expected, but not found. Line: 1 Ch: 10"},
        {u"{\"a\": [1}", u"Comma token expected, but not found. Line: 1 Ch: 9"},
        {u"{]", u"String token expected, but not found. Line: 1 Ch: 2"},
    };
    // EXPECT rather than ASSERT, so every case runs and each mismatch names its input, converted
    // to UTF-8 for the log.
    for (const FCase& Case : Cases) {
        const FParseResult Result = Parse(Case.Text);
        EXPECT_FALSE(Result.bOk) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Result.Error, std::u16string(Case.Error)) << ToUtf8ForTest(Case.Text);
    }
}

// Each text is placed as the value of field "n", so only the number grammar decides. A leading
// zero, a bare or trailing point, a plus sign, an exponent without digits or with a fraction, and
// a doubled minus are all refused. -0, signed exponents and either case of E are read.
TEST(JsonReaderTest, NumbersFollowTheGrammar) {
    struct FCase {
        const TCHAR* Number;
        bool bValid;
        double Value;
    };
    const FCase Cases[] = {
        {u"-0", true, 0.0},      {u"0.5", true, 0.5},      {u"1e5", true, 1e5},   {u"2E+2", true, 200.0},
        {u"25e-1", true, 2.5},   {u"-12.25", true, -12.25}, {u"1.5e3", true, 1500.0},
        {u"01", false, 0.0},     {u".5", false, 0.0},      {u"+1", false, 0.0},   {u"1.", false, 0.0},
        {u"1e", false, 0.0},     {u"-", false, 0.0},       {u"1e5.5", false, 0.0}, {u"--1", false, 0.0},
    };
    for (const FCase& Case : Cases) {
        // For 25e-1 this builds {"n": 25e-1}, whose field must read back as 2.5.
        const FString Text = FString(u"{\"n\": ") + Case.Number + u"}";
        const FParseResult Result = Parse(*Text);
        // ASSERT, because a valid case that failed could leave no object for the lookup below.
        ASSERT_EQ(Result.bOk, Case.bValid) << ToUtf8ForTest(Case.Number);
        if (Case.bValid) {
            const TSharedPtr<FJsonValue> Value = Result.Root.Object->FindField(FString(u"n"));
            ASSERT_TRUE(Value.IsValid());
            EXPECT_EQ(Value->Kind, EJsonKind::Number);
            // EXPECT_DOUBLE_EQ allows a few units in the last place; -0 compares equal to 0.0
            // here.
            EXPECT_DOUBLE_EQ(Value->AsNumber(), Case.Value) << ToUtf8ForTest(Case.Number);
        } else {
            // rfind with start 0 only matches at the beginning, so this is a prefix test. The rest
            // of the message carries a position that differs per case.
            EXPECT_EQ(Result.Error.rfind(u"Poorly formed Json Number Token.", 0), 0u) << ToUtf8ForTest(Case.Number);
        }
    }
}

// One document must be accepted with keywords in any letter case (TRUE, False, nUll), trailing
// commas in arrays, empty containers, deep nesting, and whitespace with a CRLF after the root.
TEST(JsonReaderTest, BuildsNestedDocumentsWithKindsAndOrder) {
    const FParseResult Result = Parse(
        u"{\n\t\"Name\": \"Fence\",\n\t\"Count\": 3,\n\t\"On\": TRUE, \"Off\": False, \"Nothing\": nUll,\n"
        u"\t\"List\": [1, \"two\", [], {}, [3,],],\n\t\"Inner\": {\"Deep\": {\"Deeper\": [true]}}\n}  \r\n ");
    ASSERT_TRUE(Result.bOk) << ToUtf8ForTest(Result.Error.c_str());
    ASSERT_EQ(Result.Root.Kind, EJsonKind::Object);
    const FJsonObject& Root = *Result.Root.Object;

    TArray<FString> Keys;
    // GenerateKeyArray lists the keys in the order they appeared in the text, which the loop below
    // checks one by one.
    Root.Values.GenerateKeyArray(Keys);
    ASSERT_EQ(Keys.Num(), 7);
    const TCHAR* const ExpectedKeys[] = {u"Name", u"Count", u"On", u"Off", u"Nothing", u"List", u"Inner"};
    for (int32 Index = 0; Index < 7; ++Index) EXPECT_EQ(Str(Keys[Index]), ExpectedKeys[Index]);

    EXPECT_EQ(Str(Root.GetStringField(FString(u"Name"))), u"Fence");
    EXPECT_EQ(Root.GetNumberField(FString(u"Count")), 3.0);
    EXPECT_TRUE(Root.GetBoolField(FString(u"On")));
    // The kind is checked as well, so a stored false is told apart from a missing or null field.
    EXPECT_EQ(Root.FindField(FString(u"Off"))->Kind, EJsonKind::Boolean);
    EXPECT_FALSE(Root.GetBoolField(FString(u"Off")));
    EXPECT_EQ(Root.FindField(FString(u"Nothing"))->Kind, EJsonKind::Null);

    // A ']' directly after a comma closes the array: [3,] has one element, the outer list five.
    const TArray<TSharedPtr<FJsonValue>>& List = Root.GetArrayField(FString(u"List"));
    ASSERT_EQ(List.Num(), 5);
    EXPECT_EQ(List[0]->AsNumber(), 1.0);
    EXPECT_EQ(Str(List[1]->AsString()), u"two");
    EXPECT_EQ(List[2]->AsArray().Num(), 0);
    ASSERT_TRUE(List[3]->AsObject().IsValid());
    EXPECT_EQ(List[3]->AsObject()->Values.Num(), 0);
    EXPECT_EQ(List[4]->AsArray().Num(), 1);

    // The text spells "Deep" but the lookup asks for "deep"; it still finds the field because
    // member names match without regard to case.
    const TSharedPtr<FJsonObject> Deep = Root.GetObjectField(FString(u"Inner"))->GetObjectField(FString(u"deep"));
    ASSERT_TRUE(Deep.IsValid());
    EXPECT_TRUE(Deep->GetArrayField(FString(u"Deeper"))[0]->AsBool());
}

// An array may be the root: Kind says Array, Object stays unset and the elements sit in Values.
// The trailing comma in [1, 2,] adds no third element.
TEST(JsonReaderTest, ArrayRootAndTrailingCommaInArray) {
    const FParseResult Result = Parse(u"[1, 2,]");
    ASSERT_TRUE(Result.bOk);
    EXPECT_EQ(Result.Root.Kind, EJsonKind::Array);
    EXPECT_FALSE(Result.Root.Object.IsValid());
    EXPECT_EQ(Result.Root.Values.Num(), 2);
}

TEST(JsonReaderTest, StringEscapes) {
    const FParseResult Result =
        Parse(u"{\"a\": \"\\u0041\", \"zero\": \"\\u0000\", \"all\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"raw\": \"x\ny\"}");
    ASSERT_TRUE(Result.bOk) << ToUtf8ForTest(Result.Error.c_str());
    const FJsonObject& Root = *Result.Root.Object;
    EXPECT_EQ(Str(Root.GetStringField(FString(u"a"))), u"A");
    EXPECT_EQ(Str(Root.GetStringField(FString(u"zero"))), u"");
    EXPECT_EQ(Str(Root.GetStringField(FString(u"all"))), u"\"\\/\b\f\n\r\t");
    EXPECT_EQ(Str(Root.GetStringField(FString(u"raw"))), u"x\ny");
}

TEST(JsonReaderTest, LineFeedsInsideStringsDoNotCountAsLines) {
    const FParseResult Result = Parse(u"{\"a\": \"x\ny\",\n \"b\" 1}");
    EXPECT_FALSE(Result.bOk);
    EXPECT_EQ(Result.Error, u"Colon token expected, but not found. Line: 2 Ch: 6");
}

// Stepping by hand, the first fault is handed out once as an Error notation while ReadNext still
// returns true. Every later call returns false, repeats Error and keeps the first message.
TEST(JsonReaderTest, ErrorStaysAndLaterStepsReportIt) {
    const TSharedRef<FJsonTextReader> Reader = FJsonTextReader::CreateFromString(FString(u"{\"a\" 1}"));
    EJsonNotation Notation = EJsonNotation::Null;
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::ObjectStart);
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::Error);
    const FString First = Reader->GetErrorMessage();
    EXPECT_FALSE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::Error);
    EXPECT_EQ(Str(Reader->GetErrorMessage()), Str(First));
}

// GetIdentifier names the member the notation belongs to: the array opened under "k" reports "k"
// and its string element reports an empty name. Reading past the closing brace returns false
// without setting any message.
TEST(JsonReaderTest, ReportsIdentifiersPerNotation) {
    const TSharedRef<FJsonTextReader> Reader = FJsonTextReader::CreateFromString(FString(u"{\"k\": [\"v\"]}"));
    EJsonNotation Notation = EJsonNotation::Null;
    ASSERT_TRUE(Reader->ReadNext(Notation));
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::ArrayStart);
    EXPECT_EQ(Str(Reader->GetIdentifier()), u"k");
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::String);
    EXPECT_EQ(Str(Reader->GetIdentifier()), u"");
    EXPECT_EQ(Str(Reader->GetValueAsString()), u"v");
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::ArrayEnd);
    ASSERT_TRUE(Reader->ReadNext(Notation));
    EXPECT_EQ(Notation, EJsonNotation::ObjectEnd);
    EXPECT_FALSE(Reader->ReadNext(Notation));
    EXPECT_TRUE(Reader->GetErrorMessage().IsEmpty());
}

// The text alternates arrays and objects down to a single 1, and the walk below counts the levels
// back, so none may be lost.
TEST(JsonReaderTest, DeeplyNestedDocumentsNeitherOverflowNorLeak) {
    // Far deeper than any stack could follow one frame per level, when reading or when freeing.
    constexpr int32 Depth = 300000;
    FString Text;
    // Leaves room for the longest opener (6 characters) and a closer on every level, plus the
    // wrapper, so the string need not grow while it is built.
    Text.Reserve(Depth * 8 + 2);
    Text += u"{\"a\": ";
    // Even levels open an array and odd ones an object with member "o", so the text begins {"a":
    // [{"o": [.
    for (int32 Level = 0; Level < Depth; ++Level) Text += (Level % 2 == 0) ? u"[" : u"{\"o\": ";
    Text += u"1";
    // Closers are added in reverse level order so that each matches its opener: the innermost,
    // Level Depth-1, closes first.
    for (int32 Level = Depth - 1; Level >= 0; --Level) Text += (Level % 2 == 0) ? u"]" : u"}";
    Text += u"}";
    const FParseResult Result = Parse(*Text);
    ASSERT_TRUE(Result.bOk) << ToUtf8ForTest(Result.Error.c_str());
    TSharedPtr<FJsonValue> Value = Result.Root.Object->FindField(FString(u"a"));
    int32 Levels = 0;
    // An array step takes element 0 and an object step takes "o". An invalid pointer ends the
    // loop, so a lost level shows as a short count instead of a crash.
    while (Value.IsValid() && Value->Kind != EJsonKind::Number) {
        Value = Value->Kind == EJsonKind::Array ? Value->AsArray()[0] : Value->AsObject()->FindField(FString(u"o"));
        ++Levels;
    }
    // Result, and with it the whole tree, is destroyed only as the test returns, which is where
    // freeing at this depth is exercised.
    EXPECT_EQ(Levels, Depth);
}

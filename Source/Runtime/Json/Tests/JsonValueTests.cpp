// The document model: conversions between kinds and the field accessors of objects.
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonValue.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace JsonValueTestsDetail {

// Parses Text and returns its object root, or a null pointer when parsing fails; every caller
// asserts against that before use.
TSharedPtr<FJsonObject> ParseObjectText(const TCHAR* Text) {
    FJsonRootContainer Root;
    if (!FJsonParser::ParseObject(FJsonTextReader::CreateFromString(FString(Text)), Root)) return nullptr;
    return Root.Object;
}

// Both helpers hand out values through the base FJsonValue pointer, so the tests reach each kind
// only through the shared conversion methods.
TSharedPtr<FJsonValue> MakeString(const TCHAR* Text) { return TSharedPtr<FJsonValue>(new FJsonStringValue(FString(Text))); }
TSharedPtr<FJsonValue> MakeNumber(double Number) { return TSharedPtr<FJsonValue>(new FJsonNumberValue(Number)); }

} // namespace JsonValueTestsDetail

using namespace JsonValueTestsDetail;

TEST(JsonValueTest, ConversionsBetweenKinds) {
    double Number = -1.0;
    FString Text;
    bool bValue = false;

    // Converting a string to a number accepts signed decimals but refuses trailing letters,
    // exponent form and empty text, even though the reader takes 1e5 as a number token.
    EXPECT_TRUE(MakeString(u"12")->TryGetNumber(Number));
    EXPECT_EQ(Number, 12.0);
    EXPECT_TRUE(MakeString(u"-1.5")->TryGetNumber(Number));
    EXPECT_EQ(Number, -1.5);
    EXPECT_FALSE(MakeString(u"12abc")->TryGetNumber(Number));
    EXPECT_FALSE(MakeString(u"1e5")->TryGetNumber(Number));
    EXPECT_FALSE(MakeString(u"")->TryGetNumber(Number));
    // As booleans, "yes" and "7" convert to true and "off" to false.
    EXPECT_TRUE(MakeString(u"yes")->AsBool());
    EXPECT_TRUE(MakeString(u"7")->AsBool());
    EXPECT_FALSE(MakeString(u"off")->AsBool());

    // A number prints with at least one decimal place, so 3.0 gives "3.0" and 2.5 stays "2.5". It
    // is true whenever it is non-zero, so 0.25 is true.
    EXPECT_EQ(std::u16string(*MakeNumber(2.5)->AsString()), u"2.5");
    EXPECT_EQ(std::u16string(*MakeNumber(3.0)->AsString()), u"3.0");
    EXPECT_TRUE(MakeNumber(0.25)->AsBool());
    EXPECT_FALSE(MakeNumber(0.0)->AsBool());

    const TSharedPtr<FJsonValue> True(new FJsonBooleanValue(true));
    // A boolean converts to 1.0 for true and to the words true and false as text.
    EXPECT_EQ(True->AsNumber(), 1.0);
    EXPECT_EQ(std::u16string(*True->AsString()), u"true");
    EXPECT_EQ(std::u16string(*TSharedPtr<FJsonValue>(new FJsonBooleanValue(false))->AsString()), u"false");

    // Null, arrays and objects give no scalar; scalars give no container.
    const TSharedPtr<FJsonValue> Null(new FJsonNullValue());
    const TSharedPtr<FJsonValue> Array(new FJsonArrayValue(TArray<TSharedPtr<FJsonValue>>{MakeNumber(1.0)}));
    const TSharedPtr<FJsonValue> Object(new FJsonObjectValue(TSharedPtr<FJsonObject>(new FJsonObject())));
    // Null, array and object values each refuse every Try conversion and answer 0.0 as a number.
    for (const TSharedPtr<FJsonValue>& Value : {Null, Array, Object}) {
        EXPECT_FALSE(Value->TryGetNumber(Number));
        EXPECT_FALSE(Value->TryGetString(Text));
        EXPECT_FALSE(Value->TryGetBool(bValue));
        EXPECT_EQ(Value->AsNumber(), 0.0);
    }
    // AsArray gives elements only for an array value. Null, and even a string whose text looks
    // like an array, give an empty list.
    EXPECT_EQ(Array->AsArray().Num(), 1);
    EXPECT_EQ(Null->AsArray().Num(), 0);
    EXPECT_EQ(MakeString(u"[1]")->AsArray().Num(), 0);
    EXPECT_TRUE(Object->AsObject().IsValid());
    // A value that holds no object answers an object without fields, not a null pointer.
    ASSERT_TRUE(Array->AsObject().IsValid());
    EXPECT_EQ(Array->AsObject()->Values.Num(), 0);
    ASSERT_TRUE(MakeNumber(2.0)->AsObject().IsValid());
    EXPECT_EQ(MakeNumber(2.0)->AsObject()->Values.Num(), 0);

    // The kinds are listed in declaration order with enumerator values 1 to 6, and GetKindName
    // gives the matching name.
    const TSharedPtr<FJsonValue> Kinds[] = {Null, MakeString(u""), MakeNumber(1.0), True, Array, Object};
    const char16_t* const Names[] = {u"Null", u"String", u"Number", u"Boolean", u"Array", u"Object"};
    for (int32 Index = 0; Index < 6; ++Index) {
        EXPECT_EQ(std::u16string(*Kinds[Index]->GetKindName()), Names[Index]);
        EXPECT_EQ(int32(Kinds[Index]->Kind), Index + 1);
    }
}

// "VALUE" and "value" name the same field, so the object keeps three entries. The later value 2
// wins, sits where "VALUE" first appeared, and takes the later spelling as its key.
TEST(JsonValueTest, FieldNamesIgnoreCaseAndKeepTheirPlace) {
    const TSharedPtr<FJsonObject> Object = ParseObjectText(u"{\"First\": 0, \"VALUE\": 1, \"Last\": 0, \"value\": 2}");
    ASSERT_TRUE(Object.IsValid());
    ASSERT_EQ(Object->Values.Num(), 3);
    TArray<FString> Keys;
    Object->Values.GenerateKeyArray(Keys);
    EXPECT_EQ(std::u16string(*Keys[1]), u"value");
    EXPECT_EQ(Object->GetNumberField(FString(u"Value")), 2.0);

    // SetField under a name that differs only in case replaces First in place: it stays first,
    // takes the spelling FIRST, and the count is unchanged.
    Object->SetField(FString(u"FIRST"), MakeString(u"x"));
    Object->Values.GenerateKeyArray(Keys);
    EXPECT_EQ(std::u16string(*Keys[0]), u"FIRST");
    EXPECT_EQ(Object->Values.Num(), 3);
    EXPECT_FALSE(Object->FindField(FString(u"missing")).IsValid());
}

// GetField returns the field only when its kind matches, and a Null value, never a null pointer,
// for a wrong kind or a missing name. The typed getters fall back the same way: an array field
// read as an object gives an empty object, and an object field read as an array gives an empty
// list. As text, a number reads as "5.0" and an object as empty text.
TEST(JsonValueTest, GetFieldChecksTheKindAndNeverGivesNull) {
    const TSharedPtr<FJsonObject> Object = ParseObjectText(u"{\"n\": 5, \"o\": {\"x\": 1}, \"a\": [1, 2]}");
    ASSERT_TRUE(Object.IsValid());
    EXPECT_EQ(Object->GetField(FString(u"n"), EJsonKind::Number)->Kind, EJsonKind::Number);
    EXPECT_EQ(Object->GetField(FString(u"n"), EJsonKind::String)->Kind, EJsonKind::Null);
    EXPECT_EQ(Object->GetField(FString(u"nope"), EJsonKind::None)->Kind, EJsonKind::Null);
    EXPECT_TRUE(Object->GetObjectField(FString(u"o")).IsValid());
    ASSERT_TRUE(Object->GetObjectField(FString(u"a")).IsValid());
    EXPECT_EQ(Object->GetObjectField(FString(u"a"))->Values.Num(), 0);
    EXPECT_EQ(Object->GetArrayField(FString(u"a")).Num(), 2);
    EXPECT_EQ(Object->GetArrayField(FString(u"o")).Num(), 0);
    EXPECT_EQ(std::u16string(*Object->GetStringField(FString(u"n"))), u"5.0");
    EXPECT_EQ(std::u16string(*Object->GetStringField(FString(u"o"))), u"");
}

// Numbers round half away from zero (2.5 to 3, -2.5 to -3, 1.4 to 1) and must then fit the target
// type. 2147483648 fits only uint32, the negatives here fail uint32, and 4294967296 fits neither.
// Wholly numeric strings convert and true gives 1; objects, text such as "4x", missing fields and
// NaN fail.
TEST(JsonValueTest, IntegerFieldsRoundAndCheckTheirRange) {
    const TSharedPtr<FJsonObject> Object = ParseObjectText(
        u"{\"a\": 2.5, \"b\": -2.5, \"c\": 2147483648, \"d\": -1, \"e\": 2147483647, \"f\": -2147483648,"
        u" \"g\": 4294967295, \"h\": 4294967296, \"s\": \"42\", \"t\": true, \"x\": \"4x\", \"o\": {}, \"l\": 1.4}");
    ASSERT_TRUE(Object.IsValid());
    // The two flags say whether each conversion must succeed; the numbers beside them are checked
    // only then.
    struct FCase {
        const TCHAR* Field;
        bool bInt32;
        int32 Int32;
        bool bUInt32;
        uint32 UInt32;
    };
    // Row f writes the int32 minimum as -2147483647 - 1 because the literal 2147483648 on its own
    // does not fit in int.
    const FCase Cases[] = {
        {u"a", true, 3, true, 3u},
        {u"b", true, -3, false, 0u},
        {u"c", false, 0, true, 2147483648u},
        {u"d", true, -1, false, 0u},
        {u"e", true, 2147483647, true, 2147483647u},
        {u"f", true, -2147483647 - 1, false, 0u},
        {u"g", false, 0, true, 4294967295u},
        {u"h", false, 0, false, 0u},
        {u"s", true, 42, true, 42u},
        {u"t", true, 1, true, 1u},
        {u"x", false, 0, false, 0u},
        {u"o", false, 0, false, 0u},
        {u"l", true, 1, true, 1u},
        {u"missing", false, 0, false, 0u},
        {u"nan", false, 0, false, 0u},
    };
    // Not from text (the grammar has no NaN), but a value made in code may hold one.
    Object->SetField(FString(u"nan"), MakeNumber(std::numeric_limits<double>::quiet_NaN()));
    // The outputs start at 77, so a conversion that succeeds is seen to write its result. After a
    // failure the output is not checked.
    for (const FCase& Case : Cases) {
        int32 Int32 = 77;
        uint32 UInt32 = 77;
        EXPECT_EQ(Object->TryGetInt32Field(FString(Case.Field), Int32), Case.bInt32) << ToUtf8ForTest(Case.Field);
        if (Case.bInt32) {
            EXPECT_EQ(Int32, Case.Int32) << ToUtf8ForTest(Case.Field);
        }
        EXPECT_EQ(Object->TryGetUInt32Field(FString(Case.Field), UInt32), Case.bUInt32) << ToUtf8ForTest(Case.Field);
        if (Case.bUInt32) {
            EXPECT_EQ(UInt32, Case.UInt32) << ToUtf8ForTest(Case.Field);
        }
    }
}

// Each element is converted to text, numbers as "1.0" and booleans as "true". The object in "bad"
// has no text, so the call returns false but keeps the one string read before it. A field that is
// not an array, or is missing, returns false and leaves Texts as it was.
TEST(JsonValueTest, StringArrayFieldStopsAtTheFirstElementWithoutText) {
    const TSharedPtr<FJsonObject> Object =
        ParseObjectText(u"{\"ok\": [\"a\", 1, true], \"bad\": [\"a\", {}, \"c\"], \"notarray\": \"a\"}");
    ASSERT_TRUE(Object.IsValid());
    TArray<FString> Texts;
    EXPECT_TRUE(Object->TryGetStringArrayField(FString(u"ok"), Texts));
    ASSERT_EQ(Texts.Num(), 3);
    EXPECT_EQ(std::u16string(*Texts[1]), u"1.0");
    EXPECT_EQ(std::u16string(*Texts[2]), u"true");

    Texts.Empty();
    EXPECT_FALSE(Object->TryGetStringArrayField(FString(u"bad"), Texts));
    ASSERT_EQ(Texts.Num(), 1);
    EXPECT_FALSE(Object->TryGetStringArrayField(FString(u"notarray"), Texts));
    EXPECT_FALSE(Object->TryGetStringArrayField(FString(u"missing"), Texts));
    EXPECT_EQ(Texts.Num(), 1);
}

// Writing JSON text: the exact layout, escaping, completeness, and reading written text back.
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonWriter.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace JsonWriterTestsDetail {

// Writes itself as an object of two fields. Each element of an object array field is laid out the
// way this Write produces it, as the expected text in LaysOutADocument shows.
struct FTestRecord {
    FString Name;
    int32 Number = 0;
    void Write(FJsonTextWriter& Writer) const {
        Writer.BeginObject();
        Writer.WriteStringField(FString(u"Name"), Name);
        Writer.WriteInt32Field(FString(u"Number"), Number);
        Writer.EndObject();
    }
};

} // namespace JsonWriterTestsDetail

using namespace JsonWriterTestsDetail;

// The layout uses CRLF line ends, one tab per level and a space after each colon. A comma ends
// every member but the last, an empty array stays on one line as [], and no line end follows the
// final brace. An empty record array writes no member at all, so "None" never appears.
TEST(JsonWriterTest, LaysOutADocument) {
    FString Text;
    // Text ends up holding only the writer's output; what it held before is replaced, as
    // CloseReportsAnIncompleteDocument shows.
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Writer->BeginObject();
    Writer->WriteInt32Field(FString(u"FileVersion"), 3);
    Writer->WriteInt32Field(FString(u"Negative"), -2147483647 - 1);
    Writer->WriteStringField(FString(u"Name"), FString(u"Fence"));
    Writer->WriteBoolField(FString(u"On"), true);
    Writer->WriteBoolField(FString(u"Off"), false);
    Writer->BeginArray(FString(u"Empty"));
    Writer->EndArray();
    Writer->BeginArray(FString(u"Strings"));
    Writer->WriteString(FString(u"a"));
    Writer->WriteString(FString(u"b"));
    Writer->EndArray();
    TArray<FTestRecord> Records;
    Writer->WriteObjectArrayField(FString(u"None"), Records);
    Records.Add(FTestRecord{FString(u"x"), 1});
    Records.Add(FTestRecord{FString(u"y"), 2});
    Writer->WriteObjectArrayField(FString(u"Records"), Records);
    Writer->EndObject();
    // Close succeeds here because every object and array that was begun has been ended.
    EXPECT_TRUE(Writer->Close());
    EXPECT_EQ(std::u16string(*Text),
              u"{\r\n"
              u"\t\"FileVersion\": 3,\r\n"
              u"\t\"Negative\": -2147483648,\r\n"
              u"\t\"Name\": \"Fence\",\r\n"
              u"\t\"On\": true,\r\n"
              u"\t\"Off\": false,\r\n"
              u"\t\"Empty\": [],\r\n"
              u"\t\"Strings\": [\r\n"
              u"\t\t\"a\",\r\n"
              u"\t\t\"b\"\r\n"
              u"\t],\r\n"
              u"\t\"Records\": [\r\n"
              u"\t\t{\r\n"
              u"\t\t\t\"Name\": \"x\",\r\n"
              u"\t\t\t\"Number\": 1\r\n"
              u"\t\t},\r\n"
              u"\t\t{\r\n"
              u"\t\t\t\"Name\": \"y\",\r\n"
              u"\t\t\t\"Number\": 2\r\n"
              u"\t\t}\r\n"
              u"\t]\r\n"
              u"}");
}

// Only the quote, backslash, tab, backspace, form feed, line feed and carriage return are escaped,
// in member names as well as values. The slash, the control character 0x01 and é are written as
// they are.
TEST(JsonWriterTest, EscapesExactlySevenCharacters) {
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Writer->BeginObject();
    Writer->WriteStringField(FString(u"a\tb"), FString(u"a\"b\\c/d"));
    Writer->WriteStringField(FString(u"c"), FString(u"\b\f\n\r\x01\u00e9"));
    Writer->EndObject();
    Writer->Close();
    EXPECT_EQ(std::u16string(*Text), u"{\r\n\t\"a\\tb\": \"a\\\"b\\\\c/d\",\r\n\t\"c\": \"\\b\\f\\n\\r\x01\u00e9\"\r\n}");

    // The reader gives every escaped and unescaped character back.
    FJsonRootContainer Root;
    ASSERT_TRUE(FJsonParser::ParseObject(FJsonTextReader::CreateFromString(Text), Root));
    EXPECT_EQ(std::u16string(*Root.Object->GetStringField(FString(u"a\tb"))), u"a\"b\\c/d");
    EXPECT_EQ(std::u16string(*Root.Object->GetStringField(FString(u"c"))), u"\b\f\n\r\x01\u00e9");
}

// Close fails while any container is still open, yet Text already holds what was written so far,
// in place of its old content. Close can be called again and succeeds once the last container
// ends. A writer that wrote nothing closes successfully and leaves its text empty.
TEST(JsonWriterTest, CloseReportsAnIncompleteDocument) {
    FString Text(u"old");
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Writer->BeginObject();
    Writer->BeginArray(FString(u"List"));
    EXPECT_FALSE(Writer->Close());
    EXPECT_EQ(std::u16string(*Text), u"{\r\n\t\"List\": [");
    Writer->EndArray();
    EXPECT_FALSE(Writer->Close());
    Writer->EndObject();
    EXPECT_TRUE(Writer->Close());

    FString Empty(u"old");
    EXPECT_TRUE(FJsonTextWriter::CreateForString(Empty)->Close());
    EXPECT_TRUE(Empty.IsEmpty());
}

TEST(JsonWriterTest, IndentsAnyDepth) {
    // The opening brace carries no indent. Inner lines get InitialIndent plus one tabs and the
    // closing brace InitialIndent tabs, at small and large starting depths alike.
    for (const int32 InitialIndent : {0, 15, 16, 40}) {
        FString Text;
        const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text, InitialIndent);
        Writer->BeginObject();
        Writer->WriteBoolField(FString(u"x"), true);
        Writer->EndObject();
        Writer->Close();
        const std::u16string Inner(size_t(InitialIndent + 1), u'\t');
        const std::u16string Outer(size_t(InitialIndent), u'\t');
        EXPECT_EQ(std::u16string(*Text), u"{\r\n" + Inner + u"\"x\": true\r\n" + Outer + u"}") << InitialIndent;
    }
}

/*
 * Builds pretty-printed JSON text in a byte buffer through a memory archive and hands it to the
 * target string on Close. Each Begin, End and Write call emits its own separators based on
 * PreviousToken, the last token written: a comma unless an opening bracket came just before, then
 * a line break and IndentLevel tabs. Begin calls raise IndentLevel and push the container kind on
 * Stack, End calls lower and pop them, and Close checks both to judge whether the document is
 * complete. Arrays open only as named fields.
 */
#include "JsonWriter.h"

#include "Containers/StringConv.h"
#include "Serialization/MemoryWriter.h"

TSharedRef<FJsonTextWriter> FJsonTextWriter::CreateForString(FString& Target, int32 InitialIndent) {
    return TSharedRef<FJsonTextWriter>(new FJsonTextWriter(Target, InitialIndent));
}

FJsonTextWriter::FJsonTextWriter(FString& InTarget, int32 InitialIndent)
    : Stream(nullptr), IndentLevel(InitialIndent), Target(InTarget) {
    // Made after Bytes, which it appends to.
    Stream = new FMemoryWriter(Bytes);
}

FJsonTextWriter::~FJsonTextWriter() { delete Stream; }

void FJsonTextWriter::WriteChars(const TCHAR* Text, int32 Count) {
    // The archive counts bytes, so characters are scaled by sizeof(TCHAR); the int64 product keeps
    // large counts from overflowing. A zero count writes nothing, so empty runs in
    // WriteQuotedString cost no archive call.
    if (Count > 0) Stream->Serialize(const_cast<TCHAR*>(Text), int64(Count) * int64(sizeof(TCHAR)));
}

void FJsonTextWriter::WriteText(const TCHAR* Text) {
    int32 Count = 0;
    while (Text[Count]) ++Count;
    WriteChars(Text, Count);
}

void FJsonTextWriter::WriteCommaIfNeeded(bool bBeginningObject) {
    // No comma right after an opening bracket, and none before a root object (PreviousToken None);
    // every other case writes one.
    if (PreviousToken == EJsonTokenKind::CurlyOpen || PreviousToken == EJsonTokenKind::SquareOpen) return;
    if (bBeginningObject && PreviousToken == EJsonTokenKind::None) return;
    WriteChar(u',');
}

void FJsonTextWriter::WriteLineBreakAndIndent() {
    // One write for the break and the usual depths: the stream's cost is per call, not per byte.
    static const TCHAR BreakAndTabs[] = u"\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int32 MaxTabsAtOnce = 16;
    int32 Tabs = IndentLevel > 0 ? IndentLevel : 0;
    WriteChars(BreakAndTabs, 2 + (Tabs < MaxTabsAtOnce ? Tabs : MaxTabsAtOnce));
    // Deeper levels take further tab-only writes: IndentLevel 40 writes the break with 16 tabs,
    // then 16, then 8, and the loop stops at -8. A negative IndentLevel gives the break alone.
    for (Tabs -= MaxTabsAtOnce; Tabs > 0; Tabs -= MaxTabsAtOnce) {
        WriteChars(BreakAndTabs + 2, Tabs < MaxTabsAtOnce ? Tabs : MaxTabsAtOnce);
    }
}

void FJsonTextWriter::WriteFieldStart(const FString& Identifier) {
    WriteCommaIfNeeded(false);
    WriteLineBreakAndIndent();
    WriteQuotedString(Identifier);
    WriteChars(u": ", 2);
}

void FJsonTextWriter::BeginObject() {
    WriteCommaIfNeeded(true);
    // The root object gets no leading break, so the text starts with '{'.
    if (PreviousToken != EJsonTokenKind::None) WriteLineBreakAndIndent();
    WriteChar(u'{');
    ++IndentLevel;
    Stack.Push(int32(EJsonKind::Object));
    PreviousToken = EJsonTokenKind::CurlyOpen;
}

void FJsonTextWriter::EndObject() {
    // Lowered before the break so the closing brace lines up with the line that opened the object.
    --IndentLevel;
    WriteLineBreakAndIndent();
    WriteChar(u'}');
    if (Stack.Num() > 0) Stack.Pop(false);
    PreviousToken = EJsonTokenKind::CurlyClose;
}

void FJsonTextWriter::BeginArray(const FString& Identifier) {
    WriteFieldStart(Identifier);
    WriteChar(u'[');
    ++IndentLevel;
    Stack.Push(int32(EJsonKind::Array));
    PreviousToken = EJsonTokenKind::SquareOpen;
}

void FJsonTextWriter::EndArray() {
    --IndentLevel;
    // After a closed container or a string element, ']' goes on its own line. Straight after '['
    // it closes at once, giving "name": []. After any other token, a space comes first.
    if (PreviousToken == EJsonTokenKind::CurlyClose || PreviousToken == EJsonTokenKind::SquareClose ||
        PreviousToken == EJsonTokenKind::String) {
        WriteLineBreakAndIndent();
    } else if (PreviousToken != EJsonTokenKind::SquareOpen) {
        WriteChar(u' ');
    }
    WriteChar(u']');
    if (Stack.Num() > 0) Stack.Pop(false);
    PreviousToken = EJsonTokenKind::SquareClose;
}

void FJsonTextWriter::WriteStringField(const FString& Identifier, const FString& Value) {
    WriteFieldStart(Identifier);
    WriteQuotedString(Value);
    PreviousToken = EJsonTokenKind::String;
}

void FJsonTextWriter::WriteInt32Field(const FString& Identifier, int32 Value) {
    WriteFieldStart(Identifier);
    // Widened to int64 to match the %lld specifier.
    const FString Number = FString::Printf(u"%lld", int64(Value));
    WriteChars(*Number, Number.Len());
    PreviousToken = EJsonTokenKind::Number;
}

void FJsonTextWriter::WriteBoolField(const FString& Identifier, bool bValue) {
    WriteFieldStart(Identifier);
    WriteText(bValue ? u"true" : u"false");
    PreviousToken = bValue ? EJsonTokenKind::True : EJsonTokenKind::False;
}

void FJsonTextWriter::WriteString(const FString& Value) {
    WriteCommaIfNeeded(false);
    WriteLineBreakAndIndent();
    WriteQuotedString(Value);
    PreviousToken = EJsonTokenKind::String;
}

void FJsonTextWriter::WriteQuotedString(const FString& Text) {
    WriteChar(u'"');
    const TCHAR* Chars = *Text;
    // Runs of characters that need no escape are written in one piece.
    const TCHAR* RunStart = Chars;
    // For the text a"b this writes "a", then \", then "b" after the opening quote: three writes
    // for the one escape.
    for (; *Chars; ++Chars) {
        const TCHAR* Escape = nullptr;
        switch (*Chars) {
            case u'\b': Escape = u"\\b"; break;
            case u'\t': Escape = u"\\t"; break;
            case u'\n': Escape = u"\\n"; break;
            case u'\f': Escape = u"\\f"; break;
            case u'\r': Escape = u"\\r"; break;
            case u'"': Escape = u"\\\""; break;
            case u'\\': Escape = u"\\\\"; break;
            default: continue;
        }
        WriteChars(RunStart, int32(Chars - RunStart));
        WriteChars(Escape, 2);
        RunStart = Chars + 1;
    }
    WriteChars(RunStart, int32(Chars - RunStart));
    WriteChar(u'"');
}

bool FJsonTextWriter::Close() {
    // Every write adds whole characters, so this division leaves no remainder.
    const int32 CharCount = Bytes.Num() / int32(sizeof(TCHAR));
    FString Text;
    Text.Reserve(CharCount);
    const TCHAR* Chars = reinterpret_cast<const TCHAR*>(Bytes.GetData());
    int32 RunStart = 0;
    // Runs through Index == CharCount so that the last run is appended too.
    for (int32 Index = 0; Index <= CharCount; ++Index) {
        // Zero characters are dropped: the text is a C string for everything downstream.
        if (Index == CharCount || Chars[Index] == 0) {
            if (Index > RunStart) Text.AppendChars(Chars + RunStart, Index - RunStart);
            RunStart = Index + 1;
        }
    }
    Target = std::move(Text);
    // Also true when nothing was written; the text goes to Target whatever the answer.
    return (PreviousToken == EJsonTokenKind::None || PreviousToken == EJsonTokenKind::CurlyClose ||
            PreviousToken == EJsonTokenKind::SquareClose) &&
           Stack.Num() == 0;
}

// FJsonTextWriter: writes a pretty-printed JSON document into a string: "\r\n" line breaks, one
// tab per level, ": " between a name and its value, no final line break. Items are written in
// document order; nothing checks that the calls nest properly, Close only reports whether they
// did. One thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonTypes.h"
#include "Templates/SharedPointer.h"

class FMemoryWriter;

class FJsonTextWriter {
public:
    // A writer whose Close replaces Target's text. Target must outlive the writer.
    static TSharedRef<FJsonTextWriter> CreateForString(FString& Target, int32 InitialIndent = 0);

    // ---- Virtual operations, in dispatch-table order ----
    virtual ~FJsonTextWriter();
    // Puts the text written so far into the target. True when the document is complete (every
    // container closed).
    virtual bool Close();
    // Writes Text in double quotes up to its first zero character, escaping only backspace, tab,
    // line feed, form feed, carriage return, the double quote and the backslash.
    virtual void WriteQuotedString(const FString& Text);

    void BeginObject();
    void EndObject();
    void BeginArray(const FString& Identifier);
    void EndArray();
    void WriteStringField(const FString& Identifier, const FString& Value);
    void WriteInt32Field(const FString& Identifier, int32 Value);
    void WriteBoolField(const FString& Identifier, bool bValue);
    // A string element of an array.
    void WriteString(const FString& Value);

    // A named array of records that write themselves as objects (Record.Write(Writer)); nothing
    // at all when Records is empty.
    template <typename RecordType>
    void WriteObjectArrayField(const FString& Identifier, const TArray<RecordType>& Records) {
        if (Records.Num() == 0) return;
        BeginArray(Identifier);
        for (const RecordType& Record : Records) Record.Write(*this);
        EndArray();
    }

    FJsonTextWriter(const FJsonTextWriter&) = delete;
    FJsonTextWriter& operator=(const FJsonTextWriter&) = delete;

private:
    FJsonTextWriter(FString& InTarget, int32 InitialIndent);

    void WriteChars(const TCHAR* Text, int32 Count);
    void WriteText(const TCHAR* Text);
    void WriteChar(TCHAR Char) { WriteChars(&Char, 1); }
    void WriteCommaIfNeeded(bool bBeginningObject);
    // "\r\n" and one tab per indent level.
    void WriteLineBreakAndIndent();
    void WriteFieldStart(const FString& Identifier);

    FMemoryWriter* Stream;
    // Kinds of the open containers (5 array, 6 object), innermost last.
    TArray<int32> Stack;
    EJsonTokenKind PreviousToken = EJsonTokenKind::None;
    int32 IndentLevel;
    // The document so far, two bytes a character.
    TArray<uint8> Bytes;
    FString& Target;
};

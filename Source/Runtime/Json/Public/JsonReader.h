// FJsonTextReader: a streaming reader that turns 16-bit-character JSON text into a sequence of
// notations (container starts and ends, values), one per ReadNext. The first error stops the
// document: its message, which ends in " Line: %u Ch: %u", stays and every later step reports
// Error. One thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonTypes.h"
#include "Templates/SharedPointer.h"

class FArchive;

class FJsonTextReader {
public:
    // A reader over its own copy of Text. An empty text has no stream: the first step fails
    // with "Null Stream".
    static TSharedRef<FJsonTextReader> CreateFromString(const FString& Text);

    // ---- Virtual operations, in dispatch-table order ----
    virtual ~FJsonTextReader();
    // The member name of the value last reported; empty inside arrays.
    virtual const FString& GetIdentifier() const { return Identifier; }
    // The text of the last string value.
    virtual const FString& GetValueAsString() const { return StringValue; }

    // Advances by one notation. False when there is none: the document ended cleanly, or an error
    // was reported by an earlier step. An error found by this step gives true with Error.
    bool ReadNext(EJsonNotation& OutNotation);

    double GetValueAsNumber() const { return NumberValue; }
    bool GetValueAsBoolean() const { return bBoolValue; }
    // Empty while no error has occurred.
    const FString& GetErrorMessage() const { return ErrorMessage; }
    uint32 GetLineNumber() const { return LineNumber; }
    uint32 GetCharacterNumber() const { return CharacterNumber; }

    FJsonTextReader(const FJsonTextReader&) = delete;
    FJsonTextReader& operator=(const FJsonTextReader&) = delete;

private:
    explicit FJsonTextReader(const FString& Text);

    bool ReadStart(EJsonTokenKind& Token);
    bool ReadNextObjectMember(EJsonTokenKind& Token);
    bool ReadNextArrayElement(EJsonTokenKind& Token);
    bool NextToken(EJsonTokenKind& Token);
    bool ParseStringToken();
    bool ParseNumberToken(TCHAR FirstChar);
    bool ParseLiteralToken(TCHAR FirstChar, EJsonTokenKind& Token);
    void SkipWhitespace();
    bool StreamAtEnd() const;
    TCHAR ReadChar();
    void UnreadChar();
    void SetErrorMessage(const TCHAR* Message);

    // Kinds of the open containers (5 array, 6 object), innermost last.
    TArray<int32> ParseState;
    EJsonTokenKind CurrentToken = EJsonTokenKind::None;
    // Reads the owned text, two bytes a character; null for an empty text.
    FArchive* Stream = nullptr;
    FString Identifier;
    FString ErrorMessage;
    FString StringValue;
    double NumberValue = 0.0;
    uint32 LineNumber = 1;
    uint32 CharacterNumber = 0;
    bool bBoolValue = false;
    // Set when the container stack became empty after a step: only whitespace may follow.
    bool bFinishedReadingRootObject = false;
    // The text the stream reads; kept for the reader's life.
    FString Content;
    // Scratch text of number and literal tokens, reused so tokens do not allocate.
    FString TokenBuffer;
};

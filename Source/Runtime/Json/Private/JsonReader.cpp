/*
 * Tokenizes JSON text as a pull parser. Each ReadNext yields one notation (the start or end of an
 * object or array, or a scalar value) and, for an object member, its name in Identifier. NextToken
 * reads one token and pushes or pops the ParseState stack on brackets. ReadNext picks the start,
 * object or array rule from the top of that stack, and those rules check commas, colons and value
 * positions. Scalars are left in StringValue, NumberValue or bBoolValue. The first error is kept
 * in ErrorMessage with its line and character, and every later ReadNext returns false.
 */
#include "JsonReader.h"

#include "Misc/CString.h"
#include "Serialization/BufferReader.h"

namespace JsonReaderDetail {

bool IsWhitespace(TCHAR Char) { return Char == u' ' || Char == u'\t' || Char == u'\n' || Char == u'\r'; }

// The characters that may start or continue a number token; the state machine decides whether
// their order is valid.
bool IsNumberChar(TCHAR Char) {
    return Char == u'-' || Char == u'+' || Char == u'.' || Char == u'e' || Char == u'E' || (Char >= u'0' && Char <= u'9');
}

bool IsLetter(TCHAR Char) { return (Char >= u'A' && Char <= u'Z') || (Char >= u'a' && Char <= u'z'); }

EJsonNotation NotationOfToken(EJsonTokenKind Token) {
    switch (Token) {
        case EJsonTokenKind::CurlyOpen: return EJsonNotation::ObjectStart;
        case EJsonTokenKind::CurlyClose: return EJsonNotation::ObjectEnd;
        case EJsonTokenKind::SquareOpen: return EJsonNotation::ArrayStart;
        case EJsonTokenKind::SquareClose: return EJsonNotation::ArrayEnd;
        case EJsonTokenKind::String: return EJsonNotation::String;
        case EJsonTokenKind::Number: return EJsonNotation::Number;
        case EJsonTokenKind::True:
        case EJsonTokenKind::False: return EJsonNotation::Boolean;
        case EJsonTokenKind::Null: return EJsonNotation::Null;
        default: return EJsonNotation::Error;
    }
}

// The tokens that begin a value; anything else where a value is due is refused by name, so that
// a missing value never reads as the end of its container.
bool IsValueStart(EJsonTokenKind Token) {
    switch (Token) {
        case EJsonTokenKind::CurlyOpen:
        case EJsonTokenKind::SquareOpen:
        case EJsonTokenKind::String:
        case EJsonTokenKind::Number:
        case EJsonTokenKind::True:
        case EJsonTokenKind::False:
        case EJsonTokenKind::Null: return true;
        default: return false;
    }
}

// Number states: 0 start, 1 after sign, 2 leading zero, 3 integer digits, 4 after point,
// 5 after exponent mark, 6 fraction digits, 7 after exponent sign, 8 exponent digits; -1 is
// the error state. Only 2, 3, 6 and 8 may end a number.
int32 NextNumberState(int32 State, TCHAR Char) {
    const bool bZero = Char == u'0';
    const bool bDigit = Char >= u'1' && Char <= u'9';
    const bool bPoint = Char == u'.';
    const bool bExponent = Char == u'e' || Char == u'E';
    switch (State) {
        // For -0.5e+3 the states run 0, 1, 2, 4, 6, 5, 7, 8, and 8 may end a number. For 01 the
        // second digit fails, because state 2 has no digit transition. For 1. the text stops in
        // state 4, which may not end a number.
        case 0: return Char == u'-' ? 1 : bZero ? 2 : bDigit ? 3 : -1;
        case 1: return bZero ? 2 : bDigit ? 3 : -1;
        case 2: return bPoint ? 4 : bExponent ? 5 : -1;
        case 3: return (bZero || bDigit) ? 3 : bPoint ? 4 : bExponent ? 5 : -1;
        case 4: return (bZero || bDigit) ? 6 : -1;
        case 5: return (Char == u'-' || Char == u'+') ? 7 : (bZero || bDigit) ? 8 : -1;
        case 6: return (bZero || bDigit) ? 6 : bExponent ? 5 : -1;
        case 7:
        case 8: return (bZero || bDigit) ? 8 : -1;
        default: return -1;
    }
}

} // namespace JsonReaderDetail

TSharedRef<FJsonTextReader> FJsonTextReader::CreateFromString(const FString& Text) {
    return TSharedRef<FJsonTextReader>(new FJsonTextReader(Text));
}

// Content is a member copy, so the buffer the stream reads stays valid for the reader's lifetime.
// Empty text leaves Stream null, and ReadNext reports that.
FJsonTextReader::FJsonTextReader(const FString& Text) : Content(Text) {
    if (Content.Len() > 0) {
        // The terminating zero is not part of the text.
        Stream = new FBufferReader(Content.GetCharArray().GetData(), int64(Content.Len()) * int64(sizeof(TCHAR)), false);
    }
}

FJsonTextReader::~FJsonTextReader() { delete Stream; }

// StreamAtEnd, ReadChar and UnreadChar are reached only through ReadNext after its check that
// Stream exists.
bool FJsonTextReader::StreamAtEnd() const { return Stream->AtEnd(); }

TCHAR FJsonTextReader::ReadChar() {
    TCHAR Char = 0;
    Stream->Serialize(&Char, sizeof(TCHAR));
    ++CharacterNumber;
    return Char;
}

// Steps back one character; each caller undoes the CharacterNumber increment itself.
void FJsonTextReader::UnreadChar() { Stream->Seek(Stream->Tell() - int64(sizeof(TCHAR))); }

void FJsonTextReader::SetErrorMessage(const TCHAR* Message) {
    ErrorMessage = FString(Message) + FString::Printf(u" Line: %u Ch: %u", LineNumber, CharacterNumber);
}

bool FJsonTextReader::ReadNext(EJsonNotation& OutNotation) {
    // Once an error is recorded, every later call fails at once, so the first message survives.
    if (!ErrorMessage.IsEmpty()) {
        OutNotation = EJsonNotation::Error;
        return false;
    }
    // A new error returns true with the Error notation so the caller sees it. False is kept for a
    // finished document or an earlier error.
    if (!Stream) {
        OutNotation = EJsonNotation::Error;
        SetErrorMessage(u"Null Stream");
        return true;
    }
    const bool bAtEnd = StreamAtEnd();
    if (bAtEnd && !bFinishedReadingRootObject) {
        OutNotation = EJsonNotation::Error;
        SetErrorMessage(u"Improperly formatted.");
        return true;
    }
    // This is the normal end: the root has closed and only whitespace followed it, which the call
    // that closed the root already skipped.
    if (bAtEnd) return false;
    if (bFinishedReadingRootObject) {
        OutNotation = EJsonNotation::Error;
        // For example, with {} x the root closes, the whitespace is skipped, and the next call
        // meets the x.
        SetErrorMessage(u"Unexpected additional input found.");
        return true;
    }

    // Cleared on each call, so only a member's value notation carries a name.
    Identifier.Empty();
    bool bReadWasSuccess = false;
    // CurrentToken carries the previous token into the step (whether a comma is due) and the
    // new one out of it.
    do {
        // The top of ParseState picks the rule, and an empty stack means the document start.
        // NextToken has already pushed or popped the stack for the previous token.
        if (ParseState.Num() == 0) {
            bReadWasSuccess = ReadStart(CurrentToken);
        } else if (ParseState.Last() == int32(EJsonKind::Array)) {
            bReadWasSuccess = ReadNextArrayElement(CurrentToken);
        } else {
            bReadWasSuccess = ReadNextObjectMember(CurrentToken);
        }
    } while (bReadWasSuccess && CurrentToken == EJsonTokenKind::None);

    OutNotation = JsonReaderDetail::NotationOfToken(CurrentToken);
    // True right after the root's closing bracket pops ParseState empty.
    bFinishedReadingRootObject = ParseState.Num() == 0;

    if (bReadWasSuccess && OutNotation != EJsonNotation::Error) {
        // Skipping trailing whitespace here lets the next call tell a clean end from extra input.
        if (ParseState.Num() == 0 && !StreamAtEnd()) SkipWhitespace();
        return true;
    }
    OutNotation = EJsonNotation::Error;
    if (ErrorMessage.IsEmpty()) SetErrorMessage(u"Unknown Error Occurred");
    return true;
}

// Only an object or an array may open the document; a scalar or a closing bracket there is
// refused.
bool FJsonTextReader::ReadStart(EJsonTokenKind& Token) {
    SkipWhitespace();
    if (!NextToken(Token)) return false;
    if (Token != EJsonTokenKind::CurlyOpen && Token != EJsonTokenKind::SquareOpen) {
        SetErrorMessage(u"Open Curly or Square Brace token expected, but not found.");
        return false;
    }
    return true;
}

bool FJsonTextReader::ReadNextObjectMember(EJsonTokenKind& OutToken) {
    EJsonTokenKind Token = EJsonTokenKind::None;
    if (!NextToken(Token)) return false;
    if (Token == EJsonTokenKind::CurlyClose) {
        OutToken = Token;
        return true;
    }
    // A comma is due unless the previous token was the opening brace. For {"a":1,} the token after
    // the comma is } and fails the string test below.
    if (OutToken != EJsonTokenKind::CurlyOpen) {
        if (Token != EJsonTokenKind::Comma) {
            SetErrorMessage(u"Comma token expected, but not found.");
            return false;
        }
        if (!NextToken(Token)) return false;
    }
    if (Token != EJsonTokenKind::String) {
        SetErrorMessage(u"String token expected, but not found.");
        return false;
    }
    // Copied because reading the value token may overwrite StringValue.
    Identifier = StringValue;
    if (!NextToken(Token)) return false;
    if (Token != EJsonTokenKind::Colon) {
        SetErrorMessage(u"Colon token expected, but not found.");
        return false;
    }
    if (!NextToken(Token)) return false;
    // The value's token is returned. If it opens a container, NextToken has already pushed it, so
    // the next call reads that container's first member or element.
    if (!JsonReaderDetail::IsValueStart(Token)) {
        SetErrorMessage(u"Value token expected, but not found.");
        return false;
    }
    OutToken = Token;
    return true;
}

bool FJsonTextReader::ReadNextArrayElement(EJsonTokenKind& OutToken) {
    EJsonTokenKind Token = EJsonTokenKind::None;
    if (!NextToken(Token)) return false;
    // A comma is due unless this token closes the array or the previous token opened it: [1 2]
    // fails here, while [] and [1] pass.
    if (Token != EJsonTokenKind::SquareClose && OutToken != EJsonTokenKind::SquareOpen) {
        if (Token != EJsonTokenKind::Comma) {
            SetErrorMessage(u"Comma token expected, but not found.");
            return false;
        }
        if (!NextToken(Token)) return false;
    }
    // A ']' directly after a comma closes the array; anything else must begin a value (a '}'
    // here would end an object that never began).
    if (Token != EJsonTokenKind::SquareClose && !JsonReaderDetail::IsValueStart(Token)) {
        SetErrorMessage(u"Value token expected, but not found.");
        return false;
    }
    OutToken = Token;
    return true;
}

void FJsonTextReader::SkipWhitespace() {
    while (!StreamAtEnd()) {
        const TCHAR Char = ReadChar();
        // Lines are counted as characters are consumed, and CharacterNumber restarts at each
        // newline.
        if (Char == u'\n') {
            ++LineNumber;
            CharacterNumber = 0;
        }
        // The first non-whitespace character is pushed back for NextToken, and its count is
        // undone.
        if (!JsonReaderDetail::IsWhitespace(Char)) {
            UnreadChar();
            --CharacterNumber;
            return;
        }
    }
}

bool FJsonTextReader::NextToken(EJsonTokenKind& Token) {
    while (!StreamAtEnd()) {
        const TCHAR Char = ReadChar();
        // A zero character ends the scan with an invalid-token error, the same as running out of
        // text.
        if (Char == 0) break;
        if (Char == u'\n') {
            ++LineNumber;
            CharacterNumber = 0;
        }
        if (JsonReaderDetail::IsWhitespace(Char)) continue;

        // Any of - + . e E or a digit starts a number, so malformed starts such as +1 or .5 reach
        // the number check and fail there.
        if (JsonReaderDetail::IsNumberChar(Char)) {
            if (!ParseNumberToken(Char)) return false;
            Token = EJsonTokenKind::Number;
            return true;
        }
        switch (Char) {
            case u'"':
                if (!ParseStringToken()) return false;
                Token = EJsonTokenKind::String;
                return true;
            case u',': Token = EJsonTokenKind::Comma; return true;
            case u':': Token = EJsonTokenKind::Colon; return true;
            case u'[':
                // Bracket tokens push or pop ParseState as they are read, so ReadNext sees the new
                // nesting on its next call.
                ParseState.Push(int32(EJsonKind::Array));
                Token = EJsonTokenKind::SquareOpen;
                return true;
            case u'{':
                ParseState.Push(int32(EJsonKind::Object));
                Token = EJsonTokenKind::CurlyOpen;
                return true;
            case u']':
            case u'}':
                // A closing bracket with nothing open (a document starting with one) pops
                // nothing; the start rule then refuses it.
                if (ParseState.Num() > 0) ParseState.Pop(false);
                Token = Char == u']' ? EJsonTokenKind::SquareClose : EJsonTokenKind::CurlyClose;
                return true;
            // These are the letters that can begin false, null or true. Any other letter, as at
            // the start of an unquoted member name, is an invalid token.
            case u'F': case u'N': case u'T': case u'f': case u'n': case u't':
                return ParseLiteralToken(Char, Token);
            default: break;
        }
        SetErrorMessage(u"Invalid Json Token.");
        return false;
    }
    SetErrorMessage(u"Invalid Json Token.");
    return false;
}

bool FJsonTextReader::ParseLiteralToken(TCHAR FirstChar, EJsonTokenKind& Token) {
    FString& Word = TokenBuffer;
    Word.Reset();
    Word.AppendChar(FirstChar);
    // Takes the whole run of letters, so truex is read as one word and fails; the first non-letter
    // is pushed back.
    while (!StreamAtEnd()) {
        const TCHAR Char = ReadChar();
        if (!JsonReaderDetail::IsLetter(Char)) {
            UnreadChar();
            --CharacterNumber;
            break;
        }
        Word.AppendChar(Char);
    }
    // Words are compared without regard to case, so TRUE, Null and fAlSe are all accepted.
    if (Word.Equals(FString(u"False"), ESearchCase::IgnoreCase)) {
        Token = EJsonTokenKind::False;
        bBoolValue = false;
        return true;
    }
    if (Word.Equals(FString(u"True"), ESearchCase::IgnoreCase)) {
        Token = EJsonTokenKind::True;
        bBoolValue = true;
        return true;
    }
    if (Word.Equals(FString(u"Null"), ESearchCase::IgnoreCase)) {
        Token = EJsonTokenKind::Null;
        return true;
    }
    // For example, {name:1} reads the word name and ends here.
    SetErrorMessage(u"Invalid Json Token. Check that your member names have quotes around them!");
    return false;
}

bool FJsonTextReader::ParseStringToken() {
    // Built in place: the buffer keeps its allocation from one string token to the next.
    FString& Buffer = StringValue;
    Buffer.Reset();
    for (;;) {
        if (StreamAtEnd()) {
            SetErrorMessage(u"String Token Abruptly Ended.");
            return false;
        }
        TCHAR Char = ReadChar();
        // An unescaped quote ends the string. Every other unescaped character, control characters
        // included, is kept as it is.
        if (Char == u'"') break;
        if (Char == u'\\') {
            if (StreamAtEnd()) {
                SetErrorMessage(u"String Token Abruptly Ended.");
                return false;
            }
            Char = ReadChar();
            switch (Char) {
                // These three escapes stand for themselves, so Char already holds the result.
                case u'"': case u'/': case u'\\': break;
                case u'b': Char = 8; break;
                case u'f': Char = 12; break;
                case u'n': Char = 10; break;
                case u'r': Char = 13; break;
                case u't': Char = 9; break;
                case u'u': {
                    // Exactly four digits make one 16-bit code unit, the most significant first.
                    uint32 CodeUnit = 0;
                    for (int32 Digit = 0; Digit < 4; ++Digit) {
                        if (StreamAtEnd()) {
                            SetErrorMessage(u"String Token Abruptly Ended.");
                            return false;
                        }
                        const TCHAR HexChar = ReadChar();
                        uint32 Nibble = 0;
                        if (HexChar >= u'0' && HexChar <= u'9') Nibble = HexChar - u'0';
                        else if (HexChar >= u'a' && HexChar <= u'f') Nibble = HexChar - u'a' + 10;
                        else if (HexChar >= u'A' && HexChar <= u'F') Nibble = HexChar - u'A' + 10;
                        else {
                            SetErrorMessage(u"Invalid Hexadecimal digit parsed.");
                            return false;
                        }
                        CodeUnit = (CodeUnit << 4) | Nibble;
                    }
                    Char = TCHAR(CodeUnit);
                    break;
                }
                default:
                    SetErrorMessage(u"Bad Json escaped char.");
                    return false;
            }
        }
        // A zero unit would end the text early wherever the string is used as a C string.
        if (Char != 0) Buffer.AppendChar(Char);
    }
    return true;
}

bool FJsonTextReader::ParseNumberToken(TCHAR FirstChar) {
    FString& Text = TokenBuffer;
    Text.Reset();
    Text.AppendChar(FirstChar);
    // The whole run of number characters is collected first, so 1-2 becomes one token and fails
    // the state check instead of being split.
    while (!StreamAtEnd()) {
        const TCHAR Char = ReadChar();
        if (!JsonReaderDetail::IsNumberChar(Char)) {
            UnreadChar();
            --CharacterNumber;
            break;
        }
        Text.AppendChar(Char);
    }
    int32 State = 0;
    // Stops early once the state goes negative; -1 then fails the end test below.
    for (int32 Index = 0; Index < Text.Len() && State >= 0; ++Index) {
        State = JsonReaderDetail::NextNumberState(State, Text[Index]);
    }
    if (State == 2 || State == 3 || State == 6 || State == 8) {
        // Atod only ever converts text the state machine accepted.
        NumberValue = FCString::Atod(*Text);
        return true;
    }
    SetErrorMessage(u"Poorly formed Json Number Token.");
    return false;
}

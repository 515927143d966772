/*
 * Parses command-line and config-style text. It finds "Key=value" pairs by word search, reads
 * tokens and lines through a cursor that each call advances, and reads resolutions, hex numbers,
 * localized text literals, URL schemes and wildcard patterns. Token and line reading are each
 * written once as a template over a sink. One sink fills a caller's fixed buffer, truncating and
 * terminating it; the other appends to an FString without limit. Every keyed lookup starts from
 * FindWord, and the typed readers then convert the text that follows the key.
 */
#include "Misc/Parse.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "UObject/NameTypes.h"

namespace {

// Word boundaries are ASCII-only: a non-ASCII letter before a key does not hide it, so keys
// stay findable after accented text in paths.
FORCEINLINE bool IsAsciiAlnum(TCHAR Char) {
    return (Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z') || (Char >= u'0' && Char <= u'9');
}

FORCEINLINE bool IsBlankOrTab(TCHAR Char) { return Char == u' ' || Char == u'\t'; }
FORCEINLINE bool IsLineBreak(TCHAR Char) { return Char == u'\r' || Char == u'\n'; }
// "\r\n" and "\n\r" are one break; two equal break characters are two.
FORCEINLINE bool IsBreakPair(TCHAR First, TCHAR Second) {
    return (First == u'\r' && Second == u'\n') || (First == u'\n' && Second == u'\r');
}

// Collects characters either into a bounded buffer or into an FString.
struct FBufferSink {
    TCHAR* Buffer;
    int32 Capacity; // characters that may be stored (the terminator not counted)
    int32 Count = 0;
    bool IsFull() const { return Count >= Capacity; }
    // Characters past Capacity are dropped silently. Because readers pass a Capacity one less than
    // the buffer size, Finish always has room for the terminator.
    void Add(TCHAR Char) {
        if (Count < Capacity) Buffer[Count++] = Char;
    }
    bool IsEmpty() const { return Count == 0; }
    void Finish() { Buffer[Count] = 0; }
};

struct FStringSink {
    FString& Out;
    // Never full, so an FString token or line is always read to its natural end.
    bool IsFull() const { return false; }
    void Add(TCHAR Char) { Out.AppendChar(Char); }
    bool IsEmpty() const { return Out.IsEmpty(); }
    void Finish() {}
};

// Reads one token after leading whitespace. A quoted token loses its quotes, and with escapes each
// backslash is dropped while the next character is kept. An unquoted token runs to whitespace;
// quoted runs inside it keep their quotes and may hold spaces. Cursor moves past what was read
// even when nothing was stored, so "" returns false but is consumed.
template <typename SinkType>
bool ReadToken(const TCHAR*& Cursor, SinkType& Sink, bool bUseEscapes) {
    const TCHAR* Text = Cursor;
    while (*Text && FChar::IsWhitespace(*Text)) ++Text;

    if (*Text == u'"') {
        ++Text;
        // A full sink ends a quoted token early, leaving Cursor inside it with the closing quote
        // unconsumed.
        while (*Text && *Text != u'"' && !Sink.IsFull()) {
            TCHAR Char = *Text++;
            if (bUseEscapes && Char == u'\\') {
                Char = *Text;
                if (!Char) break;
                ++Text;
            }
            Sink.Add(Char);
        }
        if (*Text == u'"') ++Text;
    } else {
        bool bInQuotes = false;
        // The unquoted branch does not check IsFull: the excess is dropped by Add, so Cursor still
        // lands after the whole token. Example: -File="a b" next reads -File="a b".
        while (*Text && (bInQuotes || !FChar::IsWhitespace(*Text))) {
            const TCHAR Char = *Text++;
            if (Char == u'"') bInQuotes = !bInQuotes;
            Sink.Add(Char);
            // Inside quotes an escaped character travels with its backslash, so an escaped
            // quote does not end the quoted part.
            if (bUseEscapes && bInQuotes && Char == u'\\' && *Text) Sink.Add(*Text++);
        }
    }
    Cursor = Text;
    Sink.Finish();
    return !Sink.IsEmpty();
}

// Outside exact mode, "//" outside quotes starts a comment whose characters are not stored. A '|'
// outside quotes ends the line like a break, and the whole run of breaks and bars after a line is
// consumed, so blank lines are skipped.
template <typename SinkType>
bool ReadLine(const TCHAR*& Cursor, SinkType& Sink, bool bExact) {
    const TCHAR* Text = Cursor;
    bool bInQuotes = false;
    bool bInComment = false;
    // A full sink stops mid-line, and the rest of that line is returned by the next call.
    while (*Text && !IsLineBreak(*Text) && !Sink.IsFull()) {
        if (!bExact && !bInQuotes) {
            if (Text[0] == u'/' && Text[1] == u'/') bInComment = true;
            if (*Text == u'|') break;
        }
        if (*Text == u'"') bInQuotes = !bInQuotes;
        if (!bInComment) Sink.Add(*Text);
        ++Text;
    }
    if (bExact) {
        // Exact mode consumes a single "\r", "\n" or "\r\n", so a following empty line is returned
        // as an empty line; "\n\r" counts as two breaks here.
        if (*Text == u'\r') ++Text;
        if (*Text == u'\n') ++Text;
    } else {
        while (IsLineBreak(*Text) || *Text == u'|') ++Text;
    }
    // A line that is only its break is still a line (the last, empty line of a text).
    const bool bConsumed = Text != Cursor;
    Cursor = Text;
    Sink.Finish();
    // False only when Cursor was already at the end of the text.
    return *Text != 0 || bConsumed;
}

// The value text starts right after the key; returns where it starts and whether it is quoted.
const TCHAR* FindValue(const TCHAR* Text, const TCHAR* Key, bool& bOutQuoted) {
    const TCHAR* Found = FParseHelpers::FindWord(Text, Key);
    if (!Found) return nullptr;
    const TCHAR* Value = Found + FCString::Strlen(Key);
    const SIZE_T Before = SIZE_T(Found - Text);
    // Quoted when the value opens with a quote, or when the quote sits before the key, as in
    // "Key=a b" or "-Key=a b". Before keeps the look-behind inside Text.
    bOutQuoted = *Value == u'"' || (Before >= 1 && Found[-1] == u'"') ||
                 (Before >= 2 && Found[-2] == u'"' && Found[-1] == u'-');
    return Value;
}

// Converting a negative, NaN or too large float to an unsigned integer is undefined: clamp.
uint32 ToDimension(float Value) {
    // The negated test sends NaN to 0, along with zero and negatives.
    if (!(Value > 0.0f)) return 0u;
    return Value >= 4294967296.0f ? 0xFFFFFFFFu : uint32(Value);
}

// Accepts "<width>x<height>" with an optional mode suffix, case-insensitively because the text is
// lowered first. For example, " 1920 X 1080 WF " gives 1920, 1080 and WindowedFullscreen. The mode
// is written only when a suffix was present and a pointer was given, and a false result leaves
// every output unchanged.
bool ParseResolution(const TCHAR* Text, uint32& OutWidth, uint32& OutHeight, EWindowMode::Type* InOutWindowMode) {
    if (!Text || !*Text) return false;
    FString Lower(Text);
    Lower.TrimLeading();
    Lower.TrimTrailing();
    Lower.ToLowerInline();

    const float Width = FCString::Atof(*Lower);
    int32 XIndex;
    if (!Lower.FindChar(u'x', XIndex)) return false;

    const FString AfterX = Lower.Mid(XIndex + 1);
    FString Height = AfterX;
    Height.TrimLeading();
    Height.TrimTrailing();

    bool bHasMode = false;
    EWindowMode::Type Mode = EWindowMode::Fullscreen;
    // Two-letter suffixes are tested before their one-letter endings so "wf" is not read as "f".
    // An unknown trailing letter sets no mode and then fails IsNumeric.
    if (!Height.IsEmpty() && !FChar::IsDigit(Height[Height.Len() - 1])) {
        int32 SuffixLength = 0;
        if (Height.EndsWith(u"wf", ESearchCase::CaseSensitive)) {
            Mode = EWindowMode::WindowedFullscreen;
            SuffixLength = 2;
        } else if (Height.EndsWith(u"wm", ESearchCase::CaseSensitive)) {
            Mode = EWindowMode::WindowedMirror;
            SuffixLength = 2;
        } else if (Height.EndsWith(u"f", ESearchCase::CaseSensitive)) {
            Mode = EWindowMode::Fullscreen;
            SuffixLength = 1;
        } else if (Height.EndsWith(u"w", ESearchCase::CaseSensitive)) {
            Mode = EWindowMode::Windowed;
            SuffixLength = 1;
        }
        if (SuffixLength > 0) {
            bHasMode = true;
            Height = Height.LeftChop(SuffixLength);
            Height.TrimTrailing();
        }
    }
    if (!Height.IsNumeric()) return false;

    OutWidth = ToDimension(Width);
    // Read from AfterX rather than Height; the number ends at the digits, so the suffix never
    // reaches it.
    OutHeight = ToDimension(FCString::Atof(*AfterX));
    if (bHasMode && InOutWindowMode) *InOutWindowMode = Mode;
    return true;
}

// One double-quoted string of a text literal; Cursor is on the opening quote. False for an
// unknown escape or a missing closing quote.
bool ReadLiteralString(const TCHAR*& Cursor, FString& Out) {
    // On success Cursor moves past the closing quote. On failure Cursor stays put, while Out may
    // already hold part of the string.
    const TCHAR* Text = Cursor + 1;
    for (;;) {
        TCHAR Char = *Text++;
        if (!Char) return false;
        if (Char == u'"') break;
        if (Char == u'\\') {
            switch (*Text++) {
                case u'"': Char = u'"'; break;
                case u'\\': Char = u'\\'; break;
                case u'n': Char = u'\n'; break;
                case u'r': Char = u'\r'; break;
                case u't': Char = u'\t'; break;
                default: return false; // also a backslash at the very end
            }
        }
        Out.AppendChar(Char);
    }
    Cursor = Text;
    return true;
}

struct FSpecialCharacter {
    const TCHAR* Character;
    const TCHAR* Token;
};
// Order matters for Decode: tokens are replaced one kind at a time in this order.
const FSpecialCharacter SpecialCharacters[] = {
    {u"\\", u"~Backslash~"},   {u"/", u"~Forwardslash~"}, {u"|", u"~Bar~"},
    {u"{", u"~OpenBracket~"}, {u"}", u"~CloseBracket~"}, {u"\"", u"~Quote~"},
};

} // namespace

// Case-insensitive search for Word at the start of Text or after a non-alphanumeric ASCII
// character; what follows the match is not checked. For example, "MyRes=1" has no match for "Res="
// because 'y' precedes it. A null Text or Word gives nullptr.
const TCHAR* FParseHelpers::FindWord(const TCHAR* Text, const TCHAR* Word) {
    if (!Text || !Word) return nullptr;
    const int32 WordLength = FCString::Strlen(Word);
    for (const TCHAR* Position = Text; *Position; ++Position) {
        if ((Position == Text || !IsAsciiAlnum(Position[-1])) &&
            FCString::Strnicmp(Position, Word, SIZE_T(WordLength)) == 0) {
            return Position;
        }
    }
    return nullptr;
}

// True for a whole-word switch written as "-log" or "/log". In "-logfile -log", the first hit
// fails because 'f' follows it, and the loop restarts one character past it to find the second,
// which passes.
bool FParseHelpers::HasParam(const TCHAR* Text, const TCHAR* SwitchName) {
    if (!Text || !SwitchName || !*Text || !*SwitchName) return false;
    const int32 NameLength = FCString::Strlen(SwitchName);
    // The scan starts at the second character, so every candidate has a character before it.
    const TCHAR* Start = Text + 1;
    while (const TCHAR* Candidate = FindWord(Start, SwitchName)) {
        const TCHAR Before = Candidate[-1];
        const TCHAR After = Candidate[NameLength];
        if ((Before == u'-' || Before == u'/') && (After == 0 || FChar::IsWhitespace(After))) return true;
        Start = Candidate + 1;
    }
    return false;
}

// The character after the command must not be alphanumeric, so "Stat" does not match "Stats".
// Leading blanks are skipped even when the match fails, so Cursor can move either way. On success
// the blanks after the command are skipped too.
bool FParseHelpers::MatchCommand(const TCHAR*& Cursor, const TCHAR* Command) {
    while (IsBlankOrTab(*Cursor)) ++Cursor;
    const int32 Length = FCString::Strlen(Command);
    if (FCString::Strnicmp(Cursor, Command, SIZE_T(Length)) == 0 && !FChar::IsAlnum(Cursor[Length])) {
        Cursor += Length;
        while (IsBlankOrTab(*Cursor)) ++Cursor;
        return true;
    }
    return false;
}

// Copies the value after Key into Buffer with a terminator, truncating to BufferSize-1 characters.
// A quoted value runs to the next quote; an unquoted one stops at a space, tab, break or, if
// asked, a comma. In -Name="a b" x, key "Name=" gives "a b". A non-positive BufferSize returns
// true and writes nothing.
bool FParseHelpers::ValueToBuffer(const TCHAR* Text, const TCHAR* Key, TCHAR* Buffer, int32 BufferSize,
                                  bool bStopAtComma) {
    bool bQuoted = false;
    const TCHAR* Value = FindValue(Text, Key, bQuoted);
    if (!Value) return false;
    if (BufferSize <= 0) return true;

    int32 Count = 0;
    if (bQuoted) {
        if (*Value == u'"') ++Value;
        while (Count < BufferSize - 1 && Value[Count] && Value[Count] != u'"') {
            Buffer[Count] = Value[Count];
            ++Count;
        }
    } else {
        while (Count < BufferSize - 1 && Value[Count]) {
            const TCHAR Char = Value[Count];
            if (Char == u' ' || Char == u'\r' || Char == u'\n' || Char == u'\t' || (bStopAtComma && Char == u',')) break;
            Buffer[Count] = Char;
            ++Count;
        }
    }
    Buffer[Count] = 0;
    return true;
}

// The fixed buffer cuts values longer than 4095 characters.
bool FParseHelpers::ValueToString(const TCHAR* Text, const TCHAR* Key, FString& Value, bool bStopAtComma) {
    TCHAR Buffer[4096];
    if (!ValueToBuffer(Text, Key, Buffer, 4096, bStopAtComma)) return false;
    Value = Buffer;
    return true;
}

bool FParseHelpers::ValueToName(const TCHAR* Text, const TCHAR* Key, FName& Value) {
    TCHAR Buffer[1024];
    // A name stops at a comma and at 1023 characters.
    if (!ValueToBuffer(Text, Key, Buffer, 1024, true)) return false;
    Value = FName(Buffer);
    return true;
}

bool FParseHelpers::ValueToBool(const TCHAR* Text, const TCHAR* Key, bool& Value) {
    TCHAR Buffer[16];
    // Only the first 15 characters reach ToBool, and a comma ends the value.
    if (!ValueToBuffer(Text, Key, Buffer, 16, true)) return false;
    Value = FCString::ToBool(Buffer);
    return true;
}

// Unlike the buffer readers, the number is read directly after the key, and a key with no number
// after it still returns true.
bool FParseHelpers::ValueToInt(const TCHAR* Text, const TCHAR* Key, int32& Value) {
    const TCHAR* Found = FindWord(Text, Key);
    if (!Found) return false;
    Value = FCString::Atoi(Found + FCString::Strlen(Key));
    return true;
}

bool FParseHelpers::ValueToUInt32(const TCHAR* Text, const TCHAR* Key, uint32& Value) {
    const TCHAR* Found = FindWord(Text, Key);
    if (!Found) return false;
    // wcstoul: a negative number wraps modulo 2^32, a magnitude beyond 32 bits gives the maximum.
    const TCHAR* Number = Found + FCString::Strlen(Key);
    while (FChar::IsWhitespace(*Number)) ++Number;
    bool bNegative = false;
    // At most one sign is taken. A second sign or whitespace after it yields 0 below, as for "--5"
    // or "- 5".
    if (*Number == u'-' || *Number == u'+') bNegative = *Number++ == u'-';
    TCHAR* End = nullptr;
    const uint64 Magnitude = FCString::Strtoui64(Number, &End, 10);
    // End == Number means no digits were read, as for "abc".
    if (End == Number || FChar::IsWhitespace(*Number) || *Number == u'-' || *Number == u'+') {
        Value = 0;
    } else if (Magnitude > 0xFFFFFFFFull) {
        Value = 0xFFFFFFFFu;
    } else {
        // Negation wraps modulo 2^32: "-1" gives 0xFFFFFFFF.
        Value = bNegative ? uint32(0u - uint32(Magnitude)) : uint32(Magnitude);
    }
    return true;
}

bool FParseHelpers::ValueToFloat(const TCHAR* Text, const TCHAR* Key, float& Value) {
    const TCHAR* Found = FindWord(Text, Key);
    if (!Found) return false;
    Value = FCString::Atof(Found + FCString::Strlen(Key));
    return true;
}

// The integer is cut to its low 8 bits, so 300 gives 44. A result of 0 counts as found only when a
// digit follows the key: "X=256" returns true with 0, while "X=abc" returns false.
bool FParseHelpers::ValueToByte(const TCHAR* Text, const TCHAR* Key, uint8& Value) {
    const TCHAR* Found = FindWord(Text, Key);
    if (!Found) return false;
    const TCHAR* After = Found + FCString::Strlen(Key);
    Value = uint8(FCString::Atoi(After));
    return Value != 0 || FChar::IsDigit(*After);
}

bool FParseHelpers::ValueToText(const TCHAR* Text, const TCHAR* Key, FText& Value, const TCHAR* DefaultNamespace) {
    const TCHAR* Found = FindWord(Text, Key);
    if (!Found) return false;
    return TextLiteral(Found + FCString::Strlen(Key), Value, DefaultNamespace);
}

// A non-positive size returns false without touching Cursor or Buffer.
bool FParseHelpers::TokenToBuffer(const TCHAR*& Cursor, TCHAR* Buffer, int32 BufferSize, bool bUseEscapes) {
    if (BufferSize <= 0) return false;
    FBufferSink Sink{Buffer, BufferSize - 1};
    return ReadToken(Cursor, Sink, bUseEscapes);
}

bool FParseHelpers::TokenToString(const TCHAR*& Cursor, FString& Out, bool bUseEscapes) {
    Out.Empty();
    FStringSink Sink{Out};
    return ReadToken(Cursor, Sink, bUseEscapes);
}

// Tokens beyond 1023 characters are truncated, and an empty token gives an empty string.
FString FParseHelpers::Token(const TCHAR*& Cursor, bool bUseEscapes) {
    TCHAR Buffer[1024];
    return TokenToBuffer(Cursor, Buffer, 1024, bUseEscapes) ? FString(Buffer) : FString();
}

bool FParseHelpers::Line(const TCHAR*& Cursor, FString& Out, bool bExact) {
    Out.Empty();
    FStringSink Sink{Out};
    return ReadLine(Cursor, Sink, bExact);
}

bool FParseHelpers::LineToBuffer(const TCHAR*& Cursor, TCHAR* Buffer, int32 BufferSize, bool bExact) {
    if (BufferSize <= 0) return false;
    FBufferSink Sink{Buffer, BufferSize - 1};
    return ReadLine(Cursor, Sink, bExact);
}

// Works like Line, but a break inside braces, or one right after a backslash outside quotes, joins
// lines with a space. Braces outside quotes are dropped. Example: "a{\nb}\nc" gives "a b" and
// OutLinesConsumed 2, with Cursor left on "c".
bool FParseHelpers::LineExtended(const TCHAR*& Cursor, FString& Out, int32& OutLinesConsumed, bool bExact) {
    Out.Empty();
    OutLinesConsumed = 0;
    const TCHAR* Text = Cursor;
    int32 BraceDepth = 0;
    bool bInQuotes = false;
    bool bInComment = false;
    bool bGotCharacters = false;

    while (*Text) {
        const TCHAR Char = *Text;
        if (IsLineBreak(Char)) {
            if (BraceDepth == 0) break;
            // Inside braces a break joins the lines.
            Out.AppendChar(u' ');
            ++OutLinesConsumed;
            ++Text;
            // The mixed pair is one break; two equal break characters are two joins, each adding a
            // space and a count.
            if (IsBreakPair(Char, *Text)) ++Text;
            bGotCharacters = true;
            continue;
        }
        if (!bExact && !bInQuotes) {
            if (Text[0] == u'/' && Text[1] == u'/') bInComment = true;
            if (Char == u'|') break;
        }
        if (!bInQuotes) {
            if (Char == u'\\' && IsLineBreak(Text[1])) {
                Out.AppendChar(u' ');
                ++OutLinesConsumed;
                const TCHAR Break = Text[1];
                Text += 2;
                if (IsBreakPair(Break, *Text)) ++Text;
                bGotCharacters = true;
                continue;
            }
            if (Char == u'{') {
                ++BraceDepth;
                ++Text;
                bGotCharacters = true;
                continue;
            }
            // A '}' with no open brace is kept as text.
            if (Char == u'}' && BraceDepth > 0) {
                --BraceDepth;
                ++Text;
                bGotCharacters = true;
                continue;
            }
        }
        if (Char == u'"') bInQuotes = !bInQuotes;
        if (!bInComment) Out.AppendChar(Char);
        ++Text;
        bGotCharacters = true;
    }

    const bool bEndedByText = *Text == 0;
    if (bExact) {
        bool bConsumedBreak = false;
        if (*Text == u'\r') {
            ++Text;
            bConsumedBreak = true;
        }
        if (*Text == u'\n') {
            ++Text;
            bConsumedBreak = true;
        }
        if (bConsumedBreak) ++OutLinesConsumed;
    } else {
        while (IsLineBreak(*Text) || *Text == u'|') {
            const TCHAR Char = *Text++;
            if (Char == u'|') continue;
            ++OutLinesConsumed;
            if (IsBreakPair(Char, *Text)) ++Text;
        }
    }
    // A last line that ends the text without a break is counted here, so "abc" gives 1; a line
    // ending in a break was already counted above.
    if (bEndedByText && bGotCharacters) ++OutLinesConsumed;
    Cursor = Text;
    return *Text != 0 || bGotCharacters;
}

// Skips spaces, tabs and breaks, and treats ';' as a comment running to the end of its line.
// Cursor is advanced and also returned.
const TCHAR* FParseHelpers::SkipWhitespaceAndComments(const TCHAR*& Cursor) {
    for (;;) {
        const TCHAR Char = *Cursor;
        if (Char == u'\t' || Char == u'\n' || Char == u'\r' || Char == u' ') {
            ++Cursor;
        } else if (Char == u';') {
            while (*Cursor && !IsLineBreak(*Cursor)) ++Cursor;
        } else {
            return Cursor;
        }
    }
}

// Each character shifts the value one hex place, and non-hex characters count as 0. So "0x1F"
// gives 31 and "1g" gives 16, while null or empty text gives 0.
int32 FParseHelpers::HexNumber(const TCHAR* Text) {
    uint32 Value = 0; // unsigned: long texts wrap instead of overflowing
    for (; Text && *Text; ++Text) {
        const TCHAR Char = *Text;
        uint32 Digit = 0;
        if (Char >= u'0' && Char <= u'9') Digit = Char - u'0';
        else if (Char >= u'a' && Char <= u'f') Digit = Char - u'a' + 10;
        else if (Char >= u'A' && Char <= u'F') Digit = Char - u'A' + 10;
        Value = Value * 16u + Digit;
    }
    return int32(Value);
}

// Out is emptied before reading, so a failed read leaves it empty.
bool FParseHelpers::ReadIdentifier(const TCHAR*& Cursor, FString& Out) {
    while (*Cursor && FChar::IsWhitespace(*Cursor)) ++Cursor;
    Out.Empty();
    while (*Cursor && (FChar::IsAlnum(*Cursor) || *Cursor == u'_')) Out.AppendChar(*Cursor++);
    return !Out.IsEmpty();
}

bool FParseHelpers::Resolution(const TCHAR* Text, uint32& OutWidth, uint32& OutHeight) {
    return ParseResolution(Text, OutWidth, OutHeight, nullptr);
}

bool FParseHelpers::Resolution(const TCHAR* Text, uint32& OutWidth, uint32& OutHeight,
                               EWindowMode::Type& InOutWindowMode) {
    return ParseResolution(Text, OutWidth, OutHeight, &InOutWindowMode);
}

// Parses NSLOCTEXT("ns","key","text"), or LOCTEXT("key","text") when a default namespace is given;
// both keywords match case-insensitively. A comma just before ')' is accepted, and text after ')'
// is not examined.
bool FParseHelpers::TextLiteral(const TCHAR* Text, FText& Out, const TCHAR* DefaultNamespace) {
    if (!Text) return false;
    while (*Text && FChar::IsWhitespace(*Text)) ++Text;

    int32 Expected;
    if (FCString::Strnicmp(Text, u"NSLOCTEXT", 9) == 0) {
        Expected = 3;
        Text += 9;
    } else if (FCString::Strnicmp(Text, u"LOCTEXT", 7) == 0) {
        if (!DefaultNamespace) return false;
        Expected = 2;
        Text += 7;
    } else {
        return false;
    }
    while (*Text && FChar::IsWhitespace(*Text)) ++Text;
    if (*Text != u'(') return false;
    ++Text;

    FString Strings[3];
    int32 Count = 0;
    bool bAfterString = false;
    for (;;) {
        while (*Text && FChar::IsWhitespace(*Text)) ++Text;
        const TCHAR Char = *Text;
        if (Char == u')') break;
        if (Char == u'"') {
            // A second string without a comma between, or more strings than the keyword takes,
            // rejects the literal.
            if (bAfterString || Count >= Expected) return false;
            if (!ReadLiteralString(Text, Strings[Count])) return false;
            ++Count;
            bAfterString = true;
        } else if (Char == u',') {
            if (!bAfterString) return false;
            bAfterString = false;
            ++Text;
        } else {
            return false; // any other character, the end of the text included
        }
    }
    if (Count != Expected) return false;

    // Key and Source are always the last two strings: indexes 1 and 2 for NSLOCTEXT, 0 and 1 for
    // LOCTEXT.
    const FString Namespace = Expected == 3 ? Strings[0] : FString(DefaultNamespace);
    const FString& Key = Strings[Expected - 2];
    const FString& Source = Strings[Expected - 1];
    // An empty key is allowed only together with an empty namespace.
    if (Key.IsEmpty() && !Namespace.IsEmpty()) return false;
    Out = FText::CreateLocalizedLiteral(*Source, *Namespace, *Key);
    return true;
}

bool FParseHelpers::UrlScheme(const TCHAR* Text, FString& OutScheme) {
    if (!Text) return false;
    int32 Count = 0;
    while (IsAsciiAlnum(Text[Count]) || Text[Count] == u'+' || Text[Count] == u'-' || Text[Count] == u'.') ++Count;
    if (Count == 0 || Text[Count] != u':') return false;
    OutScheme = FString(Count, Text);
    return true;
}

// No token contains any of the six characters, so later passes never alter tokens inserted
// earlier: "a/b|c" becomes "a~Forwardslash~b~Bar~c".
FString EncodeSpecialCharacters(const FString& Text) {
    FString Result = Text;
    for (const FSpecialCharacter& Special : SpecialCharacters) {
        Result.ReplaceInline(Special.Character, Special.Token, ESearchCase::IgnoreCase);
    }
    return Result;
}

// Tokens match ignoring case, so "~bar~" also becomes "|".
FString DecodeSpecialCharacters(const FString& Text) {
    FString Result = Text;
    for (const FSpecialCharacter& Special : SpecialCharacters) {
        Result.ReplaceInline(Special.Token, Special.Character, ESearchCase::IgnoreCase);
    }
    return Result;
}

// Case-sensitive: '*' matches any run, including an empty one, and '?' matches one character; null
// arguments give false. Example: for "a*c" against "abcbc", the 'c' first matches the middle c.
// When the leftover "bc" fails, the star's run grows until the last 'c' matches.
bool WildcardMatch(const TCHAR* Pattern, const TCHAR* Text) {
    if (!Pattern || !Text) return false;
    // Greedy match that, on a mismatch, retries the part after the last '*' one text
    // position further on; one star position is enough because '*' matches any run.
    const TCHAR* AfterStar = nullptr;
    const TCHAR* StarText = nullptr;
    while (*Text) {
        if (*Pattern == u'*') {
            AfterStar = ++Pattern;
            StarText = Text;
        } else if (*Pattern && (*Pattern == u'?' || *Pattern == *Text)) {
            ++Pattern;
            ++Text;
        } else if (AfterStar) {
            Pattern = AfterStar;
            Text = ++StarText;
        } else {
            return false;
        }
    }
    while (*Pattern == u'*') ++Pattern;
    // Trailing stars match the empty rest, so "abc*" matches "abc".
    return *Pattern == 0;
}

#include "Misc/ConfigIniText.h"

#include "Containers/String.h"
#include "Misc/Char.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Misc/CoreGlobals.h"

namespace {

FORCEINLINE bool IsLineBreak(TCHAR Char) { return Char == u'\r' || Char == u'\n'; }

// Escapes were checked to hold hex digits before decoding; anything else counts as 0.
FORCEINLINE int32 IniHexDigitValue(TCHAR Char) {
    const int32 Value = FChar::HexDigitValue(Char);
    return Value < 0 ? 0 : Value;
}

// Decodes [Begin, End) into Out. With bStopAtQuote the first double quote that is not part of
// an escape ends the value (merge mode's closing quote).
void DecodeEscapes(const TCHAR* Begin, const TCHAR* End, bool bStopAtQuote, TArray<TCHAR>& Out) {
    const TCHAR* Char = Begin;
    while (Char < End) {
        if (*Char == u'"' && bStopAtQuote) return;
        if (*Char != u'\\') {
            Out.Add(*Char++);
            continue;
        }
        const int32 Following = int32(End - Char) - 1;
        if (Following <= 0) return; // a backslash that ends the value ends decoding
        const TCHAR Next = Char[1];
        if (Next == u'\\' || Next == u'"') {
            Out.Add(Next);
            Char += 2;
        } else if (Next == u'n') {
            Out.Add(u'\n');
            Char += 2;
        } else if (Next == u'u' && Following >= 5) {
            int32 Code = 0;
            for (int32 Index = 2; Index < 6; ++Index) Code = Code * 16 + IniHexDigitValue(Char[Index]);
            if (Code) Out.Add(TCHAR(Code));
            Char += 6;
        } else if (Following >= 2) {
            const int32 Code = IniHexDigitValue(Char[1]) * 16 + IniHexDigitValue(Char[2]);
            if (Code) Out.Add(TCHAR(Code));
            Char += 3;
        } else {
            Out.Add(Next);
            Char += 2;
        }
    }
}

FString FromChars(const TArray<TCHAR>& Chars) { return Chars.Num() ? FString(Chars.Num(), Chars.GetData()) : FString(); }

// Whether "K=<Form>" followed by a line break reads back, in both modes, as one key line of
// key K whose value is Value (or Value without its trailing white space, which the reader
// always trims from an unquoted value).
bool ReadsBackAs(const FString& Form, const FString& Value) {
    FString Text(u"K=");
    Text += Form;
    Text += u"\r\n";
    ConfigIniText::FLineReader Reader(*Text, Text.Len());
    TArray<TCHAR> Line;
    if (!Reader.Next(Line)) return false;
    ConfigIniText::FParsedLine Parsed;
    ConfigIniText::ClassifyLine(Line.GetData(), Line.Num() - 1, false, Parsed);
    if (Parsed.Kind != ConfigIniText::FParsedLine::KeyValue || FCString::Strcmp(Parsed.Name, u"K") != 0) return false;
    TArray<TCHAR> Rest;
    if (Reader.Next(Rest)) return false;

    int32 TrimmedLen = Value.Len();
    while (TrimmedLen > 0 && FChar::IsWhitespace(Value[TrimmedLen - 1])) --TrimmedLen;
    for (const bool bMerge : {false, true}) {
        const FString Decoded = ConfigIniText::DecodeValue(Parsed.Value, bMerge);
        const bool bExact = FCString::Strcmp(*Decoded, *Value) == 0;
        const bool bTrimmed = Decoded.Len() == TrimmedLen && FCString::Strncmp(*Decoded, *Value, SIZE_T(TrimmedLen)) == 0;
        if (!bExact && !bTrimmed) return false;
    }
    return true;
}

} // namespace

namespace ConfigIniText {

// The directory a substitution token stands for.
FString ConfigIniTextDirectoryFor(const TCHAR* Token) {
    if (FCString::Strcmp(Token, u"%GAMEDIR%") == 0) return FPaths::GameDir();
    if (FCString::Strcmp(Token, u"%ENGINEUSERDIR%") == 0) return FPaths::EngineUserDir();
    if (FCString::Strcmp(Token, u"%ENGINEVERSIONAGNOSTICUSERDIR%") == 0) return FPaths::EngineVersionAgnosticUserDir();
    FString AppSettings(FPlatformProcess::ApplicationSettingsDir());
    FPaths::NormalizeFilename(AppSettings);
    return AppSettings;
}

FString SubstituteTokens(const FString& Text, bool bMerge) {
    FString Result(Text);
    auto ReplaceToken = [&Result](const TCHAR* Token, const FString& Replacement) {
        if (Result.Contains(Token, ESearchCase::CaseSensitive)) Result.ReplaceInline(Token, *Replacement, ESearchCase::CaseSensitive);
    };
    ReplaceToken(u"%GAME%", FString(GGameName));
    const TCHAR* const DirectoryTokens[] = {u"%GAMEDIR%", u"%ENGINEUSERDIR%", u"%ENGINEVERSIONAGNOSTICUSERDIR%", u"%APPSETTINGSDIR%"};
    for (const TCHAR* Token : DirectoryTokens) {
        // Parse mode (single and generated files) leaves the version-independent folder alone.
        if (!bMerge && FCString::Strcmp(Token, u"%ENGINEVERSIONAGNOSTICUSERDIR%") == 0) continue;
        if (Result.Contains(Token, ESearchCase::CaseSensitive)) ReplaceToken(Token, ConfigIniTextDirectoryFor(Token));
    }
    return Result;
}

FLineReader::FLineReader(const TCHAR* InText, int32 InLen) : Cursor(InText), End(InText + InLen) {
    for (const TCHAR* Char = InText; Char < End; ++Char) RemainingCloseBraces += *Char == u'}';
}

void FLineReader::ReadLine(TArray<TCHAR>& Line, bool bBracesJoin, bool& bOutUnclosed) {
    Line.Reset();
    bool bQuoted = false;
    bool bComment = false;
    bool bJoinedBreak = false;
    int32 Depth = 0;
    while (Cursor < End && *Cursor) {
        const TCHAR Char = *Cursor;
        if (IsLineBreak(Char)) {
            // Inside braces a break joins, unless too few '}' are left to ever close them:
            // then the line ends here rather than taking the rest of the text with it.
            if (Depth == 0 || !bBracesJoin || Depth > RemainingCloseBraces) break;
            if (!bComment) Line.Add(u' ');
            ++Cursor;
            if (Cursor < End && IsLineBreak(*Cursor)) ++Cursor;
            bJoinedBreak = true;
            continue;
        }
        if (Char == u'}') --RemainingCloseBraces;
        if (!bQuoted) {
            if (Char == u'|') break;
            if (Char == u'/' && Cursor + 1 < End && Cursor[1] == u'/') {
                bComment = true;
                Cursor += 2;
                continue;
            }
            if (Char == u'{') {
                ++Depth;
                ++Cursor;
                continue;
            }
            if (Char == u'}' && Depth > 0) {
                --Depth;
                ++Cursor;
                continue;
            }
            if (Char == u'\\' && Cursor + 1 < End && IsLineBreak(Cursor[1])) {
                if (!bComment) Line.Add(u' ');
                Cursor += 2;
                if (Cursor < End && IsLineBreak(*Cursor)) ++Cursor;
                continue;
            }
        }
        if (Char == u'"') bQuoted = !bQuoted;
        if (!bComment) Line.Add(Char);
        ++Cursor;
    }
    bOutUnclosed = Depth > 0 && bJoinedBreak;
}

bool FLineReader::Next(TArray<TCHAR>& Line) {
    while (Cursor < End && IsLineBreak(*Cursor)) ++Cursor;
    if (Cursor >= End || !*Cursor) return false;

    const TCHAR* const Start = Cursor;
    const int32 StartRemaining = RemainingCloseBraces;
    bool bUnclosed = false;
    ReadLine(Line, true, bUnclosed);
    if (bUnclosed) {
        // Braces that never close join nothing: read the line again with its line breaks
        // ending it, so the lines it took are read as lines of their own.
        Cursor = Start;
        RemainingCloseBraces = StartRemaining;
        ReadLine(Line, false, bUnclosed);
    }
    while (Cursor < End && (IsLineBreak(*Cursor) || *Cursor == u'|')) ++Cursor;
    Line.Add(0);
    return true;
}

void ClassifyLine(TCHAR* Line, int32 Len, bool bMerge, FParsedLine& Out) {
    Out = FParsedLine();
    while (Len > 0 && FChar::IsWhitespace(Line[Len - 1])) --Len;
    Line[Len] = 0;
    if (Len == 0) return;

    if (Line[0] == u'[' && Len >= 2 && Line[Len - 1] == u']') {
        Line[Len - 1] = 0;
        Out.Kind = FParsedLine::Section;
        Out.Name = Line + 1;
        return;
    }
    if (Line[0] == u';') return;
    TCHAR* const Equals = FCString::Strchr(Line, u'=');
    if (!Equals) return;
    *Equals = 0;

    TCHAR* Value = Equals + 1;
    while (*Value && FChar::IsWhitespace(*Value)) ++Value;

    TCHAR* Key = Line;
    while (*Key && FChar::IsWhitespace(*Key)) ++Key;
    if (bMerge && (*Key == u'+' || *Key == u'-' || *Key == u'.' || *Key == u'!')) Out.Operator = *Key++;
    TCHAR* KeyEnd = Equals;
    while (KeyEnd > Key && FChar::IsWhitespace(KeyEnd[-1])) --KeyEnd;
    *KeyEnd = 0;

    Out.Kind = FParsedLine::KeyValue;
    Out.Name = Key;
    Out.Value = Value;
}

FString DecodeValue(const TCHAR* Value, bool bMerge) {
    if (Value[0] != u'"') return FString(Value);
    const int32 Len = FCString::Strlen(Value);
    TArray<TCHAR> Decoded;
    if (bMerge) {
        DecodeEscapes(Value + 1, Value + Len, true, Decoded);
        return FromChars(Decoded);
    }

    const TCHAR* Begin = Value + 1;
    const TCHAR* End = Value + Len;
    if (End > Begin && End[-1] == u'"') --End;
    // Inner quotes that no backslash escapes get one, so that decoding keeps them.
    TArray<TCHAR> Escaped;
    Escaped.Reserve(int32(End - Begin) + 8);
    bool bEscaped = false;
    for (const TCHAR* Char = Begin; Char < End; ++Char) {
        if (bEscaped) {
            bEscaped = false;
        } else if (*Char == u'\\') {
            bEscaped = true;
        } else if (*Char == u'"') {
            Escaped.Add(u'\\');
        }
        Escaped.Add(*Char);
    }
    DecodeEscapes(Escaped.GetData(), Escaped.GetData() + Escaped.Num(), false, Decoded);
    return FromChars(Decoded);
}

FString FormatValueForWriting(const FString& Value, bool bQuote) {
    FString Plain;
    if (bQuote) {
        Plain = FString(u"\"");
        Plain += Value;
        Plain += u"\"";
    } else {
        Plain = Value;
    }
    if (ReadsBackAs(Plain, Value)) return Plain;

    // Quotes are written as \u0022 rather than \" because the line reader toggles its quoted
    // state on every quote character, escaped or not.
    FString Escaped(u"\"");
    Escaped.Reserve(Value.Len() + 16);
    for (const TCHAR Char : Value) {
        switch (Char) {
        case u'\\': Escaped += u"\\\\"; break;
        case u'"': Escaped += u"\\u0022"; break;
        case u'\n': Escaped += u"\\n"; break;
        case u'\r': Escaped += u"\\u000D"; break;
        default: Escaped.AppendChar(Char); break;
        }
    }
    Escaped += u"\"";
    return Escaped;
}

} // namespace ConfigIniText

// Reading switches, key-value pairs, tokens and lines out of zero-terminated wide text: the
// command line, console commands, ini-like strings and the options of travel URLs. Operations
// that take a cursor (a text pointer by reference) advance it past what they read. ASCII
// letters compare without regard to case. Nothing allocates except where the result is an
// FString. All functions are thread-safe on texts that do not change meanwhile.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/WindowMode.h"

class FName;
class FString;
class FText;


struct FParseHelpers {
    // The first case-insensitive occurrence of Word that starts a word (the text's first
    // character, or one after a character that is not an ASCII letter or digit; '_' counts as
    // neither). Null when either argument is null or there is none.
    static const TCHAR* FindWord(const TCHAR* Text, const TCHAR* Word);

    // Whether the text holds the switch: the name as a whole word right after '-' or '/' and
    // followed by the end of the text or white space ("-windowed" but not "-windowedx").
    static bool HasParam(const TCHAR* Text, const TCHAR* SwitchName);

    // Skips blanks and tabs; when the text continues with Command (case-insensitively) not
    // followed by a letter or digit, moves past it and the blanks and tabs after it and returns
    // true. Otherwise the cursor stays after the skipped blanks and the result is false.
    static bool MatchCommand(const TCHAR*& Cursor, const TCHAR* Command);

    // The value after Key (found with FindWord), copied into Buffer (at most BufferSize - 1
    // characters, always terminated when BufferSize > 0). A value in double quotes, or a key
    // inside a quoted switch ("Key=a b" or "-Key=a b"), runs to the closing quote; any other
    // value ends at a blank, tab, carriage return or line feed, and with bStopAtComma at ','.
    // False, with Buffer untouched, when the key is absent.
    static bool ValueToBuffer(const TCHAR* Text, const TCHAR* Key, TCHAR* Buffer, int32 BufferSize,
                              bool bStopAtComma = true);
    // ValueToBuffer with a 4096-character buffer; Value is untouched when the key is absent.
    static bool ValueToString(const TCHAR* Text, const TCHAR* Key, FString& Value, bool bStopAtComma = true);
    // The value (1024 characters, stopping at commas) as a name, added to the name table when
    // new ("Actor_3" is "Actor" number 3).
    static bool ValueToName(const TCHAR* Text, const TCHAR* Key, FName& Value);
    // The value (16 characters, stopping at commas) read as a bool (FCString::ToBool).
    static bool ValueToBool(const TCHAR* Text, const TCHAR* Key, bool& Value);
    // The number after the key (_wtoi / wcstoul base 10 / _wtof). True whenever the key is
    // found, also when no number follows (the value is then 0).
    static bool ValueToInt(const TCHAR* Text, const TCHAR* Key, int32& Value);
    static bool ValueToUInt32(const TCHAR* Text, const TCHAR* Key, uint32& Value);
    static bool ValueToFloat(const TCHAR* Text, const TCHAR* Key, float& Value);
    // The integer after the key cut to 8 bits; true when that byte is not 0 or the value starts
    // with a decimal digit ("Flag=0" is true, "Flag=abc" false with Value set to 0).
    static bool ValueToByte(const TCHAR* Text, const TCHAR* Key, uint8& Value);
    // A localised literal (see TextLiteral) after the key.
    static bool ValueToText(const TCHAR* Text, const TCHAR* Key, FText& Value, const TCHAR* DefaultNamespace = nullptr);

    // Reads one token after white space: a double-quoted text (the quotes removed; with
    // bUseEscapes a backslash takes the next character literally), or a run up to the first
    // white space outside quotes (quotes kept). At most BufferSize - 1 characters are stored.
    // True when the token is not empty.
    static bool TokenToBuffer(const TCHAR*& Cursor, TCHAR* Buffer, int32 BufferSize, bool bUseEscapes);
    // TokenToBuffer without a size limit; Out is emptied first.
    static bool TokenToString(const TCHAR*& Cursor, FString& Out, bool bUseEscapes);
    // TokenToBuffer into 1024 characters; the empty string when there is no token.
    static FString Token(const TCHAR*& Cursor, bool bUseEscapes);

    // Reads one line up to a carriage return, line feed or the end. Without bExact, outside
    // quotes "//" starts a comment (consumed, not stored) and '|' ends the line; the breaks and
    // bars after the line are all consumed. With bExact one "\r" and one "\n" are consumed.
    // True when text remains or the call consumed anything (characters or only a break); false
    // at the end of the text.
    static bool Line(const TCHAR*& Cursor, FString& Out, bool bExact = false);
    // Line into a buffer of BufferSize characters; reading stops when it is full.
    static bool LineToBuffer(const TCHAR*& Cursor, TCHAR* Buffer, int32 BufferSize, bool bExact = false);
    // Line that also joins lines inside braces (the braces are dropped) and lines ending in a
    // backslash, each join becoming one blank. OutLinesConsumed counts the source lines read.
    static bool LineExtended(const TCHAR*& Cursor, FString& Out, int32& OutLinesConsumed, bool bExact = false);

    // Skips tabs, line breaks, blanks and ';' comments running to the end of their line.
    // Returns the new cursor position.
    static const TCHAR* SkipWhitespaceAndComments(const TCHAR*& Cursor);
    // The hexadecimal value of the whole text; characters that are not hex digits count as 0.
    static int32 HexNumber(const TCHAR* Text);
    // Skips white space and reads letters, digits and '_' into Out. True when any were read.
    static bool ReadIdentifier(const TCHAR*& Cursor, FString& Out);

    // "<width>x<height>[f|wf|w|wm]" (case and surrounding blanks ignored). False, with the
    // outputs untouched, when there is no 'x' or the height is not a number. Negative numbers
    // give 0. The mode is changed only by a suffix.
    static bool Resolution(const TCHAR* Text, uint32& OutWidth, uint32& OutHeight);
    static bool Resolution(const TCHAR* Text, uint32& OutWidth, uint32& OutHeight, EWindowMode::Type& InOutWindowMode);

    // NSLOCTEXT("Namespace", "Key", "Source") or, with a default namespace, LOCTEXT("Key",
    // "Source"); strings know the escapes \" \\ \n \r \t. False for anything malformed.
    static bool TextLiteral(const TCHAR* Text, FText& Out, const TCHAR* DefaultNamespace = nullptr);

    // The scheme of a URL: letters, digits, '+', '-' and '.' followed by ':'. OutScheme is set
    // only when the result is true.
    static bool UrlScheme(const TCHAR* Text, FString& OutScheme);
};

// Replaces '\', '/', '|', '{', '}' and '"' by "~Backslash~", "~Forwardslash~", "~Bar~",
// "~OpenBracket~", "~CloseBracket~" and "~Quote~"; Decode reverses it (tokens in any case).
FString EncodeSpecialCharacters(const FString& Text);
FString DecodeSpecialCharacters(const FString& Text);

// Case-sensitive match of Text against Pattern ('?' one character, '*' any run). False when
// either is null.
bool WildcardMatch(const TCHAR* Pattern, const TCHAR* Text);

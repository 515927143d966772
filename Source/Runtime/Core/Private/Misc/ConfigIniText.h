// The text form of ini files, below the config file: token substitution, the cutting of a text
// into logical lines, the parts of one line, the decoding of quoted values, and the form in
// which the writer puts a value back so that reading gives it again. No state beyond the
// objects given; any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class FString;

namespace ConfigIniText {

// A copy of Text with "%GAME%", "%GAMEDIR%", "%ENGINEUSERDIR%",
// "%ENGINEVERSIONAGNOSTICUSERDIR%" (merge mode only) and "%APPSETTINGSDIR%" replaced,
// case-sensitively, one token after the other.
FString SubstituteTokens(const FString& Text, bool bMerge);

// Cuts a terminated text into logical lines. A line ends at CR or LF, at '|' outside quotes or
// at the end; a double quote toggles the quoted state (escaped or not); outside quotes "//"
// starts a comment whose characters are consumed but not kept, '{' and '}' (at depth above 0)
// are dropped and raise or lower a depth inside which a line break becomes one blank, and a
// backslash before a line break joins the next line as one blank.
// Braces still open when their logical line ends (at the end of the text, or once fewer '}'
// remain than are open) join nothing: the line is read again ending at its first line break,
// so an unbalanced brace cannot take the rest of the file into one value.
class FLineReader {
public:
    FLineReader(const TCHAR* InText, int32 InLen);

    // The next logical line into Line (terminated; Line.Num() - 1 characters). False when the
    // text is used up.
    bool Next(TArray<TCHAR>& Line);

private:
    // One attempt at a line from Cursor. bOutUnclosed: braces were still open when the line
    // ended after at least one line break had been joined.
    void ReadLine(TArray<TCHAR>& Line, bool bBracesJoin, bool& bOutUnclosed);

    const TCHAR* Cursor;
    const TCHAR* End;
    // '}' characters not yet passed; a depth above this can never close again.
    int32 RemainingCloseBraces = 0;
};

struct FParsedLine {
    enum EKind : uint8 { Ignored, Section, KeyValue };
    EKind Kind = Ignored;
    // Section name or key, terminated inside the line buffer.
    TCHAR* Name = nullptr;
    // The raw value (KeyValue only), terminated inside the line buffer.
    TCHAR* Value = nullptr;
    // Merge operator: '+', '-', '.', '!' or 0.
    TCHAR Operator = 0;
};

// Splits one logical line (Len characters, terminated) in place: trailing white space goes, a
// line "[...]" is a section header, a line with '=' not starting with ';' a key line. Whether
// a key line is used (a current section exists) is the caller's business. Merge mode takes a
// leading '+', '-', '.' or '!' of the key as its operator.
void ClassifyLine(TCHAR* Line, int32 Len, bool bMerge, FParsedLine& Out);

// The value stored for a raw value text: unchanged unless it starts with a double quote, then
// decoded (escapes \\ \" \n \uXXXX \XX). Merge mode stops at the closing quote; parse mode
// drops one leading and one trailing quote and keeps inner quotes as characters.
FString DecodeValue(const TCHAR* Value, bool bMerge);

// The text written after "key=" for Value: Value itself, or Value between double quotes when
// bQuote is set, as long as that reads back (in parse and in merge mode) as Value, trailing
// white space aside. Otherwise Value between quotes with backslashes doubled and quotes and
// line breaks as escapes, which always reads back exactly, so a value can neither cut, join,
// swallow nor invent lines of the file it is written to.
FString FormatValueForWriting(const FString& Value, bool bQuote);

} // namespace ConfigIniText

// The text forms of property values shared by every kind: the token reader, the characters that
// make a nested name need quotes, and the import into every object of a class. A text position
// is a pointer into a zero-terminated 16-bit string; an import answers the position after what
// it consumed, or null on failure (the value then keeps what the kind's rules say, and
// messages go to the error device given to the import). Game thread; no locks.
#pragma once

#include "CoreTypes.h"

class FString;
class UClass;
class UProperty;

// The characters that make an object name need quotes when written as a nested value, in this
// order: double quote, apostrophe, blank, comma, slash, full stop, colon, vertical bar,
// ampersand, exclamation mark, line feed, carriage return, tab, at sign, number sign,
// parentheses, braces, square brackets, equals sign, semicolon, circumflex, percent sign,
// dollar sign and grave accent.
inline constexpr TCHAR QuotingCharacters[] = u"\"' ,/.:|&!\n\r\t@#(){}[]=;^%$`";
static_assert(sizeof(QuotingCharacters) / sizeof(TCHAR) == 28, "27 quoting characters");

// Reads one token at Buffer and appends it to Out.
// - A double quote starts a quoted token, read to its closing quote; the answer is the position
//   after it, or null when the text, a line feed or a carriage return comes first. Escapes: \\,
//   \", \', \n, \r and \t give their characters; a backslash before anything else starts a
//   two-digit hexadecimal code (a non-hex digit counts as 0, code 0 appends nothing); an escape
//   cut off by the end of the text is unterminated (null).
// - An identifier (a letter or digit, a character above 255, or with bDotted a '/') runs over
//   letters, digits, characters above 255, '+', '-', '_' and with bDotted also '.', '/', ':';
//   the answer is the position after it.
// - Anything else: at the end of the text nothing is read and Buffer is answered; another
//   character is appended and Buffer is answered (the character is not consumed).
const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool bDotted);

// Imports Text into Property of every object of Class (or a subclass) that is not pending kill
// (port flags 0, the object as owner, WarningOutputDevice as error device). While
// GIsPlayInEditorWorld is set, only objects whose outermost package is a play-in-editor package
// change. Nothing for a null Class or Property.
void ApplyPropertyTextToAllObjects(const TCHAR* Text, UClass* Class, UProperty* Property);

// Set by the engine when it makes a play-in-editor world.
extern bool GIsPlayInEditorWorld;

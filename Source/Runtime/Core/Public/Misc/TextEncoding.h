// Text encodings shared across the engine: UTF-8 conversion of wide text, decoding of one UTF-8
// sequence, and percent-encoding of text for URLs. All functions are thread-safe and keep no
// state besides the URL table built on first use.
#pragma once

#include "CoreTypes.h"

class FString;

// Number of UTF-8 bytes of the first Count characters of Text (up to its terminator when Count
// is negative), no terminator counted. A surrogate pair becomes one 4-byte sequence; a lone
// surrogate, U+FFFE and U+FFFF (which DecodeUtf8CodePoint refuses) become '?'.
int64 WideToUtf8Length(const TCHAR* Text, int32 Count);

// Writes those bytes to Dest, which must have room for WideToUtf8Length(Text, Count) bytes;
// writes no terminator. Returns the number of bytes written.
int64 WideToUtf8(const TCHAR* Text, int32 Count, ANSICHAR* Dest);

// Reads one UTF-8 sequence at Cursor and advances Cursor past the bytes it consumed. Gives the
// code point, or '?' for a malformed, overlong, surrogate or out-of-range sequence, in which
// case normally only the lead byte is consumed so decoding resumes at the next byte (obsolete
// 5- and 6-byte forms are skipped whole). The text must be zero-terminated or long enough for
// the sequence: a zero byte is never read past, because it is never a continuation byte.
uint32 DecodeUtf8CodePoint(const ANSICHAR*& Cursor);

// The UTF-8 bytes of Text with every byte other than A-Z, a-z, 0-9, '-', '_', '.' and '~'
// written as '%' and two upper-case hexadecimal digits ("a b&c" gives "a%20b%26c"). Zero
// characters are dropped.
FString UrlEncode(const FString& Text);

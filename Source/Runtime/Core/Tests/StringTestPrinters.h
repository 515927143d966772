// Lets GoogleTest print FString values and TCHAR texts in failure messages (as UTF-8).
#pragma once

#include "Containers/String.h"

#include <ostream>
#include <string>

// Converts UTF-16 text to UTF-8 for failure messages, and a null pointer gives an empty string. A
// high surrogate followed by a low one is merged first: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600, which is written as F0 9F 98 80. An unpaired surrogate is written as three
// bytes.
inline std::string ToUtf8ForTest(const TCHAR* Text) {
    std::string Result;
    for (; Text && *Text; ++Text) {
        uint32 Char = *Text;
        // Text[1] is at worst the terminator, which fails the low-surrogate range test.
        if (Char >= 0xD800 && Char <= 0xDBFF && Text[1] >= 0xDC00 && Text[1] <= 0xDFFF) {
            Char = 0x10000 + ((Char - 0xD800) << 10) + (Text[1] - 0xDC00);
            ++Text;
        }
        if (Char < 0x80) {
            Result += char(Char);
        } else if (Char < 0x800) {
            Result += char(0xC0 | (Char >> 6));
            Result += char(0x80 | (Char & 0x3F));
        } else if (Char < 0x10000) {
            Result += char(0xE0 | (Char >> 12));
            Result += char(0x80 | ((Char >> 6) & 0x3F));
            Result += char(0x80 | (Char & 0x3F));
        } else {
            Result += char(0xF0 | (Char >> 18));
            Result += char(0x80 | ((Char >> 12) & 0x3F));
            Result += char(0x80 | ((Char >> 6) & 0x3F));
            Result += char(0x80 | (Char & 0x3F));
        }
    }
    return Result;
}

inline void PrintTo(const FString& String, std::ostream* Out) { *Out << '"' << ToUtf8ForTest(*String) << '"'; }

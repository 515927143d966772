// Win32 stand-in: the locale names the engine reads. The system's default locale is the one the
// system is set up with (LANG of /etc/default/locale), else that of the environment (LC_ALL,
// LC_MESSAGES, LANG); a locale without a language and country ("C", "POSIX", unset) reads as
// English of the United States, as the C library's messages are.
#pragma once

#include "Win32StandIn.h"

using LCID = DWORD;
using LCTYPE = DWORD;

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SISO639LANGNAME 0x00000059u
#define LOCALE_SISO3166CTRYNAME 0x0000005Au

// LOCALE_SISO639LANGNAME: the language ("en"); LOCALE_SISO3166CTRYNAME: the country ("US").
// Copies it with a terminator into Data and returns the characters copied, terminator included.
// With Count 0 returns the room needed. 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit,
// ERROR_INVALID_PARAMETER for another locale or kind of name.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR Data, int Count);

// The locale text read in place of the system's set-up (null: read it again), for tests of callers.
void Win32StandInSetSystemLocale(const char* Locale);

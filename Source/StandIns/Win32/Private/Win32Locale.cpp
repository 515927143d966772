// Locale names from the system's locale set-up.
#include "Win32Locale.h"

#include "Win32ErrorMapping.h"
#include "Win32Text.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace Win32StandIn {
namespace {

// Guards bLocaleOverridden and GLocaleOverride, written by Win32StandInSetSystemLocale and read by
// SystemLocaleText.
std::mutex GLocaleMutex;
bool bLocaleOverridden = false;
std::string GLocaleOverride;

std::string StripQuotes(std::string Text) {
    // Removes one pair of matching quotes: "\"de_DE.UTF-8\"" gives de_DE.UTF-8; a lone or
    // mismatched quote is kept.
    if (Text.size() >= 2 && (Text.front() == '"' || Text.front() == '\'') && Text.back() == Text.front()) {
        Text = Text.substr(1, Text.size() - 2);
    }
    return Text;
}

// Sources in order: the override, the LANG= line of /etc/default/locale, then LC_ALL, LC_MESSAGES
// and LANG; empty when none gives a value.
std::string SystemLocaleText() {
    {
        std::lock_guard<std::mutex> Lock(GLocaleMutex);
        if (bLocaleOverridden) return GLocaleOverride;
    }
    // A missing file leaves the stream failed, so the loop is skipped and the environment is read.
    std::ifstream File("/etc/default/locale");
    std::string Line;
    while (std::getline(File, Line)) {
        // Only the first LANG= line counts, and an empty value there is returned as empty instead
        // of falling through to the environment.
        if (Line.rfind("LANG=", 0) == 0) return StripQuotes(Line.substr(5));
    }
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value) return Value;
    }
    return std::string();
}

// "de_AT.UTF-8@euro" gives "de" and "AT"; anything without both reads as "en" and "US".
void SplitLocale(const std::string& Locale, std::string& Language, std::string& Country) {
    const std::string Name = Locale.substr(0, Locale.find_first_of(".@"));
    const std::size_t Underscore = Name.find('_');
    // Example: "C" has no underscore, "_US" and "de_" have an empty side, so all three read as en
    // and US.
    if (Underscore == std::string::npos || Underscore == 0 || Underscore + 1 >= Name.size()) {
        Language = "en";
        Country = "US";
        return;
    }
    Language = Name.substr(0, Underscore);
    Country = Name.substr(Underscore + 1);
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// A non-null locale, even an empty one, replaces every other source; null removes the override.
void Win32StandInSetSystemLocale(const char* Locale) {
    std::lock_guard<std::mutex> Lock(GLocaleMutex);
    bLocaleOverridden = Locale != nullptr;
    GLocaleOverride = Locale ? Locale : "";
}

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR Data, int Count) {
    if ((Locale != LOCALE_SYSTEM_DEFAULT && Locale != LOCALE_USER_DEFAULT) ||
        (LCType != LOCALE_SISO639LANGNAME && LCType != LOCALE_SISO3166CTRYNAME) || Count < 0 || (Count > 0 && !Data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string Language, Country;
    SplitLocale(SystemLocaleText(), Language, Country);
    const std::u16string Text = WideFromUtf8(LCType == LOCALE_SISO639LANGNAME ? Language : Country);
    // Needed counts the terminating zero, so "de" gives 3.
    const int Needed = int(Text.size()) + 1;
    // Count 0 is a size query: the required length is returned and Data is untouched.
    if (Count == 0) return Needed;
    if (Count < Needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int Index = 0; Index < Needed - 1; ++Index) Data[Index] = Text[Index];
    Data[Needed - 1] = 0;
    return Needed;
}

// The platform's default locale comes from the Unicode library, whose C headers declare names the
// engine also uses: like every Icu*.cpp file, this one stays outside the unity batches.
#include "GenericPlatform/GenericPlatformMisc.h"

#include "Containers/String.h"

#include <unicode/uloc.h>

FString FGenericPlatformMisc::GetDefaultLocale() {
    FString Result;
    // Locale names are ASCII; anything else cannot be given as the 16-bit text of a name.
    for (const char* Char = uloc_getDefault(); Char && *Char; ++Char) {
        const unsigned char Byte = static_cast<unsigned char>(*Char);
        Result.AppendChar(Byte < 0x80 ? TCHAR(Byte) : TEXT('?'));
    }
    return Result;
}

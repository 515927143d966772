// The bridge between engine strings and ICU strings. Only files that are built outside the unity
// batches include this header: ICU's headers declare names that clash with engine ones.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

#include <unicode/unistr.h>

namespace IcuUtils {

// Source's characters into Destination through ICU's "UTF-16LE" converter (an unpaired
// surrogate becomes U+FFFD). An empty Source empties Destination. With bNullTerminate a zero
// follows the characters inside Destination's buffer (not counted in its length), so ICU calls
// that want terminated text get it without a copy. Destination is left unchanged when the
// converter is missing.
void ConvertToIcuString(const FString& Source, icu::UnicodeString& Destination, bool bNullTerminate = true);
icu::UnicodeString ConvertToIcuString(const FString& Source, bool bNullTerminate = true);

// The reverse; an empty Source gives an FString without storage.
void ConvertFromIcuString(const icu::UnicodeString& Source, FString& Destination);
FString ConvertFromIcuString(const icu::UnicodeString& Source);

// An 8-bit name from ICU's plain-function interface, widened byte by byte; a byte above 127
// becomes "?" (ICU's names are ASCII, so such a byte means a damaged name).
FString WidenIcuName(const char* Name);

} // namespace IcuUtils

namespace IcuUtils {
// Appends Source's characters to Destination with ConvertFromIcuString's conversion.
void AppendFromIcuString(const icu::UnicodeString& Source, FString& Destination);
} // namespace IcuUtils

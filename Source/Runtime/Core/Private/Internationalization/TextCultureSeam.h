// The one place where texts meet the culture services: collation of display strings and the
// digits of number arguments. Until cultures over ICU exist, every culture behaves as the
// invariant one: collation by the Unicode library's root rules and numbers as plain decimal
// digits without grouping. Callers pass the culture they were given (null: the current one).
// ICU's C headers declare names the engine also uses (UProperty), so only the seam's source file
// includes them, outside the unity batches.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/CulturePointer.h"
#include "Internationalization/Text.h"

namespace TextCultureSeam {

// ICU's white-space classification of one 16-bit unit.
bool IsWhitespace(TCHAR Char);

// Collation of A against B at Level for the current culture: -1, 0 or 1.
int32 Compare(const FString& A, const FString& B, ETextComparisonLevel::Type Level);

// The number of Value (Int, UInt, Float or Double; anything else gives "") in Culture (null:
// the current culture). Options null: the culture's defaults. Appended to Out.
void AppendNumber(FString& Out, const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& Culture);

// The invariant culture used for source forms; null while no culture objects exist, which the
// number functions read as "the current culture", the same digits here.
FCulturePtr GetInvariantCulture();

// The full name a history stores for Culture; empty for null.
FString GetCultureName(const FCulturePtr& Culture);
// The culture of a stored name, without falling back to the default culture; null when unknown
// (the history then formats in the current culture).
FCulturePtr FindCulture(const FString& Name);

} // namespace TextCultureSeam

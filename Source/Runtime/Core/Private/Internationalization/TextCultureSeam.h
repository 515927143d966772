// The one place where texts meet the culture services: collation of display strings and the
// digits of number arguments. Until cultures over ICU exist, every culture behaves as the
// invariant one: collation by the Unicode library's root rules and numbers as plain decimal
// digits without grouping. Callers pass the culture they were given (null: the current one).
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/CulturePointer.h"
#include "Internationalization/Text.h"

namespace TextCultureSeam {

// Collation of A against B at Level for the current culture: -1, 0 or 1.
int32 Compare(const FString& A, const FString& B, ETextComparisonLevel::Type Level);

}

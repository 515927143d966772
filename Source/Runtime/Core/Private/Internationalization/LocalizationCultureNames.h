// The culture names localisation resources are found under, straight from ICU: canonical forms,
// whether ICU has data of its own for a culture, and a culture's names from most specific to the
// bare language. ICU's C headers declare names the engine also uses, so only the source file
// includes them, outside the unity batches.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

namespace LocalizationCultureNames {

// ICU's canonical form of a culture name ("en-US" gives "en_US"); empty when ICU makes nothing
// of it.
FString Canonicalize(const FString& Name);
// Whether ICU has data of its own for the culture (no fall-back to its default locale).
bool HasCultureData(const FString& Name);
// language_script_country, language_country, language_script (each only when its parts exist),
// then language.
TArray<FString> GetPrioritizedNames(const FString& Name);

} // namespace LocalizationCultureNames

// The digits of a number argument, shared by the format scanner and the number texts.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"

namespace TextNumberFormatting {
// Appends Value (Int, UInt, Float or Double; other types add nothing) as Culture's decimal
// formatter shows it with Options (null: the culture's defaults). Culture null: the current one.
void AppendNumber(FString& Out, const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& Culture);
} // namespace TextNumberFormatting

// UDeroreTextLibrary: localisable texts for scripts: numbers, currency, percentages, dates and
// times in the current culture, comparison, localisation-table lookup, named-argument formatting,
// trimming and flag queries. Stateless and pure; the text system does the culture work. Game
// thread.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"

class UDeroreTextLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreTextLibrary, UBlueprintFunctionLibrary)

public:
    // Localised "true" / "false" (namespace "Derore", keys "True" and "False").
    static FText Conv_BoolToText(bool InBool);
    // Never grouped.
    static FText Conv_ByteToText(uint8 Value);
    static FText Conv_IntToText(int32 Value, bool bUseGrouping = true, int32 MinimumIntegralDigits = 1, int32 MaximumIntegralDigits = 324);
    static FText Conv_FloatToText(float Value, ERoundingMode RoundingMode, bool bUseGrouping = true, int32 MinimumIntegralDigits = 1,
                                  int32 MaximumIntegralDigits = 324, int32 MinimumFractionalDigits = 0, int32 MaximumFractionalDigits = 3);
    static FText AsCurrency_Float(float Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                  int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits,
                                  const FString& CurrencyCode);
    static FText AsCurrency_Integer(int32 Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                    int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits,
                                    const FString& CurrencyCode);
    static FText AsPercent_Float(float Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                 int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits);
    // Default styles, the clock time as stored (no time zone shift).
    static FText AsDate_DateTime(const FDateTime& InDateTime);
    static FText AsDateTime_DateTime(const FDateTime& In);
    static FText AsTime_DateTime(const FDateTime& In);
    static FText AsTimespan_Timespan(const FTimespan& InTimespan);
    static FText Conv_NameToText(FName InName);
    static FText Conv_StringToText(const FString& InString);
    static FString Conv_TextToString(const FText& InText);
    static bool EqualEqual_TextText(const FText& A, const FText& B);
    static bool NotEqual_TextText(const FText& A, const FText& B);
    static bool EqualEqual_IgnoreCase_TextText(const FText& A, const FText& B);
    static bool NotEqual_IgnoreCase_TextText(const FText& A, const FText& B);
    // False, OutText unchanged, when the tables hold no entry for Namespace and Key.
    static bool FindTextInLocalizationTable(const FString& Namespace, const FString& Key, FText& OutText);
    static FText Format(FText InPattern, const TArray<FFormatTextArgument>& InArgs);
    static FText GetEmptyText();
    static bool TextIsEmpty(const FText& InText);
    static bool TextIsTransient(const FText& InText);
    static bool TextIsCultureInvariant(const FText& InText);
    static FText TextTrimPreceding(const FText& InText);
    static FText TextTrimTrailing(const FText& InText);
    static FText TextTrimPrecedingAndTrailing(const FText& InText);
};

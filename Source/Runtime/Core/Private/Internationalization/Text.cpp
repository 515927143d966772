#include "Internationalization/Text.h"

FText FText::FromString(const FString& String) {
    FText Result;
    Result.DisplayString = String;
    return Result;
}

FText FText::FromString(FString&& String) {
    FText Result;
    Result.DisplayString = std::move(String);
    return Result;
}

FText CreateLocalizedTextLiteral(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key) {
    // The localisation tables are filled by the localisation system once it loads its
    // resources; until then no (namespace, key) has an entry and the source is shown.
    (void)Namespace;
    (void)Key;
    return FText::FromString(FString(Source ? Source : u""));
}

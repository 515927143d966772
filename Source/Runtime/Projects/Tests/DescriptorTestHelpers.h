// Helpers of the descriptor and manager tests: parsing JSON text to an object and reading texts.
#pragma once

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "StringTestPrinters.h"

#include <string>

// The object of a JSON text, or null when it is not one.
inline TSharedPtr<FJsonObject> ParseJsonObjectForTest(const TCHAR* Text) {
    FJsonRootContainer Root;
    if (!FJsonParser::ParseObject(FJsonTextReader::CreateFromString(FString(Text)), Root)) return nullptr;
    return Root.Object;
}

// Exact (case-sensitive) comparisons: FString's own == ignores case.
inline std::u16string TextOf(const FString& Text) { return std::u16string(*Text); }
inline std::u16string TextOf(const FText& Text) { return std::u16string(*Text.ToString()); }

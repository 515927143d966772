// UDeroreGuidLibrary: 128-bit identifiers for scripts: make, test, compare, print and parse.
// Stateless; game thread.
#pragma once

#include "Containers/String.h"
#include "Misc/Guid.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"

class UDeroreGuidLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreGuidLibrary, UBlueprintFunctionLibrary)

public:
    static FGuid NewGuid();
    static void Invalidate_Guid(FGuid& InGuid);
    static bool IsValid_Guid(const FGuid& InGuid);
    static bool EqualEqual_GuidGuid(const FGuid& A, const FGuid& B);
    static bool NotEqual_GuidGuid(const FGuid& A, const FGuid& B);
    // 32 upper-case hexadecimal digits, no separators.
    static FString Conv_GuidToString(const FGuid& InGuid);
    // The format follows from the length (32, 35, 36, 38 with braces or parentheses, 68); any
    // other length fails. OutGuid is written only on success.
    static void Parse_StringToGuid(const FString& GuidString, FGuid& OutGuid, bool& Success);
};

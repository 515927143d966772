/*
 * Exposes GUID creation, invalidation, validity tests, comparison and string conversion to script
 * through one class registration, and each method forwards to FGuid. Parsing picks the expected
 * text format from the string's length and then parses exactly in that format. A string made by
 * Conv_GuidToString is 32 plain digits, so it parses back as Digits.
 */
#include "ScriptLibraries/DeroreGuidLibrary.h"

#include "ScriptLibraries/ScriptLibraryStructKinds.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/StrProperty.h"

IMPLEMENT_OBJECT_CLASS(UDeroreGuidLibrary, u"/Script/Engine", CLF_None) {
    // Every registered function shares these flags, and the trailing strings give the parameter
    // names in declaration order.
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UDeroreGuidLibrary::NewGuid>(u"NewGuid", Flags);
    Builder.Function<&UDeroreGuidLibrary::Invalidate_Guid>(u"Invalidate_Guid", Flags, u"InGuid");
    Builder.Function<&UDeroreGuidLibrary::IsValid_Guid>(u"IsValid_Guid", Flags, u"InGuid");
    Builder.Function<&UDeroreGuidLibrary::EqualEqual_GuidGuid>(u"EqualEqual_GuidGuid", Flags, u"A", u"B");
    Builder.Function<&UDeroreGuidLibrary::NotEqual_GuidGuid>(u"NotEqual_GuidGuid", Flags, u"A", u"B");
    Builder.Function<&UDeroreGuidLibrary::Conv_GuidToString>(u"Conv_GuidToString", Flags, u"InGuid");
    Builder.Function<&UDeroreGuidLibrary::Parse_StringToGuid>(u"Parse_StringToGuid", Flags, u"GuidString", u"OutGuid",
                                                               u"Success");
}

FGuid UDeroreGuidLibrary::NewGuid() { return FGuid::NewGuid(); }
void UDeroreGuidLibrary::Invalidate_Guid(FGuid& InGuid) { InGuid.Invalidate(); }
bool UDeroreGuidLibrary::IsValid_Guid(const FGuid& InGuid) { return InGuid.IsValid(); }
bool UDeroreGuidLibrary::EqualEqual_GuidGuid(const FGuid& A, const FGuid& B) { return A == B; }
bool UDeroreGuidLibrary::NotEqual_GuidGuid(const FGuid& A, const FGuid& B) { return A != B; }
FString UDeroreGuidLibrary::Conv_GuidToString(const FGuid& InGuid) { return InGuid.ToString(EGuidFormats::Digits); }

void UDeroreGuidLibrary::Parse_StringToGuid(const FString& GuidString, FGuid& OutGuid, bool& Success) {
    EGuidFormats Format;
    // Only the length picks the format. For example, a 36-character string is parsed as hyphenated
    // digits. Any length not listed sets Success to false and leaves OutGuid untouched.
    switch (GuidString.Len()) {
    case 32: Format = EGuidFormats::Digits; break;
    case 35: Format = EGuidFormats::UniqueObjectGuid; break;
    case 36: Format = EGuidFormats::DigitsWithHyphens; break;
    case 38:
        // Both bracketed forms are 38 characters long, so the first character tells braces from
        // parentheses.
        Format = GuidString[0] == u'{' ? EGuidFormats::DigitsWithHyphensInBraces : EGuidFormats::DigitsWithHyphensInParentheses;
        break;
    case 68: Format = EGuidFormats::HexValuesInBraces; break;
    default: Success = false; return;
    }
    // ParseExact can still reject text whose characters do not fit the chosen format.
    Success = FGuid::ParseExact(GuidString, Format, OutGuid);
}

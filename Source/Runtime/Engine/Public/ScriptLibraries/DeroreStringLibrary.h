// UDeroreStringLibrary: string operations for scripts: value conversions, building, comparing,
// searching, slicing, replacing, padding, trimming, splitting and joining. Every input has a
// defined result; nothing is reported. Lengths count 16-bit code units. Game thread.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"

class UDeroreStringLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreStringLibrary, UBlueprintFunctionLibrary)

public:
    // SearchCase: 0 case-sensitive, 1 ignoring case. SearchDir: 0 from the start, 1 from the end.
    static FString Conv_BoolToString(bool InBool);
    static FString Conv_ByteToString(uint8 InByte);
    static FString Conv_IntToString(int32 InInt);
    // Six decimals with trailing zeros dropped, one kept after the point: 2 gives "2.0".
    static FString Conv_FloatToString(float InFloat);
    static FString Conv_NameToString(FName InName);
    // "None" for null.
    static FString Conv_ObjectToString(UObject* InObj);
    static FString Conv_VectorToString(FVector InVec);
    static FString Conv_Vector2dToString(FVector2D InVec);
    static FString Conv_RotatorToString(FRotator InRot);
    static FString Conv_ColorToString(FLinearColor InColor);
    static FString Conv_TransformToString(const FTransform& InTrans);
    // Leading white space, an optional sign, as many digits as there are; 0 without any.
    static int32 Conv_StringToInt(const FString& InString);
    static float Conv_StringToFloat(const FString& InString);
    static FName Conv_StringToName(const FString& InString);

    static FString BuildString_Bool(const FString& AppendTo, const FString& Prefix, bool InBool, const FString& Suffix);
    static FString BuildString_Int(const FString& AppendTo, const FString& Prefix, int32 InInt, const FString& Suffix);
    static FString BuildString_Float(const FString& AppendTo, const FString& Prefix, float InFloat, const FString& Suffix);
    static FString BuildString_Name(const FString& AppendTo, const FString& Prefix, FName InName, const FString& Suffix);
    static FString BuildString_Object(const FString& AppendTo, const FString& Prefix, UObject* InObj, const FString& Suffix);
    static FString BuildString_Vector(const FString& AppendTo, const FString& Prefix, FVector InVector, const FString& Suffix);
    static FString BuildString_Vector2d(const FString& AppendTo, const FString& Prefix, FVector2D InVector2d,
                                        const FString& Suffix);
    static FString BuildString_Rotator(const FString& AppendTo, const FString& Prefix, FRotator InRot, const FString& Suffix);
    static FString BuildString_Color(const FString& AppendTo, const FString& Prefix, FLinearColor InColor, const FString& Suffix);
    static FString Concat_StrStr(const FString& A, const FString& B);

    static int32 Len(const FString& S);
    static bool EqualEqual_StrStr(const FString& A, const FString& B);
    static bool NotEqual_StrStr(const FString& A, const FString& B);
    static bool EqualEqual_StriStri(const FString& A, const FString& B);
    static bool NotEqual_StriStri(const FString& A, const FString& B);
    static FString Left(const FString& SourceString, int32 Count);
    static FString LeftChop(const FString& SourceString, int32 Count);
    static FString Right(const FString& SourceString, int32 Count);
    static FString RightChop(const FString& SourceString, int32 Count);
    // Start and end as unsigned values: a negative Start gives the empty string; a negative
    // Count gives the rest of the string when Start + Count is negative.
    static FString Mid(const FString& SourceString, int32 Start, int32 Count);
    static FString GetSubstring(const FString& SourceString, int32 StartIndex, int32 Length);
    // -1 when not found; StartPosition -1 searches the whole string.
    static int32 FindSubstring(const FString& SearchIn, const FString& Substring, bool bUseCase, bool bSearchFromEnd,
                               int32 StartPosition);
    static bool StartsWith(const FString& SourceString, const FString& InPrefix, uint8 SearchCase);
    static bool EndsWith(const FString& SourceString, const FString& InSuffix, uint8 SearchCase);
    // "*" any run of units, "?" zero or one unit.
    static bool MatchesWildcard(const FString& SourceString, const FString& Wildcard, uint8 SearchCase);
    static bool IsNumeric(const FString& SourceString);
    // 0 for an index out of range.
    static int32 GetCharacterAsNumber(const FString& SourceString, int32 Index);
    static TArray<FString> GetCharacterArrayFromString(const FString& SourceString);
    static FString ToUpper(const FString& SourceString);
    static FString ToLower(const FString& SourceString);
    static FString Reverse(const FString& SourceString);
    static FString LeftPad(const FString& SourceString, int32 ChCount);
    static FString RightPad(const FString& SourceString, int32 ChCount);
    // Leading white space only.
    static FString Trim(const FString& SourceString);
    static FString TrimTrailing(const FString& SourceString);
    static FString Replace(const FString& SourceString, const FString& From, const FString& To, uint8 SearchCase);
    // The number of occurrences replaced.
    static int32 ReplaceInline(FString& SourceString, const FString& SearchText, const FString& ReplacementText,
                               uint8 SearchCase);
    // False, outputs untouched, when InStr is absent.
    static bool Split(const FString& SourceString, const FString& InStr, FString& LeftS, FString& RightS, uint8 SearchCase,
                      uint8 SearchDir);
    static TArray<FString> ParseIntoArray(const FString& SourceString, const FString& Delimiter, bool CullEmptyStrings);
    static FString JoinStringArray(const TArray<FString>& SourceArray, const FString& Separator);
    // Removes the empty strings; the new count.
    static int32 CullArray(const FString& SourceString, TArray<FString>& InArray);
};

// UDeroreNodeHelperLibrary: the 32-bit bit field of script nodes that take each branch once,
// and enumerator names. Bit indices run 0 to 31; NumBits of 32 or more makes every query
// fail. Stateless; random picks use the process-wide source. Game thread.
#pragma once

#include "Containers/String.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"

class UEnum;

class UDeroreNodeHelperLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreNodeHelperLibrary, UBlueprintFunctionLibrary)

public:
    // An index outside 0 to 31 leaves Data unchanged.
    static void MarkBit(int32& Data, int32 Index);
    static void ClearBit(int32& Data, int32 Index);
    static void ClearAllBits(int32& Data);
    static bool BitIsMarked(int32 Data, int32 Index);
    static bool HasMarkedBit(int32 Data, int32 NumBits);
    static bool HasUnmarkedBit(int32 Data, int32 NumBits);
    // The first clear bit at or after StartIdx (0 when out of range), wrapping; -1 when bits
    // 0 to NumBits - 1 are all set.
    static int32 GetFirstUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits);
    // StartIdx when valid and clear, else random clear bits until one is found; -1 as above.
    static int32 GetRandomUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits);
    static int32 GetUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits, bool bRandom);
    // The none name without an enum or for an index beyond its names.
    static FName GetEnumeratorName(UEnum* Enum, uint8 EnumeratorIndex);
    // Empty without an enum.
    static FString GetEnumeratorUserFriendlyName(UEnum* Enum, uint8 EnumeratorIndex);
    // The last index for an index beyond the names; 0 without an enum or names.
    static uint8 GetValidIndex(UEnum* Enum, uint8 EnumeratorIndex);
};

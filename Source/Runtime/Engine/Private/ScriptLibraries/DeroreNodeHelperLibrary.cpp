/*
 * Treats an int32 as a set of up to 32 flags, with script-callable helpers that mark, clear, test
 * and search its bits, plus helpers that read names from a UEnum by index. Before scanning, the
 * searches call HasClearBitToFind to confirm that a clear bit exists among the low NumBits bits.
 * That check is why their loops can end, and when it fails they return -1. The setters ignore an
 * index outside 0..31, and the tester reads it as unmarked. The enum helpers check the index
 * against NumNames and fall back to None, an empty string or a clamped index.
 */
#include "ScriptLibraries/DeroreNodeHelperLibrary.h"

#include "ScriptLibraries/ScriptRandom.h"
#include "UObject/Enum.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

// Each parameter name list follows the C++ parameter order of its function.
IMPLEMENT_OBJECT_CLASS(UDeroreNodeHelperLibrary, u"/Script/Engine", CLF_None) {
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UDeroreNodeHelperLibrary::MarkBit>(u"MarkBit", Flags, u"Data", u"Index");
    Builder.Function<&UDeroreNodeHelperLibrary::ClearBit>(u"ClearBit", Flags, u"Data", u"Index");
    Builder.Function<&UDeroreNodeHelperLibrary::ClearAllBits>(u"ClearAllBits", Flags, u"Data");
    Builder.Function<&UDeroreNodeHelperLibrary::BitIsMarked>(u"BitIsMarked", Flags, u"Data", u"Index");
    Builder.Function<&UDeroreNodeHelperLibrary::HasMarkedBit>(u"HasMarkedBit", Flags, u"Data", u"NumBits");
    Builder.Function<&UDeroreNodeHelperLibrary::HasUnmarkedBit>(u"HasUnmarkedBit", Flags, u"Data", u"NumBits");
    Builder.Function<&UDeroreNodeHelperLibrary::GetFirstUnmarkedBit>(u"GetFirstUnmarkedBit", Flags, u"Data", u"StartIdx",
                                                                     u"NumBits");
    Builder.Function<&UDeroreNodeHelperLibrary::GetRandomUnmarkedBit>(u"GetRandomUnmarkedBit", Flags, u"Data", u"StartIdx",
                                                                      u"NumBits");
    Builder.Function<&UDeroreNodeHelperLibrary::GetUnmarkedBit>(u"GetUnmarkedBit", Flags, u"Data", u"StartIdx", u"NumBits",
                                                                u"bRandom");
    Builder.Function<&UDeroreNodeHelperLibrary::GetEnumeratorName>(u"GetEnumeratorName", Flags, u"Enum", u"EnumeratorIndex");
    Builder.Function<&UDeroreNodeHelperLibrary::GetEnumeratorUserFriendlyName>(u"GetEnumeratorUserFriendlyName", Flags, u"Enum",
                                                                               u"EnumeratorIndex");
    Builder.Function<&UDeroreNodeHelperLibrary::GetValidIndex>(u"GetValidIndex", Flags, u"Enum", u"EnumeratorIndex");
}

namespace DeroreNodeHelperDetail {

// Bits 0 to NumBits - 1, for 0 < NumBits < 32.
uint32 LowBits(int32 NumBits) { return (1u << uint32(NumBits)) - 1u; }
// The cast to uint32 keeps the shift logical even when Data is negative. Index must already be in
// 0..31.
bool IsSet(int32 Data, int32 Index) { return (uint32(Data) >> uint32(Index)) & 1u; }
// Whether a search over the first NumBits bits can succeed.
bool HasClearBitToFind(int32 Data, int32 NumBits) {
    // True when one of the low NumBits bits is clear. E.g. Data 7 with NumBits 3 gives mask 7,
    // which is fully set, so false. NumBits 4 finds bit 3 clear. NumBits of 0, or of 32 and above,
    // always fails.
    return NumBits > 0 && NumBits < 32 && (uint32(Data) & LowBits(NumBits)) != LowBits(NumBits);
}

} // namespace DeroreNodeHelperDetail

using namespace DeroreNodeHelperDetail;

void UDeroreNodeHelperLibrary::MarkBit(int32& Data, int32 Index) {
    // An out-of-range Index leaves Data unchanged. The unsigned arithmetic lets bit 31 set the
    // sign bit.
    if (Index >= 0 && Index < 32) Data = int32(uint32(Data) | (1u << uint32(Index)));
}
void UDeroreNodeHelperLibrary::ClearBit(int32& Data, int32 Index) {
    if (Index >= 0 && Index < 32) Data = int32(uint32(Data) & ~(1u << uint32(Index)));
}
void UDeroreNodeHelperLibrary::ClearAllBits(int32& Data) { Data = 0; }
bool UDeroreNodeHelperLibrary::BitIsMarked(int32 Data, int32 Index) { return Index >= 0 && Index < 32 && IsSet(Data, Index); }
bool UDeroreNodeHelperLibrary::HasMarkedBit(int32 Data, int32 NumBits) {
    // Only NumBits 1..31 is checked. E.g. Data 8 with NumBits 3 masks to 0, so false.
    return NumBits > 0 && NumBits < 32 && (uint32(Data) & LowBits(NumBits)) != 0;
}
bool UDeroreNodeHelperLibrary::HasUnmarkedBit(int32 Data, int32 NumBits) { return HasClearBitToFind(Data, NumBits); }
int32 UDeroreNodeHelperLibrary::GetFirstUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits) {
    if (!HasClearBitToFind(Data, NumBits)) return -1;
    // A StartIdx outside 0..NumBits-1 restarts at 0, and the scan wraps. E.g. Data 11 (bits 0, 1,
    // 3), NumBits 4, StartIdx 3 tries 3, 0, 1 and returns 2.
    int32 Index = StartIdx >= 0 && StartIdx < NumBits ? StartIdx : 0;
    while (IsSet(Data, Index)) Index = (Index + 1) % NumBits;
    return Index;
}
int32 UDeroreNodeHelperLibrary::GetRandomUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits) {
    if (!HasClearBitToFind(Data, NumBits)) return -1;
    // An in-range StartIdx is tried first. After that it keeps drawing from
    // ScriptRandomIndexBelow(NumBits) until a clear bit comes up, so the number of draws is not
    // fixed.
    int32 Index = StartIdx >= 0 && StartIdx < NumBits ? StartIdx : ScriptRandomIndexBelow(NumBits);
    while (IsSet(Data, Index)) Index = ScriptRandomIndexBelow(NumBits);
    return Index;
}
int32 UDeroreNodeHelperLibrary::GetUnmarkedBit(int32 Data, int32 StartIdx, int32 NumBits, bool bRandom) {
    return bRandom ? GetRandomUnmarkedBit(Data, StartIdx, NumBits) : GetFirstUnmarkedBit(Data, StartIdx, NumBits);
}
FName UDeroreNodeHelperLibrary::GetEnumeratorName(UEnum* Enum, uint8 EnumeratorIndex) {
    // A null enum, or an index at or past NumNames, gives NAME_None without a lookup.
    if (Enum == nullptr || EnumeratorIndex >= Enum->NumNames()) return NAME_None;
    return Enum->GetNameByIndex(EnumeratorIndex);
}
FString UDeroreNodeHelperLibrary::GetEnumeratorUserFriendlyName(UEnum* Enum, uint8 EnumeratorIndex) {
    if (Enum == nullptr || EnumeratorIndex >= Enum->NumNames()) return FString();
    return Enum->GetShortNameByIndex(EnumeratorIndex);
}
uint8 UDeroreNodeHelperLibrary::GetValidIndex(UEnum* Enum, uint8 EnumeratorIndex) {
    if (Enum == nullptr || Enum->NumNames() == 0) return 0;
    // Clamps to the last enumerator, e.g. NumNames 4 and index 9 give 3.
    return EnumeratorIndex < Enum->NumNames() ? EnumeratorIndex : uint8(Enum->NumNames() - 1);
}

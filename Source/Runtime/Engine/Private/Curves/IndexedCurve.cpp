/*
 * Keeps the map from stable key handles to key indices that the curve types share. Handles draw
 * their numbers from one process-wide counter, so every new handle gets a number not used before.
 * The map is transient: it is filled lazily by giving new handles to unmapped indices. Derived
 * curves call RecordInsertedKey after inserting a key, so that existing handles keep pointing at
 * the same keys.
 */
#include "Curves/IndexedCurve.h"

#include "Misc/AssertionMacros.h"
#include "UObject/NativeClass.h"
#include "UObject/StructProperty.h"

// The map is transient bookkeeping: described so curves can carry it as a member, with no
// properties of its own to save.
IMPLEMENT_SCRIPT_STRUCT(FKeyHandleMap, u"/Script/Engine", SF_NoFlags) {}

IMPLEMENT_SCRIPT_STRUCT(FIndexedCurve, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"KeyHandlesToIndices", &FIndexedCurve::KeyHandlesToIndices, CPF_Transient);
}

namespace {
// Handles are process-local: one counter for every curve, never reset.
int32 GLastKeyHandleIndex = 0;
} // namespace

// The counter is incremented before use, so the first handle made has index 1.
FKeyHandle::FKeyHandle() : Index(++GLastKeyHandleIndex) {}

void FKeyHandleMap::ShiftIndicesFrom(int32 KeyIndex) {
    for (auto& Pair : KeyHandlesToIndices) {
        // Every index at or after the insert position moves up by one. For example, handles at 0,
        // 1 and 2 with an insert at 1 end at 0, 2 and 3, leaving 1 free for the new key.
        if (Pair.Value >= KeyIndex) ++Pair.Value;
    }
}

// The comparison ignores order: both maps need the same count, and each handle must map to the
// same index in the other.
bool FKeyHandleMap::operator==(const FKeyHandleMap& Other) const {
    if (KeyHandlesToIndices.Num() != Other.KeyHandlesToIndices.Num()) return false;
    for (const auto& Pair : KeyHandlesToIndices) {
        const int32* OtherIndex = Other.KeyHandlesToIndices.Find(Pair.Key);
        if (OtherIndex == nullptr || *OtherIndex != Pair.Value) return false;
    }
    return true;
}

bool FIndexedCurve::IsKeyHandleKnown(FKeyHandle Handle) const {
    EnsureKeyHandles();
    const int32* KeyIndex = KeyHandlesToIndices.Find(Handle);
    // A handle counts as known only if it maps to an index inside the current key count.
    return KeyIndex != nullptr && *KeyIndex >= 0 && *KeyIndex < GetNumKeys();
}

FKeyHandle FIndexedCurve::HandleForIndex(int32 KeyIndex) const {
    // This looks up by value. An index without a handle gets a new one, so repeated calls for the
    // same index return the same handle.
    if (const FKeyHandle* Found = KeyHandlesToIndices.FindKey(KeyIndex)) return *Found;
    const FKeyHandle Made;
    KeyHandlesToIndices.Add(Made, KeyIndex);
    return Made;
}

int32 FIndexedCurve::IndexOfHandle(FKeyHandle Handle) const {
    const int32* KeyIndex = KeyHandlesToIndices.Find(Handle);
    if (KeyIndex == nullptr) {
        // An unknown handle is a fatal error rather than a -1 result.
        LowLevelFatalError(__FILE__, __LINE__, u"Curve key handle %d is not known to this curve", Handle.Index);
    }
    return *KeyIndex;
}

void FIndexedCurve::EnsureKeyHandles() const {
    const int32 NumKeys = GetNumKeys();
    // Equal counts are taken to mean every index is mapped. Otherwise each unmapped index gets a
    // handle; entries past the key count are not removed.
    if (KeyHandlesToIndices.Num() == NumKeys) return;
    for (int32 KeyIndex = 0; KeyIndex < NumKeys; ++KeyIndex) {
        if (KeyHandlesToIndices.FindKey(KeyIndex) == nullptr) KeyHandlesToIndices.Add(FKeyHandle(), KeyIndex);
    }
}

FKeyHandle FIndexedCurve::RecordInsertedKey(int32 KeyIndex, FKeyHandle Handle) {
    // Shifting comes before adding, so the new handle's own index is not moved.
    KeyHandlesToIndices.ShiftIndicesFrom(KeyIndex);
    KeyHandlesToIndices.Add(Handle, KeyIndex);
    // This returns the handle mapped to KeyIndex, found by a value lookup.
    return HandleForIndex(KeyIndex);
}

// Stable identities of curve keys. A handle names one key for the life of the process while the
// key's index moves with insertions; handles come from one process-wide counter, are never
// reused and never saved. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/NativeStructOps.h"

struct FKeyHandle {
    // A fresh handle: the next value of the process-wide counter (the first is 1).
    FKeyHandle();

    bool operator==(const FKeyHandle& Other) const { return Index == Other.Index; }
    bool operator!=(const FKeyHandle& Other) const { return Index != Other.Index; }
    friend uint32 GetTypeHash(const FKeyHandle& Handle) { return uint32(Handle.Index); }

    int32 Index;
};

// Key handle -> the key's current index in the owning curve's key array.
struct FKeyHandleMap {
    void Add(FKeyHandle Handle, int32 KeyIndex) { KeyHandlesToIndices.Add(Handle, KeyIndex); }
    void Empty() { KeyHandlesToIndices.Empty(); }
    int32 Num() const { return KeyHandlesToIndices.Num(); }
    // Null when the handle is not in the map.
    const int32* Find(FKeyHandle Handle) const { return KeyHandlesToIndices.Find(Handle); }
    // The handle that maps to KeyIndex (a scan of the values), or null.
    const FKeyHandle* FindKey(int32 KeyIndex) const { return KeyHandlesToIndices.FindKey(KeyIndex); }
    // Moves every handle mapped at or after KeyIndex up by one: a key was inserted there.
    void ShiftIndicesFrom(int32 KeyIndex);

    // The same handles, each mapped to the same key index.
    bool operator==(const FKeyHandleMap& Other) const;

private:
    TMap<FKeyHandle, int32> KeyHandlesToIndices;
};
DECLARE_SCRIPT_STRUCT(FKeyHandleMap)

template <>
struct TStructOpsTypeTraits<FKeyHandleMap> : TStructOpsTypeTraitsBase {
    enum { WithIdenticalViaEquality = true };
};

// FIndexedCurve: the base of keyed curves. It gives every key a stable handle (KeyHandle.h) that
// survives insertions; the handle map is transient and rebuilt on demand after loading or
// copying. Value type; game thread.
#pragma once

#include "Curves/KeyHandle.h"

struct FIndexedCurve {
    virtual ~FIndexedCurve() = default;

    // The base holds no keys. Not pure: reflection constructs the base description's values.
    virtual int32 GetNumKeys() const { return 0; }
    // Makes sure every key has a handle, then whether Handle names one of the keys.
    virtual bool IsKeyHandleKnown(FKeyHandle Handle) const;

    // The handle of the key at KeyIndex; one is made on first request.
    FKeyHandle HandleForIndex(int32 KeyIndex) const;
    // The index of the key Handle names. Fatal for a handle that is not known: test
    // IsKeyHandleKnown first.
    int32 IndexOfHandle(FKeyHandle Handle) const;
    // Gives a handle to every key that has none when the map and the keys disagree in number.
    void EnsureKeyHandles() const;

    // Not saved. Mutable: handles are made lazily by const lookups.
    mutable FKeyHandleMap KeyHandlesToIndices;

protected:
    // Records a key inserted at KeyIndex: later keys' handles move up, Handle names the new key
    // (or a fresh handle when Handle ends up elsewhere). Answers the new key's handle.
    FKeyHandle RecordInsertedKey(int32 KeyIndex, FKeyHandle Handle);
};
DECLARE_SCRIPT_STRUCT(FIndexedCurve)

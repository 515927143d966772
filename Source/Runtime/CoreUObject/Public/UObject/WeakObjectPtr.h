// FWeakObjectPtr: a reference that neither keeps its target alive nor is followed by the
// collector; it stops resolving once the target is destroyed, even when a new object takes the
// same index. Copied bit for bit. Testing and resolving are lock-free and never allocate a
// serial number; only assignment does.
#pragma once

#include "CoreTypes.h"

class UObject;
class FArchive;

struct FWeakObjectPtr {
    FWeakObjectPtr() = default;
    FWeakObjectPtr(const UObject* Object) { AssignObject(Object); }
    FWeakObjectPtr& operator=(const UObject* Object) { AssignObject(Object); return *this; }

    // Null stores index -1 and serial 0; else the object's index and its serial number,
    // allocating one when the object has none.
    void AssignObject(const UObject* Object);
    void Reset() { ObjectIndex = -1; ObjectSerialNumber = 0; }

    // The target, or null when it is gone, unreachable, or pending kill (unless asked for).
    UObject* Get(bool bEvenIfPendingKill = false) const;
    // The target whatever its flags, or null when it is gone.
    UObject* GetEvenIfUnreachable() const;
    // bThreadsafeTest: only index and serial number are compared, not the target's flags.
    bool IsValid(bool bEvenIfPendingKill, bool bThreadsafeTest = false) const;
    bool IsValid() const { return IsValid(false, false); }
    // Whether a pointer that once held an object no longer does; a pointer never set is not.
    bool IsStale(bool bIncludingIfPendingKill = false, bool bThreadsafeTest = false) const;

    // Equal when index and serial match, or when both resolve to the same object (both null
    // included).
    bool operator==(const FWeakObjectPtr& Other) const;
    bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }
    // Compares with a temporary pointer to Object (which gives Object a serial number).
    bool EqualsObject(const UObject* Object) const;

    // The names the rest of the engine calls: Resolve is Get, IsStillValid is IsValid, IsExpired
    // is IsStale; ResolveEvenIfUnreachable ignores the target's flags.
    UObject* Resolve(bool bEvenIfPendingKill = false) const { return Get(bEvenIfPendingKill); }
    UObject* ResolveEvenIfUnreachable() const { return GetEvenIfUnreachable(); }
    bool IsStillValid(bool bEvenIfPendingKill = false, bool bThreadsafeTest = false) const {
        return IsValid(bEvenIfPendingKill, bThreadsafeTest);
    }
    bool IsExpired(bool bEvenIfPendingKill = false, bool bThreadsafeTest = false) const {
        return IsStale(bEvenIfPendingKill, bThreadsafeTest);
    }

    // The archive operator: the target (even if pending kill) goes through the archive's object
    // reference operator; a loading archive, or one that may replace references, re-points the
    // pointer at what comes back. A reference collector that may not replace references passes
    // weak pointers over, since they must not keep their targets alive.
    void SerializeReference(FArchive& Ar);

    int32 GetObjectIndex() const { return ObjectIndex; }
    int32 GetSerialNumber() const { return ObjectSerialNumber; }

private:
    bool SerialNumbersMatch() const;
    UObject* InternalGet(bool bEvenIfPendingKill) const;

    int32 ObjectIndex = -1;
    int32 ObjectSerialNumber = 0;
};

// Index and serial number: a pointer keeps its hash when its target dies (it then equals every
// other dead pointer, which a map tolerates as separate keys).
FORCEINLINE uint32 GetTypeHash(const FWeakObjectPtr& Ptr) {
    return uint32(Ptr.GetObjectIndex()) * 31u + uint32(Ptr.GetSerialNumber());
}

// What a delegate bound with CreateUObject / BindUObject / AddUObject holds: a weak pointer to
// the object, so a destroyed or pending-kill object is never called and the delegate counts as
// unbound. Objects are not shared-owned: the pinned object is only valid for the call, on the
// game thread, while no collection runs.
template <typename UserClass>
struct TObjectDelegateTarget {
    explicit TObjectDelegateTarget(const UserClass* Object) : Weak(Object) {}
    bool IsAlive() const { return Weak.IsValid(); }
    struct FPinned {
        UserClass* Object;
        UserClass* Get() const { return Object; }
    };
    FPinned Pin() const { return FPinned{static_cast<UserClass*>(Weak.Get())}; }

    FWeakObjectPtr Weak;
};

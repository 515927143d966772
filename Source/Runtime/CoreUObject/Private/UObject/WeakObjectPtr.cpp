/*
 * Holds a weak object reference as an array index plus a serial number. The reference resolves
 * only while the global serial number table still gives that index the same number. After that
 * check, the object's unreachable and pending-kill flags are examined. Get, IsValid and IsStale
 * all start from the serial comparison and differ only in how they treat the object's flags.
 */
#include "UObject/WeakObjectPtr.h"

#include "UObject/Object.h"
#include "UObject/UObjectArray.h"
#include "Serialization/Archive.h"

void FWeakObjectPtr::AssignObject(const UObject* Object) {
    if (Object == nullptr) {
        Reset();
        return;
    }
    // The unique ID doubles as the array index. The serial number table hands back that slot's
    // number, allocating one when the slot has none.
    ObjectIndex = Object->GetUniqueID();
    ObjectSerialNumber = GetSerialNumberTable().GetOrAllocateSerialNumber(ObjectIndex);
}

bool FWeakObjectPtr::SerialNumbersMatch() const {
    // A serial number of zero never matches, so a reference that was never assigned always
    // resolves to null.
    return ObjectSerialNumber != 0 && ObjectIndex >= 0 &&
           GetSerialNumberTable().GetSerialNumber(ObjectIndex) == ObjectSerialNumber;
}

UObject* FWeakObjectPtr::InternalGet(bool bEvenIfPendingKill) const {
    if (!SerialNumbersMatch()) return nullptr;
    UObject* Object = static_cast<UObject*>(GUObjectArray.IndexToObject(ObjectIndex));
    // Objects marked unreachable count as gone, even though their slot still matches.
    if (Object == nullptr || Object->HasAnyFlags(RF_Unreachable)) return nullptr;
    if (!bEvenIfPendingKill && Object->HasAnyFlags(RF_PendingKill)) return nullptr;
    return Object;
}

UObject* FWeakObjectPtr::Get(bool bEvenIfPendingKill) const { return InternalGet(bEvenIfPendingKill); }

UObject* FWeakObjectPtr::GetEvenIfUnreachable() const {
    if (!SerialNumbersMatch()) return nullptr;
    return static_cast<UObject*>(GUObjectArray.IndexToObject(ObjectIndex));
}

bool FWeakObjectPtr::IsValid(bool bEvenIfPendingKill, bool bThreadsafeTest) const {
    if (!SerialNumbersMatch()) return false;
    // The thread-safe test stops after the serial comparison and never reads the object.
    if (bThreadsafeTest) return true;
    const UObject* Object = static_cast<UObject*>(GUObjectArray.IndexToObject(ObjectIndex));
    if (Object == nullptr || Object->HasAnyFlags(RF_Unreachable)) return false;
    return Object->HasAnyFlags(RF_PendingKill) ? bEvenIfPendingKill : true;
}

bool FWeakObjectPtr::IsStale(bool bIncludingIfPendingKill, bool bThreadsafeTest) const {
    // A zero serial number counts as not stale, even though IsValid answers false for it.
    if (ObjectSerialNumber == 0) return false;
    if (ObjectIndex < 0 || GetSerialNumberTable().GetSerialNumber(ObjectIndex) != ObjectSerialNumber) return true;
    if (bThreadsafeTest) return false;
    const UObject* Object = static_cast<UObject*>(GUObjectArray.IndexToObject(ObjectIndex));
    if (Object == nullptr || Object->HasAnyFlags(RF_Unreachable)) return true;
    return Object->HasAnyFlags(RF_PendingKill) ? bIncludingIfPendingKill : false;
}

bool FWeakObjectPtr::operator==(const FWeakObjectPtr& Other) const {
    // Also equal when both sides resolve to the same object, which includes two references that
    // both resolve to null.
    return (ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber) ||
           Get() == Other.Get();
}

bool FWeakObjectPtr::EqualsObject(const UObject* Object) const { return *this == FWeakObjectPtr(Object); }

void FWeakObjectPtr::SerializeReference(FArchive& Ar) {
    // A reference collector that cannot replace references skips the pointer. A loading archive,
    // or one that may replace references, reassigns the pointer from whatever object comes back.
    // Get(true) includes pending-kill objects.
    const bool bMayReplace = Ar.ModifiesReferences();
    if (Ar.IsObjectReferenceCollector() && !bMayReplace) return;
    UObject* Object = Get(true);
    Ar.SerializeObject(Object);
    if (Ar.IsLoading() || bMayReplace) AssignObject(Object);
}

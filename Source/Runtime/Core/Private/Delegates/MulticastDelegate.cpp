/*
 * Keeps a multicast delegate's bound instances as owned pointers in InvocationList. While
 * InvocationListLockCount is above zero, removal only marks an entry. CompactInvocationList later
 * deletes marked or compactable entries and sets the next CompactionThreshold. Outside a lock,
 * removal deletes at once.
 */
#include "Delegates/MulticastDelegate.h"

// Every pointer still in the list is deleted, marked ones included, since marking frees nothing.
FMulticastDelegateBase::~FMulticastDelegateBase() {
    for (IDelegateInstance* Entry : InvocationList) delete Entry;
}

bool FMulticastDelegateBase::IsBound() const {
    for (const IDelegateInstance* Entry : InvocationList) {
        if (IsLiveEntry(Entry) && Entry->IsSafeToExecute()) return true;
    }
    return false;
}

bool FMulticastDelegateBase::IsBoundToObject(const void* Object) const {
    for (const IDelegateInstance* Entry : InvocationList) {
        if (IsLiveEntry(Entry) && Entry->HasSameObject(Object)) return true;
    }
    return false;
}

FDelegateHandle FMulticastDelegateBase::AddInstance(IDelegateInstance* Instance) {
    if (!Instance) return FDelegateHandle();
    InvocationList.Add(Instance);
    return Instance->GetHandle();
}

void FMulticastDelegateBase::RemoveEntry(int32 Index) {
    IDelegateInstance* Entry = InvocationList[Index];
    if (InvocationListLockCount > 0) {
        // A broadcast is walking the list, and the entry may be the one running: it is only
        // marked here, and destroyed by a later compaction.
        Entry->bRemovedFromList = true;
        return;
    }
    // RemoveAt keeps the order of the entries that remain.
    InvocationList.RemoveAt(Index);
    delete Entry;
}

// Only the first live match is removed; an invalid handle matches nothing and returns false.
bool FMulticastDelegateBase::Remove(FDelegateHandle Handle) {
    if (!Handle.IsValid()) return false;
    for (int32 Index = 0; Index < InvocationList.Num(); ++Index) {
        const IDelegateInstance* Entry = InvocationList[Index];
        if (IsLiveEntry(Entry) && Entry->GetHandle() == Handle) {
            RemoveEntry(Index);
            return true;
        }
    }
    return false;
}

int32 FMulticastDelegateBase::RemoveAll(const void* Object) {
    int32 Removed = 0;
    // The walk runs from the end, so removing at Index shifts only entries already checked.
    for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index) {
        const IDelegateInstance* Entry = InvocationList[Index];
        if (IsLiveEntry(Entry) && Entry->HasSameObject(Object)) {
            RemoveEntry(Index);
            ++Removed;
        }
    }
    return Removed;
}

void FMulticastDelegateBase::Clear() {
    // During a broadcast every non-null entry is only marked, and compaction deletes it later.
    if (InvocationListLockCount > 0) {
        for (IDelegateInstance* Entry : InvocationList) {
            if (Entry) Entry->bRemovedFromList = true;
        }
        return;
    }
    for (IDelegateInstance* Entry : InvocationList) delete Entry;
    InvocationList.Empty();
}

void FMulticastDelegateBase::CompactInvocationList() const {
    // RemoveAtSwap moves the last entry into Index, and because the walk runs backwards that entry
    // was already checked.
    for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index) {
        IDelegateInstance* Entry = InvocationList[Index];
        if (!IsLiveEntry(Entry) || Entry->IsCompactable()) {
            InvocationList.RemoveAtSwap(Index);
            delete Entry;
        }
    }
    // The threshold is twice the surviving count and at least 2: three survivors give 6, none give
    // 2.
    const int32 Twice = 2 * InvocationList.Num();
    CompactionThreshold = Twice > 2 ? Twice : 2;
}

void FMulticastDelegateBase::TakeEntriesFrom(FMulticastDelegateBase& Other) {
    // Entries already held are deleted before Other's are moved in, and Other's threshold goes
    // back to 2.
    for (IDelegateInstance* Entry : InvocationList) delete Entry;
    InvocationList = std::move(Other.InvocationList);
    CompactionThreshold = Other.CompactionThreshold;
    Other.CompactionThreshold = 2;
}

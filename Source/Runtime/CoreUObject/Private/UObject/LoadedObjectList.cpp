#include "UObject/LoadedObjectList.h"

#include "Containers/Array.h"
#include "Containers/Set.h"
#include "UObject/ObjectInitializer.h"

namespace LoadedObjectListDetail {

// Which objects the list holds. It covers the list's first IndexedNum entries, the last of
// which was IndexedLast; the list is only ever grown at its end, drained or trimmed, so when
// that entry still stands at the same place the record is current up to it, and when it does
// not the list was changed underneath and the record is rebuilt from the list.
struct FLoadedObjectMembership {
    const TArray<UObject*>* List = nullptr;
    TSet<UObject*> Members;
    int32 IndexedNum = 0;
    UObject* IndexedLast = nullptr;

    void CatchUp(const TArray<UObject*>& InList) {
        const bool bCurrent = List == &InList && IndexedNum <= InList.Num() &&
                              (IndexedNum == 0 || InList[IndexedNum - 1] == IndexedLast);
        if (!bCurrent) {
            List = &InList;
            Members.Reset();
            IndexedNum = 0;
        }
        for (; IndexedNum < InList.Num(); ++IndexedNum) Members.Add(InList[IndexedNum]);
        IndexedLast = IndexedNum > 0 ? InList[IndexedNum - 1] : nullptr;
    }
};

thread_local FLoadedObjectMembership GLoadedObjectMembership;

} // namespace LoadedObjectListDetail

void AddLoadedObjectOnce(UObject* Object) {
    using namespace LoadedObjectListDetail;
    TArray<UObject*>& List = FObjectThreadContext::Get().LoadedObjects;
    FLoadedObjectMembership& Membership = GLoadedObjectMembership;
    Membership.CatchUp(List);
    if (Membership.Members.Contains(Object)) {
        // The record can be stale only when the list was edited in its middle. Claimed members
        // are rare (each export is created once), so each claim is confirmed against the list:
        // an object is never left out because of a stale record.
        if (List.Contains(Object)) return;
        Membership.List = nullptr;
        Membership.CatchUp(List);
    }
    List.Add(Object);
    Membership.Members.Add(Object);
    Membership.IndexedNum = List.Num();
    Membership.IndexedLast = Object;
}

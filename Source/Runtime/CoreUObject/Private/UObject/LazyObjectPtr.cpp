/*
 * Resolves an object through a persistent id and keeps a weak pointer to it as a cache. Assignment
 * records the object's id (created if it has none), the object and the current global tag. Get
 * returns the cached object while it lives; otherwise it searches the id table again only if the
 * global tag has moved since the last search. InvalidateTag advances that tag, so a failed lookup
 * is retried once per advance rather than on every call.
 */
#include "UObject/LazyObjectPtr.h"

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UniqueObjectIdTable.h"

#include <atomic>

namespace LazyObjectPtrDetail {
// Advanced from the loading thread as well as read on the game thread.
std::atomic<int32> GLazyObjectPtrTag{0};
} // namespace LazyObjectPtrDetail

static_assert(sizeof(FLazyObjectPtr) == 28 && alignof(FLazyObjectPtr) == 4,
              "the lazy property's value is weak pointer, tag and id in 28 bytes");

FLazyObjectPtr& FLazyObjectPtr::operator=(UObject* Object) {
    if (Object == nullptr) {
        Reset();
        return *this;
    }
    ObjectId = FUniqueObjectIdTable::Get().GetOrCreateObjectId(Object);
    WeakPtr = Object;
    TagAtLastTest = GetCurrentTag();
    return *this;
}

UObject* FLazyObjectPtr::Get() {
    if (UObject* Held = WeakPtr.Get()) return Held;
    const int32 Current = GetCurrentTag();
    // Example: a failed search recorded tag 3 and the tag is still 3, so null comes back with no
    // table search; after one InvalidateTag the tag is 4, so the id is searched again and 4 is
    // recorded.
    if (TagAtLastTest == Current || !ObjectId.IsValid()) return nullptr;
    UObject* Found = FUniqueObjectIdTable::Get().FindObjectById(ObjectId);
    WeakPtr = Found;
    TagAtLastTest = Current;
    return WeakPtr.Get();
}

void FLazyObjectPtr::Reset() {
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectId = FGuid();
}

void FLazyObjectPtr::SetUniqueID(const FGuid& Id) {
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectId = Id;
}

int32 FLazyObjectPtr::GetCurrentTag() { return LazyObjectPtrDetail::GLazyObjectPtrTag.load(std::memory_order_relaxed); }

void FLazyObjectPtr::InvalidateTag() { LazyObjectPtrDetail::GLazyObjectPtrTag.fetch_add(1, std::memory_order_relaxed); }

bool FLazyObjectPtr::ObjectFits(const UObject* Object, const UClass* Class) {
    return Object != nullptr && Class != nullptr && Object->GetClass()->DerivesFrom(Class);
}

// Lazy object pointers: a reference to an object by its unique object id (UniqueObjectIdTable.h),
// which survives saving and loading, plus a weak pointer that caches the object last found.
// Neither part keeps the object alive. Game thread (resolving looks the id up).
#pragma once

#include "CoreTypes.h"
#include "Misc/Guid.h"
#include "UObject/WeakObjectPtr.h"

class UObject;
class UClass;

class FLazyObjectPtr {
public:
    // The empty pointer: weak index -1, serial 0, tag 0, zero id.
    FLazyObjectPtr() { WeakPtr.Reset(); }
    // Points at Object: its unique id (created on demand, which marks its package modified), a
    // weak pointer to it and the current lazy tag; null gives the empty pointer.
    explicit FLazyObjectPtr(UObject* Object) { *this = Object; }
    FLazyObjectPtr& operator=(UObject* Object);

    // The object still held by the weak pointer; else, when the lazy tag moved since the last
    // try and the id is valid, the object carrying the id (remembered with the new tag); else null.
    UObject* Get();
    // Empty pointer.
    void Reset();
    // Refers to Id only: the weak pointer is reset and the tag cleared, so the next Get looks it up.
    void SetUniqueID(const FGuid& Id);

    const FGuid& GetUniqueID() const { return ObjectId; }
    const FWeakObjectPtr& GetWeakPtr() const { return WeakPtr; }
    int32 GetTag() const { return TagAtLastTest; }

    // The global lazy tag: it advances whenever ids may have become resolvable (an object
    // received an id while loading), so that pointers that missed their object try again.
    static int32 GetCurrentTag();
    static void InvalidateTag();

    // Whether Object is of Class or derives from it (false for null); what the typed form checks.
    static bool ObjectFits(const UObject* Object, const UClass* Class);

private:
    // Stored layout (the lazy property's value, 28 bytes, 4-aligned): weak pointer, tag, id.
    FWeakObjectPtr WeakPtr;
    int32 TagAtLastTest = 0;
    FGuid ObjectId;
};

// A lazy pointer whose object is expected to be a T (the lazy property's class); Get answers
// null for an object of another class.
template <typename T>
class TLazyObjectPtr : public FLazyObjectPtr {
public:
    TLazyObjectPtr() = default;
    explicit TLazyObjectPtr(T* Object) : FLazyObjectPtr(Object) {}
    TLazyObjectPtr& operator=(T* Object) {
        FLazyObjectPtr::operator=(Object);
        return *this;
    }
    T* Get() {
        UObject* Object = FLazyObjectPtr::Get();
        return ObjectFits(Object, T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
    }
};

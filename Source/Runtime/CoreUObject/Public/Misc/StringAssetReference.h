// Soft references to assets by long path: FStringAssetReference holds the object's path text;
// FAssetPtr adds a weak pointer to the object it designated when last resolved. Neither keeps
// its object alive. Game thread (resolving looks objects up).
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

class FStringAssetReference {
public:
    FStringAssetReference() = default;
    explicit FStringAssetReference(const FString& InPath) : AssetLongPathname(InPath) {}
    // The object's path text; empty for null.
    explicit FStringAssetReference(const UObject* Object);

    const FString& ToString() const { return AssetLongPathname; }
    void SetPath(const FString& InPath) { AssetLongPathname = InPath; }
    bool IsValid() const { return !AssetLongPathname.IsEmpty(); }
    void Reset() { AssetLongPathname.Empty(); }

    // The object of the path, any class, following redirectors to their destination. Null for
    // an empty path, when nothing has the path, and while lookups are forbidden (garbage
    // collection on the game thread).
    UObject* ResolveObject() const;

    bool operator==(const FStringAssetReference& Other) const { return AssetLongPathname == Other.AssetLongPathname; }
    bool operator!=(const FStringAssetReference& Other) const { return !(*this == Other); }

    FString AssetLongPathname;
};

// A soft reference whose path names a class.
class FStringClassReference : public FStringAssetReference {
public:
    using FStringAssetReference::FStringAssetReference;
};

class FAssetPtr {
public:
    FAssetPtr() = default;
    // Points at Object: its path, a weak pointer to it and the current global tag; a null
    // object gives the empty pointer (no path, tag 0).
    explicit FAssetPtr(const UObject* Object);
    explicit FAssetPtr(const FStringAssetReference& InReference) : Reference(InReference) {}

    // The object still held by the weak pointer; else, when the global tag moved since the last
    // try and the path is set, the path resolved again (remembered with the new tag); else null.
    UObject* Get();
    // Empty path, weak index -1, serial 0, tag 0.
    void Reset();

    const FStringAssetReference& GetUniqueID() const { return Reference; }
    const FWeakObjectPtr& GetWeakPtr() const { return WeakPtr; }
    int32 GetTag() const { return TagAtLastTest; }

    // The global tag: object serialization advances it each time a loading archive has
    // serialized an object, so pointers that missed their object try their path again only
    // after something new may have been loaded.
    static int32 GetCurrentTag();
    static void InvalidateTag();

private:
    FWeakObjectPtr WeakPtr;
    int32 TagAtLastTest = 0;
    FStringAssetReference Reference;
};

/*
 * Keeps the global lookup tables for registered objects: buckets keyed by name, a multimap keyed
 * by name and outer, sets of inners per outer, sets of objects per class, and the direct
 * subclasses of each class along with the super each was entered under. HashObject and
 * UnhashObject must come in pairs with the same name, outer and class, because every key is
 * computed again from those fields. The find and collect functions read the tables under one
 * critical section. The lock is skipped while the game thread is collecting garbage. Candidates
 * are filtered by name, excluded flags, class, outer and, for outerless lookups, by full path.
 */
#include "UObject/UObjectHash.h"

#include "Containers/Map.h"
#include "HAL/CriticalSection.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/UObjectArray.h"

// Both find entry points raise a fatal error when this is set on the game thread.
bool GIsGarbageCollecting = false;

bool IsInLoadingWork() { return IsInAsyncLoadingWork(); }

// Objects sharing one 20-bit name key. The first object avoids a set for the common case of a
// unique name; once a second member arrives the set holds every member, the first included.
struct FHashBucket {
    UObjectBase* First = nullptr;
    TSet<UObjectBase*>* Set = nullptr;
};

class FObjectHashTables {
public:
    // One instance built on first use and shared by every caller.
    static FObjectHashTables& Get() {
        static FObjectHashTables Tables;
        return Tables;
    }
    ~FObjectHashTables() {
        // Bucket sets are allocated on the heap by AddToBucket and are owned by the table.
        for (auto& Pair : Hash) delete Pair.Value.Set;
    }

    FCriticalSection Lock;
    TMap<int32, FHashBucket> Hash;
    // Lets a find under a known outer scan a single key. Different name and outer pairs can share
    // a key, so every hit is compared field by field.
    TMultiMap<int32, UObjectBase*> HashOuter;
    // Top-level objects are filed under a null outer key.
    TMap<UObjectBase*, TSet<UObjectBase*>> ObjectOuterMap;
    TMap<UClass*, TSet<UObjectBase*>> ClassToObjectListMap;
    TMap<UClass*, TSet<UClass*>> ClassToChildListMap;
    // The super each class was entered under, so that leaving needs no look at the class part.
    TMap<UObjectBase*, UClass*> ChildToSuperMap;

    static FORCEINLINE UObjectBase* OuterOf(const UObjectBase* Object) { return Object->Outer; }
    static FORCEINLINE UClass* ClassOf(const UObjectBase* Object) { return Object->Class; }
};

namespace UObjectHashDetail {
// XORs the comparison index with the number and keeps the low 20 bits, so distinct names can share
// a bucket. For example, index 5 with number 1 gives key 4, the same as index 4 with number 0.
// Finds therefore compare the full FName.
FORCEINLINE int32 NameKey(FName Name) { return (Name.GetComparisonIndex() ^ Name.GetNumber()) & 0xFFFFF; }
FORCEINLINE int32 OuterKey(FName Name, const UObjectBase* Outer) {
    // Object memory is 16-byte aligned, so the address is shifted right by 4 to drop bits that are
    // always zero before mixing it in.
    return (Name.GetComparisonIndex() ^ Name.GetNumber() ^ int32(UPTRINT(Outer) >> 4)) & 0xFFFFF;
}

// The collector holds the lock while it runs on the game thread; its own table work must not
// take it again from another code path's point of view.
FORCEINLINE bool ShouldLock() { return !(GIsGarbageCollecting && IsOnGameThread()); }

struct FHashScopeLock {
    bool bLocked;
    // Whether to lock is decided once, at construction, and the destructor unlocks only if this
    // scope locked.
    FHashScopeLock() : bLocked(ShouldLock()) {
        if (bLocked) FObjectHashTables::Get().Lock.Lock();
    }
    ~FHashScopeLock() {
        if (bLocked) FObjectHashTables::Get().Lock.Unlock();
    }
};

// Entries are read through the base record only: another thread may be constructing or
// destroying an entry, whose dynamic type is then the base's.
FORCEINLINE bool PassesClass(const UObjectBase* Object, const UClass* Class, bool bExactClass) {
    // A null class accepts every object. Otherwise the match is either exact or includes
    // subclasses.
    if (Class == nullptr) return true;
    return bExactClass ? Object->GetClass() == Class : Object->GetClass()->IsChildOf(Class);
}

FORCEINLINE bool HasAnyOf(const UObjectBase* Object, EObjectFlags Flags) { return (Object->GetFlags() & Flags) != 0; }

void AddToBucket(FHashBucket& Bucket, UObjectBase* Object) {
    // A bucket holds either a single First or a heap set. When a second member arrives, the set is
    // created and holds both members.
    if (Bucket.Set) {
        Bucket.Set->Add(Object);
    } else if (Bucket.First) {
        Bucket.Set = new TSet<UObjectBase*>();
        Bucket.Set->Add(Bucket.First);
        Bucket.Set->Add(Object);
    } else {
        Bucket.First = Object;
    }
}

// Answers whether the bucket is now empty.
bool RemoveFromBucket(FHashBucket& Bucket, UObjectBase* Object) {
    if (Bucket.Set) {
        Bucket.Set->Remove(Object);
        // When the set shrinks to one member, or none, that member, or null, becomes First and the
        // set is freed. When First leaves a larger set, any remaining member takes its place.
        if (Bucket.Set->Num() <= 1) {
            UObjectBase* Remaining = nullptr;
            for (UObjectBase* Member : *Bucket.Set) Remaining = Member;
            Bucket.First = Remaining;
            delete Bucket.Set;
            Bucket.Set = nullptr;
        } else if (Bucket.First == Object) {
            for (UObjectBase* Member : *Bucket.Set) {
                Bucket.First = Member;
                break;
            }
        }
    } else if (Bucket.First == Object) {
        Bucket.First = nullptr;
    }
    return Bucket.First == nullptr && Bucket.Set == nullptr;
}

template <typename KeyType, typename ValueType>
void RemoveFromSetMap(TMap<KeyType, TSet<ValueType>>& Map, KeyType Key, ValueType Value) {
    if (TSet<ValueType>* Set = Map.Find(Key)) {
        Set->Remove(Value);
        // An empty set is removed so the key doesn't stay in the map.
        if (Set->Num() == 0) Map.Remove(Key);
    }
}

bool IsClassObject(const UObjectBase* Object) {
    // A class's class is the class of classes, which is its own class.
    const UClass* Class = Object->GetClass();
    return Class != nullptr && Class->GetClass() == Class;
}
} // namespace UObjectHashDetail

using namespace UObjectHashDetail;

// Manual lock and unlock; each LockObjectHashTables call must be matched by
// UnlockObjectHashTables.
void LockObjectHashTables() { FObjectHashTables::Get().Lock.Lock(); }
void UnlockObjectHashTables() { FObjectHashTables::Get().Lock.Unlock(); }

void HashObject(UObjectBase* Object, bool bReadSuper) {
    const FName Name = Object->GetFName();
    // Objects named None are never hashed. The destructor relies on this when it renames an object
    // to None.
    if (Name == NAME_None) return;
    FObjectHashTables& T = FObjectHashTables::Get();
    FHashScopeLock ScopeLock;
    AddToBucket(T.Hash.FindOrAdd(NameKey(Name)), Object);
    UObjectBase* Outer = FObjectHashTables::OuterOf(Object);
    T.HashOuter.Add(OuterKey(Name, Outer), Object);
    T.ObjectOuterMap.FindOrAdd(Outer).Add(Object);
    UClass* Class = FObjectHashTables::ClassOf(Object);
    T.ClassToObjectListMap.FindOrAdd(Class).Add(Object);
    // A class-to-child entry is made only on request, and only for a class that has a super. The
    // super is recorded so the entry can be removed later.
    if (bReadSuper && IsClassObject(Object)) {
        UClass* AsClass = static_cast<UClass*>(Object);
        if (UClass* Super = AsClass->GetSuperClass()) {
            T.ClassToChildListMap.FindOrAdd(Super).Add(AsClass);
            T.ChildToSuperMap.Add(Object, Super);
        }
    }
}

// Recomputes the keys from the current name, outer and class, so these must still match what
// HashObject saw.
void UnhashObject(UObjectBase* Object) {
    const FName Name = Object->GetFName();
    if (Name == NAME_None) return;
    FObjectHashTables& T = FObjectHashTables::Get();
    FHashScopeLock ScopeLock;
    const int32 Key = NameKey(Name);
    if (FHashBucket* Bucket = T.Hash.Find(Key)) {
        if (RemoveFromBucket(*Bucket, Object)) T.Hash.Remove(Key);
    }
    UObjectBase* Outer = FObjectHashTables::OuterOf(Object);
    T.HashOuter.RemoveSingle(OuterKey(Name, Outer), Object);
    RemoveFromSetMap(T.ObjectOuterMap, Outer, Object);
    RemoveFromSetMap(T.ClassToObjectListMap, FObjectHashTables::ClassOf(Object), Object);
    // Uses the recorded super, so the class record itself is not read while the object is being
    // removed.
    if (UClass** Super = T.ChildToSuperMap.Find(Object)) {
        RemoveFromSetMap(T.ClassToChildListMap, *Super, reinterpret_cast<UClass*>(Object));
        T.ChildToSuperMap.Remove(Object);
    }
}

namespace UObjectHashDetail {
// Builds the object's full path and compares its tail without regard to case.
bool PathEndsWith(const UObjectBaseUtility* Object, const FString& Tail) {
    FString Path;
    UObjectBaseUtility::AppendPathName(Object, nullptr, Path);
    return Path.EndsWith(Tail, ESearchCase::IgnoreCase);
}
} // namespace UObjectHashDetail

// With an outer, only that outer's key is scanned, and the first match wins. Without an outer, the
// text is split at the last ':' or '.' to get the short name, and that name's bucket is searched.
// A candidate must then have a full path ending in the whole text. For example, for Pkg.Actor:Mesh
// the bucket for Mesh is searched, and a hit's path must end in Pkg.Actor:Mesh.
UObject* FindObjectInHashTables(const UClass* Class, const UObject* InOuter, FName InName, bool bExactClass,
                                bool bAnyPackage, EObjectFlags ExclusiveFlags) {
    FObjectHashTables& T = FObjectHashTables::Get();
    if (InOuter != nullptr) {
        FHashScopeLock ScopeLock;
        const UObjectBase* Outer = InOuter;
        UObject* Found = nullptr;
        T.HashOuter.VisitKey(OuterKey(InName, Outer), [&](const TPair<int32, UObjectBase*>& Pair) {
            const UObjectBase* Object = Pair.Value;
            if (Object->GetFName() == InName && !HasAnyOf(Object, ExclusiveFlags) && Object->GetOuter() == InOuter &&
                PassesClass(Object, Class, bExactClass)) {
                Found = (UObject*)Object;
                // Returning false ends the visit early.
                return false;
            }
            return true;
        });
        return Found;
    }

    const FString FullText = InName.ToString();
    FName ShortName = InName;
    int32 Split = INDEX_NONE;
    // The scan runs from the end so the split falls at the last separator.
    for (int32 i = FullText.Len() - 1; i >= 0; --i) {
        if (FullText[i] == u':' || FullText[i] == u'.') {
            Split = i;
            break;
        }
    }
    if (Split != INDEX_NONE) ShortName = FName(*FullText.Mid(Split + 1));

    FHashScopeLock ScopeLock;
    FHashBucket* Bucket = T.Hash.Find(NameKey(ShortName));
    if (Bucket == nullptr) return nullptr;
    auto Accept = [&](UObjectBase* Candidate) {
        const UObjectBase* Object = Candidate;
        // Without bAnyPackage, only outerless objects can match.
        return Object->GetFName() == ShortName && !HasAnyOf(Object, ExclusiveFlags) &&
               (bAnyPackage || Object->GetOuter() == nullptr) && PassesClass(Object, Class, bExactClass) &&
               PathEndsWith(static_cast<const UObjectBaseUtility*>(Object), FullText);
    };
    // When a set exists it holds every member, First included, so First is not checked separately.
    if (Bucket->Set) {
        for (UObjectBase* Candidate : *Bucket->Set) {
            if (Accept(Candidate)) return static_cast<UObject*>(Candidate);
        }
    } else if (Bucket->First && Accept(Bucket->First)) {
        return static_cast<UObject*>(Bucket->First);
    }
    return nullptr;
}

UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool bExactClass, bool bAnyPackage,
                              EObjectFlags ExclusiveFlags) {
    if (GIsGarbageCollecting && IsOnGameThread()) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"Illegal call to StaticFindObjectFast() while serializing object data or garbage collecting!");
    }
    // Objects still being loaded stay hidden from finds made outside loading work.
    if (!IsInLoadingWork()) ExclusiveFlags |= RF_AsyncLoading;
    return FindObjectInHashTables(Class, InOuter, InName, bExactClass, bAnyPackage, ExclusiveFlags);
}

// Searches the name's bucket for an object whose full path equals PathName exactly, without regard
// to case.
UObject* FindObjectByNameAndPath(const UClass* Class, FName Name, const TCHAR* PathName, bool bExactClass,
                                 EObjectFlags ExclusiveFlags) {
    FObjectHashTables& T = FObjectHashTables::Get();
    FHashScopeLock ScopeLock;
    FHashBucket* Bucket = T.Hash.Find(NameKey(Name));
    if (Bucket == nullptr) return nullptr;
    auto Accept = [&](UObjectBase* Candidate) {
        const UObjectBase* Object = Candidate;
        if (Object->GetFName() != Name || HasAnyOf(Object, ExclusiveFlags) || !PassesClass(Object, Class, bExactClass))
            return false;
        FString Path;
        UObjectBaseUtility::AppendPathName(static_cast<const UObjectBaseUtility*>(Object), nullptr, Path);
        return Path.Equals(PathName, ESearchCase::IgnoreCase);
    };
    if (Bucket->Set) {
        for (UObjectBase* Candidate : *Bucket->Set) {
            if (Accept(Candidate)) return static_cast<UObject*>(Candidate);
        }
    } else if (Bucket->First && Accept(Bucket->First)) {
        return static_cast<UObject*>(Bucket->First);
    }
    return nullptr;
}

namespace UObjectHashDetail {
EObjectFlags CollectionExclusions(EObjectFlags Additional) {
    // Unreachable objects are always excluded.
    EObjectFlags Flags = Additional | RF_Unreachable;
    if (!IsInLoadingWork()) Flags |= RF_AsyncLoading;
    return Flags;
}

// Walks the recorded subclasses depth first. The Results check keeps each class from being visited
// twice. Only classes hashed with bReadSuper set are recorded.
void CollectDerivedClassesLocked(FObjectHashTables& T, UClass* Class, TSet<UClass*>& Results) {
    if (const TSet<UClass*>* Children = T.ClassToChildListMap.Find(Class)) {
        for (UClass* Child : *Children) {
            if (!Results.Contains(Child)) {
                Results.Add(Child);
                CollectDerivedClassesLocked(T, Child, Results);
            }
        }
    }
}
} // namespace UObjectHashDetail

void CollectDerivedClasses(UClass* Class, TSet<UClass*>& Results) {
    FHashScopeLock ScopeLock;
    CollectDerivedClassesLocked(FObjectHashTables::Get(), Class, Results);
}

// The class itself is always included. The lock is held for the whole walk, so the tables cannot
// change partway through.
void CollectObjectsOfClass(UClass* Class, TArray<UObject*>& Results, bool bIncludeDerivedClasses,
                           EObjectFlags AdditionalExcludeFlags) {
    const EObjectFlags Exclude = CollectionExclusions(AdditionalExcludeFlags);
    FObjectHashTables& T = FObjectHashTables::Get();
    TSet<UClass*> Classes;
    Classes.Add(Class);
    FHashScopeLock ScopeLock;
    if (bIncludeDerivedClasses) CollectDerivedClassesLocked(T, Class, Classes);
    for (UClass* Each : Classes) {
        if (const TSet<UObjectBase*>* Objects = T.ClassToObjectListMap.Find(Each)) {
            for (UObjectBase* Object : *Objects) {
                if (!static_cast<UObjectBaseUtility*>(Object)->HasAnyFlags(Exclude)) Results.Add(static_cast<UObject*>(Object));
            }
        }
    }
}

void CollectObjectsWithOuter(const UObjectBase* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects,
                             EObjectFlags AdditionalExcludeFlags) {
    const EObjectFlags Exclude = CollectionExclusions(AdditionalExcludeFlags);
    FObjectHashTables& T = FObjectHashTables::Get();
    FHashScopeLock ScopeLock;
    auto AppendInners = [&](const UObjectBase* Of) {
        if (const TSet<UObjectBase*>* Inners = T.ObjectOuterMap.Find(const_cast<UObjectBase*>(Of))) {
            for (UObjectBase* Object : *Inners) {
                if (!static_cast<UObjectBaseUtility*>(Object)->HasAnyFlags(Exclude)) Results.Add(static_cast<UObject*>(Object));
            }
        }
    };
    // Results may already hold entries. Only the entries appended from GenerationStart onward are
    // expanded. For example, if Outer holds A and B, and A holds C: the first pass adds A and B,
    // the next adds C, and the one after adds nothing, which stops the loop. Excluded objects are
    // never added, so their inners are never reached.
    int32 GenerationStart = Results.Num();
    AppendInners(Outer);
    if (!bIncludeNestedObjects) return;
    // Each pass expands exactly the objects the previous pass added.
    while (GenerationStart < Results.Num()) {
        const int32 GenerationEnd = Results.Num();
        for (int32 i = GenerationStart; i < GenerationEnd; ++i) AppendInners(Results[i]);
        GenerationStart = GenerationEnd;
    }
}

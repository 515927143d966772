// Annotations: per-object facts kept beside the object record instead of in it.
// - FSparseObjectAnnotation: a map for when few objects carry a value, with a one-entry cache.
//   No lock: one instance must not be used from two threads at once.
// - FDenseObjectAnnotation: an array by internal index for when most objects carry one; locked,
//   any thread.
// A value equal to T() means "no annotation" and is never stored. An auto-removing instance
// drops the entry of every destroyed object; it is a delete listener of the object array only
// while it holds entries, so unused annotations cost object destruction nothing.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "HAL/CriticalSection.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"

template <typename T, bool bAutoRemove>
class FSparseObjectAnnotation : public FUObjectArray::FUObjectDeleteListener {
public:
    FSparseObjectAnnotation() = default;
    ~FSparseObjectAnnotation() override { RemoveAll(); }
    FSparseObjectAnnotation(const FSparseObjectAnnotation&) = delete;
    FSparseObjectAnnotation& operator=(const FSparseObjectAnnotation&) = delete;

    T Get(const UObjectBase* Object) {
        if (Object != CachedObject) {
            const T* Found = Entries.Find(Object);
            CachedObject = Object;
            CachedValue = Found ? *Found : T();
        }
        return CachedValue;
    }

    // Adding the default value removes the entry.
    void Add(const UObjectBase* Object, const T& Value) {
        if (Value == T()) {
            Remove(Object);
            return;
        }
        if (bAutoRemove && Entries.Num() == 0) GUObjectArray.AddDeleteListener(this);
        Entries.Add(Object, Value);
        CachedObject = Object;
        CachedValue = Value;
    }

    void Remove(const UObjectBase* Object) {
        CachedObject = Object;
        CachedValue = T();
        const int32 Before = Entries.Num();
        Entries.Remove(Object);
        if (bAutoRemove && Before > 0 && Entries.Num() == 0) GUObjectArray.RemoveDeleteListener(this);
    }

    void RemoveAll() {
        CachedObject = nullptr;
        CachedValue = T();
        const bool bHadEntries = Entries.Num() > 0;
        Entries.Empty();
        if (bAutoRemove && bHadEntries) GUObjectArray.RemoveDeleteListener(this);
    }

    void OnObjectDeleted(const UObjectBase* Object, int32) override { Remove(Object); }

    int32 Num() const { return Entries.Num(); }
    // For whole-annotation walks (object marks); changes go through Add/Remove afterwards.
    const TMap<const UObjectBase*, T>& GetEntries() const { return Entries; }

private:
    TMap<const UObjectBase*, T> Entries;
    const UObjectBase* CachedObject = nullptr;
    T CachedValue = T();
};

template <typename T, bool bAutoRemove>
class FDenseObjectAnnotation : public FUObjectArray::FUObjectDeleteListener {
public:
    FDenseObjectAnnotation() {
        if (bAutoRemove) GUObjectArray.AddDeleteListener(this);
    }
    ~FDenseObjectAnnotation() override {
        if (bAutoRemove) GUObjectArray.RemoveDeleteListener(this);
        FScopeLock ScopeLock(&Lock);
        Entries.Empty();
    }
    FDenseObjectAnnotation(const FDenseObjectAnnotation&) = delete;
    FDenseObjectAnnotation& operator=(const FDenseObjectAnnotation&) = delete;

    T Get(const UObjectBase* Object) {
        FScopeLock ScopeLock(&Lock);
        const int32 Index = Object->GetUniqueID();
        return (Index >= 0 && Index < Entries.Num()) ? Entries[Index] : T();
    }

    void Add(const UObjectBase* Object, const T& Value) {
        FScopeLock ScopeLock(&Lock);
        const int32 Index = Object->GetUniqueID();
        check(Index >= 0);
        while (Entries.Num() <= Index) Entries.Add(T());
        Entries[Index] = Value;
    }

    void Remove(const UObjectBase* Object) { ResetIndex(Object->GetUniqueID()); }
    void OnObjectDeleted(const UObjectBase*, int32 Index) override { ResetIndex(Index); }

private:
    void ResetIndex(int32 Index) {
        FScopeLock ScopeLock(&Lock);
        if (Index >= 0 && Index < Entries.Num()) Entries[Index] = T();
    }

    TArray<T> Entries;
    FCriticalSection Lock;
};

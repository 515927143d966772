/*
 * Keeps a process-wide two-way map between objects and GUIDs, with a one-entry cache of the last
 * lookup. While at least one object has an id, the table is registered as a delete listener on
 * GUObjectArray, and OnObjectDeleted removes the deleted object's entry. Every change goes through
 * SetObjectId or RemoveObjectId, which keep both maps and the cache in step.
 */
#include "UObject/UniqueObjectIdTable.h"

#include "Misc/Crc.h"
#include "UObject/Object.h"

uint32 GetTypeHash(const FUniqueObjectIdTable::FIdKey& Key) {
    const uint32 Words[4] = {Key.Id.A, Key.Id.B, Key.Id.C, Key.Id.D};
    // Hashes the four 32-bit parts of the id together with CRC32.
    return FCrc::MemoryCrc32(Words, int32(sizeof(Words)));
}

FUniqueObjectIdTable& FUniqueObjectIdTable::Get() {
    // A function-local static, created on first use.
    static FUniqueObjectIdTable Table;
    return Table;
}

FUniqueObjectIdTable::~FUniqueObjectIdTable() { RemoveAllObjectIds(); }

// bWasEmpty is the state captured before the caller's change, so registration flips only on the
// empty to non-empty edge and back.
void FUniqueObjectIdTable::UpdateListener(bool bWasEmpty) {
    // Registered exactly while some object has an id, so destruction pays nothing otherwise.
    const bool bEmpty = ObjectToId.Num() == 0;
    if (bWasEmpty && !bEmpty && !bListening) {
        GUObjectArray.AddDeleteListener(this);
        bListening = true;
    } else if (!bWasEmpty && bEmpty && bListening) {
        GUObjectArray.RemoveDeleteListener(this);
        bListening = false;
    }
}

FGuid FUniqueObjectIdTable::GetObjectId(const UObjectBase* Object) {
    // A null object never hits the cache. A miss is cached too, as an invalid id.
    if (Object == CachedObject && Object) return CachedId;
    const FGuid* Found = ObjectToId.Find(Object);
    CachedObject = Object;
    CachedId = Found ? *Found : FGuid();
    return CachedId;
}

void FUniqueObjectIdTable::SetObjectId(const UObjectBase* Object, const FGuid& Id) {
    // Setting an invalid id removes the entry instead.
    if (!Id.IsValid()) {
        RemoveObjectId(Object);
        return;
    }
    const bool bWasEmpty = ObjectToId.Num() == 0;
    // When an object's id is replaced, the old reverse entry is dropped so the old id no longer
    // finds it.
    if (const FGuid* Old = ObjectToId.Find(Object)) IdToObject.Remove(FIdKey{*Old});
    ObjectToId.Add(Object, Id);
    IdToObject.Add(FIdKey{Id}, Object);
    CachedObject = Object;
    CachedId = Id;
    UpdateListener(bWasEmpty);
}

FGuid FUniqueObjectIdTable::GetOrCreateObjectId(UObject* Object) {
    FGuid Id = GetObjectId(Object);
    if (!Id.IsValid()) {
        Id = FGuid::NewGuid();
        SetObjectId(Object, Id);
        // The package is marked dirty only when a new id is made.
        Object->MarkOutermostPackageDirty();
    }
    return Id;
}

UObject* FUniqueObjectIdTable::FindObjectById(const FGuid& Id) const {
    const UObjectBase* const* Found = IdToObject.Find(FIdKey{Id});
    return Found ? static_cast<UObject*>(const_cast<UObjectBase*>(*Found)) : nullptr;
}

void FUniqueObjectIdTable::RemoveObjectId(const UObjectBase* Object) {
    // The cache is cleared before the lookup, even when the object has no entry.
    CachedObject = nullptr;
    CachedId = FGuid();
    const FGuid* Found = ObjectToId.Find(Object);
    if (!Found) return;
    // The id is copied because Found points into the map that the next line changes.
    const FGuid Id = *Found;
    ObjectToId.Remove(Object);
    if (Id.IsValid()) IdToObject.Remove(FIdKey{Id});
    UpdateListener(false);
}

void FUniqueObjectIdTable::RemoveAllObjectIds() {
    CachedObject = nullptr;
    CachedId = FGuid();
    const bool bHadEntries = ObjectToId.Num() > 0;
    ObjectToId.Empty();
    IdToObject.Empty();
    // Nothing was registered when the table was already empty.
    if (bHadEntries) UpdateListener(false);
}

void FUniqueObjectIdTable::OnObjectDeleted(const UObjectBase* Object, int32) { RemoveObjectId(Object); }

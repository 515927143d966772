// The process-wide association between objects and their unique ids (16-byte GUIDs), through
// which lazy object pointers find their objects again after saving and loading. Game thread
// only; no locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Misc/Guid.h"
#include "UObject/UObjectArray.h"

class UObject;
class UObjectBase;

class FUniqueObjectIdTable : public FUObjectArray::FUObjectDeleteListener {
public:
    static FUniqueObjectIdTable& Get();
    ~FUniqueObjectIdTable() override;

    // The object's id, or the zero id when it has none.
    FGuid GetObjectId(const UObjectBase* Object);
    // A valid id is stored (replacing any earlier one); the zero id removes the object's entry.
    void SetObjectId(const UObjectBase* Object, const FGuid& Id);
    // The existing id, or a new one (which also marks the object's package modified).
    FGuid GetOrCreateObjectId(UObject* Object);
    // The object carrying Id, or null.
    UObject* FindObjectById(const FGuid& Id) const;
    void RemoveObjectId(const UObjectBase* Object);
    void RemoveAllObjectIds();
    int32 Num() const { return ObjectToId.Num(); }

    void OnObjectDeleted(const UObjectBase* Object, int32 Index) override;

private:
    // Hashed by the CRC-32 of the id's 16 bytes.
    struct FIdKey {
        FGuid Id;
        bool operator==(const FIdKey& Other) const { return Id == Other.Id; }
    };
    friend uint32 GetTypeHash(const FIdKey& Key);

    void UpdateListener(bool bWasEmpty);

    TMap<const UObjectBase*, FGuid> ObjectToId;
    TMap<FIdKey, const UObjectBase*> IdToObject;
    const UObjectBase* CachedObject = nullptr;
    FGuid CachedId;
    bool bListening = false;
};

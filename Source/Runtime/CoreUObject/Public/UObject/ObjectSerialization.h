// What every object's serialization shares: reference collection from an object's reflected
// properties (FCollectorArchive, CollectObjectReferences, FReferenceFinder), the per-play-session
// tables of persistent object ids, and the tag that tells lazy pointers an id has arrived.
// Serialization of one object runs on one thread (the game thread, or the loading thread for
// loads); the tags may be read from any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Misc/Guid.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/GarbageCollection.h"

class UObject;
class UProperty;

// An archive that walks an object's reflected properties and reports every object reference it
// meets to a collector, with the property being serialized as the reporting property. It never
// writes a reference back. Lives on its creator's stack.
class FCollectorArchive : public FArchiveUObject {
public:
    // Persistent (transient properties skipped) when the collector skips transient objects;
    // ignores archetype references when the collector does.
    explicit FCollectorArchive(FReferenceCollector& InCollector, const UObject* InReferencingObject = nullptr);
    FArchive& SerializeObject(UObject*& Value) override;
    // Asset pointers are resolved and reported like object pointers.
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FString GetArchiveName() const override;

private:
    FReferenceCollector& Collector;
    const UObject* ReferencingObject;
};

// Reports every object reference Object holds: its reflected properties (not for class objects,
// whose fields the class's own reference function reports) and its class's reference function.
void CollectObjectReferences(FReferenceCollector& Collector, UObject* Object);

// Gathers the objects another object references into a caller-owned array, each once.
class FReferenceFinder : public FReferenceCollector {
public:
    // LimitOuter: only objects inside it (directly inside with bRequireDirectOuter) are kept;
    // bRecursive (honoured only with a limit outer) also collects the references of every object
    // found, once each.
    FReferenceFinder(TArray<UObject*>& InResult, UObject* InLimitOuter = nullptr, bool bInRequireDirectOuter = true,
                     bool bInSkipArchetypes = false, bool bInRecursive = false, bool bInSkipTransients = false);
    void FindReferences(UObject* Object);

    bool SkipsArchetypeReferences() const override { return bSkipArchetypes; }
    bool SkipsTransientObjects() const override { return bSkipTransients; }
    void SetMayClearReferences(bool) override {}
    void SetReportingProperty(const UProperty* Property) override { ReportingProperty = Property; }
    const UProperty* GetReportingProperty() const override { return ReportingProperty; }
    void ReportReference(UObject*& Slot, const UObject* ReferencingObject, const UProperty* ReferencingProperty) override;

private:
    TArray<UObject*>& Result;
    UObject* LimitOuter;
    bool bRequireDirectOuter;
    bool bSkipArchetypes;
    bool bRecursive;
    bool bSkipTransients;
    const UProperty* ReportingProperty = nullptr;
    TSet<UObject*> Processed;
};

// ---- Persistent object ids across play sessions ----
// The play session whose id table is used (its number modulo 10); -1 outside play sessions,
// which share table 0. Game thread.
extern int32 GPlayInstanceNumber;
// The id mapped in the current play session's table, or Id itself when the table has none.
FGuid RemapObjectGuidForPlayInstance(const FGuid& Id);
// Empties the current play session's table (room for as many entries stays).
void ResetPlayInstanceGuidTable();
// Advanced atomically whenever a loaded object receives a persistent id; lazy pointers compare
// it with the value of their last lookup.
int32 GetLazyObjectPtrTag();

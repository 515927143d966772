// What survives an actor's construction rerun: the property values its construction-made
// components acquired after construction, and the place of instance components that hung on
// them. Filled from the actor before the old components go, applied to the new ones after the
// simple construction scripts (phase 0) and after the user construction script (phase 1).
// Owned by the rerun that makes it; game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"

class AActor;
class FReferenceCollector;
class UActorComponent;
class UClass;
class USceneComponent;

// The state of one construction-made component, matched to its successor by name or, failing
// that, by its position among the owner's construction-made components of its class.
class FComponentInstanceData {
public:
    static FName TypeName();

    explicit FComponentInstanceData(const UActorComponent* SourceComponent);
    FComponentInstanceData(const FComponentInstanceData&) = delete;
    FComponentInstanceData& operator=(const FComponentInstanceData&) = delete;
    virtual ~FComponentInstanceData() = default;

    // Writes the saved properties back in phase 1 (nothing in phase 0) and re-registers a
    // registered component so its render and physics state follow.
    virtual void ApplyToComponent(UActorComponent* Component, int32 Phase);
    // Keeps the source class alive while the record refers to it.
    virtual void ReportReferences(FReferenceCollector& Collector);
    bool MatchesComponent(const UActorComponent* Component) const;

    FName SourceName;
    UClass* SourceClass = nullptr;
    // Among the owner's construction-made components of the same class (null entries skipped);
    // -1 when the component was not among them.
    int32 SourceIndex = -1;
    // Tagged properties that differ from the archetype; empty when nothing was saved.
    TArray<uint8> SavedProperties;
};

class FComponentInstanceDataCache {
public:
    // Null Actor: an empty cache.
    explicit FComponentInstanceDataCache(const AActor* Actor);
    FComponentInstanceDataCache(const FComponentInstanceDataCache&) = delete;
    FComponentInstanceDataCache& operator=(const FComponentInstanceDataCache&) = delete;
    ~FComponentInstanceDataCache();

    // Phase 0 after the simple construction scripts, 1 after the user construction script.
    void ApplyToActor(AActor* Actor, int32 Phase) const;
    void ReportReferences(FReferenceCollector& Collector);
    int32 NumRecords() const { return Records.Num(); }
    int32 NumInstanceAttachments() const { return InstanceTransforms.Num(); }

private:
    // Type name with its record; several records may share a type.
    TArray<TPair<FName, FComponentInstanceData*>> Records;
    // Instance components that hung on construction-made ones, with their transform relative to
    // the actor's root.
    TArray<TPair<USceneComponent*, FTransform>> InstanceTransforms;
};

// FObjectInstancingGraph: for one instancing pass (one object creation from a template, or one
// post-load instancing), which template (source) object became which new (destination) object.
// It creates the missing instances of instanced subobjects on demand while the property system
// walks the instanced references. Lives on its creator's stack, on the thread that creates or
// loads the objects; no locking.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObject;

struct FObjectInstancingGraph {
    // Roots null; instancing enabled unless bDisableInstancing.
    explicit FObjectInstancingGraph(bool bDisableInstancing = false);
    // Instancing into DestinationSubobjectRoot from its archetype.
    explicit FObjectInstancingGraph(UObject* DestinationSubobjectRoot);

    // The source root is InSourceRoot, or the destination's archetype when null; it maps to the
    // destination.
    void SetDestinationRoot(UObject* DestinationSubobjectRoot, UObject* InSourceRoot = nullptr);
    // A new object of the pass: an instance when there is a destination root, else the root.
    void AddNewObject(UObject* ObjectInstance, UObject* InArchetype = nullptr);
    // Maps InArchetype (or the object's own archetype) to the object; null objects are ignored.
    void AddNewInstance(UObject* ObjectInstance, UObject* InArchetype = nullptr);
    // Null when the source has no destination yet.
    UObject* GetDestinationObject(UObject* SourceObject) const;

    // The instance of SourceSubobject for CurrentObject, creating it unless
    // bDoNotCreateNewInstance. Answers NoInstance when nothing is to be instanced, null when the
    // subobject is not wanted in this process.
    UObject* GetInstancedSubobject(UObject* SourceSubobject, UObject* CurrentValue, UObject* CurrentObject,
                                   bool bDoNotCreateNewInstance, bool bAllowSelfReference);
    // The value an instanced reference of Owner should hold instead of CurrentValue (CurrentValue
    // itself when nothing changes).
    UObject* InstancePropertyValue(UObject* ComponentTemplate, UObject* CurrentValue, UObject* Owner, bool bIsTransient,
                                   bool bCausesInstancing = false, bool bAllowSelfReference = false);

    bool IsCreatingArchetype() const { return bCreatingArchetype != 0; }
    bool IsLoadingObject() const { return bLoadingObject != 0; }
    void SetLoadingObject(bool bIsLoading) { bLoadingObject = bIsLoading; }
    bool IsSubobjectInstancingEnabled() const { return bEnableSubobjectInstancing != 0; }

    // Between the two lookups only: a value no object can have.
    static UObject* NoInstance() { return reinterpret_cast<UObject*>(~UPTRINT(0)); }

    UObject* SourceRoot = nullptr;
    UObject* DestinationRoot = nullptr;
    uint8 bCreatingArchetype = 0;
    uint8 bEnableSubobjectInstancing = 1;
    uint8 bLoadingObject = 0;
    TMap<UObject*, UObject*> SourceToDestination;
};

// Whether Candidate lies on Object's archetype chain (Object itself excluded).
bool IsBasedOnArchetype(const UObject* Object, const UObject* Candidate);

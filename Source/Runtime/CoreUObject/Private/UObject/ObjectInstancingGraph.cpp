/*
 * Tracks which destination object stands for each source template, so that references a new object
 * inherits from its templates point to its own instanced subobjects. SetDestinationRoot pairs the
 * destination root with its source, which is by default the root's archetype. AddNewObject takes
 * that path on the first call and records further instances after it. GetInstancedSubobject
 * resolves one template reference: it returns an already mapped instance, reuses a value the owner
 * already holds or finds under its outer, or constructs a new one. The new instance goes inside
 * the mapped copy of the template's outer. InstancePropertyValue decides whether a property's
 * value is instanced at all and turns the "no instance" answer back into the unchanged value.
 */
#include "UObject/ObjectInstancingGraph.h"

#include "Misc/AssertionMacros.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectHash.h"

namespace InstancingGraphDetail {

// The flags a new instance takes from its outer: public, transactional, archetype, transient.
constexpr EObjectFlags InheritedFlags = EObjectFlags(0x69);

FORCEINLINE UObject* ArchetypeOf(const UObject* Object) {
    if (Object == nullptr) return nullptr;
    return Object->GetArchetype();
}

// Only strict outers count: an object is not inside itself, and a null outer contains nothing.
bool IsInside(const UObject* Object, const UObject* Outer) {
    if (Outer == nullptr) return false;
    for (const UObject* Each = Object ? Object->GetOuter() : nullptr; Each != nullptr; Each = Each->GetOuter()) {
        if (Each == Outer) return true;
    }
    return false;
}

// A process whose role start-up has not decided (neither flag set) plays both, as it does for
// the loader's client-only and server-only filters.
bool NeedsLoadInThisProcess(const UObject* Source) {
    // If neither role flag is set, both bClient and bServer are true, so either load filter admits
    // the object.
    const bool bClient = GRunsAsClient || !GRunsAsServer;
    const bool bServer = GRunsAsServer || !GRunsAsClient;
    return (bClient && Source->ShouldLoadOnClient()) || (bServer && Source->ShouldLoadOnServer());
}

} // namespace InstancingGraphDetail

FObjectInstancingGraph::FObjectInstancingGraph(bool bDisableInstancing)
    : bEnableSubobjectInstancing(!bDisableInstancing) {}

FObjectInstancingGraph::FObjectInstancingGraph(UObject* DestinationSubobjectRoot) {
    SetDestinationRoot(DestinationSubobjectRoot);
}

void FObjectInstancingGraph::SetDestinationRoot(UObject* DestinationSubobjectRoot, UObject* InSourceRoot) {
    DestinationRoot = DestinationSubobjectRoot;
    // With no source given, the destination's archetype serves as the source root.
    SourceRoot = InSourceRoot ? InSourceRoot : InstancingGraphDetail::ArchetypeOf(DestinationSubobjectRoot);
    SourceToDestination.Add(SourceRoot, DestinationRoot);
    // Tells the graph whether it is building an archetype; later this decides whether an object
    // found by name is reused.
    bCreatingArchetype = DestinationSubobjectRoot != nullptr && DestinationSubobjectRoot->HasAnyFlags(RF_ArchetypeObject);
}

void FObjectInstancingGraph::AddNewObject(UObject* ObjectInstance, UObject* InArchetype) {
    if (DestinationRoot != nullptr) {
        AddNewInstance(ObjectInstance, InArchetype);
    } else {
        SetDestinationRoot(ObjectInstance, InArchetype);
    }
}

void FObjectInstancingGraph::AddNewInstance(UObject* ObjectInstance, UObject* InArchetype) {
    if (ObjectInstance == nullptr) return;
    // Without an explicit archetype, the instance is keyed by its own archetype.
    UObject* Archetype = InArchetype ? InArchetype : InstancingGraphDetail::ArchetypeOf(ObjectInstance);
    SourceToDestination.Add(Archetype, ObjectInstance);
}

UObject* FObjectInstancingGraph::GetDestinationObject(UObject* SourceObject) const {
    UObject* const* Found = SourceToDestination.Find(SourceObject);
    return Found ? *Found : nullptr;
}

UObject* FObjectInstancingGraph::GetInstancedSubobject(UObject* SourceSubobject, UObject* CurrentValue,
                                                       UObject* CurrentObject, bool bDoNotCreateNewInstance,
                                                       bool bAllowSelfReference) {
    using namespace InstancingGraphDetail;
    // NoInstance means "keep the current value", while nullptr, as returned further down, clears
    // the reference.
    if (SourceSubobject == nullptr || CurrentValue == nullptr) return NoInstance();

    if (!(bAllowSelfReference && SourceSubobject == SourceRoot)) {
        // A template outside the source root only counts when the current value belongs to the
        // owner's archetype (it was copied from there).
        if (!IsInside(SourceSubobject, SourceRoot) && CurrentValue->GetOuter() != ArchetypeOf(CurrentObject)) {
            return NoInstance();
        }
    }

    if (UObject* Destination = GetDestinationObject(SourceSubobject)) {
        // While loading, an instance that is still waiting for its own subobjects is finished
        // before it is handed out.
        if (bLoadingObject && Destination->GetClass()->HasAnyClassFlags(CLF_HasInstancedReference) &&
            Destination->HasAnyFlags(RF_NeedPostLoadSubobjects)) {
            if (Destination->OuterChainHasAnyFlags(RF_ClassDefaultObject)) {
                // Default objects instance nothing after load.
                Destination->ClearFlags(RF_NeedPostLoadSubobjects);
            } else {
                Destination->InstanceSubobjectsAfterLoad();
            }
        }
        return Destination;
    }

    // InstancePropertyValue passes bAllowSelfReference here, so self-reference lookups never
    // construct anything.
    if (bDoNotCreateNewInstance) return NoInstance();
    // Already an instance of this owner (made by its constructor, say).
    if (CurrentValue != SourceSubobject && CurrentValue->GetOuter() == CurrentObject) return CurrentValue;
    // A template this process would not load clears the reference instead of keeping the template.
    if (!NeedsLoadInThisProcess(SourceSubobject)) return nullptr;

    // The template's outer must already be mapped, which means outers have to be instanced before
    // what they contain.
    UObject* Outer = GetDestinationObject(SourceSubobject->GetOuter());
    checkf(Outer != nullptr, u"No corresponding destination object found for '%s' while attempting to instance subobject '%s'",
           *SourceSubobject->GetOuter()->GetPathString(), *SourceSubobject->GetPathString());
    // For classes compiled from assets, lookup by name is skipped and a new instance is always
    // constructed.
    if (!Outer->GetClass()->HasAnyClassFlags(CLF_CompiledFromAsset)) {
        UObject* Existing = StaticFindObjectFast(nullptr, Outer, SourceSubobject->GetFName());
        // An existing same-named object is reused, except while building an archetype outside of
        // loading.
        if (Existing != nullptr && (!bCreatingArchetype || bLoadingObject)) return Existing;
    }
    // The new object inherits only the masked flags of its outer, uses the source subobject as its
    // template, and receives this graph.
    UObject* Made = StaticNewObject(SourceSubobject->GetClass(), Outer, SourceSubobject->GetFName(),
                                    Outer->GetMaskedFlags(InheritedFlags), SourceSubobject, true, this);
    // Construction records its object in the graph only when it instances something itself; the
    // next reference to this template must find this instance rather than make the name again.
    AddNewInstance(Made, SourceSubobject);
    return Made;
}

UObject* FObjectInstancingGraph::InstancePropertyValue(UObject* ComponentTemplate, UObject* CurrentValue, UObject* Owner,
                                                       bool, bool bCausesInstancing, bool bAllowSelfReference) {
    const bool bValueClassInstances =
        CurrentValue != nullptr && CurrentValue->GetClass()->HasAnyClassFlags(CLF_DefaultToInstanced);
    // The value is returned untouched when instancing is off, or when the caller, self-reference
    // and the value's class all give no reason to instance.
    if (!bEnableSubobjectInstancing || (!bCausesInstancing && !bAllowSelfReference && !bValueClassInstances)) {
        return CurrentValue;
    }
    // Without a template, the current value acts as its own template.
    if (ComponentTemplate == nullptr) {
        // A reference into a template of the owner is not the owner's to keep.
        if (Owner != nullptr && CurrentValue != nullptr && IsBasedOnArchetype(Owner, CurrentValue->GetOuter())) {
            return nullptr;
        }
        ComponentTemplate = CurrentValue;
    }
    UObject* Instance =
        GetInstancedSubobject(ComponentTemplate, CurrentValue, Owner, bAllowSelfReference, bAllowSelfReference);
    // A real instance, or nullptr, replaces the value; only NoInstance keeps it.
    return Instance == NoInstance() ? CurrentValue : Instance;
}

// Walks the archetype chain from Object's archetype up; Object itself never counts as its own
// archetype.
bool IsBasedOnArchetype(const UObject* Object, const UObject* Candidate) {
    if (Object == nullptr || Candidate == Object) return false;
    for (const UObject* Archetype = InstancingGraphDetail::ArchetypeOf(Object); Archetype != nullptr;
         Archetype = InstancingGraphDetail::ArchetypeOf(Archetype)) {
        if (Archetype == Candidate) return true;
    }
    return false;
}

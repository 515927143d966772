/*
 * Snapshots what a user set on an actor's construction-made components before construction runs
 * again, then puts it back on the remade components. The cache constructor makes one
 * FComponentInstanceData for each construction-made component. Each record holds the source's
 * name, its class, its position among same-class construction components, and its carried
 * properties as tagged bytes. The cache also records the root-relative transform of user-placed
 * scene components whose parent was made by construction. ApplyToActor matches records to the new
 * components by name or by position and replays the bytes, then reattaches orphaned user
 * components to the root. The cache owns its records, and ReportReferences keeps the recorded
 * classes and scene components alive while the cache is held.
 */
#include "Components/ComponentInstanceDataCache.h"

#include "Actors/Actor.h"
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Property.h"

namespace {

// Only what a user may have set on a placed component travels: editable or cinematic-driven
// properties that are neither transient nor instanced (instanced sub-objects are remade by the
// construction itself).
bool CarriesAcrossRerun(const UProperty* Property) {
    // Exclusions are checked first, so a property that is editable but also transient or instanced
    // is still dropped.
    if (Property->HasAnyPropertyFlags(CPF_Transient | CPF_InstancedReference | CPF_ContainsInstancedReference)) return false;
    return Property->HasAnyPropertyFlags(CPF_Edit | CPF_Interp);
}

// The tagged-property writer and reader over a record's saved properties. The user construction
// script's own settings are not carried: the script sets them again on every run. Components do
// not record which properties the script modified yet, so that list is empty for now.
class FComponentPropertyWriter : public FObjectWriter {
public:
    // All the work happens in the constructor: serializing the component through this writer fills
    // InBytes, filtered by SkipsProperty, so a record only has to construct one.
    FComponentPropertyWriter(UActorComponent* Component, TArray<uint8>& InBytes) : FObjectWriter(InBytes) {
        Component->SerializeScriptProperties(*this);
    }
    bool SkipsProperty(const UProperty* Property) const override { return !CarriesAcrossRerun(Property); }
};

class FComponentPropertyReader : public FObjectReader {
public:
    // Constructing the reader replays the bytes into the component. It skips the same properties
    // the writer skipped, so the read stays in step with what was written.
    FComponentPropertyReader(UActorComponent* Component, const TArray<uint8>& InBytes) : FObjectReader(InBytes) {
        Component->SerializeScriptProperties(*this);
    }
    bool SkipsProperty(const UProperty* Property) const override { return !CarriesAcrossRerun(Property); }
};

// Position of Component among Owner's construction-made components of its class, or -1.
int32 ConstructionIndexOf(const AActor* Owner, const UActorComponent* Component) {
    // Only entries of exactly the same class are counted. For example, with construction
    // components [MeshA, LightB, MeshC], MeshC gives 1 and LightB gives 0.
    if (!Owner || !Component) return -1;
    int32 Index = -1;
    for (const UActorComponent* Entry : Owner->BlueprintCreatedComponents) {
        if (!Entry || Entry->GetClass() != Component->GetClass()) continue;
        ++Index;
        if (Entry == Component) return Index;
    }
    return -1;
}

// Does the reverse of ConstructionIndexOf on the rebuilt owner. With [MeshX, LightY, MeshZ] and
// Wanted 1 for the mesh class, MeshZ is returned. A Wanted that is negative or out of range gives
// null.
const UActorComponent* ConstructionComponentAt(const AActor* Owner, const UClass* Class, int32 Wanted) {
    if (!Owner) return nullptr;
    int32 Index = -1;
    for (const UActorComponent* Entry : Owner->BlueprintCreatedComponents) {
        if (!Entry || Entry->GetClass() != Class) continue;
        if (++Index == Wanted) return Entry;
    }
    return nullptr;
}

USceneComponent* AsScene(UActorComponent* Component) {
    return Component && Component->IsA(USceneComponent::StaticClass()) ? static_cast<USceneComponent*>(Component) : nullptr;
}

} // namespace

// ---- Record ----

FName FComponentInstanceData::TypeName() { return FName(u"ActorComponentInstanceData"); }

// SourceIndex is taken from the owner at snapshot time, so it refers to the construction order
// before the rerun.
FComponentInstanceData::FComponentInstanceData(const UActorComponent* SourceComponent)
    : SourceName(SourceComponent->GetFName()), SourceClass(SourceComponent->GetClass()),
      SourceIndex(ConstructionIndexOf(SourceComponent->GetOwner(), SourceComponent)) {
    // What the user construction script made it makes again with its own values.
    if (SourceComponent->CreationMethod == EComponentCreationMethod::UserConstructionScript) return;
    // Writer is not used again because its constructor has already filled SavedProperties.
    FComponentPropertyWriter Writer(const_cast<UActorComponent*>(SourceComponent), SavedProperties);
}

// A matching name wins. Otherwise a same-class component at the recorded construction position
// matches, which covers remade components that got new names. A record whose SourceIndex is -1 can
// only match by name.
bool FComponentInstanceData::MatchesComponent(const UActorComponent* Component) const {
    if (!Component || Component->GetClass() != SourceClass) return false;
    if (Component->GetFName() == SourceName) return true;
    return SourceIndex >= 0 && ConstructionComponentAt(Component->GetOwner(), SourceClass, SourceIndex) == Component;
}

void FComponentInstanceData::ApplyToComponent(UActorComponent* Component, int32 Phase) {
    // Only phase 1 replays properties. An empty byte array, as left for script-made components,
    // does nothing.
    if (Phase != 1 || SavedProperties.Num() == 0) return;
    FComponentPropertyReader Reader(Component, SavedProperties);
    // Reregistering an already registered component lets the values just read reach its registered
    // state.
    if (Component->IsRegistered()) Component->ReregisterNow();
}

void FComponentInstanceData::ReportReferences(FReferenceCollector& Collector) { Collector.AddReferencedObject(SourceClass); }

// ---- Cache ----

FComponentInstanceDataCache::FComponentInstanceDataCache(const AActor* Actor) {
    if (!Actor) return;
    for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
        if (!Component) continue;
        if (Component->IsCreatedByConstructionScript()) {
            Records.Add(TPair<FName, FComponentInstanceData*>(FComponentInstanceData::TypeName(), new FComponentInstanceData(Component)));
            continue;
        }
        USceneComponent* Scene = AsScene(Component);
        // Only user-placed (Instance) scene components hanging off a construction-made parent are
        // kept, since that parent is about to be replaced. The transform is stored relative to the
        // root so it can be restored under the new root.
        if (Component->CreationMethod != EComponentCreationMethod::Instance || !Scene || !Scene->AttachParent) continue;
        if (!Scene->AttachParent->IsCreatedByConstructionScript() || !Actor->RootComponent) continue;
        InstanceTransforms.Add(TPair<USceneComponent*, FTransform>(
            Scene, Scene->GetComponentTransform().GetRelativeTransform(Actor->RootComponent->GetComponentTransform())));
    }
}

FComponentInstanceDataCache::~FComponentInstanceDataCache() {
    // The cache owns every record through the raw pointers created in its constructor.
    for (TPair<FName, FComponentInstanceData*>& Entry : Records) delete Entry.Value;
}

void FComponentInstanceDataCache::ApplyToActor(AActor* Actor, int32 Phase) const {
    if (!Actor) return;
    for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
        if (!Component || !Component->IsCreatedByConstructionScript()) continue;
        const FName Type = FComponentInstanceData::TypeName();
        // The first record of the component's type that matches it; the rest wait for others.
        for (const TPair<FName, FComponentInstanceData*>& Entry : Records) {
            if (Entry.Key != Type || !Entry.Value->MatchesComponent(Component)) continue;
            Entry.Value->ApplyToComponent(Component, Phase);
            break;
        }
    }
    if (!Actor->RootComponent) return;
    for (const TPair<USceneComponent*, FTransform>& Entry : InstanceTransforms) {
        USceneComponent* Component = Entry.Key;
        // Components whose parent still exists and is not pending kill are left alone. Those left
        // with no parent, or with a dying one, are reattached to the root and given back their
        // recorded root-relative transform.
        if (!Component || (Component->AttachParent && !Component->AttachParent->IsPendingKill())) continue;
        Component->AttachTo(Actor->RootComponent, FName(), EAttachLocation::KeepRelativeOffset);
        Component->SetRelativeTransform(Entry.Value);
    }
}

void FComponentInstanceDataCache::ReportReferences(FReferenceCollector& Collector) {
    for (TPair<FName, FComponentInstanceData*>& Entry : Records) Entry.Value->ReportReferences(Collector);
    // Holding the instance scene components as references keeps them alive until ApplyToActor can
    // reattach them.
    for (TPair<USceneComponent*, FTransform>& Entry : InstanceTransforms) Collector.AddReferencedObject(Entry.Key);
}

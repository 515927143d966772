/*
 * Tracks which physics volumes belong to a world and answers two questions about a volume: what
 * gravity applies in it and whether a component counts as inside it. The constructor gives the
 * brush an overlap collision profile and takes its defaults from the physics settings.
 * PostInitializeComponents adds a weak reference to the world's PhysicsVolumes list. EndPlay and
 * Destroyed both remove it through LeaveWorldList. The world side spawns a default volume on first
 * request and counts the live volumes other than that default.
 */
#include "Actors/PhysicsVolume.h"

#include "Components/BrushComponent.h"
#include "Physics/PhysicsSettings.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(APhysicsVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"TerminalVelocity", &APhysicsVolume::TerminalVelocity);
    Builder.Property(u"Priority", &APhysicsVolume::Priority);
    Builder.Property(u"FluidFriction", &APhysicsVolume::FluidFriction);
    Builder.Property(u"bWaterVolume", FW_BIT_FIELD(APhysicsVolume, bWaterVolume));
    Builder.Property(u"bPhysicsOnContact", FW_BIT_FIELD(APhysicsVolume, bPhysicsOnContact));
}
IMPLEMENT_OBJECT_CLASS(ADefaultPhysicsVolume, u"/Script/Engine", CLF_None) {}

APhysicsVolume::APhysicsVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    if (BrushComponent) BrushComponent->SetCollisionProfileName(FName(u"OverlapAllDynamic"));
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    // When no settings object is available, each field keeps the value it was initialised with.
    TerminalVelocity = Settings ? Settings->DefaultTerminalVelocity : TerminalVelocity;
    FluidFriction = Settings ? Settings->DefaultFluidFriction : FluidFriction;
    NetUpdateFrequency = 0.1f;
    bReplicateMovement = false;
    bAlwaysRelevant = true;
}

void APhysicsVolume::PostInitializeComponents() {
    AVolume::PostInitializeComponents();
    UWorld* World = GetWorld();
    if (!World) return;
    // The scan keeps a second initialisation from adding a duplicate entry for the same volume.
    for (const FWeakObjectPtr& Entry : World->PhysicsVolumes) {
        if (Entry.EqualsObject(this)) return;
    }
    World->PhysicsVolumes.Add(FWeakObjectPtr(this));
}

void APhysicsVolume::LeaveWorldList() {
    if (UWorld* World = GetWorld()) {
        // Besides this volume, any entry whose object has gone is pruned too. Running this from
        // both EndPlay and Destroyed is harmless, because the second pass finds nothing of its own
        // to remove.
        World->PhysicsVolumes.RemoveAll([this](const FWeakObjectPtr& Entry) { return Entry.EqualsObject(this) || !Entry.Get(); });
    }
}

void APhysicsVolume::EndPlay(EEndPlayReason::Type Reason) {
    LeaveWorldList();
    AVolume::EndPlay(Reason);
}

void APhysicsVolume::Destroyed() {
    LeaveWorldList();
    AVolume::Destroyed();
}

float APhysicsVolume::GetVolumeGravityZ() const {
    const UWorld* World = GetWorld();
    // Without a world the result is zero. A world's own gravity is returned unchanged.
    return World ? World->GetGravityZ() : 0.0f;
}

bool APhysicsVolume::IsComponentInside(const USceneComponent* Component) const {
    // A contact-only volume, or a root that is not a primitive, treats every component as inside,
    // even a null one.
    if (bPhysicsOnContact || !RootComponent || !RootComponent->IsA<UPrimitiveComponent>()) return true;
    if (!Component) return false;
    // Only the brush can tell; a root that is some other primitive has no distance query yet.
    if (RootComponent != BrushComponent) return false;
    // Inside means a distance of exactly zero, that is, at or within the brush collision.
    return BrushComponent->GetDistanceToCollision(Component->GetComponentLocation()) == 0.0f;
}

APhysicsVolume* UWorld::GetDefaultPhysicsVolume() {
    // The cached weak pointer is reused while it resolves. A failed spawn returns null and leaves
    // the cache unset, so the next call tries again.
    if (UObject* Existing = DefaultPhysicsVolume.Get()) return static_cast<APhysicsVolume*>(Existing);
    ADefaultPhysicsVolume* Volume = SpawnActor<ADefaultPhysicsVolume>();
    if (!Volume) return nullptr;
    DefaultPhysicsVolume = Volume;
    return Volume;
}

int32 UWorld::GetNonDefaultPhysicsVolumeCount() const {
    int32 Count = 0;
    const UObject* Default = DefaultPhysicsVolume.Get();
    for (const FWeakObjectPtr& Entry : PhysicsVolumes) {
        // For example, with the default volume, two live volumes and one dead entry in the list,
        // the count is 2.
        if (const UObject* Volume = Entry.Get(); Volume && Volume != Default) ++Count;
    }
    return Count;
}

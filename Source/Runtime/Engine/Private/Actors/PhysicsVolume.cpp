#include "Actors/PhysicsVolume.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(APhysicsVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Priority", &APhysicsVolume::Priority);
    Builder.Property(u"bPhysicsOnContact", FW_BIT_FIELD(APhysicsVolume, bPhysicsOnContact));
    Builder.Property(u"bWaterVolume", FW_BIT_FIELD(APhysicsVolume, bWaterVolume));
    Builder.Property(u"TerminalVelocity", &APhysicsVolume::TerminalVelocity);
    Builder.Property(u"FluidFriction", &APhysicsVolume::FluidFriction);
}
IMPLEMENT_OBJECT_CLASS(ADefaultPhysicsVolume, u"/Script/Engine", CLF_None) {}

void APhysicsVolume::PostInitializeComponents() {
    AActor::PostInitializeComponents();
    UWorld* World = GetWorld();
    if (!World) return;
    for (const FWeakObjectPtr& Entry : World->PhysicsVolumes) {
        if (Entry.EqualsObject(this)) return;
    }
    World->PhysicsVolumes.Add(FWeakObjectPtr(this));
}

void APhysicsVolume::Destroyed() {
    if (UWorld* World = GetWorld()) {
        World->PhysicsVolumes.RemoveAll([this](const FWeakObjectPtr& Entry) { return Entry.EqualsObject(this) || !Entry.Get(); });
    }
    AActor::Destroyed();
}

APhysicsVolume* UWorld::GetDefaultPhysicsVolume() {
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
        if (const UObject* Volume = Entry.Get(); Volume && Volume != Default) ++Count;
    }
    return Count;
}

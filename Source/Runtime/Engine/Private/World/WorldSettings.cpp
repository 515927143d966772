/*
 * Defines the world settings actor: its reflected properties, network defaults and the world
 * events it handles. NotifyBeginPlay starts play on actors across the world's levels once per
 * world. GetGravityZ settles gravity from the world value, the global override or the project
 * default. The asset user data helpers share one index lookup, and AddUserData replaces an entry
 * of the same class before appending.
 */
#include "World/WorldSettings.h"

#include "Physics/PhysicsSettings.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/UObjectGlobals.h"
#include "World/Level.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(AWorldSettings, u"/Script/Engine", CLF_None, CASTCLASS_None, u"game") {
    Builder.Property(u"bEnableWorldBoundsChecks", &AWorldSettings::bEnableWorldBoundsChecks);
    Builder.Property(u"bEnableNavigationSystem", &AWorldSettings::bEnableNavigationSystem, CPF_Config);
    Builder.Property(u"bEnableWorldComposition", &AWorldSettings::bEnableWorldComposition);
    Builder.Property(u"bEnableWorldOriginRebasing", &AWorldSettings::bEnableWorldOriginRebasing);
    Builder.Property(u"bWorldGravitySet", &AWorldSettings::bWorldGravitySet);
    Builder.Property(u"bGlobalGravitySet", &AWorldSettings::bGlobalGravitySet);
    Builder.Property(u"KillZ", &AWorldSettings::KillZ);
    Builder.Property(u"KillZDamageType", &AWorldSettings::KillZDamageType);
    Builder.Property(u"WorldGravityZ", &AWorldSettings::WorldGravityZ, CPF_Net);
    Builder.Property(u"GlobalGravityZ", &AWorldSettings::GlobalGravityZ);
    Builder.Property(u"PhysicsCollisionHandlerClass", &AWorldSettings::PhysicsCollisionHandlerClass);
    Builder.Property(u"DefaultGameMode", &AWorldSettings::DefaultGameMode);
    Builder.Property(u"GameNetworkManagerClass", &AWorldSettings::GameNetworkManagerClass);
    Builder.Property(u"PackedLightAndShadowMapTextureSize", &AWorldSettings::PackedLightAndShadowMapTextureSize);
    Builder.Property(u"bMinimizeBSPSections", &AWorldSettings::bMinimizeBSPSections);
    Builder.Property(u"bPrecomputeVisibility", &AWorldSettings::bPrecomputeVisibility);
    Builder.Property(u"bPlaceCellsOnlyAlongCameraTracks", &AWorldSettings::bPlaceCellsOnlyAlongCameraTracks);
    Builder.Property(u"VisibilityCellSize", &AWorldSettings::VisibilityCellSize);
    Builder.Property(u"bForceNoPrecomputedLighting", &AWorldSettings::bForceNoPrecomputedLighting);
    Builder.Property(u"DefaultBaseSoundMix", &AWorldSettings::DefaultBaseSoundMix);
    Builder.Property(u"WorldToMeters", &AWorldSettings::WorldToMeters);
    Builder.Property(u"TimeDilation", &AWorldSettings::TimeDilation, CPF_Net);
    Builder.Property(u"MatineeTimeDilation", &AWorldSettings::MatineeTimeDilation, CPF_Net);
    Builder.Property(u"DemoPlayTimeDilation", &AWorldSettings::DemoPlayTimeDilation);
    Builder.Property(u"Pauser", &AWorldSettings::Pauser, CPF_Net);
    Builder.Property(u"bHighPriorityLoading", &AWorldSettings::bHighPriorityLoading, CPF_Net);
    Builder.Property(u"bHighPriorityLoadingLocal", &AWorldSettings::bHighPriorityLoadingLocal);
    Builder.Property(u"AssetUserData", &AWorldSettings::AssetUserData);
}

// These are the same five properties registered with CPF_Net above.
const TCHAR* const AWorldSettings::ReplicatedPropertyNames[5] = {u"Pauser", u"TimeDilation", u"MatineeTimeDilation",
                                                                 u"WorldGravityZ", u"bHighPriorityLoading"};

// Replicated to every client as a simulated proxy and not hidden. The network manager class is
// found by path, so it is null when that class is not registered yet.
AWorldSettings::AWorldSettings(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    bReplicates = 1;
    bAlwaysRelevant = 1;
    bHidden = 0;
    RemoteRole = ROLE_SimulatedProxy;
    GameNetworkManagerClass = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.GameNetworkManager"));
}

// Runs once per world, guarded by bBegunPlay. It skips null entries and actors being destroyed or
// already playing.
void AWorldSettings::NotifyBeginPlay() {
    UWorld* World = GetWorld();
    if (!World || World->bBegunPlay) return;
    // Taken before the first begin-play: actors spawned by a begin-play begin play on their own.
    TArray<AActor*> Playing;
    for (ULevel* Level : World->Levels) {
        if (!Level) continue;
        for (AActor* Actor : Level->Actors) {
            if (Actor) Playing.Add(Actor);
        }
    }
    for (AActor* Actor : Playing) {
        if (!Actor->IsPendingKillPending() && !Actor->HasActorBegunPlay()) Actor->BeginPlay();
    }
    World->bBegunPlay = true;
}

void AWorldSettings::NotifyMatchStarted() {
    if (UWorld* World = GetWorld()) World->bMatchStarted = true;
}

// A world-specific value wins; otherwise the global override, then the project default, is stored
// into WorldGravityZ. With no world value and a global override of -500, it returns -500.
float AWorldSettings::GetGravityZ() {
    // The project default does not depend on a world: settings outside one report it too.
    if (!bWorldGravitySet) WorldGravityZ = bGlobalGravitySet ? GlobalGravityZ : UPhysicsSettings::Get()->DefaultGravityZ;
    return WorldGravityZ;
}

// Runs after the base serialization so the loaded GlobalGravityZ is in place; in older packages
// zero still means no override.
void AWorldSettings::SerializeToArchive(FArchive& Ar) {
    AInfo::SerializeToArchive(Ar);
    // Package version 333 gave the override its own flag.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < 333 && GlobalGravityZ != 0.0f) bGlobalGravitySet = true;
}

namespace WorldSettingsDetail {
// Found by path on first use and kept for later calls.
const UClass* AssetUserDataClass() {
    static const UClass* const Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.AssetUserData"));
    return Class;
}

// Returns INDEX_NONE for a null class or one not derived from the user data base. Because IsA also
// matches subclasses, the first entry of InClass or a class derived from it is returned.
int32 FindUserDataIndex(const TArray<UObject*>& Entries, const UClass* InClass) {
    const UClass* const Base = AssetUserDataClass();
    if (!InClass || !Base || !InClass->IsChildOf(Base)) return INDEX_NONE;
    for (int32 Index = 0; Index < Entries.Num(); ++Index) {
        if (Entries[Index] && Entries[Index]->IsA(InClass)) return Index;
    }
    return INDEX_NONE;
}
} // namespace WorldSettingsDetail

// Removes the first entry of the new object's class or a subclass, then appends the new object at
// the end. An object whose class is not user data is only appended.
void AWorldSettings::AddUserData(UObject* InUserData) {
    if (!InUserData) return;
    const int32 Existing = WorldSettingsDetail::FindUserDataIndex(AssetUserData, InUserData->GetClass());
    if (Existing != INDEX_NONE) AssetUserData.RemoveAt(Existing);
    AssetUserData.Add(InUserData);
}

// Null when no entry matches.
UObject* AWorldSettings::FindUserDataOfClass(const UClass* InClass) const {
    const int32 Index = WorldSettingsDetail::FindUserDataIndex(AssetUserData, InClass);
    return Index == INDEX_NONE ? nullptr : AssetUserData[Index];
}

// Removes only the first matching entry.
void AWorldSettings::RemoveUserDataOfClass(const UClass* InClass) {
    const int32 Index = WorldSettingsDetail::FindUserDataIndex(AssetUserData, InClass);
    if (Index != INDEX_NONE) AssetUserData.RemoveAt(Index);
}

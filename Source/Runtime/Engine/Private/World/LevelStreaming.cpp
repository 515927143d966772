/*
 * Streaming-level objects hold the wanted state of one sublevel of a world (loaded, visible,
 * blocking) and turn that wish into package loads and level assignments. BeginLevelLoad picks the
 * desired package (a LOD package in game worlds, otherwise the world asset's package). It then
 * either reuses a world already in memory or starts one async load, and OnLevelPackageLoaded takes
 * the result, follows a redirector, or marks the level as failed. Assigning a new level moves the
 * previous one into PendingUnloadLevel, and no new load starts until ReleasePendingUnloadLevel has
 * removed it from the world and handed it to unloading. Static helpers find streaming levels by
 * package or by loaded level, broadcast load and visibility events, and move a loaded level by a
 * transform.
 */
#include "World/LevelStreaming.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "Logging/LogMacros.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/UObjectHash.h"
#include "World/Level.h"
#include "World/World.h"

#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogLevelStreaming, Log, All);

// The transform, the colours and the load state are not tagged properties: no struct property
// describes transforms or colours yet, and the load state belongs to one session.
IMPLEMENT_OBJECT_CLASS(ULevelStreaming, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"PackageName", &ULevelStreaming::PackageName);
    Builder.Property(u"WorldAsset", &ULevelStreaming::WorldAsset);
    Builder.Property(u"PackageNameToLoad", &ULevelStreaming::PackageNameToLoad);
    Builder.Property(u"LODPackageNames", &ULevelStreaming::LODPackageNames);
    // These five flags are bit fields and go through FW_BIT_FIELD; bDisableDistanceStreaming and
    // bDrawOnLevelStatusMap below are registered by member pointer.
    Builder.Property(u"bShouldBeVisibleInEditor", FW_BIT_FIELD(ULevelStreaming, bShouldBeVisibleInEditor));
    Builder.Property(u"bLocked", FW_BIT_FIELD(ULevelStreaming, bLocked));
    Builder.Property(u"bShouldBeLoaded", FW_BIT_FIELD(ULevelStreaming, bShouldBeLoaded));
    Builder.Property(u"bShouldBeVisible", FW_BIT_FIELD(ULevelStreaming, bShouldBeVisible));
    Builder.Property(u"bShouldBlockOnLoad", FW_BIT_FIELD(ULevelStreaming, bShouldBlockOnLoad));
    Builder.Property(u"LevelLODIndex", &ULevelStreaming::LevelLODIndex);
    Builder.Property(u"bDisableDistanceStreaming", &ULevelStreaming::bDisableDistanceStreaming);
    Builder.Property(u"bDrawOnLevelStatusMap", &ULevelStreaming::bDrawOnLevelStatusMap);
    Builder.Property(u"MinTimeBetweenVolumeUnloadRequests", &ULevelStreaming::MinTimeBetweenVolumeUnloadRequests);
    Builder.Property(u"Keywords", &ULevelStreaming::Keywords);
    Builder.Property(u"LoadedLevel", &ULevelStreaming::LoadedLevel, CPF_Transient);
    Builder.Property(u"PendingUnloadLevel", &ULevelStreaming::PendingUnloadLevel, CPF_Transient);
}
IMPLEMENT_OBJECT_CLASS(ULevelStreamingAlwaysLoaded, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ULevelStreamingDerore, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bInitiallyLoaded", &ULevelStreamingDerore::bInitiallyLoaded);
    Builder.Property(u"bInitiallyVisible", &ULevelStreamingDerore::bInitiallyVisible);
}
IMPLEMENT_OBJECT_CLASS(ULevelStreamingPersistent, u"/Script/Engine", CLF_Transient) {}

namespace {

// Objects saved before this version keep their colour in DrawColor.
constexpr int32 VersionWithLinearLevelColor = 386;
// Absolute tolerance per component, shared by rotation, translation and scale: a translation of
// 0.00005 counts as zero.
constexpr float TransformTolerance = 0.0001f;

// Quaternion components are compared with (0,0,0,1) directly, so (0,0,0,-1), the same rotation, is
// not seen as identity and the transform is still applied.
bool IsNearlyIdentity(const FTransform& Transform) {
    const FQuat Rotation = Transform.GetRotation();
    const FVector Translation = Transform.GetTranslation();
    const FVector Scale = Transform.GetScale3D();
    auto Near = [](float A, float B) { return std::fabs(A - B) <= TransformTolerance; };
    return Near(Rotation.X, 0.0f) && Near(Rotation.Y, 0.0f) && Near(Rotation.Z, 0.0f) && Near(Rotation.W, 1.0f) &&
           Near(Translation.X, 0.0f) && Near(Translation.Y, 0.0f) && Near(Translation.Z, 0.0f) && Near(Scale.X, 1.0f) &&
           Near(Scale.Y, 1.0f) && Near(Scale.Z, 1.0f);
}

// Scale, then rotate, then translate.
FVector TransformPosition(const FTransform& Transform, const FVector& Position) {
    const FVector Scale = Transform.GetScale3D();
    // Scale is applied per axis: scale (2,1,1) takes (3,4,5) to (6,4,5) before rotation.
    const FVector Scaled(Position.X * Scale.X, Position.Y * Scale.Y, Position.Z * Scale.Z);
    return Transform.GetRotation().RotateVector(Scaled) + Transform.GetTranslation();
}

// The part before the last '/' (the whole text when there is none).
FString PackagePathOf(const FString& LongName) {
    // Example: "/Game/Maps/Level" has its last slash at index 10 and gives "/Game/Maps".
    const int32 Slash = LongName.Find(u"/", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    return Slash < 0 ? LongName : LongName.Left(Slash);
}

// Looks up a top-level package by exact name; a package marked pending kill counts as not found,
// so a dying copy is never reused.
UPackage* FindLoadedPackage(FName Name) {
    UPackage* Package = static_cast<UPackage*>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Name));
    return Package && !Package->IsPendingKill() ? Package : nullptr;
}

} // namespace

// Starts with no load in flight or failed, wanting neither load nor visibility, but visible in the
// editor.
ULevelStreaming::ULevelStreaming(const FObjectInitializer& Initializer)
    : UObject(Initializer), bLoadRequestInFlight(false), bLoadFailed(false), bShouldBeVisibleInEditor(true), bLocked(false),
      bShouldBeLoaded(false), bShouldBeVisible(false), bShouldBlockOnLoad(false) {}

// The always-loaded kind starts wanting visibility; in game worlds WantsLevelVisible still also
// requires WantsLevelLoaded.
ULevelStreamingAlwaysLoaded::ULevelStreamingAlwaysLoaded(const FObjectInitializer& Initializer) : ULevelStreaming(Initializer) {
    bShouldBeVisible = true;
}

// In editor worlds only bShouldBeVisibleInEditor counts; in a game world, or with no world, the
// level must be wanted both visible and loaded, so bShouldBeVisible alone never keeps an unloaded
// level visible.
bool ULevelStreaming::WantsLevelVisible() const {
    const UWorld* World = GetWorld();
    if (World && !World->IsGameWorld()) return bShouldBeVisibleInEditor;
    return bShouldBeVisible && WantsLevelLoaded();
}

// The class default object never has a world; otherwise the world is the direct outer when that is
// a UWorld, which is where CreateInstance puts instances.
UWorld* ULevelStreaming::GetWorld() const {
    if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(UWorld::StaticClass()) ? static_cast<UWorld*>(Outer) : nullptr;
}

// Outside play-in-editor worlds, a saved long PackageName rewrites WorldAsset to that package's
// world object; short names and PIE worlds keep WorldAsset as loaded.
void ULevelStreaming::PostLoad() {
    UObject::PostLoad();
    const UWorld* World = GetWorld();
    const bool bPlayInEditor = World && World->WorldType == EWorldType::PIE;
    if (!bPlayInEditor && !PackageName.IsNone() && !FPackageName::IsShortName(PackageName)) {
        PointWorldAssetAtPackage(PackageName);
    }
    // Newer packages keep their saved LevelColor; only older ones have it rebuilt from DrawColor.
    if (GetPackageFileVersion() < VersionWithLinearLevelColor) LevelColor = FLinearColor(DrawColor);
}

// The base PostLoad runs first; then, in game worlds only, the saved initial flags replace the
// live wishes, while editor worlds keep the saved bShouldBeLoaded and bShouldBeVisible.
void ULevelStreamingDerore::PostLoad() {
    ULevelStreaming::PostLoad();
    const UWorld* World = GetWorld();
    if (World && World->IsGameWorld()) {
        bShouldBeLoaded = bInitiallyLoaded;
        bShouldBeVisible = bInitiallyVisible;
    }
}

bool ULevelStreaming::IsLevelVisible() const { return LoadedLevel && LoadedLevel->bIsVisible; }

// With no world nothing is pending. Otherwise the state is pending when the load or visibility
// state differs from the wish, or when the loaded level's package is not the desired one, for
// example after LevelLODIndex changed.
bool ULevelStreaming::IsStreamingStatePending() const {
    const UWorld* World = GetWorld();
    if (!World) return false;
    if (IsLevelLoaded() != WantsLevelLoaded()) return true;
    if (IsLevelVisible() != WantsLevelVisible()) return true;
    return LoadedLevel && LoadedLevel->GetOutermostObject()->GetFName() != GetDesiredPackageName(World);
}

// Cuts the object path at its first dot: "/Game/Maps/Level.Level" gives "/Game/Maps/Level"; a path
// with no dot comes back whole.
FString ULevelStreaming::WorldPackageNameAsString() const {
    const FString& Path = WorldAsset.GetUniqueID().ToString();
    const int32 Dot = Path.Find(u".");
    return Dot < 0 ? Path : Path.Left(Dot);
}

// Empty text becomes the none name, which BeginLevelLoad treats as nothing to load.
FName ULevelStreaming::WorldPackageNameAsName() const {
    const FString Name = WorldPackageNameAsString();
    return Name.IsEmpty() ? FName() : FName(*Name);
}

// Builds package.shortname: "/Game/Maps/Level" becomes "/Game/Maps/Level.Level", so
// WorldPackageNameAsString gives the package name back.
void ULevelStreaming::PointWorldAssetAtPackage(FName InPackageName) {
    const FString Package = InPackageName.ToString();
    WorldAsset = FAssetPtr(FStringAssetReference(Package + u"." + FPackageName::ShortNameOf(Package)));
}

// A valid LevelLODIndex picks that LOD package in game worlds only; an index of -1, an index out
// of range, or an editor world falls back to the world asset's package.
FName ULevelStreaming::GetDesiredPackageName(const UWorld* World) const {
    if (World && World->IsGameWorld() && LODPackageNames.IsValidIndex(LevelLODIndex)) return LODPackageNames[LevelLODIndex];
    return WorldPackageNameAsName();
}

// Mirrors GetDesiredPackageName: when a LOD package is chosen, its source comes from
// LODSourcePackageNames at the same index, or none if that list is shorter; otherwise
// PackageNameToLoad, which may be none.
FName ULevelStreaming::GetPackageNameToLoadFrom(const UWorld* World) const {
    if (World && World->IsGameWorld() && LODPackageNames.IsValidIndex(LevelLODIndex)) {
        return LODSourcePackageNames.IsValidIndex(LevelLODIndex) ? LODSourcePackageNames[LevelLODIndex] : FName();
    }
    return PackageNameToLoad;
}

// Returns true while a load runs, when the level is already held, or when load requests are not
// allowed. Returns false for a failed level, no desired name, an unload still in the way, or a
// missing file. A world already in memory is reused before any async request is made.
bool ULevelStreaming::BeginLevelLoad(UWorld* PersistentWorld, bool bAllowLoadRequests, bool bBlock) {
    if (bLoadRequestInFlight) return true;
    // This file never clears bLoadFailed once it is set, so every later call returns false at
    // once.
    if (bLoadFailed) return false;

    const FName DesiredName = GetDesiredPackageName(PersistentWorld);
    const FName LoadFromName = GetPackageNameToLoadFrom(PersistentWorld);
    if (DesiredName.IsNone()) return false;
    // The desired package is already assigned; after a LOD change the names differ and the new
    // package is loaded.
    if (LoadedLevel && LoadedLevel->GetOutermostObject()->GetFName() == DesiredName) return true;
    // The level this one replaces must be released first.
    if (PendingUnloadLevel) return false;

    // A package already in memory is used without a request, either directly or through a
    // redirector; one with no world holding a persistent level falls through to loading.
    if (UPackage* InMemory = FindLoadedPackage(DesiredName)) {
        UWorld* Found = UWorld::FindWorldInPackage(InMemory);
        if (!Found) Found = UWorld::FindWorldThroughRedirector(InMemory);
        if (Found && Found->PersistentLevel) {
            // Reassigning the same level would move it into PendingUnloadLevel and unload what is
            // in use, so only a different level is assigned.
            if (Found->PersistentLevel != LoadedLevel) {
                AssignLoadedLevel(Found->PersistentLevel);
                OnLevelLoaded.Broadcast();
            }
            return true;
        }
    }

    // A caller that may not request loads still gets true; a later call can start the load.
    if (!bAllowLoadRequests) return true;

    const FString FileName = (LoadFromName.IsNone() ? DesiredName : LoadFromName).ToString();
    if (!FPackageName::PackageFileExists(FileName)) {
        FW_LOG(LogLevelStreaming, Error, u"Streaming level %s: no package file for %s; it will not be requested again",
               *DesiredName.ToString(), *FileName);
        bLoadFailed = true;
        return false;
    }

    // The flag is set before the request because the flush below can run OnLevelPackageLoaded,
    // which clears it, before this method returns.
    bLoadRequestInFlight = true;
    // Both registrations stay keyed by the desired name until OnLevelPackageLoaded removes them.
    ULevel::PendingLevelOwners.Add(DesiredName, FWeakObjectPtr(PersistentWorld));
    UWorld::WorldTypeByPackageName.Add(DesiredName, PersistentWorld ? PersistentWorld->WorldType : EWorldType::None);
    const FString FileToLoad = LoadFromName.IsNone() ? FString() : LoadFromName.ToString();
    // The package is requested under the desired name, with a separate source file only when
    // LoadFromName is set; this lets an instance from CreateInstance load the original file under
    // its own package name.
    LoadPackageAsync(DesiredName.ToString(), nullptr, FName(), FileToLoad.IsEmpty() ? nullptr : *FileToLoad,
                     FAsyncLoadCallback::CreateUObject(this, &ULevelStreaming::OnLevelPackageLoaded), 0, -1, 0);

    // Loading is not per package here: waiting for this package waits for every queued load.
    if (bBlock || IsAlwaysLoadedKind()) FlushAsyncLoading();
    return true;
}

// Runs when the async request ends. A world found in the package has its persistent level
// assigned. A redirector retargets this object at the destination package, so the next
// BeginLevelLoad asks for that package. A cancelled load drops the wish to load, and any other
// failure marks the level failed.
void ULevelStreaming::OnLevelPackageLoaded(const FName& LoadedName, UPackage* Package, EPackageLoadResult Result) {
    // Cleared first so that every outcome, the redirector case included, lets the next
    // BeginLevelLoad run.
    bLoadRequestInFlight = false;
    if (Package) {
        UObjectRedirector* Redirector = nullptr;
        if (UWorld* Found = UWorld::FindWorldInPackage(Package); Found && Found->PersistentLevel) {
            ULevel* Level = Found->PersistentLevel;
            AssignLoadedLevel(Level);
            OnLevelLoaded.Broadcast();
            // With LOD packages configured, the level is client-only exactly when the loaded
            // package is one of the LOD names; the base package clears the flag.
            if (LODPackageNames.Num() > 0) Level->bVisibleOnClientOnly = LODPackageNames.Contains(Package->GetFName());
            if (Level->OwningWorld && Level->OwningWorld->WorldType == EWorldType::Editor) Level->OwningWorld->AddLevelToList(Level);
        } else if (UWorld* Destination = UWorld::FindWorldThroughRedirector(Package, &Redirector)) {
            // A renamed level: the next request asks for the package the redirector leads to.
            const FName DestinationPackage = Destination->GetOutermostObject()->GetFName();
            PackageNameToLoad = DestinationPackage;
            if (DestinationPackage != Package->GetFName()) {
                // The world type registered under the redirector's package is also entered under
                // the destination package; the old entry goes at the end of this method.
                if (const EWorldType::Type* Type = UWorld::WorldTypeByPackageName.Find(Package->GetFName())) {
                    UWorld::WorldTypeByPackageName.Add(DestinationPackage, *Type);
                }
            }
            const FWeakObjectPtr* Owner = ULevel::PendingLevelOwners.Find(LoadedName);
            // The redirected level gets as owner the world that made the request, looked up by the
            // requested name, while that world still exists.
            if (UWorld* Requesting = Owner ? static_cast<UWorld*>(Owner->Get()) : nullptr; Requesting && Destination->PersistentLevel) {
                Destination->PersistentLevel->OwningWorld = Requesting;
            }
            PointWorldAssetAtPackage(DestinationPackage);
        }
    } else if (Result == EPackageLoadResult::Cancelled) {
        // A cancellation is not an error: bLoadFailed stays clear, so a later wish to load can try
        // again.
        bShouldBeLoaded = false;
    } else {
        // The file exists but does not load: asking again every frame would fail the same way.
        FW_LOG(LogLevelStreaming, Error, u"Streaming level %s: package %s failed to load; it will not be requested again",
               *WorldPackageNameAsString(), *LoadedName.ToString());
        bLoadFailed = true;
    }
    // Removed last, after the redirector branch has read both tables.
    UWorld::WorldTypeByPackageName.Remove(LoadedName);
    ULevel::PendingLevelOwners.Remove(LoadedName);
}

// The level being replaced, possibly null, becomes PendingUnloadLevel for
// ReleasePendingUnloadLevel; BeginLevelLoad starts nothing while one is pending.
void ULevelStreaming::AssignLoadedLevel(ULevel* Level) {
    PendingUnloadLevel = LoadedLevel;
    LoadedLevel = Level;
    if (Level) UWorld::ForgetPendingLevelUnload(Level);
}

// A still-visible old level is first removed from the persistent world. Only once bIsVisible reads
// false, here or on a later call, is it passed to RequestLevelUnload and forgotten. With no world,
// a visible level stays pending.
void ULevelStreaming::ReleasePendingUnloadLevel(UWorld* PersistentWorld) {
    if (!PendingUnloadLevel) return;
    if (PendingUnloadLevel->bIsVisible && PersistentWorld) PersistentWorld->RemoveFromWorld(PendingUnloadLevel);
    if (!PendingUnloadLevel->bIsVisible) {
        UWorld::RequestLevelUnload(PendingUnloadLevel);
        PendingUnloadLevel = nullptr;
    }
}

// Makes a transient copy that loads this level's file under a new package in the same folder.
// Example: world "/Game/Maps/Level", UniqueName "Level_1" and prefix "X_" give
// "/Game/Maps/X_Level_1". Returns null with no world or when that package is already streamed.
ULevelStreaming* ULevelStreaming::CreateInstance(const FString& UniqueName) {
    UWorld* World = GetWorld();
    if (!World) return nullptr;
    FString ShortName = FPackageName::ShortNameOf(UniqueName);
    if (!World->StreamingLevelsPrefix.IsEmpty()) ShortName = World->StreamingLevelsPrefix + ShortName;
    const FName InstancePackage(*(PackagePathOf(WorldPackageNameAsString()) + u"/" + ShortName));
    if (FindStreamingLevelIndexByPackage(World->StreamingLevels, InstancePackage) != -1) return nullptr;

    ULevelStreaming* Instance = NewObject<ULevelStreaming>(World, GetClass(), FName(), RF_Transient);
    // The instance reads this level's source file (PackageNameToLoad, or the world package when
    // none), while its own WorldAsset names the instance package.
    Instance->PackageNameToLoad = PackageNameToLoad.IsNone() ? WorldPackageNameAsName() : PackageNameToLoad;
    Instance->PointWorldAssetAtPackage(InstancePackage);
    // Starts unloaded and hidden whatever this level wants; only the transform is carried over.
    Instance->bShouldBeLoaded = false;
    Instance->bShouldBeVisible = false;
    Instance->LevelTransform = LevelTransform;
    World->StreamingLevels.Add(Instance);
    return Instance;
}

// Returns the index of the first non-null entry with that world package, or -1.
int32 ULevelStreaming::FindStreamingLevelIndexByPackage(const TArray<ULevelStreaming*>& Levels, FName InPackageName) {
    for (int32 Index = 0; Index < Levels.Num(); ++Index) {
        if (Levels[Index] && Levels[Index]->WorldPackageNameAsName() == InPackageName) return Index;
    }
    return -1;
}

namespace {

using FStreamingEvent = TMulticastDelegate<void()> ULevelStreaming::*;

// Raises Event on every streaming level of the package; a handler may change the list, so a copy
// is walked.
void BroadcastForPackage(UWorld* World, FName PackageName, FStreamingEvent Event) {
    if (!World) return;
    const TArray<ULevelStreaming*> Levels = World->StreamingLevels;
    for (ULevelStreaming* Streaming : Levels) {
        if (Streaming && Streaming->WorldPackageNameAsName() == PackageName) (Streaming->*Event).Broadcast();
    }
}

} // namespace

// Several streaming levels may share one package, and each of them gets the event.
void ULevelStreaming::NotifyLevelLoadedStatus(UWorld* World, FName InPackageName, bool bLoaded) {
    BroadcastForPackage(World, InPackageName, bLoaded ? &ULevelStreaming::OnLevelLoaded : &ULevelStreaming::OnLevelUnloaded);
}

void ULevelStreaming::NotifyLevelVisibleStatus(UWorld* World, FName InPackageName, bool bVisible) {
    BroadcastForPackage(World, InPackageName, bVisible ? &ULevelStreaming::OnLevelShown : &ULevelStreaming::OnLevelHidden);
}

// Null for a null level, for a level with no owning world, or when no streaming level holds it as
// LoadedLevel (for example one only pending unload).
ULevelStreaming* ULevelStreaming::FindStreamingLevelOfLevel(const ULevel* Level) {
    if (!Level || !Level->OwningWorld) return nullptr;
    for (ULevelStreaming* Streaming : Level->OwningWorld->StreamingLevels) {
        if (Streaming && Streaming->LoadedLevel == Level) return Streaming;
    }
    return nullptr;
}

// Moves the texture bounding-sphere centres and the root components of unattached actors, then
// broadcasts OnApplyLevelTransform; attached actors are skipped because their parents carry them.
void ULevelStreaming::ApplyTransformToLevel(ULevel* Level, const FTransform& Transform) {
    if (!Level || IsNearlyIdentity(Transform)) return;
    for (auto& Pair : Level->StreamableTextureMap) {
        for (FStreamableTextureInstance& Instance : Pair.Value) {
            Instance.BoundingSphereCenter = TransformPosition(Transform, Instance.BoundingSphereCenter);
        }
    }
    const FQuat Rotation = Transform.GetRotation();
    for (AActor* Actor : Level->Actors) {
        if (!Actor || Actor->FindAttachParentActor()) continue;
        USceneComponent* Root = Actor->RootComponent;
        if (!Root) continue;
        const FVector Location = TransformPosition(Transform, Root->RelativeLocation);
        // The level rotation is on the left, so it is applied after the actor's own rotation.
        const FQuat NewRotation = Rotation * Root->GetRelativeRotationQuat();
        Root->SetRelativeLocationAndRotation(Location, NewRotation);
    }
    Level->OnApplyLevelTransform.Broadcast(Transform);
}

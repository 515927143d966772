// ULevelStreaming: one sub-level a world can load and show beside its persistent level. The object
// names the level's package, carries its placement and the wishes (loaded, visible, block on load)
// that volumes, scripts and controllers write; the world's streaming update (World/World.h) reads
// them each frame and calls BeginLevelLoad, AssignLoadedLevel and ReleasePendingUnloadLevel. The
// four classes share one layout and differ only in how the wishes are decided. Game thread only;
// the load completion runs on the game thread and is bound weakly.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Math/Color.h"
#include "Math/Transform.h"
#include "Misc/StringAssetReference.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class ALevelStreamingVolume;
class ULevel;
class UPackage;
class UWorld;
enum class EPackageLoadResult : int32;

class ULevelStreaming : public UObject {
    DECLARE_OBJECT_CLASS(ULevelStreaming, UObject)
public:
    explicit ULevelStreaming(const FObjectInitializer& Initializer);

    // ---- How the wishes are decided ----
    virtual bool WantsLevelLoaded() const { return true; }
    // Outside game worlds bShouldBeVisibleInEditor; in them bShouldBeVisible and WantsLevelLoaded.
    virtual bool WantsLevelVisible() const;
    // Loaded at once, blocking, whenever requested.
    virtual bool IsAlwaysLoadedKind() const { return false; }

    // ---- Object operations ----
    // Turns an obsolete long PackageName into WorldAsset and an old DrawColor into LevelColor.
    void PostLoad() override;
    // The outer world; null for the class default object.
    UWorld* GetWorld() const override;

    // ---- State queries ----
    bool IsLevelLoaded() const { return LoadedLevel != nullptr; }
    bool IsLevelVisible() const;
    // Whether what is loaded or shown differs from the wishes (false without a world).
    bool IsStreamingStatePending() const;

    // ---- Package names ----
    // The package of WorldAsset (its path before the first dot); none when empty.
    FName WorldPackageNameAsName() const;
    FString WorldPackageNameAsString() const;
    // WorldAsset becomes "<Package>.<ShortName>"; the weak pointer is dropped.
    void PointWorldAssetAtPackage(FName PackageName);
    // The package the level is registered under in World: the chosen LOD variant in game worlds,
    // else the world package.
    FName GetDesiredPackageName(const UWorld* World) const;
    // The package file to read it from (none: the desired package's own file).
    FName GetPackageNameToLoadFrom(const UWorld* World) const;

    // ---- Loading ----
    // Requests the level: true when it is loaded, adopted from memory, or its load is (now) in
    // flight, or when requests are not allowed yet (try later). False when it cannot be loaded now
    // (the previous level still waits to be released) or ever (bLoadFailed: no package file).
    // With bBlock, or for the always-loaded kind, waits for the load to finish.
    bool BeginLevelLoad(UWorld* PersistentWorld, bool bAllowLoadRequests, bool bBlock);
    // Completion of the asynchronous load.
    void OnLevelPackageLoaded(const FName& PackageName, UPackage* Package, EPackageLoadResult Result);
    // The current level becomes the pending-unload level and Level the loaded one; Level stops
    // waiting to be unloaded.
    void AssignLoadedLevel(ULevel* Level);
    // Hides the pending-unload level when visible; once hidden it is handed to the unload list.
    void ReleasePendingUnloadLevel(UWorld* PersistentWorld);
    // A copy of this object for a new package "<path of this package>/<UniqueName's last part>",
    // appended to the world's StreamingLevels unloaded and hidden. Null without a world or when a
    // streaming level of that package exists already.
    ULevelStreaming* CreateInstance(const FString& UniqueName);

    // ---- Lookups and notifications over a world's streaming levels ----
    static int32 FindStreamingLevelIndexByPackage(const TArray<ULevelStreaming*>& Levels, FName PackageName);
    // Raises OnLevelLoaded / OnLevelUnloaded on every streaming level of the package.
    static void NotifyLevelLoadedStatus(UWorld* World, FName PackageName, bool bLoaded);
    // Raises OnLevelShown / OnLevelHidden on every streaming level of the package.
    static void NotifyLevelVisibleStatus(UWorld* World, FName PackageName, bool bVisible);
    // The first streaming level of the level's owning world whose loaded level it is.
    static ULevelStreaming* FindStreamingLevelOfLevel(const ULevel* Level);
    // Moves the level's unattached actors and texture-use positions by Transform and raises the
    // level's OnApplyLevelTransform; nothing for an identity transform.
    static void ApplyTransformToLevel(ULevel* Level, const FTransform& Transform);

    // ---- Record ----
    // Obsolete: read from old objects and turned into WorldAsset.
    FName PackageName;
    FAssetPtr WorldAsset;
    // When set, the package file to load; the package is registered under the WorldAsset name.
    FName PackageNameToLoad;
    TArray<FName> LODPackageNames;
    // For each LODPackageNames entry, the package file to load it from (instances fill it).
    TArray<FName> LODSourcePackageNames;
    FTransform LevelTransform = FTransform::Identity;
    // The wish and load-state bits share one word, in this order.
    uint32 bLoadRequestInFlight : 1;
    uint32 bLoadFailed : 1;
    uint32 bShouldBeVisibleInEditor : 1;
    uint32 bLocked : 1;
    uint32 bShouldBeLoaded : 1;
    uint32 bShouldBeVisible : 1;
    uint32 bShouldBlockOnLoad : 1;
    int32 LevelLODIndex = -1;
    bool bDisableDistanceStreaming = false;
    // The world unloads the level and then drops this object from StreamingLevels.
    bool bUnloadAndRemoveRequested = false;
    bool bDrawOnLevelStatusMap = true;
    // Obsolete; copied into LevelColor for objects saved before VersionWithLinearLevelColor.
    FColor DrawColor;
    FLinearColor LevelColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The volumes that decide this level's wishes; entries may be null.
    TArray<ALevelStreamingVolume*> EditorStreamingVolumes;
    float MinTimeBetweenVolumeUnloadRequests = 2.0f;
    float LastVolumeUnloadRequestSeconds = 0.0f;
    TArray<FString> Keywords;
    TMulticastDelegate<void()> OnLevelLoaded;
    TMulticastDelegate<void()> OnLevelUnloaded;
    TMulticastDelegate<void()> OnLevelShown;
    TMulticastDelegate<void()> OnLevelHidden;
    ULevel* LoadedLevel = nullptr;
    // The previously adopted level, kept until it is hidden and handed to the unload list.
    ULevel* PendingUnloadLevel = nullptr;
};

// Loaded and shown whenever requested, blocking.
class ULevelStreamingAlwaysLoaded : public ULevelStreaming {
    DECLARE_OBJECT_CLASS(ULevelStreamingAlwaysLoaded, ULevelStreaming)
public:
    explicit ULevelStreamingAlwaysLoaded(const FObjectInitializer& Initializer);
    bool IsAlwaysLoadedKind() const override { return true; }
};

// Wishes set by scripts (and the stream-level latent action).
class ULevelStreamingDerore : public ULevelStreaming {
    DECLARE_OBJECT_CLASS(ULevelStreamingDerore, ULevelStreaming)
public:
    explicit ULevelStreamingDerore(const FObjectInitializer& Initializer) : ULevelStreaming(Initializer) {}
    bool WantsLevelLoaded() const override { return bShouldBeLoaded; }
    bool WantsLevelVisible() const override { return bShouldBeVisible; }
    // In game worlds the wishes start from bInitiallyLoaded and bInitiallyVisible.
    void PostLoad() override;

    bool bInitiallyLoaded = false;
    bool bInitiallyVisible = false;
};

// The persistent level of a map change: always loaded and visible; never saved.
class ULevelStreamingPersistent : public ULevelStreaming {
    DECLARE_OBJECT_CLASS(ULevelStreamingPersistent, ULevelStreaming)
public:
    explicit ULevelStreamingPersistent(const FObjectInitializer& Initializer) : ULevelStreaming(Initializer) {}
    bool WantsLevelVisible() const override { return true; }
};

// ---- Script requests to load or unload a streaming level ----
// One script call of the latent load / unload functions: on creation it finds the streaming
// level by name and writes its wishes; the latent action manager then polls IsFinished each
// frame and resumes the script once it answers true. The manager and its resume record come with
// the script's latent actions; this is the action's own logic. Game thread only.
class FLevelStreamRequestAction {
public:
    FLevelStreamRequestAction(bool bInIsLoadRequest, FName InLevelName, bool bInMakeVisibleAfterLoad, bool bInShouldBlockOnLoad,
                              UWorld* World);

    // The name a streaming level's package must end with: LevelName, or with the world's
    // StreamingLevelsPrefix, the prefix and LevelName's short name (after the package path when
    // LevelName is a long name).
    static FString MakeStreamingLevelSearchName(FName LevelName, const UWorld* World);
    // The first streaming level of World whose package ends with the search name (ignoring case);
    // null for the empty name or when none matches.
    static ULevelStreaming* FindStreamingLevelForAction(FName LevelName, const UWorld* World);

    // Writes this request's wishes into Level (nothing for null) and tells the world's controllers.
    void ApplyStreamLevelRequest(ULevelStreaming* Level);
    // Whether the level reached the requested state (or there is no level, or it went away).
    bool IsFinished() const;

    ULevelStreaming* GetLevel() const;

    const bool bIsLoadRequest;
    const bool bMakeVisibleAfterLoad;
    const bool bShouldBlockOnLoad;
    const FName LevelName;

private:
    // Weak: a record removed from its world may be collected while the script still waits.
    FWeakObjectPtr Level;
};

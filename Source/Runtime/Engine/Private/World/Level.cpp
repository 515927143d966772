#include "World/Level.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/Archive.h"
#include "Tick/TickTaskManager.h"
#include "UObject/BoolProperty.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Package.h"
#include "UObject/WorldTileRecord.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <algorithm>
#include <limits>
#include <utility>

// The actor list, URL, texture maps and static lighting are not tagged properties: the level's
// own block stores them, and CollectLevelReferences reports what garbage collection must follow.
IMPLEMENT_OBJECT_CLASS(ULevel, u"/Script/Engine", CLF_None) {
    Builder.GetClass()->ReferenceCollectorFn = &ULevel::CollectLevelReferences;
    Builder.Property(u"OwningWorld", &ULevel::OwningWorld, CPF_Transient);
    Builder.Property(u"LevelScriptActor", &ULevel::LevelScriptActor);
    Builder.Property(u"NavListStart", &ULevel::NavListStart);
    Builder.Property(u"NavListEnd", &ULevel::NavListEnd);
    Builder.Property(u"LightmapTotalSize", &ULevel::LightmapTotalSize);
    Builder.Property(u"ShadowmapTotalSize", &ULevel::ShadowmapTotalSize);
    Builder.Property(u"bIsVisible", &ULevel::bIsVisible, CPF_Transient);
    Builder.Property(u"bLocked", &ULevel::bLocked);
}

TMap<FName, FWeakObjectPtr> ULevel::PendingLevelOwners;

namespace {

// Every level's visibility grid gets its own number.
int32 GNextVisibilityGridId = 0;

// Package versions at which the level block changed.
constexpr int32 VersionWithEditorScriptReference = 323;
constexpr int32 VersionWithoutOldStreamingReference = 251;
constexpr int32 FirstVersionWithWorldTileRecord = 224;
constexpr int32 LastVersionWithWorldTileRecord = 267;
constexpr int32 VersionWithLowQualityLightSamples = 296;
constexpr int32 VersionWithSkyBentNormal = 346;

template <typename T>
void SerializeRef(FArchive& Ar, T*& Ref) {
    UObject* Object = Ref;
    Ar << Object;
    if (Ar.IsLoading() || Ar.ModifiesReferences()) Ref = static_cast<T*>(Object);
}

void SerializeVector(FArchive& Ar, FVector& V) { Ar << V.X << V.Y << V.Z; }

void SerializeBox(FArchive& Ar, FBox& Box) {
    SerializeVector(Ar, Box.Min);
    SerializeVector(Ar, Box.Max);
    Ar << Box.IsValid;
}

// Loading checks the count against the data left before anything is allocated.
template <typename T, typename FnType>
void SerializeCountedArray(FArchive& Ar, TArray<T>& Array, int32 MinBytesPerElement, FnType&& SerializeElement) {
    int32 Num = Array.Num();
    Ar << Num;
    if (Ar.IsLoading()) {
        Array.Empty();
        if (!Ar.CanLoadCount(Num, MinBytesPerElement)) return;
        Array.SetNum(Num);
    }
    for (int32 Index = 0; Index < Num && !Ar.IsError(); ++Index) SerializeElement(Array[Index]);
}

void SerializeStreamableInstance(FArchive& Ar, FStreamableTextureInstance& Instance) {
    SerializeVector(Ar, Instance.BoundingSphereCenter);
    Ar << Instance.BoundingSphereRadius << Instance.TexelFactor;
}

void SerializeDynamicInstance(FArchive& Ar, FDynamicTextureInstance& Instance) {
    SerializeStreamableInstance(Ar, Instance);
    SerializeRef(Ar, Instance.Texture);
    Ar.SerializeBool(Instance.bAttached);
    Ar << Instance.OriginalRadius;
}

// A map as its pair count, then each key and value; SerializePair reads into the key and value
// it is given.
template <typename KeyType, typename ValueType, typename FnType>
void SerializeMap(FArchive& Ar, TMap<KeyType, ValueType>& Map, FnType&& SerializePair) {
    int32 Num = Map.Num();
    Ar << Num;
    if (Ar.IsLoading()) {
        Map.Empty();
        if (!Ar.CanLoadCount(Num, 4)) return;
        for (int32 Index = 0; Index < Num && !Ar.IsError(); ++Index) {
            KeyType Key{};
            ValueType Value{};
            SerializePair(Key, Value);
            Map.Add(Key, Value);
        }
        return;
    }
    for (auto& Pair : Map) {
        KeyType Key = Pair.Key;
        SerializePair(Key, Pair.Value);
    }
}

void SerializeLightSample(FArchive& Ar, FLightVolumeSample& Sample) {
    SerializeVector(Ar, Sample.Position);
    Ar << Sample.Radius;
    for (float(&Channel)[4] : Sample.Lighting) {
        for (float& Coefficient : Channel) Ar << Coefficient;
    }
    if (Ar.GetPackageFileVersion() >= VersionWithSkyBentNormal) {
        for (uint8& Byte : Sample.PackedSkyBentNormal) Ar << Byte;
    }
    if (Ar.GetPackageFileVersion() >= VersionWithLowQualityLightSamples) Ar << Sample.DirectionalLightShadowing;
}

void SerializeLightVolume(FArchive& Ar, FLevelLightVolume& Volume) {
    Ar.SerializeBool(Volume.bInitialized);
    if (!Volume.bInitialized) return;
    SerializeBox(Ar, Volume.Bounds);
    // The sample spacing is no longer used; it is written as 0.
    float Spacing = 0.0f;
    Ar << Spacing;
    constexpr int32 MinSampleBytes = 4 * 16;
    SerializeCountedArray(Ar, Volume.HighQualitySamples, MinSampleBytes, [&](FLightVolumeSample& S) { SerializeLightSample(Ar, S); });
    if (Ar.GetPackageFileVersion() >= VersionWithLowQualityLightSamples) {
        SerializeCountedArray(Ar, Volume.LowQualitySamples, MinSampleBytes, [&](FLightVolumeSample& S) { SerializeLightSample(Ar, S); });
    }
}

void SerializeVisibilityGrid(FArchive& Ar, FVisibilityCellGrid& Grid) {
    Ar << Grid.BucketOriginXY[0] << Grid.BucketOriginXY[1] << Grid.CellSizeXY << Grid.CellSizeZ;
    Ar << Grid.BucketSizeXY << Grid.BucketCount;
    SerializeCountedArray(Ar, Grid.Buckets, 12, [&](FVisibilityCellBucket& Bucket) {
        Ar << Bucket.CellDataBytes;
        SerializeCountedArray(Ar, Bucket.Cells, 16, [&](FVisibilityCell& Cell) {
            SerializeVector(Ar, Cell.Min);
            Ar << Cell.ChunkIndex << Cell.DataOffset;
        });
        SerializeCountedArray(Ar, Bucket.Chunks, 12, [&](FVisibilityChunk& Chunk) {
            Ar.SerializeBool(Chunk.bCompressed);
            Ar << Chunk.UncompressedSize;
            Ar.SerializeByteArray(Chunk.Data);
        });
    });
}

void SerializeDistanceField(FArchive& Ar, FVolumeDistanceField& Field) {
    Ar << Field.MaxDistance;
    SerializeBox(Ar, Field.Bounds);
    Ar << Field.SizeX << Field.SizeY << Field.SizeZ;
    Ar << Field.Data;
}

// An actor's depth below the roots of attachment; a chain that loops counts as deep as it was
// followed, so a damaged attachment cannot hang the sort.
int32 AttachmentDepth(const AActor* Actor) {
    if (!Actor) return std::numeric_limits<int32>::max();
    constexpr int32 MaxFollowed = 1 << 16;
    int32 Depth = 0;
    for (const USceneComponent* Parent = Actor->RootComponent ? Actor->RootComponent->AttachParent : nullptr;
         Parent && Depth < MaxFollowed; Parent = Parent->AttachParent) {
        ++Depth;
    }
    return Depth;
}

struct FDepthEntry {
    int32 Depth;
    AActor* Actor;
};

bool ShallowerThan(const FDepthEntry& A, const FDepthEntry& B) { return A.Depth < B.Depth; }

// Merges the sorted runs [First, First + Len1) and [First + Len1, First + Len1 + Len2) without
// a buffer: the longer run is split in half, the matching split point of the other found by
// binary search, the middle blocks rotated, and both halves merged again. Stable: equal entries
// of the first run stay ahead of those of the second.
void MergeWithoutBuffer(FDepthEntry* First, int32 Len1, int32 Len2) {
    if (Len1 == 0 || Len2 == 0) return;
    if (Len1 + Len2 == 2) {
        if (ShallowerThan(First[1], First[0])) std::swap(First[0], First[1]);
        return;
    }
    FDepthEntry* const Middle = First + Len1;
    int32 Cut1, Cut2;
    if (Len1 > Len2) {
        Cut1 = Len1 / 2;
        Cut2 = int32(std::lower_bound(Middle, Middle + Len2, First[Cut1], ShallowerThan) - Middle);
    } else {
        Cut2 = Len2 / 2;
        Cut1 = int32(std::upper_bound(First, Middle, Middle[Cut2], ShallowerThan) - First);
    }
    std::rotate(First + Cut1, Middle, Middle + Cut2);
    MergeWithoutBuffer(First, Cut1, Cut2);
    MergeWithoutBuffer(First + Cut1 + Cut2, Len1 - Cut1, Len2 - Cut2);
}

// Bottom-up: pairs first, then runs of 2, 4, 8 ... merged in place.
void StableSortInPlace(FDepthEntry* Entries, int32 Num) {
    for (int32 Run = 1; Run < Num; Run *= 2) {
        for (int32 Start = 0; Start + Run < Num; Start += 2 * Run) {
            MergeWithoutBuffer(Entries + Start, Run, std::min(Run, Num - Start - Run));
        }
    }
}

} // namespace

// ---- Construction and destruction ----

ULevel::ULevel(const FObjectInitializer& Initializer) : UObject(Initializer) {
    if (!HasAnyFlags(RF_ClassDefaultObject)) TickTaskLevel = FTickTaskManagerInterface::Get().AllocateTickList();
    LightVolume = new FLevelLightVolume();
    VisibilityCells.GridId = GNextVisibilityGridId++;
}

ULevel::~ULevel() {
    if (TickTaskLevel) FTickTaskManagerInterface::Get().FreeTickList(TickTaskLevel);
    delete LightVolume;
}

void ULevel::EnsureTickList() {
    if (!TickTaskLevel) TickTaskLevel = FTickTaskManagerInterface::Get().AllocateTickList();
}

void ULevel::CollectLevelReferences(UObject* Object, FReferenceCollector& Collector) {
    ULevel* Level = static_cast<ULevel*>(Object);
    for (auto& Pair : Level->StreamableTextureMap) {
        UObject* Texture = Pair.Key;
        Collector.AddReferencedObject(Texture, Level);
    }
    for (auto& Pair : Level->DynamicTextureMap) {
        for (FDynamicTextureInstance& Instance : Pair.Value) Collector.AddReferencedObject(Instance.Texture, Level);
    }
    for (auto& Pair : Level->ForcedStreamTextures) {
        UObject* Texture = Pair.Key;
        Collector.AddReferencedObject(Texture, Level);
    }
    for (AActor*& Actor : Level->Actors) Collector.AddReferencedObject(Actor, Level);
}

// ---- Object operations ----

void ULevel::PostLoad() {
    UObject::PostLoad();
    const FName PackageName = GetOutermostObject()->GetFName();
    UWorld* PendingOwner = nullptr;
    if (const FWeakObjectPtr* Entry = PendingLevelOwners.Find(PackageName)) {
        PendingOwner = static_cast<UWorld*>(Entry->Get());
    }
    if (PendingOwner) {
        OwningWorld = PendingOwner;
        PendingLevelOwners.Remove(PackageName);
    } else {
        UObject* Outer = GetOuter();
        OwningWorld = Outer && Outer->IsA(UWorld::StaticClass()) ? static_cast<UWorld*>(Outer) : nullptr;
    }
    ForcedStreamTextures.Remove(nullptr);
}

void ULevel::BeginDestroy() {
    UObject::BeginDestroy();
    // Only a persistent level's data reaches the world's renderer scene; the fence marks when the
    // rendering thread has let go of it.
    if (IsPersistentLevel()) SceneRemovalFence.BeginFence();
}

bool ULevel::CanFinishDestroy() { return UObject::CanFinishDestroy() && SceneRemovalFence.IsFenceComplete(); }

void ULevel::FinishDestroy() {
    delete LightVolume;
    LightVolume = nullptr;
    UObject::FinishDestroy();
}

void ULevel::AfterDuplicate(bool bDuplicateForPIE) {
    UObject::AfterDuplicate(bDuplicateForPIE);
    bDuplicatedForPlay = bDuplicateForPIE;
}

void ULevel::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    const int32 Version = Ar.GetPackageFileVersion();

    // The actor list's owner is the level itself: written for readers that expect it, and
    // dropped on load.
    UObject* ListOwner = this;
    Ar << ListOwner;
    int32 NumActors = Actors.Num();
    Ar << NumActors;
    if (Ar.IsLoading()) {
        Actors.Empty();
        if (!Ar.CanLoadCount(NumActors, 4)) return;
        Actors.SetNum(NumActors);
    }
    for (int32 Index = 0; Index < NumActors && !Ar.IsError(); ++Index) SerializeRef(Ar, Actors[Index]);

    Ar << URL;

    // The BSP model and its components come with the model's own module: none are stored.
    UObject* Model = nullptr;
    Ar << Model;
    int32 NumModelComponents = 0;
    Ar << NumModelComponents;
    if (Ar.IsLoading() && !Ar.CanLoadCount(NumModelComponents, 4)) return;
    for (int32 Index = 0; Index < NumModelComponents && !Ar.IsError(); ++Index) {
        UObject* Dropped = nullptr;
        Ar << Dropped;
    }

    if (!(Ar.IsFilteringEditorOnly() && Version >= VersionWithEditorScriptReference)) {
        UObject* EditorScript = nullptr;
        Ar << EditorScript;
    }
    SerializeRef(Ar, LevelScriptActor);

    SerializeMap(Ar, StreamableTextureMap, [&](UObject*& Texture, TArray<FStreamableTextureInstance>& Instances) {
        Ar << Texture;
        SerializeCountedArray(Ar, Instances, 20, [&](FStreamableTextureInstance& I) { SerializeStreamableInstance(Ar, I); });
    });
    SerializeMap(Ar, DynamicTextureMap, [&](FWeakObjectPtr& Primitive, TArray<FDynamicTextureInstance>& Instances) {
        UObject* Object = Primitive.Get();
        Ar << Object;
        if (Ar.IsLoading()) Primitive = FWeakObjectPtr(Object);
        SerializeCountedArray(Ar, Instances, 32, [&](FDynamicTextureInstance& I) { SerializeDynamicInstance(Ar, I); });
    });

    // Whether the file was cooked for a target platform: nothing cooks here, and nothing reads it.
    bool bCookedForTarget = false;
    Ar.SerializeBool(bCookedForTarget);

    // A block older files kept for texture streaming; it is rebuilt now, so its bytes are skipped.
    if (Ar.IsLoading()) {
        bStreamingDataBuilt = false;
        uint32 SkippedBytes = 0;
        Ar << SkippedBytes;
        if (!Ar.CanLoadCount(int64(SkippedBytes), 1)) return;
        Ar.Seek(Ar.Tell() + int64(SkippedBytes));
    } else {
        uint32 NoBytes = 0;
        Ar << NoBytes;
    }

    if (Ar.IsLoading() && Version < VersionWithoutOldStreamingReference) {
        UObject* Dropped = nullptr;
        Ar << Dropped;
    }

    SerializeMap(Ar, ForcedStreamTextures, [&](UObject*& Texture, bool& bForced) {
        Ar << Texture;
        Ar.SerializeBool(bForced);
    });

    if (!HasAnyFlags(RF_ClassDefaultObject) && Ar.IsPersistent()) {
        Ar.bContainsMap = true;
        if (UObject* Outermost = GetOutermostObject(); Outermost->IsA(UPackage::StaticClass())) {
            static_cast<UPackage*>(Outermost)->SetPackageFlags(PackageFlag_ContainsMap);
        }
    }

    SerializeRef(Ar, NavListStart);
    SerializeRef(Ar, NavListEnd);

    if (LightVolume && !HasAnyFlags(RF_ClassDefaultObject)) {
        SerializeLightVolume(Ar, *LightVolume);
    } else {
        FLevelLightVolume Empty;
        SerializeLightVolume(Ar, Empty);
    }
    SerializeVisibilityGrid(Ar, VisibilityCells);
    SerializeDistanceField(Ar, VolumeDistanceField);

    if (Ar.IsLoading() && Version >= FirstVersionWithWorldTileRecord && Version <= LastVersionWithWorldTileRecord) {
        FWorldTileRecord Dropped;
        Ar << Dropped;
    }
}

// ---- Queries ----

AWorldSettings* ULevel::GetWorldSettings() const {
    AActor* First = Actors.Num() > 0 ? Actors[0] : nullptr;
    return First && First->IsA(AWorldSettings::StaticClass()) ? static_cast<AWorldSettings*>(First) : nullptr;
}

bool ULevel::IsPersistentLevel() const { return OwningWorld && OwningWorld->PersistentLevel == this; }

// ---- Components ----

void ULevel::SortActorsByAttachmentDepth() {
    TArray<FDepthEntry> Entries;
    Entries.Reserve(Actors.Num());
    for (AActor* Actor : Actors) Entries.Add({AttachmentDepth(Actor), Actor});
    StableSortInPlace(Entries.GetData(), Entries.Num());
    for (int32 Index = 0; Index < Entries.Num(); ++Index) Actors[Index] = Entries[Index].Actor;
}

void ULevel::RegisterComponentsInBatches(int32 MaxCount, bool bRerunConstructionScripts) {
    if (NextComponentUpdateIndex == 0) {
        UpdateModelComponents();
        SortActorsByAttachmentDepth();
    }
    // By index: registering may spawn actors, whose components are registered in this pass too.
    while (NextComponentUpdateIndex < Actors.Num()) {
        AActor* Actor = Actors[NextComponentUpdateIndex];
        // An actor that cannot finish in a pass without limit (its attachment loops) would
        // otherwise hold the level back for good.
        const bool bDone = !Actor || Actor->IsPendingKill() || Actor->RegisterComponentsInBatches(MaxCount) || MaxCount == 0;
        if (bDone) ++NextComponentUpdateIndex;
        if (MaxCount != 0) break;
    }
    if (NextComponentUpdateIndex < Actors.Num()) return;
    bAreComponentsCurrentlyRegistered = true;
    NextComponentUpdateIndex = 0;
    if (bRerunConstructionScripts && !IsTemplate()) RerunConstructionScripts();
}

// The level's BSP model comes with the model's own module: its components are registered and
// its render data is handed to the rendering thread here.
void ULevel::UpdateModelComponents() {}

// Construction scripts come with the script-built actor classes: each actor reruns its own here.
void ULevel::RerunConstructionScripts() {}

void ULevel::ClearLevelComponents() {
    bAreComponentsCurrentlyRegistered = false;
    for (int32 Index = 0; Index < Actors.Num(); ++Index) {
        if (AActor* Actor = Actors[Index]) Actor->UnregisterAllActorComponents();
    }
}

// ---- Actor initialisation ----

void ULevel::InitializeNetworkActors() {
    const bool bIsServer = !OwningWorld || OwningWorld->IsServer();
    for (int32 Index = 0; Index < Actors.Num(); ++Index) {
        AActor* Actor = Actors[Index];
        if (!Actor || Actor->IsActorInitialized() || Actor->bActorSeamlessTraveled) continue;
        if (Actor->bNetLoadOnClient) Actor->bNetStartup = true;
        if (bIsServer) continue;
        if (Actor->bNetLoadOnClient) {
            Actor->SwapNetRoles(true);
        } else {
            Actor->Destroy();
        }
    }
    for (AActor* Actor : Actors) {
        if (Actor) Actor->bActorSeamlessTraveled = false;
    }
}

void ULevel::RouteActorInitialize() {
    // Counts are taken before each pass: actors spawned meanwhile initialise themselves.
    const int32 NumBefore = Actors.Num();
    for (int32 Index = 0; Index < NumBefore; ++Index) {
        AActor* Actor = Actors[Index];
        if (Actor && !Actor->IsActorInitialized()) Actor->PreInitializeComponents();
    }

    const bool bBeginPlay = OwningWorld && OwningWorld->HasBegunPlay();
    TArray<AActor*> ToBeginPlay;
    const int32 NumNow = Actors.Num();
    for (int32 Index = 0; Index < NumNow; ++Index) {
        AActor* Actor = Actors[Index];
        if (!Actor) continue;
        if (!Actor->IsActorInitialized()) {
            Actor->PostInitializeComponents();
            if (!Actor->IsActorInitialized() && !Actor->IsPendingKill()) {
                LowLevelFatalError(__FILE__, __LINE__,
                                   u"%s failed to route PostInitializeComponents.  Please call Super::PostInitializeComponents() in "
                                   u"your <className>::PostInitializeComponents() function. ",
                                   *Actor->GetClassAndPathName());
            }
            if (bBeginPlay) ToBeginPlay.Add(Actor);
        }
        RefreshOverlapsQuietly(Actor);
    }

    // Only once every actor of the level is initialised, so a begin-play finds its neighbours ready.
    for (AActor* Actor : ToBeginPlay) {
        if (!Actor->IsPendingKillPending() && !Actor->HasActorBegunPlay()) Actor->BeginPlay();
    }
}

// Overlaps come with the primitive component's overlap tracking: loading places actors without
// raising begin-overlap events, so the actor's overlaps are refreshed here with events off.
void ULevel::RefreshOverlapsQuietly(AActor* Actor) {}

void ULevel::SortActorList() {
    if (Actors.Num() == 0) return;
    TArray<AActor*> Sorted;
    Sorted.Reserve(Actors.Num());
    // The first entry stays first (the world settings of a persistent level), even when empty.
    Sorted.Add(Actors[0]);
    auto Keep = [](const AActor* Actor) { return Actor && !Actor->IsPendingKill(); };
    for (int32 Index = 1; Index < Actors.Num(); ++Index) {
        if (Keep(Actors[Index]) && Actors[Index]->RemoteRole == ROLE_None) Sorted.Add(Actors[Index]);
    }
    iFirstNetRelevantActor = Sorted.Num();
    for (int32 Index = 1; Index < Actors.Num(); ++Index) {
        if (Keep(Actors[Index]) && Actors[Index]->RemoteRole != ROLE_None) Sorted.Add(Actors[Index]);
    }
    Sorted.Shrink();
    Actors = std::move(Sorted);

    if (!OwningWorld) return;
    if (!OwningWorld->IsGameWorld()) iFirstNetRelevantActor = 0;
    for (int32 Index = iFirstNetRelevantActor; Index < Actors.Num(); ++Index) OwningWorld->AddNetActor(Actors[Index]);
}

// ANavigationData: the actor that owns one set of navigation data for one kind of agent in a
// world. The base stores no geometry: it keeps the supported area classes and their identifiers,
// forwards build requests to the generator a subclass creates, and leaves the queries to
// subclasses (the base versions are fatal). AAbstractNavData answers every query with a straight
// line or a neutral value. Game thread only, except the generator's reference counts.
#pragma once

#include "Actors/Actor.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/Vector.h"
#include "Templates/SharedPointer.h"

struct FNavAgentProperties;

enum class ENavigationQueryResult : uint8 { Invalid = 0, Error = 1, Fail = 2, Success = 3 };

enum class ERuntimeGenerationType : uint8 { Static = 0, DynamicModifiersOnly = 1, Dynamic = 2, LegacyGeneration = 3 };

// The agent a set of navigation data is built for.
struct FNavDataConfig {
    float AgentRadius = 35.0f;
    float AgentHeight = 144.0f;
    float AgentStepHeight = -1.0f;
    float NavWalkingSearchHeightScale = 0.5f;
    FName Name = FName(u"Default");
    FColor Color = FColor(140, 255, 0, 164);
    FVector DefaultQueryExtent = FVector(50.0f, 50.0f, 250.0f);

    FNavDataConfig() = default;
    FNavDataConfig(float InRadius, float InHeight) : AgentRadius(InRadius), AgentHeight(InHeight) {}
};

// Builds navigation data for its owner; the navigation mesh supplies the real one. Shared with
// thread-safe counts: build tasks hold it too.
class FNavDataGenerator {
public:
    virtual ~FNavDataGenerator() = default;
    // True when a rebuild started.
    virtual bool RebuildAll() { return false; }
    virtual void EnsureBuildCompletion() {}
    virtual void CancelBuild() {}
    virtual void TickAsyncBuild(float DeltaSeconds) {}
    virtual void OnNavigationBoundsChanged() {}
    virtual void RebuildDirtyAreas(const TArray<FBox>& DirtyAreas) {}
    virtual bool IsBuildInProgress(bool bCheckDirtyToo = false) const { return false; }
    virtual int32 GetNumRemainingBuildTasks() const { return 0; }
    virtual int32 GetNumRunningBuildTasks() const { return 0; }
    // Bytes.
    virtual uint32 LogMemUsed() const { return 0; }
};

// One supported area class; the list is stored, the class reference found again on load.
struct FSupportedAreaData {
    // "Invalid" when made without a class.
    FString AreaClassName = FString(u"Invalid");
    int32 AreaID = -1;
    UClass* AreaClass = nullptr;

    FSupportedAreaData() = default;
    // AreaClass is kept only for a class derived from UNavArea.
    FSupportedAreaData(UClass* InClass, int32 InAreaID);
};

class ANavigationData : public AActor {
    DECLARE_OBJECT_CLASS(ANavigationData, AActor)
public:
    explicit ANavigationData(const FObjectInitializer& Initializer);

    // ---- Actor operations ----
    // Caches the world; with no world it cleans up and marks itself pending kill. World
    // composition counts as built once already.
    void PostInitializeComponents() override;
    void Destroyed() override;

    // ---- Registration and build ----
    virtual void CleanUp() { bRegistered = false; }
    virtual void CleanUpAndMarkPendingKill();
    virtual bool NeedsRebuild() const { return false; }
    virtual bool SupportsRuntimeGeneration() const { return false; }
    virtual bool SupportsStreaming() const { return false; }
    virtual void OnNavigationBoundsChanged();
    virtual void SetConfig(const FNavDataConfig& Config) { NavDataConfig = Config; }
    // Radius, height and step height each within 5 units of the configuration's.
    virtual bool DoesSupportAgent(const FNavAgentProperties& AgentProps) const;
    virtual FNavDataConfig GetConfig() const { return NavDataConfig; }
    // Subclasses create NavDataGenerator here.
    virtual void ConditionalConstructGenerator() {}
    virtual bool RebuildAll();
    virtual void EnsureBuildCompletion();
    virtual void CancelBuild();
    virtual void TickAsyncBuild(float DeltaSeconds);
    // Not forwarded until the data was built once: the first call only marks it so.
    virtual void RebuildDirtyAreas(const TArray<FBox>& DirtyAreas);
    // Called by the navigation system when it processes the registration.
    void OnRegistered();

    // ---- Queries (fatal unless overridden) ----
    virtual FBox GetBounds() const;
    // Cost of the path between two points; OutCost untouched on failure.
    virtual ENavigationQueryResult CalcPathCost(const FVector& PathStart, const FVector& PathEnd, float& OutCost) const;
    virtual ENavigationQueryResult CalcPathLength(const FVector& PathStart, const FVector& PathEnd, float& OutLength) const;

    // ---- Areas ----
    // Maps AreaClass (a UNavArea class that applies to agent AgentIndex, 0..15) to an identifier:
    // the one of an entry with the same name (case-insensitive), else a new entry's.
    virtual void OnNavAreaAdded(UClass* AreaClass, int32 AgentIndex);
    virtual void OnNavAreaRemoved(UClass* AreaClass);
    virtual void OnNavAreaChanged() {}
    virtual int32 GetMaxSupportedAreas() const { return 0x7FFFFFFF; }
    // The smallest identifier no entry uses.
    virtual int32 GetNewAreaID(const UClass* AreaClass) const;
    void ProcessNavAreas(const TArray<UClass*>& AreaClasses, int32 AgentIndex);
    // -1 when the class has none.
    int32 GetAreaID(const UClass* AreaClass) const;
    // Null when no entry has the identifier.
    UClass* GetAreaClass(int32 AreaID) const;

    // ---- Stored settings ----
    FNavDataConfig NavDataConfig;
    uint32 bEnableDrawing : 1 = 0;
    // Legacy: read only to convert old settings into RuntimeGeneration.
    uint32 bRebuildAtRuntime : 1 = 0;
    ERuntimeGenerationType RuntimeGeneration = ERuntimeGenerationType::LegacyGeneration;
    bool bForceRebuildOnLoad = false;
    float ObservedPathsTickInterval = 0.5f;
    UWorld* CachedWorld = nullptr;
    TArray<FSupportedAreaData> SupportedAreas;

    TSharedPtr<FNavDataGenerator, ESPMode::ThreadSafe> NavDataGenerator;
    TMap<const UClass*, int32> AreaClassToIdMap;
    // Registered with the navigation system.
    uint32 bRegistered : 1 = 0;
    // Set by the navigation system when it processed the registration.
    uint32 bRegistrationProcessed : 1 = 0;
    uint32 bBuiltOnce : 1 = 0;
    // One more than the previous instance's (class default objects count too).
    uint16 NavDataUniqueID = 0;
};

// Navigation data without geometry: paths are straight lines and other queries neutral.
class AAbstractNavData : public ANavigationData {
    DECLARE_OBJECT_CLASS(AAbstractNavData, ANavigationData)
public:
    explicit AAbstractNavData(const FObjectInitializer& Initializer) : ANavigationData(Initializer) {}

    ENavigationQueryResult CalcPathCost(const FVector&, const FVector&, float&) const override {
        return ENavigationQueryResult::Invalid;
    }
    ENavigationQueryResult CalcPathLength(const FVector&, const FVector&, float&) const override {
        return ENavigationQueryResult::Invalid;
    }
    void OnNavAreaAdded(UClass*, int32) override {}
    void OnNavAreaRemoved(UClass*) override {}
};

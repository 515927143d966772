/*
 * Registers the navigation area and navigation data classes and implements ANavigationData's
 * lifecycle, build forwarding and area bookkeeping. Each instance takes a process-wide unique ID.
 * After its components initialize, an instance without a world removes itself. The generator is
 * created lazily on registration or on a bounds change, and build calls go to it and do nothing
 * without one. Supported areas are kept twice, by class name in SupportedAreas and by class in
 * AreaClassToIdMap, and both change together. Path queries and bounds stop the program as
 * unimplemented.
 */
#include "AI/NavigationData.h"

#include "AI/NavArea.h"
#include "Components/ActorComponent.h"
#include "Components/NavMovementComponent.h"
#include "Misc/AssertionMacros.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <atomic>

IMPLEMENT_OBJECT_CLASS(UNavArea, u"/Script/Engine", CLF_Abstract) {}

IMPLEMENT_OBJECT_CLASS(ANavigationData, u"/Script/Engine", CLF_Config) {
    Builder.Property(u"bEnableDrawing", FW_BIT_FIELD(ANavigationData, bEnableDrawing));
    Builder.Property(u"bRebuildAtRuntime", FW_BIT_FIELD(ANavigationData, bRebuildAtRuntime), CPF_Config);
    Builder.Property(u"bForceRebuildOnLoad", &ANavigationData::bForceRebuildOnLoad, CPF_Config);
    Builder.Property(u"ObservedPathsTickInterval", &ANavigationData::ObservedPathsTickInterval, CPF_Config);
    Builder.Property(u"CachedWorld", &ANavigationData::CachedWorld, CPF_Transient);
}

IMPLEMENT_OBJECT_CLASS(AAbstractNavData, u"/Script/Engine", CLF_None) {}

namespace {

// Marked noreturn so the stubs for non-void methods compile without a return statement.
[[noreturn]] void NavigationPureVirtual(const TCHAR* Operation) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", Operation);
}

// Agents this close in size share navigation data.
constexpr float AgentSizeTolerance = 5.0f;

} // namespace

// The name is kept for any class, but the class pointer only for UNavArea subclasses. A null class
// leaves both empty.
FSupportedAreaData::FSupportedAreaData(UClass* InClass, int32 InAreaID) : AreaID(InAreaID) {
    if (InClass) AreaClassName = InClass->GetFName().ToString();
    if (InClass && InClass->IsChildOf(UNavArea::StaticClass())) AreaClass = InClass;
}

ANavigationData::ANavigationData(const FObjectInitializer& Initializer) : AActor(Initializer) {
    // Every instance, class default objects included, takes the next number.
    static std::atomic<uint16> LastUniqueID{0};
    // fetch_add returns the old value, so IDs start at 1. After 65535 the 16-bit counter wraps and
    // the next ID is 0.
    NavDataUniqueID = uint16(LastUniqueID.fetch_add(1) + 1);
}

void ANavigationData::PostInitializeComponents() {
    AActor::PostInitializeComponents();
    CachedWorld = GetWorld();
    // Without a world this actor cannot work, so it cleans up and removes itself.
    if (!CachedWorld) {
        CleanUpAndMarkPendingKill();
        return;
    }
    // Under world composition, the first dirty-area request is forwarded to the generator instead
    // of being absorbed as the initial build.
    if (const AWorldSettings* Settings = CachedWorld->GetWorldSettings(); Settings && Settings->bEnableWorldComposition) {
        bBuiltOnce = true;
    }
}

void ANavigationData::Destroyed() {
    bRegistered = false;
    CleanUp();
    AActor::Destroyed();
}

void ANavigationData::CleanUpAndMarkPendingKill() {
    CleanUp();
    SetActorHiddenInGame(true);
    MarkPendingKill();
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (Component) Component->MarkPendingKill();
    }
}

void ANavigationData::OnRegistered() {
    bRegistered = true;
    ConditionalConstructGenerator();
}

void ANavigationData::OnNavigationBoundsChanged() {
    if (!NavDataGenerator.IsValid()) ConditionalConstructGenerator();
    if (NavDataGenerator.IsValid()) NavDataGenerator->OnNavigationBoundsChanged();
}

// All three sizes must be within the tolerance. With a configured radius of 34, an agent radius of
// 38 differs by 4 and is supported, while 39 differs by 5 and is not.
bool ANavigationData::DoesSupportAgent(const FNavAgentProperties& AgentProps) const {
    return FMath::Abs(NavDataConfig.AgentRadius - AgentProps.AgentRadius) < AgentSizeTolerance &&
           FMath::Abs(NavDataConfig.AgentHeight - AgentProps.AgentHeight) < AgentSizeTolerance &&
           FMath::Abs(NavDataConfig.AgentStepHeight - AgentProps.AgentStepHeight) < AgentSizeTolerance;
}

bool ANavigationData::RebuildAll() {
    ConditionalConstructGenerator();
    return NavDataGenerator.IsValid() && NavDataGenerator->RebuildAll();
}

void ANavigationData::EnsureBuildCompletion() {
    if (NavDataGenerator.IsValid()) NavDataGenerator->EnsureBuildCompletion();
}

void ANavigationData::CancelBuild() {
    if (NavDataGenerator.IsValid()) NavDataGenerator->CancelBuild();
}

void ANavigationData::TickAsyncBuild(float DeltaSeconds) {
    if (NavDataGenerator.IsValid()) NavDataGenerator->TickAsyncBuild(DeltaSeconds);
}

void ANavigationData::RebuildDirtyAreas(const TArray<FBox>& DirtyAreas) {
    // Dirty areas before the first full build are covered by that build.
    if (bBuiltOnce && NavDataGenerator.IsValid()) NavDataGenerator->RebuildDirtyAreas(DirtyAreas);
    // The flag is set even without a generator, so once one exists the next call is forwarded. The
    // first call is absorbed and the second goes through.
    bBuiltOnce = true;
}

FBox ANavigationData::GetBounds() const { NavigationPureVirtual(u"ANavigationData::GetBounds"); }

ENavigationQueryResult ANavigationData::CalcPathCost(const FVector&, const FVector&, float&) const {
    NavigationPureVirtual(u"ANavigationData::CalcPathCost");
}

ENavigationQueryResult ANavigationData::CalcPathLength(const FVector&, const FVector&, float&) const {
    NavigationPureVirtual(u"ANavigationData::CalcPathLength");
}

void ANavigationData::OnNavAreaAdded(UClass* AreaClass, int32 AgentIndex) {
    if (!AreaClass || !AreaClass->IsChildOf(UNavArea::StaticClass())) return;
    // Agent indices map to the 16 bits of SupportedAgentsBits, and the range check keeps the shift
    // inside them.
    if (AgentIndex < 0 || AgentIndex > 15) return;
    const UNavArea* AreaDefaults = AreaClass->GetDefaultObject<UNavArea>();
    if (!AreaDefaults || (AreaDefaults->SupportedAgentsBits & (1u << AgentIndex)) == 0) return;

    // Identifiers are stored: a class loaded again under its name keeps the identifier it had.
    const FString ClassName = AreaClass->GetFName().ToString();
    for (FSupportedAreaData& Entry : SupportedAreas) {
        if (Entry.AreaClassName.Equals(ClassName, ESearchCase::IgnoreCase)) {
            Entry.AreaClass = AreaClass;
            AreaClassToIdMap.Add(AreaClass, Entry.AreaID);
            return;
        }
    }
    // Beyond GetMaxSupportedAreas a new area is dropped without notice, and GetAreaID later
    // returns -1 for it.
    if (SupportedAreas.Num() >= GetMaxSupportedAreas()) return;
    const int32 AreaID = GetNewAreaID(AreaClass);
    SupportedAreas.Add(FSupportedAreaData(AreaClass, AreaID));
    AreaClassToIdMap.Add(AreaClass, AreaID);
}

void ANavigationData::OnNavAreaRemoved(UClass* AreaClass) {
    // Only the first entry holding this class pointer is removed, which frees its ID for
    // GetNewAreaID. Entries that hold only a name are not matched.
    for (int32 Index = 0; Index < SupportedAreas.Num(); ++Index) {
        if (SupportedAreas[Index].AreaClass == AreaClass) {
            SupportedAreas.RemoveAt(Index);
            break;
        }
    }
    AreaClassToIdMap.Remove(AreaClass);
}

// Returns the lowest ID no entry uses: with IDs 0, 1 and 3 taken, it returns 2.
int32 ANavigationData::GetNewAreaID(const UClass*) const {
    int32 Candidate = 0;
    for (;;) {
        bool bTaken = false;
        for (const FSupportedAreaData& Entry : SupportedAreas) bTaken = bTaken || Entry.AreaID == Candidate;
        if (!bTaken) return Candidate;
        ++Candidate;
    }
}

void ANavigationData::ProcessNavAreas(const TArray<UClass*>& AreaClasses, int32 AgentIndex) {
    for (UClass* AreaClass : AreaClasses) OnNavAreaAdded(AreaClass, AgentIndex);
    // OnNavAreaChanged runs once after the whole batch, not once per area.
    OnNavAreaChanged();
}

int32 ANavigationData::GetAreaID(const UClass* AreaClass) const {
    const int32* Found = AreaClassToIdMap.Find(AreaClass);
    return Found ? *Found : -1;
}

// Entries known only by name have no class, and unknown IDs also give nullptr.
UClass* ANavigationData::GetAreaClass(int32 AreaID) const {
    for (const FSupportedAreaData& Entry : SupportedAreas) {
        if (Entry.AreaID == AreaID) return Entry.AreaClass;
    }
    return nullptr;
}

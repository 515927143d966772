// Navigation data actors in a world: registration and build forwarding to the generator, area
// identifiers, agent matching and the straight-line data's neutral path queries.
#include "../Actors/ActorTestWorld.h"

#include "AI/NavArea.h"
#include "AI/NavigationData.h"
#include "Components/NavMovementComponent.h"
#include "UObject/NativeClass.h"

namespace {
struct FGeneratorCalls {
    int32 RebuildAll = 0, DirtyAreas = 0, BoundsChanged = 0, Cancel = 0;
};
class FCountingNavGenerator : public FNavDataGenerator {
public:
    explicit FCountingNavGenerator(FGeneratorCalls& InCalls) : Calls(InCalls) {}
    // The count is at least 1 after the increment, so every rebuild reports success.
    bool RebuildAll() override { return ++Calls.RebuildAll > 0; }
    void RebuildDirtyAreas(const TArray<FBox>&) override { ++Calls.DirtyAreas; }
    void OnNavigationBoundsChanged() override { ++Calls.BoundsChanged; }
    void CancelBuild() override { ++Calls.Cancel; }
    // The counts live in the probe actor, so the tests read them as Data->Calls.
    FGeneratorCalls& Calls;
};
} // namespace

// Navigation data whose generator counts what reaches it.
class ANavDataProbe : public AAbstractNavData {
    DECLARE_OBJECT_CLASS(ANavDataProbe, AAbstractNavData)
public:
    explicit ANavDataProbe(const FObjectInitializer& Initializer) : AAbstractNavData(Initializer) {}
    void ConditionalConstructGenerator() override {
        // Builds the generator only when none exists, so registering twice keeps the first
        // generator and its counts.
        if (!NavDataGenerator.IsValid()) NavDataGenerator = MakeShared<FCountingNavGenerator, ESPMode::ThreadSafe>(Calls);
    }
    // The base's area bookkeeping, which the abstract data switches off.
    void OnNavAreaAdded(UClass* AreaClass, int32 AgentIndex) override { ANavigationData::OnNavAreaAdded(AreaClass, AgentIndex); }
    void OnNavAreaRemoved(UClass* AreaClass) override { ANavigationData::OnNavAreaRemoved(AreaClass); }
    // The counters that FCountingNavGenerator writes through its reference.
    FGeneratorCalls Calls;
};
IMPLEMENT_OBJECT_CLASS(ANavDataProbe, u"/Script/EngineTests", CLF_None) {}

class UNavAreaProbeWalk : public UNavArea {
    DECLARE_OBJECT_CLASS(UNavAreaProbeWalk, UNavArea)
public:
    explicit UNavAreaProbeWalk(const FObjectInitializer& Initializer) : UNavArea(Initializer) {}
};
IMPLEMENT_OBJECT_CLASS(UNavAreaProbeWalk, u"/Script/EngineTests", CLF_None) {}

// Applies to agent 1 only.
class UNavAreaProbeSecondAgent : public UNavArea {
    DECLARE_OBJECT_CLASS(UNavAreaProbeSecondAgent, UNavArea)
public:
    explicit UNavAreaProbeSecondAgent(const FObjectInitializer& Initializer) : UNavArea(Initializer) {
        // Bit 1 set means agent index 1 only; agent 0 is left out.
        SupportedAgentsBits = 2u;
    }
};
IMPLEMENT_OBJECT_CLASS(UNavAreaProbeSecondAgent, u"/Script/EngineTests", CLF_None) {}

namespace {

class NavigationDataTest : public ActorWorldTest {};

TEST_F(NavigationDataTest, RegistrationAndBuildRequestsReachTheGenerator) {
    ANavDataProbe* Data = World->SpawnActor<ANavDataProbe>();
    ASSERT_NE(Data, nullptr);
    // The generator is made at registration, not at spawn.
    EXPECT_FALSE(Data->NavDataGenerator.IsValid());

    Data->OnRegistered();
    EXPECT_TRUE(Data->bRegistered);
    EXPECT_TRUE(Data->NavDataGenerator.IsValid());

    // The first dirty-area rebuild only marks the data built.
    Data->RebuildDirtyAreas({FBox(FVector(0), FVector(10))});
    EXPECT_EQ(Data->Calls.DirtyAreas, 0);
    Data->RebuildDirtyAreas({FBox(FVector(0), FVector(10))});
    EXPECT_EQ(Data->Calls.DirtyAreas, 1);
    // The generator's true is passed straight back.
    EXPECT_TRUE(Data->RebuildAll());
    Data->OnNavigationBoundsChanged();
    Data->CancelBuild();
    EXPECT_EQ(Data->Calls.RebuildAll, 1);
    EXPECT_EQ(Data->Calls.BoundsChanged, 1);
    EXPECT_EQ(Data->Calls.Cancel, 1);

    // Destroying the actor undoes the registration.
    Data->Destroyed();
    EXPECT_FALSE(Data->bRegistered);
}

TEST_F(NavigationDataTest, InstancesAreNumberedInConstructionOrder) {
    ANavDataProbe* First = World->SpawnActor<ANavDataProbe>();
    ANavDataProbe* Second = World->SpawnActor<ANavDataProbe>();
    // The cast to uint16 makes the check hold even where the second ID wraps round to 0.
    EXPECT_EQ(uint16(First->NavDataUniqueID + 1), Second->NavDataUniqueID);
}

TEST_F(NavigationDataTest, AreaClassesGetStableIdentifiers) {
    ANavDataProbe* Data = World->SpawnActor<ANavDataProbe>();
    struct FCase {
        TArray<int32> Taken;
        int32 Expected;
    };
    // The lowest identifier not yet taken: none taken gives 0, {0,2} gives 1, {0,1} gives 2, {1}
    // gives 0.
    const FCase Cases[] = {{{}, 0}, {{0, 2}, 1}, {{0, 1}, 2}, {{1}, 0}};
    for (const FCase& Case : Cases) {
        // Cleared between cases so that each case sees only its own taken IDs.
        Data->SupportedAreas.Reset();
        // Entries with a null class serve only to take an ID.
        for (int32 ID : Case.Taken) Data->SupportedAreas.Add(FSupportedAreaData(nullptr, ID));
        EXPECT_EQ(Data->GetNewAreaID(nullptr), Case.Expected);
    }

    // A stored entry of the same name (any case) gives its identifier to the class.
    Data->SupportedAreas.Reset();
    FSupportedAreaData Stored;
    // The stored name is in upper case, so the match ignores case.
    Stored.AreaClassName = u"NAVAREAPROBEWALK";
    Stored.AreaID = 7;
    Data->SupportedAreas.Add(Stored);
    // Processed for agent 0: Walk takes the stored ID 7, SecondAgent does not apply to agent 0,
    // and AActor is not a navigation area. So the walk area is the only one added.
    Data->ProcessNavAreas({UNavAreaProbeWalk::StaticClass(), UNavAreaProbeSecondAgent::StaticClass(),
                           AActor::StaticClass()},
                          0);
    EXPECT_EQ(Data->SupportedAreas.Num(), 1);
    EXPECT_EQ(Data->GetAreaID(UNavAreaProbeWalk::StaticClass()), 7);
    EXPECT_EQ(Data->GetAreaClass(7), UNavAreaProbeWalk::StaticClass());
    EXPECT_EQ(Data->GetAreaID(UNavAreaProbeSecondAgent::StaticClass()), -1); // not for agent 0
    EXPECT_EQ(Data->GetAreaID(AActor::StaticClass()), -1);

    Data->OnNavAreaAdded(UNavAreaProbeSecondAgent::StaticClass(), 1);
    // For agent 1 the area is added and gets 0, the lowest free ID, since 7 is taken.
    EXPECT_EQ(Data->GetAreaID(UNavAreaProbeSecondAgent::StaticClass()), 0);
    Data->OnNavAreaAdded(UNavAreaProbeSecondAgent::StaticClass(), 16);
    // A second add of the same class, now with agent index 16, leaves the count at 2.
    EXPECT_EQ(Data->SupportedAreas.Num(), 2);

    Data->OnNavAreaRemoved(UNavAreaProbeWalk::StaticClass());
    EXPECT_EQ(Data->GetAreaID(UNavAreaProbeWalk::StaticClass()), -1);
    // Removing the class also frees its ID 7.
    EXPECT_EQ(Data->GetAreaClass(7), nullptr);
}

TEST_F(NavigationDataTest, AgentsWithinFiveUnitsShareTheData) {
    ANavDataProbe* Data = World->SpawnActor<ANavDataProbe>();
    // The data's agent has radius 35 and height 144.
    Data->SetConfig(FNavDataConfig(35.0f, 144.0f));
    FNavAgentProperties Agent;
    Agent.AgentRadius = 39.9f;
    Agent.AgentHeight = 140.0f;
    // Radius 39.9 is 4.9 from 35 and height 140 is 4 from 144, so both are within 5.
    EXPECT_TRUE(Data->DoesSupportAgent(Agent));
    Agent.AgentRadius = 40.0f;
    // 40 is exactly 5 away, and that is refused.
    EXPECT_FALSE(Data->DoesSupportAgent(Agent));
}

TEST_F(NavigationDataTest, PathCostQueriesAreNeutralOnAbstractDataAndFatalOnTheBase) {
    ANavDataProbe* Straight = World->SpawnActor<ANavDataProbe>();
    // The test only checks the result code; the value left in Cost is not checked.
    float Cost = -1.0f;
    EXPECT_EQ(Straight->CalcPathCost(FVector(0), FVector(100, 0, 0), Cost), ENavigationQueryResult::Invalid);
    EXPECT_EQ(Straight->CalcPathLength(FVector(0), FVector(100, 0, 0), Cost), ENavigationQueryResult::Invalid);

    // The base class can be spawned; only its queries are fatal.
    ANavigationData* Base = World->SpawnActor<ANavigationData>();
    ASSERT_NE(Base, nullptr);
    EXPECT_DEATH(Base->CalcPathCost(FVector(0), FVector(1), Cost), "Pure virtual not implemented \\(ANavigationData::CalcPathCost\\)");
    EXPECT_DEATH(Base->GetBounds(), "ANavigationData::GetBounds");
}

} // namespace

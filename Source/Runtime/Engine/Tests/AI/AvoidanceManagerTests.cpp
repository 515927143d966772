// The avoidance manager in a ticking world: UIDs handed out and recycled, entries ageing on the
// manager's timer, and the avoidance velocity at fixed cases. Also the AI system base's hooks.
#include "../Actors/ActorTestWorld.h"

#include "AI/AISystemBase.h"
#include "AI/AvoidanceManager.h"
#include "AI/RVOAvoidanceInterface.h"
#include "Math/IntVector.h"
#include "UObject/NativeClass.h"

#include <cmath>

// An agent whose published values the test sets directly.
class UAvoidanceProbeAgent : public UObject, public IRVOAvoidanceInterface {
    DECLARE_OBJECT_CLASS(UAvoidanceProbeAgent, UObject)
public:
    explicit UAvoidanceProbeAgent(const FObjectInitializer& Initializer) : UObject(Initializer) {}
    // The manager sets these two through the interface when the agent registers, so the tests read
    // UID and Weight straight from the fields.
    void SetRVOAvoidanceUID(int32 InUID) override { UID = InUID; }
    int32 GetRVOAvoidanceUID() override { return UID; }
    void SetRVOAvoidanceWeight(float InWeight) override { Weight = InWeight; }
    float GetRVOAvoidanceWeight() override { return Weight; }
    FVector GetRVOAvoidanceOrigin() override { return Origin; }
    // Fixed size for every probe; only origin, velocity and the group masks vary between agents.
    float GetRVOAvoidanceRadius() override { return 20.0f; }
    float GetRVOAvoidanceHeight() override { return 90.0f; }
    float GetRVOAvoidanceConsiderationRadius() override { return 500.0f; }
    // The manager reads the velocity here; the first test shows that the Z part does not reach the
    // stored entry.
    FVector GetVelocityForRVOConsideration() override { return Velocity; }
    int32 GetAvoidanceGroupMask() override { return GroupMask; }
    int32 GetGroupsToAvoidMask() override { return GroupsToAvoid; }
    int32 GetGroupsToIgnoreMask() override { return 0; }

    // Stays -1 until a registration hands the agent a UID.
    int32 UID = -1;
    float Weight = 0.0f;
    FVector Origin, Velocity;
    // Both masks are 1, so probes avoid each other by default; a case below sets GroupsToAvoid to
    // 2 so that the other agent's group 1 is not avoided.
    int32 GroupMask = 1, GroupsToAvoid = 1;
};
IMPLEMENT_OBJECT_CLASS(UAvoidanceProbeAgent, u"/Script/EngineTests", CLF_None) {}

namespace {

class AvoidanceManagerTest : public ActorWorldTest {
protected:
    void SetUp() override {
        ActorWorldTest::SetUp();
        // Each test gets a fresh manager, so UIDs start again at 0.
        Manager = NewObject<UAvoidanceManager>(World, UAvoidanceManager::StaticClass());
    }
    UAvoidanceProbeAgent* Agent(const FVector& Origin, const FVector& Velocity) {
        auto* Made = NewObject<UAvoidanceProbeAgent>(World, UAvoidanceProbeAgent::StaticClass());
        Made->Origin = Origin;
        Made->Velocity = Velocity;
        return Made;
    }
    UAvoidanceProbeAgent* Registered(const FVector& Origin, const FVector& Velocity) {
        UAvoidanceProbeAgent* Made = Agent(Origin, Velocity);
        // Each agent registers with weight 0.5 and must be accepted.
        EXPECT_TRUE(Manager->RegisterMovementComponent(Made, 0.5f));
        return Made;
    }
    // Frames of a quarter second: short enough for the world's frame-time clamp.
    void Advance(int32 Quarters) {
        // Four calls make one second of world time.
        for (int32 Index = 0; Index < Quarters; ++Index) Frame(0.25f);
    }
    UAvoidanceManager* Manager = nullptr;
};

TEST_F(AvoidanceManagerTest, RegistrationHandsOutUIDsAndRefusesObjectsWithoutTheInterface) {
    // On a fresh manager this gives 0, and the first registration below still gets UID 0.
    EXPECT_EQ(Manager->GetNewAvoidanceUID(), 0);
    EXPECT_FALSE(Manager->RegisterMovementComponent(nullptr, 0.5f));
    // An object that lacks the avoidance interface is refused just like null.
    EXPECT_FALSE(Manager->RegisterMovementComponent(NewObject<UObject>(World, UObject::StaticClass()), 0.5f));

    UAvoidanceProbeAgent* First = Registered(FVector(0, 0, 0), FVector(100, 0, 30));
    UAvoidanceProbeAgent* Second = Registered(FVector(300, 0, 0), FVector::ZeroVector);
    EXPECT_EQ(First->UID, 0);
    // UIDs follow registration order.
    EXPECT_EQ(Second->UID, 1);
    // The weight passed at registration is pushed back onto the agent.
    EXPECT_EQ(First->Weight, 0.5f);
    EXPECT_EQ(Manager->GetObjectCount(), 2);

    const FNavAvoidanceData* Entry = Manager->AvoidanceObjects.Find(0);
    ASSERT_NE(Entry, nullptr);
    // The agent reported (100, 0, 30); the entry keeps only the horizontal part.
    EXPECT_EQ(Entry->Velocity, FVector(100, 0, 0));
    EXPECT_EQ(Entry->Radius, 30.0f);
    // The entry starts with 1.5 s to live, and each firing of the manager's timer takes 0.75 s off
    // it (see the timer test).
    EXPECT_EQ(Entry->RemainingTimeToLive, 1.5f);
}

TEST_F(AvoidanceManagerTest, TwoAgentsHeadOnSteerApartEachToItsRight) {
    UAvoidanceProbeAgent* West = Registered(FVector(0, 0, 0), FVector(100, 0, 0));
    UAvoidanceProbeAgent* East = Registered(FVector(200, 0, 0), FVector(-100, 0, 0));

    const FVector WestVelocity = Manager->GetAvoidanceVelocityForComponent(West);
    const FVector EastVelocity = Manager->GetAvoidanceVelocityForComponent(East);
    // The nearest tried turn (23 degrees) already leaves the other's cone; speed is kept.
    const float Turn = 0.40142572f;
    EXPECT_TRUE(WestVelocity.Equals(FVector(100 * std::cos(Turn), -100 * std::sin(Turn), 0), 1e-3f)) << WestVelocity.Y;
    EXPECT_TRUE(EastVelocity.Equals(FVector(-100 * std::cos(Turn), 100 * std::sin(Turn), 0), 1e-3f)) << EastVelocity.Y;
}

TEST_F(AvoidanceManagerTest, AgentsWithNothingInTheirWayKeepTheirVelocity) {
    // The single obstacle for every case, registered first, so it holds UID 0.
    Registered(FVector(200, 0, 0), FVector(-100, 0, 0));
    struct FCase {
        const char* What;
        FVector Origin, Velocity;
        int32 GroupsToAvoid;
        float DeltaTime;
    };
    const FCase Cases[] = {
        {"moving away from the other", FVector(0, 0, 0), FVector(-100, 0, 0), 1, 0.5f},
        {"other beyond the consideration radius", FVector(-400, 0, 0), FVector(100, 0, 0), 1, 0.5f},
        {"other far below", FVector(0, 0, 600), FVector(100, 0, 0), 1, 0.5f},
        {"other's group not avoided", FVector(0, 0, 0), FVector(100, 0, 0), 2, 0.5f},
        {"standing still", FVector(0, 0, 0), FVector(0.01f, 0, 0), 1, 0.5f},
        {"no time to predict", FVector(0, 0, 0), FVector(100, 0, 0), 1, 0.0f},
    };
    for (const FCase& Case : Cases) {
        // The lone agent is never registered, so the only entry it can meet is the obstacle.
        UAvoidanceProbeAgent* Lone = Agent(Case.Origin, Case.Velocity);
        Lone->GroupsToAvoid = Case.GroupsToAvoid;
        // The entry is built straight from the agent, without going through registration.
        const FNavAvoidanceData Entry(Manager, Lone);
        // Exact equality: in each case the velocity comes back untouched.
        EXPECT_EQ(Manager->GetAvoidanceVelocity(Entry, Case.DeltaTime), Case.Velocity) << Case.What;
    }
    // Its own entry is no obstacle to an agent that is ignored.
    UAvoidanceProbeAgent* Mover = Registered(FVector(0, 0, 0), FVector(100, 0, 0));
    const FNavAvoidanceData Entry(Manager, Mover);
    // UID 0 is the obstacle registered at the top, so the mover (UID 1) sees only its own entry
    // and keeps (100, 0, 0).
    EXPECT_EQ(Manager->GetAvoidanceVelocityIgnoringUID(Entry, 0.5f, 0), FVector(100, 0, 0));
}

TEST_F(AvoidanceManagerTest, BoxedInAgentStops) {
    // Walls of agents ahead at every tried angle leave no direction with a positive score.
    for (int32 Step = -6; Step <= 6; ++Step) {
        // Steps -6..6 give 13 agents at 60 units from the mover, spread from -1.5 to 1.5 radians
        // around its heading along +X.
        const float Angle = float(Step) * 0.25f;
        Registered(FVector(60 * std::cos(Angle), 60 * std::sin(Angle), 0), FVector::ZeroVector);
    }
    UAvoidanceProbeAgent* Mover = Agent(FVector(0, 0, 0), FVector(100, 0, 0));
    const FNavAvoidanceData Entry(Manager, Mover);
    // With no direction left, the answer is a zero velocity, not the old velocity.
    EXPECT_EQ(Manager->GetAvoidanceVelocity(Entry, 0.5f), FVector::ZeroVector);
}

TEST_F(AvoidanceManagerTest, UnrefreshedEntriesDieOnTheTimerAndTheirUIDsComeBackFirst) {
    UAvoidanceProbeAgent* Stale = Registered(FVector(200, 0, 0), FVector(-100, 0, 0));
    UAvoidanceProbeAgent* Fresh = Registered(FVector(0, 0, 0), FVector(100, 0, 0));
    // Fresh keeps the maximum weight for 10 s; a little time may pass before the read, so the
    // check is only that it is above 9.9.
    Manager->OverrideToMaxWeight(Fresh->UID, 10.0f);
    const float Override = Manager->AvoidanceObjects.Find(Fresh->UID)->OverrideWeightTime;
    EXPECT_GT(Override, 9.9f);

    // The timer counts its 0.75 s from the frame after it was armed and fires on the frame past it.
    Advance(5); // fired once: both entries lost half their life
    EXPECT_EQ(Manager->AvoidanceObjects.Find(Stale->UID)->RemainingTimeToLive, 0.75f);
    // Refreshing Fresh resets its time to live, which is why it still has 0.75 after the next
    // firing while Stale reaches 0.
    Manager->UpdateRVO(Fresh);
    // A refresh leaves the weight override time as it was.
    EXPECT_EQ(Manager->AvoidanceObjects.Find(Fresh->UID)->OverrideWeightTime, Override);
    Advance(5); // fired again
    EXPECT_EQ(Manager->AvoidanceObjects.Find(Stale->UID)->RemainingTimeToLive, 0.0f);
    EXPECT_EQ(Manager->AvoidanceObjects.Find(Fresh->UID)->RemainingTimeToLive, 0.75f);
    // An entry at zero time is still counted until a later firing removes it.
    EXPECT_EQ(Manager->GetObjectCount(), 2);

    // The dead entry is no obstacle any more.
    EXPECT_EQ(Manager->GetAvoidanceVelocityForComponent(Fresh), FVector(100, 0, 0));
    // The third firing removes both entries, and their UIDs go to NewKeys in order: Stale first,
    // then Fresh.
    Advance(5);
    EXPECT_EQ(Manager->NewKeys, (TArray<int32>{Stale->UID, Fresh->UID}));
    // Recycled UIDs come from the end of NewKeys. Only once NewKeys is empty does counting go on
    // from 2.
    EXPECT_EQ(Manager->GetNewAvoidanceUID(), Fresh->UID);
    EXPECT_EQ(Manager->GetNewAvoidanceUID(), Stale->UID);
    EXPECT_EQ(Manager->GetNewAvoidanceUID(), 2);
}

TEST(AISystemBaseTest, WorldHooksMustBeOverridden) {
    // No world fixture here; only the object system is needed to reach the class default object.
    EngineTest::StartObjectSystem();
    UAISystemBase* Defaults = UAISystemBase::StaticClass()->GetDefaultObject<UAISystemBase>();
    // StartPlay on the base class returns normally, unlike the three hooks below.
    Defaults->StartPlay();
    EXPECT_DEATH(Defaults->InitializeActorsForPlay(false), "UAISystemBase::InitializeActorsForPlay");
    EXPECT_DEATH(Defaults->WorldOriginLocationChanged(FIntVector(), FIntVector()), "UAISystemBase::WorldOriginLocationChanged");
    EXPECT_DEATH(Defaults->CleanupWorld(true, true, nullptr), "Pure virtual not implemented \\(UAISystemBase::CleanupWorld\\)");
    // The static accessor and the default object's field give the same class name.
    EXPECT_EQ(UAISystemBase::GetAISystemClassName(), Defaults->AISystemClassName);
}

} // namespace

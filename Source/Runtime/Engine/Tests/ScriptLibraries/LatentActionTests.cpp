// Latent script calls in a ticking world: the manager's update, abort and destruction rules, the
// delays and the component moves, each resuming its call site exactly once.
#include "../Actors/ActorTestWorld.h"

#include "Engine/GameEngine.h"
#include "Engine/LatentActionManager.h"
#include "Kismet/GameplayStatics.h"
#include "World/LevelStreaming.h"
#include "ScriptLibraries/DeroreSystemLibrary.h"
#include "UObject/NativeClass.h"

#include <cmath>

// Records every resume of its script entry point.
class ALatentProbeActor : public AActor {
    // Registers the actor type with the reflection system, so that ResumeAt below can be looked up
    // by name when a latent action finishes.
    DECLARE_OBJECT_CLASS(ALatentProbeActor, AActor)
public:
    explicit ALatentProbeActor(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    // Appends the linkage on every call, so a test can check which call sites resumed, in what
    // order, and how often.
    void ResumeAt(int32 Linkage) { Resumes.Add(Linkage); }
    TArray<int32> Resumes;
};
IMPLEMENT_OBJECT_CLASS(ALatentProbeActor, u"/Script/EngineTests", CLF_None) {
    // Registers ResumeAt by name with its single Linkage parameter; Site puts this same name into
    // ExecutionFunction, so a finished action reaches the probe only through this entry.
    Builder.Function<&ALatentProbeActor::ResumeAt>(u"ResumeAt", FNF_Public, u"Linkage");
}

namespace {

// Counts how its life ended.
struct FLatentEndings {
    // Kept outside the action because the manager deletes the action; the test body owns these
    // counters, so they can still be read after the delete.
    int32 Updates = 0, Aborted = 0, Destroyed = 0, Deleted = 0;
};
// A latent action that finishes on its FinishAfter-th update and counts each way its life can end,
// through the shared FLatentEndings.
class FCountingLatentAction : public FLatentAction {
public:
    FCountingLatentAction(FLatentEndings& InEndings, int32 InFinishAfter, const FLatentActionInfo& InInfo)
        : Endings(InEndings), FinishAfter(InFinishAfter), Info(InInfo) {}
    // Counting here shows that the manager really freed the action, whatever path ended it.
    ~FCountingLatentAction() override { ++Endings.Deleted; }
    void Update(FLatentUpdateResponse& Response) override {
        ++Endings.Updates;
        // Finishes once the update count reaches FinishAfter, handing the stored call site back
        // for the resume; with FinishAfter 3 the third frame finishes it.
        Response.FinishIf(Endings.Updates >= FinishAfter, Info.ExecutionFunction, Info.Linkage, Info.CallbackTarget);
    }
    void OnAborted() override { ++Endings.Aborted; }
    void OnObjectDestroyed() override { ++Endings.Destroyed; }
    // A reference, so the FLatentEndings must outlive the action; each test declares it before
    // adding the action.
    FLatentEndings& Endings;
    int32 FinishAfter;
    FLatentActionInfo Info;
};

class LatentActionTest : public ActorWorldTest {
protected:
    void SetUp() override {
        ActorWorldTest::SetUp();
        Probe = World->SpawnActor<ALatentProbeActor>();
    }
    // The argument order is UUID then linkage, but the info is built as linkage then UUID, and
    // every site resumes ResumeAt on Probe.
    FLatentActionInfo Site(int32 UUID, int32 Linkage) const {
        return FLatentActionInfo{Linkage, UUID, FName(u"ResumeAt"), Probe};
    }
    FLatentActionManager& Manager() const { return World->GetLatentActionManager(); }
    ALatentProbeActor* Probe = nullptr;
};

// Short finishes on its first update and Long on its third, so linkage 10 resumes after one frame
// and 20 after three.
TEST_F(LatentActionTest, CallSitesRunIndependentlyAndResumeAfterTheListIsClean) {
    FLatentEndings Short, Long;
    Manager().AddAction(Probe, 1, new FCountingLatentAction(Short, 1, Site(1, 10)));
    Manager().AddAction(Probe, 2, new FCountingLatentAction(Long, 3, Site(2, 20)));
    EXPECT_NE(Manager().FindAction(Probe, 2), nullptr);
    // UUID 3 was never added, so the lookup finds nothing.
    EXPECT_EQ(Manager().FindAction(Probe, 3), nullptr);

    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{10}));
    // A finished action is gone from the lookup by the end of the same frame.
    EXPECT_EQ(Manager().FindAction(Probe, 1), nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{10, 20}));
    EXPECT_EQ(Short.Deleted + Long.Deleted, 2);
    // Both actions ended by finishing; neither abort nor destruction hooks ran.
    EXPECT_EQ(Short.Aborted + Long.Aborted + Short.Destroyed + Long.Destroyed, 0);
    // The emptied entry goes with the next all-objects pass.
    Frame();
    EXPECT_EQ(Manager().GetNumObjectEntries(), 0);
}

// A second AddAction under the same UUID adds an action instead of replacing the first; both are
// updated, and they resume in the order they were added, 1 then 2.
TEST_F(LatentActionTest, ActionsSharingAUuidAreAllUpdated) {
    FLatentEndings A, B;
    Manager().AddAction(Probe, 7, new FCountingLatentAction(A, 2, Site(7, 1)));
    Manager().AddAction(Probe, 7, new FCountingLatentAction(B, 2, Site(7, 2)));
    Frame();
    Frame();
    EXPECT_EQ(A.Updates, 2);
    EXPECT_EQ(B.Updates, 2);
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{1, 2}));
}

TEST_F(LatentActionTest, AnObjectIsUpdatedOncePerFrameWhoeverAsksFirst) {
    FLatentEndings Endings;
    Manager().AddAction(Probe, 1, new FCountingLatentAction(Endings, 100, Site(1, 1)));
    // StartFrame opens a new frame, so each object is eligible for one update again.
    Manager().StartFrame();
    Manager().ProcessLatentActions(Probe, 0.1f);
    // Already processed this frame, so this call and the all-objects pass below update nothing,
    // even with a different delta.
    Manager().ProcessLatentActions(Probe, 0.5f);
    Manager().ProcessLatentActions(nullptr, 0.1f);
    EXPECT_EQ(Endings.Updates, 1);
    Manager().StartFrame();
    // After the next StartFrame, the all-objects pass updates the probe again, so the count
    // reaches 2.
    Manager().ProcessLatentActions(nullptr, 0.1f);
    EXPECT_EQ(Endings.Updates, 2);
}

TEST_F(LatentActionTest, AbortsApplyBeforeTheNextUpdateAndResumeNothing) {
    FLatentEndings Endings;
    Manager().AddAction(Probe, 1, new FCountingLatentAction(Endings, 1, Site(1, 5)));
    // The removal only queues an abort; the abort is applied at the next frame before any update,
    // so OnAborted runs, Update never does, and FinishAfter 1 resumes nothing.
    Manager().RemoveAllActionsOf(FWeakObjectPtr(Probe));
    Frame();
    EXPECT_EQ(Endings.Aborted, 1);
    EXPECT_EQ(Endings.Updates, 0);
    EXPECT_EQ(Endings.Deleted, 1);
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
}

TEST_F(LatentActionTest, ActionsOfADestroyedObjectAreDroppedWithoutResuming) {
    FLatentEndings Endings;
    UDeroreSystemLibrary::Delay(Probe, 1.0f, Site(1, 5));
    Manager().AddAction(Probe, 2, new FCountingLatentAction(Endings, 100, Site(2, 6)));
    Frame();
    // Destroying between frames drops both the Delay and the counting action at the next frame;
    // only the counting action reports OnObjectDestroyed, and the entry count falls to 0.
    ASSERT_TRUE(World->DestroyActor(Probe));
    Frame();
    EXPECT_EQ(Endings.Destroyed, 1);
    EXPECT_EQ(Endings.Deleted, 1);
    EXPECT_EQ(Manager().GetNumObjectEntries(), 0);
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
}

TEST_F(LatentActionTest, ANullCallbackTargetIsNeverUpdated) {
    FLatentEndings Endings;
    FLatentActionInfo Info = Site(1, 5);
    Info.CallbackTarget = nullptr;
    // With no object and no callback target, the action is never updated; the next frame treats it
    // as destroyed and deletes it.
    Manager().AddAction(nullptr, 1, new FCountingLatentAction(Endings, 1, Info));
    Frame();
    EXPECT_EQ(Endings.Updates, 0);
    EXPECT_EQ(Endings.Destroyed, 1);
    EXPECT_EQ(Endings.Deleted, 1);
}

TEST_F(LatentActionTest, LinkageMinusOneAndUnknownFunctionsResumeNothing) {
    FLatentEndings NoLink, NoFunction;
    // Linkage -1 means there is no site to resume; the second action names a function the probe
    // lacks. Both finish and are deleted without calling ResumeAt.
    Manager().AddAction(Probe, 1, new FCountingLatentAction(NoLink, 1, Site(1, -1)));
    FLatentActionInfo Missing = Site(2, 3);
    Missing.ExecutionFunction = FName(u"NoSuchFunction");
    Manager().AddAction(Probe, 2, new FCountingLatentAction(NoFunction, 1, Missing));
    Frame();
    EXPECT_EQ(NoLink.Deleted + NoFunction.Deleted, 2);
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
}

TEST_F(LatentActionTest, PausedWorldsHoldTheirLatentActions) {
    UDeroreSystemLibrary::Delay(Probe, 0.05f, Site(1, 5));
    // Pausing the world holds the 0.05 s delay for two frames that would each have ended it; one
    // unpaused frame then completes it.
    Settings->Pauser = Probe;
    Frame();
    Frame();
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    Settings->Pauser = nullptr;
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{5}));
}

// ---- Delays ----

TEST_F(LatentActionTest, DelayResumesOnceAfterItsDurationAndIgnoresRepeatedCalls) {
    // Each Frame() here advances 0.1 s. The repeated call on the same site is ignored rather than
    // restarting, so the delay still ends at 0.3 s, on the third frame, and never resumes again.
    UDeroreSystemLibrary::Delay(Probe, 0.25f, Site(1, 9));
    Frame();
    UDeroreSystemLibrary::Delay(Probe, 0.25f, Site(1, 9));
    Frame();
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{9}));
    Frame();
    Frame();
    EXPECT_EQ(Probe->Resumes.Num(), 1);
}

TEST_F(LatentActionTest, ZeroDelayResumesAtTheNextUpdateNotInsideTheCall) {
    // Even a zero delay waits for the manager's update instead of resuming inside the call.
    UDeroreSystemLibrary::Delay(Probe, 0.0f, Site(1, 4));
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{4}));
}

TEST_F(LatentActionTest, RetriggerableDelayRestartsWhileCalledAndCompletesAfterTheCallsStop) {
    for (int32 Call = 0; Call < 15; ++Call) {
        // Each call restarts the 0.35 s countdown before its 0.1 s frame, so during the loop it
        // never gets below 0.25 s.
        UDeroreSystemLibrary::RetriggerableDelay(Probe, 0.35f, Site(1, 2));
        Frame();
    }
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    // The last call restarted 0.35 s and its frame took 0.1: the third frame after the loop ends it.
    for (int32 Step = 0; Step < 2; ++Step) Frame();
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{2}));
}

// ---- Streaming level requests ----

TEST_F(LatentActionTest, StreamLevelRequestsAreOnePerCallSiteAndResumeOnceDone) {
    UGameEngine* Engine = EngineTest::MakeObject<UGameEngine>();
    UEngine* SavedEngine = GEngine;
    // The streaming calls reach the engine through GEngine; the saved pointer is put back at the
    // end of the test.
    GEngine = Engine;
    ULevelStreaming* Porch = NewObject<ULevelStreaming>(World, ULevelStreaming::StaticClass());
    Porch->PointWorldAssetAtPackage(FName(u"/Game/Maps/Porch"));
    // LoadStreamLevel below finds this level by the short name Porch.
    World->StreamingLevels.Add(Porch);

    UGameplayStatics::LoadStreamLevel(Probe, FName(u"Porch"), true, false, Site(1, 3));
    // The second call on the same site adds no action, so one action remains for the probe.
    UGameplayStatics::LoadStreamLevel(Probe, FName(u"Porch"), true, false, Site(1, 3));
    EXPECT_EQ(Manager().GetNumActionsForObject(Probe), 1);
    EXPECT_TRUE(Porch->bShouldBeLoaded);
    EXPECT_TRUE(Porch->bShouldBeVisible);

    // Nothing was ever loaded, so an unload is done as soon as the wish is written.
    UGameplayStatics::UnloadStreamLevel(Probe, FName(u"Porch"), Site(2, 4));
    // The unload overwrites the wish that the load set, leaving the level no longer wanted.
    EXPECT_FALSE(Porch->bShouldBeLoaded);
    Frame();
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{3, 4})) << "the load finds its level no longer wanted and ends too";
    GEngine = SavedEngine;
}

// ---- Component moves ----

class ComponentMoveTest : public LatentActionTest {
protected:
    void SetUp() override {
        LatentActionTest::SetUp();
        // The mover is the root component of an actor placed at the origin.
        Mover = SpawnPlaced<AActor>(FVector(0, 0, 0))->RootComponent;
    }
    void Move(EMoveComponentAction Action, const FVector& Location, const FRotator& Rotation, float OverTime, bool bEaseIn = false,
              bool bEaseOut = false) {
        // bEaseOut is passed before bEaseIn, the reverse of Move's own parameter order, and every
        // move uses Site(1, 8), so all moves in a test share one call site.
        UDeroreSystemLibrary::MoveComponentTo(Mover, Location, Rotation, bEaseOut, bEaseIn, OverTime, Action, Site(1, 8));
    }
    USceneComponent* Mover = nullptr;
};

TEST_F(ComponentMoveTest, MovesLinearlyAndResumesOnceAtTheEnd) {
    // 100 units over 0.4 s is 25 per 0.1 s frame; the target is reached after four frames, and the
    // resume is checked after a fifth.
    Move(EMoveComponentAction::Move, FVector(100, 0, 0), FRotator(0, 0, 0), 0.4f);
    Frame();
    EXPECT_NEAR(Mover->RelativeLocation.X, 25.0f, 1e-3f);
    Frame();
    Frame();
    Frame();
    EXPECT_NEAR(Mover->RelativeLocation.X, 100.0f, 1e-3f);
    Frame();
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{8}));
}

TEST_F(ComponentMoveTest, ZeroTimeSnapsAtTheNextUpdate) {
    // Nothing moves inside the call; the first update snaps both location and yaw to the target
    // and resumes.
    Move(EMoveComponentAction::Move, FVector(0, 50, 0), FRotator(0, 90, 0), 0.0f);
    EXPECT_NEAR(Mover->RelativeLocation.Y, 0.0f, 1e-3f);
    Frame();
    EXPECT_NEAR(Mover->RelativeLocation.Y, 50.0f, 1e-3f);
    EXPECT_NEAR(Mover->RelativeRotation.Yaw, 90.0f, 1e-2f);
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{8}));
}

TEST_F(ComponentMoveTest, StopHoldsThePlaceAndResumes) {
    Move(EMoveComponentAction::Move, FVector(100, 0, 0), FRotator(0, 0, 0), 1.0f);
    Frame();
    // Stop on the same site keeps the 10 units covered in the first 0.1 s of a 1 s move and
    // resumes the site.
    Move(EMoveComponentAction::Stop, FVector(), FRotator(), 0.0f);
    Frame();
    EXPECT_NEAR(Mover->RelativeLocation.X, 10.0f, 1e-3f);
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{8}));
}

TEST_F(ComponentMoveTest, ReturnGoesBackInTheTimeTakenSoFar) {
    Move(EMoveComponentAction::Move, FVector(100, 0, 0), FRotator(0, 0, 0), 1.0f, true, false);
    for (int32 Step = 0; Step < 4; ++Step) Frame();
    EXPECT_NEAR(Mover->RelativeLocation.X, 16.0f, 1e-2f); // eased in: 0.4 squared
    // Return heads back to the start over the 0.4 s already spent, so it ends on the fourth frame,
    // not earlier.
    Move(EMoveComponentAction::Return, FVector(), FRotator(), 0.0f);
    for (int32 Step = 0; Step < 3; ++Step) Frame();
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
    Frame();
    EXPECT_NEAR(Mover->RelativeLocation.X, 0.0f, 1e-3f);
    EXPECT_EQ(Probe->Resumes, (TArray<int32>{8}));
}

TEST_F(ComponentMoveTest, RotationTakesTheShortWayRound) {
    Mover->SetRelativeRotation(FRotator(0, 170, 0));
    // From 170 to -170 the short way is 20 degrees through 180, so after 0.5 s the yaw is about
    // 180 or -180, hence the absolute value.
    Move(EMoveComponentAction::Move, FVector(0, 0, 0), FRotator(0, -170, 0), 1.0f);
    for (int32 Step = 0; Step < 5; ++Step) Frame();
    // Halfway through a 20 degree turn: 180, not 0.
    EXPECT_NEAR(std::fabs(Mover->RelativeRotation.Yaw), 180.0f, 0.05f);
}

TEST_F(ComponentMoveTest, StopOrReturnBeforeAnyMoveDoNothing) {
    Move(EMoveComponentAction::Stop, FVector(), FRotator(), 0.0f);
    Move(EMoveComponentAction::Return, FVector(), FRotator(), 0.0f);
    // With no move running on the site, Stop and Return add no action at all.
    EXPECT_EQ(Manager().FindAction(Probe, 1), nullptr);
    Frame();
    EXPECT_TRUE(Probe->Resumes.IsEmpty());
}

} // namespace

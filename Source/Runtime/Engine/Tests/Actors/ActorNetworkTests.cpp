// The actor's answers to the net driver: relevancy by distance, owner chain, flags and
// visibility; priority by where the actor stands in the view; dormancy flushing and forced
// updates; roles; and the receipt bracket that replays visibility and owner changes.
#include "ActorTestWorld.h"

#include "Engine/PendingNetGame.h"

namespace {

class ActorNetworkTest : public ActorWorldTest {
protected:
    // Makes the world a client: its game driver has a connection to a server.
    void BecomeClient() {
        // ServerConnection only has to be non-null, so the driver points at itself.
        // GetActorNetMode then reports NM_Client, as the dormancy test checks.
        UNetDriver* Driver = NewObject<UNetDriver>(World, UNetDriver::StaticClass());
        Driver->ServerConnection = Driver;
        World->NetDriver = Driver;
    }
};

} // namespace

TEST_F(ActorNetworkTest, RelevancyFollowsFlagsOwnersVisibilityAndDistance) {
    AActor* Viewer = SpawnPlaced(FVector(0, 0, 0));
    AActor* Stranger = SpawnPlaced(FVector(0, 0, 0));
    const FVector Eye(0, 0, 0);
    struct FCase {
        const char* Name;
        float X;
        void (*Setup)(AActor* Actor, AActor* Viewer, AActor* Stranger);
        bool bRelevant;
    };
    // The default cull distance squared is 225000000, which is 15000 squared, so 14999 is relevant
    // and 15001 is not. Always-relevant and owned-by-viewer win even at 90000, while owner-only,
    // hidden and owner-relevancy cases fail even at 10.
    const FCase Cases[] = {
        {"near", 14999.0f, [](AActor*, AActor*, AActor*) {}, true},
        {"beyond the cull distance", 15001.0f, [](AActor*, AActor*, AActor*) {}, false},
        {"always relevant", 90000.0f, [](AActor* A, AActor*, AActor*) { A->bAlwaysRelevant = true; }, true},
        {"owned by the viewer", 90000.0f, [](AActor* A, AActor* V, AActor*) { A->SetOwner(V); }, true},
        {"only to its owner", 10.0f, [](AActor* A, AActor*, AActor* S) { A->bOnlyRelevantToOwner = true; A->SetOwner(S); }, false},
        {"hidden without collision", 10.0f, [](AActor* A, AActor*, AActor*) { A->bHidden = true; }, false},
        {"owner's relevancy", 10.0f,
         [](AActor* A, AActor*, AActor* S) {
             A->bNetUseOwnerRelevancy = true;
             A->SetOwner(S);
             S->bHidden = true;
         },
         false},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The last case hides Stranger, so it is shown again before each case.
        Stranger->bHidden = false;
        AActor* Actor = SpawnPlaced(FVector(Case.X, 0, 0));
        Case.Setup(Actor, Viewer, Stranger);
        EXPECT_EQ(Actor->IsNetRelevantFor(Viewer, Viewer, Eye), Case.bRelevant);
    }
    // Without a root nothing but the owner rules makes an actor relevant.
    AActor* Rootless = World->SpawnActor<AActor>();
    // Rootless has no location to measure, so it fails for a plain viewer. It passes when it is
    // itself the second argument.
    EXPECT_FALSE(Rootless->IsNetRelevantFor(Viewer, Viewer, Eye));
    EXPECT_TRUE(Rootless->IsNetRelevantFor(Viewer, Rootless, Eye));
}

TEST_F(ActorNetworkTest, PriorityDependsOnWhereTheActorIsInTheView) {
    struct FCase {
        float X;
        float Factor;
    };
    // Viewer at the origin looking along +X; 3162 squared is the far limit ahead.
    const FCase Cases[] = {{3000.0f, 2.0f}, {3200.0f, 2.0f}, {9000.0f, 0.4f}, {-600.0f, 0.4f}, {-400.0f, 1.0f}, {-2500.0f, 0.2f}};
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.X);
        AActor* Actor = SpawnPlaced(FVector(Case.X, 0, 0));
        Actor->NetPriority = 3.0f;
        EXPECT_FLOAT_EQ(Actor->ComputeNetPriority(FVector(0, 0, 0), FVector(1, 0, 0), nullptr, nullptr, 0.5f, false), 3.0f * 0.5f * Case.Factor);
    }
    AActor* Target = SpawnPlaced(FVector(-9000, 0, 0));
    // As the view target, the actor gets factor 4, 1 times 1 times 4, even though it stands 9000
    // behind the viewer.
    EXPECT_FLOAT_EQ(Target->ComputeNetPriority(FVector(0, 0, 0), FVector(1, 0, 0), nullptr, Target, 1.0f, false), 4.0f);
    // Off to the side but close: not within the cone, not far enough to matter.
    AActor* Side = SpawnPlaced(FVector(100, 3000, 0));
    // The result is the plain NetPriority times time, 1 times 1, with no view factor applied.
    EXPECT_FLOAT_EQ(Side->ComputeNetPriority(FVector(0, 0, 0), FVector(1, 0, 0), nullptr, nullptr, 1.0f, false), 1.0f);
}

TEST_F(ActorNetworkTest, FlushingDormancyWakesAnInitiallyDormantActorExceptOnAClient) {
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->bReplicates = true;
    // Flushing an awake actor leaves it awake. Only DORM_Initial is changed, to DORM_DormantAll,
    // and the actor joins the world's net actor list.
    Actor->DormancyState = DORM_Awake;
    Actor->FlushNetDormancy();
    EXPECT_EQ(Actor->DormancyState, DORM_Awake);

    Actor->DormancyState = DORM_Initial;
    Actor->FlushNetDormancy();
    EXPECT_EQ(Actor->DormancyState, DORM_DormantAll);
    EXPECT_TRUE(World->NetActorList.Contains(Actor));

    // On a client, neither the flush nor a forced update changes dormancy.
    BecomeClient();
    EXPECT_EQ(Actor->GetActorNetMode(), NM_Client);
    Actor->DormancyState = DORM_Initial;
    Actor->FlushNetDormancy();
    Actor->ForceNetUpdate();
    EXPECT_EQ(Actor->DormancyState, DORM_Initial);
}

TEST_F(ActorNetworkTest, ForcedUpdatesAndRelevanceScheduleTheActorForTheNextPass) {
    // One frame moves the clock to 0.1. ForceNetUpdate then overwrites the future time of 100 with
    // now minus 0.01, which is 0.09, so the next pass finds it due.
    Frame(0.1f);
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->NetUpdateTime = 100.0f;
    Actor->ForceNetUpdate();
    EXPECT_FLOAT_EQ(Actor->NetUpdateTime, World->GetTimeSeconds() - 0.01f);

    struct FCase {
        float Frequency;
        float Expected;
    };
    // ForceNetRelevant raises a frequency of 0 to 0.1 and leaves 5 as it is. In both cases it also
    // makes the actor always relevant, replicated and a simulated proxy remotely.
    for (const FCase& Case : {FCase{0.0f, 0.1f}, FCase{5.0f, 5.0f}}) {
        AActor* Quiet = World->SpawnActor<AActor>();
        Quiet->NetUpdateFrequency = Case.Frequency;
        Quiet->ForceNetRelevant();
        EXPECT_EQ(Quiet->NetUpdateFrequency, Case.Expected);
        EXPECT_TRUE(Quiet->bAlwaysRelevant);
        EXPECT_TRUE(Quiet->bReplicates);
        EXPECT_EQ(Quiet->RemoteRole, ROLE_SimulatedProxy);
    }
}

TEST_F(ActorNetworkTest, RolesFollowReplicationAndOnlyAuthorityStartsIt) {
    AActor* Actor = World->SpawnActor<AActor>();
    // Without replication, asking for an autonomous proxy is ignored. Turning replication on gives
    // a simulated proxy; only after that does the autonomous request take, and turning replication
    // off resets to ROLE_None.
    Actor->SetAutonomousProxy(true);
    EXPECT_EQ(Actor->RemoteRole, ROLE_None);
    Actor->SetReplicates(true);
    EXPECT_EQ(Actor->RemoteRole, ROLE_SimulatedProxy);
    Actor->SetAutonomousProxy(true);
    EXPECT_EQ(Actor->ReadRemoteRole(), ROLE_AutonomousProxy);
    Actor->SetReplicates(false);
    EXPECT_EQ(Actor->RemoteRole, ROLE_None);

    AActor* Proxy = World->SpawnActor<AActor>();
    // A non-authority actor cannot start replicating, so bReplicates stays false.
    Proxy->Role = ROLE_SimulatedProxy;
    Proxy->SetReplicates(true);
    EXPECT_FALSE(Proxy->bReplicates);
}

TEST_F(ActorNetworkTest, AReceivedOwnerAndVisibilityRunTheirLocalSideEffects) {
    AActor* OldOwner = World->SpawnActor<AActor>();
    AActor* NewOwner = World->SpawnActor<AActor>();
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->SetOwner(OldOwner);

    // The bracket records the owner and visibility before the raw writes. The writes to Owner and
    // bHidden are plain field stores and run no code, so it is AfterNetReceive that moves the
    // actor from OldOwner's Children to NewOwner's.
    Actor->BeforeNetReceive();
    // What the property receipt writes straight into the actor.
    Actor->Owner = NewOwner;
    Actor->bHidden = true;
    Actor->AfterNetReceive();

    EXPECT_EQ(Actor->Owner, NewOwner);
    EXPECT_TRUE(Actor->bHidden);
    EXPECT_FALSE(OldOwner->Children.Contains(Actor));
    EXPECT_TRUE(NewOwner->Children.Contains(Actor));
}

TEST_F(ActorNetworkTest, ReplicatedMovementIsCapturedFromAndAppliedToTheRoot) {
    AActor* Sender = SpawnPlaced(FVector(1, 2, 3));
    // The location comes from the root. bRepPhysics stays false because nothing simulates physics.
    Sender->CaptureReplicatedMovement();
    EXPECT_EQ(Sender->ReplicatedMovement.Location, FVector(1, 2, 3));
    EXPECT_FALSE(Sender->ReplicatedMovement.bRepPhysics);

    AActor* Receiver = SpawnPlaced(FVector(0, 0, 0));
    Receiver->ReplicatedMovement = Sender->ReplicatedMovement;
    Receiver->ReplicatedMovement.Rotation = FRotator(0, 90, 0);
    // Only a simulated proxy takes the replicated pose.
    Receiver->OnRep_ReplicatedMovement();
    EXPECT_EQ(Receiver->K2_GetActorLocation(), FVector(0, 0, 0));
    Receiver->Role = ROLE_SimulatedProxy;
    Receiver->OnRep_ReplicatedMovement();
    EXPECT_EQ(Receiver->K2_GetActorLocation(), FVector(1, 2, 3));
    EXPECT_NEAR(Receiver->K2_GetActorRotation().Yaw, 90.0f, 1e-3f);
}

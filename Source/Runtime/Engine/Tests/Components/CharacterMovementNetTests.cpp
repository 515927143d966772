// Networked character movement between two in-process worlds: a client world whose character
// predicts (autonomous proxy) and a server world whose copy of the same character checks each move.
#include "CharacterMovementTestFixture.h"

#include "Components/CharacterMovementNet.h"
#include "HAL/ConsoleManager.h"
#include "UObject/CoreNet.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Counts the calls that cross and can drop those going to the server.
class FRecordingMoveLink : public FInProcessCharacterMoveLink {
public:
    using FInProcessCharacterMoveLink::FInProcessCharacterMoveLink;
    // Every call is counted, dropped or not, and is forwarded to the in-process link only while
    // bDropToServer is clear; a dropped move never reaches the server, so the client's saved copy
    // stays unacknowledged.
    void ServerMove(const FServerMoveParams& Params) override {
        ++Moves;
        if (!bDropToServer) FInProcessCharacterMoveLink::ServerMove(Params);
    }
    // Dual calls are counted apart from single moves so the combining test can tell how many
    // client moves went out per call.
    void ServerMoveDual(const FServerMoveDualParams& Params) override {
        ++Duals;
        if (!bDropToServer) FInProcessCharacterMoveLink::ServerMoveDual(Params);
    }
    // Counted like ServerMove and dropped under the same flag.
    void ServerMoveOld(const FServerMoveOldParams& Params) override {
        ++Olds;
        if (!bDropToServer) FInProcessCharacterMoveLink::ServerMoveOld(Params);
    }
    // Replies towards the client are never dropped; the count shows whether agreeing moves were
    // acknowledged.
    void ClientAckGoodMove(float TimeStamp) override {
        ++Acks;
        FInProcessCharacterMoveLink::ClientAckGoodMove(TimeStamp);
    }
    // The last correction is kept so a test can inspect its contents, such as whether it carried a
    // velocity.
    void ClientAdjustPosition(const FClientAdjustParams& Params) override {
        ++Adjusts;
        LastAdjust = Params;
        FInProcessCharacterMoveLink::ClientAdjustPosition(Params);
    }
    // The link never resets these counters; a test that loops resets the ones it compares.
    int32 Moves = 0, Duals = 0, Olds = 0, Acks = 0, Adjusts = 0;
    bool bDropToServer = false;
    FClientAdjustParams LastAdjust;
};

// Sets p.NetEnableMoveCombining for one scope and puts the earlier value back on destruction. If
// the variable is not registered, both constructor and destructor do nothing and the test runs
// with whatever combining setting is in force.
class FScopedMoveCombining {
public:
    explicit FScopedMoveCombining(int32 Value) : Variable(FConsoleManager::Get().FindConsoleVariable(u"p.NetEnableMoveCombining")) {
        if (Variable) {
            Saved = Variable->GetInt();
            Variable->Set(Value, EConsoleSetBy::Console);
        }
    }
    ~FScopedMoveCombining() {
        if (Variable) Variable->Set(Saved, EConsoleSetBy::Console);
    }

private:
    IConsoleVariable* Variable;
    // Only read when Variable was found, in which case the constructor has already overwritten
    // this default.
    int32 Saved = 1;
};

} // namespace

// Repoints the base fixture's World, Character and Movement: the server copy is spawned first in a
// new world and kept in ServerCharacter and ServerMovement, then the client copy is spawned in the
// original world. After SetUp the inherited helpers such as Tick and Location act on the client.
class CharacterNetMoveTest : public CharacterMovementTest {
protected:
    void SetUp() override {
        CharacterMovementTest::SetUp();
        ClientWorld = World;
        ServerWorld = UWorld::CreateInPackage(EWorldType::Game, false);
        World = ServerWorld;
        // Runs while World points at the server world, so the server character has a floor block
        // to stand on when it spawns at X 100.
        AddBlock(FVector(0, 0, -50), FVector(500, 1000, 50));
        SpawnCharacter(100);
        ServerCharacter = Character;
        ServerMovement = Movement;
        // Switched back before the second spawn so the inherited fields end up on the client
        // character.
        World = ClientWorld;
        SpawnCharacter(100);
        ClientWorld->NetMode = NM_Client;
        ServerWorld->NetMode = NM_DedicatedServer;
        Character->Role = ROLE_AutonomousProxy;
        Link = std::make_unique<FRecordingMoveLink>(Movement, ServerMovement);
        // The two floors are different components in different worlds; mapping the client's floor
        // to the server's lets a base named in a client move resolve to the server's own floor.
        Link->MapComponent(Movement->CurrentFloor.HitResult.GetComponent(), ServerMovement->CurrentFloor.HitResult.GetComponent());
    }
    void TearDown() override {
        // The link was built from both movement components, so it goes first, before the server
        // body and world are released and the base teardown runs.
        Link.reset();
        ServerCharacter->CapsuleComponent->BodyInstance.TermBody();
        ServerWorld->RemoveFromRoot();
        CharacterMovementTest::TearDown();
    }

    // One network frame: the client moves with Input held, then the server answers. The server's
    // copy is never ticked: it moves only by the client's moves.
    void Frame(const FVector& Input = FVector::ZeroVector) {
        // Both clocks advance by the same Dt so client stamps and server time keep in step.
        ClientWorld->TimeSeconds += Dt;
        ServerWorld->TimeSeconds += Dt;
        // Input is added before Tick so this frame's client move consumes it; zero input adds
        // nothing.
        if (!Input.IsZero()) Character->AddMovementInput(Input);
        Tick();
        // Sends back the server's ack or correction for what arrived during the client's tick; the
        // client handles it on its next tick.
        ServerMovement->SendClientAdjustment();
    }
    FCharacterClientPredictionData& ClientData() { return *Movement->GetPredictionData_Client(); }
    FCharacterServerPredictionData& ServerData() { return *ServerMovement->GetPredictionData_Server(); }
    FVector ServerLocation() const { return ServerCharacter->CapsuleComponent->GetComponentLocation(); }

    UWorld* ClientWorld = nullptr;
    UWorld* ServerWorld = nullptr;
    ACharacter* ServerCharacter = nullptr;
    UCharacterMovementComponent* ServerMovement = nullptr;
    std::unique_ptr<FRecordingMoveLink> Link;
};

// ---- Client and server in step ----

TEST_F(CharacterNetMoveTest, AgreeingServerAcknowledgesAndTheClientFreesItsMoves) {
    // Forty frames of forward input with no obstacle in either world, so the server should agree
    // with every move.
    for (int32 Frame = 0; Frame < 40; ++Frame) this->Frame(FVector(1, 0, 0));
    EXPECT_EQ(Link->Adjusts, 0);
    EXPECT_GT(Link->Acks, 0);
    EXPECT_GT(Location().X, 200.0f);
    // A squared distance of 3 is the same default position error limit the error-limit test uses.
    EXPECT_LE((Location() - ServerLocation()).SizeSquared(), 3.0f);
    // Only the move held back for combining may still wait; acknowledged moves went to the pool.
    EXPECT_LE(ClientData().UnackedMoves.Num(), 1);
    EXPECT_TRUE(ClientData().NewestAckedMove.IsValid());
    // Freed moves return to the spare pool, which must not grow past its cap.
    EXPECT_LE(ClientData().SpareMoves.Num(), ClientData().MaxSpareMoves);
    // The server's last accepted stamp and the client's newest acknowledged move name the same
    // move.
    EXPECT_FLOAT_EQ(ServerData().LastClientTimeStamp, ClientData().NewestAckedMove->TimeStamp);
}

TEST_F(CharacterNetMoveTest, HeldMovesGoTogetherInOneDualCallUnlessCombiningIsOff) {
    // One pass with combining on and one with it off; Scoped restores the setting at the end of
    // each pass.
    for (int32 Combining : {1, 0}) {
        FScopedMoveCombining Scoped(Combining);
        // Reset so each pass counts only its own calls.
        Link->Moves = Link->Duals = 0;
        // Frames shorter than the send interval: every other move is held back.
        for (int32 Frame = 0; Frame < 10; ++Frame) {
            // 0.006 s frames, with input held each frame, feed ten moves per pass.
            ClientWorld->TimeSeconds += 0.006f;
            ServerWorld->TimeSeconds += 0.006f;
            Character->AddMovementInput(FVector(0, 1, 0));
            Tick(0.006f);
            ServerMovement->SendClientAdjustment();
        }
        // With combining, fewer than ten calls carry the ten moves; without it, each frame sends
        // its own single move and nothing goes as a dual.
        if (Combining) {
            EXPECT_GT(Link->Duals + Link->Moves, 0);
            EXPECT_LT(Link->Duals + Link->Moves, 10);
        } else {
            EXPECT_EQ(Link->Moves, 10);
            EXPECT_EQ(Link->Duals, 0);
        }
        // Combined or not, the server's results match the client's.
        EXPECT_EQ(Link->Adjusts, 0);
    }
}

// ---- Corrections and replay ----

TEST_F(CharacterNetMoveTest, ServerOnlyWallCorrectsTheClientWhichReplaysItsPendingMoves) {
    // World is swapped only for the wall, so the wall exists on the server alone and World points
    // at the client again before the frames run.
    World = ServerWorld;
    AddWallAtX(250.0f);
    World = ClientWorld;
    for (int32 Frame = 0; Frame < 40; ++Frame) this->Frame(FVector(1, 0, 0));
    EXPECT_GT(Link->Adjusts, 0);
    // The client ends where the server holds it: against the wall it cannot see.
    EXPECT_LT(ServerLocation().X, 250.0f - Radius + 1.0f);
    EXPECT_NEAR(Location().X, ServerLocation().X, 2.0f);
    // The replay has already run by the end of the loop.
    EXPECT_FALSE(ClientData().bReplayPending);
}

TEST_F(CharacterNetMoveTest, ServerTeleportIsAdoptedAndLaterMovesReplayFromThere) {
    Frame();
    Frame();
    // A teleport done on the server alone, placed at the same height above the floor used
    // throughout these tests.
    ServerCharacter->CapsuleComponent->SetWorldLocation(FVector(-200, 50, HalfHeight + 2.15f));
    Frame();
    // Exactly one correction follows, for the first move judged after the teleport.
    ASSERT_EQ(Link->Adjusts, 1);
    EXPECT_FALSE(Link->LastAdjust.bHasVelocity);  // standing still: the short form
    EXPECT_TRUE(ClientData().bReplayPending);
    const int32 Pending = ClientData().UnackedMoves.Num();
    Frame();  // replays, then moves on from the corrected place
    EXPECT_FALSE(ClientData().bReplayPending);
    EXPECT_NEAR(Location().X, -200.0f, 0.5f);
    EXPECT_NEAR(Location().Y, 50.0f, 0.5f);
    // Replaying keeps the pending moves; at most the new frame's move is added.
    EXPECT_LE(ClientData().UnackedMoves.Num(), Pending + 1);
}

TEST_F(CharacterNetMoveTest, PositionErrorLimitAndModeDecideBetweenAckAndCorrection) {
    struct FCase {
        float Offset;
        bool bOtherMode;
        bool bCorrected;
    };
    // The default limit is 3 squared units: 1.7 passes, 1.8 does not.
    const FCase Cases[] = {{1.7f, false, false}, {1.8f, false, true}, {0.0f, true, true}};
    float Stamp = 0.0f;
    for (const FCase& Case : Cases) {
        Stamp += 0.01f;
        // Clears any correction delay left by the previous case so each case is judged on its own.
        ServerMovement->ExpireCorrectionDelay();
        const FVector ClientLoc = ServerLocation() + FVector(Case.Offset, 0, 0);
        // The other mode is falling, against the server's own packed mode for the matching cases.
        const uint8 Mode = Case.bOtherMode ? uint8(MOVE_Falling) : ServerMovement->PackMovementMode();
        ServerMovement->HandleClientPositionError(Stamp, 0.01f, FVector::ZeroVector, ClientLoc, nullptr, FName(), Mode);
        // bGoodMove set means an acknowledgement, cleared means a correction; either way the
        // pending reply carries this case's stamp.
        EXPECT_EQ(ServerData().PendingCorrection.bGoodMove, !Case.bCorrected) << Case.Offset;
        EXPECT_FLOAT_EQ(ServerData().PendingCorrection.TimeStamp, Stamp);
    }
}

TEST_F(CharacterNetMoveTest, CorrectionForAMoveTheClientNoLongerHasIsIgnored) {
    Frame(FVector(1, 0, 0));
    const FVector Before = Location();
    FClientAdjustParams Adjust;
    // A stamp matching none of the client's saved moves, so the correction is dropped without
    // moving the client.
    Adjust.TimeStamp = 1234.0f;
    Adjust.NewLoc = FVector(-300, 0, 90);
    Adjust.ServerMovementMode = Movement->PackMovementMode();
    Movement->ClientAdjustPosition_Implementation(Adjust);
    EXPECT_EQ(Location(), Before);
    EXPECT_FALSE(ClientData().bReplayPending);
    // Nothing saved: the replay request is consumed without replaying.
    ClientData().bReplayPending = true;
    // With no saved moves the replay request has nothing to run; it returns false and is still
    // cleared.
    ClientData().UnackedMoves.Reset();
    EXPECT_FALSE(Movement->ClientUpdatePositionAfterServerUpdate());
    EXPECT_FALSE(ClientData().bReplayPending);
}

// ---- Time stamps ----

TEST_F(CharacterNetMoveTest, ServerRefusesOldRepeatedAndFarFutureStamps) {
    struct FCase {
        float Stamp;
        bool bRuns;
        float LastAfter;
    };
    const float Inf = std::numeric_limits<float>::infinity();
    // 130 below is a client restart; 130 above is time the client never spent.
    const FCase Cases[] = {{70.0f, true, 70.0f},  {330.0f, false, 200.0f}, {200.0f, false, 200.0f}, {199.0f, false, 200.0f},
                           {NAN, false, 200.0f},  {Inf, false, 200.0f},    {-Inf, false, 200.0f},   {200.05f, true, 200.05f}};
    for (const FCase& Case : Cases) {
        // Each case starts from the same last stamp, place and rest, so a run shows up as X
        // passing 100.
        ServerData().LastClientTimeStamp = 200.0f;
        ServerCharacter->CapsuleComponent->SetWorldLocation(FVector(100, 0, HalfHeight + 2.15f));
        ServerMovement->Velocity = FVector::ZeroVector;
        FServerMoveParams Move;
        Move.TimeStamp = Case.Stamp;
        Move.InAccel = FVector(2048, 0, 0);
        Move.ClientLoc = ServerLocation();
        Move.ClientMovementMode = ServerMovement->PackMovementMode();
        ServerMovement->ServerMove_Implementation(Move);
        // A refused move leaves the server character at 100 and the last stamp at 200.
        EXPECT_EQ(ServerLocation().X > 100.0f, Case.bRuns) << Case.Stamp;
        EXPECT_FLOAT_EQ(ServerData().LastClientTimeStamp, Case.LastAfter) << Case.Stamp;
    }
}

TEST_F(CharacterNetMoveTest, OldMoveRestartingBelowZeroIsRecordedButNotRun) {
    // -200 is far below 5, so it takes the restart path: the stamp is recorded, but the old move
    // is not run and its jump flag leaves the hold time non-negative.
    ServerData().LastClientTimeStamp = 5.0f;
    const FVector Before = ServerLocation();
    FServerMoveOldParams Old;
    Old.OldTimeStamp = -200.0f;
    Old.OldAccel = FVector(2048, 0, 0);
    Old.OldMoveFlags = FLAG_JumpPressed;
    ServerMovement->ServerMoveOld_Implementation(Old);
    EXPECT_FLOAT_EQ(ServerData().LastClientTimeStamp, -200.0f);
    EXPECT_EQ(ServerLocation(), Before);
    EXPECT_GE(ServerCharacter->JumpKeyHoldTime, 0.0f);
}

TEST_F(CharacterNetMoveTest, ServerRunsAtMostTheLongestMoveTime) {
    // From rest with full acceleration, the distance grows with the time run: a 1 s stamp gap
    // must move exactly as far as 0.125 s.
    const auto DistanceFor = [&](float Gap) {
        ServerData().LastClientTimeStamp = 10.0f;
        ServerCharacter->CapsuleComponent->SetWorldLocation(FVector(100, 0, HalfHeight + 2.15f));
        ServerMovement->Velocity = FVector::ZeroVector;
        FServerMoveParams Move;
        Move.TimeStamp = 10.0f + Gap;
        Move.InAccel = FVector(2048, 0, 0);
        Move.ClientMovementMode = ServerMovement->PackMovementMode();
        ServerMovement->ServerMove_Implementation(Move);
        return ServerLocation().X - 100.0f;
    };
    const float Long = DistanceFor(1.0f);
    EXPECT_GT(Long, 0.0f);
    // Gaps of 1 s and 0.125 s both run for the longest move time and so give equal distances;
    // 0.0625 s is under that limit and goes less far.
    EXPECT_FLOAT_EQ(Long, DistanceFor(0.125f));
    EXPECT_LT(DistanceFor(0.0625f), Long);
}

TEST_F(CharacterNetMoveTest, ClientStampRestartsAndMarksOlderMovesSoAcksStillMatch) {
    Frame(FVector(1, 0, 0));
    Frame(FVector(1, 0, 0));
    // From the third frame on, moves stay unacknowledged because the server never sees them.
    Link->bDropToServer = true;
    Frame(FVector(1, 0, 0));
    FCharacterClientPredictionData& Data = ClientData();
    ASSERT_GT(Data.UnackedMoves.Num(), 0);
    ASSERT_TRUE(Data.NewestAckedMove.IsValid());
    // Setting the stamp just past the reset threshold makes the next frame restart it, so the
    // stamp becomes one Dt.
    Data.ClientTimeStamp = Movement->MinTimeBetweenTimeStampResets + 0.001f;
    Frame(FVector(1, 0, 0));
    EXPECT_NEAR(Data.ClientTimeStamp, Dt, 1e-6f);
    // Moves saved before the restart are marked, so a large old stamp is not taken as newer than
    // the small new ones.
    EXPECT_TRUE(Data.NewestAckedMove->bStampBeforeReset);
    EXPECT_TRUE(Data.UnackedMoves[0]->bStampBeforeReset);
    EXPECT_FALSE(Data.UnackedMoves.Last()->bStampBeforeReset);
    // The acknowledged move's stamp is far above the new one, but it predates the restart.
    const float NewStamp = Data.UnackedMoves.Last()->TimeStamp;
    // Only the last move has the new stamp; acknowledging it frees every move up to it, so the
    // list empties.
    const int32 Index = Data.FindSavedMoveIndex(NewStamp);
    EXPECT_EQ(Index, Data.UnackedMoves.Num() - 1);
    Data.AcknowledgeMove(Index);
    EXPECT_EQ(Data.UnackedMoves.Num(), 0);
    EXPECT_FLOAT_EQ(Data.NewestAckedMove->TimeStamp, NewStamp);
    // Outdated and unknown stamps change nothing.
    EXPECT_EQ(Data.FindSavedMoveIndex(NewStamp), -1);
}

TEST_F(CharacterNetMoveTest, TooManyUnacknowledgedMovesAreDroppedAndRecordingGoesOn) {
    Link->bDropToServer = true;
    FCharacterClientPredictionData& Data = ClientData();
    // With every move dropped, the unacknowledged list would grow by one each frame; going five
    // frames past the cap checks that it is cut back while new moves are still recorded.
    for (int32 Frame = 0; Frame < Data.MaxUnackedMoves + 5; ++Frame) this->Frame(FVector(1, 0, 0));
    EXPECT_GT(Data.UnackedMoves.Num(), 0);
    EXPECT_LT(Data.UnackedMoves.Num(), Data.MaxUnackedMoves);
    EXPECT_LE(Data.SpareMoves.Num(), Data.MaxSpareMoves);
}

// ---- Saved moves ----

TEST(CharacterSavedMoveTest, MergingNeedsSimilarInputWithinTheTimeLimit) {
    // Builds a walking move whose input direction is the normalised acceleration, or zero when
    // there is no input.
    const auto MakeMove = [](const FVector& Accel, float DeltaTime, const FVector& BeginVelocity, bool bJump) {
        FSavedMovePtr Move(new FCharacterSavedMove());
        Move->Acceleration = Accel;
        Move->InputMagnitude = Accel.Size();
        Move->InputDirection = Accel.IsZero() ? FVector::ZeroVector : Accel.SafeNormal();
        Move->DeltaTime = DeltaTime;
        Move->BeginVelocity = BeginVelocity;
        Move->bPressedJump = bJump;
        Move->MovementMode = MOVE_Walking;
        return Move;
    };
    const FVector Forward(1000, 0, 0);
    // cos(0.1) ≈ 0.99500, under 0.996, so the two input directions count as different.
    const FVector Turned(1000 * std::cos(0.1f), 1000 * std::sin(0.1f), 0);  // beyond acos(0.996)
    const FVector Rest = FVector::ZeroVector;
    struct FCase {
        FSavedMovePtr Pending;
        FSavedMovePtr New;
        bool bMerges;
    };
    // Merging adds both durations: 0.06 + 0.06 = 0.12 is under the 0.125 s limit and 0.06 + 0.07 =
    // 0.13 is not. A jump press on either side blocks the merge, as does an idle move that still
    // had velocity.
    const FCase Cases[] = {
        {MakeMove(Forward, 0.06f, Rest, false), MakeMove(Forward, 0.06f, Rest, false), true},
        {MakeMove(Forward, 0.06f, Rest, false), MakeMove(Forward, 0.07f, Rest, false), false},  // not under 0.125 s
        {MakeMove(Rest, 0.5f, Rest, false), MakeMove(Rest, 0.5f, Rest, false), true},           // idle: no limit
        {MakeMove(Rest, 0.01f, Forward, false), MakeMove(Rest, 0.01f, Rest, false), false},     // was still moving
        {MakeMove(Forward, 0.01f, Rest, true), MakeMove(Forward, 0.01f, Rest, false), false},
        {MakeMove(Forward, 0.01f, Rest, false), MakeMove(Forward, 0.01f, Rest, true), false},
        {MakeMove(Forward, 0.01f, Rest, false), MakeMove(Turned, 0.01f, Rest, false), false},
    };
    for (const FCase& Case : Cases) {
        // The case index is printed so a failure names its row.
        EXPECT_EQ(Case.Pending->CanMergeWith(Case.New, nullptr, 0.125f), Case.bMerges) << int32(&Case - Cases);
    }
    FSavedMovePtr NoMerge = MakeMove(Forward, 0.01f, Rest, false);
    // bNoMerge refuses a merge even with an otherwise identical move.
    NoMerge->bNoMerge = true;
    EXPECT_FALSE(NoMerge->CanMergeWith(MakeMove(Forward, 0.01f, Rest, false), nullptr, 0.125f));
}

TEST(CharacterSavedMoveTest, AccelerationAndViewTakeTheirWireForms) {
    struct FAccelCase {
        float In;
        float Out;
    };
    // Tenths, halves rounded up.
    const FAccelCase AccelCases[] = {{0.05f, 0.1f}, {-0.05f, 0.0f}, {1.04f, 1.0f}, {-2.26f, -2.3f}};
    for (const FAccelCase& Case : AccelCases) {
        FVector Accel(Case.In, 0, 0);
        UCharacterMovementComponent::QuantizeAcceleration(Accel);
        EXPECT_NEAR(Accel.X, Case.Out, 1e-6f) << Case.In;
    }
    EXPECT_EQ(CharacterMoveWire::PackView(FRotator(90, 270, 0)), 0xC0004000u);
    EXPECT_EQ(CharacterMoveWire::PackView(FRotator(359.999f, 0, 0)) & 0xFFFFu, 0u);
    // 180 degrees is half a turn and maps to 128, half of 256.
    EXPECT_EQ(CharacterMoveWire::CompressAxisToByte(180.0f), 128);
    // The packed view and the roll byte from above unpack to the angles that produced them.
    const FRotator View = CharacterMoveWire::UnpackView(0xC0004000u, 128);
    EXPECT_FLOAT_EQ(View.Pitch, 90.0f);
    EXPECT_FLOAT_EQ(View.Yaw, 270.0f);
    EXPECT_FLOAT_EQ(View.Roll, 180.0f);
}

TEST(CharacterSavedMoveTest, ServerMoveCrossesTheWireAtItsPrecision) {
    FServerMoveParams Sent;
    // The stamp crosses unchanged. Acceleration keeps tenths (1.26 becomes 1.3, -2048.04 becomes
    // -2048.0) and location keeps hundredths (1.234 becomes 1.23, -1.235 becomes -1.23), even at a
    // large Z of 70000.
    Sent.TimeStamp = 12.345f;
    Sent.InAccel = FVector(1.26f, -2048.04f, 0);
    Sent.ClientLoc = FVector(1.234f, -1.235f, 70000.0f);
    Sent.CompressedMoveFlags = FLAG_JumpPressed;
    Sent.View = 0xC0004000u;
    Sent.ClientRoll = 128;
    Sent.ClientBaseBoneName = FName(u"Hand");
    Sent.ClientMovementMode = 11;
    UPackageMap* Map = NewObject<UPackageMap>();
    FServerMoveParams Received;
    ASSERT_TRUE(CharacterMoveWire::ThroughWire(Map, Sent, Received));
    EXPECT_EQ(Received.TimeStamp, Sent.TimeStamp);
    EXPECT_NEAR(Received.InAccel.X, 1.3f, 1e-5f);
    EXPECT_NEAR(Received.InAccel.Y, -2048.0f, 1e-3f);
    EXPECT_NEAR(Received.ClientLoc.X, 1.23f, 1e-5f);
    EXPECT_NEAR(Received.ClientLoc.Y, -1.23f, 1e-5f);
    EXPECT_NEAR(Received.ClientLoc.Z, 70000.0f, 1e-2f);
    EXPECT_EQ(Received.CompressedMoveFlags, FLAG_JumpPressed);
    EXPECT_EQ(Received.View, Sent.View);
    EXPECT_EQ(Received.ClientRoll, 128);
    EXPECT_EQ(Received.ClientBaseBoneName, Sent.ClientBaseBoneName);
    EXPECT_EQ(Received.ClientMovementMode, 11);

    // A value beyond the packed range, or not a number, arrives clamped or as zero, never as garbage.
    FServerMoveOldParams Wild;
    Wild.OldTimeStamp = 1.0f;
    // NaN arrives as zero; ±1e30 arrive clamped, yet still beyond ±1e7 and with their signs.
    Wild.OldAccel = FVector(NAN, 1e30f, -1e30f);
    FServerMoveOldParams Tame;
    ASSERT_TRUE(CharacterMoveWire::ThroughWire(Map, Wild, Tame));
    EXPECT_EQ(Tame.OldAccel.X, 0.0f);
    EXPECT_GT(Tame.OldAccel.Y, 1e7f);
    EXPECT_LT(Tame.OldAccel.Z, -1e7f);
}

// ---- Watched characters ----

TEST_F(CharacterNetMoveTest, ReplicatedJumpSmoothsTheMeshUpToTheClampOrSnaps) {
    // The client copy becomes a watched proxy with a mesh for the smoothing offset to move.
    Character->Role = ROLE_SimulatedProxy;
    Character->Mesh = NewObject<USceneComponent>(Character);
    struct FCase {
        float Jump;
        float Offset;
    };
    // A jump of 50 is fully smoothed; 100 is clamped to an offset of 84; 130 is too far and snaps
    // with no offset. Every case counts as a teleport.
    const FCase Cases[] = {{50.0f, 50.0f}, {100.0f, 84.0f}, {130.0f, 0.0f}};
    for (const FCase& Case : Cases) {
        ClientData().MeshSmoothingOffset = FVector::ZeroVector;
        const FVector From = Location();
        Character->ApplyReplicatedLocationAndRotation(From + FVector(Case.Jump, 0, 0), FRotator(0, 0, 0));
        EXPECT_NEAR(ClientData().MeshSmoothingOffset.Size(), Case.Offset, 1e-3f) << Case.Jump;
        EXPECT_TRUE(Movement->bJustTeleported);
    }
    // Half the decay time removes half the offset; the mesh sits at it.
    ClientData().MeshSmoothingOffset = FVector(-40, 0, 0);
    Movement->ApplyMeshSmoothing(0.05f);
    EXPECT_NEAR(ClientData().MeshSmoothingOffset.X, -20.0f, 1e-3f);
    EXPECT_NEAR(Character->Mesh->RelativeLocation.X, -20.0f, 1e-3f);
    // 0.2 s is more than the remaining decay, so the offset goes fully to zero.
    Movement->ApplyMeshSmoothing(0.2f);
    EXPECT_EQ(ClientData().MeshSmoothingOffset, FVector::ZeroVector);
}

TEST_F(CharacterNetMoveTest, SameReplicatedPlaceOnlyTurnsTheProxy) {
    Character->Role = ROLE_SimulatedProxy;
    // Advancing the clock keeps the character from counting as spawned this frame, so an unchanged
    // place is not treated as a teleport.
    ClientWorld->TimeSeconds += 1.0f;  // not spawned this frame
    Movement->bJustTeleported = false;
    Character->ApplyReplicatedLocationAndRotation(Location(), FRotator(0, 90, 0));
    EXPECT_FALSE(Movement->bJustTeleported);
    EXPECT_NEAR(Capsule->GetComponentRotation().Yaw, 90.0f, 1e-3f);
}

TEST_F(CharacterNetMoveTest, SimulatedProxyExtrapolatesAndAppliesAReplicatedModeChange) {
    Character->Role = ROLE_SimulatedProxy;
    Movement->Velocity = FVector(300, 0, 0);
    const float StartX = Location().X;
    Tick();
    // With no input, a proxy keeps its velocity for one tick: 300 × Dt along X, still on the
    // ground.
    EXPECT_NEAR(Location().X - StartX, 300.0f * Dt, 0.5f);
    EXPECT_TRUE(Movement->IsMovingOnGround());

    Character->BeforeNetReceive();
    // The received byte combines MOVE_Falling with eight times MOVE_Walking. Between the receive
    // calls the component is flagged, and the next tick applies the falling mode and clears the
    // flag.
    Character->ReplicatedMovementMode = uint8(MOVE_Falling) + 8 * uint8(MOVE_Walking);
    Character->AfterNetReceive();
    EXPECT_TRUE(Movement->bNetworkMovementModeChanged);
    Movement->Velocity = FVector(0, 0, 200);
    Tick();
    EXPECT_TRUE(Movement->IsFalling());
    EXPECT_FALSE(Movement->bNetworkMovementModeChanged);
}

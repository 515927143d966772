/*
 * Tests the local player on a viewport-client fixture: spawning its controller in the world,
 * swapping controller ids, turning its screen share and its controller's view into a projection,
 * the r.LockView console command with named and copied views, and the level-of-detail factor taken
 * from a camera manager. Every test first makes the client game through the fixture, then works on
 * its first player. Locks live in the LockedViews store rather than in the player, so tests unlock
 * what they lock.
 */
#include "ViewportTestClasses.h"

#include "Camera/CameraTypes.h"
#include "Camera/PlayerCameraManager.h"
#include "GameTestClasses.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"

// A controller whose camera manager decides the view.
class ACameraOwningController : public AInputRecordingController {
    DECLARE_OBJECT_CLASS(ACameraOwningController, AInputRecordingController)
public:
    explicit ACameraOwningController(const FObjectInitializer& Initializer) : AInputRecordingController(Initializer) {}
    // The view's camera manager is whatever the test stores in Camera, null until set.
    APlayerCameraManager* GetViewCameraManager() const override { return Camera; }
    APlayerCameraManager* Camera = nullptr;
};
IMPLEMENT_OBJECT_CLASS(ACameraOwningController, u"/Script/EngineTest", CLF_None) {}

TEST_F(FViewportClientTest, AClientPlayerSpawnsItsControllerClassInTheWorld) {
    MakeClientGame(1);
    ULocalPlayer* const Player = Client->GetLocalPlayers()[0];
    AInputRecordingController* const Controller = SpawnControllerOf(0);
    ASSERT_NE(Controller, nullptr);
    EXPECT_EQ(Controller->GetWorld(), Setup.World);
    EXPECT_EQ(Player->GetWorld(), Setup.World);
    EXPECT_EQ(Player->GetNetPlayerIndex(Setup.World), 0);

    // A class that is no controller spawns nothing.
    Player->PendingLevelPlayerControllerClass = AActor::StaticClass();
    FString Error;
    // A pending class that is not a controller makes SpawnPlayActor fail and leaves no controller
    // behind.
    EXPECT_FALSE(Player->SpawnPlayActor(FString(), Error, Setup.World));
    EXPECT_EQ(Player->GetController(), nullptr);
    EXPECT_FALSE(Error.IsEmpty()) << "a failed join says why";
}

TEST_F(FViewportClientTest, ChangingAControllerIdSwapsItWithThePlayerHoldingIt) {
    MakeClientGame(3);
    const TArray<ULocalPlayer*>& Players = Client->GetLocalPlayers();
    // Player 2 held id 2, so it receives player 0's old id 0, and player 1 keeps its own.
    Players[0]->ChangeControllerId(2);
    EXPECT_EQ(Players[0]->ControllerId, 2);
    EXPECT_EQ(Players[1]->ControllerId, 1);
    EXPECT_EQ(Players[2]->ControllerId, 0);
}

TEST_F(FViewportClientTest, TheViewRectangleIsThePlayersShareOfTheViewport) {
    MakeClientGame(1);
    ULocalPlayer* const Player = Client->GetLocalPlayers()[0];
    Viewport.SizeXY = FIntPoint(1280, 720);
    FLocalPlayerProjection Projection;
    // Without a controller there is no view to project, so the call fails.
    EXPECT_FALSE(Player->ComputeProjection(&Viewport, eSSP_FULL, Projection)) << "no controller";
    AInputRecordingController* const Controller = SpawnControllerOf(0);
    Controller->ViewLocation = FVector(1, 2, 3);
    Player->ScreenOriginFraction = FVector2D(0.5f, 0.0f);
    Player->ScreenSizeFraction = FVector2D(0.5f, 1.0f);
    ASSERT_TRUE(Player->ComputeProjection(&Viewport, eSSP_FULL, Projection));
    // The rectangle runs from origin fraction times size to that plus size fraction times size: x
    // from 0.5 x 1280 = 640 to 640 + 640 = 1280, and y from 0 to 720.
    EXPECT_EQ(Projection.ViewRect, FIntRect(640, 0, 1280, 720));
    EXPECT_EQ(Projection.ViewOrigin, FVector(1, 2, 3));
    EXPECT_FLOAT_EQ(Player->LODDistanceFactor, 1.0f);
    // Looking along world X: the world's forward axis becomes the view's depth.
    EXPECT_FLOAT_EQ(Projection.ViewRotationMatrix.M[0][2], 1.0f);
    EXPECT_FLOAT_EQ(Projection.ViewRotationMatrix.M[1][0], 1.0f);
    EXPECT_FLOAT_EQ(Projection.ViewRotationMatrix.M[2][1], 1.0f);
    // 90 degrees kept vertical for a 4:3 camera widens to the 640 x 720 share.
    EXPECT_FLOAT_EQ(Projection.ProjectionMatrix.M[1][1], 1.3333334f);
    // The horizontal scale is the vertical one times the share's height over its width: 1.3333334
    // x 720 / 640 = 1.5.
    EXPECT_FLOAT_EQ(Projection.ProjectionMatrix.M[0][0], 1.3333334f * 720.0f / 640.0f);

    Viewport.SizeXY = FIntPoint(0, 720);
    // A zero-width viewport gives no projection.
    EXPECT_FALSE(Player->ComputeProjection(&Viewport, eSSP_FULL, Projection));
}

TEST_F(FViewportClientTest, LockedViewsHoldThePlayerAndNamedViewsComeBack) {
    MakeClientGame(1);
    ULocalPlayer* const Player = Client->GetLocalPlayers()[0];
    AInputRecordingController* const Controller = SpawnControllerOf(0);
    Controller->ViewLocation = FVector(5, 6, 7);
    FLineRecorder Output;
    // Resolves the view point afresh on each call, so each check sees the lock state at that
    // moment.
    auto Resolved = [&] {
        FMinimalViewInfo View;
        Player->ResolveViewPoint(View);
        return View;
    };

    // A bare r.LockView toggles. This one locks at the current (5, 6, 7), so moving the controller
    // does not move the view. "?" leaves the lock in place, and the next bare command frees it.
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView", Output));
    Controller->ViewLocation = FVector(9, 9, 9);
    EXPECT_EQ(Resolved().Location, FVector(5, 6, 7));
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView ?", Output));
    EXPECT_EQ(Resolved().Location, FVector(5, 6, 7));
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView", Output));
    EXPECT_EQ(Resolved().Location, FVector(9, 9, 9));

    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView Gate 1 2 3 0 90 0;Tower 4 5 6 10 0 0", Output));
    EXPECT_EQ(Resolved().Location, FVector(9, 9, 9)) << "loading named views leaves the view free";
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView Tower", Output));
    const FMinimalViewInfo Tower = Resolved();
    // A named view takes location and then rotation from its six numbers, pitch first, and gets
    // FOV 90 when none is given. It is stored back with six decimal places.
    EXPECT_EQ(Tower.Location, FVector(4, 5, 6));
    EXPECT_EQ(Tower.Rotation.Pitch, 10.0f);
    EXPECT_EQ(Tower.FOV, 90.0f);
    EXPECT_TRUE(LockedViews::CopyNamedViews().Contains(u"Tower 4.000000 5.000000 6.000000 10.000000 0.000000 0.000000"));

    // Toggles the lock off so it does not outlast the test.
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView", Output));
}

TEST_F(FViewportClientTest, CopiedViewsLoadBackAndALockEndsWithItsPlayer) {
    MakeClientGame(1);
    ULocalPlayer* const Player = Client->GetLocalPlayers()[0];
    FLineRecorder Output;
    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView 1 2 3 4 5 6", Output));
    FString Clipboard;
    FPlatformMisc::ClipboardPaste(Clipboard);
    // Locking with six bare numbers copies them to the clipboard in the same six-decimal form.
    EXPECT_EQ(Clipboard, FString(u"1.000000 2.000000 3.000000 4.000000 5.000000 6.000000"));

    EXPECT_TRUE(Player->Exec(nullptr, u"r.LockView Copied 7 8 9 0 0 0", Output));
    IConsoleObject* const Copy = FConsoleManager::Get().FindConsoleObject(u"r.CopyLockedViews");
    ASSERT_NE(Copy, nullptr);
    FConsoleManager::Get().ProcessUserConsoleInput(u"r.CopyLockedViews", Output, nullptr);
    FPlatformMisc::ClipboardPaste(Clipboard);
    EXPECT_TRUE(Clipboard.Contains(u"Copied 7.000000 8.000000 9.000000 0.000000 0.000000 0.000000"));

    // A player that is gone takes its lock along: a new player at its address starts free.
    ULocalPlayer* const Doomed = NewObject<ULocalPlayer>(GetTransientPackageObject());
    // Locks a fresh, unrooted player directly through LockedViews, so the collection below
    // destroys it.
    LockedViews::ApplyLockViewCommand(Doomed, {u"1", u"1", u"1", u"0", u"0", u"0"});
    FVector Location;
    FRotator Rotation;
    float FOV = 0.0f;
    ASSERT_TRUE(LockedViews::Find(Doomed, Location, Rotation, FOV));
    const ULocalPlayer* const Address = Doomed;
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    // The lock went with the player: a lookup at its old address finds nothing.
    EXPECT_FALSE(LockedViews::Find(Address, Location, Rotation, FOV));
    // Frees the fixture player, which the six-number command above locked.
    LockedViews::UnlockPlayer(Player);
}

TEST_F(FViewportClientTest, TheLevelOfDetailFactorComparesTheViewWithTheCamerasDefault) {
    MakeClientGame(1);
    ULocalPlayer* const Player = Client->GetLocalPlayers()[0];
    Player->PendingLevelPlayerControllerClass = ACameraOwningController::StaticClass();
    FString Error;
    ASSERT_TRUE(Player->SpawnPlayActor(FString(), Error, Setup.World));
    auto* const Controller = static_cast<ACameraOwningController*>(Player->GetController());
    Controller->Camera = Setup.World->SpawnActor<APlayerCameraManager>();
    Player->ScreenSizeFraction = FVector2D(1.0f, 1.0f);
    Viewport.SizeXY = FIntPoint(800, 600);
    FLocalPlayerProjection Projection;

    // The factor is the camera's view FOV over its default, so with DefaultFOV 60 it equals
    // GetFOVAngle() / 60.
    Controller->Camera->DefaultFOV = 60.0f;
    Controller->Camera->CameraCache.POV.FOV = 30.0f;
    ASSERT_TRUE(Player->ComputeProjection(&Viewport, eSSP_FULL, Projection));
    EXPECT_FLOAT_EQ(Player->LODDistanceFactor, Controller->Camera->GetFOVAngle() / 60.0f);
    // A zero default is replaced by 0.01 as the divisor instead of dividing by zero.
    Controller->Camera->DefaultFOV = 0.0f;
    ASSERT_TRUE(Player->ComputeProjection(&Viewport, eSSP_FULL, Projection));
    EXPECT_FLOAT_EQ(Player->LODDistanceFactor, Controller->Camera->GetFOVAngle() / 0.01f);
}

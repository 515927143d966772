// A local player controller's screen queries: screen points deprojected through the player's
// view and world points projected back, and the primitive under the cursor or a finger found by
// a trace into a world with a box in front of the view.
#include "../Components/ShapeTestWorld.h"
#include "../Engine/EngineTestFixture.h"

#include "Actors/PlayerController.h"
#include "Components/BoxComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "Input/PlayerInput.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

#include <string>
#include <vector>

// Looks from the world origin along +X, with no camera manager in the way.
class AFixedViewPlayerController : public APlayerController {
    DECLARE_OBJECT_CLASS(AFixedViewPlayerController, APlayerController)
public:
    explicit AFixedViewPlayerController(const FObjectInitializer& Initializer) : APlayerController(Initializer) {}
    // Without a camera manager the view point comes from GetPlayerViewPoint below.
    APlayerCameraManager* GetViewCameraManager() const override { return nullptr; }
    // The origin and zero rotation keep the expected directions simple: the screen centre looks
    // along +X, and a world point's direction is just the point normalized.
    void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override {
        OutLocation = FVector::ZeroVector;
        OutRotation = FRotator(0.0f, 0.0f, 0.0f);
    }
};
IMPLEMENT_OBJECT_CLASS(AFixedViewPlayerController, u"/Script/EngineTest", CLF_None) {}

// Notes the pointer events a primitive raises.
class UPointerEventListener : public UObject {
    DECLARE_OBJECT_CLASS(UPointerEventListener, UObject)
public:
    void Clicked(UPrimitiveComponent*) { Events.push_back("clicked"); }
    void Released(UPrimitiveComponent*) { Events.push_back("released"); }
    // The finger index is written as a number, so each event shows which finger raised it.
    void TouchBegin(uint8 Finger, UPrimitiveComponent*) { Events.push_back("touch-begin " + std::to_string(Finger)); }
    void TouchEnd(uint8 Finger, UPrimitiveComponent*) { Events.push_back("touch-end " + std::to_string(Finger)); }
    void TouchEnter(uint8 Finger, UPrimitiveComponent*) { Events.push_back("enter " + std::to_string(Finger)); }
    void TouchLeave(uint8 Finger, UPrimitiveComponent*) { Events.push_back("leave " + std::to_string(Finger)); }
    void CursorBegin(UPrimitiveComponent*) { Events.push_back("cursor-begin"); }
    std::vector<std::string> Events;
};
// Primitive events bind listeners by function name, so each handler is registered under the name
// the tests bind, together with its parameter names.
IMPLEMENT_OBJECT_CLASS(UPointerEventListener, u"/Script/EngineTest", CLF_None) {
    Builder.Function<&UPointerEventListener::Clicked>(u"Clicked", FNF_None, u"TouchedComponent");
    Builder.Function<&UPointerEventListener::Released>(u"Released", FNF_None, u"TouchedComponent");
    Builder.Function<&UPointerEventListener::TouchBegin>(u"TouchBegin", FNF_None, u"FingerIndex", u"TouchedComponent");
    Builder.Function<&UPointerEventListener::TouchEnd>(u"TouchEnd", FNF_None, u"FingerIndex", u"TouchedComponent");
    Builder.Function<&UPointerEventListener::TouchEnter>(u"TouchEnter", FNF_None, u"FingerIndex", u"TouchedComponent");
    Builder.Function<&UPointerEventListener::TouchLeave>(u"TouchLeave", FNF_None, u"FingerIndex", u"TouchedComponent");
    Builder.Function<&UPointerEventListener::CursorBegin>(u"CursorBegin", FNF_None, u"TouchedComponent");
}

class PlayerControllerPointerTest : public ShapeWorldTest {
protected:
    void SetUp() override {
        ShapeWorldTest::SetUp();
        // TearDown unroots both the engine and the player, which keeps them alive for the length
        // of each test.
        Engine = EngineTest::MakeObject<UGameEngine>();
        Client = NewObject<UGameViewportClient>(Engine);
        Viewport.SizeXY = FIntPoint(800, 600);
        Player = NewObject<ULocalPlayer>(Engine);
        Player->AddToRoot();
        // A fraction of 1 by 1 lets the player's view cover the whole 800 x 600 viewport.
        Player->ScreenSizeFraction = FVector2D(1.0f, 1.0f);
        Controller = static_cast<APlayerController*>(World->SpawnActor(AFixedViewPlayerController::StaticClass()));
        // The controller and the player are linked both ways, so queries on the controller reach
        // the viewport client set on the player.
        Controller->AttachPlayer(Player);
        Player->AssignPlayerController(Controller);
    }
    void TearDown() override {
        Player->RemoveFromRoot();
        Engine->RemoveFromRoot();
        ShapeWorldTest::TearDown();
    }
    // The viewport client shows the player in an 800 x 600 viewport.
    void ShowPlayer() {
        Client->SetViewport(&Viewport);
        Player->ViewportClient = Client;
    }
    UBoxComponent* PlaceBox(const FVector& Center, float HalfSize) {
        AActor* Owner = World->SpawnActor<AActor>();
        UBoxComponent* Box = NewObject<UBoxComponent>(Owner, UBoxComponent::StaticClass());
        Box->SetBoxExtent(FVector(HalfSize, HalfSize, HalfSize));
        // BlockAll lets the box block both the visibility trace and the WorldStatic object query.
        Box->SetCollisionProfileName(FName(u"BlockAll"));
        Box->SetRelativeLocation(Center);
        Box->RegisterComponentWithWorld(World);
        EnsureBody(*Box);
        return Box;
    }

    UGameEngine* Engine = nullptr;
    UGameViewportClient* Client = nullptr;
    FViewport Viewport;
    ULocalPlayer* Player = nullptr;
    APlayerController* Controller = nullptr;
};

TEST_F(PlayerControllerPointerTest, ScreenPointsDeprojectThroughThePlayersView) {
    FVector Origin;
    FVector Direction;
    EXPECT_FALSE(Controller->DeprojectScreenPositionToWorld(400, 300, Origin, Direction)) << "no viewport client yet";
    int32 SizeX = -1;
    int32 SizeY = -1;
    Controller->GetViewportSize(SizeX, SizeY);
    EXPECT_EQ(SizeX, 0);
    ShowPlayer();
    Controller->GetViewportSize(SizeX, SizeY);
    EXPECT_EQ(SizeX, 800);
    EXPECT_EQ(SizeY, 600);

    // 90 degrees across a 4:3 view: the right edge lies 45 degrees to the side and the top edge
    // at 0.75 of that.
    struct FCase {
        FVector2D Screen;
        FVector Direction;
    };
    // x runs 0..800 left to right and y 0..600 top to bottom, so y = 0 is the top edge (+Z) and
    // (0, 600) the bottom-left corner (-Y, -Z).
    const FCase Cases[] = {
        {FVector2D(400, 300), FVector(1, 0, 0)},
        {FVector2D(800, 300), FVector(1, 1, 0).SafeNormal()},
        {FVector2D(400, 0), FVector(1, 0, 0.75f).SafeNormal()},
        {FVector2D(0, 600), FVector(1, -1, -0.75f).SafeNormal()},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Screen.X << "," << Case.Screen.Y);
        ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(Case.Screen.X, Case.Screen.Y, Origin, Direction));
        EXPECT_NEAR(Direction.X, Case.Direction.X, 1e-4f);
        EXPECT_NEAR(Direction.Y, Case.Direction.Y, 1e-4f);
        EXPECT_NEAR(Direction.Z, Case.Direction.Z, 1e-4f);
        // The origin is on the near plane, along the same ray.
        EXPECT_GT(Origin.X, 0.0f);
        EXPECT_NEAR(Origin.Y * Direction.X, Direction.Y * Origin.X, 1e-3f);
    }

    // A world point projects to the screen point that deprojects back onto it.
    const FVector Point(1000, 200, -100);
    FVector2D Screen;
    ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Point, Screen));
    ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(Screen.X, Screen.Y, Origin, Direction));
    const FVector Expected = Point.SafeNormal();
    EXPECT_NEAR(Direction.X, Expected.X, 1e-4f);
    EXPECT_NEAR(Direction.Y, Expected.Y, 1e-4f);
    EXPECT_NEAR(Direction.Z, Expected.Z, 1e-4f);
    // X of -50 lies behind a view that looks along +X.
    EXPECT_FALSE(Controller->ProjectWorldLocationToScreen(FVector(-50, 0, 0), Screen)) << "behind the view";
}

TEST_F(PlayerControllerPointerTest, TheHitUnderTheCursorOrAFingerIsTheBoxInFront) {
    // The box spans X 450..550, so a ray from the origin along +X meets its near face at X = 450.
    UBoxComponent* Box = PlaceBox(FVector(500, 0, 0), 50.0f);
    ShowPlayer();
    FHitResult Hit;

    Viewport.MousePosition = FIntPoint(400, 300);
    ASSERT_TRUE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.GetComponent(), Box);
    EXPECT_NEAR(Hit.Location.X, 450.0f, 0.5f);
    ASSERT_TRUE(Controller->GetHitResultUnderCursorForObjects({ECC_WorldStatic}, false, Hit));
    EXPECT_EQ(Hit.GetComponent(), Box);
    // The box is not of the Pawn object type, so this query misses.
    EXPECT_FALSE(Controller->GetHitResultUnderCursorForObjects({ECC_Pawn}, false, Hit));

    // At (790, 10) the ray points along (1, 0.975, 0.725); at X = 450 it is near Y = 439, far
    // outside the box's ±50.
    Viewport.MousePosition = FIntPoint(790, 10);
    EXPECT_FALSE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.Time, 1.0f) << "a miss leaves the hit in its default state";
    Viewport.MousePosition = FIntPoint(-1, -1);
    EXPECT_FALSE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit)) << "the mouse is outside the viewport";

    // The touch goes to the player input directly; finger 0 is ETouchIndex::Touch1.
    Controller->PlayerInput->InputTouch(0, ETouchType::Began, FVector2D(400, 300));
    ASSERT_TRUE(Controller->GetHitResultUnderFinger(ETouchIndex::Touch1, ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.GetComponent(), Box);
    EXPECT_FALSE(Controller->GetHitResultUnderFinger(ETouchIndex::Touch2, ECC_Visibility, false, Hit)) << "that finger is up";
    EXPECT_EQ(Hit.Time, 1.0f);
}

TEST_F(PlayerControllerPointerTest, ClicksAndTouchesReachThePrimitiveUnderThem) {
    UBoxComponent* Box = PlaceBox(FVector(500, 0, 0), 50.0f);
    ShowPlayer();
    UPointerEventListener* Listener = NewObject<UPointerEventListener>(GetTransientPackageObject(), UPointerEventListener::StaticClass());
    // Each delegate names a function registered in the listener's class.
    Box->OnClicked.InvocationList.Add(FScriptBinding(Listener, FName(u"Clicked")));
    Box->OnReleased.InvocationList.Add(FScriptBinding(Listener, FName(u"Released")));
    Box->OnInputTouchBegin.InvocationList.Add(FScriptBinding(Listener, FName(u"TouchBegin")));
    Box->OnInputTouchEnd.InvocationList.Add(FScriptBinding(Listener, FName(u"TouchEnd")));
    Box->OnInputTouchEnter.InvocationList.Add(FScriptBinding(Listener, FName(u"TouchEnter")));
    Box->OnInputTouchLeave.InvocationList.Add(FScriptBinding(Listener, FName(u"TouchLeave")));
    Box->OnBeginCursorOver.InvocationList.Add(FScriptBinding(Listener, FName(u"CursorBegin")));
    Viewport.MousePosition = FIntPoint(400, 300);

    Controller->InputKey(EKeys::LeftMouseButton, IE_Pressed, 1.0f, false);
    EXPECT_TRUE(Listener->Events.empty()) << "click events are off";
    Controller->bEnableClickEvents = true;
    // With click events on, InputKey reports the click as handled.
    EXPECT_TRUE(Controller->InputKey(EKeys::LeftMouseButton, IE_Pressed, 1.0f, false));
    Controller->InputKey(EKeys::LeftMouseButton, IE_Released, 0.0f, false);
    EXPECT_EQ(Listener->Events, (std::vector<std::string>{"clicked", "released"}));

    // With mouse-over events the click goes to the primitive hovered in the last input frame.
    Listener->Events.clear();
    Controller->bEnableMouseOverEvents = true;
    // One input frame with mouse-over events finds the box under the cursor, marks it hovered and
    // raises cursor-begin.
    Controller->RunInputFrame(0.016f, false);
    EXPECT_EQ(Controller->HoveredPrimitive.Get(), Box);
    // The mouse now points at empty space, but with no new input frame the click still goes to the
    // hovered box.
    Viewport.MousePosition = FIntPoint(790, 10);
    Controller->InputKey(EKeys::LeftMouseButton, IE_Pressed, 1.0f, false);
    EXPECT_EQ(Listener->Events, (std::vector<std::string>{"cursor-begin", "clicked"}));

    // A touch that begins and ends on the box: begin, enter, end, one leave, and the finger forgets it.
    Listener->Events.clear();
    Controller->bEnableTouchOverEvents = true;
    // With touch-over events on, finger 2's touch records the box in TouchedPrimitives[2].
    Controller->InputTouch(2, ETouchType::Began, FVector2D(400, 300));
    EXPECT_EQ(Controller->TouchedPrimitives[2].Get(), Box);
    Controller->InputTouch(2, ETouchType::Ended, FVector2D(400, 300));
    // Ending the touch raises touch-end, then a single leave, and clears that finger's slot.
    EXPECT_EQ(Listener->Events, (std::vector<std::string>{"touch-begin 2", "enter 2", "touch-end 2", "leave 2"}));
    EXPECT_EQ(Controller->TouchedPrimitives[2].Get(), nullptr);
}

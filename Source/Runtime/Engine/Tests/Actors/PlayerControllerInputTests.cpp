// The player controller's input: keys and axes reaching the pawn through the input stack, the
// stack's order, rotation input with its scales and ignore counters, cinematic mode, the Inactive
// state's component and the input queries.
#include "PlayerControllerTestFixture.h"

#include "UObject/NativeClass.h"

#include <gtest/gtest.h>

namespace {
using FJournal = std::vector<std::string>;

// Notes a key press in the shared journal under its own label.
class AInputNoteActor : public AActor {
    DECLARE_OBJECT_CLASS(AInputNoteActor, AActor)
public:
    // A null Journal drops the press; MakeNotingComponent always points it at the fixture's
    // journal, which the pawn shares, so the order in which actors heard a key can be compared.
    void OnKey() {
        if (Journal) Journal->push_back(Label);
    }
    std::vector<std::string>* Journal = nullptr;
    std::string Label;
};
} // namespace
// The class registers with an empty body because the space-bar binding uses a member-function
// pointer, not a registered function name.
IMPLEMENT_OBJECT_CLASS(AInputNoteActor, u"/Script/EngineTests", CLF_None) {}

class PlayerControllerInputTest : public PlayerControllerTest {
protected:
    // A component owned by a fresh actor, bound to the space bar and noting Label.
    UInputComponent* MakeNotingComponent(const char* Label, int32 Priority) {
        // Each call spawns its own owner, so each component writes its own label and the journal
        // shows which one handled a key.
        AInputNoteActor* Owner = World->SpawnActor<AInputNoteActor>();
        Owner->Journal = &Journal;
        Owner->Label = Label;
        UInputComponent* Component = NewObject<UInputComponent>(Owner, UInputComponent::StaticClass());
        // Priority places the component in the controller's stack: lower priorities sit below
        // higher ones, and equal priorities keep the order they were pushed in.
        Component->Priority = Priority;
        Component->BindKey(FInputChord(EKeys::SpaceBar), IE_Pressed, Owner, &AInputNoteActor::OnKey);
        return Component;
    }
    std::vector<UInputComponent*> Pushed(APlayerController* Controller) {
        std::vector<UInputComponent*> Out;
        // A dead entry comes back as nullptr rather than being skipped, so a stale slot still
        // shows up in comparisons.
        for (const FWeakObjectPtr& Entry : Controller->PushedInputComponents) Out.push_back(static_cast<UInputComponent*>(Entry.Get()));
        return Out;
    }
};

TEST_F(PlayerControllerInputTest, KeyReachesThePawnThroughTheStackUnlessAHigherComponentTakesIt) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);

    // A press is handled only when an action mapping takes it; the raw key still travels.
    EXPECT_FALSE(Controller->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false));
    // The binding runs during the tick, not inside InputKey, so the journal is only checked after
    // it.
    Tick();
    EXPECT_EQ(Journal, (FJournal{"pawn:jump"}));
    EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::SpaceBar));
    EXPECT_TRUE(Controller->WasInputKeyJustPressed(EKeys::SpaceBar));

    // The controller's own component sits above the pawn and consumes the key.
    Journal.clear();
    // The controller's component gets a binding on another key, so it is in play yet lets the
    // space bar pass; only the pushed component above the pawn should note the press.
    Controller->InputComponent->BindKey(FInputChord(EKeys::E), IE_Pressed, Pawn, &AInputPawn::OnJump);
    UInputComponent* Pushed = MakeNotingComponent("pushed", 0);
    Controller->StackInputComponent(Pushed);
    // The space bar is still down from the first press, so each later press is preceded by a
    // release and arrives from the up state.
    Controller->InputKey(EKeys::SpaceBar, IE_Released, 0.0f, false);
    Controller->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false);
    Tick();
    EXPECT_EQ(Journal, (FJournal{"pushed"}));

    // Unstacked, the key reaches the pawn again; a second unstack answers false.
    Journal.clear();
    EXPECT_TRUE(Controller->UnstackInputComponent(Pushed));
    // The first unstack removed the component, so the second finds nothing to remove.
    EXPECT_FALSE(Controller->UnstackInputComponent(Pushed));
    Controller->InputKey(EKeys::SpaceBar, IE_Released, 0.0f, false);
    Controller->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false);
    Tick();
    EXPECT_EQ(Journal, (FJournal{"pawn:jump"}));

    // A pawn with input disabled hears nothing.
    Journal.clear();
    // Only the pawn is bound to the space bar now, so an empty journal shows the disabled pawn got
    // no press.
    Pawn->bInputEnabled = false;
    Controller->InputKey(EKeys::SpaceBar, IE_Released, 0.0f, false);
    Controller->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false);
    Tick();
    EXPECT_TRUE(Journal.empty());
}

TEST_F(PlayerControllerInputTest, StackKeepsPriorityOrderLatestLastAndNoDuplicates) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    // Two components share priority 5 to show that ties keep push order; the priority 3 one is
    // pushed last yet must end at the bottom.
    UInputComponent* FirstFive = MakeNotingComponent("a", 5);
    UInputComponent* SecondFive = MakeNotingComponent("b", 5);
    UInputComponent* Three = MakeNotingComponent("c", 3);
    Controller->StackInputComponent(FirstFive);
    Controller->StackInputComponent(SecondFive);
    Controller->StackInputComponent(Three);
    Controller->StackInputComponent(nullptr);
    EXPECT_EQ(Pushed(Controller), (std::vector<UInputComponent*>{Three, FirstFive, SecondFive}));
    // Pushing a component already on the stack moves it to the top of its priority band instead of
    // adding a second entry.
    Controller->StackInputComponent(FirstFive);
    EXPECT_EQ(Pushed(Controller), (std::vector<UInputComponent*>{Three, SecondFive, FirstFive}));

    // Bottom first: the controller's own component, then the pushed ones; a dead one drops out.
    Three->MarkPendingKill();
    TArray<UInputComponent*> Stack;
    // Collecting skips the dead entry and also removes it from PushedInputComponents, which drops
    // from three to two.
    Controller->CollectInputStack(Stack);
    ASSERT_EQ(Stack.Num(), 3);
    EXPECT_EQ(Stack[0], Controller->InputComponent);
    EXPECT_EQ(Stack[1], SecondFive);
    EXPECT_EQ(Stack[2], FirstFive);
    EXPECT_EQ(Controller->PushedInputComponents.Num(), 2);

    // The top component gets the key first and consumes it.
    Controller->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false);
    Tick();
    EXPECT_EQ(Journal, (FJournal{"a"}));

    // Input disabled for this controller leaves its own component out; another controller's
    // request is ignored.
    Controller->DisableInput(SpawnController(World));
    EXPECT_TRUE(Controller->bControllerInputEnabled);
    // A null argument counts as this controller's own request: its component leaves the collected
    // stack, which shrinks from 3 to the 2 live pushed components.
    Controller->DisableInput(nullptr);
    Stack.Reset();
    Controller->CollectInputStack(Stack);
    EXPECT_EQ(Stack.Num(), 2);
}

TEST_F(PlayerControllerInputTest, MouseTurnsThePawnByTheScaledYaw) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    // With a scale of 2.5, a mouse delta of 4 turns the control yaw by 4 × 2.5 = 10 degrees.
    Controller->InputYawScale = 2.5f;
    AInputPawn* Pawn = SpawnInputPawn(World);
    // The pawn takes the controller's yaw, so its actor yaw follows the control rotation to 10.
    Pawn->bUseControllerRotationYaw = true;
    Controller->Possess(Pawn);

    // The pawn's axis binding forwards the mouse delta to AddControllerYawInput, while InputAxis
    // itself reports the axis as unhandled.
    EXPECT_FALSE(Controller->InputAxis(EKeys::MouseX, 4.0f, 0.1f, 1, false));
    Tick();
    EXPECT_FLOAT_EQ(Controller->GetControlRotation().Yaw, 10.0f);
    EXPECT_FLOAT_EQ(Pawn->K2_GetActorRotation().Yaw, 10.0f);
    // The tick gathered and spent the input.
    EXPECT_EQ(Controller->PendingRotationInput, FRotator::ZeroRotator);

    // Ignored look input neither gathers nor turns.
    Controller->SetIgnoreLookInput(true);
    Controller->AddYawInput(10.0f);
    EXPECT_EQ(Controller->PendingRotationInput.Yaw, 0.0f);
    Controller->InputAxis(EKeys::MouseX, 4.0f, 0.1f, 1, false);
    Tick();
    // The yaw stays at the earlier 10, so the tick applied no rotation.
    EXPECT_FLOAT_EQ(Controller->GetControlRotation().Yaw, 10.0f);

    // The camera's limits clamp the pitch.
    Controller->SetIgnoreLookInput(false);
    Controller->InputPitchScale = 1.0f;
    Controller->AddPitchInput(120.0f);
    // ApplyRotationInput applies the gathered pitch at once without a tick, and the 120 degrees
    // are clamped near 89.99.
    Controller->ApplyRotationInput(0.1f);
    // NormalizeAxis maps the stored angle into -180..180 before the comparison.
    EXPECT_NEAR(FRotator::NormalizeAxis(Controller->GetControlRotation().Pitch), 89.99f, 1e-3f);
}

TEST_F(PlayerControllerInputTest, RotationInputIsIgnoredByAPawnWithoutALocalPlayerController) {
    ARecordingPlayerController* Controller = SpawnController(World);
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    // The pawn passes rotation input only to a local player controller, so nothing is gathered
    // here.
    Pawn->AddControllerYawInput(3.0f);
    EXPECT_EQ(Controller->PendingRotationInput.Yaw, 0.0f);
    Controller->bIsLocalPlayerController = true;
    Pawn->AddControllerYawInput(3.0f);
    Pawn->AddControllerPitchInput(2.0f);
    Pawn->AddControllerRollInput(1.0f);
    // FRotator takes pitch, yaw, roll, so this is pitch 2, yaw 3, roll 1: each axis is gathered
    // separately.
    EXPECT_EQ(Controller->PendingRotationInput, FRotator(2.0f, 3.0f, 1.0f));
}

TEST_F(PlayerControllerInputTest, IgnoreCountersCountEachCall) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    struct FCase {
        std::vector<bool> Calls;
        uint8 Count;
    };
    // Each case lists the arguments of successive calls: false with the count at 0 leaves 0; true,
    // true, false gives 1 + 1 - 1 = 1; true, false gives 0.
    for (const FCase& Case : {FCase{{false}, 0}, FCase{{true, true, false}, 1}, FCase{{true, false}, 0}}) {
        Controller->ResetIgnoreInputFlags();
        for (bool bCall : Case.Calls) {
            Controller->SetIgnoreMoveInput(bCall);
            Controller->SetIgnoreLookInput(bCall);
        }
        EXPECT_EQ(Controller->MoveInputIgnoreCount, Case.Count);
        EXPECT_EQ(Controller->LookInputIgnoreCount, Case.Count);
        // The pawn asks its controller, so it reports ignored exactly when the count is nonzero.
        EXPECT_EQ(Pawn->IsMoveInputIgnored(), Case.Count != 0);
    }
    // The pawn drops unforced movement while move input is ignored.
    Controller->SetIgnoreMoveInput(true);
    Pawn->AddMovementInput(FVector(1, 0, 0));
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector::ZeroVector);
    // The third argument forces the movement through despite the ignore count.
    Pawn->AddMovementInput(FVector(1, 0, 0), 1.0f, true);
    EXPECT_EQ(Pawn->GetPendingMovementInputVector(), FVector(1, 0, 0));

    // The count saturates instead of wrapping back to "not ignored".
    Controller->MoveInputIgnoreCount = 255;
    Controller->SetIgnoreMoveInput(true);
    EXPECT_TRUE(Controller->IsMoveInputIgnored());
}

TEST_F(PlayerControllerInputTest, CinematicModeBlocksOnceAndHidesThePawn) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    AInputPawn* Pawn = SpawnInputPawn(World);
    Controller->Possess(Pawn);
    // These arguments turn cinematic mode on, hide the pawn and ignore move and look input.
    Controller->SetCinematicMode(true, true, false, true, true);
    // A second call while the mode is active adds nothing, so each counter stays at 1.
    Controller->SetCinematicMode(true, true, false, true, true);
    EXPECT_TRUE(Controller->bCinematicModeActive);
    EXPECT_EQ(Controller->MoveInputIgnoreCount, 1);
    EXPECT_EQ(Controller->LookInputIgnoreCount, 1);
    EXPECT_TRUE(Pawn->bHidden);
    // Leaving the mode lowers each counter once and shows the pawn again.
    Controller->SetCinematicMode(false, true, false, true, true);
    EXPECT_EQ(Controller->MoveInputIgnoreCount, 0);
    EXPECT_EQ(Controller->LookInputIgnoreCount, 0);
    EXPECT_FALSE(Pawn->bHidden);
}

TEST_F(PlayerControllerInputTest, InactiveStateComponentOnlyForALocalInactiveController) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    // A local controller entering Inactive creates its component and pushes it as the only stacked
    // entry.
    Controller->EnterState(NAME_Inactive);
    UInputComponent* Inactive = Controller->InactiveStateInputComponent;
    ASSERT_NE(Inactive, nullptr);
    EXPECT_EQ(Inactive->GetFName(), FName(u"PC_InactiveStateInputComponent0"));
    EXPECT_EQ(Pushed(Controller), (std::vector<UInputComponent*>{Inactive}));
    // Exactly two axis bindings, turn then look up, in that order.
    ASSERT_EQ(Inactive->AxisBindings.Num(), 2);
    EXPECT_EQ(Inactive->AxisBindings[0].AxisName, FName(u"Spectator_Turn"));
    EXPECT_EQ(Inactive->AxisBindings[1].AxisName, FName(u"Spectator_LookUp"));

    // Leaving Inactive clears the pointer and unstacks the component.
    Controller->EnterState(NAME_Spectating);
    EXPECT_EQ(Controller->InactiveStateInputComponent, nullptr);
    EXPECT_TRUE(Controller->PushedInputComponents.IsEmpty());

    // A controller in a dedicated server world is not local, so entering Inactive creates nothing.
    ARecordingPlayerController* Remote = SpawnController(MakeWorld(NM_DedicatedServer));
    Remote->EnterState(NAME_Inactive);
    EXPECT_EQ(Remote->InactiveStateInputComponent, nullptr);
}

TEST_F(PlayerControllerInputTest, QueriesReadThePlayerInput) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    Controller->InputAxis(EKeys::Gamepad_LeftX, 0.5f, 0.1f, 1, true);
    Controller->InputAxis(EKeys::Gamepad_RightY, -0.25f, 0.1f, 1, true);
    Controller->InputMotion(FVector(1, 2, 3), FVector(4, 5, 6), FVector(0, 0, -1), FVector(7, 8, 9));
    EXPECT_TRUE(Controller->InputTouch(2, ETouchType::Began, FVector2D(30, 40)));
    Tick();

    float X = -1.0f, Y = -1.0f;
    // X is 0.5 from Gamepad_LeftX, and Y is 0 because the left stick's Y axis got no input.
    Controller->GetInputAnalogStickState(CAS_LeftStick, X, Y);
    EXPECT_EQ(X, 0.5f);
    EXPECT_EQ(Y, 0.0f);
    Controller->GetInputAnalogStickState(CAS_RightStick, X, Y);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, -0.25f);
    // 2 names neither stick, so both outputs are set to 0, overwriting the right stick's values.
    Controller->GetInputAnalogStickState(2, X, Y);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, 0.0f);

    FVector Tilt, Rate, Gravity, Acceleration;
    Controller->GetInputMotionState(Tilt, Rate, Gravity, Acceleration);
    EXPECT_EQ(Tilt, FVector(1, 2, 3));
    EXPECT_EQ(Acceleration, FVector(7, 8, 9));

    bool bPressed = false;
    Controller->GetInputTouchState(2, X, Y, bPressed);
    EXPECT_TRUE(bPressed);
    EXPECT_EQ(X, 30.0f);
    EXPECT_EQ(Y, 40.0f);
    // For finger 11 and for -1 the query answers not pressed and leaves X at its preset 7.
    for (int32 Finger : {11, -1}) {
        X = Y = 7.0f;
        Controller->GetInputTouchState(Finger, X, Y, bPressed);
        EXPECT_FALSE(bPressed);
        EXPECT_EQ(X, 7.0f);
    }

    // Without a player input everything answers nothing.
    ARecordingPlayerController* Bare = SpawnController(World);
    EXPECT_FALSE(Bare->InputKey(EKeys::SpaceBar, IE_Pressed, 1.0f, false));
    EXPECT_FALSE(Bare->InputTouch(0, ETouchType::Began, FVector2D(1, 1)));
    EXPECT_FALSE(Bare->IsInputKeyDown(EKeys::SpaceBar));
    Bare->GetInputMouseDelta(X, Y);
    EXPECT_EQ(X, 0.0f);
    Bare->GetInputTouchState(0, X, Y, bPressed);
    EXPECT_FALSE(bPressed);
}

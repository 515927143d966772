// The player controller's input: raw events handed to the player input, the stack of input
// components it dispatches through, rotation input, the ignore counters and the input queries.
#include "Actors/LevelScriptActor.h"
#include "Actors/PlayerController.h"

#include "Actors/Pawn.h"
#include "Camera/PlayerCameraManager.h"
#include "Input/InputComponent.h"
#include "Input/Keys.h"
#include "Input/PlayerInput.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "World/Level.h"
#include "World/World.h"

namespace {
// Counters saturate at both ends: a wrap past 255 would silently stop ignoring input.
uint8 StepIgnoreCount(uint8 Count, bool bRaise) {
    // For example, raising at 255 stays at 255 and lowering at 0 stays at 0, so an unmatched
    // release can never push the count below zero.
    if (bRaise) return Count == 255 ? Count : uint8(Count + 1);
    return Count == 0 ? Count : uint8(Count - 1);
}
} // namespace

// ---- Input system ----

void APlayerController::CreateInputSystem() {
    // An existing PlayerInput is kept, but every call resets the cursor and the click trace
    // channel to their defaults.
    if (!PlayerInput) PlayerInput = NewObject<UPlayerInput>(this, UPlayerInput::StaticClass());
    CreateInputComponent();
    CurrentMouseCursor = DefaultMouseCursor;
    CurrentClickTraceChannel = DefaultClickTraceChannel;
}

void APlayerController::CreateInputComponent() {
    // The controller's own input component is created and registered only once.
    if (InputComponent) return;
    InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass(), FName(u"PC_InputComponent0"));
    InputComponent->RegisterWithOwnerWorld();
}

void APlayerController::UpdateStateInputComponents() {
    // The inactive-state component exists only while a local controller is in the Inactive state.
    // On entry it is created once, bound, registered and stacked; on leaving, it is unstacked
    // before it is disposed, so the stack never holds a disposed component.
    if (IsInStateNamed(NAME_Inactive) && IsLocalController()) {
        if (InactiveStateInputComponent) return;
        InactiveStateInputComponent =
            NewObject<UInputComponent>(this, UInputComponent::StaticClass(), FName(u"PC_InactiveStateInputComponent0"));
        SetupInactiveStateInputComponent(InactiveStateInputComponent);
        InactiveStateInputComponent->RegisterWithOwnerWorld();
        StackInputComponent(InactiveStateInputComponent);
    } else if (InactiveStateInputComponent) {
        UnstackInputComponent(InactiveStateInputComponent);
        InactiveStateInputComponent->DisposeComponent();
        InactiveStateInputComponent = nullptr;
    }
}

void APlayerController::SetupInactiveStateInputComponent(UInputComponent* Component) {
    // While inactive, the spectator turn and look-up axes feed the same rotation input as normal
    // play.
    Component->BindAxis(FName(u"Spectator_Turn"), this, &APlayerController::AddYawInput);
    Component->BindAxis(FName(u"Spectator_LookUp"), this, &APlayerController::AddPitchInput);
}

void APlayerController::StackInputComponent(UInputComponent* Component) {
    if (!Component) return;
    // Any earlier entry for this component is removed first, so stacking it again moves it instead
    // of adding a duplicate.
    PushedInputComponents.RemoveAll([Component](const FWeakObjectPtr& Entry) { return Entry.Get() == Component; });
    // The stack is kept in ascending priority. Scanning from the top, the new component goes just
    // above the highest entry whose priority is not greater than its own, so among equal
    // priorities the newest sits highest. For example, with [0, 5, 10], adding a 5 gives [0, 5,
    // new 5, 10]; if every entry has a higher priority, the component goes to the bottom. Dead
    // weak entries found during the scan are dropped.
    for (int32 Index = PushedInputComponents.Num() - 1; Index >= 0; --Index) {
        const UInputComponent* Entry = static_cast<const UInputComponent*>(PushedInputComponents[Index].Get());
        if (!Entry) {
            PushedInputComponents.RemoveAt(Index);
            continue;
        }
        if (Entry->Priority <= Component->Priority) {
            PushedInputComponents.Insert(FWeakObjectPtr(Component), Index + 1);
            return;
        }
    }
    PushedInputComponents.Insert(FWeakObjectPtr(Component), 0);
}

// Returns false when the component was not on the stack. Otherwise its binding values are reset,
// so values it held stop applying once it leaves the stack.
bool APlayerController::UnstackInputComponent(UInputComponent* Component) {
    if (!Component) return false;
    const int32 Removed =
        PushedInputComponents.RemoveAll([Component](const FWeakObjectPtr& Entry) { return Entry.Get() == Component; });
    if (Removed == 0) return false;
    Component->ResetBindingValues();
    return true;
}

// The collection order is: the pawn's main input component, then its other input components, then
// each level script's component, then the controller's own component, then the pushed components
// in ascending priority. If the pawn has input disabled, none of its components are collected.
void APlayerController::CollectInputStack(TArray<UInputComponent*>& OutStack) {
    APawn* InputPawn = Pawn ? Pawn : SpectatorPawn;
    if (InputPawn && InputPawn->bInputEnabled) {
        if (InputPawn->InputComponent) OutStack.Add(InputPawn->InputComponent);
        TArray<UInputComponent*> PawnComponents;
        InputPawn->GetComponentsOfClass(PawnComponents);
        for (UInputComponent* Component : PawnComponents) {
            if (Component != InputPawn->InputComponent) OutStack.Add(Component);
        }
    }
    if (UWorld* World = GetWorld()) {
        for (ULevel* Level : World->GetLevels()) {
            // A level script receives input while it holds an input component and has input on.
            AActor* Script = Level ? Level->LevelScriptActor : nullptr;
            // A script actor that is not an ALevelScriptActor has no input switch, so it counts as
            // enabled.
            const bool bScriptInput = Script && (!Script->IsA(ALevelScriptActor::StaticClass()) || static_cast<ALevelScriptActor*>(Script)->bInputEnabled);
            if (bScriptInput && Script->InputComponent) OutStack.Add(Script->InputComponent);
        }
    }
    if (InputComponent && bControllerInputEnabled) OutStack.Add(InputComponent);
    // Pushed entries whose objects have died are pruned here as well, and the index advances only
    // when nothing was removed.
    for (int32 Index = 0; Index < PushedInputComponents.Num();) {
        UInputComponent* Component = static_cast<UInputComponent*>(PushedInputComponents[Index].Get());
        if (!Component) {
            PushedInputComponents.RemoveAt(Index);
            continue;
        }
        OutStack.Add(Component);
        ++Index;
    }
}

void APlayerController::RunInputStack(float DeltaTime, bool bGamePaused) {
    if (!PlayerInput) return;
    TArray<UInputComponent*> Stack;
    CollectInputStack(Stack);
    PlayerInput->RunInputStack(Stack, DeltaTime, bGamePaused);
}

// The order matters: the player input ticks first, then the stack consumes its results, then hover
// and touch-over states are updated (only for a local player), and finally rumble, which receives
// the same pause flag.
void APlayerController::RunInputFrame(float DeltaTime, bool bGamePaused) {
    if (!PlayerInput) return;
    PlayerInput->Tick(DeltaTime);
    RunInputStack(DeltaTime, bGamePaused);
    if (GetLocalPlayer()) UpdateCursorAndTouchOver();
    UpdateForceFeedback(DeltaTime, bGamePaused);
}

void APlayerController::EnableInput(APlayerController* ForController) {
    // A request for a different controller is ignored; a null controller means this one.
    if (!ForController || ForController == this) bControllerInputEnabled = true;
}

void APlayerController::DisableInput(APlayerController* ForController) {
    if (!ForController || ForController == this) bControllerInputEnabled = false;
}

// ---- Raw input ----

bool APlayerController::InputKey(const FKey& Key, EInputEvent EventType, float AmountDepressed, bool bGamepad) {
    // DispatchClick is called before the || test, so click events fire even when the player input
    // took the key. Either one taking the key makes the result true.
    const bool bTaken = PlayerInput && PlayerInput->InputKey(Key, EventType, AmountDepressed, bGamepad);
    return DispatchClick(Key, EventType) || bTaken;
}

bool APlayerController::InputAxis(const FKey& Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad) {
    return PlayerInput && PlayerInput->InputAxis(Key, Delta, DeltaTime, NumSamples, bGamepad);
}

bool APlayerController::InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation, uint32) {
    if (!PlayerInput) return false;
    const bool bTaken = PlayerInput->InputTouch(Handle, Type, TouchLocation);
    // Touch events on components are always raised, but only the player input decides the return
    // value.
    DispatchTouch(Handle, Type, TouchLocation);
    return bTaken;
}

bool APlayerController::InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                                    const FVector& Acceleration) {
    return PlayerInput && PlayerInput->InputMotion(Tilt, RotationRate, Gravity, Acceleration);
}

void APlayerController::ReleaseAllKeys() {
    if (PlayerInput) PlayerInput->ReleaseAllKeys();
}

void APlayerController::AfterInputProcessed(float, bool) {
    // While look input is ignored, any rotation gathered this frame is discarded.
    if (IsLookInputIgnored()) PendingRotationInput = FRotator::ZeroRotator;
}

// ---- Rotation input ----

void APlayerController::AddPitchInput(float Val) { PendingRotationInput.Pitch += IsLookInputIgnored() ? 0.0f : Val * InputPitchScale; }
// Each axis adds its scaled value; while look input is ignored, nothing is added. For example, Val
// 2 with InputYawScale 2.5 adds 5 to the pending yaw.
void APlayerController::AddYawInput(float Val) { PendingRotationInput.Yaw += IsLookInputIgnored() ? 0.0f : Val * InputYawScale; }
void APlayerController::AddRollInput(float Val) { PendingRotationInput.Roll += IsLookInputIgnored() ? 0.0f : Val * InputRollScale; }

void APlayerController::ApplyRotationInput(float DeltaTime) {
    FRotator Delta = PendingRotationInput;
    FRotator View = GetControlRotation();
    // The camera manager may fold Delta into View; without one, View is written back unchanged.
    // PendingRotationInput is not cleared here.
    if (PlayerCameraManager) PlayerCameraManager->AdjustViewRotation(DeltaTime, View, Delta);
    SetControlRotation(View);
    // The pawn, or else the spectator pawn, turns to the new control rotation.
    if (APawn* Turning = Pawn ? Pawn : SpectatorPawn) Turning->ApplyControlRotation(View, DeltaTime);
}

// ---- Ignoring input ----

void APlayerController::SetIgnoreMoveInput(bool bNewMoveInput) {
    // These are counters rather than flags: two raises followed by one lower leave a count of 1.
    MoveInputIgnoreCount = StepIgnoreCount(MoveInputIgnoreCount, bNewMoveInput);
}

void APlayerController::SetIgnoreLookInput(bool bNewLookInput) {
    LookInputIgnoreCount = StepIgnoreCount(LookInputIgnoreCount, bNewLookInput);
}

void APlayerController::ResetIgnoreInputFlags() {
    // All outstanding requests are dropped by restoring the counts from the class defaults.
    const APlayerController* Defaults = GetClass()->GetDefaultObject<APlayerController>();
    MoveInputIgnoreCount = Defaults->MoveInputIgnoreCount;
    LookInputIgnoreCount = Defaults->LookInputIgnoreCount;
}

void APlayerController::ApplyCinematicInputBlock(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning) {
    // bCinematicBlocksMove records whether cinematic mode holds its own increment. Repeated enters
    // therefore raise the count only once, and leaving lowers only that one increment, so other
    // holders keep their requests.
    if (bAffectsMovement && bInCinematicMode != bool(bCinematicBlocksMove)) {
        SetIgnoreMoveInput(bInCinematicMode);
        bCinematicBlocksMove = bInCinematicMode;
    }
    if (bAffectsTurning && bInCinematicMode != bool(bCinematicBlocksLook)) {
        SetIgnoreLookInput(bInCinematicMode);
        bCinematicBlocksLook = bInCinematicMode;
    }
}

void APlayerController::SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                                         bool bAffectsTurning) {
    bCinematicModeActive = bInCinematicMode;
    // The pawn is hidden only when entering with bHidePlayer, but it is always shown again on
    // leaving.
    if (Pawn) {
        if (bInCinematicMode && bHidePlayer) {
            Pawn->SetActorHiddenInGame(true);
        } else if (!bInCinematicMode) {
            Pawn->SetActorHiddenInGame(false);
        }
    }
    ApplyCinematicInputBlock(bInCinematicMode, bAffectsMovement, bAffectsTurning);
    // Where client calls run locally, the client version runs directly. Its second
    // ApplyCinematicInputBlock changes nothing, because the block flags already match.
    if (RunsClientCallsHere()) {
        ClientSetCinematicMode(bInCinematicMode, bAffectsMovement, bAffectsTurning, bAffectsHUD);
    } else {
        SendRemoteCall(FName(u"ClientSetCinematicMode"));
    }
}

// The HUD parameter is ignored.
void APlayerController::ClientSetCinematicMode(bool bInCinematicMode, bool bAffectsMovement, bool bAffectsTurning, bool) {
    // The HUD part of the mode waits for the HUD, which is not part of the engine yet.
    bCinematicModeActive = bInCinematicMode;
    ApplyCinematicInputBlock(bInCinematicMode, bAffectsMovement, bAffectsTurning);
}

// ---- Input state for scripts ----

float APlayerController::GetInputAnalogKeyState(const FKey& Key) const { return PlayerInput ? PlayerInput->GetKeyValue(Key) : 0.0f; }

FVector APlayerController::GetInputVectorKeyState(const FKey& Key) const {
    return PlayerInput ? PlayerInput->GetKeyVectorValue(Key) : FVector::ZeroVector;
}

float APlayerController::GetInputKeyTimeDown(const FKey& Key) const { return PlayerInput ? PlayerInput->GetKeyTimeDown(Key) : 0.0f; }
bool APlayerController::IsInputKeyDown(const FKey& Key) const { return PlayerInput && PlayerInput->IsKeyDown(Key); }
bool APlayerController::WasInputKeyJustPressed(const FKey& Key) const { return PlayerInput && PlayerInput->WasKeyJustPressed(Key); }
bool APlayerController::WasInputKeyJustReleased(const FKey& Key) const { return PlayerInput && PlayerInput->WasKeyJustReleased(Key); }

void APlayerController::GetInputAnalogStickState(uint8 WhichStick, float& StickX, float& StickY) const {
    // An unknown stick reads as (0, 0).
    StickX = StickY = 0.0f;
    if (WhichStick == CAS_LeftStick) {
        StickX = GetInputAnalogKeyState(EKeys::Gamepad_LeftX);
        StickY = GetInputAnalogKeyState(EKeys::Gamepad_LeftY);
    } else if (WhichStick == CAS_RightStick) {
        StickX = GetInputAnalogKeyState(EKeys::Gamepad_RightX);
        StickY = GetInputAnalogKeyState(EKeys::Gamepad_RightY);
    }
}

void APlayerController::GetInputMotionState(FVector& Tilt, FVector& RotationRate, FVector& Gravity, FVector& Acceleration) const {
    Tilt = GetInputVectorKeyState(EKeys::Tilt);
    RotationRate = GetInputVectorKeyState(EKeys::RotationRate);
    Gravity = GetInputVectorKeyState(EKeys::Gravity);
    Acceleration = GetInputVectorKeyState(EKeys::Acceleration);
}

void APlayerController::GetInputMouseDelta(float& DeltaX, float& DeltaY) const {
    DeltaX = GetInputAnalogKeyState(EKeys::MouseX);
    DeltaY = GetInputAnalogKeyState(EKeys::MouseY);
}

void APlayerController::GetInputTouchState(int32 FingerIndex, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const {
    bIsCurrentlyPressed = false;
    if (!PlayerInput) {
        LocationX = LocationY = 0.0f;
        return;
    }
    // Only fingers 0 to 10 are valid. An index outside that range leaves LocationX and LocationY
    // untouched and reports the finger as not pressed.
    if (FingerIndex < 0 || FingerIndex > 10) return;
    const FVector& Touch = PlayerInput->Touches[FingerIndex];
    LocationX = Touch.X;
    LocationY = Touch.Y;
    // A non-zero Z marks a finger that is currently down.
    bIsCurrentlyPressed = Touch.Z != 0.0f;
}

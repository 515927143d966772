// The predicting client: saved moves and their pool, client time stamps, the per-tick move with
// holding back and merging, packing a move into a server call, acknowledgements and the replay
// after a correction.
#include "Components/CharacterMovementNet.h"

#include "Actors/Character.h"
#include "Actors/PlayerController.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/CapsuleComponent.h"
#include "HAL/ConsoleManager.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <cmath>

namespace {

// ClampAxis brings each axis into [0, 360).
FRotator ClampRotatorAxes(const FRotator& Rotation) {
    return FRotator(FRotator::ClampAxis(Rotation.Pitch), FRotator::ClampAxis(Rotation.Yaw), FRotator::ClampAxis(Rotation.Roll));
}

FRotator ViewRotationOf(const ACharacter* Character) {
    const AController* Controller = Character->GetController();
    // Uses the controller's aim when there is a controller, and the actor's own rotation
    // otherwise.
    return ClampRotatorAxes(Controller ? Controller->GetControlRotation() : Character->K2_GetActorRotation());
}

// The location and rotation the saved move records for the character's root.
void RootPlacement(const ACharacter* Character, FVector& OutLocation, FRotator& OutRotation) {
    // Without a root, both come back zeroed.
    const USceneComponent* Root = Character->RootComponent;
    OutLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    OutRotation = Root ? Root->GetComponentRotation() : FRotator(0, 0, 0);
}

// Both callers first check UsesRelativeLocation, which assures that the base is non-null.
FVector RelativeToBase(const ACharacter* Character) {
    const UPrimitiveComponent* Base = Character->GetMovementBase();
    return Character->RootComponent->GetComponentLocation() - Base->GetComponentLocation();
}

bool QuatsNearlyEqual(const FQuat& A, const FQuat& B) {
    // A quaternion and its negation are the same rotation.
    return A.Equals(B, 1e-4f) || A.Equals(FQuat(-B.X, -B.Y, -B.Z, -B.W), 1e-4f);
}

// An unregistered variable counts as enabled; only an explicit 0 turns combining off.
bool MoveCombiningEnabled() {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"p.NetEnableMoveCombining");
    return Variable == nullptr || Variable->GetInt() != 0;
}

// Single precision throughout, as the wire forms are defined. Stays a float: values that are
// not finite or too large for an integer pass through unchanged instead of overflowing.
float RoundWireValue(float Value) { return std::floor(Value + 0.5f); }

} // namespace

bool CharacterNetMove::UsesRelativeLocation(const UPrimitiveComponent* Base) {
    // Only a movable base makes locations relative to it; a static base or no base means world
    // locations.
    return Base != nullptr && Base->Mobility == EComponentMobility::Movable;
}

APlayerController* CharacterNetMove::PlayerControllerOf(const ACharacter* Character) {
    AController* Controller = Character->GetController();
    return Controller && Controller->IsPlayerController() ? static_cast<APlayerController*>(Controller) : nullptr;
}

// ---- Saved move ----

void FCharacterSavedMove::ClearMove() {
    // Every field is zeroed except CustomTimeDilation, which resets to 1, and the base quaternion,
    // which resets to identity.
    bPressedJump = bWantsToCrouch = bForceMaxAccel = bNoMerge = bStampBeforeReset = 0;
    TimeStamp = DeltaTime = JumpKeyHoldTime = InputMagnitude = 0.0f;
    CustomTimeDilation = 1.0f;
    MovementMode = 0;
    BeginLocation = BeginBaseOffset = BeginVelocity = EndLocation = EndBaseOffset = FVector::ZeroVector;
    Acceleration = InputDirection = FVector::ZeroVector;
    BeginFloor.Clear();
    BeginRotation = BeginViewRotation = EndRotation = EndViewRotation = FRotator(0, 0, 0);
    BeginBaseQuat = FQuat::Identity;
    BeginCapsuleRadius = BeginCapsuleHalfHeight = 0.0f;
    BeginBase = nullptr;
    EndMovementBase = nullptr;
    BeginBaseBone = EndBaseBone = FName();
}

void FCharacterSavedMove::RecordMove(ACharacter* Character, float InDeltaTime, const FVector& NewAccel,
                                     const FCharacterClientPredictionData& ClientData) {
    // UpdateClientTimeStamp must run first, since the stamp is taken from ClientData.
    UCharacterMovementComponent* Movement = Character->CharacterMovement;
    DeltaTime = InDeltaTime;
    RecordStartState(Character);
    // Magnitude and direction come from the raw input; only Acceleration is quantized. Example: an
    // X of 123.456 is stored as 123.5, while the direction keeps the exact value.
    InputMagnitude = NewAccel.Size();
    InputDirection = InputMagnitude > 1e-8f ? NewAccel / InputMagnitude : FVector::ZeroVector;
    Acceleration = NewAccel;
    UCharacterMovementComponent::QuantizeAcceleration(Acceleration);
    bPressedJump = Character->bPressedJump;
    JumpKeyHoldTime = Character->JumpKeyHoldTime;
    bWantsToCrouch = Movement->bWantsToCrouch;
    bForceMaxAccel = Movement->bForceMaxAccel;
    MovementMode = Movement->PackMovementMode();
    TimeStamp = ClientData.ClientTimeStamp;
}

void FCharacterSavedMove::RecordStartState(ACharacter* Character) {
    UCharacterMovementComponent* Movement = Character->CharacterMovement;
    RootPlacement(Character, BeginLocation, BeginRotation);
    BeginVelocity = Movement->Velocity;
    BeginBase = Character->GetMovementBase();
    BeginBaseBone = FName();
    BeginBaseQuat = FQuat::Identity;
    BeginFloor = Movement->CurrentFloor;
    CustomTimeDilation = Character->CustomTimeDilation;
    // The base offset and base rotation are kept only for a movable base; otherwise BeginBaseQuat
    // stays identity.
    if (CharacterNetMove::UsesRelativeLocation(Character->GetMovementBase())) {
        BeginBaseOffset = RelativeToBase(Character);
        BeginBaseQuat = Character->GetMovementBase()->GetComponentQuat();
    }
    BeginViewRotation = ViewRotationOf(Character);
    if (const UCapsuleComponent* Capsule = Character->CapsuleComponent) {
        BeginCapsuleRadius = Capsule->GetScaledCapsuleRadius();
        BeginCapsuleHalfHeight = Capsule->GetScaledCapsuleHalfHeight();
    }
}

void FCharacterSavedMove::RecordEndState(ACharacter* Character, EPostUpdateMode) {
    // Root-motion state joins the record when characters play root-motion montages.
    MovementMode = Character->CharacterMovement->PackMovementMode();
    RootPlacement(Character, EndLocation, EndRotation);
    EndMovementBase = Character->GetMovementBase();
    EndBaseBone = FName();
    // Otherwise EndBaseOffset keeps whatever it held before.
    if (CharacterNetMove::UsesRelativeLocation(Character->GetMovementBase())) EndBaseOffset = RelativeToBase(Character);
    EndViewRotation = ViewRotationOf(Character);
}

// A move counts as important when jump, crouch or the packed mode changed. With a different
// acceleration, it also counts when the input magnitude moved by more than
// ImportantMagnitudeChange or the direction turned past ImportantTurnCosine.
bool FCharacterSavedMove::DiffersFromAcknowledged(const FSavedMovePtr& LastAckedMove) const {
    if (bPressedJump != LastAckedMove->bPressedJump || bWantsToCrouch != LastAckedMove->bWantsToCrouch) return true;
    if (MovementMode != LastAckedMove->MovementMode) return true;
    if (LastAckedMove->Acceleration != Acceleration) {
        if (FMath::Abs(LastAckedMove->InputMagnitude - InputMagnitude) > ImportantMagnitudeChange) return true;
        if (FVector::DotProduct(LastAckedMove->InputDirection, InputDirection) < ImportantTurnCosine) return true;
    }
    return false;
}

// Merging needs neither move to forbid it, base rotations equal up to sign, and equal time
// dilation. With new input, the joint duration must stay under MaxDelta (0.02 + 0.03 merges only
// when MaxDelta exceeds 0.05) and the turn must stay within MergeTurnCosine. Idle moves need zero
// acceleration and velocity but have no duration limit.
bool FCharacterSavedMove::CanMergeWith(const FSavedMovePtr& NewMove, ACharacter*, float MaxDelta) const {
    if (bNoMerge || NewMove->bNoMerge) return false;
    const auto SameInputsAndState = [&] {
        return !bPressedJump && !NewMove->bPressedJump && bWantsToCrouch == NewMove->bWantsToCrouch &&
               BeginBase == NewMove->BeginBase && BeginBaseBone == NewMove->BeginBaseBone && MovementMode == NewMove->MovementMode &&
               BeginCapsuleRadius == NewMove->BeginCapsuleRadius && BeginCapsuleHalfHeight == NewMove->BeginCapsuleHalfHeight;
    };
    if (!NewMove->Acceleration.IsZero()) {
        if (MaxDelta <= DeltaTime + NewMove->DeltaTime) return false;
        if (!SameInputsAndState()) return false;
        if (MergeTurnCosine > FVector::DotProduct(InputDirection, NewMove->InputDirection)) return false;
    } else {
        // Two idle moves from rest can merge however long they get together.
        if (!Acceleration.IsZero() || !BeginVelocity.IsZero() || !NewMove->BeginVelocity.IsZero()) return false;
        if (!SameInputsAndState()) return false;
    }
    return QuatsNearlyEqual(BeginBaseQuat, NewMove->BeginBaseQuat) && CustomTimeDilation == NewMove->CustomTimeDilation;
}

FVector FCharacterSavedMove::GetMoveStartLocation() const {
    const UPrimitiveComponent* Base = static_cast<const UPrimitiveComponent*>(BeginBase.Get());
    // Resolved against the base's current location, so a moved platform carries the start point
    // with it.
    if (CharacterNetMove::UsesRelativeLocation(Base)) return Base->GetComponentLocation() + BeginBaseOffset;
    return BeginLocation;
}

void FCharacterSavedMove::PrepareReplay(ACharacter* Character) {
    Character->CharacterMovement->bForceMaxAccel = bForceMaxAccel;
    Character->JumpKeyHoldTime = JumpKeyHoldTime;
}

// Only jump and crouch travel as flags.
uint8 FCharacterSavedMove::GetMoveFlags() const {
    return uint8((bPressedJump ? FLAG_JumpPressed : 0) | (bWantsToCrouch ? FLAG_WantsToCrouch : 0));
}

// ---- Client prediction record ----

void FCharacterClientPredictionData::FreeSavedMove(const FSavedMovePtr& Move) {
    if (!Move.IsValid()) return;
    // Copied first: Move may be HeldMove or NewestAckedMove itself.
    const FSavedMovePtr Freed = Move;
    if (SpareMoves.Num() < MaxSpareMoves) SpareMoves.Add(Freed);
    if (HeldMove.Get() == Freed.Get()) HeldMove = nullptr;
    if (NewestAckedMove.Get() == Freed.Get()) NewestAckedMove = nullptr;
}

// A full list of unacknowledged moves is returned to the pool all at once. A spare is reused from
// the end of the pool before a new move is allocated, and every move is cleared before use.
FSavedMovePtr FCharacterClientPredictionData::CreateSavedMove() {
    if (UnackedMoves.Num() >= MaxUnackedMoves) {
        for (const FSavedMovePtr& Move : UnackedMoves) FreeSavedMove(Move);
        UnackedMoves.Reset();
    }
    FSavedMovePtr Move;
    if (SpareMoves.Num() > 0) {
        Move = SpareMoves.Last();
        SpareMoves.Pop();
    } else {
        Move = AllocateSavedMove();
    }
    Move->ClearMove();
    return Move;
}

float FCharacterClientPredictionData::UpdateClientTimeStamp(float DeltaTime, ACharacter& Character,
                                                           const UCharacterMovementComponent& Movement) {
    // Past the reset threshold the clock restarts at 0 and every stored move is marked, so stamp
    // comparisons skip moves from before the restart.
    if (ClientTimeStamp > Movement.MinTimeBetweenTimeStampResets) {
        ClientTimeStamp = 0.0f;
        for (const FSavedMovePtr& Move : UnackedMoves) Move->bStampBeforeReset = true;
        if (NewestAckedMove.IsValid()) NewestAckedMove->bStampBeforeReset = true;
    }
    ClientTimeStamp += DeltaTime;
    // The server measures a move by the difference of stamps; the client runs the same length.
    if (UnackedMoves.Num() > 0 && !UnackedMoves.Last()->bStampBeforeReset) {
        DeltaTime = ClientTimeStamp - UnackedMoves.Last()->TimeStamp;
    }
    // The length is capped at MaxMoveDuration scaled by world time dilation, and then scaled by
    // the character's own dilation.
    return FMath::Min(DeltaTime, MaxMoveDuration * Movement.GetEffectiveTimeDilation()) * Character.CustomTimeDilation;
}

// Matching is by exact stamp. A stamp no newer than the latest acknowledged one, with no reset in
// between, is stale and yields −1.
int32 FCharacterClientPredictionData::FindSavedMoveIndex(float TimeStamp) const {
    if (UnackedMoves.Num() == 0) return -1;
    if (NewestAckedMove.IsValid() && !NewestAckedMove->bStampBeforeReset && NewestAckedMove->TimeStamp >= TimeStamp) return -1;
    for (int32 Index = 0; Index < UnackedMoves.Num(); ++Index) {
        if (UnackedMoves[Index]->TimeStamp == TimeStamp) return Index;
    }
    return -1;
}

// Out-of-range indices, −1 included, are ignored. The acknowledged move becomes NewestAckedMove
// and stays out of the pool, while older moves and the previous acknowledged move return to it.
void FCharacterClientPredictionData::AcknowledgeMove(int32 Index) {
    if (Index < 0 || Index >= UnackedMoves.Num()) return;
    FreeSavedMove(NewestAckedMove);
    NewestAckedMove = UnackedMoves[Index];
    for (int32 Older = 0; Older < Index; ++Older) FreeSavedMove(UnackedMoves[Older]);
    UnackedMoves.RemoveAt(0, Index + 1);
}

// ---- Prediction records of the component ----

FCharacterClientPredictionData* UCharacterMovementComponent::GetPredictionData_Client() const {
    // Created on first request; the component deletes it on reset or destruction.
    if (ClientPredictionData == nullptr) ClientPredictionData = new FCharacterClientPredictionData();
    return ClientPredictionData;
}

FCharacterServerPredictionData* UCharacterMovementComponent::GetPredictionData_Server() const {
    if (ServerPredictionData == nullptr) ServerPredictionData = new FCharacterServerPredictionData();
    return ServerPredictionData;
}

void UCharacterMovementComponent::ResetPredictionData_Client() {
    delete ClientPredictionData;
    ClientPredictionData = nullptr;
}

void UCharacterMovementComponent::ResetPredictionData_Server() {
    delete ServerPredictionData;
    ServerPredictionData = nullptr;
}

UCharacterMovementComponent::~UCharacterMovementComponent() {
    ResetPredictionData_Client();
    ResetPredictionData_Server();
}

float UCharacterMovementComponent::GetEffectiveTimeDilation() const {
    const AWorldSettings* Settings = CharacterOwner ? CharacterOwner->GetWorldSettings() : nullptr;
    // The product of the settings' three dilations, or 1 when there is no owner or no settings.
    return Settings ? Settings->TimeDilation * Settings->MatineeTimeDilation * Settings->DemoPlayTimeDilation : 1.0f;
}

FVector& UCharacterMovementComponent::QuantizeAcceleration(FVector& InOutAcceleration) {
    // Rounds to one decimal per axis, with halves rounded up: 12.34 becomes 12.3, and −0.05
    // becomes 0.
    InOutAcceleration.X = RoundWireValue(InOutAcceleration.X * 10.0f) * 0.1f;
    InOutAcceleration.Y = RoundWireValue(InOutAcceleration.Y * 10.0f) * 0.1f;
    InOutAcceleration.Z = RoundWireValue(InOutAcceleration.Z * 10.0f) * 0.1f;
    return InOutAcceleration;
}

float UCharacterMovementComponent::GetClientNetSendDeltaTime() const {
    // Fast connections, and games without a network manager, send every move at once.
    constexpr float FastSendInterval = 0.011f;
    const UWorld* World = GetWorld();
    const AWorldSettings* Settings = CharacterOwner ? CharacterOwner->GetWorldSettings() : nullptr;
    // An out-of-range speed, no network manager class or no world all send at the fast interval.
    if (ClientNetSpeed <= 0.0f || ClientNetSpeed > 10000.0f || Settings == nullptr || Settings->GameNetworkManagerClass == nullptr ||
        World == nullptr) {
        return FastSendInterval;
    }
    // Twice the move size divided by the connection speed, never below 0.0222. Example: size 42 at
    // speed 2000 gives 0.042; at 5000 it gives 0.0168, which is raised to 0.0222.
    return FMath::Max(0.0222f, 2.0f * NetSettings.MoveRepSize / ClientNetSpeed);
}

// ---- The client's move ----

void UCharacterMovementComponent::ReplicateMove(float DeltaTime, const FVector& NewAcceleration) {
    // The order matters. The stamp is advanced, an earlier important move is chosen for resending,
    // and the new move is recorded. It is merged with a held move when possible, simulated, and
    // stored as unacknowledged, and then either held back or sent.
    if (!IsMovementReady()) return;
    if (const APlayerController* PC = CharacterNetMove::PlayerControllerOf(CharacterOwner)) {
        // A player controller that has not yet acknowledged this pawn gets no moves.
        if (PC->AcknowledgedPawn != CharacterOwner) return;
    }
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    if (ClientData == nullptr) return;
    DeltaTime = ClientData->UpdateClientTimeStamp(DeltaTime, *CharacterOwner, *this);

    // An important move the server may have lost is sent again ahead of the new one.
    FSavedMovePtr OldMove;
    // The newest stored move is excluded from the search, and only the first older move that
    // differs is resent.
    if (ClientData->NewestAckedMove.IsValid() && ClientData->UnackedMoves.Num() >= 2) {
        for (int32 Index = 0; Index < ClientData->UnackedMoves.Num() - 1; ++Index) {
            if (ClientData->UnackedMoves[Index]->DiffersFromAcknowledged(ClientData->NewestAckedMove)) {
                OldMove = ClientData->UnackedMoves[Index];
                break;
            }
        }
    }

    FSavedMovePtr NewMove = ClientData->CreateSavedMove();
    NewMove->RecordMove(CharacterOwner, DeltaTime, NewAcceleration, *ClientData);

    const float TimeDilation = GetEffectiveTimeDilation();
    const FSavedMovePtr Pending = ClientData->HeldMove;
    // A pending move stamped before a clock reset never merges.
    if (Pending.IsValid() && !Pending->bStampBeforeReset && Pending->CanMergeWith(NewMove, CharacterOwner, ClientData->MaxMoveDuration * TimeDilation)) {
        // Merged: the character goes back to where the pending move began and runs both as one.
        const FVector StartLocation = Pending->GetMoveStartLocation();
        const FTraceShape Shape = FTraceShape::MakeCapsule(NewMove->BeginCapsuleRadius, NewMove->BeginCapsuleHalfHeight);
        const ECollisionChannel Channel = UpdatedPrimitive ? UpdatedPrimitive->GetCollisionObjectType() : ECC_Pawn;
        // The merge is abandoned if the capsule would overlap something at the pending start. The
        // held move then stays held and is sent alongside the new move as a dual call.
        if (!MovementOverlapTest(StartLocation, Pending->BeginRotation.Quaternion(), Channel, Shape, CharacterOwner)) {
            FScopedMovementUpdate ScopedMovementUpdate(UpdatedComponent, EScopedUpdate::DeferredUpdates);
            UpdatedComponent->SetWorldLocationAndRotation(StartLocation, Pending->BeginRotation, false);
            Velocity = Pending->BeginVelocity;
            SetBase(static_cast<UPrimitiveComponent*>(Pending->BeginBase.Get()));
            CurrentFloor = Pending->BeginFloor;
            // The new move takes on the pending move's duration and re-records its start from the
            // rewound state, so replaying it alone reproduces both.
            NewMove->DeltaTime += Pending->DeltaTime;
            NewMove->RecordStartState(CharacterOwner);
            // The pending move leaves the unacknowledged list, since the merged move now covers
            // it.
            if (ClientData->UnackedMoves.Num() > 0 && ClientData->UnackedMoves.Last().Get() == Pending.Get()) ClientData->UnackedMoves.Pop();
            ClientData->FreeSavedMove(Pending);
            ClientData->HeldMove = nullptr;
        }
    }

    Acceleration = NewMove->Acceleration;
    AnalogInputModifier = CalcAnalogInputModifier();
    PerformMovement(NewMove->DeltaTime);
    NewMove->RecordEndState(CharacterOwner, FCharacterSavedMove::PostUpdate_Record);
    ClientData->UnackedMoves.Add(NewMove);

    // A move is held only when combining is on, the move may be held, nothing is already held, and
    // the send interval has not yet passed since the last send.
    if (MoveCombiningEnabled() && CanHoldMove(NewMove) && !ClientData->HeldMove.IsValid()) {
        const UWorld* World = GetWorld();
        const float Now = World ? World->GetTimeSeconds() : 0.0f;
        if ((Now - ClientData->LastSendTime) * TimeDilation < GetClientNetSendDeltaTime()) {
            ClientData->HeldMove = NewMove;
            return;
        }
    }
    if (const UWorld* World = GetWorld()) ClientData->LastSendTime = World->GetTimeSeconds();
    // Sent while HeldMove is still set, so a held move goes out with it in a dual call; only after
    // that is it cleared.
    SendMoveToServer(NewMove, OldMove);
    ClientData->HeldMove = nullptr;
}

void UCharacterMovementComponent::SendMoveToServer(const FSavedMovePtr& NewMove, const FSavedMovePtr& OldMove) {
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    // Nothing is sent without a link to the server.
    if (ClientData == nullptr || !NewMove.IsValid() || MoveLink == nullptr) return;

    FServerMoveParams Move;
    Move.TimeStamp = NewMove->TimeStamp;
    Move.InAccel = NewMove->Acceleration;
    Move.CompressedMoveFlags = NewMove->GetMoveFlags();
    Move.View = CharacterMoveWire::PackView(NewMove->EndViewRotation);
    Move.ClientRoll = CharacterMoveWire::CompressAxisToByte(NewMove->EndViewRotation.Roll);
    UPrimitiveComponent* EndBase = static_cast<UPrimitiveComponent*>(NewMove->EndMovementBase.Get());
    // A movable end base sends the offset from the base instead of the world location.
    Move.ClientLoc = CharacterNetMove::UsesRelativeLocation(EndBase) ? NewMove->EndBaseOffset : NewMove->EndLocation;
    Move.ClientMovementBase = EndBase;
    Move.ClientBaseBoneName = NewMove->EndBaseBone;
    Move.ClientMovementMode = NewMove->MovementMode;

    // The resent older move goes first, carrying only its stamp, acceleration and flags.
    if (OldMove.IsValid()) {
        FServerMoveOldParams Old;
        Old.OldTimeStamp = OldMove->TimeStamp;
        Old.OldAccel = OldMove->Acceleration;
        Old.OldMoveFlags = OldMove->GetMoveFlags();
        MoveLink->ServerMoveOld(Old);
    }
    // A held move rides along in the same call, with its own stamp, input, flags and view.
    if (const FSavedMovePtr Pending = ClientData->HeldMove; Pending.IsValid()) {
        FServerMoveDualParams Dual;
        Dual.TimeStamp0 = Pending->TimeStamp;
        Dual.InAccel0 = Pending->Acceleration;
        Dual.PendingFlags = Pending->GetMoveFlags();
        Dual.View0 = CharacterMoveWire::PackView(Pending->EndViewRotation);
        Dual.NewMove = Move;
        MoveLink->ServerMoveDual(Dual);
    } else {
        MoveLink->ServerMove(Move);
    }
}

void UCharacterMovementComponent::ClientAckGoodMove_Implementation(float TimeStamp) {
    if (!IsMovementReady() || !IsComponentTickEnabled() || !HasPredictionData_Client()) return;
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    // An unknown or stale stamp gives −1, which AcknowledgeMove ignores.
    ClientData->AcknowledgeMove(ClientData->FindSavedMoveIndex(TimeStamp));
}

// After a server correction, replays every unacknowledged move in order, saving the input state
// before and restoring it after. Returns whether a replay ran. The pending flag is cleared even
// when the replay is then skipped.
bool UCharacterMovementComponent::ClientUpdatePositionAfterServerUpdate() {
    if (!IsMovementReady() || !HasPredictionData_Client()) return false;
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    if (!ClientData->bReplayPending) return false;
    ClientData->bReplayPending = false;
    if (UpdatedComponent->IsSimulatingPhysics() || ClientData->UnackedMoves.Num() == 0) return false;

    const float SavedAnalogInputModifier = AnalogInputModifier;
    const bool bSavedForceMaxAccel = bForceMaxAccel;
    const bool bSavedWantsToCrouch = bWantsToCrouch;
    const bool bSavedPressedJump = CharacterOwner->bPressedJump;

    CharacterOwner->bClientWasFalling = MovementMode == MOVE_Falling;
    CharacterOwner->bClientUpdating = true;
    // Forces a fresh floor search for the first replayed move.
    bForceNextFloorCheck = true;
    // A copy: replayed moves may not change the list, but a game's hook might.
    const TArray<FSavedMovePtr> Moves = ClientData->UnackedMoves;
    for (const FSavedMovePtr& Move : Moves) {
        Move->PrepareReplay(CharacterOwner);
        ExecuteClientMove(Move->TimeStamp, Move->DeltaTime, Move->GetMoveFlags(), Move->Acceleration);
        Move->RecordEndState(CharacterOwner, FCharacterSavedMove::PostUpdate_Replay);
    }
    // Keeps a held move from merging with moves made after the correction.
    if (ClientData->HeldMove.IsValid()) ClientData->HeldMove->bNoMerge = true;

    AnalogInputModifier = SavedAnalogInputModifier;
    bForceMaxAccel = bSavedForceMaxAccel;
    bWantsToCrouch = bSavedWantsToCrouch;
    CharacterOwner->bPressedJump = bSavedPressedJump;
    CharacterOwner->bClientResimulateRootMotion = false;
    CharacterOwner->bClientUpdating = false;
    return true;
}

// ---- Network precision ----

namespace CharacterMoveWire {

namespace {
// The angle is brought into [0, 360) first, so the rounded value fits before it wraps; an angle
// that is not finite goes as 0.
int32 CompressAxis(float Angle, float Steps) {
    // Example: with 65536 steps, 90 becomes 16384, while 359.999 rounds to 65536.
    return std::isfinite(Angle) ? int32(RoundWireValue(FRotator::ClampAxis(Angle) * Steps / 360.0f)) : 0;
}
} // namespace

// The mask wraps a full circle to 0; for example, 359.999 is sent as 0.
uint16 CompressAxisToShort(float Angle) { return uint16(CompressAxis(Angle, 65536.0f) & 0xFFFF); }
uint8 CompressAxisToByte(float Angle) { return uint8(CompressAxis(Angle, 256.0f) & 0xFF); }
float DecompressAxisFromShort(uint16 Angle) { return float(Angle) * 360.0f / 65536.0f; }
float DecompressAxisFromByte(uint8 Angle) { return float(Angle) * 360.0f / 256.0f; }

uint32 PackView(const FRotator& ViewRotation) {
    // Yaw goes in the high 16 bits and pitch in the low 16; roll travels separately as a byte.
    return (uint32(CompressAxisToShort(ViewRotation.Yaw)) << 16) | uint32(CompressAxisToShort(ViewRotation.Pitch));
}

FRotator UnpackView(uint32 View, uint8 ClientRoll) {
    // Reverses PackView. Angles come back in [0, 360), so a pitch of −10 returns as about 350.
    return FRotator(DecompressAxisFromShort(uint16(View & 0xFFFF)), DecompressAxisFromShort(uint16(View >> 16)),
                    DecompressAxisFromByte(ClientRoll));
}

} // namespace CharacterMoveWire

// The server's side of networked character movement: accepting client stamps, running client
// moves, testing the client's position and answering with an acknowledgement or a correction; the
// client's handling of corrections; and watched characters' simulation and mesh smoothing.
#include "Components/CharacterMovementNet.h"

#include "Actors/Character.h"
#include "Actors/PlayerController.h"
#include "Components/PrimitiveComponent.h"
#include "Misc/AssertionMacros.h"
#include "World/World.h"

#include <cmath>

namespace {

// Location passed for the first move of a dual call: its position is not tested.
const FVector DualMoveMarker(1.0f, 2.0f, 3.0f);

// Falls back to 0 when the component has no world, so callers that store or compare times see zero
// rather than failing.
float WorldTime(const UActorComponent* Component) {
    const UWorld* World = Component->GetWorld();
    return World ? World->GetTimeSeconds() : 0.0f;
}

// Ends the program with a fatal error naming the operation. The interface base bodies below call
// it, so an implementation that reaches a base body stops here.
[[noreturn]] void PureVirtual(const TCHAR* Operation) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", Operation);
}

} // namespace

// ---- Interface base bodies ----

void INetworkPredictionInterface::SendClientAdjustment() { PureVirtual(u"SendClientAdjustment"); }
void INetworkPredictionInterface::ForcePositionUpdate(float) { PureVirtual(u"ForcePositionUpdate"); }
void INetworkPredictionInterface::SmoothCorrection(const FVector&) { PureVirtual(u"SmoothCorrection"); }
// Because PureVirtual never returns, these value-returning bodies need no return statement.
FCharacterClientPredictionData* INetworkPredictionInterface::GetPredictionData_Client() const { PureVirtual(u"GetPredictionData_Client"); }
FCharacterServerPredictionData* INetworkPredictionInterface::GetPredictionData_Server() const { PureVirtual(u"GetPredictionData_Server"); }
bool INetworkPredictionInterface::HasPredictionData_Client() const { PureVirtual(u"HasPredictionData_Client"); }
bool INetworkPredictionInterface::HasPredictionData_Server() const { PureVirtual(u"HasPredictionData_Server"); }
void INetworkPredictionInterface::ResetPredictionData_Client() { PureVirtual(u"ResetPredictionData_Client"); }
void INetworkPredictionInterface::ResetPredictionData_Server() { PureVirtual(u"ResetPredictionData_Server"); }

// ---- Server moves ----

namespace {

// Whether a client move with TimeStamp may run. A stamp far below the last one is the client
// restarting its stamps; one far above is refused, so a client cannot claim time it never spent.
bool AcceptClientTimeStamp(FCharacterServerPredictionData& ServerData, float TimeStamp, float MinTimeBetweenResets) {
    // Worked example with MinTimeBetweenResets 240 (half is 120). Last 250 and stamp 5 gives Delta
    // -245, a restart, so it is accepted and the last stamp is reset. Stamp 400 gives Delta 150
    // and is refused. Stamp 260 gives Delta 10 and is accepted.
    const float Delta = TimeStamp - ServerData.LastClientTimeStamp;
    // Without this check, a stamp of minus infinity would pass the size test as a restart and
    // reset the last stamp. NaN would already fail every comparison below.
    if (!std::isfinite(Delta)) return false;
    if (FMath::Abs(Delta) > MinTimeBetweenResets * 0.5f) {
        if (Delta < 0.0f) {
            // After a reset the caller's DeltaTime becomes the stamp itself, minus zero, still
            // capped by MaxServerMoveTime.
            ServerData.LastClientTimeStamp = 0.0f;
            return true;
        }
        return false;
    }
    // Inside the window only a strictly newer stamp runs. A repeated stamp gives Delta 0 and is
    // dropped.
    return ServerData.LastClientTimeStamp < TimeStamp;
}

// A single NaN or infinite component makes the whole vector count as not finite.
bool IsFiniteMove(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

} // namespace

void UCharacterMovementComponent::ServerMove_Implementation(const FServerMoveParams& Params) {
    if (!IsMovementReady() || !IsComponentTickEnabled()) return;
    FCharacterServerPredictionData* ServerData = GetPredictionData_Server();
    // A refused stamp returns before anything is written, so neither the last stamp nor the
    // control rotation changes.
    if (!AcceptClientTimeStamp(*ServerData, Params.TimeStamp, MinTimeBetweenTimeStampResets)) return;

    // With no player controller the character counts as ready (see the check below).
    APlayerController* PC = CharacterNetMove::PlayerControllerOf(CharacterOwner);
    // A controller that has not acknowledged this character yet may not move it.
    const bool bServerReadyForClient = PC == nullptr || PC->AcknowledgedPawn == CharacterOwner;
    // Outside input: a vector that is not finite moves nothing.
    const FVector Accel = bServerReadyForClient && IsFiniteMove(Params.InAccel) ? Params.InAccel : FVector::ZeroVector;

    // This must be read before the last stamp is overwritten on the next line. Example: last 10.0,
    // stamp 10.05, MaxServerMoveTime 0.125 and dilation 1 give 0.05. Stamp 10.3 gives 0.125.
    const float DeltaTime = FMath::Min(Params.TimeStamp - ServerData->LastClientTimeStamp, ServerData->MaxServerMoveTime) *
                            CharacterOwner->CustomTimeDilation;
    ServerData->LastClientTimeStamp = Params.TimeStamp;
    ServerData->LastMoveServerTime = WorldTime(this);

    // The view is applied even before the controller acknowledges the pawn, so the rotation
    // follows the client while moves are still held back.
    if (PC) PC->SetControlRotation(CharacterMoveWire::UnpackView(Params.View, Params.ClientRoll));
    // A controller that is not ready gets its stamp and view recorded but no move, position test
    // or answer.
    if (!bServerReadyForClient) return;

    const UWorld* World = GetWorld();
    // A paused world or a zero delta, for example a stamp of 0 right after a reset, skips the
    // move. The position is still tested below, so the client still gets an answer.
    if (!(World && World->IsPaused()) && DeltaTime > 0.0f) ExecuteClientMove(Params.TimeStamp, DeltaTime, Params.CompressedMoveFlags, Accel);
    HandleClientPositionError(Params.TimeStamp, DeltaTime, Accel, Params.ClientLoc, Params.ClientMovementBase, Params.ClientBaseBoneName,
                              Params.ClientMovementMode);
}

// Builds the older pending move from NewMove, replacing only its stamp, acceleration, flags and
// view. Base, mode and roll are taken from NewMove. The order matters: each call advances the last
// stamp, so running NewMove first would get TimeStamp0 refused as older.
void UCharacterMovementComponent::ServerMoveDual_Implementation(const FServerMoveDualParams& Params) {
    FServerMoveParams Pending = Params.NewMove;
    Pending.TimeStamp = Params.TimeStamp0;
    Pending.InAccel = Params.InAccel0;
    // This marker makes HandleClientPositionError skip the test for the first move.
    Pending.ClientLoc = DualMoveMarker;
    Pending.CompressedMoveFlags = Params.PendingFlags;
    Pending.View = Params.View0;
    ServerMove_Implementation(Pending);
    ServerMove_Implementation(Params.NewMove);
}

// Runs a resent older move. Unlike ServerMove, it does not set the view, does not check controller
// acknowledgement and does not test the position.
void UCharacterMovementComponent::ServerMoveOld_Implementation(const FServerMoveOldParams& Params) {
    if (!IsMovementReady() || !IsComponentTickEnabled()) return;
    FCharacterServerPredictionData* ServerData = GetPredictionData_Server();
    if (!AcceptClientTimeStamp(*ServerData, Params.OldTimeStamp, MinTimeBetweenTimeStampResets)) return;
    // Here the cap is scaled by dilation, not the delta. With a cap of 0.125 and dilation 2, the
    // cap becomes 0.25, so a gap of 0.2 runs as 0.2.
    const float DeltaTime = FMath::Min(Params.OldTimeStamp - ServerData->LastClientTimeStamp,
                                       ServerData->MaxServerMoveTime * GetEffectiveTimeDilation());
    const FVector Accel = IsFiniteMove(Params.OldAccel) ? Params.OldAccel : FVector::ZeroVector;
    // A restart to a stamp below zero would run backwards in time (and count the jump key's hold
    // time down): such a move is recorded but not run.
    if (DeltaTime > 0.0f) ExecuteClientMove(Params.OldTimeStamp, DeltaTime, Params.OldMoveFlags, Accel);
    // The stamp is recorded whether or not the move ran, so a later move measures its delta from
    // here.
    ServerData->LastClientTimeStamp = Params.OldTimeStamp;
}

// Flags come first so ProcessJumpInput sees this move's jump state. The analog modifier is
// computed after clamping, so it reflects the final acceleration.
void UCharacterMovementComponent::ExecuteClientMove(float TimeStamp, float DeltaTime, uint8 MoveFlags, const FVector& NewAccel) {
    if (!IsMovementReady()) return;
    ApplyMoveFlags(MoveFlags);
    CharacterOwner->ProcessJumpInput(DeltaTime);
    Acceleration = FilterInputAcceleration(NewAccel);
    const float MaxAccel = GetMaxAcceleration();
    // A near-zero maximum zeroes the acceleration instead of scaling it. Example: maximum 2048 and
    // a length of 3000 scale the vector to 2048 in the same direction.
    if (MaxAccel < SMALL_NUMBER) {
        Acceleration = FVector::ZeroVector;
    } else if (Acceleration.SizeSquared() > MaxAccel * MaxAccel) {
        Acceleration = Acceleration.SafeNormal() * MaxAccel;
    }
    AnalogInputModifier = CalcAnalogInputModifier();
    PerformMovement(DeltaTime);
}

void UCharacterMovementComponent::ApplyMoveFlags(uint8 Flags) {
    // The previous state must be read before it is overwritten. Hold time restarts only on a press
    // edge, so a key held across moves keeps accumulating.
    const bool bWasPressingJump = CharacterOwner->bPressedJump;
    CharacterOwner->bPressedJump = (Flags & FLAG_JumpPressed) != 0;
    bWantsToCrouch = (Flags & FLAG_WantsToCrouch) != 0;
    if (!bWasPressingJump && CharacterOwner->bPressedJump) CharacterOwner->JumpKeyHoldTime = 0.0f;
}

// ---- Position checks and answers ----

void UCharacterMovementComponent::HandleClientPositionError(float TimeStamp, float DeltaTime, const FVector& Accel, const FVector& ClientLoc,
                                                            UPrimitiveComponent* ClientMovementBase, FName ClientBaseBoneName,
                                                            uint8 ClientMovementMode) {
    // Any location equal to the marker skips the test and leaves the pending answer unchanged.
    if (ClientLoc == DualMoveMarker) return;
    FCharacterServerPredictionData* ServerData = GetPredictionData_Server();
    const float Now = WorldTime(this);
    // A correction sent moments ago is still on its way: the client's next moves predate it.
    if (ServerData->LastCorrectionTime != Now && ClientNetSpeed > 0.0f &&
        Now - ServerData->LastCorrectionTime < NetSettings.ClientAdjustUpdateCost / ClientNetSpeed) {
        // Example: ClientAdjustUpdateCost 180 at ClientNetSpeed 10000 gives a 0.018 s window in
        // which tests are skipped. Moves in the same frame as the correction (LastCorrectionTime
        // equal to Now) are still tested.
        return;
    }

    FVector ClientWorldLocation = ClientLoc;
    // A base-relative client location is made world-space by adding the base's location, before
    // comparing with the server position.
    if (CharacterNetMove::UsesRelativeLocation(ClientMovementBase)) ClientWorldLocation += ClientMovementBase->GetComponentLocation();

    // A forced correction is built even when the positions agree.
    if (ServerData->bForceCorrection || IsClientPositionWrong(TimeStamp, DeltaTime, Accel, ClientWorldLocation, ClientMovementMode)) {
        // The correction is only stored here. SendClientAdjustment sends it later, and a later
        // failing move in the same frame overwrites it.
        FMoveCorrection& Correction = ServerData->PendingCorrection;
        UPrimitiveComponent* Base = CharacterOwner->GetMovementBase();
        Correction.NewVel = Velocity;
        Correction.NewBase = Base;
        Correction.NewBaseBoneName = FName();
        Correction.bBaseRelativePosition = CharacterNetMove::UsesRelativeLocation(Base);
        // When the server's base uses relative locations, the location is sent as an offset from
        // that base, matching the client's conversion.
        Correction.NewLoc = Correction.bBaseRelativePosition ? UpdatedComponent->GetComponentLocation() - Base->GetComponentLocation()
                                                             : UpdatedComponent->GetComponentLocation();
        Correction.NewRotation = UpdatedComponent->GetComponentRotation();
        Correction.bGoodMove = false;
        Correction.DeltaTime = DeltaTime;
        Correction.TimeStamp = TimeStamp;
        Correction.ServerMovementMode = PackMovementMode();
        // Starts the window that the early return above measures from.
        ServerData->LastCorrectionTime = Now;
    } else {
        // In client-authoritative mode a passing test still adopts the client's location, mode and
        // base whenever they differ from the server's.
        if (NetSettings.bClientAuthorativePosition &&
            (UpdatedComponent->GetComponentLocation() != ClientWorldLocation || PackMovementMode() != ClientMovementMode)) {
            UpdatedComponent->SetWorldLocation(ClientWorldLocation, false);
            ApplyPackedMovementMode(ClientMovementMode);
            SetBase(ClientMovementBase);
            RefreshFloorAfterAdjustment();
        }
        // This also replaces any correction pending from an earlier move in the same frame with an
        // acknowledgement.
        ServerData->PendingCorrection.TimeStamp = TimeStamp;
        ServerData->PendingCorrection.bGoodMove = true;
    }
    // Cleared on both paths, so a forced correction applies to one tested move.
    ServerData->bForceCorrection = false;
}

bool UCharacterMovementComponent::IsClientPositionWrong(float, float, const FVector&, const FVector& ClientWorldLocation,
                                                        uint8 ClientMovementMode) const {
    const FVector LocDiff = UpdatedComponent->GetComponentLocation() - ClientWorldLocation;
    // Not below the limit also catches a location that is not a number.
    if (!(LocDiff.SizeSquared() <= NetSettings.MaxPositionErrorSquared)) return true;
    // A matching location still fails when the packed movement modes differ.
    return ClientMovementMode != PackMovementMode();
}

void UCharacterMovementComponent::SendClientAdjustment() {
    if (!IsMovementReady() || !HasPredictionData_Server()) return;
    FCharacterServerPredictionData* ServerData = GetPredictionData_Server();
    FMoveCorrection& Correction = ServerData->PendingCorrection;
    // A positive stamp marks a pending answer. A zero or NaN stamp sends nothing.
    if (!(Correction.TimeStamp > 0.0f)) return;
    if (MoveLink) {
        if (Correction.bGoodMove) {
            MoveLink->ClientAckGoodMove(Correction.TimeStamp);
        } else {
            // Root-motion corrections come with replicated root-motion montages.
            FClientAdjustParams Adjust;
            Adjust.TimeStamp = Correction.TimeStamp;
            Adjust.NewLoc = Correction.NewLoc;
            Adjust.NewVel = Correction.NewVel;
            // A zero velocity is sent as absent; the client then sets zero itself.
            Adjust.bHasVelocity = !Correction.NewVel.IsZero();
            Adjust.NewBase = Correction.NewBase;
            Adjust.NewBaseBoneName = Correction.NewBaseBoneName;
            // The client reads bHasBase set with a null base as a base it could not resolve.
            Adjust.bHasBase = Correction.NewBase != nullptr;
            Adjust.bBaseRelativePosition = Correction.bBaseRelativePosition;
            // The mode is packed at send time rather than taken from the stored correction.
            Adjust.ServerMovementMode = PackMovementMode();
            MoveLink->ClientAdjustPosition(Adjust);
        }
    }
    // The pending answer is cleared even when MoveLink is null, so each answer is sent at most
    // once.
    ServerData->bForceCorrection = false;
    Correction.TimeStamp = 0.0f;
    Correction.bGoodMove = false;
}

// ---- The client's corrections ----

void UCharacterMovementComponent::ClientAdjustPosition_Implementation(const FClientAdjustParams& Params) {
    if (!IsMovementReady() || !IsComponentTickEnabled()) return;
    // The server named a base that did not resolve to an object here.
    const bool bUnresolvedBase = Params.bHasBase && Params.NewBase == nullptr;
    // A base-relative location without its base cannot be placed, so the whole correction is
    // ignored.
    if (bUnresolvedBase && Params.bBaseRelativePosition) return;

    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    const int32 MoveIndex = ClientData->FindSavedMoveIndex(Params.TimeStamp);
    // -1 means the stamp matches no saved move, so the correction is ignored.
    if (MoveIndex == -1) return;
    ClientData->AcknowledgeMove(MoveIndex);

    FVector NewLocation = Params.NewLoc;
    if (Params.bBaseRelativePosition && Params.NewBase) NewLocation += Params.NewBase->GetComponentLocation();
    UpdatedComponent->SetWorldLocation(NewLocation, false);
    Velocity = Params.bHasVelocity ? Params.NewVel : FVector::ZeroVector;

    // The old base is read before the mode change, which may alter it.
    UPrimitiveComponent* PreviousBase = CharacterOwner->GetMovementBase();
    ApplyPackedMovementMode(Params.ServerMovementMode);
    // If applying the mode leaves movement not ready, the location and velocity stay applied but
    // base, floor and replay are skipped.
    if (!IsMovementReady()) return;

    UPrimitiveComponent* FinalBase = Params.NewBase;
    if (bUnresolvedBase && PreviousBase) {
        // The server's base is not known here yet: stand on whatever is underfoot.
        FFindFloorResult Floor;
        FindFloor(UpdatedComponent->GetComponentLocation(), Floor, false);
        // Only a walkable floor becomes the base; otherwise the character ends with no base.
        FinalBase = Floor.IsWalkableFloor() ? Floor.HitResult.GetComponent() : nullptr;
    }
    SetBase(FinalBase);
    RefreshFloorAfterAdjustment();
    bJustTeleported = true;
    SyncComponentVelocity();
    // Set last, after location, velocity, base and floor are final.
    ClientData->bReplayPending = true;
}

void UCharacterMovementComponent::ForcePositionUpdate(float DeltaTime) {
    // Only a movable component, in a mode other than none and with nonzero velocity, is moved.
    if (!IsMovementReady() || MovementMode == MOVE_None || UpdatedComponent->Mobility != EComponentMobility::Movable || Velocity.IsZero()) {
        return;
    }
    PerformMovement(DeltaTime);
}

void UCharacterMovementComponent::ExpireCorrectionDelay() {
    // Backdating by 10 s puts the last correction outside any delay window shorter than that, so
    // the next client move is tested.
    if (HasPredictionData_Server()) GetPredictionData_Server()->LastCorrectionTime = WorldTime(this) - 10.0f;
}

float UCharacterMovementComponent::GetNetSafeRandomAngle() const {
    // FRand is drawn on every call, but the result is used only when there is no owner, no world,
    // or a standalone world.
    const float RandomAngle = FMath::FRand() * 360.0f;
    const UWorld* World = GetWorld();
    if (GetOwner() == nullptr || World == nullptr || World->GetNetMode() == NM_Standalone) return RandomAngle;
    float Value = RandomAngle;
    if (HasPredictionData_Server()) {
        Value = GetPredictionData_Server()->LastClientTimeStamp;
    } else if (HasPredictionData_Client()) {
        Value = GetPredictionData_Client()->ClientTimeStamp;
    }
    // Server and client derive the same angle from the same stamp. Example: stamp 50.5 gives 404
    // mod 360, which is 44.
    return FMath::Fmod(Value * 8.0f, 360.0f);
}

// ---- Watched characters ----

void UCharacterMovementComponent::SimulatedTick(float DeltaTime) {
    // Root-motion simulation comes with replicated root-motion montages.
    if (UpdatedComponent && UpdatedComponent->IsSimulatingPhysics()) {
        PerformMovement(DeltaTime);
    } else {
        SimulateMovement(DeltaTime);
    }
    const UWorld* World = GetWorld();
    // Mesh smoothing runs only on a network client.
    if (World && World->GetNetMode() == NM_Client) ApplyMeshSmoothing(DeltaTime);
}

void UCharacterMovementComponent::SimulateMovement(float DeltaTime) {
    if (!IsMovementReady() || UpdatedComponent->Mobility != EComponentMobility::Movable || UpdatedComponent->IsSimulatingPhysics()) return;
    const bool bIsSimulatedProxy = CharacterOwner->Role == ROLE_SimulatedProxy;
    {
        // The scope closes before SyncComponentVelocity. The early return below also ends it.
        FScopedMovementUpdate ScopedMovementUpdate(UpdatedComponent, bEnableScopedMovementUpdates ? EScopedUpdate::DeferredUpdates
                                                                                                   : EScopedUpdate::ImmediateUpdates);
        if (bIsSimulatedProxy) {
            // These flags are set by AfterNetReceive and ApplySimulatedPosition. A mode change
            // takes precedence, so in that case bJustTeleported is left for the reset at the end.
            if (bNetworkUpdateReceived) {
                bNetworkUpdateReceived = false;
                if (bNetworkMovementModeChanged) {
                    bNetworkMovementModeChanged = false;
                    ApplyPackedMovementMode(CharacterOwner->ReplicatedMovementMode);
                } else if (bJustTeleported) {
                    bJustTeleported = false;
                    RefreshFloorAfterAdjustment();
                }
            }
            ApplyPendingLaunch();
        }
        if (MovementMode == MOVE_None || !IsMovementReady()) return;

        // A simulated character has no input, so acceleration is just the direction of velocity at
        // full analog strength.
        Acceleration = Velocity.SafeNormal();
        AnalogInputModifier = 1.0f;

        FStepDownInfo StepDownResult;
        const FVector Delta = Velocity * DeltaTime;
        if (!Delta.IsNearlyZero(1e-6f)) {
            if (IsMovingOnGround()) {
                MoveOnFloor(Velocity, DeltaTime, &StepDownResult);
            } else {
                FHitResult Hit;
                MoveUpdatedComponentSafely(Delta, UpdatedComponent->GetComponentQuat(), true, Hit);
                // Slides the remaining part of the move. Example: Hit.Time 0.25 slides 0.75 of
                // Delta.
                if (Hit.bBlockingHit && !Hit.bStartPenetrating) SlideAlongHitSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit, false);
            }
        }
        bHasRequestedVelocity = false;

        // bSimGravityDisabled, set when a replicated place encroaches geometry, suppresses floor
        // and gravity only for simulated proxies.
        if ((!CharacterOwner->bSimGravityDisabled || !bIsSimulatedProxy) && (IsMovingOnGround() || IsFalling())) {
            if (StepDownResult.bComputedFloor) {
                CurrentFloor = StepDownResult.FloorResult;
            } else if (Velocity.Z <= 0.0f) {
                FindFloor(UpdatedComponent->GetComponentLocation(), CurrentFloor, Velocity.IsZero());
            } else {
                CurrentFloor.Clear();
            }
            const FVector Gravity(0.0f, 0.0f, GetGravityZ());
            // Four cases: no walkable floor means falling; walking updates clearance and base; a
            // faller within MinFloorDist lands; otherwise the character keeps falling.
            if (!CurrentFloor.IsWalkableFloor()) {
                Velocity = ComputeFallVelocity(Velocity, Gravity, DeltaTime);
                SetMovementMode(MOVE_Falling);
            } else if (IsMovingOnGround()) {
                AdjustFloorClearance();
                SetBase(CurrentFloor.HitResult.GetComponent());
            } else if (CurrentFloor.FloorDist <= CharacterMovementConstants::MinFloorDist) {
                SetMovementMode(MOVE_Walking);
            } else {
                Velocity = ComputeFallVelocity(Velocity, Gravity, DeltaTime);
                CurrentFloor.Clear();
            }
        }
    }
    SyncComponentVelocity();
    bJustTeleported = false;
    // Without an updated component the last location becomes zero.
    LastUpdateLocation = UpdatedComponent ? UpdatedComponent->GetComponentLocation() : FVector::ZeroVector;
}

void UCharacterMovementComponent::SmoothCorrection(const FVector& OldLocation) {
    const UWorld* World = GetWorld();
    if (!IsMovementReady() || World == nullptr || World->GetNetMode() != NM_Client || !HasPredictionData_Client()) return;
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    if (!ClientData->bSmoothCorrections) return;
    // The offset keeps the mesh where it was drawn before the root moved.
    const FVector Offset = OldLocation - UpdatedComponent->GetComponentLocation();
    const float DistSquared = Offset.SizeSquared();
    // Example with clamp 50 and snap 300: a jump of 30 adds 30; a jump of 120 adds 50 along the
    // same direction; a jump of 400 resets the offset, so the mesh snaps.
    if (DistSquared > FMath::Square(ClientData->SmoothClampDistance)) {
        if (DistSquared > FMath::Square(ClientData->SmoothSnapDistance)) {
            ClientData->MeshSmoothingOffset = FVector::ZeroVector;
        } else {
            ClientData->MeshSmoothingOffset += Offset.SafeNormal() * ClientData->SmoothClampDistance;
        }
    } else {
        ClientData->MeshSmoothingOffset += Offset;
    }
}

void UCharacterMovementComponent::ApplyMeshSmoothing(float DeltaTime) {
    const UWorld* World = GetWorld();
    if (!IsMovementReady() || World == nullptr || World->GetNetMode() != NM_Client || !HasPredictionData_Client()) return;
    FCharacterClientPredictionData* ClientData = GetPredictionData_Client();
    USceneComponent* Mesh = CharacterOwner->Mesh;
    if (!ClientData->bSmoothCorrections || Mesh == nullptr || Mesh->IsSimulatingPhysics()) return;
    // Linear decay per frame. With SmoothDecayTime 0.1, a frame of 0.02 scales the offset by 0.8,
    // and a frame of 0.1 or more clears it.
    if (DeltaTime < ClientData->SmoothDecayTime) {
        ClientData->MeshSmoothingOffset = ClientData->MeshSmoothingOffset * (1.0f - DeltaTime / ClientData->SmoothDecayTime);
    } else {
        ClientData->MeshSmoothingOffset = FVector::ZeroVector;
    }
    if (IsMovingOnGround()) ClientData->MeshSmoothingOffset.Z = 0.0f;
    // The offset is world-space, so it is unrotated by the actor's rotation to become relative to
    // the mesh, then added to BaseTranslationOffset.
    Mesh->SetRelativeLocation(CharacterOwner->K2_GetActorRotation().UnrotateVector(ClientData->MeshSmoothingOffset +
                                                                                    CharacterOwner->BaseTranslationOffset));
}

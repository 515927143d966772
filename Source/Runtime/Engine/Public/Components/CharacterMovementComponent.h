// UCharacterMovementComponent: moves a character's capsule through the world with swept moves.
// Each tick turns the pawn's input into acceleration, then one movement update runs the physics of
// the current movement mode in sub-steps (walking follows floors, steps up and stops or falls at
// ledges; falling integrates gravity and lands on walkable floors). Mode changes go through
// SetMovementMode only. Over a network a predicting client saves and sends its moves and the server
// checks them (CharacterMovementNet.h). Game thread only; the updated component is the owner's capsule, not owned.
#pragma once

#include "Collision/HitResult.h"
#include "Components/PawnMovementComponent.h"
#include "Math/Rotator.h"
#include "Templates/SharedPointer.h"

class ACharacter;
class FCharacterClientPredictionData;
class FCharacterSavedMove;
class FCharacterServerPredictionData;
class ICharacterMoveLink;
class APhysicsVolume;
struct FTickFunction;
class UCapsuleComponent;
struct FClientAdjustParams;
struct FServerMoveDualParams;
struct FServerMoveOldParams;
struct FServerMoveParams;
using FSavedMovePtr = TSharedPtr<FCharacterSavedMove>;
struct FTraceShape;
struct FTraceQueryParams;
struct FTraceResponseParams;

enum EMovementMode : uint8 {
    MOVE_None = 0,
    MOVE_Walking = 1,
    MOVE_NavWalking = 2,
    MOVE_Falling = 3,
    MOVE_Swimming = 4,
    MOVE_Flying = 5,
    MOVE_Custom = 6,
    MOVE_MAX = 7,
};

// Lengths shared by the floor search, the step-up and the floor clearance.
namespace CharacterMovementConstants {
inline constexpr float MinTickTime = 0.0002f;     // shorter steps are not simulated
inline constexpr float MinFloorDist = 1.9f;
inline constexpr float MaxFloorDist = 2.4f;
inline constexpr float AvgFloorDist = 2.15f;      // the hover height above the floor
inline constexpr float SweepEdgeRejectDistance = 0.15f;
} // namespace CharacterMovementConstants

// The floor under the capsule. Walkable only when both bBlockingHit and bWalkableFloor are set.
struct FFindFloorResult {
    uint32 bBlockingHit : 1 = 0;
    uint32 bWalkableFloor : 1 = 0;
    uint32 bLineTrace : 1 = 0;  // from the line trace, not the capsule sweep
    float FloorDist = 0.0f;     // capsule bottom to floor along the sweep
    float LineDist = 0.0f;
    FHitResult HitResult;

    bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
    void Clear();
    void SetFromSweep(const FHitResult& InHit, float InSweepFloorDist, bool bIsWalkableFloor);
    // Applies only when both the stored hit and InHit block; the stored time, location, impact
    // point and trace ends stay.
    void SetFromLineTrace(const FHitResult& InHit, float InSweepFloorDist, float InLineDist, bool bIsWalkableFloor);
};

struct FStepDownInfo {
    uint32 bComputedFloor : 1 = 0;  // the step-up already found the floor at its end
    FFindFloorResult FloorResult;
};

// The game network manager's settings the movement checks read, with its defaults.
struct FCharacterNetSettings {
    float MaxPositionErrorSquared = 3.0f;
    float ClientAdjustUpdateCost = 180.0f;
    bool bClientAuthorativePosition = false;
    float MoveRepSize = 42.0f;
};

// The network prediction side of a movement component: corrections sent by the server, smoothing
// of watched characters, and the client and server prediction records. The base bodies are fatal:
// an implementer overrides every one it can be asked for.
class INetworkPredictionInterface {
public:
    virtual ~INetworkPredictionInterface() = default;
    virtual void SendClientAdjustment();
    virtual void ForcePositionUpdate(float DeltaTime);
    virtual void SmoothCorrection(const FVector& OldLocation);
    virtual FCharacterClientPredictionData* GetPredictionData_Client() const;
    virtual FCharacterServerPredictionData* GetPredictionData_Server() const;
    virtual bool HasPredictionData_Client() const;
    virtual bool HasPredictionData_Server() const;
    virtual void ResetPredictionData_Client();
    virtual void ResetPredictionData_Server();
};

class UCharacterMovementComponent : public UPawnMovementComponent, public INetworkPredictionInterface {
    DECLARE_OBJECT_CLASS(UCharacterMovementComponent, UPawnMovementComponent)
public:
    explicit UCharacterMovementComponent(const FObjectInitializer& Initializer);

    // ---- Inherited operations ----
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) override;
    float GetGravityZ() const override;
    float GetMaxSpeed() const override;
    // Refuses (silently) anything but a character's capsule; deferred while the mode physics run.
    void SetUpdatedComponent(USceneComponent* NewUpdatedComponent) override;
    void StopActiveMovement() override;
    void RequestDirectVelocity(const FVector& MoveVelocity, bool bForceMaxSpeed) override;
    bool MayStopPathFollowing() const override { return !IsFalling(); }
    bool IsCrouching() const override;
    bool IsFalling() const override;
    bool IsMovingOnGround() const override;
    bool IsSwimming() const override;
    bool IsFlying() const override;
    FVector ComputeSlideDelta(const FVector& Delta, float Time, const FVector& Normal, const FHitResult& Hit) const override;
    float SlideAlongHitSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact = false) override;
    void AdjustForTwoWalls(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const override;

    // ---- State and modes ----
    // Custom sub-modes are kept only for MOVE_Custom; a change to the current mode does nothing.
    virtual void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
    // The single place of a mode change's side effects: floor, base, vertical velocity, owner.
    virtual void HandleMovementModeChange(EMovementMode PreviousMovementMode, uint8 PreviousCustomMode);
    virtual void EnterDefaultMovementMode();
    virtual void DisableMovement();
    // An updated component and a character owner that is not being destroyed.
    virtual bool IsMovementReady() const;
    // Custom modes as 16 + sub-mode; others as the mode with the ground mode in bits 3..4.
    uint8 PackMovementMode() const;
    virtual void ApplyPackedMovementMode(uint8 PackedMovementMode);
    // "NULL", "Walking", ... as shown to people.
    const TCHAR* GetMovementModeName() const;
    ACharacter* GetCharacterOwner() const { return CharacterOwner; }
    // The primitive the owner stands on, or null.
    UPrimitiveComponent* GetMovementBase() const;

    // ---- The per-frame update ----
    virtual FVector FilterInputAcceleration(const FVector& InputAcceleration) const;
    virtual FVector ScaleInputToAcceleration(const FVector& InputAcceleration) const;
    virtual float CalcAnalogInputModifier() const;
    virtual float GetMaxAcceleration() const { return MaxAcceleration; }
    // One movement update of DeltaTime seconds.
    virtual void PerformMovement(float DeltaTime);
    // Runs the current mode's physics; a mode that changes part-way calls it again with the rest.
    virtual void RunPhysicsForMode(float DeltaTime, int32 Iterations);
    float GetSubstepTime(float RemainingTime, int32 Iterations) const;
    virtual void CalcVelocity(float DeltaTime, float Friction, bool bFluid, float BrakingDeceleration);
    virtual void ApplyBraking(float DeltaTime, float Friction, float BrakingDeceleration);
    virtual bool ApplyRequestedVelocity(float DeltaTime, float MaxAccel, float MaxSpeed, float Friction, float BrakingDeceleration,
                                        FVector& OutAcceleration, float& OutRequestedSpeed);
    // Applies a queued launch: velocity and Falling. True when there was one.
    virtual bool ApplyPendingLaunch();
    virtual void QueueLaunch(const FVector& LaunchVelocity) { PendingLaunchVelocity = LaunchVelocity; }
    virtual void Crouch(bool bClientSimulation = false);
    virtual void UnCrouch(bool bClientSimulation = false);
    virtual bool CanCrouchNow() const;

    // ---- Walking, floors, steps and ledges ----
    virtual bool IsWalkable(const FHitResult& Hit) const;
    void SetWalkableFloorAngle(float InWalkableFloorAngle);
    void SetWalkableFloorZ(float InWalkableFloorZ);
    float GetPerchRadiusThreshold() const { return FMath::Max(0.0f, PerchRadiusThreshold); }
    float GetValidPerchRadius() const;
    virtual void FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bZeroDelta,
                           const FHitResult* DownwardSweepResult = nullptr) const;
    virtual void ComputeFloorDist(const FVector& CapsuleLocation, float LineDistance, float SweepDistance, FFindFloorResult& OutFloorResult,
                                  float SweepRadius, const FHitResult* DownwardSweepResult = nullptr) const;
    virtual bool SweepFloor(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
                            const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParam) const;
    bool IsInsideEdgeTolerance(const FVector& CapsuleLocation, const FVector& TestImpactPoint, float CapsuleRadius) const;
    virtual bool ShouldTryPerch(const FHitResult& InHit, bool bCheckRadius) const;
    virtual bool TestPerch(float TestRadius, const FHitResult& InHit, float InMaxFloorDist, FFindFloorResult& OutPerchFloorResult) const;
    virtual void AdjustFloorClearance();
    virtual void PhysWalking(float DeltaTime, int32 Iterations);
    virtual void MoveOnFloor(const FVector& InVelocity, float DeltaSeconds, FStepDownInfo* OutStepDownResult = nullptr);
    virtual FVector ComputeRampDelta(const FVector& Delta, const FHitResult& RampHit, bool bHitFromLineTrace) const;
    virtual bool CanStepUpOnto(const FHitResult& Hit) const;
    virtual bool TryStepUp(const FVector& GravDir, const FVector& Delta, const FHitResult& Hit, FStepDownInfo* OutStepDownResult = nullptr);
    virtual void FlattenGroundVelocity();
    virtual bool MayWalkOffLedges() const;
    virtual bool CheckLedgeDirection(const FVector& OldLocation, const FVector& SideStep, const FVector& GravDir) const;
    virtual void RevertWalkStep(const FVector& OldLocation, UPrimitiveComponent* OldBase, const FVector& PreviousBaseLocation,
                                const FFindFloorResult& OldFloor, bool bFailMove);
    virtual bool ShouldLeaveWalkableFloor(const FFindFloorResult& OldFloor, const FFindFloorResult& NewFloor) { return false; }
    virtual void OnStuckInGeometry() { bJustTeleported = true; }
    virtual FVector LimitSlopeBoost(const FVector& SlideResult, const FVector& Delta, float Time, const FVector& Normal,
                                    const FHitResult& Hit) const;

    // ---- Falling, jumping and landing ----
    virtual bool CanAttemptJump() const;
    virtual bool PerformJump(bool bReplayingMoves);
    virtual void PhysFalling(float DeltaTime, int32 Iterations);
    virtual FVector ComputeFallVelocity(const FVector& InitialVelocity, const FVector& Gravity, float DeltaTime) const;
    virtual FVector ComputeFallingLateralAccel(float DeltaTime) const;
    // FallAcceleration without its push into a wall that Hit struck.
    virtual FVector LimitAirControlAtHit(const FVector& FallAcceleration, const FHitResult& Hit) const;
    // An edge hit (contact and surface normals differ) near the capsule's axis: worth a floor search.
    virtual bool ShouldProbeLandingSpot(const FHitResult& Hit) const;
    virtual bool IsLandingSpotValid(const FVector& CapsuleLocation, const FHitResult& Hit) const;
    virtual void HandleLanding(const FHitResult& Hit, float RemainingTime, int32 Iterations);
    virtual void EnterPostLandingMode(const FHitResult& Hit);
    virtual void BeginFallFromLedge(int32 Iterations, float RemainingTime, float TimeTick, const FVector& Delta, const FVector& SubLoc);
    float GetMaxJumpHeight() const;

    // ---- Swimming, flying, custom modes, rotation and movement bases ----
    // Water: entered when the physics volume turns to water, left for Falling at its surface.
    void PhysicsVolumeChanged(APhysicsVolume* NewVolume) override;
    // 0..1 of the character's collision cylinder below the water's surface; 0 out of water.
    virtual float ComputeImmersionDepth() const;
    virtual void PhysSwimming(float DeltaTime, int32 Iterations);
    // Moves by Delta; a move that leaves the water is pulled back to the water line. Returns the
    // fraction of Delta that ended out of the water.
    float SwimMove(const FVector& Delta, FHitResult& Hit);
    // The point where the line from OutOfWater to InWater crosses the current water's surface,
    // nudged 0.1 into the current volume; OutOfWater when no water volume lies on the line.
    FVector FindWaterLine(const FVector& InWater, const FVector& OutOfWater) const;
    // Called by the falling loop when a fall ends in water (the mode is already Swimming).
    void EnterSwimming(const FVector& OldLocation, const FVector& OldVelocity, float TimeTick, float RemainingTime, int32 Iterations);
    virtual bool ShouldLeapFromWater(FVector& JumpDir) const;
    virtual void LeapFromWater(const FVector& WallNormal) {}
    // Whether a ledge at most MaxOutOfWaterStepHeight high lies in front of the swimmer.
    virtual bool CheckWaterJump(FVector CheckPoint, FVector& WallNormal) const;
    virtual void PhysFlying(float DeltaTime, int32 Iterations);
    // Hands the update to the owner's script event; nothing else moves the character.
    virtual void PhysCustom(float DeltaTime, int32 Iterations);
    // Moves by InVelocity for DeltaSeconds in the current mode without changing Velocity.
    virtual void ApplySmoothedMove(const FVector& InVelocity, float DeltaSeconds, FStepDownInfo* OutStepDownResult = nullptr);
    virtual FRotator GetRotationStep(float DeltaTime) const;
    virtual FRotator ComputeFacingFromMovement(const FRotator& CurrentRotation, float DeltaTime, FRotator& DeltaRotation) const;
    // Turns the capsule towards the movement or the controller's desired rotation, at most
    // RotationRate per second on each axis.
    virtual void RotateTowardsDesired(float DeltaTime);
    // Records NewBase (and its bone) as the owner's base; null clears it.
    virtual void SetBase(UPrimitiveComponent* NewBase, FName BoneName = FName(), bool bNotifyActor = true);
    virtual void BaseOnFloor(const FFindFloorResult& Floor);
    // Follows a moving base now, or after physics when the base simulates.
    virtual void FollowBaseOrDefer(float DeltaTime);
    virtual void FollowMovementBase(float DeltaTime);
    virtual void ApplyBaseRotationToController(FRotator& FinalRotation, const FRotator& ReducedRotation);
    // Stores the base's transform and hands the owner its position relative to the base.
    virtual void RecordBasePosition();
    // The work of the after-physics tick: the follow FollowBaseOrDefer put off.
    virtual void RunDeferredBaseFollow(float DeltaTime, FTickFunction* ThisTickFunction);
    // The velocity a character leaving its base keeps from it (per the impart flags).
    virtual FVector GetImpartedMovementBaseVelocity() const;
    virtual void OnBaseFollowBlocked(const FVector& Delta, const FVector& OldLocation, const FHitResult& MoveOnBaseHit) {}
    void NotifyTeleported() override;
    virtual void RefreshFloorAfterAdjustment();

    float Buoyancy = 1.0f;  // share of gravity cancelled when fully immersed; 0 skips the immersion test
    float MaxOutOfWaterStepHeight = 40.0f;
    float OutofWaterZ = 420.0f;
    float JumpOutOfWaterPitch = 11.25f;  // degrees, looking up
    FRotator RotationRate = FRotator(0.0f, 360.0f, 0.0f);  // degrees per second
    uint32 bOrientRotationToMovement : 1 = 0;
    uint32 bUseControllerDesiredRotation : 1 = 0;
    uint32 bIgnoreBaseRotation : 1 = 0;
    uint32 bFastAttachedMove : 1 = 0;
    uint32 bImpartBaseVelocityX : 1 = 1;
    uint32 bImpartBaseVelocityY : 1 = 1;
    uint32 bImpartBaseVelocityZ : 1 = 1;
    uint32 bImpartBaseAngularVelocity : 1 = 1;
    uint32 bDeferUpdateBasedMovement : 1 = 0;
    uint32 bShrinkProxyCapsule : 1 = 0;
    // The base as it was when the relative position was last recorded.
    FVector SavedBaseLocation = FVector::ZeroVector;
    FQuat SavedBaseQuat = FQuat::Identity;

    // ---- Record ----
    ACharacter* CharacterOwner = nullptr;
    float GravityScale = 1.0f;
    float MaxStepHeight = 45.0f;
    float JumpZVelocity = 420.0f;
    float JumpOffJumpZFactor = 0.5f;
    float WalkableFloorAngle = 44.765f;  // degrees; kept consistent with WalkableFloorZ
    float WalkableFloorZ = 0.71f;
    EMovementMode MovementMode = MOVE_None;
    uint8 CustomMovementMode = 0;
    float GroundFriction = 8.0f;
    float MaxWalkSpeed = 600.0f;
    float MaxWalkSpeedCrouched = 300.0f;
    float MaxSwimSpeed = 300.0f;
    float MaxFlySpeed = 600.0f;
    float MaxCustomMovementSpeed = 600.0f;
    float MaxAcceleration = 2048.0f;
    float BrakingDecelerationWalking = 2048.0f;
    float BrakingDecelerationFalling = 0.0f;
    float BrakingDecelerationSwimming = 0.0f;
    float BrakingDecelerationFlying = 0.0f;
    float AirControl = 0.05f;
    float AirControlBoostMultiplier = 2.0f;
    float AirControlBoostVelocityThreshold = 25.0f;
    float FallingLateralFriction = 0.0f;
    float CrouchedHalfHeight = 40.0f;
    float PerchRadiusThreshold = 0.0f;
    float PerchAdditionalHeight = 40.0f;
    uint32 bMovementInProgress : 1 = 0;
    uint32 bEnableScopedMovementUpdates : 1 = 1;
    uint32 bForceMaxAccel : 1 = 0;
    uint32 bRunPhysicsWithNoController : 1 = 0;
    uint32 bForceNextFloorCheck : 1 = 1;
    uint32 bCanWalkOffLedges : 1 = 1;
    uint32 bCanWalkOffLedgesWhenCrouching : 1 = 0;
    uint32 bDeferUpdateMoveComponent : 1 = 0;
    uint32 bMaintainHorizontalGroundVelocity : 1 = 1;
    uint32 bJustTeleported : 1 = 1;
    uint32 bNotifyApex : 1 = 0;
    uint32 bCheatFlying : 1 = 0;
    uint32 bWantsToCrouch : 1 = 0;
    uint32 bCrouchMaintainsBaseLocation : 1 = 0;
    uint32 bAlwaysCheckFloor : 1 = 1;
    uint32 bUseFlatBaseForFloorChecks : 1 = 0;
    uint32 bRequestedMoveUseAcceleration : 1 = 1;
    uint32 bHasRequestedVelocity : 1 = 0;
    uint32 bRequestedMoveWithMaxSpeed : 1 = 0;
    uint32 bEnablePhysicsInteraction : 1 = 1;
    USceneComponent* DeferredUpdatedMoveComponent = nullptr;
    float Mass = 100.0f;
    float UpperImpactNormalScale = 0.5f;
    FVector Acceleration = FVector::ZeroVector;  // units per second squared
    FVector LastUpdateLocation = FVector::ZeroVector;
    float AnalogInputModifier = 0.0f;  // 0..1 of MaxAcceleration
    float MaxSimulationTimeStep = 0.05f;
    int32 MaxSimulationIterations = 8;
    float LedgeCheckThreshold = 4.0f;
    FFindFloorResult CurrentFloor;
    EMovementMode DefaultLandMovementMode = MOVE_Walking;
    EMovementMode DefaultWaterMovementMode = MOVE_Swimming;
    EMovementMode GroundMovementMode = MOVE_Walking;  // Walking or NavWalking
    FVector RequestedVelocity = FVector::ZeroVector;
    FVector PendingLaunchVelocity = FVector::ZeroVector;

    // ---- Networked movement (CharacterMovementNet.h) ----
    ~UCharacterMovementComponent() override;
    void SendClientAdjustment() override;
    void ForcePositionUpdate(float DeltaTime) override;
    void SmoothCorrection(const FVector& OldLocation) override;
    // Created on first request; owned by the component.
    FCharacterClientPredictionData* GetPredictionData_Client() const override;
    FCharacterServerPredictionData* GetPredictionData_Server() const override;
    bool HasPredictionData_Client() const override { return ClientPredictionData != nullptr; }
    bool HasPredictionData_Server() const override { return ServerPredictionData != nullptr; }
    void ResetPredictionData_Client() override;
    void ResetPredictionData_Server() override;
    // The predicting client's move of one tick: saved, maybe merged or held back, run, sent.
    virtual void ReplicateMove(float DeltaTime, const FVector& NewAcceleration);
    virtual void SendMoveToServer(const FSavedMovePtr& NewMove, const FSavedMovePtr& OldMove);
    // Replays the unacknowledged moves after a correction; true when it did.
    virtual bool ClientUpdatePositionAfterServerUpdate();
    // Rounds each component to 0.1 (halves up), in place.
    static FVector& QuantizeAcceleration(FVector& InOutAcceleration);
    virtual bool CanHoldMove(const FSavedMovePtr& NewMove) const { return true; }
    // Seconds a move may be held back before it must be sent.
    float GetClientNetSendDeltaTime() const;
    // The calls arriving from the other side (the server's on the client and the reverse).
    virtual void ServerMove_Implementation(const FServerMoveParams& Params);
    virtual void ServerMoveDual_Implementation(const FServerMoveDualParams& Params);
    virtual void ServerMoveOld_Implementation(const FServerMoveOldParams& Params);
    virtual void ClientAckGoodMove_Implementation(float TimeStamp);
    virtual void ClientAdjustPosition_Implementation(const FClientAdjustParams& Params);
    // The move routine shared by the server and the client's replay.
    virtual void ExecuteClientMove(float TimeStamp, float DeltaTime, uint8 MoveFlags, const FVector& NewAccel);
    virtual void ApplyMoveFlags(uint8 Flags);
    virtual void HandleClientPositionError(float TimeStamp, float DeltaTime, const FVector& Accel, const FVector& ClientLoc,
                                           UPrimitiveComponent* ClientMovementBase, FName ClientBaseBoneName, uint8 ClientMovementMode);
    virtual bool IsClientPositionWrong(float TimeStamp, float DeltaTime, const FVector& Accel, const FVector& ClientWorldLocation,
                                       uint8 ClientMovementMode) const;
    void ExpireCorrectionDelay();
    // Degrees, the same on client and server for the same move.
    float GetNetSafeRandomAngle() const;
    // Watched characters (simulated proxies).
    virtual void SimulatedTick(float DeltaTime);
    virtual void SimulateMovement(float DeltaTime);
    virtual void ApplyMeshSmoothing(float DeltaTime);
    // The product of the world settings' time dilations (1 without a world).
    float GetEffectiveTimeDilation() const;

    ICharacterMoveLink* MoveLink = nullptr;  // not owned; null: calls go nowhere
    FCharacterNetSettings NetSettings;
    // Bytes per second of the owning player's connection; 0 without one (no send throttling).
    float ClientNetSpeed = 0.0f;
    float MinTimeBetweenTimeStampResets = 240.0f;  // seconds
    uint32 bNetworkUpdateReceived : 1 = 0;
    uint32 bNetworkMovementModeChanged : 1 = 0;

private:
    mutable FCharacterClientPredictionData* ClientPredictionData = nullptr;
    mutable FCharacterServerPredictionData* ServerPredictionData = nullptr;

    // The owner's capsule scaled by its shape scale.
    void GetPawnCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
    void WalkOffLedge(const FFindFloorResult& OldFloor, const FVector& OldLocation, float TimeTick, int32 Iterations, float RemainingTime,
                      const FVector& Delta);
    // The walking sub-step's sidestep along an edge, or zero.
    FVector GetLedgeMove(const FVector& OldLocation, const FVector& Delta, const FVector& GravDir) const;
    void MakeMoveQuery(FName Tag, FTraceQueryParams& OutParams, FTraceResponseParams& OutResponses) const;
};

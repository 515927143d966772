// Swimming: how deep the character is in water, buoyancy and fluid friction, the swimming move
// that stops at the water line, entering water from a fall, and the jump out onto a low ledge.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Actors/Pawn.h"
#include "Actors/Controller.h"
#include "Actors/PhysicsVolume.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/BrushComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "World/World.h"
#include "CharacterMovementMath.h"

namespace {
// A swimmer drifting down faster than BobSpeed x 2 keeps its speed on entering water; slower ones
// settle into a gentle sink that grows with their lateral speed.
constexpr float BobSpeed = -80.0f;
constexpr float BobLateralFactor = 0.7f;
// How far past the surface a swimmer is put, so that the volume test on either side is not
// decided by rounding.
constexpr float WaterLineNudge = 0.1f;

bool IsWaterVolume(const APhysicsVolume* Volume) { return Volume && Volume->bWaterVolume; }

// Whether Actor is Character or something Character owns, however far down the chain.
bool IsOwnedBy(const AActor* Actor, const AActor* Character) {
    for (const AActor* Current = Actor; Current; Current = Current->GetOwner()) {
        if (Current == Character) return true;
    }
    return false;
}
} // namespace

// ---- Volume changes ----

void UCharacterMovementComponent::PhysicsVolumeChanged(APhysicsVolume* NewVolume) {
    if (!IsMovementReady()) return;
    if (IsWaterVolume(NewVolume)) {
        // A character that cannot swim keeps its mode; path following has no way around water yet.
        if (NavAgentProps.bCanSwim && MovementMode != MOVE_Swimming) SetMovementMode(MOVE_Swimming);
        return;
    }
    if (MovementMode != MOVE_Swimming) return;
    SetMovementMode(MOVE_Falling);
    FVector JumpDir = FVector::ZeroVector;
    FVector WallNormal = FVector::ZeroVector;
    if (Acceleration.Z > 0.0f && ShouldLeapFromWater(JumpDir) && FVector::DotProduct(JumpDir, Acceleration) > 0.0f &&
        CheckWaterJump(JumpDir, WallNormal)) {
        LeapFromWater(WallNormal);
        Velocity.Z = OutofWaterZ;
    }
}

bool UCharacterMovementComponent::ShouldLeapFromWater(FVector& JumpDir) const {
    const AController* Controller = CharacterOwner ? CharacterOwner->GetController() : nullptr;
    if (!Controller || Velocity.Z <= 0.0f) return false;
    const FRotator ControlRotation = Controller->GetControlRotation();
    if (ControlRotation.Pitch <= JumpOutOfWaterPitch) return false;
    JumpDir = ControlRotation.ToDirection();
    return true;
}

bool UCharacterMovementComponent::CheckWaterJump(FVector CheckPoint, FVector& WallNormal) const {
    if (!IsMovementReady()) return false;
    CheckPoint.Z = 0.0f;
    const FVector CheckNorm = CheckPoint.SafeNormal();
    float Radius = 0.0f;
    float HalfHeight = 0.0f;
    GetPawnCapsuleSize(Radius, HalfHeight);
    const FVector Location = UpdatedComponent->GetComponentLocation();
    const UWorld* World = GetWorld();
    if (!World) return false;
    FTraceQueryParams Params;
    FTraceResponseParams Responses;
    MakeMoveQuery(FName(u"CheckWaterJump"), Params, Responses);
    const ECollisionChannel Channel = UpdatedPrimitive->GetCollisionObjectType();
    FHitResult Hit;
    const FVector WallEnd = Location + CheckNorm * (1.2f * Radius);
    const bool bHitWall = Radius > KINDA_SMALL_NUMBER
                              ? World->SweepSingle(Hit, Location, WallEnd, FQuat::Identity, Channel, FTraceShape::MakeCapsule(Radius, HalfHeight),
                                                   Params, Responses)
                              : World->LineTraceSingle(Hit, Location, WallEnd, Channel, Params, Responses);
    // Only a wall leads out of the water; another pawn is no ledge.
    if (!bHitWall || (Hit.GetActor() && Hit.GetActor()->IsA<APawn>())) return false;
    WallNormal = -Hit.ImpactNormal;
    const FVector Start = Location + FVector(0.0f, 0.0f, MaxOutOfWaterStepHeight);
    FTraceQueryParams LedgeParams(FName(u"CheckWaterJump"), true, CharacterOwner);
    FHitResult LedgeHit;
    if (!World->LineTraceSingle(LedgeHit, Start, Start + WallNormal * (3.2f * Radius), Channel, LedgeParams, Responses)) return true;
    return IsWalkable(LedgeHit);
}

// ---- Immersion ----

float UCharacterMovementComponent::ComputeImmersionDepth() const {
    if (!CharacterOwner || !UpdatedComponent) return 0.0f;
    APhysicsVolume* Volume = GetPhysicsVolume();
    if (!IsWaterVolume(Volume)) return 0.0f;
    const UCapsuleComponent* Capsule = CharacterOwner->CapsuleComponent;
    const float CollisionHalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0f;
    if (CollisionHalfHeight == 0.0f || Buoyancy == 0.0f) return 1.0f;
    UBrushComponent* VolumeBrush = Volume->BrushComponent;
    if (!VolumeBrush) return 1.0f;
    // The line enters the water where its surface cuts the cylinder; no entry means the top is
    // already under.
    const FVector Location = UpdatedComponent->GetComponentLocation();
    const FVector TraceStart = Location + FVector(0.0f, 0.0f, CollisionHalfHeight);
    const FVector TraceEnd = Location - FVector(0.0f, 0.0f, CollisionHalfHeight);
    FHitResult Hit;
    const FTraceQueryParams Params(FName(u"MovementComp_Character_ImmersionDepth"), true);
    VolumeBrush->LineTraceComponent(Hit, TraceStart, TraceEnd, Params);
    return 1.0f - Hit.Time;
}

// ---- Swimming ----

void UCharacterMovementComponent::PhysSwimming(float DeltaTime, int32 Iterations) {
    if (DeltaTime < CharacterMovementConstants::MinTickTime) return;
    const float Depth = ComputeImmersionDepth();
    const float NetBuoyancy = Buoyancy * Depth;
    if (Velocity.Z > 0.5f * GetMaxSpeed() && NetBuoyancy != 0.0f) {
        // Near the surface a fast rise loses speed with the share still under water.
        Velocity.Z = Velocity.Z * Depth;
    }
    Iterations++;
    FVector OldLocation = UpdatedComponent->GetComponentLocation();
    bJustTeleported = false;
    const APhysicsVolume* Volume = GetPhysicsVolume();
    const float Friction = 0.5f * (Volume ? Volume->FluidFriction : 0.0f) * Depth;
    CalcVelocity(DeltaTime, Friction, true, BrakingDecelerationSwimming);
    Velocity.Z += GetGravityZ() * DeltaTime * (1.0f - NetBuoyancy);

    const FVector Adjusted = Velocity * DeltaTime;
    FHitResult Hit;
    const float RemainingTime = DeltaTime * SwimMove(Adjusted, Hit);
    if (!IsMovementReady()) return;
    if (!IsSwimming()) {
        RunPhysicsForMode(RemainingTime, Iterations);
        return;
    }

    if (Hit.Time < 1.0f && CharacterOwner) {
        const FVector VelDir = Velocity.SafeNormal();
        const float UpDown = -VelDir.Z;
        bool bSteppedUp = false;
        if (CharacterMovementMath::MayStepUpOffGround(Hit, UpDown) && CanStepUpOnto(Hit)) {
            const float StepZ = UpdatedComponent->GetComponentLocation().Z;
            const FVector RealVelocity = Velocity;
            Velocity.Z = 1.0f;  // the step-up treats the swimmer as rising
            bSteppedUp = TryStepUp(FVector(0.0f, 0.0f, -1.0f), Adjusted * (1.0f - Hit.Time), Hit);
            if (bSteppedUp) {
                if (!IsSwimming()) {
                    Velocity = RealVelocity;
                    RunPhysicsForMode(RemainingTime, Iterations);
                    return;
                }
                OldLocation.Z = UpdatedComponent->GetComponentLocation().Z + (OldLocation.Z - StepZ);
            }
            Velocity = RealVelocity;
        }
        if (!bSteppedUp) {
            OnMoveImpact(Hit, DeltaTime, Adjusted);
            SlideAlongHitSurface(Adjusted, 1.0f - Hit.Time, Hit.Normal, Hit, true);
        }
    }

    const float MovedTime = DeltaTime - RemainingTime;
    if (!bJustTeleported && MovedTime > KINDA_SMALL_NUMBER && CharacterOwner) {
        const bool bInWater = IsWaterVolume(GetPhysicsVolume());
        const float SavedVelocityZ = Velocity.Z;
        Velocity = (UpdatedComponent->GetComponentLocation() - OldLocation) / MovedTime;
        // Out of the water the vertical speed is the swimmer's own, not the pull back to the line.
        if (!bInWater) Velocity.Z = SavedVelocityZ;
    }
    if (!IsWaterVolume(GetPhysicsVolume()) && IsSwimming()) SetMovementMode(MOVE_Falling);
    if (!IsSwimming()) RunPhysicsForMode(RemainingTime, Iterations);
}

float UCharacterMovementComponent::SwimMove(const FVector& Delta, FHitResult& Hit) {
    const FVector Start = UpdatedComponent->GetComponentLocation();
    MoveUpdatedComponentSafely(Delta, UpdatedComponent->GetComponentQuat(), true, Hit);
    if (!UpdatedComponent || IsWaterVolume(GetPhysicsVolume())) return 0.0f;
    const FVector Current = UpdatedComponent->GetComponentLocation();
    const FVector End = FindWaterLine(Start, Current);
    float AirTime = 0.0f;
    const float DeltaSize = Delta.Size();
    if (End != Current && DeltaSize > KINDA_SMALL_NUMBER) {
        AirTime = (End - Current).Size() / DeltaSize;
        // A water line behind the start means the move never crossed it.
        if (FVector::DotProduct(Current - Start, End - Current) > 0.0f) AirTime = 0.0f;
        MoveUpdatedComponentSafely(End - Current, UpdatedComponent->GetComponentQuat(), true, Hit);
    }
    return AirTime;
}

FVector UCharacterMovementComponent::FindWaterLine(const FVector& InWater, const FVector& OutOfWater) const {
    FVector Result = OutOfWater;
    const UWorld* World = GetWorld();
    if (!World || !UpdatedPrimitive) return Result;
    TArray<FHitResult> Hits;
    const FTraceQueryParams Params(FName(u"FindWaterLine"), true, CharacterOwner);
    World->LineTraceMulti(Hits, OutOfWater, InWater, UpdatedPrimitive->GetCollisionObjectType(), Params, FTraceResponseParams::Default());
    const APhysicsVolume* CurrentVolume = GetPhysicsVolume();
    for (const FHitResult& Check : Hits) {
        const AActor* HitActor = Check.GetActor();
        if (!HitActor || IsOwnedBy(HitActor, CharacterOwner)) continue;
        if (!HitActor->IsA<APhysicsVolume>() || !static_cast<const APhysicsVolume*>(HitActor)->bWaterVolume) continue;
        const FVector Dir = (InWater - OutOfWater).SafeNormal();
        const bool bCurrentVolume = HitActor == CurrentVolume;
        Result = Check.Location + Dir * (bCurrentVolume ? WaterLineNudge : -WaterLineNudge);
        break;
    }
    return Result;
}

void UCharacterMovementComponent::EnterSwimming(const FVector& OldLocation, const FVector& OldVelocity, float TimeTick, float RemainingTime,
                                                int32 Iterations) {
    if (RemainingTime < CharacterMovementConstants::MinTickTime || TimeTick < CharacterMovementConstants::MinTickTime) return;
    const FVector Current = UpdatedComponent->GetComponentLocation();
    if (!bJustTeleported) {
        // The step's end velocity under constant acceleration, from its average.
        Velocity = (Current - OldLocation) / TimeTick;
        Velocity = Velocity * 2.0f - OldVelocity;
        const APhysicsVolume* Volume = GetPhysicsVolume();
        Velocity = CharacterMovementMath::ClampToMaxSize(Velocity, Volume ? Volume->TerminalVelocity : 0.0f);
    }
    const FVector End = FindWaterLine(Current, OldLocation);
    if (End != Current) {
        const float Moved = (Current - OldLocation).Size();
        // The share of the step spent beyond the water line is swum again.
        if (Moved > KINDA_SMALL_NUMBER) RemainingTime += TimeTick * (End - Current).Size() / Moved;
        MoveUpdatedComponent(End - Current, UpdatedComponent->GetComponentQuat(), true);
    }
    if (Velocity.Z > 2.0f * BobSpeed && Velocity.Z < 0.0f) Velocity.Z = BobSpeed - CharacterMovementMath::Size2D(Velocity) * BobLateralFactor;
    if (RemainingTime >= CharacterMovementConstants::MinTickTime && Iterations < MaxSimulationIterations) PhysSwimming(RemainingTime, Iterations);
}

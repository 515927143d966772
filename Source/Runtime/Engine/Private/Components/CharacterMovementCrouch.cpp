// Crouching and standing up: the capsule resize and the encroachment tests that may refuse it.
#include "Components/CharacterMovementComponent.h"

#include "Actors/Character.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "UObject/Class.h"
#include "World/World.h"

namespace {
// The standing capsule is tested a hair taller, so that a ceiling it would just touch counts.
constexpr float CrouchInflation = 0.001f;
// Half of the smallest floor distance: where a lifted standing capsule is put above its base.
constexpr float HalfMinFloorDist = 0.95f;

// The class default character supplies the standing capsule size that crouching measures from and
// standing up returns to.
const ACharacter* DefaultCharacter(const ACharacter& Character) { return Character.GetClass()->GetDefaultObject<ACharacter>(); }
} // namespace

bool UCharacterMovementComponent::CanCrouchNow() const {
    return NavAgentProps.bCanCrouch && (IsFalling() || IsMovingOnGround()) && UpdatedComponent && !UpdatedComponent->IsSimulatingPhysics();
}

void UCharacterMovementComponent::Crouch(bool bClientSimulation) {
    if (!IsMovementReady() || !CanCrouchNow()) return;
    UCapsuleComponent* Capsule = CharacterOwner->CapsuleComponent;
    const ACharacter* Default = DefaultCharacter(*CharacterOwner);
    if (!Capsule || !Default || !Default->CapsuleComponent) return;
    // At the crouched size already, the capsule is left alone and the notice goes out with zero
    // adjustment. Only a call that is not a client simulation sets bIsCrouched.
    if (Capsule->GetUnscaledCapsuleHalfHeight() == CrouchedHalfHeight) {
        if (!bClientSimulation) CharacterOwner->bIsCrouched = true;
        CharacterOwner->HandleCrouchStarted(0.0f, 0.0f);
        return;
    }
    // A simulated proxy is first reset to the default size, so the adjustment is measured from
    // standing, and bShrinkProxyCapsule is set.
    if (bClientSimulation && CharacterOwner->Role == ROLE_SimulatedProxy) {
        Capsule->SetCapsuleSize(Default->CapsuleComponent->GetUnscaledCapsuleRadius(), Default->CapsuleComponent->GetUnscaledCapsuleHalfHeight());
        bShrinkProxyCapsule = true;
    }
    const float Scale = Capsule->GetShapeScale();
    const float OldHalfHeight = Capsule->GetUnscaledCapsuleHalfHeight();
    Capsule->SetCapsuleSize(Capsule->GetUnscaledCapsuleRadius(), CrouchedHalfHeight);
    // Example: going from standing 88 to crouched 44 at scale 1 gives an adjustment of 44.
    float HalfHeightAdjust = OldHalfHeight - CrouchedHalfHeight;
    float ScaledHalfHeightAdjust = HalfHeightAdjust * Scale;

    if (!bClientSimulation) {
        // A "crouched" size taller than the standing one grows upwards and needs room for it.
        if (CrouchedHalfHeight > OldHalfHeight) {
            FTraceQueryParams Params;
            FTraceResponseParams Responses;
            MakeMoveQuery(FName(u"CrouchTrace"), Params, Responses);
            const UWorld* World = GetWorld();
            // The adjustment is negative here, so the test sits higher: half height 44 growing to
            // 60 tests 16 up. A blocked test restores the old size and stops.
            const FVector TestLocation = UpdatedComponent->GetComponentLocation() - FVector(0.0f, 0.0f, ScaledHalfHeightAdjust);
            const bool bBlocked = World && World->PhysicsScene &&
                                  World->OverlapBlockingTest(TestLocation, FQuat::Identity, UpdatedPrimitive->GetCollisionObjectType(),
                                                             Capsule->GetCollisionShape(), Params, Responses);
            if (bBlocked) {
                Capsule->SetCapsuleSize(Capsule->GetUnscaledCapsuleRadius(), OldHalfHeight);
                return;
            }
        }
        if (bCrouchMaintainsBaseLocation) {
            // Lowers the capsule by the scaled adjustment so its bottom stays where it was,
            // sweeping on the way.
            UpdatedComponent->MoveComponent(FVector(0.0f, 0.0f, -ScaledHalfHeightAdjust), UpdatedComponent->GetComponentQuat(), true, nullptr,
                                            MOVECOMP_NoFlags);
        }
        CharacterOwner->bIsCrouched = true;
    }
    bForceNextFloorCheck = true;
    // The owner offsets its mesh from the standing size, whatever size the capsule had before.
    HalfHeightAdjust = Default->CapsuleComponent->GetUnscaledCapsuleHalfHeight() - CrouchedHalfHeight;
    ScaledHalfHeightAdjust = HalfHeightAdjust * Scale;
    CharacterOwner->HandleCrouchStarted(HalfHeightAdjust, ScaledHalfHeightAdjust);
}

void UCharacterMovementComponent::UnCrouch(bool bClientSimulation) {
    if (!IsMovementReady()) return;
    UCapsuleComponent* Capsule = CharacterOwner->CapsuleComponent;
    const ACharacter* Default = DefaultCharacter(*CharacterOwner);
    if (!Capsule || !Default || !Default->CapsuleComponent) return;
    const float StandingRadius = Default->CapsuleComponent->GetUnscaledCapsuleRadius();
    const float StandingHalfHeight = Default->CapsuleComponent->GetUnscaledCapsuleHalfHeight();
    // At the standing size already, the flag and notice are given with zero adjustment and the
    // capsule is untouched.
    if (Capsule->GetUnscaledCapsuleHalfHeight() == StandingHalfHeight) {
        if (!bClientSimulation) CharacterOwner->bIsCrouched = false;
        CharacterOwner->HandleCrouchEnded(0.0f, 0.0f);
        return;
    }
    // The scaled crouched half height is read before the resize, for placing the standing test.
    const float CurrentCrouchedHalfHeight = Capsule->GetScaledCapsuleHalfHeight();
    const float Scale = Capsule->GetShapeScale();
    const float OldHalfHeight = Capsule->GetUnscaledCapsuleHalfHeight();
    const float HalfHeightAdjust = StandingHalfHeight - OldHalfHeight;
    const float ScaledHalfHeightAdjust = HalfHeightAdjust * Scale;
    const FVector PawnLocation = UpdatedComponent->GetComponentLocation();

    // The standing size is set first, without overlap updates, so the tests below use it. A
    // blocked result puts the crouched size back.
    Capsule->SetCapsuleSize(StandingRadius, StandingHalfHeight, false);
    Capsule->RefreshBounds();

    if (!bClientSimulation) {
        const UWorld* World = GetWorld();
        FTraceQueryParams Params;
        FTraceResponseParams Responses;
        MakeMoveQuery(FName(u"CrouchTrace"), Params, Responses);
        const ECollisionChannel Channel = UpdatedPrimitive->GetCollisionObjectType();
        float Radius = 0.0f;
        float HalfHeight = 0.0f;
        Capsule->GetScaledCapsuleSize(Radius, HalfHeight);
        // The test capsule is taller by CrouchInflation and never smaller than CrouchInflation in
        // radius or half height.
        const FTraceShape StandingShape = FTraceShape::MakeCapsule(FMath::Max(Radius, CrouchInflation), FMath::Max(HalfHeight + CrouchInflation, CrouchInflation));
        // A world without a physics scene has nothing to stand up into.
        auto IsBlockedAt = [&](const FVector& Location, const FTraceShape& Shape, const FTraceResponseParams& ResponseParams) {
            return World && World->PhysicsScene && World->OverlapBlockingTest(Location, FQuat::Identity, Channel, Shape, Params, ResponseParams);
        };
        bool bBlocked = true;
        if (bCrouchMaintainsBaseLocation) {
            FVector StandingLocation = PawnLocation + FVector(0.0f, 0.0f, StandingShape.Data[1] - CurrentCrouchedHalfHeight);
            bBlocked = IsBlockedAt(StandingLocation, StandingShape, Responses);
            // Only a character on the ground with a floor hit more than CrouchInflation below
            // retries. A FloorDist of 2 lowers the test by 1.999.
            if (bBlocked && IsMovingOnGround() && CurrentFloor.bBlockingHit && CurrentFloor.FloorDist > CrouchInflation) {
                // The hover above the floor may be given up to fit under a low ceiling.
                StandingLocation.Z -= CurrentFloor.FloorDist - CrouchInflation;
                bBlocked = IsBlockedAt(StandingLocation, StandingShape, Responses);
            }
            if (!bBlocked) {
                // The move does not sweep; the overlap test at that spot found nothing blocking.
                UpdatedComponent->MoveComponent(StandingLocation - UpdatedComponent->GetComponentLocation(), UpdatedComponent->GetComponentQuat(), false,
                                                nullptr, MOVECOMP_NoFlags);
                bForceNextFloorCheck = true;
            }
        } else {
            bBlocked = IsBlockedAt(PawnLocation, StandingShape, Responses);
            if (bBlocked && ScaledHalfHeightAdjust > 0.0f) {
                // Standing up in the air: find what is below and stand on it if there is room.
                const float ShrinkHalfHeight = HalfHeight - Radius;
                const float TraceDist = Radius;
                const float ShortHalfHeight = FMath::Max(HalfHeight - ShrinkHalfHeight, CrouchInflation);
                FHitResult Hit;
                const bool bHit = World && World->SweepSingle(Hit, PawnLocation, PawnLocation - FVector(0.0f, 0.0f, TraceDist), FQuat::Identity,
                                                             Channel, FTraceShape::MakeCapsule(Radius, ShortHalfHeight), Params,
                                                             FTraceResponseParams::Default());
                // A sweep that starts penetrating gives up. Otherwise DistanceToBase is how far
                // below the centre the ground lies.
                if (!(bHit && Hit.bStartPenetrating)) {
                    const float DistanceToBase = Hit.Time * TraceDist + ShortHalfHeight;
                    const FVector NewLocation(PawnLocation.X, PawnLocation.Y,
                                              PawnLocation.Z - DistanceToBase + HalfHeight + CrouchInflation + HalfMinFloorDist);
                    bBlocked = IsBlockedAt(NewLocation, StandingShape, Responses);
                    if (!bBlocked) {
                        UpdatedComponent->MoveComponent(NewLocation - UpdatedComponent->GetComponentLocation(), UpdatedComponent->GetComponentQuat(),
                                                        false, nullptr, MOVECOMP_NoFlags);
                    }
                }
            }
        }
        if (bBlocked) {
            // Still crouched; the update asks again next frame.
            Capsule->SetCapsuleSize(Capsule->GetUnscaledCapsuleRadius(), OldHalfHeight, false);
            Capsule->RefreshBounds();
            return;
        }
        CharacterOwner->bIsCrouched = false;
    } else {
        // A client simulation skips the tests and sets bShrinkProxyCapsule instead.
        bShrinkProxyCapsule = true;
    }

    // This final resize updates overlaps. The adjustment sent is measured from the crouched size
    // actually held, while Crouch measures from the default standing size.
    Capsule->SetCapsuleSize(StandingRadius, StandingHalfHeight, true);
    CharacterOwner->HandleCrouchEnded(HalfHeightAdjust, ScaledHalfHeightAdjust);
}

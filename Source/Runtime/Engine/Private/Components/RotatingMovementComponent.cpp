// Constant-rate rotation about a pivot.
#include "Components/RotatingMovementComponent.h"

#include "Components/SceneComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(URotatingMovementComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"RotationRate", &URotatingMovementComponent::RotationRate);
    Builder.Property(u"PivotTranslation", &URotatingMovementComponent::PivotTranslation);
    Builder.Property(u"bRotationInLocalSpace", &URotatingMovementComponent::bRotationInLocalSpace);
}

void URotatingMovementComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    if (CanSkipMovementUpdate(DeltaSeconds)) return;
    UMovementComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    if (UpdatedComponent == nullptr || UpdatedComponent->IsPendingKill()) return;

    const FQuat OldRotation = UpdatedComponent->GetComponentQuat();
    // The rate is in degrees per second and is scaled by the frame time before conversion. A yaw
    // rate of 90 over a 0.5 s tick gives a 45 degree yaw step.
    const FQuat DeltaRotation = (RotationRate * DeltaSeconds).Quaternion();
    // Post-multiplying turns the component about its own axes. Pre-multiplying turns it about
    // world axes.
    const FQuat NewRotation = bRotationInLocalSpace ? OldRotation * DeltaRotation : DeltaRotation * OldRotation;

    // Moving the origin by the difference of where the pivot lands under the two rotations keeps
    // the pivot itself in place.
    FVector DeltaLocation = FVector::ZeroVector;
    if (!PivotTranslation.IsZero())
        DeltaLocation = OldRotation.RotateVector(PivotTranslation) - NewRotation.RotateVector(PivotTranslation);
    MoveUpdatedComponent(DeltaLocation, NewRotation, false);
}

/*
 * Models a damped suspension spring that pushes on the primitive it is attached to. Each tick it
 * sweeps a sphere of SpringRadius from the component along its local +X axis, out to
 * SpringLengthAtRest. If the sweep hits something, it turns the shortened length into a force and
 * applies that force at the spring's start. SpringEndPoint and SpringCompression carry over
 * between ticks, and the previous compression feeds the damping term. At the end of each tick, the
 * attached children are placed at the spring's current end point.
 */
#include "Components/PhysicsSpringComponent.h"

#include "Actors/Actor.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Math/MathUtility.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS(UPhysicsSpringComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SpringStiffness", &UPhysicsSpringComponent::SpringStiffness);
    Builder.Property(u"SpringDamping", &UPhysicsSpringComponent::SpringDamping);
    Builder.Property(u"SpringLengthAtRest", &UPhysicsSpringComponent::SpringLengthAtRest);
    Builder.Property(u"SpringRadius", &UPhysicsSpringComponent::SpringRadius);
    Builder.Property(u"SpringChannel", &UPhysicsSpringComponent::SpringChannel);
    Builder.Property(u"bIgnoreSelf", &UPhysicsSpringComponent::bIgnoreSelf);
    Builder.Property(u"SpringCompression", &UPhysicsSpringComponent::SpringCompression);
}

UPhysicsSpringComponent::UPhysicsSpringComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    // The component ticks and activates on its own, so the sweep runs without any call from
    // script.
    PrimaryComponentTick.TickGroup = TG_PreCloth;
    PrimaryComponentTick.bCanEverTick = true;
    bAutoActivate = true;
}

// The spring always points along the component's local +X axis, so rotating the component aims it.
FVector UPhysicsSpringComponent::GetSpringDirection() const { return GetComponentQuat().RotateVector(FVector(1, 0, 0)); }

FVector UPhysicsSpringComponent::GetSpringRestingPoint() const { return GetComponentLocation() + GetSpringDirection() * SpringLengthAtRest; }

// A nonzero SpringCompression means the last contact left the spring shortened, so the swept end
// point is used. At zero, the resting point is computed fresh from the current transform.
FVector UPhysicsSpringComponent::GetSpringCurrentEndPoint() const { return SpringCompression != 0.0f ? SpringEndPoint : GetSpringRestingPoint(); }

float UPhysicsSpringComponent::GetNormalizedCompressionScalar() const {
    // The ratio runs from 0 for a free spring to 1 for a fully compressed one, e.g. compression 25
    // at rest length 100 gives 0.25. A NaN result, such as 0/0 when both values are zero, is
    // reported as 0.
    const float Ratio = FMath::Clamp(SpringCompression / SpringLengthAtRest, 0.0f, 1.0f);
    return std::isnan(Ratio) ? 0.0f : Ratio;
}

void UPhysicsSpringComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    USceneComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    auto* Parent = UPrimitiveComponent::AsPrimitive(AttachParent);
    // The force needs a primitive parent to act on. Without one, or while inactive, neither the
    // sweep nor the child move happens.
    if (Parent == nullptr || !IsActive()) return;
    const FVector Start = GetComponentLocation();
    const FVector RestEnd = GetSpringRestingPoint();
    float Time = 1.0f;
    UPrimitiveComponent* Hit = SweepSpring(Start, RestEnd, Time);
    // Time is the hit fraction along the sweep, or 1 when nothing was hit. For example, Start
    // (0,0,0), RestEnd (100,0,0) and Time 0.4 give an end point of (40,0,0).
    SpringEndPoint = Start + (RestEnd - Start) * Time;
    // Without a time step the damping term has no meaning: the spring keeps its state.
    if (Hit != nullptr && DeltaTime > 0.0f) {
        float NewCompression = 0.0f;
        const FVector Force = ComputeSpringForce(SpringEndPoint, DeltaTime, NewCompression);
        // The force is multiplied by the parent's mass, so stiffness and damping behave like
        // accelerations whatever the body weighs. The force is applied at the spring's start, not
        // at its contact point.
        Parent->AddForceAtLocation(Force * Parent->GetMass(AttachSocketName), Start, AttachSocketName);
        // The compression is stored only after the force is computed, because ComputeSpringForce
        // reads the previous tick's value to get the compression speed.
        SpringCompression = NewCompression;
    }
    MoveAttachedChildren();
}

UPrimitiveComponent* UPhysicsSpringComponent::SweepSpring(const FVector& Start, const FVector& End, float& OutTime) const {
    OutTime = 1.0f;
    UWorld* World = GetWorld();
    // A spring with almost no rest length (under 1e-8 units) has nothing to sweep and counts as no
    // contact.
    if (World == nullptr || (End - Start).SizeSquared() <= 0.00000001f * 0.00000001f) return nullptr;
    // With bIgnoreSelf set, the owning actor is passed to the query so the spring does not hit its
    // own vehicle.
    const FTraceQueryParams Params(FName(u"SpringComponent"), true, bIgnoreSelf ? GetOwner() : nullptr);
    FHitResult Hit;
    if (!World->SweepSingle(Hit, Start, End, FQuat::Identity, ECollisionChannel(SpringChannel), FTraceShape::MakeSphere(SpringRadius), Params,
                            FTraceResponseParams::Default()))
        return nullptr;
    UPrimitiveComponent* Component = Hit.GetComponent();
    // A blocking hit with no component leaves OutTime at 1 and returns null, so the caller treats
    // it as no contact.
    if (Component != nullptr) OutTime = Hit.Time;
    return Component;
}

FVector UPhysicsSpringComponent::ComputeSpringForce(const FVector& EndPoint, float DeltaTime, float& OutCompression) const {
    OutCompression = (GetSpringRestingPoint() - EndPoint).Size();
    // The compression is the distance from the resting point back to the contact. Example: rest
    // length 100 and a hit at 40 give 60. With a previous compression of 50, DeltaTime 0.1,
    // damping 2 and stiffness 10, the magnitude is -(10/0.1)*2 - 60*10 = -800. The negative value
    // pushes along -X, away from the contact.
    const float Magnitude = -((OutCompression - SpringCompression) / DeltaTime) * SpringDamping - OutCompression * SpringStiffness;
    return GetSpringDirection() * Magnitude;
}

void UPhysicsSpringComponent::MoveAttachedChildren() {
    const FVector EndPoint = GetSpringCurrentEndPoint();
    // The loop walks a copy of AttachChildren, so changes to that list during the moves do not
    // disturb it.
    for (USceneComponent* Child : TArray<USceneComponent*>(AttachChildren))
        if (Child != nullptr) Child->SetWorldLocation(EndPoint);
}

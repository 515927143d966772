// The actor's transform and attachment: everything forwards to the root component, whose moves,
// sweeps and attachment mechanics do the work.
#include "Actors/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SceneComponentMath.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "World/World.h"

#include <unordered_set>

using SceneComponentMath::IsFiniteVector;
using SceneComponentMath::ResetHit;

namespace {

// True when any of the ten rotation, translation and scale values is NaN, found by the one float
// property NaN alone has: it is unequal to itself. Infinite values pass the test.
bool ContainsNaN(const FTransform& Transform) {
    const FQuat Q = Transform.GetRotation();
    const FVector T = Transform.GetTranslation();
    const FVector S = Transform.GetScale3D();
    const float Values[] = {Q.X, Q.Y, Q.Z, Q.W, T.X, T.Y, T.Z, S.X, S.Y, S.Z};
    for (float Value : Values) {
        if (Value != Value) return true;
    }
    return false;
}

// The length-normalised direction; a squared length of exactly 1 is kept, below 1e-8 is zero.
FVector SafeDirection(const FVector& D) {
    const float SizeSquared = D.SizeSquared();
    // An exact unit length returns D untouched, so an already normalised vector picks up no
    // rounding from the refinement step.
    if (SizeSquared == 1.0f) return D;
    if (SizeSquared < SMALL_NUMBER) return FVector::ZeroVector;
    // One Newton step refines the estimate, as the vector unit does.
    const float Estimate = FMath::InvSqrt(SizeSquared);
    // Example: D = (3, 4, 0) has a squared length of 25. With an estimate of 0.2 the step gives
    // 0.5 * 0.2 * (3 - 25 * 0.04) = 0.2, so the result is (0.6, 0.8, 0).
    const float Refined = 0.5f * Estimate * (3.0f - SizeSquared * Estimate * Estimate);
    return D * Refined;
}

} // namespace

// ---- Queries ----

FTransform AActor::GetTransform() const { return RootComponent ? RootComponent->ComponentToWorld : FTransform::Identity; }
// Every query reads the root component and falls back to a neutral value without one: the origin,
// a zero rotation, unit scale or zero velocity, just as the transform falls back to the identity.
FVector AActor::K2_GetActorLocation() const { return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector; }
FRotator AActor::K2_GetActorRotation() const { return RootComponent ? RootComponent->GetComponentRotation() : FRotator(); }
FVector AActor::GetActorScale3D() const { return RootComponent ? RootComponent->GetComponentScale() : FVector(1.0f, 1.0f, 1.0f); }
FVector AActor::GetActorRelativeScale3D() const { return RootComponent ? RootComponent->RelativeScale3D : FVector(1.0f, 1.0f, 1.0f); }
FVector AActor::GetVelocity() const { return RootComponent ? RootComponent->GetComponentVelocity() : FVector::ZeroVector; }

// Rotates the unit X, Y and Z axes by the world rotation; without a root these are the plain axes.
FVector AActor::GetActorForwardVector() const { return GetTransform().GetRotation().RotateVector(FVector(1.0f, 0.0f, 0.0f)); }
FVector AActor::GetActorRightVector() const { return GetTransform().GetRotation().RotateVector(FVector(0.0f, 1.0f, 0.0f)); }
FVector AActor::GetActorUpVector() const { return GetTransform().GetRotation().RotateVector(FVector(0.0f, 0.0f, 1.0f)); }

// True only with a root whose mobility is Static. TeleportToLocation uses it to refuse moving such
// actors once the world's actors are initialized.
bool AActor::HasStaticRoot() const { return RootComponent && RootComponent->Mobility == EComponentMobility::Static; }

// ---- Moves ----

bool AActor::MoveActorTo(const FVector& NewLocation, bool bSweep, FHitResult* OutHit) {
    // Without a root the hit record is reset so callers never read stale data, and the move
    // reports failure.
    if (!RootComponent) {
        ResetHit(OutHit);
        return false;
    }
    // The absolute target becomes a delta from the current world location while the current
    // rotation is kept. For example, at (100, 0, 0) a target of (150, 0, 0) is a move of (50, 0,
    // 0). The result is whatever the root's move reports.
    return RootComponent->MoveComponent(NewLocation - RootComponent->GetComponentLocation(), RootComponent->GetComponentQuat(), bSweep, OutHit);
}

bool AActor::MoveActorToWithRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) {
        ResetHit(OutHit);
        return false;
    }
    // Uses the same delta as MoveActorTo but replaces the rotation with NewRotation's quaternion.
    return RootComponent->MoveComponent(NewLocation - RootComponent->GetComponentLocation(), NewRotation.Quaternion(), bSweep, OutHit);
}

bool AActor::SetActorRotation(const FRotator& NewRotation) {
    if (!RootComponent) return false;
    // A zero-length move that only rotates. It asks for a sweep but keeps no hit, so the return
    // value is the only sign that the rotation was applied.
    return RootComponent->MoveComponent(FVector::ZeroVector, NewRotation.Quaternion(), true, nullptr);
}

void AActor::SetRootRelativeLocation(const FVector& NewRelativeLocation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    // The current relative rotation is passed back unchanged so only the location changes; the
    // rotation setter below does the same with the location.
    RootComponent->SetRelativeLocationAndRotation(NewRelativeLocation, RootComponent->RelativeRotation, bSweep, OutHit);
}

void AActor::SetRootRelativeRotation(const FRotator& NewRelativeRotation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->SetRelativeLocationAndRotation(RootComponent->RelativeLocation, NewRelativeRotation, bSweep, OutHit);
}

void AActor::SetRootRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->SetRelativeTransform(NewRelativeTransform, bSweep, OutHit);
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) {
        ResetHit(OutHit);
        return false;
    }
    // A transform with any NaN value is not applied: the hit is reset and the root keeps its
    // transform. The function still returns true; only a missing root returns false.
    if (ContainsNaN(NewTransform)) {
        ResetHit(OutHit);
    } else {
        RootComponent->SetWorldTransform(NewTransform, bSweep, OutHit);
    }
    return true;
}

void AActor::AddRootLocalOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddLocalOffset(DeltaLocation, bSweep, OutHit);
}

void AActor::AddRootLocalRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddLocalRotation(DeltaRotation, bSweep, OutHit);
}

void AActor::AddRootLocalTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddLocalTransform(NewTransform, bSweep, OutHit);
}

void AActor::AddRootWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddWorldOffset(DeltaLocation, bSweep, OutHit);
}

void AActor::AddRootWorldRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddWorldRotation(DeltaRotation, bSweep, OutHit);
}

void AActor::AddRootWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult* OutHit) {
    if (!RootComponent) return ResetHit(OutHit);
    RootComponent->AddWorldTransform(DeltaTransform, bSweep, nullptr);
}

void AActor::SetActorScale3D(const FVector& NewScale3D) {
    // Without a root both scale setters do nothing, and the return type gives callers no way to
    // tell.
    if (RootComponent) RootComponent->SetWorldScale3D(NewScale3D);
}

void AActor::SetActorRelativeScale3D(const FVector& NewRelativeScale) {
    if (!RootComponent) return;
    // Only finite scales reach the root. Any other scale leaves the current one in place and logs
    // a Blueprint warning that shows each component to three decimals.
    if (IsFiniteVector(NewRelativeScale)) {
        RootComponent->SetRelativeScale3D(NewRelativeScale);
        return;
    }
    const FString Scale = FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", NewRelativeScale.X, NewRelativeScale.Y, NewRelativeScale.Z);
    FMessageLog Log(FName(u"Blueprint"));
    Log.Warning(FText::Format(FText::CreateLocalizedLiteral(u"Scale '{0}' is not valid.", u"Actor", u"InvalidScale"), FText::FromString(Scale)));
}

bool AActor::TeleportToLocation(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck) {
    if (!RootComponent) return false;
    UWorld* World = GetWorld();
    // Static roots may be placed while the world is still setting up, but once its actors are
    // initialized teleports are refused.
    if (HasStaticRoot() && World && World->AreActorsInitialized()) return false;
    // A test teleport to exactly the current location succeeds at once, without calling
    // OnTeleported.
    if (bIsATest && K2_GetActorLocation() == DestLocation) return true;
    // A root that is not a primitive gets no collision checks: it is placed directly, and
    // OnTeleported is not called.
    if (!RootComponent->IsA<UPrimitiveComponent>()) {
        RootComponent->SetWorldLocationAndRotation(DestLocation, DestRotation);
        return true;
    }
    UPrimitiveComponent* const Root = static_cast<UPrimitiveComponent*>(RootComponent);
    const FVector Current = K2_GetActorLocation();
    FVector NewLocation = DestLocation;
    // Placement collision applies everywhere except on a network client.
    const bool bPlacingCollides = bCollideWhenPlacing && World && World->GetNetMode() != NM_Client;
    if (!bNoCheck && World && (Root->IsCollisionEnabled() || bPlacingCollides)) {
        // The search fits the root's bounds, which need not be centred on the actor.
        const FVector PivotOffset = Root->Bounds.Origin - Current;
        // Example: an actor at (0, 0, 0) with bounds origin (0, 0, 50) and destination (100, 0, 0)
        // searches at (100, 0, 50). Removing the offset afterwards puts the pivot 50 below the
        // spot that was found. If the search fails, nothing moves.
        NewLocation += PivotOffset;
        if (!World->FindUnobstructedSpot(this, NewLocation, DestRotation)) return false;
        NewLocation -= PivotOffset;
    }
    bool bMoved = true;
    // Tests and unchecked teleports set the transform directly and always count as moved. A real
    // teleport goes through a move without a sweep, and that move's result decides whether
    // OnTeleported runs.
    if (bIsATest || bNoCheck)
        Root->SetWorldLocationAndRotation(NewLocation, DestRotation);
    else
        bMoved = Root->MoveComponent(NewLocation - Current, DestRotation.Quaternion(), false);
    if (bMoved) OnTeleported(bIsATest);
    return bMoved;
}

// ---- Attachment ----

bool AActor::IsRootAttachedTo(const AActor* Other) const {
    if (!RootComponent || !Other || !Other->RootComponent) return false;
    // Needs both roots; an actor with no root is never attached to anything and has nothing
    // attached to it.
    return RootComponent->IsDescendantOf(Other->RootComponent);
}

AActor* AActor::FindAttachParentActor() const {
    if (!RootComponent) return nullptr;
    // Walks up from the root's parent, skipping components this actor owns, so a root attached
    // through the actor's own components still reports the first other actor above it.
    for (const USceneComponent* Parent = RootComponent->AttachParent; Parent; Parent = Parent->AttachParent) {
        if (Parent->GetOwner() != this) return Parent->GetOwner();
    }
    return nullptr;
}

FName AActor::FindAttachParentSocket() const {
    if (!RootComponent) return FName();
    // Starts at the root itself and returns the socket name stored on the first component in the
    // chain that another actor owns. With no such component the name is empty.
    for (const USceneComponent* Component = RootComponent; Component; Component = Component->AttachParent) {
        if (Component->GetOwner() != this) return Component->AttachSocketName;
    }
    return FName();
}

void AActor::CollectAttachedActors(TArray<AActor*>& OutActors) const {
    // The output is cleared first, so an actor without a root returns an empty list.
    OutActors.Reset();
    if (!RootComponent) return;
    TArray<USceneComponent*> Stack;
    std::unordered_set<const USceneComponent*> Visited;
    Stack.Add(RootComponent);
    Visited.insert(RootComponent);
    // Depth-first walk over the root's attachment subtree. Descent stops at each component another
    // actor owns, and that owner is recorded once. The visited set keeps a component reached twice
    // from being expanded again. A component with no owner is skipped along with its children.
    while (Stack.Num() > 0) {
        USceneComponent* Component = Stack.Pop(false);
        AActor* ComponentOwner = Component->GetOwner();
        if (!ComponentOwner) continue;
        if (ComponentOwner != this) {
            if (!OutActors.Contains(ComponentOwner)) OutActors.Add(ComponentOwner);
            continue;
        }
        for (USceneComponent* Child : Component->AttachChildren) {
            if (Child && Visited.insert(Child).second) Stack.Add(Child);
        }
    }
}

void AActor::DropCrossPackageAttachment() {
    if (!RootComponent || !RootComponent->AttachParent) return;
    // Detaches only when the parent lies under a different outermost object than this actor; the
    // world position is not kept.
    if (RootComponent->AttachParent->GetOutermostObject() != GetOutermostObject()) RootComponent->DetachFromParent(false, true);
}

void AActor::DetachComponentsAttachedTo(USceneComponent* ParentComponent, bool bKeepWorldPosition) {
    if (!ParentComponent) return;
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (!IsComponentOfClass(Component, USceneComponent::StaticClass())) continue;
        USceneComponent* Scene = static_cast<USceneComponent*>(Component);
        // Only components attached directly to ParentComponent detach; their own children stay
        // attached to them.
        if (Scene->AttachParent == ParentComponent) Scene->DetachFromParent(bKeepWorldPosition, true);
    }
}

void AActor::K2_AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, uint8 AttachLocationType, bool bWeldSimulatedBodies) {
    if (RootComponent && InParent) {
        RootComponent->AttachTo(InParent, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
    }
}

void AActor::K2_AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, uint8 AttachLocationType, bool bWeldSimulatedBodies) {
    if (RootComponent && InParentActor && InParentActor->RootComponent) {
        RootComponent->AttachTo(InParentActor->RootComponent, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
    }
}

void AActor::SnapRootComponentTo(AActor* InParentActor, FName InSocketName) {
    if (RootComponent && InParentActor && InParentActor->RootComponent) RootComponent->SnapTo(InParentActor->RootComponent, InSocketName);
}

void AActor::DetachRootComponentFromParent(bool bMaintainWorldPosition) {
    if (RootComponent) RootComponent->DetachFromParent(bMaintainWorldPosition, true);
}

// ---- Bounds ----

FBox AActor::ComputeComponentsBoundingBox(bool bIncludeNonColliding) const {
    // Starts empty and grows by both corners of each qualifying primitive's bounds box. For
    // example, origin (0, 0, 50) with extent (10, 10, 50) adds (-10, -10, 0) and (10, 10, 100).
    FBox Box;
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        if (!Component || !Component->IsA<UPrimitiveComponent>()) continue;
        const UPrimitiveComponent* Primitive = static_cast<const UPrimitiveComponent*>(Component);
        // Unregistered primitives never count; primitives without collision count only when
        // bIncludeNonColliding is set.
        if (!Primitive->IsRegistered() || (!bIncludeNonColliding && !Primitive->IsCollisionEnabled())) continue;
        const FBoxSphereBounds& Bounds = Primitive->Bounds;
        Box += Bounds.Origin - Bounds.BoxExtent;
        Box += Bounds.Origin + Bounds.BoxExtent;
    }
    return Box;
}

bool AActor::IsOverlappingActor(const AActor* Other) const {
    if (!RootComponent) return false;
    TArray<USceneComponent*> Stack;
    Stack.Add(RootComponent);
    // Searches the whole attachment subtree below the root, including components of attached
    // actors, and stops at the first primitive that reports an overlap with Other.
    while (Stack.Num() > 0) {
        USceneComponent* Component = Stack.Pop(false);
        if (Component->IsA<UPrimitiveComponent>() && static_cast<UPrimitiveComponent*>(Component)->IsOverlappingActor(Other)) return true;
        for (USceneComponent* Child : Component->AttachChildren)
            if (Child) Stack.Add(Child);
    }
    return false;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent) const {
    // The flag is inverted because the helper asks what to include. A box from (-10, -10, 0) to
    // (10, 10, 100) gives origin (0, 0, 50) and extent (10, 10, 50); with no qualifying primitive
    // both are zero.
    const FBox Box = ComputeComponentsBoundingBox(!bOnlyCollidingComponents);
    OutOrigin = Box.IsValid ? Box.GetCenter() : FVector::ZeroVector;
    OutBoxExtent = Box.IsValid ? (Box.Max - Box.Min) * 0.5f : FVector::ZeroVector;
}

// ---- Distances and facing ----

float AActor::GetDistanceTo(const AActor* OtherActor) const {
    // A missing other actor gives 0, as in the horizontal and vertical forms.
    return OtherActor ? FVector::Dist(K2_GetActorLocation(), OtherActor->K2_GetActorLocation()) : 0.0f;
}

float AActor::GetHorizontalDistanceTo(const AActor* OtherActor) const {
    if (!OtherActor) return 0.0f;
    const FVector D = OtherActor->K2_GetActorLocation() - K2_GetActorLocation();
    // Only X and Y count: a delta of (3, 4, 12) gives 5.
    return FMath::Sqrt(D.X * D.X + D.Y * D.Y);
}

float AActor::GetVerticalDistanceTo(const AActor* OtherActor) const {
    return OtherActor ? FMath::Abs(OtherActor->K2_GetActorLocation().Z - K2_GetActorLocation().Z) : 0.0f;
}

float AActor::GetDotProductTo(const AActor* OtherActor) const {
    // -2 lies outside the range of a dot product of unit vectors, so a missing actor can be told
    // apart. An actor at the same location gives 0, because SafeDirection returns the zero vector.
    if (!OtherActor) return -2.0f;
    return FVector::DotProduct(GetActorForwardVector(), SafeDirection(OtherActor->K2_GetActorLocation() - K2_GetActorLocation()));
}

float AActor::GetHorizontalDotProductTo(const AActor* OtherActor) const {
    if (!OtherActor) return -2.0f;
    FVector D = OtherActor->K2_GetActorLocation() - K2_GetActorLocation();
    // Zeroing Z compares directions on the ground plane only; the forward vector itself keeps its
    // pitch.
    D.Z = 0.0f;
    return FVector::DotProduct(GetActorForwardVector(), SafeDirection(D));
}

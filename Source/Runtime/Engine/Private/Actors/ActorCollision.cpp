// The actor's collision switch over all of its primitive components, the queries that combine
// them (collision cylinder, strongest response, overlapping actors and components) and the place
// where hits its components detect become actor-level notifications.
#include "Actors/Actor.h"

#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "UObject/Class.h"

namespace {

UPrimitiveComponent* AsPrimitive(UActorComponent* Component) {
    return AActor::IsComponentOfClass(Component, UPrimitiveComponent::StaticClass()) ? static_cast<UPrimitiveComponent*>(Component)
                                                                                     : nullptr;
}

// The parameter block of OnActorHit, laid out as its signature lists the arguments.
struct FActorHitParams {
    AActor* SelfActor;
    AActor* OtherActor;
    FVector NormalImpulse;
    FHitResult Hit;
};

// The parameter block of OnComponentHit.
struct FComponentHitEventParams {
    AActor* OtherActor;
    UPrimitiveComponent* OtherComp;
    FVector NormalImpulse;
    FHitResult Hit;
};

// Visits every primitive component in the attachment tree below Root, depth first; components
// other actors attached there count too. Visit returns false to stop.
template <typename FVisit>
void WalkAttachedPrimitives(USceneComponent* Root, FVisit&& Visit) {
    if (!Root) return;
    TArray<USceneComponent*> Stack;
    Stack.Add(Root);
    while (Stack.Num() > 0) {
        USceneComponent* Component = Stack.Pop(false);
        if (Component->IsA<UPrimitiveComponent>() && !Visit(static_cast<UPrimitiveComponent*>(Component))) return;
        for (USceneComponent* Child : Component->AttachChildren)
            if (Child) Stack.Add(Child);
    }
}

} // namespace

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision) {
    if (bool(bActorEnableCollision) == bNewActorEnableCollision) return;
    bActorEnableCollision = bNewActorEnableCollision;
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        // Primitive components read the switch through their effective collision; their bodies and
        // overlaps follow it here.
        if (UPrimitiveComponent* Primitive = AsPrimitive(Component)) {
            Primitive->SyncPhysicsStateWithCollision();
            Primitive->OnCollisionSettingsChanged();
        }
    }
}

void AActor::ComputeComponentsBoundingCylinder(float& OutRadius, float& OutHalfHeight, bool bIncludeNonColliding) const {
    OutRadius = 0.0f;
    OutHalfHeight = 0.0f;
    for (UActorComponent* Component : OwnedComponentArray) {
        UPrimitiveComponent* Primitive = AsPrimitive(Component);
        if (!Primitive || !Primitive->IsRegistered() || (!bIncludeNonColliding && !Primitive->IsCollisionEnabled())) continue;
        float Radius = 0.0f, HalfHeight = 0.0f;
        Primitive->ComputeBoundingCylinder(Radius, HalfHeight);
        OutRadius = FMath::Max(OutRadius, Radius);
        OutHalfHeight = FMath::Max(OutHalfHeight, HalfHeight);
    }
}

void AActor::ComputeCollisionCylinder(float& OutRadius, float& OutHalfHeight) const {
    if (IsRootCollisionActive()) {
        RootComponent->ComputeBoundingCylinder(OutRadius, OutHalfHeight);
        return;
    }
    ComputeComponentsBoundingCylinder(OutRadius, OutHalfHeight, false);
}

bool AActor::IsRootCollisionActive() const {
    if (!RootComponent || !RootComponent->IsRegistered() || !RootComponent->IsA<UPrimitiveComponent>()) return false;
    return static_cast<UPrimitiveComponent*>(RootComponent)->IsCollisionEnabled();
}

ECollisionResponse AActor::MaxCollisionResponseToChannel(ECollisionChannel Channel) const {
    ECollisionResponse Result = ECR_Ignore;
    for (UActorComponent* Component : OwnedComponentArray) {
        UPrimitiveComponent* Primitive = AsPrimitive(Component);
        if (!Primitive || !Primitive->IsCollisionEnabled()) continue;
        const ECollisionResponse Response = Primitive->GetCollisionResponseToChannel(Channel);
        if (Response > Result) Result = Response;
    }
    return Result;
}

void AActor::GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter) const {
    OutOverlappingActors.Reset();
    TArray<AActor*> ComponentActors;
    WalkAttachedPrimitives(RootComponent, [&](UPrimitiveComponent* Primitive) {
        Primitive->GetOverlappingActors(ComponentActors, ClassFilter);
        for (AActor* Other : ComponentActors)
            if (Other != this) OutOverlappingActors.AddUnique(Other);
        return true;
    });
}

void AActor::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const {
    OutOverlappingComponents.Reset();
    TArray<UPrimitiveComponent*> ComponentOverlaps;
    WalkAttachedPrimitives(RootComponent, [&](UPrimitiveComponent* Primitive) {
        Primitive->GetOverlappingComponents(ComponentOverlaps);
        for (UPrimitiveComponent* Other : ComponentOverlaps) OutOverlappingComponents.AddUnique(Other);
        return true;
    });
}

void AActor::RouteBlockingHit(UPrimitiveComponent* MyComp, UPrimitiveComponent* OtherComp, bool bSelfMoved, const FHitResult& Hit) {
    FHitResult MyHit = Hit;
    if (!bSelfMoved) {
        // The other party moved into us: we see the surface from the other side.
        MyHit.Normal = Hit.Normal * -1.0f;
        MyHit.ImpactNormal = Hit.ImpactNormal * -1.0f;
    }
    AActor* const OtherActor = OtherComp ? OtherComp->GetOwner() : nullptr;
    const FVector ZeroImpulse(0.0f, 0.0f, 0.0f);

    if (IsValidForNotify(this))
        HandleHit(MyComp, OtherActor, OtherComp, bSelfMoved, MyHit.ImpactPoint, MyHit.ImpactNormal, ZeroImpulse, MyHit);
    // The handler may have destroyed the actor.
    if (IsValidForNotify(this)) {
        FActorHitParams Params{this, OtherActor, ZeroImpulse, MyHit};
        OnActorHit.InvokeAll(&Params);
    }
    if (MyComp && !MyComp->IsPendingKill()) {
        FComponentHitEventParams Params{OtherActor, OtherComp, ZeroImpulse, MyHit};
        MyComp->OnComponentHit.InvokeAll(&Params);
    }
}

void AActor::EndAllComponentOverlaps() {
    for (UActorComponent* Component : SnapshotOwnedComponents()) {
        UPrimitiveComponent* Primitive = AsPrimitive(Component);
        if (!Primitive) continue;
        // Ending an overlap shrinks the list being walked.
        const TArray<FOverlapInfo> Overlaps = Primitive->GetOverlapInfos();
        for (const FOverlapInfo& Overlap : Overlaps) {
            Primitive->EndOverlapWith(Overlap, true, true);
            if (IsPendingKill()) return;
        }
    }
}

void AActor::RefreshOverlaps(bool bDoNotifies) {
    if (RootComponent) RootComponent->UpdateOverlaps(nullptr, bDoNotifies, nullptr);
}

bool AActor::IsValidForNotify(const AActor* Actor) {
    return Actor && !Actor->IsPendingKill() && !Actor->GetClass()->HasAnyClassFlags(CLF_NewerVersionExists);
}

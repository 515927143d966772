/*
 * Gives a brush bounds from its body setup's collision geometry and shifts it so its pre-pivot
 * point sits at the computed location. It also answers point-distance queries against the physics
 * shapes of its synced body. ComputeNewComponentToWorld and GetOverrideLocation undo each other:
 * one subtracts the rotated, scaled pre-pivot from the translation, and the other adds it back.
 */
#include "Components/BrushComponent.h"

#include "Actors/Brush.h"
#include "Physics/BodySetup.h"
#include "PxGeometryQuery.h"
#include "PxPhysics.h"
#include "PxScene.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

IMPLEMENT_OBJECT_CLASS(UBrushComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"BrushBodySetup", &UBrushComponent::BrushBodySetup);
}

UBrushComponent::UBrushComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
    bHiddenInGame = true;
    bRequiresCustomLocation = true;
    bUseAsOccluder = true;
    bUseEditorCompositing = true;
    bCanEverAffectNavigation = true;
    AlwaysLoadOnClient = false;
    AlwaysLoadOnServer = false;
}

void UBrushComponent::PostLoad() {
    UPrimitiveComponent::PostLoad();
    // Packages saved at version 324 or earlier get mirrored collision generation turned off after
    // load.
    if (BrushBodySetup && GetPackageFileVersion() <= 324) BrushBodySetup->bGenerateMirroredCollision = false;
}

FBoxSphereBounds UBrushComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    if (BrushBodySetup && BrushBodySetup->AggGeom.GetElementCount() > 0) return BrushBodySetup->AggGeom.CalcBoxSphereBounds(LocalToWorld);
    // With no body setup or no elements, the bounds have zero size at the component's location.
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(0, 0, 0), 0.0f);
}

FTransform UBrushComponent::ComputeNewComponentToWorld(const FTransform& RelativeTransform, const USceneComponent* Parent) const {
    FTransform Result = UPrimitiveComponent::ComputeNewComponentToWorld(RelativeTransform, Parent);
    // Example: PrePivot (10,0,0), scale 2, no rotation and a computed location (100,0,0) give a
    // shift of (-20,0,0), so the result sits at (80,0,0). GetOverrideLocation then returns
    // (100,0,0) again.
    const FVector Shift = Result.GetRotation().RotateVector(Result.GetScale3D() * (FVector(0, 0, 0) - PrePivot));
    Result.SetTranslation(Result.GetTranslation() + Shift);
    return Result;
}

FVector UBrushComponent::GetOverrideLocation() const {
    return ComponentToWorld.GetRotation().RotateVector(ComponentToWorld.GetScale3D() * PrePivot) + ComponentToWorld.GetTranslation();
}

ESceneDepthPriorityGroup UBrushComponent::GetStaticDepthPriorityGroup() const {
    const AActor* Owner = GetOwner();
    if (Owner && Owner->IsA<ABrush>()) {
        const ABrush* BrushActor = static_cast<const ABrush*>(Owner);
        // A brush owner acting as a volume or brush shape draws in the foreground group; every
        // other case uses DepthPriorityGroup.
        if (BrushActor->ActsAsVolume() || BrushActor->ActsAsBrushShape()) return SDPG_Foreground;
    }
    return DepthPriorityGroup;
}

// Returns -1 when there is no synced physics actor or no shape gives a distance. Otherwise it
// returns the smallest distance over the actor's shapes.
float UBrushComponent::GetDistanceToCollision(const FVector& Point) const {
    physx::PxRigidActor* Actor = BodyInstance.SyncActor;
    if (!Actor) return -1.0f;
    physx::PxScene* Scene = Actor->getScene();
    // The scene's read lock is held across every shape query and released before the single return
    // below.
    if (Scene) Scene->lockRead();
    const physx::PxTransform ActorPose = Actor->getGlobalPose();
    const physx::PxVec3 Where(Point.X, Point.Y, Point.Z);
    float Nearest = -1.0f;
    const physx::PxU32 Count = Actor->getNbShapes();
    for (physx::PxU32 Index = 0; Index < Count; ++Index) {
        physx::PxShape* Shape = nullptr;
        Actor->getShapes(&Shape, 1, Index);
        if (!Shape) continue;
        // pointDistance gives a squared distance, so the square root is taken before comparing.
        const float DistanceSquared = physx::PxGeometryQuery::pointDistance(Where, Shape->getGeometry(), ActorPose.transform(Shape->getLocalPose()));
        if (DistanceSquared < 0.0f) continue;  // a geometry the query cannot measure
        const float Distance = FMath::Sqrt(DistanceSquared);
        if (Nearest < 0.0f || Distance < Nearest) Nearest = Distance;
    }
    if (Scene) Scene->unlockRead();
    return Nearest;
}

/*
 * Builds a wheeled vehicle pawn whose root is a physics-simulated mesh, driven by a four-wheel
 * movement component. The constructor creates the mesh first and makes it the root, then creates
 * the movement component and points it at that mesh. If the mesh could not be made, the movement's
 * UpdatedComponent is null. The movement component also answers APawn's generic movement lookup
 * and adds its own text to the debug display.
 */
#include "Actors/WheeledVehicle.h"

#include "Components/PrimitiveComponent.h"
#include "Registrations/EngineClasses.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "Vehicles/WheeledVehicleMovementComponent4W.h"

IMPLEMENT_OBJECT_CLASS_EX(AWheeledVehicle, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    Builder.Property(u"Mesh", &AWheeledVehicle::Mesh);
    Builder.Property(u"VehicleMovement", &AWheeledVehicle::VehicleMovement);
}

// These names key the default subobjects, so any SetDefaultSubobjectClass override for these
// components must use the same names.
FName AWheeledVehicle::VehicleMeshComponentName() { return FName(u"VehicleMesh"); }
FName AWheeledVehicle::VehicleMovementComponentName() { return FName(u"MovementComp"); }

AWheeledVehicle::AWheeledVehicle(const FObjectInitializer& Initializer) : APawn(Initializer) {
    // The skeletal mesh component has no native code yet: its class row builds it as its
    // nearest native ancestor, which carries every setting made here.
    Mesh = static_cast<UPrimitiveComponent*>(Initializer.CreateDefaultSubobject(this, VehicleMeshComponentName(), UPrimitiveComponent::StaticClass(),
                                                                                FindEngineClass(u"USkeletalMeshComponent"), true, false, false));
    if (Mesh) {
        static const FName VehicleProfile(u"Vehicle");
        Mesh->SetCollisionProfileName(VehicleProfile);
        // The mesh simulates physics, reports rigid body hits, uses continuous collision detection
        // so fast bodies do not pass through thin geometry, raises overlap events and stays out of
        // navigation.
        Mesh->BodyInstance.bSimulatePhysics = true;
        Mesh->BodyInstance.bNotifyRigidBodyCollision = true;
        Mesh->BodyInstance.bUseCCD = true;
        Mesh->bGenerateOverlapEvents = true;
        Mesh->bCanEverAffectNavigation = false;
        AssignRootComponent(Mesh);
    }
    VehicleMovement = Initializer.CreateDefaultSubobject<UWheeledVehicleMovementComponent, UWheeledVehicleMovementComponent4W>(
        this, VehicleMovementComponentName());
    if (VehicleMovement) {
        // Replicated so that clients receive the movement state; UpdatedComponent is assigned even
        // when Mesh is null.
        VehicleMovement->SetIsReplicated(true);
        VehicleMovement->UpdatedComponent = Mesh;
    }
}

// Lets APawn code that asks for a movement component reach the vehicle movement.
UPawnMovementComponent* AWheeledVehicle::GetMovementComponent() const { return VehicleMovement; }

void AWheeledVehicle::WriteDebugLines(UCanvas* Canvas, const FDebugDisplaySelection& Selection, float& YL, float& YPos,
                                      TArray<FDebugTextLine>* OutLines) {
    APawn::WriteDebugLines(Canvas, Selection, YL, YPos, OutLines);
    static const FName VehicleSection(u"Vehicle");
    // The parent's lines come first. The vehicle text is added only when a movement component
    // exists and the Vehicle debug section is enabled.
    if (VehicleMovement && Selection.IsDisplayOn(VehicleSection)) VehicleMovement->DrawDebugText(Canvas, YL, YPos);
}

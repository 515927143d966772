// AWheeledVehicle: the pawn of a physics-driven wheeled vehicle. Its root is the chassis mesh,
// a simulated skeletal mesh with the "Vehicle" collision profile, which a wheeled-vehicle
// movement component (a four-wheel drive unless a derived class picks another) drives. Game
// thread only.
#pragma once

#include "Actors/Pawn.h"

class UPrimitiveComponent;
class UWheeledVehicleMovementComponent;

class AWheeledVehicle : public APawn {
    DECLARE_OBJECT_CLASS(AWheeledVehicle, APawn)
public:
    explicit AWheeledVehicle(const FObjectInitializer& Initializer);

    // Subobject names, for derived classes that replace the movement component's class.
    static FName VehicleMeshComponentName();
    static FName VehicleMovementComponentName();

    UPawnMovementComponent* GetMovementComponent() const override;
    // The pawn's block, then the vehicle's own when the "Vehicle" section is displayed.
    void WriteDebugLines(UCanvas* Canvas, const FDebugDisplaySelection& Selection, float& YL, float& YPos,
                         TArray<FDebugTextLine>* OutLines = nullptr) override;

    // The chassis: a skeletal mesh component (built as its nearest native class until skeletal
    // meshes have native code). Owned subobject.
    UPrimitiveComponent* Mesh = nullptr;
    UWheeledVehicleMovementComponent* VehicleMovement = nullptr;
};

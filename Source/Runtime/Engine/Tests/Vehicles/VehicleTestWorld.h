// A game world with physics, a floor and four-wheeled test vehicles whose chassis is a simulated
// box, possessed by a local controller, stepped one physics frame at a time.
#pragma once

#include "../Components/BoxComponentFixture.h"
#include "../Components/ComponentTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Physics/PhysScene.h"
#include "Vehicles/PhysXVehicleManager.h"
#include "Vehicles/WheeledVehicleMovementComponent4W.h"

#include <gtest/gtest.h>

// Chassis 400 x 180 x 80 cm; wheels of radius 30 at (+-130, +-80, -40) from its centre, so the
// chassis centre rests 70 cm above the floor when the springs carry it uncompressed.
class ABoxTestVehicle : public APawn {
    DECLARE_OBJECT_CLASS(ABoxTestVehicle, APawn)
public:
    explicit ABoxTestVehicle(const FObjectInitializer& Initializer);
    UPawnMovementComponent* GetMovementComponent() const override { return Movement; }
    UBoxBodyTestComponent* Chassis = nullptr;
    UWheeledVehicleMovementComponent4W* Movement = nullptr;
};

// A plain controller to possess the test vehicles (the base class is abstract).
class AVehicleDriverTestController : public AController {
    DECLARE_OBJECT_CLASS(AVehicleDriverTestController, AController)
};

class VehicleWorldTest : public ComponentTest {
protected:
    VehicleWorldTest() { bWithPhysics = true; }
    void SetUp() override;
    ABoxTestVehicle* SpawnVehicle(const FVector& Location, bool bPossess = true);
    // One frame of physics of Delta seconds.
    void StepPhysics(float Delta = 1.0f / 60);
    void StepSeconds(float Seconds) {
        for (int32 Frame = 0; Frame < int32(Seconds * 60.0f + 0.5f); ++Frame) StepPhysics();
    }
    FPhysXVehicleManager* Manager() const { return World->PhysicsScene->GetVehicleManager(); }
    static FVector LocationOf(const ABoxTestVehicle& Vehicle) { return Vehicle.Chassis->BodyInstance.GetWorldTransform().GetTranslation(); }
};

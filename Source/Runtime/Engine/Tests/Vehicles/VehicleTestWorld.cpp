/*
 * Builds the vehicle test world. The vehicle constructor makes a simulated box chassis as the root
 * and a four-wheel movement component that moves it. SetUp adds a static floor whose top face lies
 * at z = 0. SpawnVehicle places a vehicle and, when asked, gives it a controller, and StepPhysics
 * advances the world's physics scene by one frame. SetUp must run first, because the other methods
 * use World's physics scene.
 */
#include "VehicleTestWorld.h"

#include "UObject/ObjectInitializer.h"
#include "World/ActorSpawnOptions.h"

IMPLEMENT_OBJECT_CLASS(ABoxTestVehicle, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(AVehicleDriverTestController, u"/Script/EngineTests", CLF_None) {}

ABoxTestVehicle::ABoxTestVehicle(const FObjectInitializer& Initializer) : APawn(Initializer) {
    Chassis = Initializer.CreateDefaultSubobject<UBoxBodyTestComponent>(this, FName(u"Chassis"));
    Chassis->HalfExtent = FVector(200, 90, 40);
    Chassis->BodyInstance.bSimulatePhysics = true;
    AssignRootComponent(Chassis);
    Movement = Initializer.CreateDefaultSubobject<UWheeledVehicleMovementComponent4W>(this, FName(u"Movement"));
    const TCHAR* Bones[] = {u"FL", u"FR", u"RL", u"RR"};
    for (int32 Wheel = 0; Wheel < 4; ++Wheel) {
        Movement->WheelSetups[Wheel].BoneName = FName(Bones[Wheel]);
        // Wheels 0 and 1 sit at x = +130 and wheels 2 and 3 at x = -130; odd indices sit at y =
        // +80 and even ones at y = -80. For example, RL (index 2) gets (-130, -80, -40).
        Movement->WheelSetups[Wheel].AdditionalOffset = FVector(Wheel < 2 ? 130.0f : -130.0f, Wheel % 2 ? 80.0f : -80.0f, -40.0f);
    }
    Movement->UpdatedComponent = Chassis;
}

void VehicleWorldTest::SetUp() {
    ComponentTest::SetUp();
    ASSERT_NE(World->PhysicsScene, nullptr);
    ASSERT_NE(Manager(), nullptr);
    AActor* Ground = World->SpawnActor<AComponentHostActor>();
    UBoxBodyTestComponent* Floor = NewObject<UBoxBodyTestComponent>(Ground, UBoxBodyTestComponent::StaticClass());
    Floor->HalfExtent = FVector(20000, 20000, 50);
    Floor->Mobility = EComponentMobility::Static;
    // The box is 100 cm tall and centred 50 cm down, so its top face is at z = 0.
    Floor->RelativeLocation = FVector(0, 0, -50);
    Ground->AssignRootComponent(Floor);
    Floor->RegisterComponentWithWorld(World);
    Ground->PostInitializeComponents();
}

ABoxTestVehicle* VehicleWorldTest::SpawnVehicle(const FVector& Location, bool bPossess) {
    const FRotator Facing(0, 0, 0);
    auto* Vehicle = static_cast<ABoxTestVehicle*>(World->SpawnActor(ABoxTestVehicle::StaticClass(), &Location, &Facing, FActorSpawnOptions()));
    if (Vehicle && bPossess) {
        AController* Controller = World->SpawnActor<AVehicleDriverTestController>();
        Controller->Possess(Vehicle);
    }
    return Vehicle;
}

void VehicleWorldTest::StepPhysics(float Delta) {
    const FVector Gravity(0, 0, -980);
    World->PhysicsScene->SetFrameParameters(&Gravity, Delta, 1.0f / 30);
    World->PhysicsScene->StartFrame();
    World->PhysicsScene->StartClothAndAsyncScenes();
    World->PhysicsScene->EndFrame();
}

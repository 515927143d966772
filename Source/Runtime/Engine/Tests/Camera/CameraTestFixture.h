// A world with a controller, its pawn and a camera manager set up for the controller, for the
// camera tests.
#pragma once

#include "../Engine/EngineTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

class ACameraTestController : public AController {
    DECLARE_OBJECT_CLASS(ACameraTestController, AController)
public:
    // Stands in for a local player controller.
    bool IsLocalPlayerController() const override { return true; }
};

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Controller = static_cast<AController*>(World->SpawnActor(ACameraTestController::StaticClass()));
        Pawn = World->SpawnActor<APawn>();
        PlaceWithRoot(Pawn, FVector(100, 0, 0), FRotator(0, 90, 0));
        Controller->Possess(Pawn);
        Camera = World->SpawnActor<APlayerCameraManager>();
        if (!Camera->IsActorInitialized()) Camera->PostInitializeComponents();
        Camera->SetUpForController(Controller);
    }
    void TearDown() override {
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // Advances the world clock and the camera by Delta.
    void Frame(float Delta) {
        World->TimeSeconds += Delta;
        Camera->UpdateCameraFrame(Delta);
    }
    // Gives a root-less actor a registered scene component root standing at Location.
    void PlaceWithRoot(AActor* Actor, const FVector& Location, const FRotator& Rotation) {
        USceneComponent* Root = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass());
        Actor->AssignRootComponent(Root);
        Root->RegisterComponentWithWorld(World);
        Actor->MoveActorToWithRotation(Location, Rotation);
    }
    AActor* SpawnMarker(const FVector& Location) {
        AActor* Marker = World->SpawnActor<AActor>();
        PlaceWithRoot(Marker, Location, FRotator::ZeroRotator);
        return Marker;
    }
    UWorld* World = nullptr;
    AController* Controller = nullptr;
    APawn* Pawn = nullptr;
    APlayerCameraManager* Camera = nullptr;
};

// A small world for a walking character: a floor whose top is at Z = 0 reaching to X = 500 (the
// ledge), blocks placed per test (steps, ramps, walls), and one character standing on the floor
// and running its physics without a controller. Registered primitives do not create their bodies
// yet, so the fixture makes them: world blocks in the scene, the capsule's body outside it (its
// sweeps read its shapes, and a body left behind must not block its own move).
#pragma once

#include "MovementTestFixture.h"

#include "Actors/Character.h"
#include "Components/CapsuleComponent.h"
#include "Components/CharacterMovementComponent.h"
#include "Math/Rotator.h"

class CharacterMovementTest : public MovementTest {
protected:
    static constexpr float HalfHeight = 88.0f;
    static constexpr float Radius = 34.0f;
    static constexpr float Dt = 1.0f / 60.0f;

    void SetUp() override {
        MovementTest::SetUp();
        AddBlock(FVector(0, 0, -50), FVector(500, 1000, 50));
    }
    void TearDown() override {
        if (Character && Character->CapsuleComponent) Character->CapsuleComponent->BodyInstance.TermBody();
        for (UTestBoxComponent* Block : Rotated) Block->BodyInstance.TermBody();
        MovementTest::TearDown();
    }

    // A static block of Half extents at Center, turned by Rotation (degrees).
    UTestBoxComponent* AddBlock(const FVector& Center, const FVector& Half, const FRotator& Rotation = FRotator(0, 0, 0)) {
        AActor* Owner = World->SpawnActor<AActor>();
        if (Rotation.Pitch == 0 && Rotation.Yaw == 0 && Rotation.Roll == 0) return AddBox(Owner, Center, Half, true);
        UTestBoxComponent* Box = NewObject<UTestBoxComponent>(Owner, UTestBoxComponent::StaticClass());
        Box->HalfExtent = Half;
        Owner->AssignRootComponent(Box);
        Box->SetWorldLocationAndRotation(Center, Rotation);
        Box->RegisterComponentWithWorld(World);
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Elem;
        Elem.X = Half.X * 2;
        Elem.Y = Half.Y * 2;
        Elem.Z = Half.Z * 2;
        Setup->AggGeom.BoxElems.Add(Elem);
        Box->BodyInstance.InitBody(Setup, Box->GetComponentTransform(), Box, World->PhysicsScene);
        Rotated.push_back(Box);
        return Box;
    }

    // The character with its capsule bottom 2.15 above the floor top FloorZ at (X, Y), put into
    // its default movement mode.
    void SpawnCharacter(float X, float Y = 0.0f, float FloorZ = 0.0f) {
        Character = World->SpawnActor<ACharacter>();
        ASSERT_NE(Character, nullptr);
        Capsule = Character->CapsuleComponent;
        Movement = Character->CharacterMovement;
        ASSERT_NE(Capsule, nullptr);
        ASSERT_NE(Movement, nullptr);
        Capsule->SetWorldLocation(FVector(X, Y, FloorZ + HalfHeight + 2.15f));
        if (!Capsule->BodyInstance.HasPhysicsBody()) {
            Capsule->BodyInstance.InitBody(Capsule->GetBodySetup(), Capsule->GetComponentTransform(), Capsule, nullptr);
        }
        Movement->SetUpdatedComponent(Capsule);
        Movement->bRunPhysicsWithNoController = true;
        Movement->EnterDefaultMovementMode();
    }

    void Tick(float DeltaTime = Dt) { Movement->TickComponent(DeltaTime, LEVELTICK_All, Movement->PrimaryComponentTick); }
    // Frames of movement with the input Direction held.
    void Walk(const FVector& Direction, int32 Frames) {
        for (int32 Frame = 0; Frame < Frames; ++Frame) {
            Character->AddMovementInput(Direction);
            Tick();
        }
    }
    FVector Location() const { return Capsule->GetComponentLocation(); }
    float FeetZ() const { return Location().Z - HalfHeight; }

    ACharacter* Character = nullptr;
    UCapsuleComponent* Capsule = nullptr;
    UCharacterMovementComponent* Movement = nullptr;
    std::vector<UTestBoxComponent*> Rotated;
};

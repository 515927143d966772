// ADefaultPawn: the engine's simple flying pawn. A collision sphere (its root) moved by a floating
// pawn movement component, with an optional sphere mesh, steered in the controller's view space
// by the engine-defined "DefaultPawn_" axes (keyboard, mouse and gamepad). It is the pawn a game
// mode spawns when it names no other pawn class. Game thread only.
#pragma once

#include "Actors/Pawn.h"

class UInputComponent;
class UPrimitiveComponent;
class USphereComponent;

class ADefaultPawn : public APawn {
    DECLARE_OBJECT_CLASS(ADefaultPawn, APawn)
public:
    // Sphere of radius 35 with the "Pawn" profile as root; the movement component moves it.
    explicit ADefaultPawn(const FObjectInitializer& Initializer);

    // Subobject names, for derived classes that replace or suppress one.
    static FName MovementComponentName();
    static FName CollisionComponentName();
    static FName MeshComponentName();

    // ---- Controls (each is also a script-callable function of the same name) ----
    // Along the control rotation's forward (X) and right (Y) axes; nothing for 0 or without a
    // controller.
    virtual void MoveForward(float Val);
    virtual void MoveRight(float Val);
    // Along world up; nothing for 0.
    virtual void MoveUp_World(float Val);
    // Yaw and pitch input for a player controller only.
    virtual void LookUp(float Val);
    virtual void Turn(float Val);
    // Rate in [-1, 1] of BaseTurnRate (BaseLookUpRate) degrees per second, over the world's
    // frame time; any controller.
    void TurnAtRate(float Rate);
    void LookUpAtRate(float Rate);

    // Adds the engine-defined "DefaultPawn_" axis mappings to every player input; once per
    // process, later calls do nothing.
    static void InitializeDefaultPawnInputBindings();

    // ---- Pawn operations ----
    UPawnMovementComponent* GetMovementComponent() const override;
    // Binds the seven "DefaultPawn_" axes when bAddDefaultMovementBindings is set.
    void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;
    // The sphere takes part in navigation exactly when the pawn does.
    void UpdateNavigationRelevance();

    // ---- Record ----
    float BaseTurnRate = 45.0f;    // degrees per second
    float BaseLookUpRate = 45.0f;  // degrees per second
    // Owned subobjects; null only when a derived class suppressed or replaced them.
    UPawnMovementComponent* MovementComponent = nullptr;
    USphereComponent* CollisionComponent = nullptr;
    // A static mesh component (by class) attached to the root; null when suppressed. The sphere
    // mesh it shows is an engine content package, assigned once content provides it.
    UPrimitiveComponent* MeshComponent = nullptr;
    uint32 bAddDefaultMovementBindings : 1 = 1;
};

/*
 * Builds a simple flying pawn: a collision sphere as root, floating movement that moves that
 * sphere, and a small mesh attached to it that its owner cannot see. Movement and look methods
 * turn input values into motion along the control rotation or world up, and into controller yaw
 * and pitch. SetupPlayerInputComponent registers engine-wide axis mappings once and binds them to
 * those methods when bAddDefaultMovementBindings is set.
 */
#include "Actors/DefaultPawn.h"

#include "Actors/Controller.h"
#include "Actors/PlayerController.h"
#include "Components/FloatingPawnMovement.h"
#include "Components/SphereComponent.h"
#include "Input/InputComponent.h"
#include "Input/PlayerInput.h"
#include "Math/Matrix.h"
#include "Registrations/EngineClasses.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS_EX(ADefaultPawn, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    Builder.Property(u"BaseTurnRate", &ADefaultPawn::BaseTurnRate);
    Builder.Property(u"BaseLookUpRate", &ADefaultPawn::BaseLookUpRate);
    Builder.Property(u"MovementComponent", &ADefaultPawn::MovementComponent);
    Builder.Property(u"CollisionComponent", &ADefaultPawn::CollisionComponent);
    Builder.Property(u"MeshComponent", &ADefaultPawn::MeshComponent);
    Builder.Property(u"bAddDefaultMovementBindings", FW_BIT_FIELD(ADefaultPawn, bAddDefaultMovementBindings));
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&ADefaultPawn::MoveForward>(u"MoveForward", Flags, u"Val");
    Builder.Function<&ADefaultPawn::MoveRight>(u"MoveRight", Flags, u"Val");
    Builder.Function<&ADefaultPawn::MoveUp_World>(u"MoveUp_World", Flags, u"Val");
    Builder.Function<&ADefaultPawn::Turn>(u"Turn", Flags, u"Val");
    Builder.Function<&ADefaultPawn::LookUp>(u"LookUp", Flags, u"Val");
    Builder.Function<&ADefaultPawn::TurnAtRate>(u"TurnAtRate", Flags, u"Rate");
    Builder.Function<&ADefaultPawn::LookUpAtRate>(u"LookUpAtRate", Flags, u"Rate");
}

namespace {
constexpr float DefaultSphereRadius = 35.0f;
// The engine sphere mesh is 160 units across its radius' worth of scale 1.
constexpr float SphereMeshScalePerRadius = 1.0f / 160.0f;

// One shared name for the collision profile of both the sphere and the mesh.
const FName& PawnProfileName() {
    static const FName Name(u"Pawn");
    return Name;
}

// Movement input along the control rotation's axis Row (0 forward, 1 right).
void MoveAlongControlAxis(APawn& Pawn, int32 Row, float Val) {
    // Zero input or no controller does nothing. The full control rotation is used, pitch included,
    // so moving forward while looking down also moves down.
    if (Val == 0.0f || !Pawn.Controller) return;
    Pawn.AddMovementInput(FMatrix::FromRotator(Pawn.Controller->GetControlRotation()).GetRow(Row), Val);
}
} // namespace

FName ADefaultPawn::MovementComponentName() { return FName(u"MovementComponent0"); }
FName ADefaultPawn::CollisionComponentName() { return FName(u"CollisionComponent0"); }
FName ADefaultPawn::MeshComponentName() { return FName(u"MeshComponent0"); }

ADefaultPawn::ADefaultPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
    // Damage, replication and priority are the pawn's; the sphere's centre is its eye.
    bCollideWhenPlacing = false;
    BaseEyeHeight = 0.0f;

    // The sphere becomes the root only if it was created; the movement and mesh below drive or
    // attach to it, so a null sphere leaves them without a target.
    CollisionComponent = Initializer.CreateDefaultSubobject<USphereComponent>(this, CollisionComponentName());
    if (CollisionComponent) {
        CollisionComponent->SphereRadius = DefaultSphereRadius;
        CollisionComponent->SetCollisionProfileName(PawnProfileName());
        CollisionComponent->CanCharacterStepUpOn = ECB_No;
        CollisionComponent->bShouldUpdatePhysicsVolume = true;
        CollisionComponent->bCanEverAffectNavigation = false;
        CollisionComponent->bDynamicObstacle = true;
        AssignRootComponent(CollisionComponent);
    }

    // Created as UFloatingPawnMovement behind the generic type, so code that looks for floating
    // movement, such as ScalableMovementOf in the debug camera, would find it.
    MovementComponent = Initializer.CreateDefaultSubobject<UPawnMovementComponent, UFloatingPawnMovement>(this, MovementComponentName());
    if (MovementComponent) MovementComponent->UpdatedComponent = CollisionComponent;

    // The static mesh component has no native code yet: its class row builds it as its nearest
    // native ancestor, which carries every setting made here.
    MeshComponent = static_cast<UPrimitiveComponent*>(Initializer.CreateDefaultSubobject(
        this, MeshComponentName(), UPrimitiveComponent::StaticClass(), FindEngineClass(u"UStaticMeshComponent"), false, false, false));
    if (MeshComponent) {
        MeshComponent->AlwaysLoadOnClient = true;
        MeshComponent->AlwaysLoadOnServer = true;
        // Hidden from its owner, so a player viewing from inside the sphere does not see its own
        // mesh.
        MeshComponent->bOwnerNoSee = true;
        MeshComponent->bAffectDynamicIndirectLighting = false;
        MeshComponent->bCastDynamicShadow = true;
        MeshComponent->PrimaryComponentTick.TickGroup = TG_PrePhysics;
        MeshComponent->AttachParent = CollisionComponent;
        MeshComponent->SetCollisionProfileName(PawnProfileName());
        // Scale follows the radius: 35 / 160 = 0.21875 on each axis.
        const float Scale = DefaultSphereRadius * SphereMeshScalePerRadius;
        MeshComponent->RelativeScale3D = FVector(Scale, Scale, Scale);
        MeshComponent->bGenerateOverlapEvents = false;
        MeshComponent->bCanEverAffectNavigation = false;
    }
}

// Returns the floating movement made in the constructor, or null if that creation failed.
UPawnMovementComponent* ADefaultPawn::GetMovementComponent() const { return MovementComponent; }

void ADefaultPawn::UpdateNavigationRelevance() {
    // Copies the pawn's navigation setting onto the sphere, which the constructor had set not to
    // affect navigation.
    if (CollisionComponent) CollisionComponent->bCanEverAffectNavigation = bCanAffectNavigationGeneration;
}

// ---- Controls ----

void ADefaultPawn::MoveForward(float Val) { MoveAlongControlAxis(*this, 0, Val); }

void ADefaultPawn::MoveRight(float Val) { MoveAlongControlAxis(*this, 1, Val); }

void ADefaultPawn::MoveUp_World(float Val) {
    if (Val == 0.0f) return;
    // Always world up, whatever the view's pitch, unlike the forward and right moves.
    AddMovementInput(FVector(0.0f, 0.0f, 1.0f), Val);
}

void ADefaultPawn::Turn(float Val) {
    // Only player controllers take this yaw input; with any other controller, or none, the call
    // does nothing.
    if (APlayerController* Player = Controller ? Controller->CastToPlayerController() : nullptr) Player->AddYawInput(Val);
}

void ADefaultPawn::LookUp(float Val) {
    if (APlayerController* Player = Controller ? Controller->CastToPlayerController() : nullptr) Player->AddPitchInput(Val);
}

void ADefaultPawn::TurnAtRate(float Rate) {
    const UWorld* World = GetWorld();
    // Rate is per second, scaled by the frame time: a full stick of 1.0 with BaseTurnRate 45 over
    // a 0.02 s frame adds 0.9 degrees of yaw. Without a world the input is zero.
    AddControllerYawInput(Rate * BaseTurnRate * (World ? World->GetDeltaSeconds() : 0.0f));
}

void ADefaultPawn::LookUpAtRate(float Rate) {
    const UWorld* World = GetWorld();
    AddControllerPitchInput(Rate * BaseLookUpRate * (World ? World->GetDeltaSeconds() : 0.0f));
}

// ---- Input ----

void ADefaultPawn::InitializeDefaultPawnInputBindings() {
    // Engine-wide built-ins, added once per process by the static flag however many pawns set up
    // input.
    static bool bBindingsAdded = false;
    if (bBindingsAdded) return;
    bBindingsAdded = true;
    struct FRow {
        const TCHAR* Axis;
        const FKey& Key;
        float Scale;
    };
    // Each row's scale gives the direction on its axis: S feeds MoveForward with -1 for backward,
    // and on MoveUp the two thumbstick clicks give +1 and -1.
    const FRow Rows[] = {
        {u"DefaultPawn_MoveForward", EKeys::W, 1.0f},
        {u"DefaultPawn_MoveForward", EKeys::S, -1.0f},
        {u"DefaultPawn_MoveForward", EKeys::Up, 1.0f},
        {u"DefaultPawn_MoveForward", EKeys::Down, -1.0f},
        {u"DefaultPawn_MoveForward", EKeys::Gamepad_LeftY, 1.0f},
        {u"DefaultPawn_MoveRight", EKeys::A, -1.0f},
        {u"DefaultPawn_MoveRight", EKeys::D, 1.0f},
        {u"DefaultPawn_MoveRight", EKeys::Gamepad_LeftX, 1.0f},
        {u"DefaultPawn_MoveUp", EKeys::Gamepad_LeftThumbstick, 1.0f},
        {u"DefaultPawn_MoveUp", EKeys::Gamepad_RightThumbstick, -1.0f},
        {u"DefaultPawn_MoveUp", EKeys::Gamepad_FaceButton_Bottom, 1.0f},
        {u"DefaultPawn_MoveUp", EKeys::LeftControl, -1.0f},
        {u"DefaultPawn_MoveUp", EKeys::SpaceBar, 1.0f},
        {u"DefaultPawn_MoveUp", EKeys::C, -1.0f},
        {u"DefaultPawn_MoveUp", EKeys::E, 1.0f},
        {u"DefaultPawn_MoveUp", EKeys::Q, -1.0f},
        {u"DefaultPawn_TurnRate", EKeys::Gamepad_RightX, 1.0f},
        {u"DefaultPawn_TurnRate", EKeys::Left, -1.0f},
        {u"DefaultPawn_TurnRate", EKeys::Right, 1.0f},
        {u"DefaultPawn_Turn", EKeys::MouseX, 1.0f},
        {u"DefaultPawn_LookUpRate", EKeys::Gamepad_RightY, 1.0f},
        {u"DefaultPawn_LookUp", EKeys::MouseY, -1.0f},
    };
    for (const FRow& Row : Rows) UPlayerInput::AddBuiltInAxisMapping(FInputAxisKeyMapping(FName(Row.Axis), Row.Key, Row.Scale));
}

void ADefaultPawn::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {
    // With bAddDefaultMovementBindings off, or no input component, nothing is mapped or bound.
    if (!bAddDefaultMovementBindings || !PlayerInputComponent) return;
    InitializeDefaultPawnInputBindings();
    PlayerInputComponent->BindAxis(FName(u"DefaultPawn_MoveForward"), this, &ADefaultPawn::MoveForward);
    PlayerInputComponent->BindAxis(FName(u"DefaultPawn_MoveRight"), this, &ADefaultPawn::MoveRight);
    PlayerInputComponent->BindAxis(FName(u"DefaultPawn_MoveUp"), this, &ADefaultPawn::MoveUp_World);
    // Mouse turning and looking go straight to APawn's controller input, bypassing Turn and
    // LookUp; the rate axes go through the frame-time scaling of TurnAtRate and LookUpAtRate.
    PlayerInputComponent->BindAxis<APawn>(FName(u"DefaultPawn_Turn"), this, &APawn::AddControllerYawInput);
    PlayerInputComponent->BindAxis(FName(u"DefaultPawn_TurnRate"), this, &ADefaultPawn::TurnAtRate);
    PlayerInputComponent->BindAxis<APawn>(FName(u"DefaultPawn_LookUp"), this, &APawn::AddControllerPitchInput);
    PlayerInputComponent->BindAxis(FName(u"DefaultPawn_LookUpRate"), this, &ADefaultPawn::LookUpAtRate);
}

// The debug camera's on-screen text: what the heads-up display draws over the frame, kept as
// lines so the log and tests read the same text.
#include "Actors/DebugCameraController.h"

#include "Camera/PlayerCameraManager.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/FloatingPawnMovement.h"
#include "Components/PrimitiveComponent.h"
#include "Logging/LogMacros.h"
#include "Math/Matrix.h"
#include "Registrations/EngineEnums.h"
#include "UObject/Class.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogDebugCamera, Log, All);

namespace {
constexpr float DisplayTraceDistance = 100000.0f;

// A null object prints the supplied placeholder, so each hit line shows <NULL> or <Not Found>
// instead of being left out.
FString NameOf(const UObject* Object, const TCHAR* Missing) { return Object ? Object->GetFName().ToString() : FString(Missing); }

// Three decimals per axis: (1.5, 0, -2) prints as X=1.500 Y=0.000 Z=-2.000.
FString DescribeVector(const FVector& V) { return FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z); }
} // namespace

void ADebugCameraController::GetDisplayLines(TArray<FString>& OutLines) const {
    // Cleared first, so a hidden display yields no lines and LogDisplay writes nothing.
    OutLines.Reset();
    if (!bShowDisplay) return;
    FVector Location = K2_GetActorLocation();
    FRotator Rotation = GetControlRotation();
    // Without a camera manager, the actor's location and control rotation are used and the FOV
    // reads 0.
    float FOV = 0.0f;
    if (PlayerCameraManager) {
        Location = PlayerCameraManager->GetCameraLocation();
        Rotation = PlayerCameraManager->GetCameraRotation();
        FOV = PlayerCameraManager->GetFOVAngle();
    }
    const APawn* Spectator = SpectatorPawn;
    const UPawnMovementComponent* Movement = Spectator ? Spectator->GetMovementComponent() : nullptr;

    OutLines.Add(FString(u"Debug Camera"));
    OutLines.Add(FString::Printf(u"Loc=(%.1f, %.1f, %.1f) Rot=(%.1f, %.1f, %.1f)", Location.X, Location.Y, Location.Z, Rotation.Pitch,
                                 Rotation.Yaw, Rotation.Roll));
    OutLines.Add(FString::Printf(u"HFOV=%.1f", FOV));
    OutLines.Add(FString::Printf(u"SpeedScale=%.2fx", SpeedScale));
    // Reads 0 when there is no spectator pawn or it has no movement component.
    OutLines.Add(FString::Printf(u"MaxSpeed=%.1f", Movement ? Movement->GetMaxSpeed() : 0.0f));

    OutLines.Add(FString::Printf(u"Trace info (%s = %d):", u"g.DebugCameraTraceComplex", 1));
    FHitResult Hit;
    const UWorld* World = GetWorld();
    // The trace mirrors SelectUnderCrosshair's forward direction, length and channel, starting
    // from the camera location chosen above.
    const FVector End = Location + FMatrix::FromRotator(Rotation).GetRow(0) * DisplayTraceDistance;
    const FTraceQueryParams Params(FName(u"DebugCameraDisplay"), true, this);
    if (World && World->LineTraceSingle(Hit, Location, End, ECC_Pawn, Params, FTraceResponseParams::Default())) {
        const AActor* HitActor = Hit.GetActor();
        const UPrimitiveComponent* HitComponent = Hit.GetComponent();
        OutLines.Add(FString::Printf(u"HitLoc:%s HitNorm:%s", *DescribeVector(Hit.Location), *DescribeVector(Hit.Normal)));
        // Distance from the view point to the hit, printed with default float precision.
        OutLines.Add(FString::Printf(u"HitDist: %f", FVector::Dist(Location, Hit.Location)));
        OutLines.Add(FString::Printf(u"HitActor: '%s'", *NameOf(HitActor, u"<NULL>")));
        OutLines.Add(FString::Printf(u"HitComponent: '%s'", *NameOf(HitComponent, u"<NULL>")));
        OutLines.Add(FString::Printf(u"HitActor Class: '%s'", *NameOf(HitActor ? HitActor->GetClass() : nullptr, u"<Not Found>")));
        // Materials belong to mesh components, which have no native code yet.
        OutLines.Add(FString(u"Material: NULL"));
    } else {
        OutLines.Add(FString(u"No trace Hit"));
    }
    // Shown only when bShowSelectedInfo is on and an actor is selected.
    if (bShowSelectedInfo && SelectedActor) OutLines.Add(FString::Printf(u"Selected actor: '%s'", *NameOf(SelectedActor, u"<NULL>")));

    OutLines.Add(FString(u"Controls"));
    OutLines.Add(FString(u"FOV +/-: ,/. or DPad Up/Down"));
    OutLines.Add(FString(u"Speed +/-: MouseWheel or +/- or LB/RB"));
    OutLines.Add(FString(u"Freeze Rendering: F or YButton"));
    OutLines.Add(FString(u"Toggle Display: BackSpace or XButton"));
}

// Logs the same lines the heads-up display draws, one log entry per line.
void ADebugCameraController::LogDisplay() const {
    TArray<FString> Lines;
    GetDisplayLines(Lines);
    for (const FString& Line : Lines) FW_LOG(LogDebugCamera, Log, u"%s", *Line);
}

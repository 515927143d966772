/*
 * Computes the view for each frame of the camera belonging to an owning controller.
 * SetUpForController binds the owner and its first target and runs a zero-length frame.
 * UpdateCameraFrame then drives ComputeCameraFrame, which repairs and computes the current view
 * target and any pending one through the camera style and the modifier chain, blends them while a
 * transition runs, and stores the result in a cache that also keeps the previous frame's view.
 * ChangeViewTarget starts or cancels transitions, and RefreshViewTarget replaces targets that died
 * or changed pawn. The modifier list is kept sorted by priority, with the shake modifier cached
 * for the shake calls, and the colour scale and fade advance inside the same frame step.
 */
#include "Camera/PlayerCameraManager.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Camera/CameraModifier.h"
#include "Components/SceneComponent.h"
#include "Math/MathUtility.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/World.h"

// Reflected: the lens defaults and limits, the owner, and the modifier list (kept alive through
// it). The view records and fade state are run-time and not reflected.
IMPLEMENT_OBJECT_CLASS(APlayerCameraManager, u"/Script/Engine", CLF_None) {
    // The custom collector also reports PCOwner and both view-target actors, none of which is
    // registered as a property below.
    Builder.GetClass()->ReferenceCollectorFn = &APlayerCameraManager::CollectViewTargetReferences;
    Builder.Property(u"TransformComponent", &APlayerCameraManager::TransformComponent);
    Builder.Property(u"CameraStyle", &APlayerCameraManager::CameraStyle);
    Builder.Property(u"DefaultFOV", &APlayerCameraManager::DefaultFOV);
    Builder.Property(u"DefaultOrthoWidth", &APlayerCameraManager::DefaultOrthoWidth);
    Builder.Property(u"DefaultAspectRatio", &APlayerCameraManager::DefaultAspectRatio);
    Builder.Property(u"ModifierList", &APlayerCameraManager::ModifierList);
    Builder.Property(u"DefaultModifiers", &APlayerCameraManager::DefaultModifiers);
    Builder.Property(u"CachedCameraShakeMod", &APlayerCameraManager::CachedCameraShakeMod);
    Builder.Property(u"FreeCamDistance", &APlayerCameraManager::FreeCamDistance);
    // A pointer to member cannot address a bit field, so these flags are registered through
    // FW_BIT_FIELD.
    Builder.Property(u"bIsOrthographic", FW_BIT_FIELD(APlayerCameraManager, bIsOrthographic));
    Builder.Property(u"bUseClientSideCameraUpdates", FW_BIT_FIELD(APlayerCameraManager, bUseClientSideCameraUpdates));
    Builder.Property(u"bFollowHmdOrientation", FW_BIT_FIELD(APlayerCameraManager, bFollowHmdOrientation));
    Builder.Property(u"ViewPitchMin", &APlayerCameraManager::ViewPitchMin);
    Builder.Property(u"ViewPitchMax", &APlayerCameraManager::ViewPitchMax);
    Builder.Property(u"ViewYawMin", &APlayerCameraManager::ViewYawMin);
    Builder.Property(u"ViewYawMax", &APlayerCameraManager::ViewYawMax);
    Builder.Property(u"ViewRollMin", &APlayerCameraManager::ViewRollMin);
    Builder.Property(u"ViewRollMax", &APlayerCameraManager::ViewRollMax);
}

namespace {
// These names are compared against CameraStyle in ComputeTargetView. Any other name, including the
// NAME_Default set by the constructor, takes the default path.
const FName NAME_Fixed(u"Fixed");
const FName NAME_ThirdPerson(u"ThirdPerson");
const FName NAME_FreeCam(u"FreeCam");
const FName NAME_FreeCamDefault(u"FreeCam_Default");
const FName NAME_FirstPerson(u"FirstPerson");

template <typename T>
T* CastTo(UObject* Object) {
    // Returns null for a null object or one of another class, so callers can test the result
    // rather than cast blindly.
    return Object && Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}

// A null actor, or one whose kill is pending, counts as not alive.
bool IsAlive(const AActor* Actor) { return Actor && !Actor->IsPendingKillPending(); }

// The view-target side of the actor: where a target's eyes are and the camera it computes. Pawns
// and controllers answer their own; other actors look from where they stand.
void GetTargetEyesViewPoint(AActor* Target, FVector& OutLocation, FRotator& OutRotation) {
    // Pawn is tested before controller. A null target falls through to the last branch and yields
    // a zero location and rotation.
    if (APawn* Pawn = CastTo<APawn>(Target)) {
        Pawn->GetActorEyesViewPoint(OutLocation, OutRotation);
    } else if (AController* Controller = CastTo<AController>(Target)) {
        Controller->GetActorEyesViewPoint(OutLocation, OutRotation);
    } else {
        OutLocation = Target ? Target->K2_GetActorLocation() : FVector::ZeroVector;
        OutRotation = Target ? Target->K2_GetActorRotation() : FRotator::ZeroRotator;
    }
}

// The boom of the free and third-person styles stops where a box swept from the pivot is
// blocked; the world has no sweep query yet, so the boom reaches its full length.
FVector SweepCameraBoom(UWorld*, const FVector& /*Pivot*/, const FVector& Desired) { return Desired; }

// The player controller's remote call that tells a remote owner its new view target; the player
// controller and replication are not part of the engine yet.
void SendViewTargetToOwningClient(AController*, AActor*, const FViewTargetTransitionParams&) {}

// The owner of a followed player's state: the controller whose pawn the camera moves on to; the
// player state record is not part of the engine yet, so no owner is known.
AController* ControllerOwningPlayerState(APlayerState*) { return nullptr; }

// The default colour scale of the world settings.
FVector DefaultColorScaleOf(UWorld*) { return FVector(1.0f, 1.0f, 1.0f); }
} // namespace

// The manager is hidden, not replicated and cannot be damaged. The shake modifier class is listed
// in DefaultModifiers so that PostInitializeComponents creates it and caches it as
// CachedCameraShakeMod.
APlayerCameraManager::APlayerCameraManager(const FObjectInitializer& Initializer) : AActor(Initializer) {
    TransformComponent = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"TransformComponent0"));
    AssignRootComponent(TransformComponent);
    CameraStyle = NAME_Default;
    bHidden = true;
    bReplicates = false;
    bCanBeDamaged = false;
    DefaultModifiers.Add(UCameraModifier_CameraShake::StaticClass());
}

// ---- Owner and frame ----

void APlayerCameraManager::SetUpForController(AController* Controller) {
    // The FOV is seeded before the first frame so that GetFOVAngle reads the default value even
    // before a view has been computed.
    CameraCache.POV.FOV = DefaultFOV;
    PCOwner = Controller;
    // The controller itself becomes the first view target. RefreshViewTarget replaces it only if
    // it goes missing or its kill is pending.
    ChangeViewTarget(Controller);
    // Starts a five-second blend toward the world's colour scale. Because the scale starts at unit
    // when it is first turned on, a unit target starts no blend at all.
    BlendToColorScale(DefaultColorScaleOf(GetWorld()), 5.0f);
    // A zero-delta frame fills the camera cache straight away, so the cached view point is valid
    // before the first real tick.
    UpdateCameraFrame(0.0f);
}

APlayerController* APlayerCameraManager::GetOwningPlayerController() const {
    return PCOwner ? PCOwner->CastToPlayerController() : nullptr;
}

void APlayerCameraManager::UpdateCameraFrame(float DeltaTime) {
    // A remote player's camera is computed on its own machine and reported to the server.
    const bool bLocalOwner = PCOwner && PCOwner->IsLocalPlayerController();
    // When client-side updates are on and the owner is remote, nothing is computed unless
    // bDebugClientCamera is set, and the cache keeps what was stored last.
    if (bLocalOwner || !bUseClientSideCameraUpdates || bDebugClientCamera) ComputeCameraFrame(DeltaTime);
}

void APlayerCameraManager::ComputeCameraFrame(float DeltaTime) {
    UWorld* World = GetWorld();
    const float Now = World ? World->GetTimeSeconds() : 0.0f;
    if (bColorScaleBlending) {
        // Progress is measured against world time rather than summed deltas, and a zero or
        // negative duration snaps to the target in one frame. For example, a start of 10, a
        // duration of 5 and a time of 12 give T = 0.4.
        const float T = ColorScaleBlendDuration > 0.0f
                            ? FMath::Clamp((Now - ColorScaleBlendStartTime) / ColorScaleBlendDuration, 0.0f, 1.0f)
                            : 1.0f;
        ColorScale = StartColorScale + (TargetColorScale - StartColorScale) * T;
        // An exact comparison is enough here because the clamp returns exactly 1 once the blend is
        // over.
        if (T == 1.0f) bColorScaleBlending = false;
    }

    // While a blend with bLockOutgoing runs, the outgoing view is not recomputed. It stays frozen
    // at the view that ChangeViewTarget copied in from the last frame.
    if (!(HasPendingViewTarget() && TransitionParams.bLockOutgoing)) {
        RefreshViewTarget(ViewTarget);
        ComputeTargetView(ViewTarget, DeltaTime);
    }
    FMinimalViewInfo NewPOV = ViewTarget.POV;

    // The pending target's view is computed every frame and blended over the outgoing one. For
    // example, a BlendTime of 2 with 0.5 left gives a progress of 0.75, which is passed through
    // the blend curve. When the time runs out, the pending record becomes the current one and this
    // frame shows it unblended.
    if (HasPendingViewTarget()) {
        BlendTimeLeft -= DeltaTime;
        RefreshViewTarget(PendingViewTarget);
        ComputeTargetView(PendingViewTarget, DeltaTime);
        if (BlendTimeLeft > 0.0f) {
            const float Progress = (TransitionParams.BlendTime - BlendTimeLeft) / TransitionParams.BlendTime;
            NewPOV.BlendTowardView(PendingViewTarget.POV, TransitionParams.GetBlendAlpha(Progress));
        } else {
            ViewTarget = PendingViewTarget;
            PendingViewTarget = FTViewTarget();
            BlendTimeLeft = 0.0f;
            NewPOV = ViewTarget.POV;
        }
    }

    // The cache is stored after blending, so it holds the view actually shown this frame.
    StoreCameraCache(NewPOV);

    if (bEnableFading) {
        if (bTimedFade) {
            // Opacity moves linearly from the start alpha to the end alpha. For example, start 0,
            // end 1, FadeTime 2 and 0.5 left give 0.75. A zero FadeTime leaves the opacity
            // untouched. When time runs out, the fade stops and snaps to the end alpha unless it
            // was asked to hold.
            FadeTimeLeft = FMath::Max(FadeTimeLeft - DeltaTime, 0.0f);
            if (FadeTime > 0.0f) FadeOpacity = FadeAlphaStart + (1.0f - FadeTimeLeft / FadeTime) * (FadeAlphaEnd - FadeAlphaStart);
            if (!bKeepFadeAtEnd && FadeTimeLeft <= 0.0f) StopCameraFade();
        }
    }
}

void APlayerCameraManager::ComputeTargetView(FTViewTarget& Record, float DeltaTime) {
    // Guards the frozen outgoing view even when this method is handed a record equal to the
    // current view target.
    if (HasPendingViewTarget() && TransitionParams.bLockOutgoing && Record.Equals(ViewTarget)) return;

    // The lens fields are reset to the defaults every frame, so a style only has to set what it
    // changes. Fixed puts the saved view back whole, which repeats the previous frame's view.
    const FMinimalViewInfo OriginalPOV = Record.POV;
    Record.POV.FOV = DefaultFOV;
    Record.POV.OrthoWidth = DefaultOrthoWidth;
    Record.POV.bConstrainAspectRatio = false;
    Record.POV.bUseFieldOfViewForLOD = true;
    Record.POV.ProjectionMode = bIsOrthographic ? ECameraProjection_Orthographic : ECameraProjection_Perspective;
    Record.POV.PostProcessBlendWeight = 1.0f;

    AActor* Target = Record.Target;
    // For the built-in styles, modifiers run only when bApplyModifiersToStyles is set; the default
    // path at the end always runs them.
    if (CameraStyle == NAME_Fixed) {
        Record.POV = OriginalPOV;
        if (bApplyModifiersToStyles) RunCameraModifiers(DeltaTime, Record.POV);
    } else if (CameraStyle == NAME_ThirdPerson || CameraStyle == NAME_FreeCam || CameraStyle == NAME_FreeCamDefault) {
        FVector Pivot = Target ? Target->K2_GetActorLocation() : FVector::ZeroVector;
        FRotator Rotation = Target ? Target->K2_GetActorRotation() : FRotator::ZeroRotator;
        // The free-camera styles aim with the owner's control rotation, while ThirdPerson keeps
        // the target's own rotation.
        if (PCOwner && CameraStyle != NAME_ThirdPerson) Rotation = PCOwner->GetControlRotation();
        // The offset is rotated into the camera's frame, then the camera is pulled back along the
        // view direction. With a zero offset and a FreeCamDistance of 256, the camera sits 256
        // units behind the pivot.
        const FVector Desired = Pivot + Rotation.RotateVector(FreeCamOffset) - Rotation.ToDirection() * FreeCamDistance;
        Record.POV.Location = SweepCameraBoom(GetWorld(), Pivot, Desired);
        Record.POV.Rotation = Rotation;
        if (bApplyModifiersToStyles) RunCameraModifiers(DeltaTime, Record.POV);
    } else if (CameraStyle == NAME_FirstPerson) {
        GetTargetEyesViewPoint(Target, Record.POV.Location, Record.POV.Rotation);
        if (bApplyModifiersToStyles) RunCameraModifiers(DeltaTime, Record.POV);
    } else {
        ComputeTargetViewDefault(Record, DeltaTime);
        RunCameraModifiers(DeltaTime, Record.POV);
    }

    // The manager actor moves to the record's view. This runs for the current record and then for
    // the pending one, so during a blend the actor ends up at the pending target's view.
    MoveActorToWithRotation(Record.POV.Location, Record.POV.Rotation);
}

void APlayerCameraManager::ComputeTargetViewDefault(FTViewTarget& Record, float) {
    if (!Record.Target) return;
    // BlueprintUpdateCamera may supply the whole view; when it returns false, the target's eye
    // view point is used instead. With no target, the reset lens and last frame's location stay.
    if (!BlueprintUpdateCamera(Record.Target, Record.POV.Location, Record.POV.Rotation, Record.POV.FOV)) {
        GetTargetEyesViewPoint(Record.Target, Record.POV.Location, Record.POV.Rotation);
    }
}

void APlayerCameraManager::StoreCameraCache(const FMinimalViewInfo& View) {
    const UWorld* World = GetWorld();
    const float Now = World ? World->GetTimeSeconds() : 0.0f;
    // Only the first store at a given world time moves the old cache into LastFrameCameraCache, so
    // a second store within one frame does not overwrite it with this frame's data.
    // ChangeViewTarget relies on it to freeze the outgoing view.
    if (CameraCache.TimeStamp != Now) LastFrameCameraCache = CameraCache;
    CameraCache.POV = View;
    CameraCache.TimeStamp = Now;
}

void APlayerCameraManager::GetCachedViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
    OutLocation = CameraCache.POV.Location;
    OutRotation = CameraCache.POV.Rotation;
}

// ---- View targets ----

void APlayerCameraManager::ChangeViewTarget(AActor* NewTarget, const FViewTargetTransitionParams& Params) {
    // A null target means viewing the owner.
    if (!NewTarget) NewTarget = PCOwner;
    // Both records are repaired first so that the comparisons below see live targets.
    RefreshViewTarget(ViewTarget);
    if (HasPendingViewTarget()) RefreshViewTarget(PendingViewTarget);
    // Asking again for the target already blending in changes nothing and lets the blend keep
    // running.
    if (NewTarget == PendingViewTarget.Target) return;

    if (NewTarget != ViewTarget.Target) {
        if (Params.BlendTime > 0.0f) {
            // The outgoing view freezes at what was last seen and the incoming one blends over it.
            if (!HasPendingViewTarget()) PendingViewTarget.Target = ViewTarget.Target;
            // The outgoing view becomes what was shown last frame. If a blend was already running,
            // that is the blended view, so the new blend starts from what the player saw.
            ViewTarget.POV = LastFrameCameraCache.POV;
            TransitionParams = Params;
            BlendTimeLeft = Params.BlendTime;
            BindViewTarget(NewTarget, PendingViewTarget, Params);
            RefreshViewTarget(PendingViewTarget);
            return;
        }
        // With no blend time the switch is immediate. The record takes the default FOV and aspect
        // ratio, and any pending blend is cleared below.
        BindViewTarget(NewTarget, ViewTarget, FViewTargetTransitionParams());
        RefreshViewTarget(ViewTarget);
    } else if (HasPendingViewTarget()) {
        // Blending away was called off: a remote owner hears it went back.
        const UWorld* World = GetWorld();
        const bool bClient = World && World->GetNetMode() == NM_Client;
        // Returning to the current target cancels the blend. Only a server-side manager with a
        // live, remote owner tells that owner.
        if (IsAlive(PCOwner) && !PCOwner->IsLocalPlayerController() && !bClient) {
            SendViewTargetToOwningClient(PCOwner, NewTarget, Params);
        }
    }
    // Every path that reaches here ends with no blend running.
    PendingViewTarget = FTViewTarget();
}

void APlayerCameraManager::BindViewTarget(AActor* NewTarget, FTViewTarget& Record, const FViewTargetTransitionParams& Params) {
    // Rebinding the target already bound does nothing, so the lens defaults are not reapplied in
    // the middle of a view.
    if (!NewTarget || NewTarget == Record.Target) return;
    Record.Target = NewTarget;
    Record.POV.AspectRatio = DefaultAspectRatio;
    Record.POV.FOV = DefaultFOV;
    const UWorld* World = GetWorld();
    const bool bClient = World && World->GetNetMode() == NM_Client;
    // A server tells a remote owner about the new target; clients and local owners never send.
    if (PCOwner && !PCOwner->IsLocalPlayerController() && !bClient) SendViewTargetToOwningClient(PCOwner, NewTarget, Params);
}

void APlayerCameraManager::RefreshViewTarget(FTViewTarget& Record) {
    AController* const Owner = PCOwner;
    // An empty record falls back to the owner.
    if (!Record.Target) Record.Target = Owner;
    AActor* Target = Record.Target;
    APawn* TargetPawn = CastTo<APawn>(Target);
    AController* TargetController = CastTo<AController>(Target);
    // The owner carries no player state here, so viewing the owner never follows a player from
    // pawn to pawn.
    if (Target == Owner) {
        Record.PlayerState = nullptr;
    } else if (TargetController) {
        Record.PlayerState = TargetController->PlayerState;
    } else if (TargetPawn) {
        Record.PlayerState = TargetPawn->PlayerState;
    } else {
        Record.PlayerState = nullptr;
    }

    // The camera follows a player from pawn to pawn: when the followed player's pawn is gone or
    // changed, move to the pawn that player now controls.
    if (Record.PlayerState && (!IsAlive(Target) || !TargetPawn || TargetPawn->PlayerState != Record.PlayerState)) {
        Record.Target = nullptr;
        AController* PlayerController = ControllerOwningPlayerState(Record.PlayerState);
        if (PlayerController && IsAlive(PlayerController->Pawn)) {
            BindViewTarget(PlayerController->Pawn, Record, FViewTargetTransitionParams());
        } else {
            Record.PlayerState = nullptr;
        }
    }

    if (!Record.Target || Record.Target->IsPendingKill()) {
        AActor* Fallback = Owner;
        // The fallback prefers the owner's live pawn and otherwise uses the owner controller.
        if (Owner && IsAlive(Owner->Pawn)) Fallback = Owner->Pawn;
        // Binding refuses the target already bound, and a dying target must still be replaced.
        Record.Target = nullptr;
        BindViewTarget(Fallback, Record, FViewTargetTransitionParams());
    }
}

AActor* APlayerCameraManager::GetCurrentViewTarget() {
    // During a blend, the incoming target is reported, as long as it still has one after repair.
    if (HasPendingViewTarget()) {
        RefreshViewTarget(PendingViewTarget);
        if (PendingViewTarget.Target) return PendingViewTarget.Target;
    }
    RefreshViewTarget(ViewTarget);
    return ViewTarget.Target;
}

APawn* APlayerCameraManager::GetCurrentViewTargetPawn() {
    if (HasPendingViewTarget()) {
        RefreshViewTarget(PendingViewTarget);
        if (PendingViewTarget.Target) return GetPawnOfTarget(PendingViewTarget);
    }
    RefreshViewTarget(ViewTarget);
    return GetPawnOfTarget(ViewTarget);
}

// A controller resolves to its pawn, which may be null; any other actor gives null.
APawn* APlayerCameraManager::GetPawnOfTarget(const FTViewTarget& Record) {
    if (APawn* Pawn = CastTo<APawn>(Record.Target)) return Pawn;
    if (AController* Controller = CastTo<AController>(Record.Target)) return Controller->Pawn;
    return nullptr;
}

// ---- View rotation ----

void APlayerCameraManager::AdjustViewRotation(float DeltaTime, FRotator& InOutViewRotation, FRotator& InOutDeltaRotation) {
    // Modifiers run in list order, which is ascending priority, and the first one that returns
    // true stops the rest. Each one may change the rotation or the delta in place.
    for (UCameraModifier* Modifier : ModifierList) {
        if (Modifier && !Modifier->IsDisabled() &&
            Modifier->ProcessViewRotation(ViewTarget.Target, DeltaTime, InOutViewRotation, InOutDeltaRotation)) {
            break;
        }
    }
    // The delta is applied and then cleared, so the caller cannot apply it a second time.
    InOutViewRotation = InOutViewRotation + InOutDeltaRotation;
    InOutDeltaRotation = FRotator::ZeroRotator;
    // Clamping comes after the delta and the modifiers, so neither can push the view past the
    // pitch, yaw or roll limits.
    ClampViewPitch(InOutViewRotation, ViewPitchMin, ViewPitchMax);
    ClampViewYaw(InOutViewRotation, ViewYawMin, ViewYawMax);
    ClampViewRoll(InOutViewRotation, ViewRollMin, ViewRollMax);
}

void APlayerCameraManager::ClampViewPitch(FRotator& InOutRotation, float Min, float Max) {
    InOutRotation.Pitch = FRotator::ClampAxis(FMath::ClampAngle(InOutRotation.Pitch, Min, Max));
}

void APlayerCameraManager::ClampViewYaw(FRotator& InOutRotation, float Min, float Max) {
    InOutRotation.Yaw = FRotator::ClampAxis(FMath::ClampAngle(InOutRotation.Yaw, Min, Max));
}

void APlayerCameraManager::ClampViewRoll(FRotator& InOutRotation, float Min, float Max) {
    InOutRotation.Roll = FRotator::ClampAxis(FMath::ClampAngle(InOutRotation.Roll, Min, Max));
}

// ---- Lens ----

float APlayerCameraManager::GetFOVAngle() const { return LockedFieldOfView > 0.0f ? LockedFieldOfView : CameraCache.POV.FOV; }

// A locked width counts only when it is positive. Otherwise the default width is returned, not the
// cached view's width.
float APlayerCameraManager::GetEffectiveOrthoWidth() const {
    return LockedOrthographicWidth > 0.0f ? LockedOrthographicWidth : DefaultOrthoWidth;
}

// ---- Fade and colour scale ----

void APlayerCameraManager::BlendToColorScale(const FVector& NewColorScale, float Seconds) {
    // The first use turns colour scaling on, starting from unit scale.
    if (!bColorScaleOn) {
        bColorScaleOn = true;
        ColorScale = FVector(1.0f, 1.0f, 1.0f);
    }
    // Asking for the current scale starts no new blend and leaves any running blend untouched.
    if (NewColorScale.X != ColorScale.X || NewColorScale.Y != ColorScale.Y || NewColorScale.Z != ColorScale.Z) {
        const UWorld* World = GetWorld();
        StartColorScale = ColorScale;
        TargetColorScale = NewColorScale;
        ColorScaleBlendStartTime = World ? World->GetTimeSeconds() : 0.0f;
        ColorScaleBlendDuration = Seconds;
        bColorScaleBlending = true;
    }
}

void APlayerCameraManager::StartCameraFade(float FromAlpha, float ToAlpha, float Duration, const FLinearColor& Color,
                                           bool bShouldFadeAudio, bool bHoldWhenFinished) {
    // Opacity is not set here. ComputeCameraFrame moves it from FromAlpha toward ToAlpha starting
    // with the next frame.
    bEnableFading = true;
    FadeColor = Color;
    FadeAlphaStart = FromAlpha;
    FadeAlphaEnd = ToAlpha;
    FadeTime = Duration;
    FadeTimeLeft = Duration;
    bFadeSound = bShouldFadeAudio;
    bTimedFade = true;
    bKeepFadeAtEnd = bHoldWhenFinished;
}

void APlayerCameraManager::StopCameraFade() {
    // Stopping snaps the opacity to FadeAlphaEnd, which for a manual fade is whatever the last
    // timed fade left there.
    if (!bEnableFading) return;
    FadeOpacity = FadeAlphaEnd;
    bEnableFading = false;
}

void APlayerCameraManager::SetManualCameraFade(float InFadeAmount, const FLinearColor& Color, bool bInFadeAudio) {
    bEnableFading = true;
    FadeColor = Color;
    FadeOpacity = InFadeAmount;
    bFadeSound = bInFadeAudio;
    // A manual fade is not advanced each frame; its opacity stays until it is set again or
    // stopped.
    bTimedFade = false;
    FadeTimeLeft = 0.0f;
}

// ---- Modifiers ----

UCameraModifier* APlayerCameraManager::AddNewCameraModifier(UClass* ModifierClass) {
    // The insertion can refuse a duplicate or an exclusive clash. Then null is returned and the
    // new object is left out of the list.
    if (!ModifierClass || !ModifierClass->IsChildOf(UCameraModifier::StaticClass())) return nullptr;
    UCameraModifier* Modifier = NewObject<UCameraModifier>(this, ModifierClass);
    return InsertModifierByPriority(Modifier) ? Modifier : nullptr;
}

UCameraModifier* APlayerCameraManager::FindCameraModifierByClass(UClass* ModifierClass) {
    if (!ModifierClass || !ModifierClass->IsChildOf(UCameraModifier::StaticClass())) return nullptr;
    for (UCameraModifier* Modifier : ModifierList) {
        if (Modifier && Modifier->GetClass() == ModifierClass) return Modifier;
    }
    return nullptr;
}

bool APlayerCameraManager::RemoveCameraModifier(UCameraModifier* Modifier) {
    if (!Modifier) return false;
    const int32 Index = ModifierList.Find(Modifier);
    if (Index == INDEX_NONE) return false;
    ModifierList.RemoveAt(Index);
    return true;
}

bool APlayerCameraManager::InsertModifierByPriority(UCameraModifier* Modifier) {
    if (!Modifier) return false;
    // If no listed modifier has an equal or higher priority, the new one is appended.
    int32 InsertIndex = ModifierList.Num();
    for (int32 Index = 0; Index < ModifierList.Num(); ++Index) {
        UCameraModifier* Listed = ModifierList[Index];
        if (!Listed) continue;
        if (Listed == Modifier) return false;
        // The list stays in ascending priority, and a new modifier goes before the first one with
        // equal or higher priority. For example, with priorities 1, 5, 9, a new 5 is inserted at
        // index 1, ahead of the old 5, unless the new one is exclusive, in which case it is
        // refused.
        if (Listed->Priority >= Modifier->Priority) {
            if (Listed->Priority == Modifier->Priority && Modifier->bExclusive) return false;
            InsertIndex = Index;
            break;
        }
    }
    // A modifier stopped before the end of the walk may still be listed further on.
    if (ModifierList.Contains(Modifier)) return false;
    ModifierList.Insert(Modifier, InsertIndex);
    // Only modifiers that actually made it into the list are told they were added.
    Modifier->AddedToCamera(this);
    return true;
}

void APlayerCameraManager::RunCameraModifiers(float DeltaTime, FMinimalViewInfo& InOutPOV) {
    for (int32 Index = 0; Index < ModifierList.Num(); ++Index) {
        UCameraModifier* Modifier = ModifierList[Index];
        // The first enabled modifier that returns true ends the chain for this view.
        if (Modifier && !Modifier->IsDisabled() && Modifier->ModifyView(DeltaTime, InOutPOV)) break;
    }
}

// ---- Shakes ----

UCameraShake* APlayerCameraManager::PlayCameraShake(UClass* ShakeClass, float Scale, ECameraAnimPlaySpace PlaySpace,
                                                    const FRotator& UserPlaySpaceRotation) {
    // The test !(Scale > 0) rejects zero, negative and NaN scales. Shakes also need the cached
    // shake modifier, which PostInitializeComponents sets.
    if (!ShakeClass || !ShakeClass->IsChildOf(UCameraShake::StaticClass()) || !CachedCameraShakeMod || !(Scale > 0.0f)) {
        return nullptr;
    }
    return CachedCameraShakeMod->AddCameraShake(ShakeClass, Scale, PlaySpace, UserPlaySpaceRotation);
}

void APlayerCameraManager::StopCameraShake(UCameraShake* Shake, bool bImmediately) {
    if (Shake && CachedCameraShakeMod) CachedCameraShakeMod->RemoveCameraShake(Shake, bImmediately);
}

void APlayerCameraManager::StopAllInstancesOfCameraShake(UClass* ShakeClass, bool bImmediately) {
    if (ShakeClass && ShakeClass->IsChildOf(UCameraShake::StaticClass()) && CachedCameraShakeMod) {
        CachedCameraShakeMod->RemoveAllCameraShakesOfClass(ShakeClass, bImmediately);
    }
}

void APlayerCameraManager::StopAllCameraShakes(bool bImmediately) {
    if (CachedCameraShakeMod) CachedCameraShakeMod->RemoveAllCameraShakes(bImmediately);
}

// ---- Actor operations ----

void APlayerCameraManager::CollectViewTargetReferences(UObject* Object, FReferenceCollector& Collector) {
    // Component references are reported first, then the actors held only as plain members.
    AActor::CollectComponentReferences(Object, Collector);
    APlayerCameraManager* Camera = static_cast<APlayerCameraManager*>(Object);
    Collector.AddReferencedObject(Camera->PCOwner, Camera);
    Collector.AddReferencedObject(Camera->ViewTarget.Target, Camera);
    Collector.AddReferencedObject(Camera->PendingViewTarget.Target, Camera);
}

void APlayerCameraManager::PostInitializeComponents() {
    AActor::PostInitializeComponents();
    // Each default class goes through the priority insertion. A failed add yields null, which the
    // cast skips, and if several shake modifiers are added, the last one is cached.
    for (UClass* ModifierClass : DefaultModifiers) {
        UCameraModifier* Modifier = AddNewCameraModifier(ModifierClass);
        if (UCameraModifier_CameraShake* ShakeModifier = CastTo<UCameraModifier_CameraShake>(Modifier)) {
            CachedCameraShakeMod = ShakeModifier;
        }
    }
}

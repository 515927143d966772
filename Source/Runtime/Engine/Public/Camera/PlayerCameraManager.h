// APlayerCameraManager: decides once per frame what a player controller's camera sees: the view
// target, the camera's place, aim and lens, the blend between view targets, the fade, the colour
// scale and the view-rotation limits; it layers its camera modifiers (shakes among them) on the
// view and caches the result with a time stamp for the scene view. Spawned by, and owned by, its
// player controller. Game thread only.
#pragma once

#include "Actors/Actor.h"
#include "Camera/CameraShake.h"
#include "Camera/CameraTypes.h"
#include "Math/Color.h"

class AController;
class APawn;
class APlayerController;
class UCameraModifier;

class APlayerCameraManager : public AActor {
    DECLARE_OBJECT_CLASS(APlayerCameraManager, AActor)
public:
    // Hidden, not replicated, not damageable; a scene component "TransformComponent0" is its
    // root; its default modifiers are the shake modifier.
    explicit APlayerCameraManager(const FObjectInitializer& Initializer);

    // ---- Owner and frame ----
    // Binds the manager to Controller (the owning player controller): views Controller, starts
    // the colour scale toward the default and computes a first frame.
    virtual void SetUpForController(AController* Controller);
    // The owning player controller, or null.
    virtual APlayerController* GetOwningPlayerController() const;
    // The frame's update: ComputeCameraFrame for a local owner.
    virtual void UpdateCameraFrame(float DeltaTime);
    // Colour scale, view target(s) and blend, cache, fade, in that order.
    virtual void ComputeCameraFrame(float DeltaTime);
    // Fills ViewTarget's view from its target by CameraStyle and layers the modifiers on it.
    virtual void ComputeTargetView(FTViewTarget& ViewTargetRecord, float DeltaTime);
    virtual void ComputeTargetViewDefault(FTViewTarget& ViewTargetRecord, float DeltaTime);
    // Script hook of the "Default" style; true when it produced the view.
    virtual bool BlueprintUpdateCamera(AActor* CameraTarget, FVector& NewCameraLocation, FRotator& NewCameraRotation,
                                       float& NewCameraFOV) {
        return false;
    }
    // Keeps the previous frame's view when the game time moved, then caches View now.
    void StoreCameraCache(const FMinimalViewInfo& View);
    void GetCachedViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
    FVector GetCameraLocation() const { return CameraCache.POV.Location; }
    FRotator GetCameraRotation() const { return CameraCache.POV.Rotation; }

    // ---- View targets ----
    // Looks through NewTarget (the owner for null): at once, or blending over Params.BlendTime.
    // Asking for the target being blended to changes nothing; asking for the current target
    // while blending away ends the blend.
    void ChangeViewTarget(AActor* NewTarget, const FViewTargetTransitionParams& Params = FViewTargetTransitionParams());
    // Makes NewTarget the target of Record; nothing for null or the same target.
    virtual void BindViewTarget(AActor* NewTarget, FTViewTarget& Record, const FViewTargetTransitionParams& Params);
    // Replaces a missing or dying target by the owner's pawn, else the owner.
    void RefreshViewTarget(FTViewTarget& Record);
    // The target being blended to, else the current target.
    AActor* GetCurrentViewTarget();
    APawn* GetCurrentViewTargetPawn();
    // The target when a pawn, a controller target's pawn, else null.
    static APawn* GetPawnOfTarget(const FTViewTarget& Record);

    // ---- View rotation ----
    // Lets the modifiers see the input, adds it and clamps the result to the limits.
    virtual void AdjustViewRotation(float DeltaTime, FRotator& InOutViewRotation, FRotator& InOutDeltaRotation);
    // Clamp one axis into the arc from Min to Max and store it in [0, 360).
    virtual void ClampViewPitch(FRotator& InOutRotation, float Min, float Max);
    virtual void ClampViewYaw(FRotator& InOutRotation, float Min, float Max);
    virtual void ClampViewRoll(FRotator& InOutRotation, float Min, float Max);

    // ---- Lens ----
    // The locked field of view when set, else the cached one.
    virtual float GetFOVAngle() const;
    virtual void LockFieldOfView(float FOV) { LockedFieldOfView = FOV; }
    virtual void UnlockFieldOfView() { LockedFieldOfView = 0.0f; }
    virtual bool UsesOrthographicView() const { return bIsOrthographic; }
    virtual float GetEffectiveOrthoWidth() const;
    virtual void LockOrthographicWidth(float Width) { LockedOrthographicWidth = Width; }
    virtual void UnlockOrthographicWidth() { LockedOrthographicWidth = 0.0f; }

    // ---- Fade and colour scale ----
    virtual void BlendToColorScale(const FVector& NewColorScale, float Seconds);
    // Fades from FromAlpha to ToAlpha over Duration seconds; the fade stops itself at the end
    // unless bHoldWhenFinished.
    virtual void StartCameraFade(float FromAlpha, float ToAlpha, float Duration, const FLinearColor& Color,
                                 bool bShouldFadeAudio = false, bool bHoldWhenFinished = false);
    virtual void StopCameraFade();
    // Holds the fade at InFadeAmount until stopped.
    virtual void SetManualCameraFade(float InFadeAmount, const FLinearColor& Color, bool bInFadeAudio);

    // ---- Modifiers ----
    // A new ModifierClass modifier (outer: this manager) inserted by priority; null for a class
    // that is not a modifier class or a modifier the list refuses.
    virtual UCameraModifier* AddNewCameraModifier(UClass* ModifierClass);
    // The first modifier of exactly ModifierClass, or null.
    virtual UCameraModifier* FindCameraModifierByClass(UClass* ModifierClass);
    // False for null or a modifier that is not listed.
    virtual bool RemoveCameraModifier(UCameraModifier* Modifier);
    // Keeps the list ordered by priority, a newer modifier ahead of older ones of its priority.
    // False for null, a listed modifier, or an exclusive one whose priority is taken.
    virtual bool InsertModifierByPriority(UCameraModifier* Modifier);
    // Runs the enabled modifiers in order until one ends the pass.
    virtual void RunCameraModifiers(float DeltaTime, FMinimalViewInfo& InOutPOV);

    // ---- Shakes (through the shake modifier) ----
    // A playing instance, or null for a non-shake class, a scale of 0 or less, or no shake modifier.
    virtual UCameraShake* PlayCameraShake(UClass* ShakeClass, float Scale = 1.0f,
                                          ECameraAnimPlaySpace PlaySpace = CAPS_CameraLocal,
                                          const FRotator& UserPlaySpaceRotation = FRotator::ZeroRotator);
    virtual void StopCameraShake(UCameraShake* Shake, bool bImmediately = true);
    virtual void StopAllInstancesOfCameraShake(UClass* ShakeClass, bool bImmediately = true);
    virtual void StopAllCameraShakes(bool bImmediately = true);

    // ---- Actor operations ----
    // The actor's references, then the owner and the view targets: a destroyed target is
    // cleared by the collector, so the next refresh replaces it rather than reading freed memory.
    static void CollectViewTargetReferences(UObject* Object, FReferenceCollector& Collector);
    // Creates the default modifiers.
    void PostInitializeComponents() override;
    bool WantsViewportOnlyTick() const override { return PCOwner != nullptr; }

    // ---- Record ----
    // The owning player controller (set by SetUpForController); not owned.
    AController* PCOwner = nullptr;
    USceneComponent* TransformComponent = nullptr;
    // "Default" leaves the view to the target's own camera; also "Fixed", "ThirdPerson",
    // "FreeCam", "FreeCam_Default", "FirstPerson".
    FName CameraStyle;
    float DefaultFOV = 90.0f;
    // Overrides the cached field of view when above 0.
    float LockedFieldOfView = 0.0f;
    float DefaultOrthoWidth = 512.0f;
    float LockedOrthographicWidth = 0.0f;
    // Exactly the float 0x3faaaa8f (not 4/3).
    float DefaultAspectRatio = 1.33333f;
    FLinearColor FadeColor;
    float FadeOpacity = 0.0f;
    // Zero until colour scaling is first enabled.
    FVector ColorScale = FVector::ZeroVector;
    FVector TargetColorScale = FVector::ZeroVector;
    FVector StartColorScale = FVector::ZeroVector;
    float ColorScaleBlendDuration = 0.0f;
    float ColorScaleBlendStartTime = 0.0f;
    FCameraCacheEntry CameraCache;
    FCameraCacheEntry LastFrameCameraCache;
    FTViewTarget ViewTarget;
    // Target being blended to; Target null when no blend runs.
    FTViewTarget PendingViewTarget;
    float BlendTimeLeft = 0.0f;
    FViewTargetTransitionParams TransitionParams;
    // Ordered by priority; owned (outer: this manager).
    TArray<UCameraModifier*> ModifierList;
    // Modifier classes created when the manager starts.
    TArray<UClass*> DefaultModifiers;
    // The last shake modifier among the default ones.
    UCameraModifier_CameraShake* CachedCameraShakeMod = nullptr;
    // Boom length and pivot offset of the free and third-person styles.
    float FreeCamDistance = 256.0f;
    FVector FreeCamOffset = FVector::ZeroVector;
    // Fade start and end opacity.
    float FadeAlphaStart = 0.0f;
    float FadeAlphaEnd = 0.0f;
    float FadeTime = 0.0f;
    float FadeTimeLeft = 0.0f;

    uint32 bIsOrthographic : 1 = 0;
    uint32 bEnableFading : 1 = 0;
    uint32 bFadeSound : 1 = 0;
    uint32 bColorScaleOn : 1 = 0;
    uint32 bColorScaleBlending : 1 = 0;
    uint32 bViewTargetFromServer : 1 = 0;
    uint32 bUseClientSideCameraUpdates : 1 = 1;
    uint32 bDebugClientCamera : 1 = 0;
    uint32 bSendCameraUpdatePending : 1 = 0;
    uint32 bCameraCutThisFrame : 1 = 0;
    uint32 bKeepFadeAtEnd : 1 = 0;
    uint32 bTimedFade : 1 = 0;
    // Modifiers also run for the Fixed, ThirdPerson, FreeCam and FirstPerson styles.
    uint32 bApplyModifiersToStyles : 1 = 0;
    uint32 bFollowHmdOrientation : 1 = 0;

    // Degrees; the pitch and roll limits are the floats 0xc2b3fae1 and 0x42b3fae1, the yaw
    // maximum 0x43b3ffdf.
    float ViewPitchMin = -89.99f;
    float ViewPitchMax = 89.99f;
    float ViewYawMin = 0.0f;
    float ViewYawMax = 359.999f;
    float ViewRollMin = -89.99f;
    float ViewRollMax = 89.99f;

private:
    bool HasPendingViewTarget() const { return PendingViewTarget.Target != nullptr; }
};

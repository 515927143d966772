// The movement component base: binding and ticking around the updated component, the plane
// constraint, and the shared moves (safe move, penetration resolution, sliding, two walls).
#include "Components/MovementComponent.h"

#include "Actors/Actor.h"
#include "Actors/PhysicsVolume.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "HAL/ConsoleManager.h"
#include "Physics/PhysicsSettings.h"
#include "Math/Rotator.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "World/World.h"

// PhysicsVolumeChanged is registered, though not script-callable, so the named binding made by
// VolumeBinding resolves to it on this class.
IMPLEMENT_OBJECT_CLASS(UMovementComponent, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"bConstrainToPlane", &UMovementComponent::bConstrainToPlane);
    Builder.Property(u"bSnapToPlaneAtStart", &UMovementComponent::bSnapToPlaneAtStart);
    Builder.Property(u"bUpdateOnlyIfRendered", &UMovementComponent::bUpdateOnlyIfRendered);
    Builder.Property(u"bAutoUpdateTickRegistration", &UMovementComponent::bAutoUpdateTickRegistration);
    Builder.Property(u"bAutoRegisterUpdatedComponent", &UMovementComponent::bAutoRegisterUpdatedComponent);
    Builder.Function<&UMovementComponent::PhysicsVolumeChanged>(u"PhysicsVolumeChanged", FNF_None, u"NewVolume");
}

namespace MovementComponentDetail {

// A primitive rendered this recently still counts as seen.
constexpr float RenderedRecentlySeconds = 0.41f;
// Used when a penetrating hit reports no depth of its own.
constexpr float DefaultPenetrationDepth = 0.125f;

// Looked up on every call, so a changed console value applies to the next move; a missing variable
// yields Default.
float ConsoleFloat(const TCHAR* Name, float Default) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable != nullptr ? Variable->GetFloat() : Default;
}

FVector SafeNormal(const FVector& V) { return V.SafeNormal(1e-8f); }

// Example: a primitive last rendered 0.3 s ago counts as seen, one rendered 0.5 s ago does not.
bool RenderedRecently(const UWorld& World, const UPrimitiveComponent& Primitive) {
    return World.TimeSince(Primitive.LastRenderTime) <= RenderedRecentlySeconds;
}

// A binding is this object plus the function name, so the find, add and remove calls in
// SetUpdatedComponent all match the same entry.
FScriptBinding VolumeBinding(const UMovementComponent* Mover) { return FScriptBinding(Mover, FName(u"PhysicsVolumeChanged")); }

// Restores MoveFlags when a penetration fix-up that cleared an option returns.
struct FScopedMoveFlags {
    // The whole flags word is saved and written back on exit, so any other flag changed inside the
    // scope is undone as well.
    FScopedMoveFlags(uint32& InFlags, uint32 Cleared) : Flags(InFlags), Saved(InFlags) { Flags &= ~Cleared; }
    ~FScopedMoveFlags() { Flags = Saved; }
    uint32& Flags;
    uint32 Saved;
};

} // namespace MovementComponentDetail

using namespace MovementComponentDetail;

UMovementComponent::UMovementComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
    // Movers tick before physics; the updated component and the owner actor are made to wait on
    // this tick in SetUpdatedComponent and RegisterComponentTicks.
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
    PrimaryComponentTick.bCanEverTick = true;
    bAutoActivate = true;
    bWantsStartUp = true;
}

void UMovementComponent::RefreshUpdatedPrimitive() {
    // Refreshed wherever UpdatedComponent may change; it is null for a missing or non-primitive
    // component, and InitMoveCollisionParams and ResolvePenetration then do nothing.
    UpdatedPrimitive = UpdatedComponent != nullptr && UpdatedComponent->IsA<UPrimitiveComponent>()
                           ? static_cast<UPrimitiveComponent*>(UpdatedComponent)
                           : nullptr;
}

FVector UMovementComponent::CurrentLocationOfUpdated() const {
    // Components that need a custom location report it through their override.
    return UpdatedComponent->bRequiresCustomLocation ? UpdatedComponent->GetOverrideLocation() : UpdatedComponent->GetComponentLocation();
}

// ---- Life cycle ----

void UMovementComponent::PostLoad() {
    UActorComponent::PostLoad();
    // With the global setting, the normal is taken from the project physics settings as loaded.
    if (PlaneConstraintAxisSetting == EPlaneConstraintAxisSetting::UseGlobalPhysicsSetting)
        PlaneConstraintNormal = PlaneNormalForAxisSetting(PlaneConstraintAxisSetting);
    RefreshUpdatedPrimitive();
}

void UMovementComponent::OnRegister() {
    // bRegisteringNow makes a SetUpdatedComponent during registration skip its physics-volume
    // refresh.
    bRegisteringNow = true;
    RefreshUpdatedPrimitive();
    UActorComponent::OnRegister();
    // Axis settings other than Custom recompute the normal; the normal is normalised either way
    // before the optional snap.
    if (PlaneConstraintAxisSetting != EPlaneConstraintAxisSetting::Custom) SetPlaneConstraintAxisSetting(PlaneConstraintAxisSetting);
    PlaneConstraintNormal = SafeNormal(PlaneConstraintNormal);
    if (bSnapToPlaneAtStart) SnapUpdatedComponentToPlane();
    bRegisteringNow = false;
}

void UMovementComponent::RegisterComponentTicks(bool bRegister) {
    UActorComponent::RegisterComponentTicks(bRegister);
    RefreshTickRegistration();
    AActor* const MyOwner = GetOwner();
    // The owner actor's tick is made to wait on this component's tick, so the actor ticks after
    // its movement has run.
    if (bRegister && PrimaryComponentTick.bCanEverTick && MyOwner != nullptr && MyOwner->PrimaryActorTick.bCanEverTick)
        MyOwner->PrimaryActorTick.AddPrerequisite(this, PrimaryComponentTick);
}

void UMovementComponent::ComponentStartUp() {
    bInitializingNow = true;
    UActorComponent::ComponentStartUp();
    USceneComponent* NewUpdated = UpdatedComponent;
    // An updated component set before start-up is kept; otherwise, with
    // bAutoRegisterUpdatedComponent, the owner's root is bound. bInitializingNow defers the volume
    // refresh as bRegisteringNow does.
    if (NewUpdated == nullptr && bAutoRegisterUpdatedComponent) {
        AActor* const MyOwner = GetOwner();
        NewUpdated = MyOwner != nullptr ? MyOwner->RootComponent : nullptr;
    }
    SetUpdatedComponent(NewUpdated);
    bInitializingNow = false;
}

void UMovementComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    UActorComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    // A pending-kill updated component is released here, which with auto tick registration also
    // turns this tick off.
    if (UpdatedComponent != nullptr && UpdatedComponent->IsPendingKill()) SetUpdatedComponent(nullptr);
}

// ---- Binding ----

void UMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent) {
    // The old component is unbound only when it differs from the new one: its volume updates stop,
    // its volume binding is removed only if it is not pending kill, and the tick prerequisite is
    // removed either way.
    if (UpdatedComponent != nullptr && UpdatedComponent != NewUpdatedComponent) {
        UpdatedComponent->bShouldUpdatePhysicsVolume = false;
        if (!UpdatedComponent->IsPendingKill()) {
            UpdatedComponent->AssignPhysicsVolume(nullptr, true);
            UpdatedComponent->PhysicsVolumeChangedDelegate.RemoveBindingSwap(VolumeBinding(this));
            UpdatedComponent->PhysicsVolumeChangedDelegate.RemoveStaleBindings();
        }
        UpdatedComponent->RemoveTickPrerequisiteComponent(this);
    }

    // A pending-kill component is refused and leaves the mover unbound.
    UpdatedComponent = NewUpdatedComponent != nullptr && !NewUpdatedComponent->IsPendingKill() ? NewUpdatedComponent : nullptr;
    RefreshUpdatedPrimitive();

    if (UpdatedComponent != nullptr) {
        UpdatedComponent->bShouldUpdatePhysicsVolume = true;
        FMulticastScriptDelegate& VolumeChanged = UpdatedComponent->PhysicsVolumeChangedDelegate;
        // FindBinding keeps re-binding the same component from adding a second entry.
        if (VolumeChanged.FindBinding(VolumeBinding(this)) == INDEX_NONE) VolumeChanged.InvocationList.Add(VolumeBinding(this));
        // During registration or start-up the volume refresh is skipped; otherwise it is forced
        // now.
        if (!bRegisteringNow && !bInitializingNow) UpdatedComponent->RefreshPhysicsVolume(true);
        // The updated component always ticks after its mover (the pair is listed once).
        UpdatedComponent->AddTickPrerequisiteComponent(this);
    }

    RefreshTickRegistration();
    if (bSnapToPlaneAtStart) SnapUpdatedComponentToPlane();
}

void UMovementComponent::RefreshTickRegistration() {
    // Only with bAutoUpdateTickRegistration: the tick runs exactly when there is an updated
    // component and bAutoActivate is set.
    if (bAutoUpdateTickRegistration) SetComponentTickEnabled(UpdatedComponent != nullptr && bAutoActivate);
}

bool UMovementComponent::CanSkipMovementUpdate(float) const {
    // Skips without a movable updated component. With bUpdateOnlyIfRendered it also skips without
    // a world or on a dedicated server, and otherwise moves only if the updated primitive or a
    // registered primitive child was rendered within RenderedRecentlySeconds.
    if (UpdatedComponent == nullptr || UpdatedComponent->Mobility != EComponentMobility::Movable) return true;
    if (!bUpdateOnlyIfRendered) return false;
    const UWorld* const MyWorld = GetWorld();
    if (MyWorld == nullptr || MyWorld->GetNetMode() == NM_DedicatedServer) return true;
    if (UpdatedPrimitive != nullptr && RenderedRecently(*MyWorld, *UpdatedPrimitive)) return false;
    TArray<USceneComponent*> Children;
    UpdatedComponent->GetChildrenComponents(true, Children);
    for (USceneComponent* Child : Children) {
        if (Child == nullptr || !Child->IsA<UPrimitiveComponent>()) continue;
        const UPrimitiveComponent* const Primitive = static_cast<UPrimitiveComponent*>(Child);
        if (Primitive->IsRegistered() && RenderedRecently(*MyWorld, *Primitive)) return false;
    }
    return true;
}

APhysicsVolume* UMovementComponent::GetPhysicsVolume() const {
    if (UpdatedComponent != nullptr) return UpdatedComponent->GetPhysicsVolume();
    UWorld* const MyWorld = GetWorld();
    return MyWorld != nullptr ? MyWorld->GetDefaultPhysicsVolume() : nullptr;
}

float UMovementComponent::GetGravityZ() const {
    // Volumes take the world's gravity; none sets its own.
    const UWorld* const MyWorld = GetWorld();
    return MyWorld != nullptr ? MyWorld->GetGravityZ() : 0.0f;
}

bool UMovementComponent::IsInWaterVolume() const {
    const APhysicsVolume* const Volume = GetPhysicsVolume();
    return Volume != nullptr && Volume->bWaterVolume;
}

bool UMovementComponent::IsExceedingMaxSpeed(float MaxSpeed) const {
    // A negative MaxSpeed counts as 0, so any motion exceeds it.
    MaxSpeed = FMath::Max(0.0f, MaxSpeed);
    // The tolerance is on the squared speed.
    return Velocity.SizeSquared() > MaxSpeed * MaxSpeed * 1.01f;
}

void UMovementComponent::StopMovementImmediately() {
    Velocity = FVector::ZeroVector;
    SyncComponentVelocity();
}

void UMovementComponent::SyncComponentVelocity() {
    if (UpdatedComponent != nullptr) UpdatedComponent->ComponentVelocity = Velocity;
}

// ---- Plane constraint ----

void UMovementComponent::SetPlaneConstraintAxisSetting(EPlaneConstraintAxisSetting NewAxisSetting) {
    PlaneConstraintAxisSetting = NewAxisSetting;
    PlaneConstraintNormal = PlaneNormalForAxisSetting(NewAxisSetting);
}

void UMovementComponent::SetPlaneConstraintNormal(FVector PlaneNormal) {
    PlaneConstraintNormal = SafeNormal(PlaneNormal);
    // Setting a normal directly switches to Custom, so OnRegister keeps it.
    PlaneConstraintAxisSetting = EPlaneConstraintAxisSetting::Custom;
}

void UMovementComponent::SetPlaneConstraintFromVectors(FVector Forward, FVector Up) {
    // The axis setting is left as it was, so a later OnRegister with a non-Custom setting replaces
    // this normal.
    PlaneConstraintNormal = SafeNormal(FVector::CrossProduct(Up, Forward));
}

FVector UMovementComponent::PlaneNormalForAxisSetting(EPlaneConstraintAxisSetting AxisSetting) const {
    // Custom returns the current normal; the global setting maps a locked plane to its
    // perpendicular axis, and any other degrees-of-freedom value gives a zero normal, with which
    // ConstrainDirectionToPlane and ConstrainLocationToPlane return their input unchanged.
    switch (AxisSetting) {
    case EPlaneConstraintAxisSetting::Custom: return PlaneConstraintNormal;
    case EPlaneConstraintAxisSetting::X: return FVector(1, 0, 0);
    case EPlaneConstraintAxisSetting::Y: return FVector(0, 1, 0);
    case EPlaneConstraintAxisSetting::Z: return FVector(0, 0, 1);
    case EPlaneConstraintAxisSetting::UseGlobalPhysicsSetting:
        switch (UPhysicsSettings::Get()->DefaultDegreesOfFreedom) {
        case ESettingsDOF::YZPlane: return FVector(1, 0, 0);
        case ESettingsDOF::XZPlane: return FVector(0, 1, 0);
        case ESettingsDOF::XYPlane: return FVector(0, 0, 1);
        default: return FVector::ZeroVector;
        }
    }
    return FVector::ZeroVector;
}

FVector UMovementComponent::ConstrainDirectionToPlane(FVector Direction) const {
    if (!bConstrainToPlane) return Direction;
    // Removes the part along the normal. Example: normal (0,0,1) turns (3,4,5) into (3,4,0).
    return Direction - PlaneConstraintNormal * FVector::DotProduct(Direction, PlaneConstraintNormal);
}

FVector UMovementComponent::ConstrainLocationToPlane(FVector Location) const {
    if (!bConstrainToPlane) return Location;
    // Projects onto the plane through PlaneConstraintOrigin. Example: origin (0,0,10) and normal
    // (0,0,1) move (1,2,15) to (1,2,10).
    return Location - PlaneConstraintNormal * FVector::DotProduct(PlaneConstraintNormal, Location - PlaneConstraintOrigin);
}

FVector UMovementComponent::ConstrainNormalToPlane(FVector Normal) const {
    if (!bConstrainToPlane) return Normal;
    // A normal parallel to the plane normal projects to zero before normalising.
    return SafeNormal(Normal - PlaneConstraintNormal * FVector::DotProduct(Normal, PlaneConstraintNormal));
}

void UMovementComponent::SnapUpdatedComponentToPlane() {
    if (UpdatedComponent == nullptr || !bConstrainToPlane) return;
    UpdatedComponent->SetWorldLocation(ConstrainLocationToPlane(CurrentLocationOfUpdated()));
}

// ---- Moves ----

void UMovementComponent::InitMoveCollisionParams(FTraceQueryParams& OutParams, FTraceResponseParams& OutResponseParams) const {
    if (UpdatedPrimitive != nullptr) UpdatedPrimitive->PrepareSweepQuery(OutParams, OutResponseParams);
}

bool UMovementComponent::MovementOverlapTest(const FVector& Location, const FQuat& RotationQuat, ECollisionChannel Channel,
                                             const FTraceShape& Shape, const AActor* IgnoreActor) const {
    const UWorld* const MyWorld = GetWorld();
    // Without a world, nothing counts as blocking; Block is the default response before the
    // primitive adjusts the params.
    if (MyWorld == nullptr) return false;
    static const FName QueryTag(u"MovementOverlapTest");
    FTraceQueryParams Params(QueryTag, false, IgnoreActor);
    FTraceResponseParams ResponseParams(ECR_Block);
    InitMoveCollisionParams(Params, ResponseParams);
    return MyWorld->OverlapBlockingTest(Location, RotationQuat, Channel, Shape, Params, ResponseParams);
}

bool UMovementComponent::MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit) {
    if (UpdatedComponent == nullptr) return false;
    // Only the translation is constrained to the plane; the rotation and current MoveFlags are
    // passed as given.
    return UpdatedComponent->MoveComponent(ConstrainDirectionToPlane(Delta), NewRotation, bSweep, OutHit, MoveFlags);
}

bool UMovementComponent::MoveUpdatedComponentSafely(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit) {
    // Without a component, OutHit is reset to its own trace ends. A start inside geometry gets one
    // penetration fix-up, and only when that succeeds is the original delta swept once more.
    if (UpdatedComponent == nullptr) {
        OutHit.Init(OutHit.TraceStart, OutHit.TraceEnd);
        return false;
    }
    bool bMoved = MoveUpdatedComponent(Delta, NewRotation, bSweep, &OutHit);
    if (OutHit.bStartPenetrating && UpdatedComponent != nullptr) {
        const FVector Adjustment = ComputePenetrationAdjustment(OutHit);
        if (ResolvePenetration(Adjustment, OutHit, NewRotation)) bMoved = MoveUpdatedComponent(Delta, NewRotation, bSweep, &OutHit);
    }
    return bMoved;
}

FVector UMovementComponent::ComputePenetrationAdjustment(const FHitResult& Hit) const {
    if (!Hit.bStartPenetrating) return FVector::ZeroVector;
    // Example: depth 0.5 with the default pull-back 0.125 pushes 0.625 along the hit normal; a hit
    // with no depth pushes 0.25. The absolute value keeps a negative console setting from pushing
    // inward.
    const float PullBackDistance = FMath::Abs(ConsoleFloat(u"p.PenetrationPullbackDistance", 0.125f));
    const float PenetrationDepth = Hit.PenetrationDepth > 0.0f ? Hit.PenetrationDepth : DefaultPenetrationDepth;
    return ConstrainDirectionToPlane(FVector(Hit.Normal) * (PenetrationDepth + PullBackDistance));
}

// Tries in order: teleporting to the adjusted spot when it is free, sweeping out by the
// adjustment, sweeping by the adjustment plus a second depenetration, and sweeping the adjustment
// together with the original move. The first step reports success whatever the move returns; the
// sweeps report what the move returns. A zero adjustment, or no primitive or owner, returns false
// at once.
bool UMovementComponent::ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation) {
    const FVector Adjustment = ConstrainDirectionToPlane(ProposedAdjustment);
    AActor* const ActorOwner = UpdatedComponent != nullptr ? UpdatedComponent->GetOwner() : nullptr;
    if (Adjustment.IsZero() || UpdatedPrimitive == nullptr || ActorOwner == nullptr) return false;

    // The test shape is inflated by this margin, so a spot only counts as free with room to spare.
    const float Inflation = ConsoleFloat(u"p.PenetrationOverlapCheckInflation", 0.1f);
    const bool bEncroached = MovementOverlapTest(FVector(Hit.TraceStart) + Adjustment, NewRotation, UpdatedPrimitive->GetCollisionObjectType(),
                                                 UpdatedPrimitive->GetCollisionShape(Inflation), ActorOwner);
    if (!bEncroached) {
        // The spot is free: go there at once, whatever the move reports.
        MoveUpdatedComponent(Adjustment, NewRotation, false);
        return true;
    }

    // The sweeps below must be allowed to leave the object they start in.
    FScopedMoveFlags Flags(MoveFlags, EMoveOption::KeepInitialBlockingOverlaps);
    FHitResult SweepHit;
    if (MoveUpdatedComponent(Adjustment, NewRotation, true, &SweepHit)) return true;
    if (SweepHit.bStartPenetrating) {
        const FVector Other = ComputePenetrationAdjustment(SweepHit);
        const FVector Combined = Adjustment + Other;
        // Skipped when the second push equals the first or the two cancel out.
        if (Other != Adjustment && !Combined.IsZero() && MoveUpdatedComponent(Combined, NewRotation, true)) return true;
    }
    // The original move is measured between the hit's trace ends and constrained to the plane.
    const FVector MoveDelta = ConstrainDirectionToPlane(FVector(Hit.TraceEnd) - FVector(Hit.TraceStart));
    if (!MoveDelta.IsZero()) return MoveUpdatedComponent(Adjustment + MoveDelta, NewRotation, true);
    return false;
}

FVector UMovementComponent::ComputeSlideDelta(const FVector& Delta, float Time, const FVector& Normal, const FHitResult&) const {
    const FVector PlaneNormal = bConstrainToPlane ? ConstrainNormalToPlane(Normal) : Normal;
    // Projects Delta onto the hit surface and scales by Time. Example: Delta (10,0,-10), normal
    // (0,0,1) and Time 0.5 give (5,0,0).
    return (Delta - PlaneNormal * FVector::DotProduct(Delta, PlaneNormal)) * Time;
}

// Time is the share of Delta still to apply; the result is the share of the slide delta actually
// covered, clamped to 0..1. A slide that would not go forward along Delta moves nothing and
// returns 0.
float UMovementComponent::SlideAlongHitSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact) {
    if (!Hit.bBlockingHit || UpdatedComponent == nullptr) return 0.0f;
    FVector SlideDelta = ComputeSlideDelta(Delta, Time, Normal, Hit);
    if (FVector::DotProduct(SlideDelta, Delta) <= 0.0f) return 0.0f;

    // Taken once, as a rotator, so both steps turn the component the same way.
    const FRotator Rotation = UpdatedComponent->GetComponentRotation();
    MoveUpdatedComponentSafely(SlideDelta, Rotation.Quaternion(), true, Hit);
    float PercentApplied = Hit.Time;
    if (Hit.bBlockingHit && !Hit.bStartPenetrating) {
        if (bHandleImpact) OnMoveImpact(Hit, PercentApplied * Time, SlideDelta);
        AdjustForTwoWalls(SlideDelta, Hit, Normal);
        const FVector Abs = SlideDelta.GetAbs();
        // The second move is dropped when every axis of the adjusted delta is under 0.001.
        if (Abs.X >= 1e-3f || Abs.Y >= 1e-3f || Abs.Z >= 1e-3f) {
            MoveUpdatedComponentSafely(SlideDelta, Rotation.Quaternion(), true, Hit);
            // Example: the first sweep covers 0.6 and the second 0.5 of what is left, giving 0.6 +
            // 0.5 × 0.4 = 0.8.
            const float SecondPercent = Hit.Time * (1.0f - PercentApplied);
            PercentApplied += SecondPercent;
            if (bHandleImpact && Hit.bBlockingHit) OnMoveImpact(Hit, SecondPercent * Time, SlideDelta);
        }
    }
    return FMath::Clamp(PercentApplied, 0.0f, 1.0f);
}

// Rewrites Delta after a second wall. Crease example: old normal (1,0,0), new hit normal (0,1,0),
// Delta (-5,-5,2) and Hit.Time 0.5 give crease (0,0,-1) and a new delta of (0,0,1), which points
// along Delta and is kept.
void UMovementComponent::AdjustForTwoWalls(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const {
    const FVector HitNormal = Hit.Normal;
    FVector NewDelta;
    if (FVector::DotProduct(OldHitNormal, HitNormal) <= 0.0f) {
        // A corner of 90 degrees or less: run along the crease.
        const FVector Crease = SafeNormal(FVector::CrossProduct(HitNormal, OldHitNormal));
        NewDelta = Crease * FVector::DotProduct(Delta, Crease) * (1.0f - Hit.Time);
        if (FVector::DotProduct(NewDelta, Delta) < 0.0f) NewDelta = NewDelta * -1.0f;
    } else {
        NewDelta = ComputeSlideDelta(Delta, 1.0f - Hit.Time, HitNormal, Hit);
        // A slide that would run back against Delta stops the move.
        if (FVector::DotProduct(NewDelta, Delta) <= 0.0f) {
            NewDelta = FVector::ZeroVector;
        } else if (FMath::Abs(FVector::DotProduct(HitNormal, OldHitNormal) - 1.0f) < 1e-4f) {
            // The same wall again: step off it so the next sweep does not start touching it.
            NewDelta += HitNormal * 0.01f;
        }
    }
    Delta = NewDelta;
}

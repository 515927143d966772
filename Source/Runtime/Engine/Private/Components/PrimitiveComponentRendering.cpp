// The primitive component as a rendered and simulated object: render and physics state, render
// settings, the post-physics tick record.
#include "Components/PrimitiveComponent.h"

#include "Actors/Actor.h"
#include "Physics/BodySetup.h"
#include "World/World.h"

#include <cmath>

// ---- Post-physics tick ----

FPrimitiveComponentPostPhysicsTickFunction::FPrimitiveComponentPostPhysicsTickFunction() {
    TickGroup = TG_PostPhysics;
    bCanEverTick = false;
    bStartWithTickEnabled = true;
}

void FPrimitiveComponentPostPhysicsTickFunction::ExecuteTick(float, ELevelTick TickType, int32, const FTaskGraphEventRef&) {
    if (TickType != LEVELTICK_All || Target == nullptr || Target->HasAnyFlags(EObjectFlags(RF_PendingKill | RF_Unreachable))) return;
    Target->PostPhysicsTick(*this);
}

FString FPrimitiveComponentPostPhysicsTickFunction::DiagnosticMessage() {
    const FString Name = Target != nullptr ? Target->GetClassAndPathName() : FString(u"None");
    return Name + u"[UPrimitiveComponent::PostPhysicsTick]";
}

void UPrimitiveComponent::RegisterComponentTicks(bool bRegister) {
    USceneComponent::RegisterComponentTicks(bRegister);
    if (bRegister) {
        if (SetupComponentTickFunction(PostPhysicsComponentTick)) {
            PostPhysicsComponentTick.Target = this;
            if (PrimaryComponentTick.bCanEverTick) PostPhysicsComponentTick.AddPrerequisite(this, PrimaryComponentTick);
            if (AActor* Owner = GetOwner()) PostPhysicsComponentTick.AddPrerequisite(Owner, Owner->PrimaryActorTick);
        }
    } else if (PostPhysicsComponentTick.IsTickFunctionRegistered()) {
        PostPhysicsComponentTick.UnRegisterTickFunction();
    }
}

// ---- Registration, render and physics state ----

void UPrimitiveComponent::OnRegister() {
    USceneComponent::OnRegister();
    // Streaming-manager and navigation-system registration come with those systems.
    bNavigationRelevanceCached = bCanEverAffectNavigation ? IsNavigationRelevant() : false;
}

void UPrimitiveComponent::CreateRenderState_Concurrent() {
    if (CachedMaxDrawDistance == 0.0f && LDMaxDrawDistance > 0.0f) CachedMaxDrawDistance = LDMaxDrawDistance;
    USceneComponent::CreateRenderState_Concurrent();
    // Adding the primitive to the world's render scene (which builds its proxy through
    // CreateSceneProxy) follows once the render scene takes primitives.
}

void UPrimitiveComponent::CreatePhysicsState() {
    USceneComponent::CreatePhysicsState();
    if (BodyInstance.HasPhysicsBody()) return;
    UBodySetup* const Setup = GetBodySetup();
    const FVector Scale = ComponentToWorld.GetScale3D();
    // A body flattened on an axis has no volume to collide with.
    if (Setup == nullptr || std::fabs(Scale.X * Scale.Y * Scale.Z) < 1e-8f) return;
    UWorld* const World = GetWorld();
    BodyInstance.InitBody(Setup, ComponentToWorld, this, World != nullptr ? World->PhysicsScene : nullptr);
}

void UPrimitiveComponent::DestroyPhysicsState() {
    // Welded bodies stay separate actors (nothing welds yet), so there is nothing to unweld.
    if (BodyInstance.HasPhysicsBody()) BodyInstance.TermBody();
    USceneComponent::DestroyPhysicsState();
}

void UPrimitiveComponent::OnWorldTransformChanged(bool bSkipPhysicsMove) {
    if (!bPhysicsStateCreated || bSkipPhysicsMove || !BodyInstance.HasPhysicsBody()) return;
    BodyInstance.SetBodyTransform(ComponentToWorld, false);
}

bool UPrimitiveComponent::IsSimulatingPhysics(FName) const { return BodyInstance.IsSimulatingPhysics(); }

// ---- Render settings ----

namespace PrimitiveRenderingDetail {
// Stores the new value and flags the render state dirty when it changed.
template <typename TSetter>
void SetRenderFlag(UPrimitiveComponent& Component, bool bCurrent, bool bNew, TSetter Store) {
    if (bCurrent == bNew) return;
    Store();
    Component.FlagRenderStateDirty();
}
} // namespace PrimitiveRenderingDetail

using PrimitiveRenderingDetail::SetRenderFlag;

void UPrimitiveComponent::SetCastShadow(bool bValue) { SetRenderFlag(*this, CastShadow, bValue, [&] { CastShadow = bValue; }); }
void UPrimitiveComponent::SetOnlyOwnerSee(bool bValue) { SetRenderFlag(*this, bOnlyOwnerSee, bValue, [&] { bOnlyOwnerSee = bValue; }); }
void UPrimitiveComponent::SetOwnerNoSee(bool bValue) { SetRenderFlag(*this, bOwnerNoSee, bValue, [&] { bOwnerNoSee = bValue; }); }
void UPrimitiveComponent::SetRenderCustomDepth(bool bValue) {
    SetRenderFlag(*this, bRenderCustomDepth, bValue, [&] { bRenderCustomDepth = bValue; });
}
void UPrimitiveComponent::SetRenderInMainPass(bool bValue) {
    SetRenderFlag(*this, bRenderInMainPass, bValue, [&] { bRenderInMainPass = bValue; });
}

void UPrimitiveComponent::SetTranslucentSortPriority(int32 NewTranslucentSortPriority) {
    if (NewTranslucentSortPriority == TranslucencySortPriority) return;
    TranslucencySortPriority = NewTranslucentSortPriority;
    FlagRenderStateDirty();
}

void UPrimitiveComponent::SetDepthPriorityGroup(ESceneDepthPriorityGroup NewDepthPriorityGroup) {
    if (NewDepthPriorityGroup == DepthPriorityGroup) return;
    DepthPriorityGroup = NewDepthPriorityGroup;
    FlagRenderStateDirty();
}

void UPrimitiveComponent::SetCullDistance(float NewCullDistance) {
    if (!(NewCullDistance > 0.0f)) return;
    LDMaxDrawDistance = NewCullDistance;
    if (NewCullDistance < CachedMaxDrawDistance && std::fabs(NewCullDistance - CachedMaxDrawDistance) >= 1e-8f) {
        CachedMaxDrawDistance = NewCullDistance;
        FlagRenderStateDirty();
    }
}

void UPrimitiveComponent::SetCachedMaxDrawDistance(float NewCachedMaxDrawDistance) {
    if (std::fabs(NewCachedMaxDrawDistance - CachedMaxDrawDistance) < 1e-8f) return;
    CachedMaxDrawDistance = NewCachedMaxDrawDistance;
    FlagRenderStateDirty();
}

void UPrimitiveComponent::InvalidateLightingCache(bool bInvalidateBuildEnqueuedLighting) {
    bHasCachedStaticLighting = false;
    if (bInvalidateBuildEnqueuedLighting) {
        bStaticLightingBuildEnqueued = false;
        VisibilityId = -1;
    } else if (!bStaticLightingBuildEnqueued) {
        VisibilityId = -1;
    }
}

// ---- Loading and characters ----

bool UPrimitiveComponent::NeedsLoadForServer() const { return IsCollisionEnabled() || AlwaysLoadOnServer; }

bool UPrimitiveComponent::CanCharacterStepUp(APawn* Pawn) const {
    (void)Pawn;
    if (CanCharacterStepUpOn == ECB_Yes) return true;
    // The owner's can-be-base answer for the pawn comes with pawns; without it an owner-decided
    // step counts as refused.
    return false;
}

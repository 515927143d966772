// What scripts and the network see of a scene component: visibility and its propagation down the
// attachment tree, the absolute flags, and the bracket around a network update that re-attaches
// the component when its parent or socket arrived changed.
#include "Components/SceneComponent.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"

#include <utility>

namespace {
// Visits every descendant of Root without recursion (deep trees would otherwise cost a stack
// frame per level), last child first. Visit answers nothing; the children of every visited
// component are visited too.
template <typename TVisit>
void ForEachDescendant(const USceneComponent* Root, TVisit&& Visit) {
    TArray<USceneComponent*> WorkList;
    WorkList.Reserve(24);
    WorkList.Append(Root->AttachChildren);
    while (WorkList.Num() > 0) {
        USceneComponent* Current = WorkList.Pop();
        if (!Current) continue;
        WorkList.Append(Current->AttachChildren);
        Visit(Current);
    }
}
} // namespace

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren) {
    if (bNewVisibility != bool(bVisible)) {
        bVisible = bNewVisibility;
        FlagRenderStateDirty();
    }
    if (!bPropagateToChildren || AttachChildren.Num() == 0) return;
    ForEachDescendant(this, [bNewVisibility](USceneComponent* Child) { Child->SetVisibility(bNewVisibility, false); });
}

void USceneComponent::SetHiddenInGame(bool NewHidden, bool bPropagateToChildren) {
    if (NewHidden != bool(bHiddenInGame)) {
        bHiddenInGame = NewHidden;
        FlagRenderStateDirty();
    }
    if (!bPropagateToChildren || AttachChildren.Num() == 0) return;
    // Only drawn components have a use for the flag; the rest only pass it on.
    ForEachDescendant(this, [NewHidden](USceneComponent* Child) {
        if (Child->IsA(UPrimitiveComponent::StaticClass())) Child->SetHiddenInGame(NewHidden, false);
    });
}

void USceneComponent::SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale) {
    bAbsoluteLocation = bNewAbsoluteLocation;
    bAbsoluteRotation = bNewAbsoluteRotation;
    bAbsoluteScale = bNewAbsoluteScale;
    UpdateComponentToWorld(false);
}

// ---- Network update ----

void USceneComponent::OnRep_Visibility(bool OldValue) {
    const bool bReceived = bVisible;
    bVisible = OldValue;
    SetVisibility(bReceived, false);
}

void USceneComponent::PreNetReceive() {
    PreReceiveAttachParent = AttachParent;
    PreReceiveAttachSocketName = AttachSocketName;
}

void USceneComponent::PostNetReceive() {
    AActor* OwnerActor = GetOwner();
    USceneComponent* OwnerRoot = OwnerActor ? OwnerActor->RootComponent : nullptr;
    bool bReattach = false;
    if (!AttachParent && OwnerRoot != this) {
        // A component that is not its actor's root always hangs somewhere: by default on the root.
        AttachParent = OwnerRoot;
        bReattach = true;
    } else {
        bReattach = AttachParent != PreReceiveAttachParent || AttachSocketName != PreReceiveAttachSocketName;
    }
    if (bReattach) {
        // The live members must name the old attachment again: detaching from it reads them.
        std::swap(AttachParent, PreReceiveAttachParent);
        std::swap(AttachSocketName, PreReceiveAttachSocketName);
        AttachTo(PreReceiveAttachParent, PreReceiveAttachSocketName, EAttachLocation::KeepRelativeOffset, false);
    }
    if (bReplicatedTransformPending) {
        // The physics body follows through its own replication; moving it here would fight that.
        UpdateComponentToWorldFromParent(AttachParent, true, RelativeRotation.Quaternion());
        bReplicatedTransformPending = 0;
    }
}

// The scene component's world transform, its propagation down the attachment tree, and
// attachment and detachment. Moves, movement scopes and physics volumes are in
// SceneComponentMovement.cpp.
#include "Components/SceneComponent.h"
#include "Components/SceneComponentMath.h"

#include "Actors/Actor.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Exposes these members to reflection by name. The flags go through FW_BIT_FIELD because C++
// cannot form a member pointer to a bit field.
IMPLEMENT_OBJECT_CLASS(USceneComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"AttachParent", &USceneComponent::AttachParent);
    Builder.Property(u"AttachChildren", &USceneComponent::AttachChildren);
    Builder.Property(u"AttachSocketName", &USceneComponent::AttachSocketName);
    Builder.Property(u"RelativeLocation", &USceneComponent::RelativeLocation);
    Builder.Property(u"RelativeRotation", &USceneComponent::RelativeRotation);
    Builder.Property(u"RelativeScale3D", &USceneComponent::RelativeScale3D);
    Builder.Property(u"bRequiresCustomLocation", FW_BIT_FIELD(USceneComponent, bRequiresCustomLocation));
    Builder.Property(u"bAbsoluteLocation", FW_BIT_FIELD(USceneComponent, bAbsoluteLocation));
    Builder.Property(u"bAbsoluteTranslation", FW_BIT_FIELD(USceneComponent, bAbsoluteTranslation));
    Builder.Property(u"bAbsoluteRotation", FW_BIT_FIELD(USceneComponent, bAbsoluteRotation));
    Builder.Property(u"bAbsoluteScale", FW_BIT_FIELD(USceneComponent, bAbsoluteScale));
    Builder.Property(u"bVisible", FW_BIT_FIELD(USceneComponent, bVisible));
    Builder.Property(u"bHiddenInGame", FW_BIT_FIELD(USceneComponent, bHiddenInGame));
    Builder.Property(u"bShouldUpdatePhysicsVolume", FW_BIT_FIELD(USceneComponent, bShouldUpdatePhysicsVolume));
    Builder.Property(u"bBoundsChangeTriggersStreamingDataRebuild", FW_BIT_FIELD(USceneComponent, bBoundsChangeTriggersStreamingDataRebuild));
    Builder.Property(u"bUseAttachParentBound", FW_BIT_FIELD(USceneComponent, bUseAttachParentBound));
    Builder.Property(u"bWorldToComponentUpdated", FW_BIT_FIELD(USceneComponent, bWorldToComponentUpdated));
}

using namespace SceneComponentMath;

namespace {

// Localized text is keyed under the "SceneComponent" namespace. Source is the fallback wording and
// Key identifies it.
FText SceneComponentText(const TCHAR* Key, const TCHAR* Source) {
    return FText::CreateLocalizedLiteral(Source, u"SceneComponent", Key);
}

// Warnings go to the "PIE" message log rather than failing the call.
void WarnOnPlayLog(const FText& Message) {
    FMessageLog Log(FName(u"PIE"));
    Log.Warning(Message);
}

FText PathText(const UObject* Object) { return FText::FromString(Object->GetPathString()); }

} // namespace

USceneComponent::USceneComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
    bAutoActivate = false;
}

void USceneComponent::BeginDestroy() {
    // The listeners are cleared before base teardown, so no physics-volume change can reach them
    // while the component is being destroyed.
    PhysicsVolumeChangedDelegate.InvocationList.Empty();
    UActorComponent::BeginDestroy();
}

namespace {

// Whether walking up AttachParent from Start never ends. Attaching refuses cycles, but stored
// attachments are only pointers and may form one; two walkers at different speeds meet on it.
bool IsAttachChainCyclic(const USceneComponent* Start) {
    // Example: A's parent is B and B's parent is A. In the first step Slow becomes B and Fast
    // becomes A. In the second step both are A, so the function returns true. A chain that ends
    // gives Fast, or Fast's parent, a null value and the loop stops.
    const USceneComponent* Slow = Start;
    const USceneComponent* Fast = Start;
    while (Fast && Fast->AttachParent) {
        Slow = Slow->AttachParent;
        Fast = Fast->AttachParent->AttachParent;
        if (Slow == Fast) return true;
    }
    return false;
}

} // namespace

// The order matters. The loop is broken first, then AttachTo lists this component in its parent.
// Base registration runs next, and only then is the world transform computed from the now
// consistent parent.
void USceneComponent::OnRegister() {
    // A stored attachment names only the parent; registration puts the child into its list. A
    // stored chain that loops would make every upward walk endless, so this component leaves it.
    if (IsAttachChainCyclic(this)) {
        WarnOnPlayLog(FText::Format(
            SceneComponentText(u"AttachCycleWarning", u"AttachTo: '{0}' already attached to '{1}', would form cycle. Aborting."),
            PathText(AttachParent), PathText(this)));
        AttachParent = nullptr;
        AttachSocketName = FName();
    }
    // A null parent makes AttachTo return at once. A child whose parent pointer is set but which
    // is missing from that parent's list passes the early-out and gets listed.
    AttachTo(AttachParent, AttachSocketName, EAttachLocation::KeepRelativeOffset, false);
    UActorComponent::OnRegister();
    UpdateComponentToWorld(false);
}

// Packages at or below this version kept the location in the translation members. Newer packages
// return unchanged.
void USceneComponent::ApplyLoadFixups(int32 PackageFileVersion) {
    if (PackageFileVersion > 217) return;
    RelativeLocation = RelativeTranslation;
    bAbsoluteLocation = bAbsoluteTranslation;
}

void USceneComponent::OnInterpolatedPropertyChanged(FName PropertyName) {
    // Scale is the only interpolated property that forces a recompute here.
    if (PropertyName == FName(u"RelativeScale3D")) UpdateComponentToWorld();
}

// ---- World transform ----

void USceneComponent::UpdateComponentToWorld(bool bSkipPhysicsMove) {
    // The cached quaternion avoids a rotator conversion when the relative rotation has not
    // changed.
    UpdateComponentToWorldFromParent(AttachParent, bSkipPhysicsMove, GetRelativeRotationQuat());
}

void USceneComponent::UpdateComponentToWorldFromParent(USceneComponent* Parent, bool bSkipPhysicsMove, const FQuat& RelativeRotationQuat) {
    // A stale parent is brought up to date first, recursively up the chain. Its update walks its
    // children, which usually refreshes this component as well.
    if (Parent && !Parent->bWorldToComponentUpdated) {
        Parent->UpdateComponentToWorldFromParent(Parent->AttachParent, false, Parent->GetRelativeRotationQuat());
        // The parent's update reaches its children, this one among them.
        if (bWorldToComponentUpdated) return;
    }
    // The flag is set before any child is visited, so a child's update finds this parent fresh and
    // does not climb back up.
    bWorldToComponentUpdated = true;

    FTransform NewTransform = ComputeNewComponentToWorld(FTransform(RelativeRotationQuat, RelativeLocation, RelativeScale3D), Parent);
    // The composed rotation is renormalised. A near-zero quaternion becomes the identity instead
    // of being divided by nearly nothing.
    NewTransform.SetRotation(NormalizedOrIdentity(NewTransform.GetRotation()));

    // Changes smaller than SMALL_NUMBER are not propagated as moves. Even then, bounds, children
    // and render state are refreshed, because a child's own relative transform may have changed.
    if (!TransformsEqual(ComponentToWorld, NewTransform, SMALL_NUMBER)) {
        ComponentToWorld = NewTransform;
        PushTransformChange(true, bSkipPhysicsMove);
    } else if (!IsDeferringMoves()) {
        RefreshBounds();
        UpdateChildTransforms();
        FlagRenderTransformDirty();
    }
}

FTransform USceneComponent::ComputeNewComponentToWorld(const FTransform& RelativeTransform, const USceneComponent* Parent) const {
    // A null Parent argument falls back to the attach parent. With no parent at all, the relative
    // transform is the world transform.
    if (!Parent) Parent = AttachParent;
    if (!Parent) return RelativeTransform;
    return ComposeUnderParent(RelativeTransform, Parent->GetSocketTransform(AttachSocketName, RTS_World), bAbsoluteLocation,
                              bAbsoluteRotation, bAbsoluteScale);
}

void USceneComponent::UpdateChildTransforms() {
    // By index: a child's update may not change this list, but a null entry must be passed over.
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index) {
        if (USceneComponent* Child = AttachChildren[Index]) {
            // Each child composes against its own attach parent, which is this component, with its
            // cached relative rotation.
            Child->UpdateComponentToWorldFromParent(Child->AttachParent, false, Child->GetRelativeRotationQuat());
        }
    }
}

void USceneComponent::PushTransformChange(bool bTransformChanged, bool bSkipPhysicsMove) {
    // While a movement scope defers, nothing is told. CloseMovementScope calls this again once the
    // outermost scope ends.
    if (IsDeferringMoves()) return;
    // Bounds are refreshed before the children update, so a child using bUseAttachParentBound
    // copies this component's new bounds.
    RefreshBounds();
    if (!bTransformChanged) {
        UpdateChildTransforms();
        FlagRenderTransformDirty();
        return;
    }
    // The order of notification is physics, render state, children, navigation, then replication
    // of the owner's attachment.
    OnWorldTransformChanged(bSkipPhysicsMove);
    FlagRenderTransformDirty();
    UpdateChildTransforms();
    RefreshNavigationData();
    // Only the root component of an owner with authority triggers the replication refresh.
    if (Owner && Owner->HasAuthority() && Owner->RootComponent == this) RefreshOwnerAttachmentReplication();
}

void USceneComponent::RefreshOwnerAttachmentReplication() {}

void USceneComponent::RefreshBounds() {
    // The bounds come either from the parent's last computed bounds or from this component's own
    // shape at its world transform.
    Bounds = bUseAttachParentBound && AttachParent ? AttachParent->Bounds : ComputeBounds(ComponentToWorld);
}

FBoxSphereBounds USceneComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // A plain scene component is a point: zero extent and zero radius at its world location.
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector::ZeroVector, 0.0f);
}

void USceneComponent::ComputeBoundingCylinder(float& OutRadius, float& OutHalfHeight) const {
    // The radius covers the box's X and Y extents. An extent of (3,4,10) gives a radius of 5 and a
    // half height of 10.
    OutRadius = FMath::Sqrt(Bounds.BoxExtent.X * Bounds.BoxExtent.X + Bounds.BoxExtent.Y * Bounds.BoxExtent.Y);
    OutHalfHeight = Bounds.BoxExtent.Z;
}

FQuat USceneComponent::GetRelativeRotationQuat() const {
    // The quaternion is converted again only when the rotator differs from the one last converted.
    // Repeated reads of an unchanged rotation cost one comparison.
    if (!(RelativeRotation == CachedRelativeRotator)) {
        CachedRelativeRotator = RelativeRotation;
        CachedRelativeQuat = RelativeRotation.Quaternion();
    }
    return CachedRelativeQuat;
}

void USceneComponent::SetRelativeRotationCached(const FRotator& Rotation, const FQuat& Quat) {
    // Both cache members are written together, so the caller's exact quaternion is returned later
    // instead of a rotator round trip that may differ slightly.
    RelativeRotation = Rotation;
    CachedRelativeRotator = Rotation;
    CachedRelativeQuat = Quat;
}

FTransform USceneComponent::GetRelativeTransform() const {
    return FTransform(GetRelativeRotationQuat(), RelativeLocation, RelativeScale3D);
}

FVector USceneComponent::GetForwardVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector(1.0f, 0.0f, 0.0f)); }
FVector USceneComponent::GetRightVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector(0.0f, 1.0f, 0.0f)); }
FVector USceneComponent::GetUpVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector(0.0f, 0.0f, 1.0f)); }

FTransform USceneComponent::GetSocketTransform(FName, ERelativeTransformSpace TransformSpace) const {
    // The socket name is ignored here. RTS_Actor is relative to the owner's transform, or to the
    // identity when there is no owner. RTS_World and every other space return the world transform.
    switch (TransformSpace) {
    case RTS_Actor:
        return ComponentToWorld.GetRelativeTransform(Owner ? Owner->GetTransform() : FTransform::Identity);
    case RTS_Component:
        return FTransform::Identity;
    default:
        return ComponentToWorld;
    }
}

FVector USceneComponent::GetSocketLocation(FName SocketName) const { return GetSocketTransform(SocketName, RTS_World).GetTranslation(); }
FRotator USceneComponent::GetSocketRotation(FName SocketName) const { return GetSocketTransform(SocketName, RTS_World).GetRotation().Rotator(); }
FQuat USceneComponent::GetSocketQuaternion(FName SocketName) const { return GetSocketTransform(SocketName, RTS_World).GetRotation(); }

TArray<FName> USceneComponent::GetAllSocketNames() const {
    // The names are returned in the order ListSupportedSockets gives them.
    TArray<FComponentSocketDescription> Sockets;
    ListSupportedSockets(Sockets);
    TArray<FName> Names;
    for (const FComponentSocketDescription& Socket : Sockets) Names.Add(Socket.Name);
    return Names;
}

// ---- Attachment ----

namespace {

// Welding moves a child's physics shapes into the rigid body of its nearest simulated ancestor.
// Bodies cannot be welded yet, so a body always stays its own physics actor and these do nothing.
void WeldToParent(USceneComponent*, FName) {}
void UnweldFromParent(USceneComponent*) {}
// Whether the component has a body instance (welded bodies included) to weld.
bool HasBodyToWeld(const USceneComponent*) { return false; }

} // namespace

// The checks run in this order: null parent, already attached, self, cycle, the parent's veto,
// static under a movable parent, then template against instance. Only the self, cycle and static
// cases log a warning; the others return silently.
void USceneComponent::AttachTo(USceneComponent* Parent, FName SocketName, EAttachLocation::Type AttachType, bool bWeldSimulatedBodies) {
    if (!Parent) return;
    // Reattaching to the same parent and socket is a no-op only while the parent's list really
    // holds this component.
    if (Parent == AttachParent && SocketName == AttachSocketName && Parent->AttachChildren.Contains(this)) return;
    if (Parent == this) {
        WarnOnPlayLog(FText::Format(SceneComponentText(u"AttachToSelfWarning", u"AttachTo: '{0}' cannot be attached to itself. Aborting."),
                                    PathText(this)));
        return;
    }
    // This refuses making a component a child of one of its own descendants, which would loop the
    // chain.
    if (Parent->IsDescendantOf(this)) {
        WarnOnPlayLog(FText::Format(
            SceneComponentText(u"AttachCycleWarning", u"AttachTo: '{0}' already attached to '{1}', would form cycle. Aborting."),
            PathText(Parent), PathText(this)));
        return;
    }
    if (!Parent->AcceptsChild(this, SocketName)) return;
    const bool bInConstructionScript = Owner && Owner->bInUserConstructionScript;
    // During the owner's construction script a static component may still go under a movable one.
    if (!bInConstructionScript && Mobility == EComponentMobility::Static && Parent->Mobility != EComponentMobility::Static) {
        WarnOnPlayLog(FText::Format(SceneComponentText(u"NoStaticToDynamicWarning",
                                                       u"AttachTo: '{0}' is not static {1}, cannot attach '{2}' which is static to it. Aborting."),
                                    PathText(Parent), FText::GetEmpty(), PathText(this)));
        return;
    }
    // Templates and instances never attach to each other. The call returns without a warning.
    if (IsTemplate() != Parent->IsTemplate()) return;

    // The old list position is remembered so that reattaching to the same parent keeps the sibling
    // order.
    const int32 LastIndex = Parent->AttachChildren.Find(this);
    const bool bSavedDetaching = bDetachingForAttach;
    // The flag tells DetachFromParent to skip its overlap update, because this function runs one
    // at the end. It is saved and restored because attaches can nest.
    bDetachingForAttach = true;
    DetachFromParent(AttachType == EAttachLocation::KeepWorldPosition, true);
    bDetachingForAttach = bSavedDetaching;

    UWorld* CurrentWorld = GetWorld();
    // In a game world, a simulated body that is not being welded is not attached. It is only
    // placed where the parent would put it, and keeps that transform as its absolute relative
    // members.
    if (IsSimulatingPhysics() && !bWeldSimulatedBodies && CurrentWorld && CurrentWorld->IsGameWorld()) {
        // A simulated body is not carried by a parent: it is only placed relative to it.
        if (AttachType == EAttachLocation::KeepWorldPosition) return;
        // The world transform is computed as if under Parent. With no attach parent left after the
        // detach, the world parts become the relative members.
        UpdateComponentToWorldFromParent(Parent, false, GetRelativeRotationQuat());
        RelativeLocation = ComponentToWorld.GetTranslation();
        RelativeRotation = ComponentToWorld.GetRotation().Rotator();
        RelativeScale3D = ComponentToWorld.GetScale3D();
        return;
    }

    // The child must tick after its parent so that it reads the parent's transform for this frame.
    AddTickPrerequisiteComponent(Parent);
    AttachSocketName = SocketName;
    AttachParent = Parent;
    OnAttachParentChanged();
    if (LastIndex != INDEX_NONE) {
        // Min clamps for the entry the detach removed. Example: at index 2 of three children, the
        // list shrinks to two, and insertion at 2 restores the same place.
        Parent->AttachChildren.Insert(this, FMath::Min(LastIndex, Parent->AttachChildren.Num()));
    } else {
        Parent->AttachChildren.Add(this);
    }

    switch (AttachType) {
    // The relative members are derived from the current world transform under the socket, and
    // absolute parts keep their world value. Example: a parent at (100,0,0) with no rotation and
    // unit scale, and a child at (150,0,0), give a relative location of (50,0,0).
    case EAttachLocation::KeepWorldPosition: {
        const FTransform Relative = ComponentToWorld.GetRelativeTransform(Parent->GetSocketTransform(SocketName, RTS_World));
        RelativeLocation = bAbsoluteLocation ? ComponentToWorld.GetTranslation() : Relative.GetTranslation();
        RelativeRotation = (bAbsoluteRotation ? ComponentToWorld.GetRotation() : Relative.GetRotation()).Rotator();
        RelativeScale3D = bAbsoluteScale ? ComponentToWorld.GetScale3D() : Relative.GetScale3D();
        break;
    }
    // The component jumps onto the socket but keeps its world scale, expressed relative to the
    // socket.
    case EAttachLocation::SnapToTarget:
        RelativeLocation = FVector::ZeroVector;
        RelativeRotation = FRotator();
        RelativeScale3D = bAbsoluteScale ? ComponentToWorld.GetScale3D()
                                         : ComponentToWorld.GetRelativeTransform(Parent->GetSocketTransform(SocketName, RTS_World)).GetScale3D();
        break;
    // Unit relative scale, so the component takes on the socket's scale as well.
    case EAttachLocation::SnapToTargetIncludingScale:
        RelativeLocation = FVector::ZeroVector;
        RelativeRotation = FRotator();
        RelativeScale3D = FVector(1.0f, 1.0f, 1.0f);
        break;
    default:
        break;
    }

    Parent->OnChildAdded(this);
    UpdateComponentToWorld(false);
    // With welding still a no-op, this line currently changes nothing.
    if (bWeldSimulatedBodies && HasBodyToWeld(this)) WeldToParent(this, AttachSocketName);
    if (bRegistered) UpdateOverlaps(nullptr, true, nullptr);
}

void USceneComponent::SnapTo(USceneComponent* Parent, FName SocketName) {
    AttachTo(Parent, SocketName, EAttachLocation::SnapToTarget, false);
}

void USceneComponent::DetachFromParent(bool bMaintainWorldPosition, bool bCallModify) {
    USceneComponent* Parent = AttachParent;
    // Without a parent there is nothing to detach, and the transform is not touched.
    if (!Parent) return;
    UnweldFromParent(this);
    if (bCallModify) {
        // Both objects are saved to the transaction before either is changed, so an undo restores
        // the link on both sides.
        SaveToTransaction();
        Parent->SaveToTransaction();
    }
    RemoveTickPrerequisiteComponent(Parent);
    Parent->AttachChildren.Remove(this);
    Parent->OnChildRemoved(this);
    AttachParent = nullptr;
    AttachSocketName = FName();
    OnAttachParentChanged();
    // With no parent, the relative members equal the world transform, so the current world pose is
    // kept.
    if (bMaintainWorldPosition) {
        RelativeLocation = ComponentToWorld.GetTranslation();
        RelativeRotation = ComponentToWorld.GetRotation().Rotator();
        RelativeScale3D = ComponentToWorld.GetScale3D();
    }
    UpdateComponentToWorld(false);
    // When the detach is part of AttachTo, the overlap update is left to AttachTo's own call at
    // its end.
    if (bRegistered && !bDetachingForAttach) UpdateOverlaps(nullptr, true, nullptr);
}

bool USceneComponent::IsDescendantOf(const USceneComponent* Component) const {
    // A null component gives false. A component is not its own descendant, because the walk starts
    // at its parent.
    if (!Component) return false;
    for (const USceneComponent* Parent = AttachParent; Parent; Parent = Parent->AttachParent) {
        if (Parent == Component) return true;
    }
    return false;
}

USceneComponent* USceneComponent::GetAttachmentRootComponent() const {
    const USceneComponent* Top = this;
    while (Top->AttachParent) Top = Top->AttachParent;
    return const_cast<USceneComponent*>(Top);
}

AActor* USceneComponent::GetRootAttachmentOwner() const { return GetAttachmentRootComponent()->GetOwner(); }

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& OutParents) const {
    OutParents.Reset();
    for (USceneComponent* Parent = AttachParent; Parent; Parent = Parent->AttachParent) OutParents.Add(Parent);
}

namespace {

void AppendDescendants(const USceneComponent& Node, TArray<USceneComponent*>& Out) {
    // Each node's direct children are added as one block before any of their descendants, and null
    // children are skipped. Indices are used because Out grows during the recursion.
    const int32 First = Out.Num();
    for (USceneComponent* Child : Node.AttachChildren) {
        if (Child) Out.Add(Child);
    }
    const int32 End = Out.Num();
    for (int32 Index = First; Index < End; ++Index) AppendDescendants(*Out[Index], Out);
}

} // namespace

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& OutChildren) const {
    OutChildren.Reset();
    if (!bIncludeAllDescendants) {
        // The direct children are copied as stored, null entries included, unlike the descendant
        // walk.
        OutChildren = AttachChildren;
        return;
    }
    AppendDescendants(*this, OutChildren);
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const {
    // An index out of range returns null rather than asserting.
    return ChildIndex >= 0 && ChildIndex < AttachChildren.Num() ? AttachChildren[ChildIndex] : nullptr;
}


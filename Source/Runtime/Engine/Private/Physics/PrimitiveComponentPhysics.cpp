// What a primitive component does with its body beyond collision: mass, forces at a location,
// the simulation switch, and welding its body into the body of the attachment chain above it so
// that the whole chain simulates as one rigid body.
#include "Components/PrimitiveComponent.h"

#include "Logging/LogMacros.h"
#include "Physics/BodySetup.h"
#include "PhysXConversions.h"

DEFINE_LOG_CATEGORY_STATIC(LogPrimitivePhysics, Log, All);

float UPrimitiveComponent::GetMass(FName BoneName) {
    FBodyInstance* Body = GetBodyForBone(BoneName);
    return Body != nullptr ? Body->GetMass() : 0.0f;
}

void UPrimitiveComponent::AddForceAtLocation(const FVector& Force, const FVector& Location, FName BoneName) {
    if (!IsFinite(Force) || !IsFinite(Location)) {
        FW_LOG(LogPrimitivePhysics, Warning, u"AddForceAtLocation on %s refused: the force or its location is not finite",
               *GetPathString());
        return;
    }
    if (FBodyInstance* Body = GetBodyForBone(BoneName)) Body->AddForceAtPosition(Force, Location, true);
}

// ---- Simulation and welding ----

namespace {

// The bodies welded into Component's body: its attached primitives whose bodies are flagged as
// welded to their parent, and theirs in turn, with the socket each hangs from.
void CollectWeldedChildren(UPrimitiveComponent& Component, TArray<UPrimitiveComponent*>& Out) {
    for (USceneComponent* Child : Component.AttachChildren) {
        auto* Primitive = UPrimitiveComponent::AsPrimitive(Child);
        if (Primitive == nullptr || !Primitive->BodyInstance.bWeldedToParent) continue;
        Out.Add(Primitive);
        CollectWeldedChildren(*Primitive, Out);
    }
}

} // namespace

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate) {
    FBodyInstance& Body = BodyInstance;
    if (bSimulate && IsRegistered() && GetBodyForBone(FName(), true) == &Body) {
        // A simulating root moves by itself; its parent would drag it otherwise.
        if (AttachParent != nullptr) DetachFromParent(true);
        if (!Body.IsSimulatingPhysics()) {
            TArray<UPrimitiveComponent*> Welded;
            CollectWeldedChildren(*this, Welded);
            for (UPrimitiveComponent* Child : Welded) {
                FBodyInstance& ChildBody = Child->BodyInstance;
                if (&ChildBody == &Body) continue;
                if (Body.Weld(&ChildBody, Child->GetComponentTransform())) ChildBody.WeldRoot = &Body;
            }
        }
    }
    Body.SetBodySimulatePhysics(bSimulate);
}

void UPrimitiveComponent::WeldTo(USceneComponent* Parent, FName SocketName) {
    if (Parent == nullptr) return;
    if (AttachParent != Parent || AttachSocketName != SocketName) AttachTo(Parent, SocketName, EAttachLocation::KeepWorldPosition, false);
    WeldToImplementation(Parent, SocketName, true);
}

bool UPrimitiveComponent::WeldToImplementation(USceneComponent* Parent, FName ParentSocketName, bool bWeldSimulatedChild) {
    if (Parent != AttachParent || ParentSocketName != AttachSocketName) return false;
    FBodyInstance* Body = GetBodyForBone(FName(), false);
    if (Body == nullptr) return false;
    if (Body->bSimulatePhysics && !bWeldSimulatedChild) return false;
    UnWeldFromParent();
    FName RootSocket;
    UPrimitiveComponent* Root = GetRootWelded(ParentSocketName, &RootSocket, true);
    if (Root == nullptr) return false;
    FBodyInstance* RootBody = Root->GetBodyForBone(RootSocket, false);
    if (RootBody == nullptr) return false;
    if (Body->WeldRoot == RootBody) return true;
    Body->bWeldedToParent = true;
    if (!Root->IsSimulatingPhysics(RootSocket)) {
        // The root welds its children when it starts simulating; until then this body keeps
        // still with it.
        Body->WeldRoot = nullptr;
        SetSimulatePhysics(false);
        return false;
    }
    RootBody->Weld(Body, GetComponentTransform());
    Body->WeldRoot = RootBody;
    return true;
}

void UPrimitiveComponent::UnWeldFromParent() {
    FBodyInstance& Body = BodyInstance;
    FBodyInstance* Root = Body.WeldRoot;
    Body.bWeldedToParent = false;
    if (Root == nullptr) return;
    Root->UnWeld(&Body);
    Body.WeldRoot = nullptr;
    // The shapes went with the weld; the component builds its own body again.
    if (IsRegistered()) RecreatePhysicsState();
}

UPrimitiveComponent* UPrimitiveComponent::GetRootWelded(FName ParentSocketName, FName* OutSocket, bool bAboutToWeld) const {
    UPrimitiveComponent* Parent = UPrimitiveComponent::AsPrimitive(AttachParent);
    if (!bAboutToWeld) {
        const FBodyInstance* Body = const_cast<UPrimitiveComponent*>(this)->GetBodyForBone(ParentSocketName, false);
        if (Body != nullptr && !Body->bWeldedToParent && !Body->bAutoWeld) return nullptr;
    }
    FName Socket = ParentSocketName;
    UPrimitiveComponent* Result = nullptr;
    while (Parent != nullptr) {
        Result = Parent;
        const FBodyInstance* ParentBody = Parent->GetBodyForBone(Socket, false);
        if (ParentBody == nullptr || !ParentBody->bWeldedToParent) break;
        UPrimitiveComponent* Above = UPrimitiveComponent::AsPrimitive(Parent->AttachParent);
        if (Above == nullptr) break;
        Socket = Parent->AttachSocketName;
        Parent = Above;
    }
    if (OutSocket != nullptr) *OutSocket = Result != nullptr ? Socket : FName();
    return Result;
}

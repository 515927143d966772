// UChildActorComponent: lets an actor own another actor as if it were a component. It spawns an
// actor of ChildActorClass when created or registered, keeps it snapped to itself, links it back
// to the owner and destroys it with itself or when the class changes. Across a rerun of the
// construction script it keeps the child's name and the actors attached to the child. Game
// thread only; the child actor belongs to the world, not to this component.
#pragma once

#include "Components/SceneComponent.h"
#include "Containers/Array.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UChildActorComponent;

// What survives a rebuild of the component: the child's name and the actors attached to it.
struct FChildActorComponentInstanceData {
    struct FAttachedActorInfo {
        FWeakObjectPtr Actor;
        FName AttachSocketName;
        FTransform RelativeTransform;
    };

    // The capture from a component (its child's attached actors that the child does not own).
    explicit FChildActorComponentInstanceData(const UChildActorComponent& Component);
    // Gives the new component's child the saved name (when free) and re-attaches the saved actors
    // that still exist.
    void ApplyToComponent(UChildActorComponent& Component) const;

    FName ChildActorName;
    TArray<FAttachedActorInfo> AttachedActors;
};

class UChildActorComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UChildActorComponent, USceneComponent)
public:
    explicit UChildActorComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {}
    ~UChildActorComponent() override;

    // ---- Actor-component operations ----
    // Keeps a child of the right class (re-attached), replaces one of another class, or spawns one.
    void OnRegister() override;
    void OnComponentSpawned() override;
    // Destroys the child; in an editor world it is renamed out of the way first.
    void OnComponentDisposed() override;

    // ---- Child actor ----
    // Destroys any child, then spawns one of ChildActorClass at this component (deferred
    // construction finished with this component's transform). Nothing without a valid class or a
    // world, or when the owner chain already holds an actor of exactly that class (a warning).
    void CreateChildActor();
    // Captures the instance data and destroys the child; with bRequiresRename the child first
    // takes a unique name so that its own is free at once. Nothing at the final purge.
    void DestroyChildActor(bool bRequiresRename = true);
    // Stores the class; a registered component respawns its child (even for the same class).
    void SetChildActorClass(UClass* InClass);

    // The instance data captured when the child was last destroyed, else a fresh capture; the
    // caller owns it.
    std::unique_ptr<FChildActorComponentInstanceData> GetComponentInstanceData();
    static FName GetComponentInstanceDataType() { return FName(u"ChildActorInstanceData"); }

    // ---- Record ----
    // An actor class, or null.
    UClass* ChildActorClass = nullptr;
    // The spawned actor (transient).
    AActor* ChildActor = nullptr;
    // The name the child got at spawn, reused across rebuilds; None lets the world choose.
    FName ChildActorName;
    std::unique_ptr<FChildActorComponentInstanceData> CachedInstanceData;

private:
    bool HasValidActorClass() const;
    // Whether MyOwner's chain of parents (those still spawning included) holds ChildActorClass.
    bool IsSpawnCycle(const AActor* MyOwner) const;
    void AttachChildRoot();
};

// FLatentActionManager: the registry of script calls that complete later (delays, component moves,
// level streaming). Every world owns one; the natives that start such calls add an action under
// their call site (CallbackTarget, UUID), the manager updates each object's actions once per frame,
// deletes the finished ones and then resumes the script function each names. Game thread only; the
// manager owns every action from AddAction until it deletes it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

// One latent call site, built by the script compiler and passed to every latent native last.
struct FLatentActionInfo {
    // Entry point inside ExecutionFunction where the script resumes; -1: nothing to resume.
    int32 Linkage = -1;
    // The call site; key of its action within CallbackTarget's actions.
    int32 UUID = -1;
    FName ExecutionFunction;
    // Whose function is resumed, and under which object the action is stored.
    UObject* CallbackTarget = nullptr;
};

// A script resume point collected while actions update.
struct FLatentLink {
    FName ExecutionFunction;
    int32 Linkage = -1;
    FWeakObjectPtr CallbackTarget;
};

// Handed to each action of one object during an update pass.
struct FLatentUpdateResponse {
    explicit FLatentUpdateResponse(float InDeltaTime) : DeltaTime(InDeltaTime) {}

    // Reports completion when Condition holds, with the link the manager resumes afterwards.
    void FinishIf(bool Condition, FName ExecutionFunction, int32 Linkage, const FWeakObjectPtr& CallbackTarget) {
        bFinished = Condition;
        if (Condition) LinksToRun.Add(FLatentLink{ExecutionFunction, Linkage, CallbackTarget});
    }

    TArray<FLatentLink> LinksToRun;
    bool bFinished = false;
    // Seconds to advance; the same for every action of the pass.
    float DeltaTime;
};

// A pending latent call. An action that does not override Update ends at its first update without
// resuming anything.
class FLatentAction {
public:
    virtual ~FLatentAction() = default;
    virtual void Update(FLatentUpdateResponse& Response) { Response.bFinished = true; }
    // Just before deletion: the callback object ceased to exist.
    virtual void OnObjectDestroyed() {}
    // Just before deletion: removed through RemoveAllActionsOf.
    virtual void OnAborted() {}
};

class FLatentActionManager {
public:
    FLatentActionManager() = default;
    ~FLatentActionManager();
    FLatentActionManager(const FLatentActionManager&) = delete;
    FLatentActionManager& operator=(const FLatentActionManager&) = delete;

    // An action stored under UUID for Object; null when there is none. Several actions may share a
    // UUID; which of them is returned is unspecified.
    FLatentAction* FindAction(const UObject* Object, int32 UUID) const;
    // Stores Action under (Object, UUID), also when that UUID holds one already; the manager owns
    // it from here on. An action of a null or dead object is never updated and is deleted by the
    // next all-objects pass.
    void AddAction(const UObject* Object, int32 UUID, FLatentAction* Action);
    // Queues every current action of Object for abortion; the next ProcessLatentActions deletes
    // them (calling OnAborted) before it updates anything.
    void RemoveAllActionsOf(const FWeakObjectPtr& Object);
    // Forgets which objects were updated: called once at the start of each frame.
    void StartFrame() { TickedThisFrame.Reset(); }
    // Applies queued aborts, then updates Object's actions (at most once per frame), or with null
    // every live object not yet updated this frame, dropping the actions of dead objects.
    void ProcessLatentActions(const UObject* Object, float DeltaTime);

    // Actions stored for Object (pending aborts not yet applied are still counted).
    int32 GetNumActionsForObject(const UObject* Object) const;
    // Objects that have an entry (an entry whose list emptied stays until the next all-objects pass).
    int32 GetNumObjectEntries() const { return ActionsByObject.Num(); }

private:
    struct FActionEntry {
        int32 UUID;
        FLatentAction* Action;
    };
    // Storage order is update order; a shared pointer so a pass keeps a list alive while a resumed
    // script adds or removes entries of the map.
    using FActionList = TArray<FActionEntry>;

    void TickActionsOfObject(float DeltaTime, FActionList& List);
    void ApplyPendingRemovals();

    TMap<FWeakObjectPtr, TSharedPtr<FActionList>> ActionsByObject;
    TSet<const UObject*> TickedThisFrame;
    TMap<FWeakObjectPtr, TSharedPtr<FActionList>> PendingRemovals;
};

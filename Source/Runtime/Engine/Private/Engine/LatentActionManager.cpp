#include "Engine/LatentActionManager.h"

#include "UObject/Class.h"
#include "UObject/Object.h"

FLatentActionManager::~FLatentActionManager() {
    // Queued aborts point into the lists below; deleting through the lists alone frees each once.
    for (auto& Pair : ActionsByObject) {
        if (!Pair.Value) continue;
        for (const FActionEntry& Entry : *Pair.Value) delete Entry.Action;
    }
}

FLatentAction* FLatentActionManager::FindAction(const UObject* Object, int32 UUID) const {
    const TSharedPtr<FActionList>* List = ActionsByObject.Find(FWeakObjectPtr(Object));
    if (!List || !*List) return nullptr;
    for (const FActionEntry& Entry : **List) {
        if (Entry.UUID == UUID) return Entry.Action;
    }
    return nullptr;
}

void FLatentActionManager::AddAction(const UObject* Object, int32 UUID, FLatentAction* Action) {
    TSharedPtr<FActionList>& List = ActionsByObject.FindOrAdd(FWeakObjectPtr(Object));
    if (!List) List = MakeShared<FActionList>();
    List->Add(FActionEntry{UUID, Action});
}

void FLatentActionManager::RemoveAllActionsOf(const FWeakObjectPtr& Object) {
    const TSharedPtr<FActionList>* List = ActionsByObject.Find(Object);
    if (!List || !*List) return;
    TSharedPtr<FActionList>& Pending = PendingRemovals.FindOrAdd(Object);
    if (!Pending) Pending = MakeShared<FActionList>();
    Pending->Append(**List);
}

int32 FLatentActionManager::GetNumActionsForObject(const UObject* Object) const {
    const TSharedPtr<FActionList>* List = ActionsByObject.Find(FWeakObjectPtr(Object));
    return List && *List ? (*List)->Num() : 0;
}

namespace {

// Removes one occurrence of exactly (UUID, Action); false when the list no longer holds it.
template <typename TList, typename TEntry>
bool RemoveOneLatentEntry(TList& List, const TEntry& Wanted) {
    for (int32 Index = 0; Index < List.Num(); ++Index) {
        if (List[Index].UUID == Wanted.UUID && List[Index].Action == Wanted.Action) {
            List.RemoveAt(Index);
            return true;
        }
    }
    return false;
}

} // namespace

void FLatentActionManager::ApplyPendingRemovals() {
    // Taken out first: an OnAborted may queue further aborts, which wait for the next processing.
    TMap<FWeakObjectPtr, TSharedPtr<FActionList>> Removals = std::move(PendingRemovals);
    PendingRemovals.Reset();
    for (auto& Pair : Removals) {
        const TSharedPtr<FActionList>* Found = ActionsByObject.Find(Pair.Key);
        if (!Found || !*Found || !Pair.Value) continue;
        TSharedPtr<FActionList> List = *Found;
        for (const FActionEntry& Entry : *Pair.Value) {
            // An action that finished meanwhile was deleted then and is no longer listed.
            if (!RemoveOneLatentEntry(*List, Entry) || !Entry.Action) continue;
            Entry.Action->OnAborted();
            delete Entry.Action;
        }
    }
}

void FLatentActionManager::ProcessLatentActions(const UObject* Object, float DeltaTime) {
    ApplyPendingRemovals();

    if (Object) {
        if (TickedThisFrame.Contains(Object)) return;
        const TSharedPtr<FActionList>* Found = ActionsByObject.Find(FWeakObjectPtr(Object));
        if (!Found || !*Found) return;
        TSharedPtr<FActionList> List = *Found;
        TickActionsOfObject(DeltaTime, *List);
        TickedThisFrame.Add(Object);
        return;
    }

    // A resumed script may add objects or actions while the pass runs; the pass walks a snapshot
    // of the entries and holds each list through its shared pointer.
    TArray<TPair<FWeakObjectPtr, TSharedPtr<FActionList>>> Snapshot;
    Snapshot.Reserve(ActionsByObject.Num());
    for (auto& Pair : ActionsByObject) Snapshot.Add(TPair<FWeakObjectPtr, TSharedPtr<FActionList>>(Pair.Key, Pair.Value));

    bool bRemovedEntries = false;
    for (auto& Entry : Snapshot) {
        TSharedPtr<FActionList> List = Entry.Value;
        if (!List) continue;
        if (UObject* Live = Entry.Key.Get()) {
            if (List->Num() > 0 && !TickedThisFrame.Contains(Live)) {
                TickActionsOfObject(DeltaTime, *List);
                TickedThisFrame.Add(Live);
            }
        } else {
            FActionList Dropped = std::move(*List);
            List->Reset();
            for (const FActionEntry& Dead : Dropped) {
                if (!Dead.Action) continue;
                Dead.Action->OnObjectDestroyed();
                delete Dead.Action;
            }
        }
        if (List->Num() == 0) {
            ActionsByObject.Remove(Entry.Key);
            bRemovedEntries = true;
        }
    }
    if (bRemovedEntries) ActionsByObject.ConditionalRehash(ActionsByObject.Num(), true);
}

void FLatentActionManager::TickActionsOfObject(float DeltaTime, FActionList& List) {
    FLatentUpdateResponse Response(DeltaTime);
    TArray<FActionEntry> Finished;
    for (int32 Index = 0; Index < List.Num(); ++Index) {
        const FActionEntry Entry = List[Index];
        Response.bFinished = false;
        if (Entry.Action) Entry.Action->Update(Response);
        if (Response.bFinished) Finished.Add(Entry);
    }
    for (const FActionEntry& Done : Finished) {
        while (RemoveOneLatentEntry(List, Done)) {}
        delete Done.Action;
    }
    // Resumed only now, with the list clean: a script that starts the same latent call again
    // (a delay in a loop) stores a fresh action that the next frame updates.
    for (const FLatentLink& Link : Response.LinksToRun) {
        if (Link.Linkage == -1) continue;
        UObject* Target = Link.CallbackTarget.Get();
        if (!Target) continue;
        UFunction* Function = Target->LookupFunction(Link.ExecutionFunction);
        if (!Function) continue;
        int32 Linkage = Link.Linkage;
        Target->InvokeReflectedFunction(Function, &Linkage);
    }
}

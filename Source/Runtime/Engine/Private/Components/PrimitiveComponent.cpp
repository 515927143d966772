// The primitive component's collision settings, overlap bookkeeping with its begin and end events,
// and the input events it dispatches.
#include "Components/PrimitiveComponent.h"

#include "Actors/Actor.h"
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"
#include "HAL/ConsoleManager.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

#include <atomic>

IMPLEMENT_OBJECT_CLASS(UPrimitiveComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"MinDrawDistance", &UPrimitiveComponent::MinDrawDistance);
    Builder.Property(u"LDMaxDrawDistance", &UPrimitiveComponent::LDMaxDrawDistance);
    Builder.Property(u"CachedMaxDrawDistance", &UPrimitiveComponent::CachedMaxDrawDistance);
    Builder.Property(u"TranslucencySortPriority", &UPrimitiveComponent::TranslucencySortPriority);
    Builder.Property(u"VisibilityId", &UPrimitiveComponent::VisibilityId);
    Builder.Property(u"LpvBiasMultiplier", &UPrimitiveComponent::LpvBiasMultiplier);
    Builder.Property(u"BodyInstance", &UPrimitiveComponent::BodyInstance);
    Builder.Property(u"BoundsScale", &UPrimitiveComponent::BoundsScale);
    Builder.Property(u"LastSubmitTime", &UPrimitiveComponent::LastSubmitTime);
    Builder.Property(u"LastRenderTime", &UPrimitiveComponent::LastRenderTime);
}

namespace PrimitiveComponentDetail {

// The constructor pre-increments this counter, so ids start at 1. The counter is atomic, so
// components built on different threads still get distinct ids.
std::atomic<int32> GNextPrimitiveComponentId{0};

// The parameter blocks of the events, laid out as their signatures list the arguments.
struct FBeginOverlapParams {
    AActor* OtherActor;
    UPrimitiveComponent* OtherComp;
    int32 OtherBodyIndex;
    bool bFromSweep;
    // The sweep hit is held by value, so the other side can receive a mirrored copy without
    // changing the original.
    FHitResult SweepResult;
};
struct FEndOverlapParams {
    AActor* OtherActor;
    UPrimitiveComponent* OtherComp;
    int32 OtherBodyIndex;
};
struct FActorParams {
    AActor* OtherActor;
};
struct FComponentParams {
    UPrimitiveComponent* TouchedComponent;
};
struct FTouchParams {
    uint8 FingerIndex;
    UPrimitiveComponent* TouchedComponent;
};
struct FFingerParams {
    uint8 FingerIndex;
};

// Used by the input events to skip owners that are missing or being destroyed.
bool IsValidActor(const AActor* Actor) { return Actor != nullptr && !Actor->IsPendingKill(); }

// Not stale and not pending kill.
bool IsStillValid(const FOverlapInfo& Entry) { return Entry.OverlapInfo.Component.IsValid(); }

bool IsPrimitive(UActorComponent* Component) { return Component != nullptr && Component->IsA<UPrimitiveComponent>(); }

// Checked before adding and after removing a component overlap, so actor-level begin and end
// events fire only for the first and last overlapping pair between two actors.
bool ActorOverlapsActor(const AActor* Actor, const AActor* Other) { return Actor != nullptr && Actor->IsOverlappingActor(Other); }

bool AllowCachedOverlaps() {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"p.AllowCachedOverlaps");
    // A missing console variable counts as allowed. Only an explicit 0 turns off the reuse of
    // cached end-location overlaps.
    return Variable == nullptr || Variable->GetInt() != 0;
}

// The world's overlap query for the component at its place on its own channel; the actors it
// must not move through are not reported either.
void QueryWorldOverlaps(UPrimitiveComponent& Component, UWorld* World, TArray<FOverlapInfo>& Out) {
    if (World == nullptr) return;
    FTraceQueryParams Params(FName(u"UpdateOverlaps"), false, nullptr);
    // The query uses the component's own async-scene flag and skips the actors on its move-ignore
    // list.
    Params.bQueryAsyncScene = Component.bCheckAsyncSceneOnMove;
    Params.IgnoreWeakActorsComponents(Component.MoveIgnoreActors);
    const FVector Location = Component.bRequiresCustomLocation ? Component.GetOverrideLocation() : Component.GetComponentLocation();
    TArray<FOverlapResult> Rows;
    World->ComponentOverlapMultiOwnChannel(Rows, &Component, Location, Component.GetComponentQuat(), Params, FTraceObjectParams::Default());
    Out.Reserve(Rows.Num());
    for (const FOverlapResult& Row : Rows) {
        // Each row keeps its blocking flag, so the caller can drop rows that block instead of
        // overlapping.
        FOverlapInfo Entry(Row.GetComponent(), Row.BodyIndex);
        Entry.OverlapInfo.bBlockingHit = Row.bBlockingHit;
        Out.Add(Entry);
    }
}

void MirrorHit(FHitResult& Hit) {
    // Both normals are flipped, so the other component sees the sweep hit from its own side.
    Hit.Normal = Hit.Normal * -1.0f;
    Hit.ImpactNormal = Hit.ImpactNormal * -1.0f;
}

} // namespace PrimitiveComponentDetail

using namespace PrimitiveComponentDetail;

// ---- FOverlapInfo ----

FOverlapInfo::FOverlapInfo(UPrimitiveComponent* InComponent, int32 InBodyIndex) {
    // The owner is recorded when the entry is built. A null component gives a null actor.
    OverlapInfo.Actor = InComponent != nullptr ? InComponent->GetOwner() : nullptr;
    OverlapInfo.Component = InComponent;
    OverlapInfo.Item = InBodyIndex;
}

UPrimitiveComponent* FOverlapInfo::GetComponent() const {
    return static_cast<UPrimitiveComponent*>(OverlapInfo.Component.Get(true));
}

// ---- Construction and settings ----

UPrimitiveComponent::UPrimitiveComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    // Each component gets a distinct id.
    PrimitiveComponentId = ++GNextPrimitiveComponentId;
    // New components start with the BlockAll profile.
    SetCollisionProfileName(FName(u"BlockAll"));
}

ECollisionEnabled UPrimitiveComponent::GetCollisionEnabled() const {
    const AActor* Owner = GetOwner();
    // An owner with actor collision turned off makes the component report NoCollision, whatever
    // its body setting says.
    if (Owner != nullptr && !Owner->bActorEnableCollision) return NoCollision;
    return ECollisionEnabled(BodyInstance.CollisionEnabled);
}

bool UPrimitiveComponent::ShouldCreatePhysicsState() const {
    return IsRegistered() && (bAlwaysCreatePhysicsState || IsCollisionEnabled());
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled NewType) {
    // The comparison uses the effective value. For example, when the owner disables collision and
    // NewType is NoCollision, the body setting is left unchanged.
    if (GetCollisionEnabled() == NewType) return;
    BodyInstance.SetCollisionEnabled(NewType);
    SyncPhysicsStateWithCollision();
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName) {
    const ECollisionEnabled OldEnabled = GetCollisionEnabled();
    BodyInstance.SetCollisionProfileName(InCollisionProfileName);
    OnCollisionSettingsChanged();
    // The enabled state is compared before and after, so the physics state is rebuilt only when
    // the profile actually changed it.
    if (GetCollisionEnabled() != OldEnabled) SyncPhysicsStateWithCollision();
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel) {
    // Setting the channel directly no longer matches any named profile, so the profile name
    // switches to the custom one.
    BodyInstance.CollisionProfileName = UCollisionProfile::CustomCollisionProfileName();
    BodyInstance.ObjectType = Channel;
    BodyInstance.UpdatePhysicsFilterData();
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse) {
    BodyInstance.SetResponseToChannel(Channel, NewResponse);
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse) {
    BodyInstance.SetResponseToAllChannels(NewResponse);
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SyncPhysicsStateWithCollision() {
    // The physics state is rebuilt only when having one and needing one disagree.
    if (HasPhysicsState() != ShouldCreatePhysicsState()) RecreatePhysicsState();
}

void UPrimitiveComponent::OnCollisionSettingsChanged() {
    // Templates, default and archetype objects, and unregistered components have no world overlaps
    // to refresh.
    if (IsTemplate() || OuterChainHasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject) || !IsRegistered()) return;
    UpdateOverlaps(nullptr, true, nullptr);
    const bool bRelevant = IsNavigationRelevant();
    if (bRelevant != bool(bNavigationRelevanceCached)) {
        bNavigationRelevanceCached = bRelevant;
        // The navigation system's octree update comes with navigation.
    }
}

void UPrimitiveComponent::UpdateCollisionProfile() {
    BodyInstance.UpdatePhysicsFilterData();
    OnCollisionSettingsChanged();
}

// ---- Navigation ----

bool UPrimitiveComponent::IsNavigationRelevant() const {
    if (!bCanEverAffectNavigation) return false;
    // A custom-geometry setting of EvenIfNotCollidable or higher makes the component relevant
    // without checking collision.
    if (bHasCustomNavigableGeometry >= EHasCustomNavigableGeometry::EvenIfNotCollidable) return true;
    const FCollisionResponseContainer& Responses = GetCollisionResponseToChannels();
    // Otherwise the component is relevant only when collision is on and it blocks pawns or
    // vehicles.
    return IsCollisionEnabled() &&
           (Responses.GetResponse(ECC_Pawn) == ECR_Block || Responses.GetResponse(ECC_Vehicle) == ECR_Block);
}

void UPrimitiveComponent::SetCanEverAffectNavigation(bool bRelevant) {
    if (bool(bCanEverAffectNavigation) == bRelevant) return;
    bCanEverAffectNavigation = bRelevant;
    // Registration with the navigation system itself comes with navigation.
    if (IsRegistered() && bRelevant) bNavigationRelevanceCached = IsNavigationRelevant();
}

// ---- Overlaps ----

bool UPrimitiveComponent::IsOverlapIgnored(UWorld* World, const AActor* ThisActor, const UPrimitiveComponent* ThisComponent,
                                           const AActor* OtherActor, const UPrimitiveComponent* OtherComponent) {
    // A true result means the pair produces no overlap. That covers a missing or identical
    // component, either side having overlap events off, a missing actor or world, the
    // world-settings actor, and an actor not yet initialized.
    if (ThisComponent == nullptr || OtherComponent == nullptr || ThisComponent == OtherComponent) return true;
    if (!ThisComponent->bGenerateOverlapEvents || !OtherComponent->bGenerateOverlapEvents) return true;
    if (ThisActor == nullptr || OtherActor == nullptr || World == nullptr) return true;
    if (reinterpret_cast<const UObject*>(OtherActor) == reinterpret_cast<const UObject*>(World->GetWorldSettings())) return true;
    return !OtherActor->IsActorInitialized();
}

// Brings OverlappingComponents up to date with the component's current place and fires the begin
// and end events for the difference. Pending overlaps from a sweep begin first. The new set then
// comes from the cached end-location list or from a fresh world query.
void UPrimitiveComponent::UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps, bool bDoNotifies,
                                         const TArray<FOverlapInfo>* OverlapsAtEndLocation) {
    // An open deferring movement scope replays the overlaps when it closes.
    if (IsDeferringMoves()) return;
    if (bGenerateOverlapEvents && IsCollisionEnabled()) {
        AActor* const MyActor = GetOwner();
        if (MyActor != nullptr && MyActor->IsActorInitialized()) {
            // Overlaps found during a sweep begin before the comparison, so they count as existing
            // ones.
            if (PendingOverlaps != nullptr)
                for (const FOverlapInfo& Pending : *PendingOverlaps) BeginOverlapWith(Pending, bDoNotifies);

            TArray<FOverlapInfo> NewOverlaps;
            NewOverlaps.Reserve(4);
            if (IsPendingKill()) {
                // A component on its way out overlaps nothing.
            } else if (OverlapsAtEndLocation != nullptr && AllowCachedOverlaps()) {
                // The caller's end-location overlaps are reused instead of running a second world
                // query.
                NewOverlaps = *OverlapsAtEndLocation;
            } else {
                UWorld* const MyWorld = MyActor->GetWorld();
                TArray<FOverlapInfo> Rows;
                QueryWorldOverlaps(*this, MyWorld, Rows);
                for (const FOverlapInfo& Row : Rows) {
                    UPrimitiveComponent* const Other = Row.GetComponent();
                    // Blocking rows, this component itself and components without overlap events
                    // are left out.
                    if (Row.OverlapInfo.bBlockingHit || Other == nullptr || Other == this || !Other->bGenerateOverlapEvents) continue;
                    if (IsOverlapIgnored(MyWorld, MyActor, this, Other->GetOwner(), Other)) continue;
                    NewOverlaps.Add(FOverlapInfo(Other, Row.GetBodyIndex()));
                }
            }

            if (OverlappingComponents.Num() > 0) {
                // Taken after the pending overlaps began, so a pending overlap not found at the
                // end location ends again in this same update.
                TArray<FOverlapInfo> OldOverlaps = OverlappingComponents;
                // Entries found in both lists are removed from both. What remains in the old list
                // ends, and what remains in the new list begins. For example, old {A,B} and new
                // {B,C} end A and begin C. The loop stops early once the new list is empty.
                for (int32 Index = 0; Index < OldOverlaps.Num() && NewOverlaps.Num() > 0;) {
                    const int32 Found = FindOverlap(NewOverlaps, OldOverlaps[Index]);
                    if (Found == INDEX_NONE) {
                        ++Index;
                        continue;
                    }
                    // RemoveAtSwap moves the last entry into the removed slot, so Index is not
                    // advanced and the moved entry is checked next.
                    NewOverlaps.RemoveAtSwap(Found, 1, false);
                    OldOverlaps.RemoveAtSwap(Index, 1, false);
                }
                for (int32 Index = 0; Index < OldOverlaps.Num(); ++Index)
                    if (IsStillValid(OldOverlaps[Index])) EndOverlapWith(OldOverlaps[Index], bDoNotifies, false);
            }
            // BeginOverlapWith also skips entries already in the list.
            for (int32 Index = 0; Index < NewOverlaps.Num(); ++Index)
                if (IsStillValid(NewOverlaps[Index])) BeginOverlapWith(NewOverlaps[Index], bDoNotifies);
        }
    } else {
        // A handler may shrink the live list while it is walked; indices past its end are skipped.
        for (int32 Index = OverlappingComponents.Num() - 1; Index >= 0; --Index) {
            if (Index >= OverlappingComponents.Num()) continue;
            // The entry is copied because EndOverlapWith removes it from the list being walked.
            const FOverlapInfo Entry = OverlappingComponents[Index];
            if (IsStillValid(Entry)) EndOverlapWith(Entry, bDoNotifies, false);
        }
    }
    // The physics volume, then the attached children.
    USceneComponent::UpdateOverlaps(nullptr, bDoNotifies, nullptr);
}

void UPrimitiveComponent::BeginOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies) {
    if (IsPendingKill()) return;
    UPrimitiveComponent* const OtherComp = static_cast<UPrimitiveComponent*>(OtherOverlap.OverlapInfo.Component.Get());
    // A dead component or an overlap that is already recorded is not added again.
    if (OtherComp == nullptr || FindOverlap(OverlappingComponents, OtherOverlap) != INDEX_NONE) return;

    AActor* const MyActor = GetOwner();
    AActor* const OtherActor = OtherComp->GetOwner();
    // This is computed before the overlap is added. Afterward, the actors would always appear to
    // overlap.
    const bool bNotifyActors = bDoNotifies && !ActorOverlapsActor(MyActor, OtherActor);

    OverlappingComponents.Add(OtherOverlap);
    const FOverlapInfo Reverse(this, INDEX_NONE);
    // The other component gets a reverse entry with no body index, so both lists stay in step.
    if (FindOverlap(OtherComp->OverlappingComponents, Reverse) == INDEX_NONE) OtherComp->OverlappingComponents.Add(Reverse);

    if (!bDoNotifies) return;
    // Pending-kill is checked again here, and before each later call, because an event handler can
    // destroy either side.
    if (!IsPendingKill()) {
        FBeginOverlapParams Params{OtherActor, OtherComp, OtherOverlap.GetBodyIndex(), OtherOverlap.bFromSweep, OtherOverlap.OverlapInfo};
        OnComponentBeginOverlap.InvokeAll(&Params);
    }
    if (!OtherComp->IsPendingKill()) {
        // The other side sees this component as its OtherComp, with no body index and a mirrored
        // sweep result.
        FBeginOverlapParams Params{MyActor, this, INDEX_NONE, OtherOverlap.bFromSweep, OtherOverlap.OverlapInfo};
        if (OtherOverlap.bFromSweep) MirrorHit(Params.SweepResult);
        OtherComp->OnComponentBeginOverlap.InvokeAll(&Params);
    }
    if (bNotifyActors) {
        if (AActor::IsValidForNotify(MyActor)) MyActor->HandleBeginOverlap(OtherActor);
        // Validity is checked again before each call because the previous handler may have
        // destroyed the actor.
        if (AActor::IsValidForNotify(MyActor)) {
            FActorParams Params{OtherActor};
            MyActor->OnActorBeginOverlap.InvokeAll(&Params);
        }
        if (AActor::IsValidForNotify(OtherActor)) OtherActor->HandleBeginOverlap(MyActor);
        if (AActor::IsValidForNotify(OtherActor)) {
            FActorParams Params{MyActor};
            OtherActor->OnActorBeginOverlap.InvokeAll(&Params);
        }
    }
}

void UPrimitiveComponent::EndOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies, bool bNoNotifySelf) {
    UPrimitiveComponent* const OtherComp = OtherOverlap.GetComponent();
    AActor* const OtherActor = OtherComp != nullptr ? OtherComp->GetOwner() : nullptr;
    AActor* const MyActor = GetOwner();

    if (OtherComp != nullptr) {
        // The reverse entry is removed first, so the other side stops listing this component
        // whatever happens next.
        const int32 Reverse = FindOverlap(OtherComp->OverlappingComponents, FOverlapInfo(this, INDEX_NONE));
        if (Reverse != INDEX_NONE) OtherComp->OverlappingComponents.RemoveAtSwap(Reverse, 1, false);
    }
    const int32 Found = FindOverlap(OverlappingComponents, OtherOverlap);
    if (Found != INDEX_NONE) {
        // The entry may live in the list being changed: keep what the events need first.
        const int32 BodyIndex = OtherOverlap.GetBodyIndex();
        OverlappingComponents.RemoveAtSwap(Found, 1, false);
        if (OtherActor != nullptr) {
            // Without notifications, this returns before the actor-level events too.
            if (!bDoNotifies) return;
            if (!bNoNotifySelf && !IsPendingKill()) {
                FEndOverlapParams Params{OtherActor, OtherComp, BodyIndex};
                OnComponentEndOverlap.InvokeAll(&Params);
            }
            if (!OtherComp->IsPendingKill()) {
                FEndOverlapParams Params{MyActor, this, INDEX_NONE};
                OtherComp->OnComponentEndOverlap.InvokeAll(&Params);
            }
        }
    }
    // The actor events run whether or not the entry was found. They fire only once no component
    // pair between the two actors still overlaps.
    if (bDoNotifies && MyActor != nullptr && OtherActor != nullptr && !ActorOverlapsActor(MyActor, OtherActor)) {
        if (AActor::IsValidForNotify(MyActor)) MyActor->HandleEndOverlap(OtherActor);
        if (AActor::IsValidForNotify(MyActor)) {
            FActorParams Params{OtherActor};
            MyActor->OnActorEndOverlap.InvokeAll(&Params);
        }
        if (AActor::IsValidForNotify(OtherActor)) OtherActor->HandleEndOverlap(MyActor);
        if (AActor::IsValidForNotify(OtherActor)) {
            FActorParams Params{MyActor};
            OtherActor->OnActorEndOverlap.InvokeAll(&Params);
        }
    }
}

// Matches are appended without clearing Out. The result is true only if this call added at least
// one.
bool UPrimitiveComponent::CollectOverlapsWithActor(AActor* Actor, TArray<FOverlapInfo>& Out) const {
    if (Actor == nullptr) return false;
    const int32 Before = Out.Num();
    for (const FOverlapInfo& Entry : OverlappingComponents) {
        const UPrimitiveComponent* Other = static_cast<UPrimitiveComponent*>(Entry.OverlapInfo.Component.Get());
        if (Other != nullptr && Other->GetOwner() == Actor) Out.Add(Entry);
    }
    return Out.Num() > Before;
}

bool UPrimitiveComponent::IsOverlappingActor(const AActor* Other) const {
    if (Other == nullptr) return false;
    for (const FOverlapInfo& Entry : OverlappingComponents) {
        const UPrimitiveComponent* OtherComp = static_cast<UPrimitiveComponent*>(Entry.OverlapInfo.Component.Get());
        if (OtherComp != nullptr && OtherComp->GetOwner() == Other) return true;
    }
    return false;
}

bool UPrimitiveComponent::IsOverlappingComponent(const UPrimitiveComponent* OtherComp) const {
    for (const FOverlapInfo& Entry : OverlappingComponents)
        if (Entry.OverlapInfo.Component.Get() == OtherComp) return true;
    return false;
}

void UPrimitiveComponent::GetOverlappingActors(TArray<AActor*>& OverlappingActors, UClass* ClassFilter) const {
    // The output is reset first. AddUnique keeps an actor with several overlapping components to
    // one entry, and a null ClassFilter accepts every class.
    OverlappingActors.Reset();
    for (const FOverlapInfo& Entry : OverlappingComponents) {
        if (!IsStillValid(Entry)) continue;
        AActor* const Owner = Entry.GetComponent()->GetOwner();
        if (Owner == nullptr || (ClassFilter != nullptr && !Owner->IsA(ClassFilter))) continue;
        OverlappingActors.AddUnique(Owner);
    }
}

void UPrimitiveComponent::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const {
    // The output is cleared with room for every entry. Entries whose component no longer resolves
    // are skipped.
    OutOverlappingComponents.Empty(OverlappingComponents.Num());
    for (const FOverlapInfo& Entry : OverlappingComponents)
        if (UPrimitiveComponent* Other = Entry.GetComponent()) OutOverlappingComponents.Add(Other);
}

// ---- Actors sweeps ignore ----

namespace PrimitiveComponentDetail {
void PruneStaleActors(TArray<FWeakObjectPtr>& Actors) {
    const FWeakObjectPtr Null;
    // The walk goes backward, so each RemoveAtSwap pulls in an entry that has already been
    // checked. The list order is not kept.
    for (int32 Index = Actors.Num() - 1; Index >= 0; --Index)
        if (Actors[Index] == Null) Actors.RemoveAtSwap(Index);
}
} // namespace PrimitiveComponentDetail

void UPrimitiveComponent::IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore) {
    PruneStaleActors(MoveIgnoreActors);
    if (Actor == nullptr) return;
    // Matching uses EqualsObject, so an actor is never added twice.
    const int32 Index = MoveIgnoreActors.IndexOfByPredicate([Actor](const FWeakObjectPtr& Entry) { return Entry.EqualsObject(Actor); });
    if (bShouldIgnore) {
        if (Index == INDEX_NONE) MoveIgnoreActors.Add(FWeakObjectPtr(Actor));
    } else if (Index != INDEX_NONE) {
        MoveIgnoreActors.RemoveAtSwap(Index);
    }
}

TArray<AActor*> UPrimitiveComponent::GetMoveIgnoreActors() {
    PruneStaleActors(MoveIgnoreActors);
    TArray<AActor*> Actors;
    // After pruning, the output follows the list's current order, which earlier removals may have
    // changed.
    Actors.Reserve(MoveIgnoreActors.Num());
    for (const FWeakObjectPtr& Entry : MoveIgnoreActors) Actors.Add(static_cast<AActor*>(Entry.Get(true)));
    return Actors;
}

// ---- Input events ----

namespace PrimitiveComponentDetail {
void RaiseComponentEvent(UPrimitiveComponent* Component, FActorNotifyEvent AActor::*ActorEvent,
                         FComponentCursorSignature UPrimitiveComponent::*ComponentEvent) {
    // The owner's event fires first with no parameters, and only for a live owner. The component's
    // own event then receives the component.
    AActor* const Owner = Component->GetOwner();
    // The actor's own notification (and its script event) runs first once the actor has it.
    if (IsValidActor(Owner)) (Owner->*ActorEvent).InvokeAll(nullptr);
    if (!Component->IsPendingKill()) {
        FComponentParams Params{Component};
        (Component->*ComponentEvent).InvokeAll(&Params);
    }
}
void RaiseTouchEvent(UPrimitiveComponent* Component, uint8 FingerIndex, FActorTouchEvent AActor::*ActorEvent,
                     FComponentTouchSignature UPrimitiveComponent::*ComponentEvent) {
    // The actor event gets only the finger index. The component event gets the finger index and
    // the component.
    AActor* const Owner = Component->GetOwner();
    if (IsValidActor(Owner)) {
        FFingerParams Params{FingerIndex};
        (Owner->*ActorEvent).InvokeAll(&Params);
    }
    if (!Component->IsPendingKill()) {
        FTouchParams Params{FingerIndex, Component};
        (Component->*ComponentEvent).InvokeAll(&Params);
    }
}
} // namespace PrimitiveComponentDetail

void UPrimitiveComponent::RaiseClicked() { RaiseComponentEvent(this, &AActor::OnClicked, &UPrimitiveComponent::OnClicked); }
void UPrimitiveComponent::RaiseReleased() { RaiseComponentEvent(this, &AActor::OnReleased, &UPrimitiveComponent::OnReleased); }
void UPrimitiveComponent::RaiseTouchBegin(uint8 FingerIndex) {
    RaiseTouchEvent(this, FingerIndex, &AActor::OnInputTouchBegin, &UPrimitiveComponent::OnInputTouchBegin);
}
void UPrimitiveComponent::RaiseTouchEnd(uint8 FingerIndex) {
    RaiseTouchEvent(this, FingerIndex, &AActor::OnInputTouchEnd, &UPrimitiveComponent::OnInputTouchEnd);
}

void UPrimitiveComponent::SwitchCursorOver(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent) {
    // Passing the same component twice fires nothing. Otherwise the order is: the old component's
    // end, the actor-level end and begin when the owners differ, then the new component's begin.
    // Moving between two components of the same actor raises no actor events.
    if (OldComponent == NewComponent) return;
    if (OldComponent != nullptr && !OldComponent->IsPendingKill()) {
        FComponentParams Params{OldComponent};
        OldComponent->OnEndCursorOver.InvokeAll(&Params);
    }
    const bool bSameOwner = OldComponent != nullptr && NewComponent != nullptr && OldComponent->GetOwner() == NewComponent->GetOwner();
    if (!bSameOwner) {
        if (OldComponent != nullptr && IsValidActor(OldComponent->GetOwner())) OldComponent->GetOwner()->OnEndCursorOver.InvokeAll(nullptr);
        if (NewComponent != nullptr && IsValidActor(NewComponent->GetOwner())) NewComponent->GetOwner()->OnBeginCursorOver.InvokeAll(nullptr);
    }
    if (NewComponent != nullptr && !NewComponent->IsPendingKill()) {
        FComponentParams Params{NewComponent};
        NewComponent->OnBeginCursorOver.InvokeAll(&Params);
    }
}

void UPrimitiveComponent::SwitchTouchOver(uint8 FingerIndex, UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent) {
    // This follows the same order as SwitchCursorOver, with the finger index added to every event.
    if (OldComponent == NewComponent) return;
    if (OldComponent != nullptr && !OldComponent->IsPendingKill()) {
        FTouchParams Params{FingerIndex, OldComponent};
        OldComponent->OnInputTouchLeave.InvokeAll(&Params);
    }
    const bool bSameOwner = OldComponent != nullptr && NewComponent != nullptr && OldComponent->GetOwner() == NewComponent->GetOwner();
    if (!bSameOwner) {
        // Both actors receive the same finger-only parameter block.
        FFingerParams Params{FingerIndex};
        if (OldComponent != nullptr && IsValidActor(OldComponent->GetOwner())) OldComponent->GetOwner()->OnInputTouchLeave.InvokeAll(&Params);
        if (NewComponent != nullptr && IsValidActor(NewComponent->GetOwner())) NewComponent->GetOwner()->OnInputTouchEnter.InvokeAll(&Params);
    }
    if (NewComponent != nullptr && !NewComponent->IsPendingKill()) {
        FTouchParams Params{FingerIndex, NewComponent};
        NewComponent->OnInputTouchEnter.InvokeAll(&Params);
    }
}

/*
 * Registers the timeline component with the object system and drives its timeline from the
 * component tick. The timeline field is exposed as replicated with a notify function, and the
 * playback methods are exposed to script. Play and the other start methods activate the component
 * before starting the timeline, so the tick, which runs in the pre-physics group, advances it. The
 * tick deactivates the component once the timeline stops, except on a replicating copy whose owner
 * lacks authority. The replication list adds each element of the timeline property once, skipping
 * any element the base class already listed.
 */
#include "Components/TimelineComponent.h"

#include "Actors/Actor.h"
#include "Net/RepLayout.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UTimelineComponent, u"/Script/Engine", CLF_None) {
    // The property is flagged for replication with a notify. The notify name set on the next line
    // must match the function registered last in this block, which has no script flags.
    UProperty* Timeline = Builder.Property(u"TheTimeline", &UTimelineComponent::TheTimeline, CPF_Net | CPF_RepNotify);
    Timeline->RepNotifyFunc = FName(u"OnRep_Timeline");
    Builder.Function<&UTimelineComponent::Play>(u"Play", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::PlayFromStart>(u"PlayFromStart", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::Reverse>(u"Reverse", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::ReverseFromEnd>(u"ReverseFromEnd", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::Stop>(u"Stop", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::IsPlaying>(u"IsPlaying", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::IsReversing>(u"IsReversing", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::IsLooping>(u"IsLooping", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::SetLooping>(u"SetLooping", FNF_ScriptCallable, u"bNewLooping");
    Builder.Function<&UTimelineComponent::SetPlaybackPosition>(u"SetPlaybackPosition", FNF_ScriptCallable, u"NewPosition",
                                                               u"bFireEvents", u"bFireUpdate");
    Builder.Function<&UTimelineComponent::GetPlaybackPosition>(u"GetPlaybackPosition", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::SetNewTime>(u"SetNewTime", FNF_ScriptCallable, u"NewTime");
    Builder.Function<&UTimelineComponent::SetPlayRate>(u"SetPlayRate", FNF_ScriptCallable, u"NewRate");
    Builder.Function<&UTimelineComponent::GetPlayRate>(u"GetPlayRate", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::GetTimelineLength>(u"GetTimelineLength", FNF_ScriptCallable);
    Builder.Function<&UTimelineComponent::SetTimelineLength>(u"SetTimelineLength", FNF_ScriptCallable, u"NewLength");
    Builder.Function<&UTimelineComponent::SetTimelineLengthMode>(u"SetTimelineLengthMode", FNF_ScriptCallable,
                                                                 u"NewLengthMode");
    Builder.Function<&UTimelineComponent::OnRep_Timeline>(u"OnRep_Timeline", FNF_None);
}

UTimelineComponent::UTimelineComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
    // Ticking must be enabled for TickComponent to advance the timeline at all.
    PrimaryComponentTick.bCanEverTick = true;
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
}

void UTimelineComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    UActorComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    // The timeline advances only while the component is active, which is why each start method
    // calls Activate first.
    if (IsActive()) TheTimeline.TickTimeline(DeltaTime);
    // A client copy keeps ticking: the server decides when its timeline stops.
    const bool bNetSimulated = ComponentReplicates() && Owner && !Owner->HasAuthority();
    // On an authoritative or non-replicating component, a stopped timeline deactivates the
    // component, so the tick stops advancing it until a start method activates it again.
    if (!TheTimeline.IsPlaying() && !bNetSimulated) Deactivate();
}

void UTimelineComponent::ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const {
    UActorComponent::ListReplicatedProperties(OutProps);
    // The property is looked up by name at run time. If the class has none, only the base class
    // entries are listed.
    const UProperty* Timeline = GetClass()->FindPropertyNamed(FName(u"TheTimeline"));
    if (Timeline == nullptr) return;
    // The elements of a static array take consecutive replication indices from RepIndex. For
    // example, ArrayDim 2 with RepIndex 5 lists 5 and 6.
    for (int32 Index = 0; Index < Timeline->ArrayDim; ++Index) {
        const uint16 RepIndex = uint16(Timeline->RepIndex + Index);
        bool bListed = false;
        // This linear scan keeps an index the base class already added from being listed twice.
        for (const FLifetimeProperty& Listed : OutProps) bListed |= Listed.RepIndex == RepIndex;
        if (!bListed) OutProps.Add(FLifetimeProperty(RepIndex));
    }
}

void UTimelineComponent::Play() {
    // Activation comes first so that the timeline started below is advanced by the following
    // ticks.
    Activate();
    TheTimeline.Play();
}

void UTimelineComponent::PlayFromStart() {
    Activate();
    TheTimeline.PlayFromStart();
}

void UTimelineComponent::Reverse() {
    Activate();
    TheTimeline.Reverse();
}

void UTimelineComponent::ReverseFromEnd() {
    Activate();
    TheTimeline.ReverseFromEnd();
}

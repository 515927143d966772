// The sending side of property replication: per-connection shadow state, the change tracker
// shared by an object's connections, the ring of change lists in flight, and ReplicateProperties.
#include "Net/RepLayout.h"

#include "HAL/ConsoleManager.h"
#include "Logging/LogMacros.h"
#include "UObject/Property.h"

DEFINE_LOG_CATEGORY_STATIC(LogRep, Log, All);

namespace {

// Looks up the console variable once and caches the pointer in the caller's slot. A failed lookup
// leaves the cache null, so the search runs again on the next call and Default is returned until
// the variable exists.
int32 GetIntConsoleVariable(IConsoleVariable*& Cached, const TCHAR* Name, int32 Default) {
    if (Cached == nullptr) Cached = FConsoleManager::Get().FindConsoleVariable(Name);
    return Cached != nullptr ? Cached->GetInt() : Default;
}

// Returns 1 when the variable is absent. In ReplicateProperties, 0 turns off reuse of another
// connection's compare, any value above 0 allows it, and 2 also re-runs the compare to check each
// reused result.
int32 GetAllowPropertySkipping() {
    static IConsoleVariable* Variable = nullptr;
    return GetIntConsoleVariable(Variable, u"net.AllowPropertySkipping", 1);
}

// Decides whether a lifetime condition holds for one connection's replication flags. For example,
// with only REPFLAG_OwnerConnection set, COND_OwnerOnly and COND_InitialOrOwner hold, while
// COND_SkipOwner and COND_InitialOnly do not. COND_ActiveFlagOnly always passes here, so the
// tracker's active flag alone decides it; unknown conditions never pass.
bool IsConditionActive(int32 Condition, uint32 Flags) {
    const bool bOwner = (Flags & REPFLAG_OwnerConnection) != 0;
    const bool bInitial = (Flags & REPFLAG_InitialReplication) != 0;
    const bool bSimulated = (Flags & REPFLAG_SimulatedProxy) != 0;
    switch (Condition) {
    case COND_Unconditional: return true;
    case COND_InitialOnly: return bInitial;
    case COND_OwnerOnly: return bOwner;
    case COND_SkipOwner: return !bOwner;
    case COND_SimulatedOnly: return bSimulated;
    case COND_NonSimulatedOnly: return !bSimulated;
    case COND_SimulatedOrPhysics: return bSimulated || (Flags & REPFLAG_RepPhysics) != 0;
    case COND_InitialOrOwner: return bInitial || bOwner;
    case COND_ActiveFlagOnly: return true;
    default: return false;
    }
}

} // namespace

// ActiveChangeCount goes up only when the new value differs from the one kept in LastActive, so
// setting the same value twice counts once. Each connection compares this count with its own
// LastActiveChangeCount to know when to rebuild its active conditional list.
void FRepChangeTracker::SetActive(int32 ParentIndex, bool bActive) {
    uint32& Flags = Parents[ParentIndex].Flags;
    Flags = bActive ? (Flags | REPCHANGE_Active) : (Flags & ~uint32(REPCHANGE_Active));
    const bool bLastActive = (Flags & REPCHANGE_LastActive) != 0;
    if (bActive != bLastActive) ++ActiveChangeCount;
    Flags = bActive ? (Flags | REPCHANGE_LastActive) : (Flags & ~uint32(REPCHANGE_LastActive));
}

FRepShadowState::~FRepShadowState() {
    if (Layout.IsValid()) Layout->DestructShadow(*this);
}

// Sizes the tracker's per-parent entries to match the layout. It copies only the conditional bit
// into each entry's flags and keeps the other bits.
void FRepLayout::InitChangeTracker(FRepChangeTracker& Tracker) const {
    Tracker.Parents.SetNum(Parents.Num());
    for (int32 Index = 0; Index < Parents.Num(); ++Index) {
        uint32& Flags = Tracker.Parents[Index].Flags;
        Flags = (Parents[Index].Flags & PARENT_Conditional) ? (Flags | REPCHANGE_Conditional)
                                                           : (Flags & ~uint32(REPCHANGE_Conditional));
    }
}

// Rebuilds a shadow from scratch: old contents are destroyed by the layout that built them, then a
// zeroed buffer of the class size is constructed and filled from Source. Conditions are rebuilt
// with flags 0, so the first ReplicateProperties call with any other flags rebuilds them again.
void FRepLayout::InitShadowState(const TSharedPtr<FRepLayout>& Layout, FRepShadowState& State, UClass* Class,
                                 const uint8* Source, const TSharedPtr<FRepChangeTracker>& Tracker) {
    if (State.Layout.IsValid()) State.Layout->DestructShadow(State);
    State.Layout = Layout;
    State.ShadowBuffer.Empty();
    if (Class != nullptr && Class->GetDefaultObject<UObject>() != nullptr) State.ShadowBuffer.AddZeroed(Class->StructSize);
    Layout->ConstructShadow(State);
    Layout->CopyIntoShadow(State, Source);
    State.Tracker = Tracker;
    Layout->RebuildActiveConditions(State, 0);
}

// Parents with a nonzero ArrayIndex are skipped, so each property is handled once, at its own
// offset in the shadow buffer. CopyIntoShadow and DestructShadow keep the same rule.
void FRepLayout::ConstructShadow(FRepShadowState& State) const {
    for (const FRepParent& Parent : Parents) {
        if (Parent.ArrayIndex == 0) Parent.Property->InitializeElements(State.ShadowBuffer.GetData() + Parent.Property->Offset);
    }
}

// Source must be laid out like the class, because the same offset is used for the shadow and the
// source.
void FRepLayout::CopyIntoShadow(FRepShadowState& State, const uint8* Source) const {
    for (const FRepParent& Parent : Parents) {
        if (Parent.ArrayIndex != 0) continue;
        const int32 Offset = Parent.Property->Offset;
        Parent.Property->CopyElements(State.ShadowBuffer.GetData() + Offset, Source + Offset);
    }
}

// An empty buffer means nothing was constructed. Emptying the buffer afterwards makes a second
// call do nothing, so both InitShadowState and the destructor can call this.
void FRepLayout::DestructShadow(FRepShadowState& State) const {
    if (State.ShadowBuffer.Num() == 0) return;
    for (const FRepParent& Parent : Parents) {
        if (Parent.ArrayIndex == 0) Parent.Property->DestroyElements(State.ShadowBuffer.GetData() + Parent.Property->Offset);
    }
    State.ShadowBuffer.Empty();
}

// A conditional parent is listed when its condition holds for these flags and the shared tracker
// marks it active; with no tracker, the condition alone decides. The stored flags let
// ReplicateProperties skip this rebuild while the flags and the tracker's active count stay the
// same.
void FRepLayout::RebuildActiveConditions(FRepShadowState& State, uint32 ReplicationFlags) const {
    State.ActiveConditionalParents.Empty();
    for (const FLifetimeProperty& Entry : ConditionalProperties) {
        const bool bTrackerActive =
            !State.Tracker.IsValid() || (State.Tracker->Parents[Entry.RepIndex].Flags & REPCHANGE_Active) != 0;
        if (IsConditionActive(Entry.Condition, ReplicationFlags) && bTrackerActive) {
            State.ActiveConditionalParents.Add(Entry.RepIndex);
        }
    }
    State.LastReplicationFlags = ReplicationFlags;
}

namespace {

// Logs a line for each unconditional parent that changed in either compare. The line gives its
// name, whether the fresh compare and the shared compare found changes, and whether their counts
// agree. It then logs the property's value in the live object, in this shadow and in the reused
// comparer's shadow.
void LogChangeListMismatches(const FRepLayout& Layout, const FRepShadowState& State, const uint8* Data,
                             const TArray<FRepChangedParent>& Fresh) {
    const FRepChangeTracker& Tracker = *State.Tracker;
    for (const uint16 ParentIndex : Layout.UnconditionalParents) {
        const TArray<uint16>& Mine = Fresh[ParentIndex].Changed;
        const TArray<uint16>& Shared = Tracker.Parents[ParentIndex].Changed;
        if (Mine.Num() == 0 && Shared.Num() == 0) continue;
        const UProperty* Property = Layout.Parents[ParentIndex].Property;
        FString Line = Property->GetFName().ToString();
        Line += Mine.Num() > 0 ? u" TRUE" : u" FALSE";
        Line += Shared.Num() > 0 ? u" TRUE" : u" FALSE";
        Line += Mine.Num() == Shared.Num() ? u" <--- SAME" : u" <--- MISMATCH!";
        FW_LOG(LogRep, Warning, u"LogChangeListMismatches: %s", *Line);

        // Export flag 0x200000: values as plain text, whatever the defaults.
        FString Values[3];
        const uint8* Sources[3] = {Data, State.ShadowBuffer.GetData(),
                                   Tracker.LastComparer ? Tracker.LastComparer->ShadowBuffer.GetData() : nullptr};
        for (int32 Index = 0; Index < 3; ++Index) {
            if (Sources[Index] != nullptr) {
                Property->ExportTextItem(Values[Index], Sources[Index] + Property->Offset, nullptr, nullptr, 0x200000);
            }
        }
        FW_LOG(LogRep, Warning, u"      Values: %s, %s, %s", *Values[0], *Values[1], *Values[2]);
    }
}

// The reuse of another connection's compare must match a compare of our own; a mismatch means
// the shadows drifted apart and the reuse rule is unsound, which must not go unnoticed.
void ValidateSharedCompare(const FRepLayout& Layout, const FRepShadowState& State, UObject* Object) {
    const uint8* Data = reinterpret_cast<const uint8*>(Object);
    // Compares into a private list, so the shared tracker lists are left untouched.
    TArray<FRepChangedParent> Fresh;
    Fresh.SetNum(Layout.Parents.Num());
    const bool bFreshChanged =
        Layout.CompareParentList(State.ShadowBuffer.GetData(), Data, Fresh, Layout.UnconditionalParents);
    const FRepChangeTracker& Tracker = *State.Tracker;
    bool bSharedChanged = false;
    for (const uint16 ParentIndex : Layout.UnconditionalParents) bSharedChanged |= Tracker.Parents[ParentIndex].Changed.Num() > 0;
    const FString Name = Object->GetClassAndPathName();
    // The checks run from coarse to fine: first the overall result, then the counts, then each
    // handle. So equal lists must hold the same handles in the same order.
    if (bFreshChanged != bSharedChanged) {
        LogChangeListMismatches(Layout, State, Data, Fresh);
        LowLevelFatalError(__FILE__, __LINE__, u"ReplicateProperties: Compare result mismatch: %s", *Name);
    }
    for (const uint16 ParentIndex : Layout.UnconditionalParents) {
        const TArray<uint16>& Mine = Fresh[ParentIndex].Changed;
        const TArray<uint16>& Shared = Tracker.Parents[ParentIndex].Changed;
        if (Mine.Num() != Shared.Num()) {
            LogChangeListMismatches(Layout, State, Data, Fresh);
            LowLevelFatalError(__FILE__, __LINE__, u"ReplicateProperties: Compare count mismatch: %s", *Name);
        }
        for (int32 Index = 0; Index < Mine.Num(); ++Index) {
            if (Mine[Index] != Shared[Index]) {
                LogChangeListMismatches(Layout, State, Data, Fresh);
                LowLevelFatalError(__FILE__, __LINE__, u"ReplicateProperties: Compare changelist value mismatch: %s", *Name);
            }
        }
    }
}

} // namespace

bool FRepLayout::ReplicateProperties(FRepShadowState& State, UObject* Object, IRepChannel& Channel,
                                     FPackageMapBitWriter& Writer, uint32 ReplicationFlags,
                                     bool& bContentBlockWritten) const {
    // The tracker is dereferenced without a check, so every state passed here must have one.
    FRepChangeTracker& Tracker = *State.Tracker;
    const uint8* Data = reinterpret_cast<const uint8*>(Object);
    // The rebuild runs only when this connection's flags changed or a SetActive call toggled some
    // parent since this state last looked.
    if (ReplicationFlags != State.LastReplicationFlags || Tracker.ActiveChangeCount != State.LastActiveChangeCount) {
        RebuildActiveConditions(State, ReplicationFlags);
        State.LastActiveChangeCount = Tracker.ActiveChangeCount;
    }

    // Another connection's compare in this pass is valid for us when our shadow was last brought
    // up to date in the same pass as the comparer's: both then hold the same values.
    const int32 AllowSkipping = GetAllowPropertySkipping();
    const int32 Frame = Channel.GetReplicationFrame();
    // Trace: connections A and B last replicated in frame 7. In frame 8, A runs first;
    // LastDriverFrame is still 7, so A compares and records LastStateFrame 7. B then sees
    // LastDriverFrame 8 and LastStateFrame 7, equal to its own, so it reuses A's lists. A state
    // from frame 5 compares for itself, and a LastReplicationFrame of 0 always compares.
    const bool bReuse = AllowSkipping > 0 && State.LastReplicationFrame != 0 && Tracker.LastDriverFrame == Frame &&
                        Tracker.LastStateFrame == State.LastReplicationFrame;
    if (!bReuse) {
        Tracker.LastComparer = &State;
        Tracker.LastDriverFrame = Frame;
        Tracker.LastStateFrame = State.LastReplicationFrame;
        // The compare appends to Tracker.Parents. The lists are cleared only when the previous
        // compare found something, since otherwise they are already empty.
        if (Tracker.LastCompareChanged) {
            for (const uint16 ParentIndex : UnconditionalParents) Tracker.Parents[ParentIndex].Changed.Reset();
        }
        Tracker.LastCompareChanged = CompareParentList(State.ShadowBuffer.GetData(), Data, Tracker.Parents, UnconditionalParents);
    } else if (AllowSkipping == 2) {
        ValidateSharedCompare(*this, State, Object);
    }

    bool bChanged = Tracker.LastCompareChanged;
    // Stamping the frame here lets later connections in the next pass match this state against
    // whichever connection compares first.
    State.LastReplicationFrame = Frame;
    // Conditional parents are compared per connection: whether they are active depends on it.
    bChanged |= CompareParentList(State.ShadowBuffer.GetData(), Data, Tracker.Parents, State.ActiveConditionalParents);

    // Unreliable sends made before the open was acked are kept in PreOpenAckHistory. Once the open
    // is acked, their changes are merged into the next send.
    const bool bResendPreOpen = State.OpenAcked && State.PreOpenAckHistory.Num() > 0;
    // With nothing to send, history is still pruned against the latest ack. No output list is
    // passed, so on overflow the dumped entries are dropped without being merged.
    if (!bChanged && State.NumNaks == 0 && !bResendPreOpen) {
        UpdateChangelistHistory(State, Data, Channel.GetOutAckPacketId(), nullptr);
        return false;
    }

    // The slot wraps at MaxHistory, while HistoryEnd keeps counting until UpdateChangelistHistory
    // folds it back. The new entry keeps FirstPacket -1 until StampSentPackets sets it, so the
    // prune below skips it.
    FRepHistoryEntry& Entry = State.History[State.HistoryEnd % FRepShadowState::MaxHistory];
    ++State.HistoryEnd;
    Entry.FirstPacket = Entry.LastPacket = -1;
    Entry.Changed.Reset();
    if (bChanged) {
        for (int32 ParentIndex = 0; ParentIndex < Parents.Num(); ++ParentIndex) {
            TArray<uint16>& ParentChanged = Tracker.Parents[ParentIndex].Changed;
            if (ParentChanged.Num() == 0) continue;
            Entry.Changed.Append(ParentChanged);
            // A conditional change must not leak to connections for which the condition is off;
            // unconditional lists stay for reuse by the other connections of this pass.
            if (Parents[ParentIndex].Flags & PARENT_Conditional) ParentChanged.Reset();
        }
    }
    // The list always ends with handle 0, even when only resent or pre-open changes fill it.
    Entry.Changed.Add(0);

    UpdateChangelistHistory(State, Data, Channel.GetOutAckPacketId(), &Entry.Changed);
    if (bResendPreOpen) {
        for (const FRepHistoryEntry& PreOpen : State.PreOpenAckHistory) {
            // Takes a copy, because MergeChangeLists writes into Entry.Changed while it reads the
            // previous contents.
            const TArray<uint16> Current = Entry.Changed;
            MergeChangeLists(Data, Current, PreOpen.Changed, Entry.Changed);
        }
        State.PreOpenAckHistory.Empty();
    }

    // FirstHeaderParent of -1 passes no header property.
    UProperty* HeaderProperty = FirstHeaderParent != -1 ? Parents[FirstHeaderParent].Property : nullptr;
    Channel.WriteContentBlockHeader(Object, Writer, HeaderProperty, bContentBlockWritten);
    SendChangedProperties(State, Data, Writer, Entry.Changed);
    return true;
}

void FRepLayout::UpdateChangelistHistory(FRepShadowState& State, const uint8* Data, int32 AckPacketId,
                                         TArray<uint16>* OutChanged) const {
    // When all MaxHistory slots are in use, every stamped entry is retired whether or not it was
    // acked, and its changes are merged into OutChanged if one is given.
    const bool bDump = State.HistoryEnd - State.HistoryStart == FRepShadowState::MaxHistory;
    if (bDump) {
        FW_LOG(LogRep, Log, u"FRepLayout::UpdateChangelistHistory: History overflow, forcing history dump %s",
               Owner != nullptr ? *Owner->GetFName().ToString() : u"");
    }
    for (int32 Index = State.HistoryStart; Index < State.HistoryEnd; ++Index) {
        FRepHistoryEntry& Entry = State.History[Index % FRepShadowState::MaxHistory];
        if (Entry.FirstPacket == -1) continue;
        // Example: an entry sent in packets 10 to 12 is kept at ack id 11 and retired at ack id
        // 12. Resent or dumped entries are retired whatever the ack.
        if (AckPacketId < Entry.LastPacket && !Entry.Resend && !bDump) continue;
        if (Entry.Resend || bDump) {
            // Lost or forced out: its changes go out again with the list being sent now.
            if (OutChanged != nullptr) {
                const TArray<uint16> Current = *OutChanged;
                MergeChangeLists(Data, Current, Entry.Changed, *OutChanged);
            }
            if (Entry.Resend) {
                Entry.Resend = false;
                // Retiring a resent entry settles its nak, which keeps NumNaks equal to the count
                // of entries still marked Resend.
                --State.NumNaks;
            }
        }
        Entry.Changed.Reset();
        Entry.FirstPacket = Entry.LastPacket = -1;
        ++State.HistoryStart;
    }
    // Folding HistoryStart back below MaxHistory and moving HistoryEnd by the same amount keeps
    // the count and the slot of each entry. For example, a start of MaxHistory+1 becomes 1, and
    // the end drops by MaxHistory.
    const int32 Count = State.HistoryEnd - State.HistoryStart;
    State.HistoryStart %= FRepShadowState::MaxHistory;
    State.HistoryEnd = State.HistoryStart + Count;
}

// Marks each pending entry whose packet range covers the lost packet. An entry already marked is
// not counted twice in NumNaks.
void FRepLayout::MarkNakForResend(FRepShadowState& State, int32 PacketId) {
    for (int32 Index = State.HistoryStart; Index < State.HistoryEnd; ++Index) {
        FRepHistoryEntry& Entry = State.History[Index % FRepShadowState::MaxHistory];
        if (!Entry.Resend && Entry.FirstPacket <= PacketId && PacketId <= Entry.LastPacket) {
            Entry.Resend = true;
            ++State.NumNaks;
        }
    }
}

// Assigns the packet range to every entry not yet stamped, which are the entries written since the
// last send. Unreliable sends before the open is acked are also copied into PreOpenAckHistory, so
// their changes go out again after the ack.
void FRepLayout::StampSentPackets(FRepShadowState& State, int32 FirstPacket, int32 LastPacket, bool bReliable) {
    for (int32 Index = State.HistoryStart; Index < State.HistoryEnd; ++Index) {
        FRepHistoryEntry& Entry = State.History[Index % FRepShadowState::MaxHistory];
        if (Entry.FirstPacket != -1) continue;
        Entry.FirstPacket = FirstPacket;
        Entry.LastPacket = LastPacket;
        if (!bReliable && !State.OpenAcked) State.PreOpenAckHistory.Add(Entry);
    }
}

// A state is ready only when no history is pending, no naks are outstanding, the open is acked and
// no pre-open entries are waiting to be resent. A null state is never ready.
bool FRepLayout::IsReadyForDormancy(const FRepShadowState* State) {
    return State != nullptr && State->HistoryStart == State->HistoryEnd && State->NumNaks <= 0 && State->OpenAcked &&
           State->PreOpenAckHistory.Num() == 0;
}

// The replication layout: the replicated properties of a class, the parameters of a remote
// function or the members of a struct as two flat arrays (one parent per top-level property
// element, one command per compared and sent value, with brackets around the inner commands of
// dynamic arrays). Property replication compares an object against per-connection shadow copies
// through it, keeps the change history per connection, and writes and reads the property bit
// format that connections and replays share. A layout never changes once built; the net driver
// shares one per class, function and struct. Game thread only.
//
// [SECTION] Records: lifetime entries, parents, commands
// [SECTION] Change tracker, history and shadow state
// [SECTION] FRepLayout
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Templates/SharedPointer.h"
#include "UObject/CoreNet.h"

class INetReferenceRecorder;
class UClass;
class UFunction;
class UProperty;
class UStruct;

// ---- [SECTION] Records: lifetime entries, parents, commands ----

// When a conditional property is sent to a connection (see ERepReplicationFlags).
enum ERepCondition : int32 {
    COND_Unconditional = 0,
    COND_InitialOnly = 1,
    COND_OwnerOnly = 2,
    COND_SkipOwner = 3,
    COND_SimulatedOnly = 4,
    COND_NonSimulatedOnly = 5,
    COND_SimulatedOrPhysics = 6,
    COND_InitialOrOwner = 7,
    COND_ActiveFlagOnly = 8, // the change tracker's Active flag alone decides
    COND_Max = 9,
};

enum ERepNotifyCondition : int32 {
    RepNotifyOnChanged = 0, // notify only when the received value differs from the previous one
    RepNotifyAlways = 1,
};

// One entry of the list a class default object gives through ListReplicatedProperties.
struct FLifetimeProperty {
    uint16 RepIndex = 0; // parent index in the class layout
    int32 Condition = COND_Unconditional;
    int32 RepNotifyCondition = RepNotifyOnChanged;

    FLifetimeProperty() = default;
    FLifetimeProperty(uint16 InRepIndex, int32 InCondition = COND_Unconditional, int32 InNotify = RepNotifyOnChanged)
        : RepIndex(InRepIndex), Condition(InCondition), RepNotifyCondition(InNotify) {}
};

// Per-replication facts about the actor and the connection, computed by the object replicator.
enum ERepReplicationFlags : uint32 {
    REPFLAG_OwnerConnection = 1,
    REPFLAG_InitialReplication = 2,
    REPFLAG_SimulatedProxy = 4,
    REPFLAG_RepPhysics = 8,
};

enum ERepParentFlags : uint32 {
    PARENT_Lifetime = 1,    // named by the lifetime list, not custom delta
    PARENT_Conditional = 2, // stays set unless the lifetime list gives condition 0
    PARENT_Config = 4,
    PARENT_CustomDelta = 8, // a struct with its own delta serialisation; no commands
};

// The kind decides how a command's value is compared; every kind but the two array brackets is
// sent through the property's own network serialisation. The numbers are part of the fatal
// message of an unsupported kind only, but keep them stable.
enum class ERepCmdKind : uint8 {
    DynamicArray = 0,
    ArrayEnd = 1,
    Generic = 2,
    Bool = 3,
    Float = 4,
    Int = 5,
    Byte = 6,
    Name = 7,
    Object = 8,
    UInt32 = 9,
    Vector = 10,
    Rotator = 11,
    Plane = 12,
    VectorQuantize100 = 13,
    NetId = 14,
    Movement = 15,
    VectorNormal = 16,
    VectorQuantize10 = 17,
    VectorQuantize = 18,
    String = 19,
    UInt64 = 20,
};

struct FRepParent {
    UProperty* Property = nullptr;
    int32 ArrayIndex = 0;
    uint16 FirstCmd = 0;
    uint16 EndCmd = 0; // one past the last command; FirstCmd when there is none
    // The parent whose storage receives this parent's value on receipt ("Role" and
    // "RemoteRole" are sent from the sender's point of view); -1 for none.
    int32 RoleSwapIndex = -1;
    int32 Condition = COND_Unconditional;
    int32 RepNotifyCondition = RepNotifyOnChanged;
    uint32 Flags = 0;
};

struct FRepCmd {
    UProperty* Property = nullptr; // null for ArrayEnd
    ERepCmdKind Type = ERepCmdKind::ArrayEnd;
    uint16 SkipTo = 0;      // DynamicArray: the command after the matching ArrayEnd
    uint16 ElementSize = 0; // DynamicArray: the inner element's size
    // From the object, parameter block or struct; inside a dynamic array from one element.
    int32 Offset = 0;
    // Numbered from 1 per level; 0 for ArrayEnd. Element e's inner handle h is e * M + h on the
    // wire and in change lists, M being the numbered commands of one element.
    uint16 Handle = 0;
    uint16 ParentIndex = 0;
};

// ---- [SECTION] Change tracker, history and shadow state ----

enum ERepChangedParentFlags : uint32 {
    REPCHANGE_Active = 1,
    REPCHANGE_LastActive = 2,
    REPCHANGE_Conditional = 4,
};

// One parent's result of the last compare: its change-list entries without the final 0.
struct FRepChangedParent {
    TArray<uint16> Changed;
    uint32 Flags = REPCHANGE_Active | REPCHANGE_LastActive;
};

// One per replicated object, shared by all its connections so that one replication pass can
// compare once and let every connection whose shadow holds the same values reuse the result.
class FRepChangeTracker {
public:
    virtual ~FRepChangeTracker() = default;
    // Sets the parent's Active bit; a change against the last value counts in ActiveChangeCount,
    // so that every connection rebuilds its active conditional parents.
    virtual void SetActive(int32 ParentIndex, bool bActive);

    int32 LastStateFrame = 0;
    int32 LastDriverFrame = 0;
    const struct FRepShadowState* LastComparer = nullptr;
    TArray<FRepChangedParent> Parents;
    int32 ActiveChangeCount = 0;
    bool LastCompareChanged = false;
};

struct FRepHistoryEntry {
    int32 FirstPacket = -1; // packet ids of the bunch that carried the entry; -1 while unsent
    int32 LastPacket = -1;
    TArray<uint16> Changed; // a complete change list
    bool Resend = false;    // a packet of the entry was lost
};

// A received value holding references the package map could not resolve yet, kept with its
// bits so that it can be read again when they arrive. Keyed by the value's byte offset from the
// start of its level (the object, or one dynamic array's element storage).
struct FUnmappedReference;
using FUnmappedReferenceMap = TMap<int32, FUnmappedReference>;
struct FUnmappedReference {
    TArray<FNetworkGUID> UnmappedGuids;
    TArray<uint8> Buffer;
    int32 NumBufferBits = 0;
    // Dynamic arrays only: the map of the array's elements.
    TSharedPtr<FUnmappedReferenceMap> ArrayRefs;
    int32 ParentIndex = 0;
    int32 CmdIndex = 0; // for arrays, the DynamicArray command
};

class FRepLayout;

// One replicated object on one connection. Sending: the values as last sent, the ring of change
// lists in flight, lost-packet bookkeeping and the active conditional parents. Receiving: the
// old values of properties with pending notifies and the unresolved references.
struct FRepShadowState {
    static constexpr int32 MaxHistory = 32;

    FRepShadowState() = default;
    ~FRepShadowState();
    FRepShadowState(const FRepShadowState&) = delete;
    FRepShadowState& operator=(const FRepShadowState&) = delete;

    // Laid out like the object (same offsets), the class's properties size.
    TArray<uint8> ShadowBuffer;
    FUnmappedReferenceMap UnmappedRefs;
    TSharedPtr<FRepLayout> Layout;
    TArray<UProperty*> RepNotifies;
    TSharedPtr<FRepChangeTracker> Tracker;
    // Entry i lives at History[i % MaxHistory]; in flight: HistoryStart .. HistoryEnd - 1.
    FRepHistoryEntry History[MaxHistory];
    int32 HistoryStart = 0;
    int32 HistoryEnd = 0;
    int32 LastReplicationFrame = 0;
    int32 NumNaks = 0;
    // Entries sent unreliably before the channel's opening was acknowledged.
    TArray<FRepHistoryEntry> PreOpenAckHistory;
    bool OpenAcked = false;
    TArray<uint16> ActiveConditionalParents;
    uint32 LastReplicationFlags = 0;
    int32 LastActiveChangeCount = 0;
};

// The channel side of one object's replication to one connection: the net driver's frame, the
// connection's acknowledgement and the content block header that precedes a property block.
class IRepChannel {
public:
    virtual ~IRepChannel() = default;
    // The net driver's replication frame, incremented at the start of each replication pass.
    virtual int32 GetReplicationFrame() const = 0;
    // The connection's last acknowledged outgoing packet id.
    virtual int32 GetOutAckPacketId() const = 0;
    // Writes the header of the content block that HeaderProperty opens, once per bunch.
    virtual void WriteContentBlockHeader(UObject* Object, FBitWriter& Bunch, UProperty* HeaderProperty,
                                         bool& bContentBlockWritten) = 0;
};

// ---- [SECTION] FRepLayout ----

class FRepLayout {
public:
    // Limits of dynamic arrays in remote-call parameters and member-wise structs.
    static constexpr int32 MaxArraySize = 2048;
    static constexpr int32 MaxArrayMemory = 65536;
    static constexpr uint32 ChecksumMarker = 0xABADF00Du;

    // ---- Building ----
    void InitFromClass(UClass* Class);
    void InitFromFunction(UFunction* Function);
    void InitFromStruct(UStruct* Struct);
    // Parents with the CustomDelta flag, in parent order, and their conditions.
    void ListCustomDeltaProperties(TArray<int32>& OutParents, TArray<int32>& OutConditions) const;

    // ---- Comparison and change lists ----
    static bool PropertiesAreIdentical(const FRepCmd& Cmd, const void* A, const void* B);
    // Appends the changes of the listed parents to their entries of ParentLists (indexed by
    // parent); true when a listed parent's list is non-empty afterwards.
    bool CompareParentList(const uint8* ShadowData, const uint8* Data, TArray<FRepChangedParent>& ParentLists,
                           const TArray<uint16>& ParentIndices) const;
    // The union of two complete change lists, walked against the object's current array sizes.
    void MergeChangeLists(const uint8* Data, const TArray<uint16>& A, const TArray<uint16>& B, TArray<uint16>& Out) const;
    // Whether any replicated value of Data differs from the state's shadow.
    bool DiffAgainstShadow(const FRepShadowState& State, const uint8* Data) const;

    // ---- Change tracker and shadow state ----
    void InitChangeTracker(FRepChangeTracker& Tracker) const;
    // Prepares a sending state from Source (the object's values, or its class default object's).
    static void InitShadowState(const TSharedPtr<FRepLayout>& Layout, FRepShadowState& State, UClass* Class,
                                const uint8* Source, const TSharedPtr<FRepChangeTracker>& Tracker);
    void ConstructShadow(FRepShadowState& State) const;
    void CopyIntoShadow(FRepShadowState& State, const uint8* Source) const;
    void DestructShadow(FRepShadowState& State) const;
    void RebuildActiveConditions(FRepShadowState& State, uint32 ReplicationFlags) const;
    // Compares, records a history entry, folds in lost and pre-open entries and writes the
    // content header and the property block. False when nothing was written.
    bool ReplicateProperties(FRepShadowState& State, UObject* Object, IRepChannel& Channel, FPackageMapBitWriter& Writer,
                             uint32 ReplicationFlags, bool& bContentBlockWritten) const;
    // Retires acknowledged entries; merges lost ones (and all of them when the ring is full)
    // into Out, which may be null only when nothing is being sent.
    void UpdateChangelistHistory(FRepShadowState& State, const uint8* Data, int32 AckPacketId,
                                 TArray<uint16>* OutChanged) const;
    static void MarkNakForResend(FRepShadowState& State, int32 PacketId);
    static void StampSentPackets(FRepShadowState& State, int32 FirstPacket, int32 LastPacket, bool bReliable);
    static void MarkOpenAcked(FRepShadowState& State) { State.OpenAcked = true; }
    static bool IsReadyForDormancy(const FRepShadowState* State);

    // ---- Wire format ----
    // Writes the property block of a complete change list, storing the sent values into the
    // shadow.
    void SendChangedProperties(FRepShadowState& State, const uint8* Data, FPackageMapBitWriter& Writer,
                               const TArray<uint16>& Changed) const;
    // Reads a property block into Object. False (the bunch is to be failed) when the block names
    // a handle this layout lacks; values read before that stay. Recorder may be null.
    bool ReceiveProperties(FRepShadowState& State, UObject* Object, FPackageMapBitReader& Reader,
                           INetReferenceRecorder* Recorder, bool& bOutHasUnmapped) const;
    // Calls the notify functions queued by receiving, with the previous value when they take one.
    void CallRepNotifies(FRepShadowState& State, UObject* Object) const;
    // Reads again, from their kept bits, the values whose references have arrived since.
    void ResolveUnmapped(FRepShadowState& State, UPackageMap* PackageMap, INetReferenceRecorder& Recorder,
                         UObject* Object, bool& bOutCalledBeforeReceive, bool& bOutHasMoreUnmapped) const;

    // ---- Remote-call parameters and member-wise structs (no handles, markers or checksums) ----
    void SendPropertiesForRPC(FPackageMapBitWriter& Writer, void* Parms) const;
    // Parms must come zeroed; stops at the reader's first error, which the caller checks.
    void ReceivePropertiesForRPC(FPackageMapBitReader& Reader, void* Parms) const;
    void SerializePropertiesForStruct(FArchive& Ar, UPackageMap* Map, void* Data, bool& bOutHasUnmapped) const;
    // The non-struct, non-object properties of a class layout, without a package map.
    void SerializeSimpleProperties(UObject* Object, FArchive& Ar) const;

    TArray<FRepParent> Parents;
    TArray<FRepCmd> Cmds;
    TArray<uint16> UnconditionalParents;
    TArray<FLifetimeProperty> ConditionalProperties;
    int32 FirstHeaderParent = -1;
    int32 RoleIndex = -1;
    int32 RemoteRoleIndex = -1;
    UStruct* Owner = nullptr;

private:
    int32 AddParent(UProperty* Property, int32 ArrayIndex);
    uint16 BuildCmds_r(UProperty* Property, int32 BaseOffset, uint16 Handle, int32 ParentIndex);
    void AddPropertyCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex);
    void AddArrayCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex);
    void InitFromParameters(UStruct* Struct, bool bStopAtFirstNonParameter);

    void CompareArray_r(const void* ShadowArray, const void* Array, TArray<uint16>& Out, int32 CmdIndex,
                        uint16 Handle) const;
    uint16 CompareRange_r(int32 FirstCmd, int32 EndCmd, const uint8* ShadowElement, const uint8* Element,
                          TArray<uint16>& Out, uint16 Handle) const;
    bool DiffRange_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data) const;

    struct FMergeCursor;
    void MergeRange_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, FMergeCursor& A, FMergeCursor& B,
                      TArray<uint16>& Out, uint16& Handle) const;

    struct FSendCursor;
    struct FReceiveCursor;
    uint16 SendRange_r(FSendCursor& Cursor, int32 FirstCmd, int32 EndCmd, uint8* Shadow, const uint8* Data,
                       uint16 Handle) const;
    void SendArray_r(FSendCursor& Cursor, int32 CmdIndex, void* ShadowArray, const void* Array, uint16 Handle) const;
    uint16 ReceiveRange_r(FReceiveCursor& Cursor, int32 FirstCmd, int32 EndCmd, uint8* Shadow, uint8* Data,
                          uint16 Handle) const;
    void ReceiveProperty(FReceiveCursor& Cursor, int32 CmdIndex, uint8* Shadow, uint8* Data) const;
    void ReceiveArray_r(FReceiveCursor& Cursor, int32 CmdIndex, void* ShadowArray, void* Array) const;
    void SerializeReadWritePropertyChecksum(const FRepCmd& Cmd, int32 CmdIndex, const void* Value, FArchive& Ar) const;
    void UpdateUnmappedObjects_r(FRepShadowState& State, FUnmappedReferenceMap& Map, UObject* Object,
                                 UPackageMap* PackageMap, INetReferenceRecorder& Recorder, uint8* Shadow, uint8* Data,
                                 int32 MaxOffset, bool& bCalledBeforeReceive, bool& bHasMore) const;
    void QueueRepNotify(FRepShadowState& State, const FRepCmd& Cmd, const void* OldValue, const void* NewValue) const;

    void SerializeRange_r(FArchive& Ar, UPackageMap* Map, int32 FirstCmd, int32 EndCmd, uint8* Data,
                          bool& bHasUnmapped) const;
    void SerializeProperties_DynamicArray_r(FArchive& Ar, UPackageMap* Map, int32 CmdIndex, void* Array,
                                            bool& bHasUnmapped) const;
    // Index of the closing ArrayEnd of a class layout, or the command count of the others.
    int32 GetTopLevelEndCmd() const;
};

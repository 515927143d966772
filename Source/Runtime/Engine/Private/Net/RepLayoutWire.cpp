// The property bit format: writing and reading property blocks, their optional checksums, rep
// notifies, unresolved references, and the handle-free forms of remote-call parameters and
// member-wise structs.
//
// Property block: 1 checksum bit, then a level: items, packed handle 0, marker. Item: packed
// handle, marker, then a value (the property's network serialisation), marker checksum and value
// checksum; or, for a dynamic array, a 16-bit count and a nested level. Markers and checksums are
// present only when the checksum bit is set.
#include "Net/RepLayout.h"

#include "HAL/ConsoleManager.h"
#include "Logging/LogMacros.h"
#include "HAL/MemoryOps.h"
#include "Math/MathUtility.h"
#include "Misc/Crc.h"
#include "Net/NetReferenceRecorder.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"

DEFINE_LOG_CATEGORY_STATIC(LogRepWire, Log, All);

namespace {

bool IsPropertyChecksumOn() {
    // The variable is looked up until it is found and then cached. Only the value 1 turns the
    // checksums on, and a missing variable leaves them off.
    static IConsoleVariable* Variable = nullptr;
    if (Variable == nullptr) Variable = FConsoleManager::Get().FindConsoleVariable(u"net.DoPropertyChecksum");
    return Variable != nullptr && Variable->GetInt() == 1;
}

// Strips const, so the callers' const array pointers can be read through and, in ResizeArray's
// case, resized.
FORCEINLINE FScriptArray* ScriptArrayOf(const void* Value) { return static_cast<FScriptArray*>(const_cast<void*>(Value)); }

// Resizes a dynamic array value of Cmd (a DynamicArray command): new elements constructed,
// surplus ones destroyed.
void ResizeArray(const FRepCmd& Cmd, void* Array, int32 Num) {
    FScriptArrayHelper(static_cast<const UArrayProperty*>(Cmd.Property)->Inner, Array).Resize(Num);
}

// Element addresses come from the array's current data pointer, so a pointer taken before a resize
// cannot be reused after it.
FORCEINLINE uint8* ElementAt(const FRepCmd& Cmd, void* Array, int32 Element) {
    return static_cast<uint8*>(ScriptArrayOf(Array)->Data) + SIZE_T(Element) * Cmd.ElementSize;
}

} // namespace

// ---- Sending ----

struct FRepLayout::FSendCursor {
    // Pos reads the change list in the format CompareParentList builds: handles in layout order,
    // and for an array, its handle, the nested count, the nested entries and a 0.
    FPackageMapBitWriter& Writer;
    const TArray<uint16>& Changed;
    int32 Pos;
    bool bChecksum;

    // The marker is written only in checksum mode. The receiver reads it and discards it.
    void WriteHandle(uint32 Handle) {
        Writer.SerializeIntPacked(Handle);
        if (bChecksum) {
            uint32 Marker = ChecksumMarker;
            Writer << Marker;
        }
    }
    // Past the end this gives 0, which no handle equals, so nothing more is written.
    uint16 Peek() const { return Pos < Changed.Num() ? Changed[Pos] : 0; }
    int32 ReadNestedCount() { return Pos < Changed.Num() ? Changed[Pos++] : 0; }
    bool NextHandleMatches(uint16 Handle) {
        // Handle 0 never matches, so only a real handle is written and consumed.
        if (Handle == 0 || Peek() != Handle) return false;
        WriteHandle(Handle);
        ++Pos;
        return true;
    }
};

void FRepLayout::SendChangedProperties(FRepShadowState& State, const uint8* Data, FPackageMapBitWriter& Writer,
                                       const TArray<uint16>& Changed) const {
    FSendCursor Cursor{Writer, Changed, 0, IsPropertyChecksumOn()};
    // This bit tells the receiver whether markers and checksums follow each handle.
    Writer.WriteBit(Cursor.bChecksum);
    SendRange_r(Cursor, 0, GetTopLevelEndCmd(), State.ShadowBuffer.GetData(), Data, 0);
    // Handle 0 closes the top level.
    Cursor.WriteHandle(0);
}

uint16 FRepLayout::SendRange_r(FSendCursor& Cursor, int32 FirstCmd, int32 EndCmd, uint8* Shadow, const uint8* Data,
                               uint16 Handle) const {
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        ++Handle;
        if (Cmd.Type == ERepCmdKind::DynamicArray) {
            if (Cursor.NextHandleMatches(Handle)) SendArray_r(Cursor, CmdIndex, Shadow + Cmd.Offset, Data + Cmd.Offset, Handle);
            CmdIndex = Cmd.SkipTo;
            continue;
        }
        if (Cursor.NextHandleMatches(Handle)) {
            uint8* Value = const_cast<uint8*>(Data) + Cmd.Offset;
            Cmd.Property->SerializeItemForNetwork(Cursor.Writer, Cursor.Writer.PackageMap, Value);
            // Copying after serialisation keeps the shadow equal to the value just written.
            Cmd.Property->CopyOneElement(Shadow + Cmd.Offset, Value);
            if (Cursor.bChecksum) SerializeReadWritePropertyChecksum(Cmd, CmdIndex, Value, Cursor.Writer);
        }
        ++CmdIndex;
    }
    return Handle;
}

void FRepLayout::SendArray_r(FSendCursor& Cursor, int32 CmdIndex, void* ShadowArray, const void* Array, uint16 Handle) const {
    const FRepCmd& Cmd = Cmds[CmdIndex];
    const int32 Num = ScriptArrayOf(Array)->ArrayNum;
    // Arrays past 65535 elements are not representable: the low 16 bits go out.
    uint16 WireNum = uint16(Num);
    Cursor.Writer << WireNum;
    // The shadow array is given the new size, so the element walk has shadow elements to copy
    // into.
    ResizeArray(Cmd, ShadowArray, Num);

    // The nested list: its entry count, its entries, its 0. Skipping by the count keeps the
    // cursor on the next top-level entry whatever the element walk consumed.
    const int32 NestedCount = Cursor.ReadNestedCount();
    const int32 NestedStart = Cursor.Pos;
    uint16 ElementHandle = 0;
    for (int32 Element = 0; Element < Num; ++Element) {
        // ElementHandle carries across elements, matching the compare numbering.
        ElementHandle = SendRange_r(Cursor, CmdIndex + 1, Cmd.SkipTo - 1, ElementAt(Cmd, ShadowArray, Element),
                                    ElementAt(Cmd, const_cast<void*>(Array), Element), ElementHandle);
    }
    // The + 1 steps over the nested list's closing 0.
    Cursor.Pos = NestedStart + NestedCount + 1;
    // Handle 0 closes the nested level.
    Cursor.WriteHandle(0);
}

// ---- Receiving ----

struct FRepLayout::FReceiveCursor {
    // Walks a block in step with the layout. Each level consumes handles in ascending order, and a
    // handle that is never reached stays in Waiting.
    FRepShadowState& State;
    FPackageMapBitReader& Reader;
    INetReferenceRecorder* Recorder;
    bool bChecksum;
    // The handle read last and not yet matched; 0 ends a level.
    uint32 Waiting = 0;
    // Unresolved references are keyed by offset from the start of the level being read.
    uint8* LevelBase;
    FUnmappedReferenceMap* LevelMap;
    bool bHasUnmapped = false;
    // A nested level ended on a handle this layout lacks: nothing after it can be trusted.
    bool bRejected = false;

    // The marker is read only to keep the bit position; its value is not checked.
    void ReadHandle() {
        Waiting = 0;
        Reader.SerializeIntPacked(Waiting);
        if (bChecksum) {
            uint32 Marker = 0;
            Reader << Marker;
        }
    }
};

bool FRepLayout::ReceiveProperties(FRepShadowState& State, UObject* Object, FPackageMapBitReader& Reader,
                                   INetReferenceRecorder* Recorder, bool& bOutHasUnmapped) const {
    uint8* Data = reinterpret_cast<uint8*>(Object);
    // This reads the checksum bit written by SendChangedProperties.
    FReceiveCursor Cursor{State, Reader, Recorder, Reader.ReadBit() != 0};
    Cursor.LevelBase = Data;
    Cursor.LevelMap = &State.UnmappedRefs;
    // The first handle is read before the walk starts, so the walk can compare each command's
    // handle against it.
    Cursor.ReadHandle();
    ReceiveRange_r(Cursor, 0, GetTopLevelEndCmd(), State.ShadowBuffer.GetData(), Data, 0);
    // A handle left waiting names a value this layout does not have. A reader that ran out of
    // bits reads handle 0, so its error is checked too: a truncated block is no success.
    if (Cursor.Waiting != 0 || Cursor.bRejected || Reader.IsError()) return false;
    bOutHasUnmapped = Cursor.bHasUnmapped;
    return true;
}

uint16 FRepLayout::ReceiveRange_r(FReceiveCursor& Cursor, int32 FirstCmd, int32 EndCmd, uint8* Shadow, uint8* Data,
                                  uint16 Handle) const {
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd && !Cursor.bRejected;) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        ++Handle;
        if (Cmd.Type == ERepCmdKind::DynamicArray) {
            if (Handle == Cursor.Waiting) ReceiveArray_r(Cursor, CmdIndex, Shadow + Cmd.Offset, Data + Cmd.Offset);
            CmdIndex = Cmd.SkipTo;
            continue;
        }
        if (Handle == Cursor.Waiting) ReceiveProperty(Cursor, CmdIndex, Shadow, Data);
        ++CmdIndex;
    }
    return Handle;
}

void FRepLayout::QueueRepNotify(FRepShadowState& State, const FRepCmd& Cmd, const void* OldValue, const void* NewValue) const {
    // Parents without CPF_RepNotify queue nothing. RepNotifyOnChanged parents queue only on a real
    // change, and the queue holds each property once.
    const FRepParent& Parent = Parents[Cmd.ParentIndex];
    if (!Parent.Property->HasAnyPropertyFlags(CPF_RepNotify)) return;
    if (Parent.RepNotifyCondition == RepNotifyOnChanged && PropertiesAreIdentical(Cmd, OldValue, NewValue)) return;
    State.RepNotifies.AddUnique(Parent.Property);
}

void FRepLayout::ReceiveProperty(FReceiveCursor& Cursor, int32 CmdIndex, uint8* Shadow, uint8* Data) const {
    const FRepCmd& Cmd = Cmds[CmdIndex];
    const FRepParent& Parent = Parents[Cmd.ParentIndex];
    // Roles are sent from the sender's point of view: a received "Role" is our "RemoteRole".
    const FRepCmd& Target = Parent.RoleSwapIndex != -1 ? Cmds[Parents[Parent.RoleSwapIndex].FirstCmd] : Cmd;
    // The value is written at the target's offset, which is the counterpart's when roles are
    // swapped.
    uint8* Value = Data + Target.Offset;

    // The recorder is cleared and switched on, so afterwards it holds only the ids left unresolved
    // by this one value.
    if (Cursor.Recorder != nullptr) {
        Cursor.Recorder->UnresolvedGuids.Reset();
        Cursor.Recorder->bRecordUnresolved = true;
    }
    // The mark records the bit position before the value, so the value's bits can be stored for a
    // later re-read.
    const FBitReaderMark Mark(Cursor.Reader);
    if (Parent.Property->HasAnyPropertyFlags(CPF_RepNotify)) {
        // The shadow keeps the previous value for the notify function.
        Cmd.Property->CopyOneElement(Shadow + Cmd.Offset, Value);
        Cmd.Property->SerializeItemForNetwork(Cursor.Reader, Cursor.Reader.PackageMap, Value);
        QueueRepNotify(Cursor.State, Cmd, Shadow + Cmd.Offset, Value);
    } else {
        Cmd.Property->SerializeItemForNetwork(Cursor.Reader, Cursor.Reader.PackageMap, Value);
    }

    // The key is the value's offset from the current level's base. A fully resolved value removes
    // any older entry under the same key.
    const int32 Key = int32(Value - Cursor.LevelBase);
    if (Cursor.Recorder == nullptr || Cursor.Recorder->UnresolvedGuids.Num() == 0) {
        Cursor.LevelMap->Remove(Key);
    } else {
        // The value's bits and its unresolved ids are kept so that UpdateUnmappedObjects_r can
        // read it again once the ids resolve.
        FUnmappedReference Unmapped;
        Unmapped.UnmappedGuids = Cursor.Recorder->UnresolvedGuids;
        Mark.Copy(Cursor.Reader, Unmapped.Buffer);
        Unmapped.NumBufferBits = int32(Cursor.Reader.GetPosBits() - Mark.GetPos());
        Unmapped.ParentIndex = Cmd.ParentIndex;
        Unmapped.CmdIndex = CmdIndex;
        Cursor.LevelMap->Add(Key, std::move(Unmapped));
        Cursor.bHasUnmapped = true;
    }
    if (Cursor.Recorder != nullptr) {
        Cursor.Recorder->UnresolvedGuids.Reset();
        Cursor.Recorder->bRecordUnresolved = false;
    }
    if (Cursor.bChecksum) SerializeReadWritePropertyChecksum(Cmd, CmdIndex, Value, Cursor.Reader);
    Cursor.ReadHandle();
}

void FRepLayout::ReceiveArray_r(FReceiveCursor& Cursor, int32 CmdIndex, void* ShadowArray, void* Array) const {
    const FRepCmd& Cmd = Cmds[CmdIndex];
    const FRepParent& Parent = Parents[Cmd.ParentIndex];
    uint16 Num = 0;
    Cursor.Reader << Num;
    // Reads the first nested handle, or 0 for a level with no entries.
    Cursor.ReadHandle();

    // Each received array has an entry under its own offset holding a nested map. It is created
    // even when no element is unresolved, and UpdateUnmappedObjects_r removes it once that map is
    // empty.
    const int32 Key = int32(static_cast<uint8*>(Array) - Cursor.LevelBase);
    FUnmappedReference* Entry = Cursor.LevelMap->Find(Key);
    if (Entry == nullptr) {
        FUnmappedReference Created;
        Created.ArrayRefs = MakeShared<FUnmappedReferenceMap>();
        Created.ParentIndex = Cmd.ParentIndex;
        Created.CmdIndex = CmdIndex;
        Cursor.LevelMap->Add(Key, std::move(Created));
        Entry = Cursor.LevelMap->Find(Key);
    }
    // Held by value: the level map may move its entries while the nested level fills it.
    const TSharedPtr<FUnmappedReferenceMap> NestedMap = Entry->ArrayRefs;

    // The notify is queued when the size changes or the parent notifies always. Element changes
    // add their own notifies through ReceiveProperty.
    if ((Num != ScriptArrayOf(Array)->ArrayNum || Parent.RepNotifyCondition == RepNotifyAlways) &&
        Parent.Property->HasAnyPropertyFlags(CPF_RepNotify)) {
        Cursor.State.RepNotifies.AddUnique(Parent.Property);
    }
    ResizeArray(Cmd, Array, Num);
    // The shadow array is resized as well, so element commands have a shadow to copy old values
    // into.
    ResizeArray(Cmd, ShadowArray, Num);

    // Inside the array, keys are offsets from the array's data and go into the array's own map.
    // The outer level's base and map are restored afterwards.
    uint8* const SavedBase = Cursor.LevelBase;
    FUnmappedReferenceMap* const SavedMap = Cursor.LevelMap;
    Cursor.LevelBase = static_cast<uint8*>(ScriptArrayOf(Array)->Data);
    Cursor.LevelMap = NestedMap.Get();
    uint16 ElementHandle = 0;
    for (int32 Element = 0; Element < Num && !Cursor.bRejected; ++Element) {
        ElementHandle = ReceiveRange_r(Cursor, CmdIndex + 1, Cmd.SkipTo - 1, ElementAt(Cmd, ShadowArray, Element),
                                       ElementAt(Cmd, Array, Element), ElementHandle);
    }
    Cursor.LevelBase = SavedBase;
    Cursor.LevelMap = SavedMap;
    // A nested level must end on its 0. Anything else is a handle that no element command matched.
    if (Cursor.Waiting != 0) {
        Cursor.bRejected = true;
        return;
    }
    // Reads the next handle of the enclosing level.
    Cursor.ReadHandle();
}

// ---- Checksums ----

void FRepLayout::SerializeReadWritePropertyChecksum(const FRepCmd& Cmd, int32 CmdIndex, const void* Value,
                                                    FArchive& Ar) const {
    // Writer and reader both call this at the same point. The marker mixes the property name's
    // CRC, the command offset and the command index, so it matches only when both ends are at the
    // same command.
    UProperty* Property = Cmd.Property;
    const uint32 NameCrc = FCrc::StringCrcNoCase(*Property->GetFName().ToString());
    uint32 MarkerChecksum = FCrc::MemoryCrc32(&NameCrc, 4, 0);
    MarkerChecksum = FCrc::MemoryCrc32(&Cmd.Offset, 4, MarkerChecksum);
    MarkerChecksum = FCrc::MemoryCrc32(&CmdIndex, 4, MarkerChecksum);
    uint32 PeerMarker = MarkerChecksum;
    // The writer sends its own marker. The reader replaces it with the sender's and logs an error
    // when the two differ.
    Ar << PeerMarker;
    if (PeerMarker != MarkerChecksum) {
        FW_LOG(LogRepWire, Error, u"SerializeReadWritePropertyChecksum: Property checksum marker failed! [%s]",
               *Property->GetClassAndPathName());
    }
    // References mean different things on the two ends; their values are not checksummed.
    if (HasAnyCastFlags(Property, CASTCLASS_ObjectPropertyBase)) return;

    FBitWriter ValueBits(0, true);
    if (Ar.IsSaving()) {
        // The sender checksums the value as the receiver will have it: sent, read back into a
        // fresh value and serialised again, so lossy network forms give the same bits on both ends.
        const int32 SavedArrayDim = Property->ArrayDim;
        // ArrayDim is set to 1 for the round trip, so the initialise and destroy calls cover one
        // element of Temp, which also has four trailing bytes set to ChecksumMarker.
        Property->ArrayDim = 1;
        TArray<uint8> Temp;
        Temp.AddZeroed(Property->ElementSize + 4);
        const uint32 GuardMarker = ChecksumMarker;
        FMemoryOps::Memcpy(Temp.GetData() + Property->ElementSize, &GuardMarker, 4);
        Property->InitializeElements(Temp.GetData());
        FBitWriter SentBits(0, true);
        Property->SerializeItemForNetwork(SentBits, nullptr, const_cast<void*>(Value));
        FBitReader ReadBack(SentBits.GetData(), SentBits.GetNumBits());
        Property->SerializeItemForNetwork(ReadBack, nullptr, Temp.GetData());
        Property->SerializeItemForNetwork(ValueBits, nullptr, Temp.GetData());
        Property->DestroyElements(Temp.GetData());
        Property->ArrayDim = SavedArrayDim;
    } else {
        Property->SerializeItemForNetwork(ValueBits, nullptr, const_cast<void*>(Value));
    }
    // The CRC covers the bytes of the value's network form. The sender writes it, and the reader
    // reads the sender's into ValueChecksum.
    uint32 ValueChecksum = FCrc::MemoryCrc32(ValueBits.GetData(), int32(ValueBits.GetNumBytes()), 0);
    Ar << ValueChecksum;
}

// ---- Notifies and unresolved references ----

void FRepLayout::CallRepNotifies(FRepShadowState& State, UObject* Object) const {
    // Each queued property's notify function must exist on the object's class, or a fatal error
    // follows. Functions with one parameter get the old value, and those with more are not called.
    for (UProperty* Property : State.RepNotifies) {
        UFunction* Function = Object->GetClass()->FindFunctionNamed(Property->RepNotifyFunc);
        if (Function == nullptr) {
            LowLevelFatalError(__FILE__, __LINE__, u"Failed to find function %s in %s", *Property->RepNotifyFunc.ToString(),
                               *Object->GetClassAndPathName());
        }
        if (Function->ParameterCount == 0) {
            Object->InvokeReflectedFunction(Function, nullptr);
        } else if (Function->ParameterCount == 1) {
            // The parameter is the value before the update, which receiving kept in the shadow.
            Object->InvokeReflectedFunction(Function, State.ShadowBuffer.GetData() + Property->Offset);
        }
    }
    // The queue is cleared after every pass, called or not.
    State.RepNotifies.Empty();
}

// Keys are offsets from Shadow and Data, the bases of the current level. Entries at or past
// MaxOffset are dropped, and nested maps recurse with their arrays' data as bases.
void FRepLayout::UpdateUnmappedObjects_r(FRepShadowState& State, FUnmappedReferenceMap& Map, UObject* Object,
                                         UPackageMap* PackageMap, INetReferenceRecorder& Recorder, uint8* Shadow,
                                         uint8* Data, int32 MaxOffset, bool& bCalledBeforeReceive, bool& bHasMore) const {
    for (auto It = Map.CreateIterator(); It; ++It) {
        const int32 Key = It.Key();
        FUnmappedReference& Unmapped = It.Value();
        if (Key >= MaxOffset) {
            // The value lies beyond the storage it was read into (the array shrank since).
            It.RemoveCurrent();
            continue;
        }
        const FRepCmd& Cmd = Cmds[Unmapped.CmdIndex];
        if (Unmapped.ArrayRefs.IsValid()) {
            FScriptArray* ShadowArray = ScriptArrayOf(Shadow + Key);
            FScriptArray* Array = ScriptArrayOf(Data + Key);
            // Only elements present in both the shadow and the object are in range. Keys for
            // elements past the smaller size are removed.
            const int32 Limit = FMath::Min(ShadowArray->ArrayNum, Array->ArrayNum) * Cmd.ElementSize;
            UpdateUnmappedObjects_r(State, *Unmapped.ArrayRefs, Object, PackageMap, Recorder,
                                    static_cast<uint8*>(ShadowArray->Data), static_cast<uint8*>(Array->Data), Limit,
                                    bCalledBeforeReceive, bHasMore);
            // An array's record holds no ids of its own: it stays while its elements still wait.
            if (Unmapped.ArrayRefs->Num() == 0) It.RemoveCurrent();
            continue;
        }

        bool bMapped = false;
        // The ids are walked backwards, so RemoveAt does not shift the ones still to be visited.
        for (int32 Index = Unmapped.UnmappedGuids.Num() - 1; Index >= 0; --Index) {
            const FNetworkGUID Guid = Unmapped.UnmappedGuids[Index];
            // A broken id is dropped without a re-read, so it alone never causes the value to be
            // read again.
            if (Recorder.IsNetGUIDBroken(Guid)) {
                FW_LOG(LogRepWire, Verbose, u"UpdateUnmappedObjects_r: Broken GUID. NetGuid: %u", Guid.Value);
                Unmapped.UnmappedGuids.RemoveAt(Index);
            } else if (Recorder.ResolveNetGUID(Guid) != nullptr) {
                Unmapped.UnmappedGuids.RemoveAt(Index);
                bMapped = true;
            }
        }
        if (bMapped) {
            // BeforeNetReceive runs once per ResolveUnmapped pass, just before the first re-read.
            if (!bCalledBeforeReceive) {
                Object->BeforeNetReceive();
                bCalledBeforeReceive = true;
            }
            const bool bNotify = Parents[Unmapped.ParentIndex].Property->HasAnyPropertyFlags(CPF_RepNotify);
            if (bNotify) Cmd.Property->CopyOneElement(Shadow + Key, Data + Key);
            // The whole stored value is read again. Ids that are still unresolved stay in the
            // entry, and it is tried again on a later pass.
            FPackageMapBitReader Reader(PackageMap, Unmapped.Buffer.GetData(), Unmapped.NumBufferBits);
            Cmd.Property->SerializeItemForNetwork(Reader, PackageMap, Data + Key);
            if (bNotify) QueueRepNotify(State, Cmd, Shadow + Key, Data + Key);
        }
        if (Unmapped.UnmappedGuids.Num() == 0) {
            It.RemoveCurrent();
        } else {
            // bHasMore tells the caller that some entry is still waiting for ids.
            bHasMore = true;
        }
    }
}

void FRepLayout::ResolveUnmapped(FRepShadowState& State, UPackageMap* PackageMap, INetReferenceRecorder& Recorder,
                                 UObject* Object, bool& bOutCalledBeforeReceive, bool& bOutHasMoreUnmapped) const {
    bOutCalledBeforeReceive = false;
    bOutHasMoreUnmapped = false;
    // The top level spans the shadow buffer's size, which must cover every key recorded at that
    // level.
    UpdateUnmappedObjects_r(State, State.UnmappedRefs, Object, PackageMap, Recorder, State.ShadowBuffer.GetData(),
                            reinterpret_cast<uint8*>(Object), State.ShadowBuffer.Num(), bOutCalledBeforeReceive,
                            bOutHasMoreUnmapped);
}

// ---- Remote-call parameters and member-wise structs ----

void FRepLayout::SerializeRange_r(FArchive& Ar, UPackageMap* Map, int32 FirstCmd, int32 EndCmd, uint8* Data,
                                  bool& bHasUnmapped) const {
    // Writes or reads every command in the range, in layout order, with no handles. Both ends must
    // therefore hold the same layout. The walk stops once the archive has an error.
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd && !Ar.IsError();) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdKind::DynamicArray) {
            SerializeProperties_DynamicArray_r(Ar, Map, CmdIndex, Data + Cmd.Offset, bHasUnmapped);
            CmdIndex = Cmd.SkipTo;
            continue;
        }
        // A false return from the property's network serialisation is taken to mean the value has
        // an unresolved reference.
        if (!Cmd.Property->SerializeItemForNetwork(Ar, Map, Data + Cmd.Offset)) bHasUnmapped = true;
        ++CmdIndex;
    }
}

void FRepLayout::SerializeProperties_DynamicArray_r(FArchive& Ar, UPackageMap* Map, int32 CmdIndex, void* Array,
                                                    bool& bHasUnmapped) const {
    const FRepCmd& Cmd = Cmds[CmdIndex];
    FScriptArray* Value = ScriptArrayOf(Array);
    // The count is written or read as 16 bits; on loading, the value read replaces the local
    // count.
    uint16 WireNum = uint16(Value->ArrayNum);
    Ar << WireNum;
    // The limits apply to the real count: a writer must not pass a count whose low 16 bits fit.
    const int32 Num = Ar.IsLoading() ? int32(WireNum) : Value->ArrayNum;
    if (Num > MaxArraySize) {
        FW_LOG(LogRepWire, Error, u"SerializeProperties_DynamicArray_r: ArrayNum > MAX_ARRAY_SIZE (%s)",
               *Cmd.Property->GetFName().ToString());
        Ar.SetError();
        return;
    }
    if (Num * int32(Cmd.ElementSize) > MaxArrayMemory) {
        FW_LOG(LogRepWire, Error, u"SerializeProperties_DynamicArray_r: ArrayNum * Cmd.ElementSize > MAX_ARRAY_MEMORY (%s)",
               *Cmd.Property->GetFName().ToString());
        Ar.SetError();
        return;
    }
    // Only a loading archive resizes. The loop below then walks the array's new size.
    if (Ar.IsLoading() && Num != Value->ArrayNum) ResizeArray(Cmd, Array, Num);
    for (int32 Element = 0; Element < Value->ArrayNum && !Ar.IsError(); ++Element) {
        SerializeRange_r(Ar, Map, CmdIndex + 1, Cmd.SkipTo - 1, ElementAt(Cmd, Array, Element), bHasUnmapped);
    }
}

// Walks every parent of a function layout over the parameter buffer. Bool parameters are
// serialised unconditionally, with no presence bit.
void FRepLayout::SendPropertiesForRPC(FPackageMapBitWriter& Writer, void* Parms) const {
    uint8* Data = static_cast<uint8*>(Parms);
    for (const FRepParent& Parent : Parents) {
        UProperty* Property = Parent.Property;
        bool bSend = true;
        if (!HasAnyCastFlags(Property, CASTCLASS_BoolProperty)) {
            // Only values that differ from the default travel; the bit says which.
            bSend = !Property->Identical(Data + Property->Offset + Parent.ArrayIndex * Property->ElementSize, nullptr, 0);
            Writer.WriteBit(bSend);
        }
        if (bSend) {
            bool bHasUnmapped = false;
            // The parent's command offsets already include its element, so the parameter base is
            // passed unchanged.
            SerializeRange_r(Writer, Writer.PackageMap, Parent.FirstCmd, Parent.EndCmd, Data, bHasUnmapped);
        }
    }
}

void FRepLayout::ReceivePropertiesForRPC(FPackageMapBitReader& Reader, void* Parms) const {
    uint8* Data = static_cast<uint8*>(Parms);
    for (const FRepParent& Parent : Parents) {
        UProperty* Property = Parent.Property;
        // The first element initialises the whole property, all of its static array elements,
        // before anything is read into it. Zero-constructed properties are skipped.
        if (Parent.ArrayIndex == 0 && !Property->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
            Property->InitializeValues(Data + Property->Offset);
        }
        // This mirrors the sender: bools are always read, and other parameters only when their
        // presence bit is set.
        if (HasAnyCastFlags(Property, CASTCLASS_BoolProperty) || Reader.ReadBit() != 0) {
            bool bHasUnmapped = false;
            SerializeRange_r(Reader, Reader.PackageMap, Parent.FirstCmd, Parent.EndCmd, Data, bHasUnmapped);
        }
        if (Reader.IsError()) return;
    }
}

void FRepLayout::SerializePropertiesForStruct(FArchive& Ar, UPackageMap* Map, void* Data, bool& bOutHasUnmapped) const {
    // Every parent is serialised in order with no handles or presence bits, stopping at the first
    // archive error.
    for (const FRepParent& Parent : Parents) {
        SerializeRange_r(Ar, Map, Parent.FirstCmd, Parent.EndCmd, static_cast<uint8*>(Data), bOutHasUnmapped);
        if (Ar.IsError()) return;
    }
}

void FRepLayout::SerializeSimpleProperties(UObject* Object, FArchive& Ar) const {
    bool bUnused = false;
    for (const FRepParent& Parent : Parents) {
        // Struct properties and properties whose class is exactly UObjectProperty are skipped;
        // subclasses of it are not. There is no package map, and unresolved references are
        // ignored.
        if (HasAnyCastFlags(Parent.Property, CASTCLASS_StructProperty) || Parent.Property->GetClass() == UObjectProperty::StaticClass()) {
            continue;
        }
        SerializeRange_r(Ar, nullptr, Parent.FirstCmd, Parent.EndCmd, reinterpret_cast<uint8*>(Object), bUnused);
    }
}

// Building a replication layout from reflection, and comparing values through it: change lists,
// their merge, and the whole-shadow difference test.
#include "Net/RepLayout.h"

#include "Math/Plane.h"
#include "Math/Vector.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/ClassNetFields.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

// ---- Building ----

namespace {

bool IsStructProperty(const UProperty* Property) { return HasAnyCastFlags(Property, CASTCLASS_StructProperty); }

// True only for a struct property whose struct is flagged for native delta serialisation;
// BuildCmds_r gives such a property no commands, and InitFromClass marks its parent
// PARENT_CustomDelta.
bool HasDeltaSerialization(const UProperty* Property) {
    return IsStructProperty(Property) &&
           (static_cast<const UStructProperty*>(Property)->Struct->StructFlags & SF_NativeNetDeltaSerialize) != 0;
}

// The struct's members that take part in replication (supers' and deprecated ones included),
// in the order both ends agree on: by offset, equal offsets by name ignoring case.
TArray<UProperty*> GatherReplicatedMembers(const UStruct* Struct) {
    // Members flagged CPF_RepSkip are left out. Supers' and deprecated members come through the
    // walk flags, so both ends must see the same struct hierarchy to get the same list.
    TArray<UProperty*> Members;
    for (FFieldWalk It(Struct, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        UProperty* Member = static_cast<UProperty*>(*It);
        if (!Member->HasAnyPropertyFlags(CPF_RepSkip)) Members.Add(Member);
    }
    SortFieldsByOffsetAndName(Members);
    return Members;
}

ERepCmdKind KindOfNetSerializedStruct(const UScriptStruct* Struct) {
    // The three core math structs are matched by FName. The remaining named kinds are matched
    // case-insensitively by text, and any other struct is Generic, which PropertiesAreIdentical
    // compares through the property's own Identical.
    const FName Name = Struct->GetFName();
    if (Name == FName(NAME_Vector)) return ERepCmdKind::Vector;
    if (Name == FName(NAME_Rotator)) return ERepCmdKind::Rotator;
    if (Name == FName(NAME_Plane)) return ERepCmdKind::Plane;
    // Ordered so that no name is matched by a shorter one listed before it.
    struct FNamedKind {
        const TCHAR* Name;
        ERepCmdKind Kind;
    };
    static const FNamedKind NamedKinds[] = {
        {u"Vector_NetQuantize100", ERepCmdKind::VectorQuantize100},
        {u"Vector_NetQuantize10", ERepCmdKind::VectorQuantize10},
        {u"Vector_NetQuantizeNormal", ERepCmdKind::VectorNormal},
        {u"Vector_NetQuantize", ERepCmdKind::VectorQuantize},
        {u"UniqueNetIdRepl", ERepCmdKind::NetId},
        {u"RepMovement", ERepCmdKind::Movement},
    };
    const FString Text = Name.ToString();
    for (const FNamedKind& Named : NamedKinds) {
        if (FCString::Stricmp(*Text, Named.Name) == 0) return Named.Kind;
    }
    return ERepCmdKind::Generic;
}

} // namespace

int32 FRepLayout::AddParent(UProperty* Property, int32 ArrayIndex) {
    // Only Property and ArrayIndex are set here; the callers fill FirstCmd, EndCmd and the flags
    // after building the parent's commands.
    const int32 Index = Parents.AddDefaulted();
    Parents[Index].Property = Property;
    Parents[Index].ArrayIndex = ArrayIndex;
    return uint16(Index);
}

void FRepLayout::AddPropertyCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex) {
    // The handle is chosen by BuildCmds_r. ElementSize is narrowed to 16 bits, so a property
    // larger than 65535 bytes does not keep its size here.
    FRepCmd& Cmd = Cmds[Cmds.AddDefaulted()];
    Cmd.Property = Property;
    Cmd.Type = ERepCmdKind::Generic;
    Cmd.ElementSize = uint16(Property->ElementSize);
    Cmd.Offset = Offset;
    Cmd.Handle = Handle;
    Cmd.ParentIndex = uint16(ParentIndex);

    // A struct that reaches this point is natively net-serialised, so it becomes one command whose
    // kind comes from its name. Other properties take the kind of the first matching cast flag in
    // the table, and Generic if none matches.
    if (IsStructProperty(Property)) {
        Cmd.Type = KindOfNetSerializedStruct(static_cast<UStructProperty*>(Property)->Struct);
        return;
    }
    struct FCastKind {
        uint64 CastFlag;
        ERepCmdKind Kind;
    };
    static const FCastKind CastKinds[] = {
        {CASTCLASS_BoolProperty, ERepCmdKind::Bool},          {CASTCLASS_FloatProperty, ERepCmdKind::Float},
        {CASTCLASS_IntProperty, ERepCmdKind::Int},            {CASTCLASS_ByteProperty, ERepCmdKind::Byte},
        {CASTCLASS_ObjectPropertyBase, ERepCmdKind::Object},  {CASTCLASS_NameProperty, ERepCmdKind::Name},
        {CASTCLASS_UInt32Property, ERepCmdKind::UInt32},      {CASTCLASS_UInt64Property, ERepCmdKind::UInt64},
        {CASTCLASS_StrProperty, ERepCmdKind::String},
    };
    for (const FCastKind& CastKind : CastKinds) {
        if (HasAnyCastFlags(Property, CastKind.CastFlag)) {
            Cmd.Type = CastKind.Kind;
            return;
        }
    }
}

void FRepLayout::AddArrayCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex) {
    // ElementSize here is the inner property's size, which the compare, send and receive walks use
    // as the stride between array elements. SkipTo is filled in by BuildCmds_r once the inner
    // commands exist.
    FRepCmd& Cmd = Cmds[Cmds.AddDefaulted()];
    Cmd.Property = Property;
    Cmd.Type = ERepCmdKind::DynamicArray;
    Cmd.ElementSize = uint16(static_cast<UArrayProperty*>(Property)->Inner->ElementSize);
    Cmd.Offset = Offset;
    Cmd.Handle = Handle;
    Cmd.ParentIndex = uint16(ParentIndex);
}

// Returns the last handle used at this level, counting one per leaf and one per dynamic array. For
// example, an int followed by an array of a member-wise struct {a, b} gives [0] Int h1, [1]
// DynamicArray h2 SkipTo 5, [2] a h1, [3] b h2, [4] end.
uint16 FRepLayout::BuildCmds_r(UProperty* Property, int32 BaseOffset, uint16 Handle, int32 ParentIndex) {
    if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) {
        const int32 ArrayCmd = Cmds.Num();
        AddArrayCmd(Property, BaseOffset + Property->Offset, uint16(Handle + 1), ParentIndex);
        // Inner commands are numbered from 1 again, with offsets relative to one element.
        BuildCmds_r(static_cast<UArrayProperty*>(Property)->Inner, 0, 0, ParentIndex);
        // This empty command ends the inner range. Walks over the elements stop at SkipTo - 1, and
        // jumps over the array land on SkipTo, just past it.
        Cmds.AddDefaulted();
        Cmds[ArrayCmd].SkipTo = uint16(Cmds.Num());
        return uint16(Handle + 1);
    }
    if (IsStructProperty(Property)) {
        const UScriptStruct* Struct = static_cast<UStructProperty*>(Property)->Struct;
        // Replicated as a whole through its own delta serialisation, outside the layout.
        if (Struct->StructFlags & SF_NativeNetDeltaSerialize) return Handle;
        // A member-wise struct expands into its members' commands, each static array element at
        // Element * ElementSize. A natively net-serialised struct falls through to a single
        // command.
        if (!(Struct->StructFlags & SF_NativeNetSerialize)) {
            for (UProperty* Member : GatherReplicatedMembers(Struct)) {
                for (int32 Element = 0; Element < Member->ArrayDim; ++Element) {
                    Handle = BuildCmds_r(Member, BaseOffset + Property->Offset + Element * Member->ElementSize, Handle,
                                         ParentIndex);
                }
            }
            return Handle;
        }
    }
    AddPropertyCmd(Property, BaseOffset + Property->Offset, uint16(Handle + 1), ParentIndex);
    return uint16(Handle + 1);
}

void FRepLayout::InitFromClass(UClass* Class) {
    // Every field that Init sets is reset, so calling it again rebuilds the layout from scratch.
    FirstHeaderParent = RoleIndex = RemoteRoleIndex = -1;
    Parents.Empty();
    Cmds.Empty();

    uint16 Handle = 0;
    // One parent per replicated element, in the class's order. The lifetime entries below index
    // Parents by RepIndex, so that order has to match theirs.
    for (const FReplicatedElement& Element : Class->ReplicatedElements) {
        UProperty* Property = Element.Property;
        const int32 Index = AddParent(Property, Element.Index);
        Parents[Index].FirstCmd = uint16(Cmds.Num());
        // The base offset selects this element of a static array. BuildCmds_r then adds the
        // property's own offset.
        Handle = BuildCmds_r(Property, Element.Index * Property->ElementSize, Handle, Index);
        FRepParent& Parent = Parents[Index];
        Parent.EndCmd = uint16(Cmds.Num());
        // Every parent starts out conditional. Only an unconditional lifetime entry clears the
        // flag below.
        Parent.Flags |= PARENT_Conditional;
        if (HasDeltaSerialization(Property)) Parent.Flags |= PARENT_CustomDelta;
        if (Property->HasAnyPropertyFlags(CPF_Config)) Parent.Flags |= PARENT_Config;
        // FirstHeaderParent is the first parent that is neither a static array nor custom-delta.
        // It stays -1 if there is none.
        if (FirstHeaderParent == -1 && Property->ArrayDim == 1 && !(Parent.Flags & PARENT_CustomDelta)) {
            FirstHeaderParent = Index;
        }
        if (Property->GetFName() == FName(NAME_Role)) RoleIndex = Index;
        if (Property->GetFName() == FName(NAME_RemoteRole)) RemoteRoleIndex = Index;
    }
    // The two parents are linked only when both exist. ReceiveProperty uses the link to write a
    // received role into its counterpart.
    if (RoleIndex != -1 && RemoteRoleIndex != -1) {
        Parents[RoleIndex].RoleSwapIndex = RemoteRoleIndex;
        Parents[RemoteRoleIndex].RoleSwapIndex = RoleIndex;
    }
    // Closes the class layout: walks over the whole layout stop before it.
    Cmds.AddDefaulted();

    TArray<FLifetimeProperty> LifetimeProps;
    // The conditions come from the class default object. Without any entry the parents keep no
    // lifetime flags and only PARENT_Conditional.
    Class->GetDefaultObject<UObject>()->ListReplicatedProperties(LifetimeProps);
    if (LifetimeProps.Num() > 0) {
        UnconditionalParents.Empty();
        ConditionalProperties.Empty();
        // Keeps ConditionalProperties free of duplicates when a RepIndex appears more than once in
        // the list.
        auto HasConditionalEntry = [this](uint16 RepIndex) {
            return ConditionalProperties.ContainsByPredicate(
                [RepIndex](const FLifetimeProperty& Entry) { return Entry.RepIndex == RepIndex; });
        };
        // Entry is taken by copy, so the RemoteRole condition overwrite below changes only the
        // stored entry and not LifetimeProps.
        for (FLifetimeProperty Entry : LifetimeProps) {
            FRepParent& Parent = Parents[Entry.RepIndex];
            Parent.Condition = Entry.Condition;
            Parent.RepNotifyCondition = Entry.RepNotifyCondition;
            // Custom-delta parents record their conditions, for ListCustomDeltaProperties, but are
            // not marked lifetime and go in neither list.
            if (Parent.Flags & PARENT_CustomDelta) continue;
            Parent.Flags |= PARENT_Lifetime;
            if (Entry.RepIndex == RemoteRoleIndex) {
                // Sent only while the tracker marks it active; the parent keeps the listed condition.
                Entry.Condition = COND_ActiveFlagOnly;
                if (!HasConditionalEntry(Entry.RepIndex)) ConditionalProperties.Add(Entry);
            } else if (Entry.Condition != COND_Unconditional) {
                if (!HasConditionalEntry(Entry.RepIndex)) ConditionalProperties.Add(Entry);
            } else {
                UnconditionalParents.AddUnique(Entry.RepIndex);
                Parent.Flags &= ~uint32(PARENT_Conditional);
            }
        }
    }
    Owner = Class;
}

void FRepLayout::InitFromParameters(UStruct* Struct, bool bStopAtFirstNonParameter) {
    // Struct and function layouts get one parent per element, with no flags, no lifetime
    // conditions, no role indices and no closing command.
    Parents.Empty();
    Cmds.Empty();
    uint16 Handle = 0;
    auto AddElements = [&](UProperty* Property) {
        for (int32 Element = 0; Element < Property->ArrayDim; ++Element) {
            const int32 Index = AddParent(Property, Element);
            Parents[Index].FirstCmd = uint16(Cmds.Num());
            Handle = BuildCmds_r(Property, Element * Property->ElementSize, Handle, Index);
            Parents[Index].EndCmd = uint16(Cmds.Num());
        }
    };
    if (bStopAtFirstNonParameter) {
        for (FFieldWalk It(Struct, CASTCLASS_Property); It; ++It) {
            UProperty* Property = static_cast<UProperty*>(*It);
            // The walk ends at the first property that is not a parameter or is the return value.
            // Only the leading parameters are included, and never the return value.
            if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm)) break;
            AddElements(Property);
        }
    } else {
        for (FFieldWalk It(Struct, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
            UProperty* Property = static_cast<UProperty*>(*It);
            if (!Property->HasAnyPropertyFlags(CPF_RepSkip)) AddElements(Property);
        }
    }
    Owner = Struct;
}

void FRepLayout::InitFromFunction(UFunction* Function) { InitFromParameters(Function, true); }

void FRepLayout::InitFromStruct(UStruct* Struct) { InitFromParameters(Struct, false); }

void FRepLayout::ListCustomDeltaProperties(TArray<int32>& OutParents, TArray<int32>& OutConditions) const {
    // The two outputs are parallel: OutConditions[i] is the condition of parent OutParents[i].
    // Both are cleared first.
    OutParents.Empty();
    OutConditions.Empty();
    for (int32 Index = 0; Index < Parents.Num(); ++Index) {
        if (!(Parents[Index].Flags & PARENT_CustomDelta)) continue;
        OutParents.Add(Index);
        OutConditions.Add(Parents[Index].Condition);
    }
}

int32 FRepLayout::GetTopLevelEndCmd() const {
    // Class layouts end with the closing command added by InitFromClass, which top-level walks
    // must not visit. Struct and function layouts have no such command.
    return Owner != nullptr && HasAnyCastFlags(Owner, CASTCLASS_Class) ? Cmds.Num() - 1 : Cmds.Num();
}

// ---- Comparison ----

namespace {

template <typename T>
FORCEINLINE bool SameValue(const void* A, const void* B) {
    return *static_cast<const T*>(A) == *static_cast<const T*>(B);
}

// Compares with float !=, so a NaN never matches, even itself, while +0 and -0 match.
FORCEINLINE bool SameFloats(const void* A, const void* B, int32 Count) {
    const float* FA = static_cast<const float*>(A);
    const float* FB = static_cast<const float*>(B);
    for (int32 Index = 0; Index < Count; ++Index) {
        if (FA[Index] != FB[Index]) return false;
    }
    return true;
}

FORCEINLINE const FScriptArray* AsScriptArray(const void* Value) { return static_cast<const FScriptArray*>(Value); }

} // namespace

bool FRepLayout::PropertiesAreIdentical(const FRepCmd& Cmd, const void* A, const void* B) {
    // Returns true when the two values count as the same for replication. Int and UInt32 compare
    // the same 32 bits. Any kind not listed ends in a fatal error.
    switch (Cmd.Type) {
    case ERepCmdKind::Generic:
    case ERepCmdKind::Bool:
        return Cmd.Property->Identical(A, B, 0);
    case ERepCmdKind::Float:
        return SameValue<float>(A, B);
    case ERepCmdKind::Int:
    case ERepCmdKind::UInt32:
        return SameValue<uint32>(A, B);
    case ERepCmdKind::Byte:
        return SameValue<uint8>(A, B);
    case ERepCmdKind::Name:
        return SameValue<FName>(A, B);
    case ERepCmdKind::Object: {
        const UObjectPropertyBase* Property = static_cast<const UObjectPropertyBase*>(Cmd.Property);
        return Property->GetObjectValue(A) == Property->GetObjectValue(B);
    }
    case ERepCmdKind::Vector:
    case ERepCmdKind::Rotator:
    case ERepCmdKind::VectorQuantize100:
    case ERepCmdKind::VectorNormal:
    case ERepCmdKind::VectorQuantize10:
    case ERepCmdKind::VectorQuantize:
        return SameFloats(A, B, 3);
    case ERepCmdKind::Plane:
        return SameFloats(A, B, 4);
    // The id holder and the movement record are compared by their struct's own comparison, which
    // is the value comparison those kinds call for.
    case ERepCmdKind::NetId:
    case ERepCmdKind::Movement:
        return Cmd.Property->Identical(A, B, 0);
    case ERepCmdKind::String:
        // FString equality ignores case: a change of letter case alone is not sent.
        return *static_cast<const FString*>(A) == *static_cast<const FString*>(B);
    case ERepCmdKind::UInt64:
        return SameValue<uint64>(A, B);
    default:
        LowLevelFatalError(__FILE__, __LINE__, u"PropertiesAreIdentical: Unsupported type! %i (%s)", int32(Cmd.Type),
                           *Cmd.Property->GetFName().ToString());
    }
}

bool FRepLayout::CompareParentList(const uint8* ShadowData, const uint8* Data, TArray<FRepChangedParent>& ParentLists,
                                   const TArray<uint16>& ParentIndices) const {
    // Changes are appended to each listed parent's list, which is not cleared first. The result is
    // true if any of those lists is non-empty afterwards, including entries that were already
    // there.
    bool bChanged = false;
    for (const uint16 ParentIndex : ParentIndices) {
        const FRepParent& Parent = Parents[ParentIndex];
        TArray<uint16>& Changed = ParentLists[ParentIndex].Changed;
        // Walks only this parent's commands. A dynamic array goes to CompareArray_r, then the walk
        // jumps past its element commands.
        for (int32 CmdIndex = Parent.FirstCmd; CmdIndex < Parent.EndCmd;) {
            const FRepCmd& Cmd = Cmds[CmdIndex];
            if (Cmd.Type == ERepCmdKind::DynamicArray) {
                CompareArray_r(ShadowData + Cmd.Offset, Data + Cmd.Offset, Changed, CmdIndex, Cmd.Handle);
                CmdIndex = Cmd.SkipTo;
                continue;
            }
            if (!PropertiesAreIdentical(Cmd, ShadowData + Cmd.Offset, Data + Cmd.Offset)) Changed.Add(Cmd.Handle);
            ++CmdIndex;
        }
        bChanged |= Changed.Num() > 0;
    }
    return bChanged;
}

// Appends this array's entry to Out: its handle, the nested entry count, the nested entries and a
// 0. ShadowArray is null when the enclosing element is new, and then every element counts as
// changed.
void FRepLayout::CompareArray_r(const void* ShadowArray, const void* Array, TArray<uint16>& Out, int32 CmdIndex,
                                uint16 Handle) const {
    const FRepCmd& Cmd = Cmds[CmdIndex];
    const FScriptArray* Object = AsScriptArray(Array);
    const FScriptArray* Shadow = ShadowArray != nullptr ? AsScriptArray(ShadowArray) : nullptr;
    const uint16 Num = uint16(Object->ArrayNum);
    const uint16 ShadowNum = Shadow != nullptr ? uint16(Shadow->ArrayNum) : 0;

    TArray<uint16> Nested;
    uint16 Running = 0;
    // Running carries the handles across elements, so they are numbered continuously. With two
    // elements of {a, b}, element 0 uses 1 and 2 and element 1 uses 3 and 4; a change to element
    // 1's b gives Out = handle, 1, 4, 0.
    for (int32 Element = 0; Element < Num; ++Element) {
        const uint8* ObjectElement = static_cast<const uint8*>(Object->Data) + SIZE_T(Element) * Cmd.ElementSize;
        const uint8* ShadowElement =
            Element < ShadowNum ? static_cast<const uint8*>(Shadow->Data) + SIZE_T(Element) * Cmd.ElementSize : nullptr;
        // A null ShadowElement marks an element past the shadow's size; CompareRange_r then
        // reports every leaf in it.
        Running = CompareRange_r(CmdIndex + 1, Cmd.SkipTo - 1, ShadowElement, ObjectElement, Nested, Running);
    }
    if (Nested.Num() > 0) {
        Out.Add(Handle);
        Out.Add(uint16(Nested.Num()));
        Out.Append(Nested);
        Out.Add(0);
    } else if (Num != ShadowNum) {
        // An empty nested list tells the receiver the new size.
        Out.Add(Handle);
        Out.Add(0);
        Out.Add(0);
    }
}

// Takes the last handle used and returns the last one this range used. A nested array takes one
// handle here and numbers its own elements from 1.
uint16 FRepLayout::CompareRange_r(int32 FirstCmd, int32 EndCmd, const uint8* ShadowElement, const uint8* Element,
                                  TArray<uint16>& Out, uint16 Handle) const {
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        ++Handle;
        if (Cmd.Type == ERepCmdKind::DynamicArray) {
            CompareArray_r(ShadowElement != nullptr ? ShadowElement + Cmd.Offset : nullptr, Element + Cmd.Offset, Out,
                           CmdIndex, Handle);
            CmdIndex = Cmd.SkipTo;
            continue;
        }
        // With no shadow element there is nothing to compare against, so the handle is always
        // reported.
        if (ShadowElement == nullptr || !PropertiesAreIdentical(Cmd, ShadowElement + Cmd.Offset, Element + Cmd.Offset)) {
            Out.Add(Handle);
        }
        ++CmdIndex;
    }
    return Handle;
}

// ---- Merging ----

// A read position in one change list and whether the list takes part at this level.
struct FRepLayout::FMergeCursor {
    const TArray<uint16>& List;
    int32 Pos = 0;
    bool bActive = false;

    // A list that is inactive at this level never matches, so its entries are never consumed
    // inside an array that it did not name.
    bool Matches(uint16 Handle) const { return bActive && Pos < List.Num() && List[Pos] == Handle; }
    // Reading past the end gives 0, which reads as an empty nested count.
    uint16 Read() { return Pos < List.Num() ? List[Pos++] : 0; }
};

void FRepLayout::MergeRange_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, FMergeCursor& A, FMergeCursor& B,
                              TArray<uint16>& Out, uint16& Handle) const {
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        ++Handle;
        const bool bInA = A.Matches(Handle);
        const bool bInB = B.Matches(Handle);
        if (Cmd.Type != ERepCmdKind::DynamicArray) {
            if (bInA || bInB) Out.Add(Handle);
            if (bInA) ++A.Pos;
            if (bInB) ++B.Pos;
            ++CmdIndex;
            continue;
        }
        if (bInA || bInB) {
            Out.Add(Handle);
            // The nested count is not known until the element walk ends, so a placeholder is
            // written and filled in afterwards.
            const int32 CountSlot = Out.Add(0);
            int32 CountA = 0, CountB = 0;
            if (bInA) {
                ++A.Pos;
                CountA = A.Read();
            }
            if (bInB) {
                ++B.Pos;
                CountB = B.Read();
            }
            const int32 NestedStartA = A.Pos, NestedStartB = B.Pos;
            // Inside this array only the lists that named it take part. The outer state is
            // restored afterwards for the next top-level handle.
            const bool bWasActiveA = A.bActive, bWasActiveB = B.bActive;
            A.bActive = bInA;
            B.bActive = bInB;

            // Only the elements the object holds now are walked: entries beyond them are dropped.
            const FScriptArray* Array = AsScriptArray(Data + Cmd.Offset);
            uint16 ElementHandle = 0;
            // ElementHandle carries across elements, matching the numbering CompareArray_r uses.
            for (int32 Element = 0; Element < Array->ArrayNum; ++Element) {
                const uint8* ElementData = static_cast<const uint8*>(Array->Data) + SIZE_T(Element) * Cmd.ElementSize;
                MergeRange_r(CmdIndex + 1, Cmd.SkipTo - 1, ElementData, A, B, Out, ElementHandle);
            }
            A.bActive = bWasActiveA;
            B.bActive = bWasActiveB;
            // Past the whole nested list and its 0, whatever the walk consumed.
            if (bInA) A.Pos = NestedStartA + CountA + 1;
            if (bInB) B.Pos = NestedStartB + CountB + 1;
            // The count is the number of nested entries written after the slot. For a slot at
            // index 1 with two entries written, Out.Num() is 4, giving 4 - 1 - 1 = 2.
            Out[CountSlot] = uint16(Out.Num() - CountSlot - 1);
            Out.Add(0);
        }
        CmdIndex = Cmd.SkipTo;
    }
}

void FRepLayout::MergeChangeLists(const uint8* Data, const TArray<uint16>& A, const TArray<uint16>& B,
                                  TArray<uint16>& Out) const {
    Out.Empty();
    FMergeCursor CursorA{A, 0, A.Num() > 0};
    FMergeCursor CursorB{B, 0, B.Num() > 0};
    uint16 Handle = 0;
    MergeRange_r(0, GetTopLevelEndCmd(), Data, CursorA, CursorB, Out, Handle);
    Out.Add(0);
}

bool FRepLayout::DiffRange_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data) const {
    // Walks every command without stopping at the first difference. Arrays of different size
    // differ without an element walk, and parents with RepNotifyAlways always count as different.
    bool bDifferent = false;
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd;) {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdKind::DynamicArray) {
            const FScriptArray* ShadowArray = AsScriptArray(Shadow + Cmd.Offset);
            const FScriptArray* Array = AsScriptArray(Data + Cmd.Offset);
            if (ShadowArray->ArrayNum != Array->ArrayNum) {
                bDifferent = true;
            } else {
                for (int32 Element = 0; Element < Array->ArrayNum; ++Element) {
                    const SIZE_T ElementOffset = SIZE_T(Element) * Cmd.ElementSize;
                    bDifferent |= DiffRange_r(CmdIndex + 1, Cmd.SkipTo - 1,
                                              static_cast<const uint8*>(ShadowArray->Data) + ElementOffset,
                                              static_cast<const uint8*>(Array->Data) + ElementOffset);
                }
            }
            CmdIndex = Cmd.SkipTo;
            continue;
        }
        if (Parents[Cmd.ParentIndex].RepNotifyCondition == RepNotifyAlways ||
            !PropertiesAreIdentical(Cmd, Shadow + Cmd.Offset, Data + Cmd.Offset)) {
            bDifferent = true;
        }
        ++CmdIndex;
    }
    return bDifferent;
}

bool FRepLayout::DiffAgainstShadow(const FRepShadowState& State, const uint8* Data) const {
    // The shadow buffer must have the object's layout, since the same command offsets are applied
    // to both buffers.
    return DiffRange_r(0, GetTopLevelEndCmd(), State.ShadowBuffer.GetData(), Data);
}

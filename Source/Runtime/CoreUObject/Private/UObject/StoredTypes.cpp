// The stored form of the reflected type records (fields, structs, script structs, functions,
// classes) and of the script bytecode a struct carries. In memory, object operands of bytecode
// are 8-byte addresses and name operands 12 bytes (index, the index again, number); stored, they
// are whatever the archive's object and name operators write (package indices and name-table
// entries in a package), so references survive the trip. Everything else keeps its in-memory
// width, byte-swapped per value when the archive swaps.
//
// Stored script comes from files: the reader checks every operand against the declared bytecode
// size, grows the bytecode only as far as the data actually read justifies, bounds the nesting
// of expressions and refuses codes outside the opcode set, so damaged data ends in an archive
// error and an empty script rather than in reads or writes outside the buffer.
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ScriptOpcodes.h"
#include "UObject/StructScriptLoader.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"
#include "Containers/Map.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

#include <cstring>

namespace StoredTypes {

// Package file versions at which the stored layouts changed.
constexpr int32 VersionSerializedClassBool = 241;
constexpr int32 VersionSetArrayExpression = 303;
constexpr int32 VersionClassFlag200Kept = 315;
constexpr int32 VersionInterfacesAfterGeneratedBy = 361;
constexpr int32 VersionDeferrableScript = 400;
constexpr int32 VersionEventGraph = 451;

constexpr uint32 ClassFlag200 = 0x200;
constexpr uint32 ClassFlagsClearedOnLoad = CLF_Native | CLF_Intrinsic | 0x00400000u;

// Nested expressions recurse; stored script is outside input, so a chain of nested opcodes must
// not exhaust the stack. Compiled script nests far less deeply than this.
constexpr int32 MaxExpressionDepth = 1024;

// A reference read from a package must name a record of the expected kind: a wrong kind would be
// used through the wrong type. Anything else is refused (archive error, null reference).
template <typename T>
void SerializeTypedReference(FArchive& Ar, T*& Ref, uint64 RequiredCastFlag) {
    UObject* Object = Ref;
    Ar.SerializeObject(Object);
    if (!Ar.IsLoading()) return;
    if (Object != nullptr && !HasAnyCastFlags(Object, RequiredCastFlag)) {
        Ar.SetError();
        Object = nullptr;
    }
    Ref = static_cast<T*>(Object);
}

bool IsLoadingLinker(FArchive& Ar, FLinkerLoad*& OutLinker) {
    FLinker* Linker = Ar.GetLinker();
    OutLinker = nullptr;
    if (Linker == nullptr || Linker->LinkerType != 1) return false;
    OutLinker = static_cast<FLinkerLoad*>(Linker);
    // Only the linker's own archive reads its exports' data at the linker's positions.
    return static_cast<FArchive*>(OutLinker) == &Ar;
}

// Transfers one expression and everything nested in it. Code is the struct's bytecode; when
// loading with bGrow, it is extended (zero-filled) as operands arrive, never past Limit.
class FExpressionTransfer {
public:
    FExpressionTransfer(UStruct* InStruct, FArchive& InAr, int32 InLimit, bool bInGrow)
        : Code(InStruct->Bytecode), Ar(InAr), Limit(InLimit), bLoading(InAr.IsLoading()), bGrow(bInGrow) {}

    uint8 Expression(int32& Index) {
        if (++Depth > MaxExpressionDepth) {
            Refuse(Index, 0);
            --Depth;
            return EX_EndOfScript;
        }
        const uint8 Opcode = OpcodeByte(Index);
        if (!Stopped()) Operands(Opcode, Index);
        --Depth;
        return Opcode;
    }

    // Whether the walk has ended early (refused data, or a reference walk over bytecode it
    // cannot follow).
    bool Stopped() const { return bStopped || Ar.IsError(); }

private:
    // Whether Width bytes at Index lie inside the bytecode. Loading refuses the data otherwise;
    // saving runs over bytecode in memory whose layout disagrees with its size, which is fatal;
    // other archives (reference collectors and the like) only stop walking.
    bool Room(int32 Index, int32 Width) {
        if (Stopped()) return false;
        if (Index < 0 || Width > Limit - Index) {
            Refuse(Index, Width);
            return false;
        }
        if (bGrow && Index + Width > Code.Num()) Code.AddZeroed(Index + Width - Code.Num());
        return true;
    }
    void Refuse(int32 Index, int32 Width) {
        if (bLoading) {
            Ar.SetError();
        } else if (Ar.IsSaving()) {
            LowLevelFatalError(__FILE__, __LINE__, u"Script serialization mismatch: Got %i, expected %i", Index + Width, Limit);
        } else {
            bStopped = true;
        }
    }

    uint8 OpcodeByte(int32& Index) {
        if (!Room(Index, 1)) return EX_EndOfScript;
        Ar.Serialize(&Code[Index], 1);
        return Code[Index++];
    }
    void Bytes(int32& Index, int32 Width) {
        if (!Room(Index, Width)) return;
        Ar.Serialize(&Code[Index], Width);
        Index += Width;
    }
    void Scalar(int32& Index, int32 Width) {
        if (!Room(Index, Width)) return;
        Ar.ByteOrderSerialize(&Code[Index], Width);
        Index += Width;
    }
    void ObjectOperand(int32& Index) {
        if (!Room(Index, 8)) return;
        uint64 Address = 0;
        std::memcpy(&Address, &Code[Index], 8);
        UObject* Object = reinterpret_cast<UObject*>(UPTRINT(Address));
        Ar.SerializeObject(Object);
        if (bLoading) {
            Address = uint64(UPTRINT(Object));
            std::memcpy(&Code[Index], &Address, 8);
        }
        Index += 8;
    }
    void NameOperand(int32& Index) {
        if (!Room(Index, 12)) return;
        int32 Words[3];
        std::memcpy(Words, &Code[Index], sizeof(Words));
        // A name is exactly its (index, number) pair.
        const int32 Pair[2] = {Words[0], Words[2]};
        FName Name;
        static_assert(sizeof(FName) == sizeof(Pair), "a name is its index and number");
        std::memcpy(static_cast<void*>(&Name), Pair, sizeof(Pair));
        Ar.SerializeName(Name);
        if (bLoading) {
            Words[0] = Words[1] = Name.GetComparisonIndex();
            Words[2] = Name.GetNumber();
            std::memcpy(&Code[Index], Words, sizeof(Words));
        }
        Index += 12;
    }
    void Until(int32& Index, uint8 EndCode) {
        while (!Stopped()) {
            if (Expression(Index) == EndCode) break;
        }
    }
    // A zero-terminated run of Width-byte units.
    void Terminated(int32& Index, int32 Width) {
        while (Room(Index, Width)) {
            Scalar(Index, Width);
            bool bZero = true;
            for (int32 Byte = 1; Byte <= Width; ++Byte) bZero = bZero && Code[Index - Byte] == 0;
            if (bZero) break;
        }
    }

    void Operands(uint8 Opcode, int32& Index) {
        switch (Opcode) {
        case EX_LocalVariable:
        case EX_InstanceVariable:
        case EX_LocalOutVariable:
        case EX_ObjectConst:
            ObjectOperand(Index);
            break;
        case EX_Return:
        case EX_ComputedJump:
        case EX_PopExecutionFlowIfNot:
        case EX_InterfaceContext:
        case EX_ClearMulticastDelegate:
            Expression(Index);
            break;
        case EX_Jump:
        case EX_IntConst:
        case EX_FloatConst:
        case EX_PushExecutionFlow:
        case EX_SkipOffsetConst:
            Scalar(Index, 4);
            break;
        case EX_JumpIfNot:
        case 0x18:  // the skip opcode: skip size, then the skipped expression
            Scalar(Index, 4);
            Expression(Index);
            break;
        case EX_Assert:
            Scalar(Index, 2);
            Bytes(Index, 1);
            Expression(Index);
            break;
        case EX_Let:
        case EX_LetBool:
        case EX_LetMulticastDelegate:
        case EX_LetDelegate:
        case EX_AddMulticastDelegate:
        case EX_LetObj:
        case EX_LetWeakObjPtr:
        case EX_RemoveMulticastDelegate:
            Expression(Index);
            Expression(Index);
            break;
        case EX_MetaCast:
        case EX_DynamicCast:
        case EX_InterfaceCast:
        case EX_InterfaceToInterface:
        case EX_InterfaceToObject:
        case EX_StructMemberContext:
        case EX_LetValueOnPersistentFrame:
            ObjectOperand(Index);
            Expression(Index);
            break;
        case EX_Context:
        case EX_Context_FailSilent:
            Expression(Index);
            Scalar(Index, 4);
            ObjectOperand(Index);
            Bytes(Index, 1);
            Expression(Index);
            break;
        case EX_VirtualFunction:
            NameOperand(Index);
            Until(Index, EX_EndFunctionParms);
            break;
        case EX_FinalFunction:
        case EX_CallMulticastDelegate:
            ObjectOperand(Index);
            Until(Index, EX_EndFunctionParms);
            break;
        case EX_StringConst:
            Terminated(Index, 1);
            break;
        case EX_UnicodeStringConst:
            Terminated(Index, 2);
            break;
        case EX_NameConst:
        case EX_InstanceDelegate:
            NameOperand(Index);
            break;
        case EX_RotationConst:
        case EX_VectorConst:
            for (int32 Value = 0; Value < 3; ++Value) Scalar(Index, 4);
            break;
        case EX_TransformConst:
            for (int32 Value = 0; Value < 10; ++Value) Scalar(Index, 4);
            break;
        case EX_ByteConst:
        case EX_IntConstByte:
            Bytes(Index, 1);
            break;
        case EX_TextConst:
            Expression(Index);
            Expression(Index);
            Expression(Index);
            break;
        case EX_StructConst:
            ObjectOperand(Index);
            Scalar(Index, 4);
            Until(Index, EX_EndStructConst);
            break;
        case EX_SetArray:
            if (bLoading && Ar.GetPackageFileVersion() < VersionSetArrayExpression && Ar.GetLinker() != nullptr) {
                ObjectOperand(Index);
            } else {
                Expression(Index);
            }
            Until(Index, EX_EndArray);
            break;
        case EX_PrimitiveCast:
            Bytes(Index, 1);
            Expression(Index);
            break;
        case EX_Breakpoint:
            // Breakpoints are an editing aid: loaded script carries a plain tracepoint instead.
            if (bLoading) Code[Index - 1] = EX_Tracepoint;
            break;
        case EX_BindDelegate:
            NameOperand(Index);
            Expression(Index);
            Expression(Index);
            break;
        case EX_ArrayConst:
            ObjectOperand(Index);
            Scalar(Index, 4);
            Until(Index, EX_EndArrayConst);
            break;
        default:
            // Codes up to EndArrayConst carry no operands; anything above is no opcode at all,
            // and the walk cannot know how far its operands reach.
            if (Opcode > EX_EndArrayConst) Refuse(Index, 0);
            break;
        }
    }

    TArray<uint8>& Code;
    FArchive& Ar;
    const int32 Limit;
    const bool bLoading;
    const bool bGrow;
    int32 Depth = 0;
    bool bStopped = false;
};

// Walks bytecode once more, appending every object operand to the struct's references.
class FScriptReferenceCollector : public FArchive {
public:
    explicit FScriptReferenceCollector(TArray<UObject*>& InReferences) : References(InReferences) {}
    FArchive& SerializeObject(UObject*& Value) override {
        if (Value != nullptr) References.AddUnique(Value);
        return *this;
    }

private:
    TArray<UObject*>& References;
};

// Reads the stored expressions at the archive's position into the struct's bytecode.
bool ReadScript(UStruct* Struct, FArchive& Ar, int32 BytecodeSize, int32 StoredSize) {
    Struct->Bytecode.Empty();
    Struct->ScriptObjectReferences.Empty();
    const int64 Start = Ar.Tell();
    FExpressionTransfer Transfer(Struct, Ar, BytecodeSize, /*bGrow=*/true);
    int32 Index = 0;
    while (Index < BytecodeSize && !Ar.IsError()) Transfer.Expression(Index);
    // The expressions must fill the bytecode exactly and consume exactly the stored bytes.
    if (!Ar.IsError() && (Index != BytecodeSize || Struct->Bytecode.Num() != BytecodeSize ||
                          (Start >= 0 && Ar.Tell() != Start + StoredSize))) {
        Ar.SetError();
    }
    if (Ar.IsError()) {
        Struct->Bytecode.Empty();
        return false;
    }
    if (Struct->GetUniqueID() >= 0 && Struct->GetUniqueID() <= GUObjectArray.GetLastNonGCIndex()) return true;
    FScriptReferenceCollector Collector(Struct->ScriptObjectReferences);
    FExpressionTransfer Walk(Struct, Collector, Struct->Bytecode.Num(), /*bGrow=*/false);
    for (int32 At = 0; At < Struct->Bytecode.Num() && !Walk.Stopped();) Walk.Expression(At);
    return true;
}

// Script loads waiting for their package loader to stop deferring dependencies.
TMap<FLinkerLoad*, TArray<FStructScriptLoader>>& DeferredScriptLoads() {
    static TMap<FLinkerLoad*, TArray<FStructScriptLoader>> Loads;
    return Loads;
}

} // namespace StoredTypes

// ---- Script loader ----

FStructScriptLoader::FStructScriptLoader(UStruct* TargetScriptContainer, FArchive& Ar) {
    if (!Ar.IsLoading()) return;
    Ar << BytecodeBufferSize;
    Ar << SerializedScriptSize;
    const int64 Remaining = Ar.GetRemainingBytes();
    if (Ar.IsError() || BytecodeBufferSize < 0 || SerializedScriptSize < 0 ||
        (Remaining >= 0 && SerializedScriptSize > Remaining)) {
        Ar.SetError();
        BytecodeBufferSize = SerializedScriptSize = 0;
    }
    if (SerializedScriptSize > 0) ScriptSerializationOffset = Ar.Tell();
    TargetScriptContainer->Bytecode.Empty();
    TargetScriptContainer->ScriptObjectReferences.Empty();
}

bool FStructScriptLoader::LoadStructWithScript(UStruct* DestScriptContainer, FArchive& Ar, bool bAllowDeferredSerialization) {
    using namespace StoredTypes;
    if (!Ar.IsLoading() || !IsPrimed()) return false;
    const int64 ScriptEnd = ScriptSerializationOffset + SerializedScriptSize;

    FLinkerLoad* Linker = nullptr;
    const bool bCanDefer = Ar.IsPersistent() && IsLoadingLinker(Ar, Linker);
    if (bCanDefer && (Ar.GetPackageFileVersion() < VersionDeferrableScript || Ar.GetLicenseeVersion() < 0)) {
        // Script of that age is not read: its bytes are passed over.
        BytecodeBufferSize = 0;
    }
    if (bCanDefer && bAllowDeferredSerialization && (Linker->LoadFlags & LoadFlag_DeferDependencyLoads) != 0) {
        FStructScriptLoader Deferred = *this;
        Deferred.TargetScriptContainerPtr = FWeakObjectPtr(DestScriptContainer);
        DeferredScriptLoads().FindOrAdd(Linker).Add(Deferred);
        Ar.Seek(ScriptEnd);
        return false;
    }

    Ar.Seek(ScriptSerializationOffset);
    bool bLoaded;
    if (BytecodeBufferSize == 0) {
        bLoaded = false;
    } else {
        bLoaded = ReadScript(DestScriptContainer, Ar, BytecodeBufferSize, SerializedScriptSize);
    }
    if (!Ar.IsError()) Ar.Seek(ScriptEnd);
    return bLoaded;
}

int32 FStructScriptLoader::ResolveDeferredScriptLoads(FLinkerLoad* Linker) {
    using namespace StoredTypes;
    FArchive& Ar = *Linker;
    if (Ar.IsPersistent() && (Linker->LoadFlags & LoadFlag_DeferDependencyLoads) != 0) return 0;
    TArray<FStructScriptLoader> Loads;
    if (!DeferredScriptLoads().RemoveAndCopyValue(Linker, Loads)) return 0;
    const int64 SavedPosition = Ar.Tell();
    int32 Loaded = 0;
    for (FStructScriptLoader& Load : Loads) {
        UStruct* Struct = static_cast<UStruct*>(Load.TargetScriptContainerPtr.Get(/*bEvenIfPendingKill=*/true));
        if (Struct == nullptr) continue;
        if (Load.LoadStructWithScript(Struct, Ar, /*bAllowDeferredSerialization=*/false)) ++Loaded;
    }
    Ar.Seek(SavedPosition);
    return Loaded;
}

int32 FStructScriptLoader::NumDeferredScriptLoads(const FLinkerLoad* Linker) {
    const TArray<FStructScriptLoader>* Loads = StoredTypes::DeferredScriptLoads().Find(const_cast<FLinkerLoad*>(Linker));
    return Loads ? Loads->Num() : 0;
}

// ---- Records ----

void UField::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    StoredTypes::SerializeTypedReference(Ar, Next, CASTCLASS_Field);
}

uint8 UStruct::SerializeExpression(int32& CodeIndex, FArchive& Ar) {
    StoredTypes::FExpressionTransfer Transfer(this, Ar, Bytecode.Num(), /*bGrow=*/false);
    return Transfer.Expression(CodeIndex);
}

void UStruct::SerializeToArchive(FArchive& Ar) {
    using namespace StoredTypes;
    UField::SerializeToArchive(Ar);
    SerializeSuperReference(Ar);
    if (Ar.IsLoading() && SuperStruct != nullptr && !HasAnyCastFlags(SuperStruct, CASTCLASS_Struct)) {
        Ar.SetError();
        SuperStruct = nullptr;
    }
    SerializeTypedReference(Ar, Children, CASTCLASS_Field);

    if (Ar.IsLoading()) {
        FStructScriptLoader ScriptLoader(this, Ar);
        ScriptLoader.LoadStructWithScript(this, Ar, /*bAllowDeferredSerialization=*/true);
        if (!IsA(UClass::StaticClass()) && (Ar.PortFlags & PPF_Duplicating) == 0) Link(Ar, true);
        return;
    }

    int32 BytecodeSize = Bytecode.Num();
    int32 StoredSize = 0;
    int64 StoredSizePosition = -1;
    if (Ar.IsSaving()) {
        Ar << BytecodeSize;
        StoredSizePosition = Ar.Tell();
        Ar << StoredSize;
    }
    const int64 ScriptStart = Ar.Tell();
    FExpressionTransfer Transfer(this, Ar, BytecodeSize, /*bGrow=*/false);
    int32 Index = 0;
    while (Index < BytecodeSize && !Transfer.Stopped()) Transfer.Expression(Index);
    if (Ar.IsSaving() && !Ar.IsError()) {
        const int64 ScriptEnd = Ar.Tell();
        StoredSize = int32(ScriptEnd - ScriptStart);
        Ar.Seek(StoredSizePosition);
        Ar << StoredSize;
        Ar.Seek(ScriptEnd);
    }
}

void UScriptStruct::SerializeToArchive(FArchive& Ar) {
    UStruct::SerializeToArchive(Ar);
    Ar << StructFlags;
    if (Ar.IsLoading()) {
        // What native operations and linking derive is never taken from the file.
        StructFlags &= SF_KeptOnLoadMask;
        bOpsFromSuperStruct = false;
        bOpsPrepared = false;
        NativeStructOps = nullptr;
        PrepareNativeStructOps();
    }
}

void UFunction::SerializeToArchive(FArchive& Ar) {
    using namespace StoredTypes;
    UStruct::SerializeToArchive(Ar);
    Ar << FunctionFlags;
    if ((FunctionFlags & FNF_Net) != 0) Ar << ReplicationOffset;
    if (Ar.GetPackageFileVersion() >= VersionEventGraph) {
        SerializeTypedReference(Ar, EventGraphFunction, CASTCLASS_Function);
        Ar << EventGraphCallOffset;
    }
    if ((Ar.PortFlags & PPF_Duplicating) != 0) {
        Ar << ParameterCount;
        Ar << ParameterBlockSize;
        Ar << ReturnSlotOffset;
        SerializeTypedReference(Ar, FirstInitializedProperty, CASTCLASS_Property);
    } else if (Ar.IsLoading()) {
        ComputeParameterLayout();
    }
}

void UClass::SerializeToArchive(FArchive& Ar) {
    using namespace StoredTypes;
    const bool bLoading = Ar.IsLoading();
    // The super struct takes part in the hash of a class; it may change while being read.
    UStruct* const OldSuper = SuperStruct;
    if (bLoading) UnhashObject(this);
    UStruct::SerializeToArchive(Ar);
    if (bLoading) {
        HashObject(this);
        if (SuperStruct != OldSuper) {
            if (SuperStruct != nullptr && !HasAnyCastFlags(SuperStruct, CASTCLASS_Class)) {
                Ar.SetError();
                SuperStruct = nullptr;
            }
            RemoveClassFromTree(this);
            AddClassToTree(this);
        }
    }

    // Functions by name.
    int32 FunctionCount = FunctionsByName.Num();
    Ar << FunctionCount;
    if (bLoading) {
        if (!Ar.CanLoadCount(FunctionCount, 1)) return;
        FunctionsByName.Empty();
        for (int32 Entry = 0; Entry < FunctionCount && !Ar.IsError(); ++Entry) {
            FName Name;
            UFunction* Function = nullptr;
            Ar.SerializeName(Name);
            SerializeTypedReference(Ar, Function, CASTCLASS_Function);
            if (!Ar.IsError()) FunctionsByName.Add(Name, Function);
        }
    } else {
        for (auto& Pair : FunctionsByName) {
            FName Name = Pair.Key;
            UFunction* Function = Pair.Value;
            Ar.SerializeName(Name);
            SerializeTypedReference(Ar, Function, CASTCLASS_Function);
        }
    }

    Ar << ClassFlags;
    if (bLoading && Ar.GetPackageFileVersion() < VersionClassFlag200Kept) {
        ClassFlags ^= ClassFlag200;
        if ((ClassFlags & ClassFlag200) == 0 && GetSuperClass() != nullptr && GetSuperClass()->HasAnyClassFlags(ClassFlag200)) {
            ClassFlags |= ClassFlag200;
        }
    }
    SerializeTypedReference(Ar, ClassWithin, CASTCLASS_Class);
    // A placeholder of deferred loading rewrites the member once its class is resolved.
    if (bLoading && ClassWithin != nullptr && ClassWithin->IsA(ULinkerPlaceholderClass::StaticClass())) {
        static_cast<ULinkerPlaceholderClass*>(ClassWithin)->AddPointerSlot(reinterpret_cast<UObject**>(&ClassWithin));
    }
    Ar.SerializeName(ConfigName);

    // Older data keeps the interfaces before the generating asset: remember where, pass over.
    const bool bOldInterfaces = bLoading && Ar.GetPackageFileVersion() < VersionInterfacesAfterGeneratedBy;
    int64 OldInterfacesPosition = -1;
    if (bLoading) {
        Interfaces.Empty();
        if (bOldInterfaces) {
            OldInterfacesPosition = Ar.Tell();
            int32 OldCount = 0;
            Ar << OldCount;
            if (!Ar.CanLoadCount(OldCount, 12)) return;
            Ar.Seek(Ar.Tell() + int64(OldCount) * 12);
        }
    }
    Ar.SerializeObject(ClassGeneratedBy);

    if (bLoading) {
        ClassFlags &= ~ClassFlagsClearedOnLoad;
        if ((Ar.PortFlags & PPF_Duplicating) == 0) Link(Ar, true);
    }

    // Interfaces: class reference, pointer offset, implemented-by-script as int32.
    if (bLoading) {
        int64 ResumePosition = -1;
        if (bOldInterfaces) {
            ResumePosition = Ar.Tell();
            Ar.Seek(OldInterfacesPosition);
        }
        int32 Count = 0;
        Ar << Count;
        TArray<FInterfaceEntry> Loaded;
        if (Ar.CanLoadCount(Count, 1)) {
            for (int32 Entry = 0; Entry < Count && !Ar.IsError(); ++Entry) {
                FInterfaceEntry Interface;
                SerializeTypedReference(Ar, Interface.Class, CASTCLASS_Class);
                Ar << Interface.PointerOffset;
                Ar.SerializeBool(Interface.bImplementedByScript);
                Loaded.Add(Interface);
            }
        }
        if (bOldInterfaces) Ar.Seek(ResumePosition);
        if (Ar.IsError()) return;
        if (Interfaces.Num() == 0) Interfaces = Loaded;
    } else {
        int32 Count = Interfaces.Num();
        Ar << Count;
        for (FInterfaceEntry& Interface : Interfaces) {
            SerializeTypedReference(Ar, Interface.Class, CASTCLASS_Class);
            Ar << Interface.PointerOffset;
            Ar.SerializeBool(Interface.bImplementedByScript);
        }
    }

    int32 Ignored = 0;
    Ar << Ignored;
    FName IgnoredName;
    Ar.SerializeName(IgnoredName);
    if (Ar.GetPackageFileVersion() >= VersionSerializedClassBool) {
        // Archives here never cook for a target platform.
        if (Ar.IsSaving()) bSerializedClassBool = false;
        Ar.SerializeBool(bSerializedClassBool);
    }

    if (bLoading) {
        if (Ar.IsError()) return;
        // Reading the reference may itself build the default object (a class regenerated as a
        // side effect); the one built then is newer than the stored reference.
        UObject* const DefaultBefore = ClassDefaultObject;
        UObject* StoredDefault = nullptr;
        Ar.SerializeObject(StoredDefault);
        // The default object is constructed and copied as an instance of exactly this class.
        if (StoredDefault != nullptr && StoredDefault->GetClass() != this) {
            Ar.SetError();
            return;
        }
        if (ClassDefaultObject == DefaultBefore) ClassDefaultObject = StoredDefault;
        UniqueNameCounter = 0;
        if (ClassDefaultObject == nullptr && !Ar.IsError()) EnsureDefaultObject();
    } else {
        // Only saving builds a missing default object: reference walks over every object must
        // not construct objects as a side effect.
        if (Ar.IsSaving() && !HasAnyClassFlags(CLF_Native) && ClassDefaultObject == nullptr) EnsureDefaultObject();
        Ar.SerializeObject(ClassDefaultObject);
    }
}

// The stored form of reflected type records and of script bytecode: records written through a
// package-like archive (objects and names as table indices) and read back into fresh records,
// with object operands mapped to the records they stand for on the reading side, and damaged
// script refused.
#include "ScriptTestHelpers.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/StructScriptLoader.h"

#include <gtest/gtest.h>

using namespace ReflectionTest;

namespace StoredTypesTest {

// Objects as 1-based indices into the writer's table (0 = null), names as indices into its
// name table: what a package does with its import/export and name maps.
class FTableWriter : public FMemoryWriter {
public:
    // The archive is persistent, so records write their stored form rather than an in-memory copy.
    explicit FTableWriter(TArray<uint8>& InBytes) : FMemoryWriter(InBytes, /*bIsPersistent=*/true) {}
    // AddUnique returns the existing slot for an object already seen, so each object gets a single
    // index; the +1 reserves 0 for null. For example, A then A then B writes 1, 1, 2.
    FArchive& SerializeObject(UObject*& Value) override {
        int32 Index = Value ? Objects.AddUnique(Value) + 1 : 0;
        *this << Index;
        return *this;
    }
    // Names are 0-based with no reserved slot, so FName() is also given a slot when it is written.
    FArchive& SerializeName(FName& Value) override {
        int32 Index = Names.AddUnique(Value);
        *this << Index;
        return *this;
    }
    TArray<UObject*> Objects;
    TArray<FName> Names;
};

// Reads the writer's indices back, each object index through Remap (identity when absent).
class FTableReader : public FMemoryReader {
public:
    // Builds the reading table from the writer's, replacing each object that has an entry in
    // Remap. Positions stay the same, so the indices written earlier select the mapped objects.
    FTableReader(const TArray<uint8>& InBytes, const FTableWriter& Writer, const TMap<UObject*, UObject*>& Remap)
        : FMemoryReader(InBytes, /*bIsPersistent=*/true), Names(Writer.Names) {
        for (UObject* Object : Writer.Objects) {
            UObject* const* Mapped = Remap.Find(Object);
            Objects.Add(Mapped ? *Mapped : Object);
        }
    }
    // Valid indices run from 0 to Num, with 0 meaning null. Anything else sets the archive error
    // and yields null; for example, 1000 against a table of six entries fails, which the
    // damaged-script test relies on.
    FArchive& SerializeObject(UObject*& Value) override {
        int32 Index = 0;
        *this << Index;
        if (Index < 0 || Index > Objects.Num()) {
            SetError();
            Value = nullptr;
        } else {
            Value = Index ? Objects[Index - 1] : nullptr;
        }
        return *this;
    }
    // Name indices must lie in 0..Num-1; outside that range the read fails and yields an empty
    // name.
    FArchive& SerializeName(FName& Value) override {
        int32 Index = 0;
        *this << Index;
        if (Index < 0 || Index >= Names.Num()) {
            SetError();
            Value = FName();
        } else {
            Value = Names[Index];
        }
        return *this;
    }
    TArray<UObject*> Objects;
    TArray<FName> Names;
};

// The objects a script refers to, on one side of the trip.
struct FScriptRefs {
    UProperty* Local;
    UFunction* Callee;
    UStruct* Literal;
    UObject* Constant;
    UClass* CastClass;
};

// A name operand as loading leaves it: the index, the same index again, the number.
ScriptTest::FScriptAsm& LoadedName(ScriptTest::FScriptAsm& A, const TCHAR* Text) {
    const FName Name(Text);
    return A.Int(Name.GetComparisonIndex()).Int(Name.GetComparisonIndex()).Int(Name.GetNumber());
}

// One statement per operand layout of the stored form.
TArray<uint8> AssembleScript(const FScriptRefs& R, int32* OutBreakpointAt = nullptr) {
    ScriptTest::FScriptAsm A;
    A.Let().Local(R.Local).IntConst(-7);
    A.Let().Local(R.Local).Op(EX_FloatConst).Float(2.5f);
    A.Op(EX_JumpIfNot).Int(0x1234).Op(EX_True);
    A.Op(EX_Assert).U16(77).Byte(1).Op(EX_False);
    A.Op(EX_StringConst).Str("A\xE9z");
    A.Op(EX_UnicodeStringConst).WStr(u"w\u00FF");
    LoadedName(A.Op(EX_NameConst), u"StoredName_3");
    A.Op(EX_VectorConst).Float(1).Float(2).Float(3);
    A.Op(EX_TransformConst);
    for (int32 i = 0; i < 10; ++i) A.Float(float(i));
    // An object operand is a full pointer in memory; the stored form writes it through
    // SerializeObject as a table index.
    A.Op(EX_ObjectConst).Ptr(R.Constant);
    A.Op(EX_ByteConst).Byte(0xFE).Op(EX_IntConstByte).Byte(3);
    A.Call(R.Callee).IntConst(1).Op(EX_NoObject).EndParms();
    LoadedName(A.Op(EX_VirtualFunction), u"CallMe").Op(EX_IntOne).EndParms();
    A.Op(EX_Context).Op(EX_Self).Int(9).Ptr(R.Local).Byte(4).Local(R.Local);
    A.Op(EX_StructConst).Ptr(R.Literal).Int(8).IntConst(5).Op(EX_IntZero).Op(EX_EndStructConst);
    A.Op(EX_ArrayConst).Ptr(R.Local).Int(2).IntConst(1).IntConst(2).Op(EX_EndArrayConst);
    A.Op(EX_SetArray).Local(R.Local).Op(EX_IntOne).Op(EX_EndArray);
    // CastClass has no Remap entry, so it resolves back to the same class on the reading side.
    A.Op(EX_DynamicCast).Ptr(R.CastClass).Op(EX_Self);
    A.Op(EX_PrimitiveCast).Byte(CST_ObjectToBool).Op(EX_Self);
    LoadedName(A.Op(EX_BindDelegate), u"Handler").Local(R.Local).Op(EX_Self);
    A.Op(EX_TextConst).Op(EX_StringConst).Str("s").Op(EX_StringConst).Str("k").Op(EX_StringConst).Str("n");
    // The position is taken before the breakpoint so that the test can replace that byte with the
    // tracepoint it expects after reading.
    if (OutBreakpointAt) *OutBreakpointAt = A.Here();
    A.Op(EX_Breakpoint).Op(EX_WireTracepoint);
    A.ReturnNothing();
    return A.Code;
}

class StoredTypesTest : public ReflectionTestBase {
protected:
    // Source and destination sides: a struct with two properties below a super, plus the
    // objects its script refers to.
    void SetUp() override {
        ReflectionTestBase::SetUp();
        // The super holds one 8-byte property, so the own properties of any struct linked below it
        // start at offset 8.
        Super = MakeStruct(M->Struct, u"StoredSuper");
        AddProperty(Super, u"SuperValue", CPF_None, 8, 8);
        Super->LinkProperties(true);
        Src = MakeSide(u"Src");
        Dst = MakeSide(u"Dst");
        // Every source object that the script or the record refers to maps to its destination
        // twin. Local is First, so it is covered by the same entry.
        Remap.Add(Src.Struct, Dst.Struct);
        Remap.Add(Src.First, Dst.First);
        Remap.Add(Src.Second, Dst.Second);
        Remap.Add(Src.Refs.Callee, Dst.Refs.Callee);
        Remap.Add(Src.Refs.Literal, Dst.Refs.Literal);
        Remap.Add(Src.Refs.Constant, Dst.Refs.Constant);
        // Only the source struct is given the super; the destination must pick it up from the
        // stored super reference.
        Src.Struct->SetSuper(Super);
        Src.Struct->LinkProperties(true);
        Src.Struct->Bytecode = AssembleScript(Src.Refs);
        // The object part (tagged properties of the record's class) comes first; then Next,
        // super and Children as 4-byte indices, then the two script sizes.
        TArray<uint8> ObjectPart;
        FTableWriter Writer(ObjectPart);
        // The qualified call writes only the object part, and its length anchors the offsets
        // below. For example, a 10-byte object part puts the sizes at 22 (after Next, super and
        // Children, 4 bytes each) and the script at 30.
        Src.Struct->UObject::SerializeToArchive(Writer);
        SizesAt = ObjectPart.Num() + 12;
        ScriptAt = SizesAt + 8;
    }

    struct FSide {
        UStruct* Struct;
        UProperty* First;
        UProperty* Second;
        FScriptRefs Refs;
    };
    FSide MakeSide(const TCHAR* Prefix) {
        FSide S;
        S.Struct = MakeStruct(M->Struct, *(FString(Prefix) + u"Struct"));
        // Added in reverse: the chain reads First, Second.
        S.Second = AddProperty(S.Struct, u"Second", CPF_None, 2, 2);
        S.First = AddProperty(S.Struct, u"First", CPF_None, 4, 4);
        S.Refs.Local = S.First;
        S.Refs.Callee = MakeStruct<UFunction>(M->Function, *(FString(Prefix) + u"Callee"));
        S.Refs.Literal = MakeStruct(M->Struct, *(FString(Prefix) + u"Literal"));
        S.Refs.Constant = MakeStruct(M->Struct, *(FString(Prefix) + u"Constant"));
        // Both sides share the same cast class.
        S.Refs.CastClass = C->Object;
        return S;
    }

    // Writes Record, reads the bytes into Into with the source-to-destination map.
    bool RoundTrip(UObject* Record, UObject* Into, uint32 PortFlags = 0, bool bSwap = false) {
        Bytes.Empty();
        FTableWriter Writer(Bytes);
        Writer.bForceByteSwapping = bSwap;
        Writer.PortFlags = PortFlags;
        Record->SerializeToArchive(Writer);
        EXPECT_FALSE(Writer.IsError());
        WrittenObjects = Writer.Objects;
        WrittenNames = Writer.Names;
        return ReadInto(Into, Bytes, PortFlags, bSwap);
    }
    // The Scratch writer only holds the tables for the reader's constructor; nothing is streamed
    // into it. ReadEnd records how far the reader got.
    bool ReadInto(UObject* Into, const TArray<uint8>& Data, uint32 PortFlags = 0, bool bSwap = false) {
        FTableWriter Tables(Scratch);
        Tables.Objects = WrittenObjects;
        Tables.Names = WrittenNames;
        FTableReader Reader(Data, Tables, Remap);
        Reader.bForceByteSwapping = bSwap;
        Reader.PortFlags = PortFlags;
        Into->SerializeToArchive(Reader);
        ReadEnd = Reader.Tell();
        return !Reader.IsError();
    }

    UStruct* Super = nullptr;
    FSide Src;
    FSide Dst;
    TMap<UObject*, UObject*> Remap;
    TArray<uint8> Bytes;
    TArray<uint8> Scratch;
    TArray<UObject*> WrittenObjects;
    TArray<FName> WrittenNames;
    int64 ReadEnd = 0;
    int32 SizesAt = 0;
    int32 ScriptAt = 0;
};

TEST_F(StoredTypesTest, StructRoundTripRemapsScriptOperandsAndRelinksLayout) {
    for (bool bSwap : {false, true}) {
        SCOPED_TRACE(bSwap ? "byte-swapped" : "native order");
        ASSERT_TRUE(RoundTrip(Src.Struct, Dst.Struct, 0, bSwap));
        // The whole stream was consumed, which means every size was read consistently.
        EXPECT_EQ(ReadEnd, Bytes.Num());
        EXPECT_EQ(Dst.Struct->GetSuperStruct(), Super);
        EXPECT_EQ(Dst.Struct->Children, Dst.First);

        // Same script, with the destination's objects, and the breakpoint now a tracepoint.
        int32 Breakpoint = INDEX_NONE;
        TArray<uint8> Expected = AssembleScript(Dst.Refs, &Breakpoint);
        ASSERT_EQ(Expected[Breakpoint], EX_Breakpoint);
        Expected[Breakpoint] = EX_Tracepoint;
        ASSERT_EQ(Dst.Struct->Bytecode.Num(), Expected.Num());
        for (int32 At = 0; At < Expected.Num(); ++At) ASSERT_EQ(Dst.Struct->Bytecode[At], Expected[At]) << At;

        // Objects are stored as table indices: the stored script is smaller than the bytecode.
        int32 StoredSizes[2];
        // The two sizes are the in-memory bytecode size and the stored size; with byte swapping
        // they are on disk in swapped order and must be swapped back.
        std::memcpy(StoredSizes, Bytes.GetData() + SizesAt, 8);
        if (bSwap) {
            FArchive::ByteSwap(&StoredSizes[0], 4);
            FArchive::ByteSwap(&StoredSizes[1], 4);
        }
        EXPECT_EQ(StoredSizes[0], Src.Struct->Bytecode.Num());
        EXPECT_EQ(int64(StoredSizes[1]), Bytes.Num() - ScriptAt);
        // An 8-byte pointer becomes a 4-byte index, so each object operand makes the stored form
        // smaller than the bytecode.
        EXPECT_LT(StoredSizes[1], StoredSizes[0]);

        // Linked after reading: the own properties follow the super's 8 bytes.
        EXPECT_EQ(Dst.First->Offset, Src.First->Offset);
        EXPECT_EQ(Dst.Second->Offset, Src.Second->Offset);
        EXPECT_EQ(Dst.Struct->StructSize, Src.Struct->StructSize);
        // The offset of 8 comes from the super's single 8-byte property.
        EXPECT_EQ(Dst.First->Offset, 8);

        // Script references: every non-null object operand once.
        for (UObject* Expected : {static_cast<UObject*>(Dst.First), static_cast<UObject*>(Dst.Refs.Callee),
                                  static_cast<UObject*>(Dst.Refs.Literal), Dst.Refs.Constant,
                                  static_cast<UObject*>(Dst.Refs.CastClass)}) {
            EXPECT_EQ(Dst.Struct->ScriptObjectReferences.Find(Expected) != INDEX_NONE, true);
        }
        // Local occurs many times in the script but is listed once; the five entries are First,
        // Callee, Literal, Constant and CastClass.
        EXPECT_EQ(Dst.Struct->ScriptObjectReferences.Num(), 5);
    }
}

TEST_F(StoredTypesTest, StructWithoutScriptStoresTwoZeroSizes) {
    Src.Struct->Bytecode.Empty();
    // A leftover byte in the destination shows that reading an empty script clears any existing
    // bytecode.
    Dst.Struct->Bytecode.Add(1);
    ASSERT_TRUE(RoundTrip(Src.Struct, Dst.Struct));
    // With no script, the stream ends right after the two zero sizes.
    EXPECT_EQ(Bytes.Num(), ScriptAt);
    EXPECT_EQ(ReadEnd, ScriptAt);
    EXPECT_EQ(Dst.Struct->Bytecode.Num(), 0);
}

TEST_F(StoredTypesTest, FunctionStoresReplicationOffsetOnlyForNetFunctions) {
    UFunction* Source = MakeStruct<UFunction>(M->Function, u"SrcFunc");
    UFunction* Graph = MakeStruct<UFunction>(M->Function, u"SrcGraph");
    UFunction* DstGraph = MakeStruct<UFunction>(M->Function, u"DstGraph");
    Remap.Add(Graph, DstGraph);
    AddProperty(Source, u"Param", CPF_Parm, 4, 4);
    Source->LinkProperties(true);
    Source->ReplicationOffset = 0x0102;
    Source->EventGraphFunction = Graph;
    Source->EventGraphCallOffset = 42;

    struct FCase {
        uint32 Flags;
        uint16 ExpectedOffset;
    };
    int32 Sizes[2];
    // Only the FNF_Net case stores ReplicationOffset; the plain case reads it back as 0.
    const FCase Cases[] = {{FNF_Native, 0}, {FNF_Native | FNF_Net, 0x0102}};
    for (int32 i = 0; i < 2; ++i) {
        Source->FunctionFlags = Cases[i].Flags;
        UFunction* Read = MakeStruct<UFunction>(M->Function, i ? u"ReadNet" : u"ReadPlain");
        AddProperty(Read, u"Param", CPF_Parm, 4, 4);
        ASSERT_TRUE(RoundTrip(Source, Read));
        Sizes[i] = Bytes.Num();
        EXPECT_EQ(Read->FunctionFlags, Cases[i].Flags);
        EXPECT_EQ(Read->ReplicationOffset, Cases[i].ExpectedOffset);
        EXPECT_EQ(Read->EventGraphFunction, DstGraph);
        EXPECT_EQ(Read->EventGraphCallOffset, 42);
        // Computed from the children, not read.
        EXPECT_EQ(Read->ParameterCount, 1);
        EXPECT_EQ(Read->ParameterBlockSize, 4);
    }
    // The 2-byte difference is the uint16 offset that only net functions store.
    EXPECT_EQ(Sizes[1] - Sizes[0], 2);

    // Duplication carries the layout itself.
    Source->ParameterCount = 9;
    UFunction* Duplicate = MakeStruct<UFunction>(M->Function, u"ReadDuplicate");
    ASSERT_TRUE(RoundTrip(Source, Duplicate, PPF_Duplicating));
    EXPECT_EQ(Duplicate->ParameterCount, 9);
}

TEST_F(StoredTypesTest, ScriptStructDropsComputedFlagsOnLoading) {
    UScriptStruct* Source = MakeStruct<UScriptStruct>(M->ScriptStruct, u"SrcScriptStruct");
    Source->StructFlags = SF_Atomic | SF_PlainOldData | SF_NativeCopy;
    UScriptStruct* Read = MakeStruct<UScriptStruct>(M->ScriptStruct, u"ReadScriptStruct");
    ASSERT_TRUE(RoundTrip(Source, Read));
    EXPECT_EQ(Read->StructFlags & SF_Atomic, uint32(SF_Atomic));
    // SF_NativeCopy is dropped on loading, while SF_Atomic survives; the ops are prepared again
    // after reading.
    EXPECT_EQ(Read->StructFlags & SF_NativeCopy, 0u);
    EXPECT_TRUE(Read->bOpsPrepared);
}

TEST_F(StoredTypesTest, ClassRoundTripRemapsFunctionsInterfacesAndDefaultObject) {
    UClass* Interface = ObjectTest::MakeClass(C->Class, u"StoredInterface", C->Object);
    UClass* Source = ObjectTest::MakeClass(C->Class, u"StoredSrcClass", C->Object);
    UClass* Read = ObjectTest::MakeClass(C->Class, u"StoredReadClass", C->Object);
    UFunction* Func = MakeStruct<UFunction>(M->Function, u"StoredSrcFunc", nullptr, Source);
    UFunction* ReadFunc = MakeStruct<UFunction>(M->Function, u"StoredReadFunc", nullptr, Read);
    Source->FunctionsByName.Add(FName(u"Act"), Func);
    // CLF_Native is dropped on reading, while the other bit set here is kept.
    Source->ClassFlags |= CLF_Native | 0x4000;
    Source->ClassWithin = C->Object;
    Source->ConfigName = FName(u"Game");
    Source->Interfaces.Add({Interface, 16, true});
    UObject* SourceDefault = Source->EnsureDefaultObject();
    UObject* ReadDefault = Read->EnsureDefaultObject();
    ASSERT_NE(SourceDefault, nullptr);
    ASSERT_NE(ReadDefault, nullptr);
    // Mapping the class to itself lets references to the source class, such as the default
    // object's outer links, land on Read.
    Remap.Add(Source, Read);
    Remap.Add(Func, ReadFunc);
    Remap.Add(SourceDefault, ReadDefault);

    ASSERT_TRUE(RoundTrip(Source, Read));
    EXPECT_EQ(ReadEnd, Bytes.Num());
    EXPECT_EQ(Read->GetSuperClass(), C->Object);
    ASSERT_NE(Read->FunctionsByName.Find(FName(u"Act")), nullptr);
    EXPECT_EQ(*Read->FunctionsByName.Find(FName(u"Act")), ReadFunc);
    EXPECT_EQ(Read->ClassFlags & 0x4000, 0x4000u);
    EXPECT_EQ(Read->ClassFlags & CLF_Native, 0u);
    EXPECT_EQ(Read->ClassWithin, C->Object);
    EXPECT_EQ(Read->ConfigName, FName(u"Game"));
    ASSERT_EQ(Read->Interfaces.Num(), 1);
    EXPECT_EQ(Read->Interfaces[0].Class, Interface);
    EXPECT_EQ(Read->Interfaces[0].PointerOffset, 16);
    EXPECT_TRUE(Read->Interfaces[0].bImplementedByScript);
    EXPECT_EQ(Read->ClassDefaultObject, ReadDefault);
    EXPECT_TRUE(Read->IsChildOf(C->Object));

    // A default object of another class is refused.
    Remap.Add(SourceDefault, C->Object->EnsureDefaultObject());
    UClass* Other = ObjectTest::MakeClass(C->Class, u"StoredOtherClass", C->Object);
    Remap.Add(Source, Other);
    EXPECT_FALSE(ReadInto(Other, Bytes));

    // The classes outlive the test; the functions it made do not.
    for (UClass* Class : {Source, Read, Other}) Class->FunctionsByName.Empty();
}

TEST_F(StoredTypesTest, RecordReferencesOfTheWrongKindAreRefused) {
    // Children must be a field: a package object in its place is refused.
    Remap.Add(Src.First, Pkg);
    EXPECT_FALSE(RoundTrip(Src.Struct, Dst.Struct));
    EXPECT_EQ(Dst.Struct->Children, nullptr);
}

TEST_F(StoredTypesTest, DamagedScriptIsRefusedWithoutTouchingMemoryOutsideTheBytecode) {
    ASSERT_TRUE(RoundTrip(Src.Struct, Dst.Struct));
    const TArray<uint8> Good = Bytes;
    // Patches in native byte order, matching Good, which was written without swapping.
    auto WithInt = [&](int32 At, int32 Value) {
        TArray<uint8> Data = Good;
        std::memcpy(Data.GetData() + At, &Value, 4);
        return Data;
    };
    auto WithByte = [&](int32 At, uint8 Value) {
        TArray<uint8> Data = Good;
        Data[At] = Value;
        return Data;
    };
    const int32 BytecodeSize = Src.Struct->Bytecode.Num();
    const int32 StoredSize = Good.Num() - ScriptAt;
    struct FCase {
        const char* What;
        TArray<uint8> Data;
    };
    const FCase Cases[] = {
        {"unknown opcode", WithByte(ScriptAt, 0x70)},
        {"bytecode size negative", WithInt(SizesAt, -1)},
        {"bytecode size beyond the operands", WithInt(SizesAt, BytecodeSize + 1)},
        {"bytecode size short of the last operand", WithInt(SizesAt, BytecodeSize - 1)},
        {"bytecode size huge", WithInt(SizesAt, 0x7FFFFFF0)},
        {"stored size beyond the data", WithInt(SizesAt + 4, StoredSize + 1)},
        {"stored size short of the expressions", WithInt(SizesAt + 4, StoredSize - 1)},
        {"stored size negative", WithInt(SizesAt + 4, -5)},
        {"object index outside the table", WithInt(ScriptAt + 2, 1000)},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_FALSE(ReadInto(Dst.Struct, Case.Data));
        // Each refused read leaves the bytecode empty rather than partly filled.
        EXPECT_EQ(Dst.Struct->Bytecode.Num(), 0);
    }
    // Every truncation of the stored expressions.
    for (int32 Length = ScriptAt; Length < Good.Num(); ++Length) {
        TArray<uint8> Data = Good;
        Data.SetNum(Length);
        EXPECT_FALSE(ReadInto(Dst.Struct, Data)) << Length;
        EXPECT_EQ(Dst.Struct->Bytecode.Num(), 0) << Length;
    }
}

TEST_F(StoredTypesTest, DeeplyNestedStoredScriptIsRefused) {
    // 100000 nested Returns: well-formed bytes that would recurse that deep.
    constexpr int32 Depth = 100000;
    TArray<uint8> Data;
    FTableWriter Writer(Data);
    Src.Struct->UObject::SerializeToArchive(Writer);
    UObject* Null = nullptr;
    Writer.SerializeObject(Null);
    UObject* Parent = Super;
    Writer.SerializeObject(Parent);
    Writer.SerializeObject(Null);
    // The two sizes are equal because EX_Return and EX_Nothing carry no operands: Depth + 1 bytes
    // both in memory and stored.
    int32 Size = Depth + 1;
    Writer << Size << Size;
    for (int32 i = 0; i < Depth; ++i) Data.Add(EX_Return);
    Data.Add(EX_Nothing);
    WrittenObjects = Writer.Objects;
    WrittenNames = Writer.Names;
    EXPECT_FALSE(ReadInto(Dst.Struct, Data));
    EXPECT_EQ(Dst.Struct->Bytecode.Num(), 0);
}

// Reference walks (neither loading nor saving) see the script's objects, and over bytecode they
// cannot follow they only stop.
class FReferenceCounter : public FArchive {
public:
    // Neither loading nor saving, so a record walks its script only to report objects; null
    // operands are skipped and each object is recorded once.
    FArchive& SerializeObject(UObject*& Value) override {
        if (Value) Seen.AddUnique(Value);
        return *this;
    }
    TArray<UObject*> Seen;
};

TEST_F(StoredTypesTest, ReferenceWalksCollectScriptObjectsAndStopQuietlyOnBadBytecode) {
    FReferenceCounter Full;
    Src.Struct->SerializeToArchive(Full);
    EXPECT_NE(Full.Seen.Find(Src.Refs.Constant), INDEX_NONE);
    EXPECT_NE(Full.Seen.Find(Src.Refs.Callee), INDEX_NONE);
    EXPECT_FALSE(Full.IsError());

    // Cutting the last byte and giving the script an unknown first opcode means the walk cannot
    // decode anything, so none of the script's objects are reported.
    Src.Struct->Bytecode.SetNum(Src.Struct->Bytecode.Num() - 1);
    Src.Struct->Bytecode[0] = 0x70;
    FReferenceCounter Cut;
    Src.Struct->SerializeToArchive(Cut);
    EXPECT_EQ(Cut.Seen.Find(Src.Refs.Constant), INDEX_NONE);
}

using StoredTypesDeathTest = StoredTypesTest;

TEST_F(StoredTypesDeathTest, SavingBytecodeWhoseOperandsRunPastItsEndIsFatal) {
    // The threadsafe style re-runs the test binary for the child process, which avoids forking
    // with live threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Dropping the last byte leaves the final operand running past the end of the bytecode, and
    // saving such a script aborts with the message checked below.
    Src.Struct->Bytecode.SetNum(Src.Struct->Bytecode.Num() - 1);
    EXPECT_DEATH(
        {
            TArray<uint8> Data;
            FTableWriter Writer(Data);
            Src.Struct->SerializeToArchive(Writer);
        },
        "Script serialization mismatch");
}

} // namespace StoredTypesTest

/*
 * Tests a registry that builds, per class, a table of network fields: a number for each field
 * along the super chain, a checksum for each field, and a class checksum folded from the supers'
 * checksums. The fixture builds classes and remote-callable functions out of int32 members and
 * links them. Each test then asks the registry for tables, or calls the checksum functions
 * directly, and compares the results with values worked out by hand. Each test gets its own
 * fixture, so each starts from a fresh registry.
 */
#include "ReflectionTestHelpers.h"

#include "Misc/Crc.h"
#include "UObject/ClassNetFields.h"

#include <initializer_list>

using namespace ReflectionTest;

namespace {

// One int32 member to create: its name, its byte offset and its property flags. Flags default to
// CPF_Net, so a member is a network field unless the test passes another flag.
struct FNetTestMember {
    const TCHAR* Name;
    int32 Offset;
    uint64 Flags = CPF_Net;
};

class ClassNetFieldsTests : public ReflectionTestBase {
protected:
    // A class below Super whose int32 members are given in declaration order.
    UClass* MakeNetClass(const TCHAR* Name, UClass* Super, std::initializer_list<FNetTestMember> Members,
                         UFunction* Function = nullptr) {
        // The class is its own UClass object, placed below Super, so the registry can walk from it
        // to the super's table.
        UClass* Class = MakeStruct<UClass>(UClass::StaticClass(), Name, Super);
        AddMembers(Class, Members);
        // The function is put at the head of the class's field chain before linking. The first
        // test counts it among the class's network fields: F, G and ServerPoke make three entries.
        if (Function != nullptr) {
            Function->Next = Class->Children;
            Class->Children = Function;
        }
        Class->LinkProperties(false);
        return Class;
    }
    // Registration prepends each member, so they are made last first.
    void AddMembers(UStruct* Owner, std::initializer_list<FNetTestMember> Members) {
        // Reverse iteration plus prepending gives declaration order. For {A, B}, B is built and
        // prepended first, then A is prepended in front of it, so the chain reads A, B.
        for (auto It = std::rbegin(Members); It != std::rend(Members); ++It) {
            Owned.Add(new UIntProperty(EC_CppProperty, PropertyClasses().IntProperty, FName(It->Name), Owner, It->Offset,
                                       It->Flags));
        }
    }
    // A remote-callable function with its fields in declaration order (parameters, return
    // value, locals).
    UFunction* MakeNetFunction(const TCHAR* Name, UObject* Outer, std::initializer_list<FNetTestMember> Fields) {
        // No super; Outer decides where the function lives, which is why same-named functions need
        // different outers.
        UFunction* Function = MakeStruct<UFunction>(UFunction::StaticClass(), Name, nullptr, Outer);
        // FNF_Net is what makes the function a network field of the class it is attached to.
        Function->FunctionFlags = FNF_Net;
        AddMembers(Function, Fields);
        Function->LinkProperties(true);
        return Function;
    }
    // Chains CRC32 text hashes through Seed, so an expected checksum can be rebuilt one piece at a
    // time in the same order the code folds them.
    static uint32 Crc(const TCHAR* Text, uint32 Seed) { return FCrc::StringCrc32(Text, Seed); }
    // A fixture member, so tables cached in one test never reach another.
    FClassNetFieldsRegistry Registry;
};

} // namespace

TEST_F(ClassNetFieldsTests, FieldsAreNumberedAlongTheClassChain) {
    // Five network ints plus Plain, which has no network flag, so the base table holds exactly
    // five entries, numbered 0 to 4.
    UClass* Base = MakeNetClass(u"NetBase", C->Object,
                                {{u"A", 100}, {u"B", 104}, {u"C", 108}, {u"D", 112}, {u"E", 116}, {u"Plain", 120, CPF_None}});
    // Middle adds only a non-network member, so it adds no entries.
    UClass* Middle = MakeNetClass(u"NetMiddle", Base, {{u"Unsent", 124, CPF_None}});
    // Strength is a parameter of the function, not a member of any class, so it never becomes a
    // class field.
    UFunction* Call = MakeNetFunction(u"ServerPoke", Pkg, {{u"Strength", 0, CPF_Parm}});
    // Leaf's own network fields are F, G and the attached ServerPoke: three entries.
    UClass* Leaf = MakeNetClass(u"NetLeaf", Middle, {{u"F", 128}, {u"G", 132}}, Call);

    const FClassNetFields* BaseTable = Registry.GetClassNetFields(Base);
    const FClassNetFields* MiddleTable = Registry.GetClassNetFields(Middle);
    const FClassNetFields* LeafTable = Registry.GetClassNetFields(Leaf);
    EXPECT_EQ(BaseTable->Entries.Num(), 5);
    // The entry array is allocated with no slack: capacity equals count.
    EXPECT_EQ(BaseTable->Entries.Max(), 5);
    // A class without network fields of its own: numbering and checksum continue the super's.
    EXPECT_EQ(MiddleTable->FieldsBase, 5);
    EXPECT_EQ(MiddleTable->Entries.Num(), 0);
    EXPECT_EQ(MiddleTable->ClassChecksum, BaseTable->ClassChecksum);
    EXPECT_EQ(MiddleTable->Super, BaseTable);
    // 0 own entries + 5 inherited = 5, so Leaf's numbering starts where Middle's ends.
    EXPECT_EQ(LeafTable->FieldsBase, MiddleTable->Entries.Num() + MiddleTable->FieldsBase);
    ASSERT_EQ(LeafTable->Entries.Num(), 3);
    // 5 inherited + 3 own = 8. Valid indices are 0 to 7, which is why index 8 finds nothing below.
    EXPECT_EQ(LeafTable->GetMaxIndex(), 8);

    // Entries follow the class's network field list, and every lookup finds the same entry.
    for (int32 Index = 0; Index < LeafTable->Entries.Num(); ++Index) {
        const FNetFieldEntry& Entry = LeafTable->Entries[Index];
        EXPECT_EQ(Entry.Field, Leaf->NetFields[Index]);
        // Leaf's entries take indices 5, 6 and 7 in field-list order.
        EXPECT_EQ(Entry.FieldNetIndex, 5 + Index);
        // With seed 0, each entry's stored checksum equals the standalone field checksum.
        EXPECT_EQ(Entry.FieldChecksum, GetFieldChecksum(Entry.Field, 0));
        EXPECT_EQ(LeafTable->FindByField(Entry.Field), &Entry);
        EXPECT_EQ(LeafTable->FindByIndex(Entry.FieldNetIndex), &Entry);
        EXPECT_EQ(LeafTable->FindByChecksum(Entry.FieldChecksum), &Entry);
    }
    // Inherited fields resolve through the super tables; indices past the chain resolve to nothing.
    UProperty* A = Base->FindPropertyNamed(FName(u"A"));
    ASSERT_NE(LeafTable->FindByField(A), nullptr);
    // An inherited field keeps the index its declaring class gave it.
    EXPECT_EQ(LeafTable->FindByField(A)->FieldNetIndex, BaseTable->FindByField(A)->FieldNetIndex);
    EXPECT_EQ(LeafTable->FindByIndex(8), nullptr);
    EXPECT_EQ(LeafTable->FindByIndex(-1), nullptr);
    // Plain has no network flag, so it has no entry anywhere in the chain.
    EXPECT_EQ(LeafTable->FindByField(Base->FindPropertyNamed(FName(u"Plain"))), nullptr);
    // Functions do not enter the class checksum.
    uint32 Expected = BaseTable->ClassChecksum;
    // The fold starts from the base checksum and adds only F and G. ServerPoke has an entry, but
    // it is not folded.
    Expected = GetPropertyTypeChecksum(Leaf->FindPropertyNamed(FName(u"F")), Expected);
    Expected = GetPropertyTypeChecksum(Leaf->FindPropertyNamed(FName(u"G")), Expected);
    EXPECT_EQ(LeafTable->ClassChecksum, Expected);

    // Built once per registry; a cleared registry builds fresh, equal tables.
    EXPECT_EQ(Registry.GetClassNetFields(Leaf), LeafTable);
    // Clearing drops the cached tables; the next lookup builds them again. Only values are
    // compared, not pointers.
    Registry.ClearClassNetFields();
    const FClassNetFields* Rebuilt = Registry.GetClassNetFields(Leaf);
    EXPECT_EQ(Rebuilt->FieldsBase, 5);
    EXPECT_EQ(Rebuilt->ClassChecksum, Expected);
}

// The class checksum folds fields sorted by offset, with names compared without case. Declaration
// order and letter case leave it unchanged; a changed name changes it.
TEST_F(ClassNetFieldsTests, ClassChecksumFollowsNamesAndOffsetsNotDeclarationOrder) {
    UClass* Original = MakeNetClass(u"NetOriginal", C->Object, {{u"Health", 200}, {u"Armor", 204}});
    UClass* Reordered = MakeNetClass(u"NetReordered", C->Object, {{u"Armor", 204}, {u"Health", 200}});
    // Same offsets as Original, but Vigour replaces Health at 200.
    UClass* Renamed = MakeNetClass(u"NetRenamed", C->Object, {{u"Vigour", 200}, {u"Armor", 204}});
    // Only the letter case differs from Original.
    UClass* Recased = MakeNetClass(u"NetRecased", C->Object, {{u"HEALTH", 200}, {u"armor", 204}});
    // Same offset: the names decide the order, ignoring case.
    UClass* SharedA = MakeNetClass(u"NetSharedA", C->Object, {{u"beta", 300}, {u"Alpha", 300}});
    UClass* SharedB = MakeNetClass(u"NetSharedB", C->Object, {{u"Alpha", 300}, {u"beta", 300}});

    const uint32 OriginalSum = Registry.GetClassNetFields(Original)->ClassChecksum;
    EXPECT_EQ(Registry.GetClassNetFields(Reordered)->ClassChecksum, OriginalSum);
    EXPECT_EQ(Registry.GetClassNetFields(Recased)->ClassChecksum, OriginalSum);
    // A renamed field changes both the class checksum and that field's own checksum.
    EXPECT_NE(Registry.GetClassNetFields(Renamed)->ClassChecksum, OriginalSum);
    EXPECT_NE(GetFieldChecksum(Renamed->FindPropertyNamed(FName(u"Vigour")), 0),
              GetFieldChecksum(Original->FindPropertyNamed(FName(u"Health")), 0));
    EXPECT_EQ(Registry.GetClassNetFields(SharedA)->ClassChecksum, Registry.GetClassNetFields(SharedB)->ClassChecksum);
    // The fold order is offset order: Health (200) then Armor (204).
    const uint32 Manual = GetPropertyTypeChecksum(Original->FindPropertyNamed(FName(u"Armor")),
                                                  GetPropertyTypeChecksum(Original->FindPropertyNamed(FName(u"Health")), 0));
    EXPECT_EQ(OriginalSum, Manual);
}

TEST_F(ClassNetFieldsTests, ArrayOfStructsChecksumCoversArrayInnerAndStructLayout) {
    // A struct whose members are declared Turns, Cache, Pins but sit at offsets 4, 8 and 0. Cache
    // carries CPF_RepSkip.
    UScriptStruct* Hinge = MakeStruct<UScriptStruct>(M->ScriptStruct, u"NetHinge");
    AddMembers(Hinge, {{u"Turns", 4, CPF_None}, {u"Cache", 8, CPF_RepSkip}, {u"Pins", 0, CPF_None}});
    Hinge->LinkProperties(false);
    // The same layout without Cache, used to show that a skipped member leaves no trace in the
    // checksum.
    UScriptStruct* HingeWithoutCache = MakeStruct<UScriptStruct>(M->ScriptStruct, u"NetHinge2");
    AddMembers(HingeWithoutCache, {{u"Turns", 4, CPF_None}, {u"Pins", 0, CPF_None}});
    HingeWithoutCache->LinkProperties(false);

    UClass* Owner = MakeStruct<UClass>(UClass::StaticClass(), u"NetHingeOwner", C->Object);
    // A network array property on the owner class at offset 400.
    auto* Array = new UArrayProperty(EC_CppProperty, CompoundPropertyClasses().ArrayProperty, FName(u"Hinges"), Owner, 400,
                                     CPF_Net);
    Owned.Add(Array);
    // The array's inner element: a struct property whose outer is the array and which refers to
    // Hinge. It shares the array's name, which is why "hinges" is hashed twice below.
    Owned.Add(new UStructProperty(EC_CppProperty, CompoundPropertyClasses().StructProperty, FName(u"Hinges"), Array, 0,
                                  CPF_None, Hinge));
    Owner->LinkProperties(false);

    // The wire format of the checksum, spelled out: array, inner, struct name, then the struct's
    // members by offset (Pins at 0, Turns at 4), each as name, kind and dimension.
    uint32 Expected = Crc(u"hinges", 0);
    Expected = Crc(u"arrayproperty", Expected);
    Expected = Crc(u"1", Expected);
    Expected = Crc(u"hinges", Expected);
    Expected = Crc(u"structproperty", Expected);
    Expected = Crc(u"1", Expected);
    Expected = Crc(u"nethinge", Expected);
    // Pins (offset 0) comes before Turns (offset 4) even though Turns is declared first.
    for (const TCHAR* Member : {u"pins", u"turns"}) {
        Expected = Crc(Member, Expected);
        Expected = Crc(u"intproperty", Expected);
        Expected = Crc(u"1", Expected);
    }
    EXPECT_EQ(GetPropertyTypeChecksum(Array, 0), Expected);
    const FClassNetFields* Table = Registry.GetClassNetFields(Owner);
    ASSERT_EQ(Table->Entries.Num(), 1);
    // For a property, the entry's field checksum is exactly its type checksum with seed 0.
    EXPECT_EQ(Table->Entries[0].FieldChecksum, Expected);
    // A member flagged to be skipped by replication stays out of the layout.
    EXPECT_EQ(GetStructLayoutChecksum(Hinge, 17), GetStructLayoutChecksum(HingeWithoutCache, 17));
}

// A function signature checksum covers the function name, its flags and the parameters at the head
// of its field list. It excludes the return value, locals, and anything after the first
// non-parameter.
TEST_F(ClassNetFieldsTests, FunctionChecksumCoversOnlyItsLeadingParameters) {
    const uint64 Parm = CPF_Parm;
    // Return values carry CPF_ReturnParm on top of CPF_Parm, and are excluded even though they are
    // parameters.
    const uint64 Ret = CPF_Parm | CPF_ReturnParm;
    // Same-named functions need outers of their own.
    auto Outer = [this](const TCHAR* Name) { return Make(C->Package, nullptr, Name); };
    UFunction* Plain = MakeNetFunction(u"ServerMove", Outer(u"/Script/NetFnPlain"), {{u"Speed", 0, Parm}, {u"Turn", 0, Parm}});
    UFunction* WithReturn = MakeNetFunction(u"ServerMove", Outer(u"/Script/NetFnReturn"),
                                            {{u"Speed", 0, Parm}, {u"Turn", 0, Parm}, {u"ReturnValue", 0, Ret}});
    UFunction* WithLocals =
        MakeNetFunction(u"ServerMove", Outer(u"/Script/NetFnLocals"),
                        {{u"Speed", 0, Parm}, {u"Turn", 0, Parm}, {u"Scratch", 0, CPF_None}, {u"Late", 0, Parm}});
    // Only the first parameter's name differs.
    UFunction* Renamed = MakeNetFunction(u"ServerMove", Outer(u"/Script/NetFnRenamed"), {{u"Pace", 0, Parm}, {u"Turn", 0, Parm}});
    UFunction* OtherFlags =
        MakeNetFunction(u"ServerMove", Outer(u"/Script/NetFnFlags"), {{u"Speed", 0, Parm}, {u"Turn", 0, Parm}});
    // The function flags are hashed as well, so adding FNF_Exec changes the sum.
    OtherFlags->FunctionFlags |= FNF_Exec;

    const uint32 PlainSum = GetFunctionSignatureChecksum(Plain, 0);
    EXPECT_EQ(GetFunctionSignatureChecksum(WithReturn, 0), PlainSum);
    EXPECT_EQ(GetFunctionSignatureChecksum(WithLocals, 0), PlainSum);
    EXPECT_NE(GetFunctionSignatureChecksum(Renamed, 0), PlainSum);
    EXPECT_NE(GetFunctionSignatureChecksum(OtherFlags, 0), PlainSum);
    // For a function, the field checksum is its signature checksum.
    EXPECT_EQ(GetFieldChecksum(Plain, 0), PlainSum);

    // Fold order: lowercased name, then the flags as unsigned decimal text, then each leading
    // parameter's type checksum in declaration order.
    uint32 Expected = Crc(u"servermove", 0);
    Expected = Crc(*FString::Printf(u"%u", Plain->FunctionFlags), Expected);
    Expected = GetPropertyTypeChecksum(Plain->FindPropertyNamed(FName(u"Speed")), Expected);
    Expected = GetPropertyTypeChecksum(Plain->FindPropertyNamed(FName(u"Turn")), Expected);
    EXPECT_EQ(PlainSum, Expected);
    // Anything else, or nothing, leaves the seed.
    EXPECT_EQ(GetFieldChecksum(nullptr, 42), 42u);
    // A script struct is neither a property nor a function, so the seed comes back unchanged.
    EXPECT_EQ(GetFieldChecksum(MakeStruct<UScriptStruct>(M->ScriptStruct, u"NetNotAField"), 42), 42u);
}

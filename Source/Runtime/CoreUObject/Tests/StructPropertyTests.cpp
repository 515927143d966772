/*
 * Tests the struct property kind: its size, alignment and computed flags come from the script
 * struct it holds, its value operations go to that struct's members, and serialization uses the
 * native serializer when there is one. A self-saving native type and its traits specialization
 * supply native struct operations for the serialization test. The fixture adds struct properties
 * to owner structs and builds two-member test structs, and each owner is relinked after members
 * are added so its layout and flags are current.
 */
#include "ReflectionTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/StructProperty.h"

using namespace ReflectionTest;

// A native type that serialises itself as one int32 and counts its post-serialize calls.
struct FStructPropertySelfSaving {
    int32 Value = 0;
    int32 Padding = 0;
    // Counts calls across every instance; the test resets it before saving.
    static inline int32 PostSerializeCalls = 0;
    // Writes only Value, so Padding is never saved and a loaded copy keeps its zero.
    bool Serialize(FArchive& Ar) {
        Ar << Value;
        return true;
    }
    void PostSerialize(const FArchive&) { ++PostSerializeCalls; }
};
template <>
struct TStructOpsTypeTraits<FStructPropertySelfSaving> : TStructOpsTypeTraitsBase {
    // These traits turn on the serializer and the post-serialize hook and mark the type as
    // zero-constructible.
    enum { WithSerializer = true, WithPostSerialize = true, WithZeroConstructor = true };
};

namespace {

class StructPropertyTest : public ReflectionTestBase {
protected:
    UStructProperty* AddStructProperty(UStruct* Owner, const TCHAR* Name, UScriptStruct* Struct, uint64 Flags = CPF_None) {
        UStructProperty* New = new UStructProperty(EC_CppProperty, CompoundPropertyClasses().StructProperty,
                                                   FName(Name), Owner, 0, Flags, Struct);
        Owned.Add(New);
        return New;
    }
    // A script struct of two int32 test members, A then B.
    UScriptStruct* MakePairStruct(const TCHAR* Name, uint64 MemberFlags = CPF_None) {
        UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, Name);
        // B is added before A, so the declared member order is A then B.
        AddProperty(S, u"B", MemberFlags);
        AddProperty(S, u"A", MemberFlags);
        S->LinkProperties(true);
        return S;
    }
};

} // namespace

TEST_F(StructPropertyTest, LayoutAndFlagsFollowTheStruct) {
    UScriptStruct* Wide = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Wide");
    AddProperty(Wide, u"Tail", CPF_None, 4, 4);
    AddProperty(Wide, u"Head", CPF_None, 8, 8);
    Wide->LinkProperties(true);
    // Head (8 bytes, alignment 8) sits at 0 and Tail (4 bytes) at 8, ending at 12.
    ASSERT_EQ(Wide->StructSize, 12);

    UScriptStruct* Outer = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Outer");
    UStructProperty* Member = AddStructProperty(Outer, u"Member", Wide);
    EXPECT_EQ(Member->ElementSize, 12);  // unrounded until linked
    AddProperty(Outer, u"Before", CPF_None, 1, 1);
    Outer->LinkProperties(true);
    // Linking rounds the element size up to Wide's alignment 8, so 12 becomes 16; Before takes
    // byte 0 and Member starts at the next multiple of 8.
    EXPECT_EQ(Member->ElementSize, 16);
    EXPECT_EQ(Member->GetValueAlignment(), 8);
    EXPECT_EQ(Member->Offset, 8);
    EXPECT_EQ(Member->PropertyFlags & CPF_ComputedFlags, 0u);

    UScriptStruct* Plain = MakePairStruct(u"Plain", CPF_ZeroConstructor | CPF_NoDestructor | CPF_IsPlainOldData);
    UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Holder");
    UStructProperty* PlainMember = AddStructProperty(Holder, u"PlainMember", Plain);
    Holder->LinkProperties(true);
    // Members carrying every value flag give the property every computed flag, while Wide's plain
    // members gave none.
    EXPECT_EQ(PlainMember->PropertyFlags & CPF_ComputedFlags, uint64(CPF_ComputedFlags));

    // A zero-constructed struct is created by the generic rule's zero-fill.
    PlainMember->ArrayDim = 2;
    int32 Values[4] = {1, 2, 3, 4};
    PlainMember->InitializeElements(Values);
    // All four int32, two per element, must be overwritten with zero.
    for (int32 V : Values) EXPECT_EQ(V, 0);

    EXPECT_TRUE(PlainMember->IsSameType(AddStructProperty(Holder, u"Same", Plain)));
    EXPECT_FALSE(PlainMember->IsSameType(AddStructProperty(Holder, u"Other", Wide)));
    EXPECT_FALSE(PlainMember->IsSameType(AddProperty(Holder, u"NotAStruct")));
}

TEST_F(StructPropertyTest, ValueOperationsAreTheStructs) {
    UScriptStruct* Pair = MakePairStruct(u"Pair");
    UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Holder");
    UStructProperty* Member = AddStructProperty(Holder, u"Member", Pair);
    Member->ArrayDim = 2;
    Holder->LinkProperties(true);

    int32 Value[4] = {};
    Member->InitializeValues(Value);
    for (int32 V : Value) EXPECT_EQ(V, 7);  // each member initialised by its kind

    const int32 Same[2] = {7, 7};
    EXPECT_TRUE(Member->Identical(Value, Same));
    // Unlike the numeric kinds, an absent value is never identical, not even to an empty one.
    const int32 Zero[2] = {0, 0};
    EXPECT_FALSE(Member->Identical(Zero, nullptr));

    int32 Copy[4] = {};
    Member->CopyElements(Copy, Value);  // two elements, member copy adds 1000
    for (int32 V : Copy) EXPECT_EQ(V, 1007);

    Member->DestroyValues(Value);
    // Destruction reaches member A once for each of the two array elements.
    EXPECT_EQ(static_cast<UTestProperty*>(Pair->FindPropertyNamed(FName(u"A")))->DestroyCalls, 2);
}

TEST_F(StructPropertyTest, SerializationUsesTheNativeSerializerAndAlwaysPostSerializes) {
    TNativeStructOps<FStructPropertySelfSaving> Ops;
    UScriptStruct* Native = MakeStruct<UScriptStruct>(M->ScriptStruct, u"SelfSaving");
    Native->NativeStructOps = &Ops;
    Native->PrepareNativeStructOps();
    Native->LinkProperties(true);
    UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Holder");
    UStructProperty* Member = AddStructProperty(Holder, u"Member", Native);
    Holder->LinkProperties(true);

    FStructPropertySelfSaving Saved{42, 99};
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FStructPropertySelfSaving::PostSerializeCalls = 0;
    Member->SerializeItem(Writer, &Saved, nullptr);
    // Only Value's 4 bytes are written, since the native serializer replaces member-by-member
    // output.
    EXPECT_EQ(Bytes.Num(), 4);
    FStructPropertySelfSaving Loaded;
    FMemoryReader Reader(Bytes);
    Member->SerializeItem(Reader, &Loaded, nullptr);
    EXPECT_EQ(Loaded.Value, 42);
    EXPECT_EQ(Loaded.Padding, 0);
    // PostSerialize ran once after the save and once after the load, giving 2.
    EXPECT_EQ(FStructPropertySelfSaving::PostSerializeCalls, 2);

    // Reflected-only structs go member by member.
    UScriptStruct* Pair = MakePairStruct(u"Pair");
    UStructProperty* PairMember = AddStructProperty(Holder, u"PairMember", Pair);
    Holder->LinkProperties(true);
    const int32 PairValue[2] = {3, 4};
    TArray<uint8> PairBytes;
    FMemoryWriter PairWriter(PairBytes);
    // Pair has no native operations, so each member is saved in turn and comes back in place.
    PairMember->SerializeItem(PairWriter, const_cast<int32*>(PairValue), nullptr);
    int32 PairLoaded[2] = {};
    FMemoryReader PairReader(PairBytes);
    PairMember->SerializeItem(PairReader, PairLoaded, nullptr);
    EXPECT_EQ(PairLoaded[0], 3);
    EXPECT_EQ(PairLoaded[1], 4);
}

TEST_F(StructPropertyTest, NetworkWithoutNativeSerializerIsFatalAndReferencesComeFromMembers) {
    UScriptStruct* Pair = MakePairStruct(u"Pair");
    UScriptStruct* Holder = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Holder");
    UStructProperty* Member = AddStructProperty(Holder, u"Member", Pair);
    Holder->LinkProperties(true);
    // A struct whose members hold no reference holds none itself.
    EXPECT_FALSE(Member->HoldsObjectReference());
    FArchive Ar;
    int32 Value[2] = {};
    // With no native net serializer, network serialization ends the process with this message.
    EXPECT_DEATH(Member->SerializeItemForNetwork(Ar, nullptr, Value), "Deprecated code path");

    UScriptStruct* WithRef = MakeStruct<UScriptStruct>(M->ScriptStruct, u"WithRef");
    AddProperty(WithRef, u"Ref")->bHoldsReference = true;
    WithRef->LinkProperties(true);
    UStructProperty* RefMember = AddStructProperty(Holder, u"RefMember", WithRef);
    Holder->LinkProperties(true);
    // The reference comes from WithRef's member, and the holder's reference chain lists only the
    // struct property that contains it.
    EXPECT_TRUE(RefMember->HoldsObjectReference());
    EXPECT_FALSE(RefMember->HoldsWeakObjectReference());
    EXPECT_EQ(ChainNames(Holder->ReferenceChain, &UProperty::NextInReferenceLink), FString(u"RefMember"));
}

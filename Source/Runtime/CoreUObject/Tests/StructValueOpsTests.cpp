#include "ReflectionTestHelpers.h"

#include "UObject/NativeStructOps.h"

using namespace ReflectionTest;

// Native types with operations tables (the traits must be specialised at namespace scope).
struct FStructOpsProbe {
    int32 A = 5;
    int32 B = 6;
    static inline int32 Destroyed = 0;
    ~FStructOpsProbe() { ++Destroyed; }
    bool operator==(const FStructOpsProbe& Other) const { return A == Other.A; }
};
template <>
struct TStructOpsTypeTraits<FStructOpsProbe> : TStructOpsTypeTraitsBase {
    enum { WithIdenticalViaEquality = true };
};

struct FStructOpsZeroProbe {
    int32 A = 5;
};
template <>
struct TStructOpsTypeTraits<FStructOpsZeroProbe> : TStructOpsTypeTraitsBase {
    enum { WithZeroConstructor = true, WithIsPlainOldData = true };
};

struct FStructOpsPlainProbe {
    int32 X;
    int32 Y;
};
template <>
struct TStructOpsTypeTraits<FStructOpsPlainProbe> : TStructOpsTypeTraitsBase {
    enum { WithIsPlainOldData = true };
};

struct FStructOpsNonZeroPlainProbe {
    int32 X = 3;
};
template <>
struct TStructOpsTypeTraits<FStructOpsNonZeroPlainProbe> : TStructOpsTypeTraitsBase {
    enum { WithIsPlainOldData = true };
};

namespace {

class StructValueOpsTest : public ReflectionTestBase {
protected:
    // A script struct bound to Ops and linked.
    UScriptStruct* MakeNativeStruct(const TCHAR* Name, FNativeStructOps* Ops, UScriptStruct* Super = nullptr) {
        UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, Name, Super);
        S->NativeStructOps = Ops;
        S->PrepareNativeStructOps();
        S->LinkProperties(true);
        return S;
    }
};

// Counts its own destruction, to see which registration the registry dropped.
class FCountingOps : public FNativeStructOps {
public:
    explicit FCountingOps(int32* InDeleted) : FNativeStructOps(4, 4), Deleted(InDeleted) {}
    ~FCountingOps() override {
        if (Deleted) ++*Deleted;
    }
    int32* Deleted;
};

} // namespace

TEST_F(StructValueOpsTest, PreparationDerivesStructFlagsFromTheOperations) {
    TNativeStructOps<FStructOpsProbe> ProbeOps;
    UScriptStruct* Probe = MakeNativeStruct(u"Probe", &ProbeOps);
    EXPECT_EQ(Probe->StructFlags, uint32(SF_NativeCopy | SF_NativeIdentical));
    EXPECT_EQ(Probe->StructSize, 8);

    TNativeStructOps<FStructOpsZeroProbe> ZeroOps;
    EXPECT_EQ(MakeNativeStruct(u"Zero", &ZeroOps)->StructFlags, uint32(SF_PlainOldData | SF_NoDestructor | SF_ZeroConstructor));

    // Plain data whose constructor writes only zeros is found zero-constructible by probing;
    // one that writes something else is not.
    TNativeStructOps<FStructOpsPlainProbe> PlainOps;
    EXPECT_EQ(MakeNativeStruct(u"Plain", &PlainOps)->StructFlags, uint32(SF_PlainOldData | SF_NoDestructor | SF_ZeroConstructor));
    TNativeStructOps<FStructOpsNonZeroPlainProbe> NonZeroOps;
    EXPECT_EQ(MakeNativeStruct(u"NonZero", &NonZeroOps)->StructFlags, uint32(SF_PlainOldData | SF_NoDestructor));

    // A derived struct inherits the operations but not their flags.
    UScriptStruct* Derived = MakeNativeStruct(u"DerivedProbe", nullptr, Probe);
    EXPECT_TRUE(Derived->bOpsFromSuperStruct);
    EXPECT_EQ(Derived->NativeStructOps, &ProbeOps);
    EXPECT_EQ(Derived->StructFlags, 0u);
}

TEST_F(StructValueOpsTest, RegistryKeepsTheLaterOperationsAndBindsByName) {
    // The registry lives for the whole process: a fresh name for every run of the test.
    static int32 Run = 0;
    const FString Name = FString::Printf(u"RegistryProbe%d", Run++);
    int32 Deleted = 0;
    FCountingOps* First = new FCountingOps(&Deleted);
    FCountingOps* Second = new FCountingOps(&Deleted);
    DeferNativeStructOps(FName(*Name), First);
    DeferNativeStructOps(FName(*Name), Second);
    EXPECT_EQ(Deleted, 1);
    EXPECT_EQ(FindNativeStructOps(FName(*Name)), Second);
    Second->Deleted = nullptr;  // outlives this test in the registry

    UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, *Name);
    S->StructFlags = SF_Native;
    S->LinkProperties(true);  // linking binds the operations registered under the struct's name
    EXPECT_EQ(S->NativeStructOps, Second);
    EXPECT_TRUE(S->bOpsPrepared);
    EXPECT_EQ(S->StructSize, 4);
}

// A table row's stand-in answers for a struct only until operations of its native type are
// registered, whichever of the two static initialisers runs first.
TEST_F(StructValueOpsTest, StandInOperationsNeverReplaceNativeOnes) {
    static int32 Run = 0;
    const FName NativeFirst(*FString::Printf(u"NativeFirstProbe%d", Run));
    const FName StandInFirst(*FString::Printf(u"StandInFirstProbe%d", Run));
    const FName StandInsOnly(*FString::Printf(u"StandInsOnlyProbe%d", Run++));
    int32 Deleted = 0;

    FCountingOps* Native = new FCountingOps(&Deleted);
    DeferNativeStructOps(NativeFirst, Native);
    DeferStandInStructOps(NativeFirst, new FCountingOps(&Deleted));
    EXPECT_EQ(Deleted, 1);
    EXPECT_EQ(FindNativeStructOps(NativeFirst), Native);
    EXPECT_FALSE(IsStandInStructOps(NativeFirst));

    FCountingOps* Late = new FCountingOps(&Deleted);
    DeferStandInStructOps(StandInFirst, new FCountingOps(&Deleted));
    DeferNativeStructOps(StandInFirst, Late);
    EXPECT_EQ(Deleted, 2);
    EXPECT_EQ(FindNativeStructOps(StandInFirst), Late);
    EXPECT_FALSE(IsStandInStructOps(StandInFirst));

    // Between stand-ins the later registration wins, as between native ones.
    FCountingOps* Second = new FCountingOps(&Deleted);
    DeferStandInStructOps(StandInsOnly, new FCountingOps(&Deleted));
    DeferStandInStructOps(StandInsOnly, Second);
    EXPECT_EQ(Deleted, 3);
    EXPECT_EQ(FindNativeStructOps(StandInsOnly), Second);
    EXPECT_TRUE(IsStandInStructOps(StandInsOnly));
    for (FCountingOps* Kept : {Native, Late, Second}) Kept->Deleted = nullptr;  // outlive this test
}

TEST_F(StructValueOpsTest, NativeStructWithoutRegisteredOperationsIsFatal) {
    UScriptStruct* S = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Unbound");
    S->StructFlags = SF_Native;
    EXPECT_DEATH(S->PrepareNativeStructOps(), "Couldn't bind to native struct Unbound\\. Headers need to be rebuilt");
}

TEST_F(StructValueOpsTest, ConstructionUsesTheOperationsThenThePropertiesPastThem) {
    TNativeStructOps<FStructOpsProbe> ProbeOps;
    UScriptStruct* Probe = MakeNativeStruct(u"Probe", &ProbeOps);
    UScriptStruct* Derived = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Derived", Probe);
    AddProperty(Derived, u"Extra");
    Derived->PrepareNativeStructOps();
    Derived->LinkProperties(true);
    ASSERT_EQ(Derived->StructSize, 12);

    int32 Values[6];
    FMemoryOps::Memset(Values, 0xAB, sizeof(Values));
    Derived->ConstructValues(Values, 2);
    const int32 Expected[6] = {5, 6, 7, 5, 6, 7};
    for (int32 i = 0; i < 6; ++i) EXPECT_EQ(Values[i], Expected[i]) << i;

    // A zero-constructible native type is only zero-filled: its constructor would write 5.
    TNativeStructOps<FStructOpsZeroProbe> ZeroOps;
    UScriptStruct* Zero = MakeNativeStruct(u"Zero", &ZeroOps);
    int32 ZeroValue = 99;
    Zero->ConstructValues(&ZeroValue, 1);
    EXPECT_EQ(ZeroValue, 0);

    // Reflected-only: zero, then each property by its own rule.
    UScriptStruct* Script = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Script");
    // Registration adds members last to first.
    AddProperty(Script, u"Initialised");
    AddProperty(Script, u"Zeroed", CPF_ZeroConstructor);
    Script->LinkProperties(true);
    int32 Pair[2] = {1, 1};
    Script->ConstructValues(Pair, 1);
    EXPECT_EQ(Pair[0], 0);
    EXPECT_EQ(Pair[1], 7);
}

TEST_F(StructValueOpsTest, DestructionSkipsPlainStructsAndReachesEveryElement) {
    UScriptStruct* Script = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Script");
    UTestProperty* Owned = AddProperty(Script, u"Owned");
    Script->LinkProperties(true);
    ASSERT_EQ(Script->StructFlags & (SF_PlainOldData | SF_NoDestructor), 0u);
    int32 Values[3] = {};
    Script->DestructValues(Values, 3);
    EXPECT_EQ(Owned->DestroyCalls, 3);

    Script->StructFlags |= SF_NoDestructor;
    Script->DestructValues(Values, 3);
    EXPECT_EQ(Owned->DestroyCalls, 3);
    Script->StructFlags = SF_PlainOldData;
    Script->DestructValues(Values, 3);
    EXPECT_EQ(Owned->DestroyCalls, 3);

    TNativeStructOps<FStructOpsProbe> ProbeOps;
    UScriptStruct* Probe = MakeNativeStruct(u"Probe", &ProbeOps);
    FStructOpsProbe::Destroyed = 0;
    alignas(FStructOpsProbe) uint8 Storage[2 * sizeof(FStructOpsProbe)];
    Probe->ConstructValues(Storage, 2);
    Probe->DestructValues(Storage, 2);
    EXPECT_EQ(FStructOpsProbe::Destroyed, 2);
}

TEST_F(StructValueOpsTest, ComparisonAndCopy) {
    UScriptStruct* Base = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Base");
    AddProperty(Base, u"Inherited", CPF_IsPlainOldData);
    Base->LinkProperties(true);
    UScriptStruct* Script = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Script", Base);
    AddProperty(Script, u"Old", CPF_Deprecated | CPF_IsPlainOldData);
    UTestProperty* Counted = AddProperty(Script, u"Counted");
    Script->LinkProperties(true);

    const int32 A[3] = {1, 2, 3};
    int32 B[3] = {1, 2, 3};
    EXPECT_TRUE(Script->ValuesEqual(A, B, 0));
    EXPECT_FALSE(Script->ValuesEqual(A, nullptr, 0));
    B[2] = 4;  // deprecated members take part
    EXPECT_FALSE(Script->ValuesEqual(A, B, 0));
    B[2] = 3;
    B[0] = 9;  // so do inherited ones
    EXPECT_FALSE(Script->ValuesEqual(A, B, 0));

    // Plain members by bytes, others through their kind (which adds 1000 here).
    int32 Dest[6] = {};
    const int32 Src[6] = {1, 2, 3, 4, 5, 6};
    Script->CopyValues(Dest, Src, 2);
    const int32 Expected[6] = {1, 1002, 3, 4, 1005, 6};
    for (int32 i = 0; i < 6; ++i) EXPECT_EQ(Dest[i], Expected[i]) << i;
    // Copying a value onto itself copies nothing member by member.
    Counted->LastCopyCount = 0;
    Script->CopyValues(Dest, Dest, 2);
    EXPECT_EQ(Counted->LastCopyCount, 0);
    EXPECT_EQ(Dest[1], 1002);

    // Native comparison decides on its own: only A takes part in the probe's equality.
    TNativeStructOps<FStructOpsProbe> ProbeOps;
    UScriptStruct* Probe = MakeNativeStruct(u"Probe", &ProbeOps);
    FStructOpsProbe P, Q;
    Q.B = 100;
    EXPECT_TRUE(Probe->ValuesEqual(&P, &Q, 0));
    Q.A = 1;
    EXPECT_FALSE(Probe->ValuesEqual(&P, &Q, 0));
    Probe->CopyValues(&P, &Q, 1);
    EXPECT_EQ(P.B, 100);
}

TEST_F(StructValueOpsTest, ResetReconstructsNativePartAndResetsOrZeroesTheRest) {
    TNativeStructOps<FStructOpsProbe> ProbeOps;
    UScriptStruct* Probe = MakeNativeStruct(u"Probe", &ProbeOps);
    UScriptStruct* Derived = MakeStruct<UScriptStruct>(M->ScriptStruct, u"Derived", Probe);
    AddProperty(Derived, u"Zeroed", CPF_ZeroConstructor | CPF_NoDestructor);
    Derived->PrepareNativeStructOps();
    Derived->LinkProperties(true);
    alignas(FStructOpsProbe) int32 Value[3] = {40, 41, 42};
    FStructOpsProbe::Destroyed = 0;
    Derived->ResetValues(Value, 1);
    EXPECT_EQ(FStructOpsProbe::Destroyed, 1);
    EXPECT_EQ(Value[0], 5);
    EXPECT_EQ(Value[1], 6);
    EXPECT_EQ(Value[2], 0);
}

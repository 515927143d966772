#include "Registrations/EngineStructs.h"

#include "EngineObjectSystemForTests.h"
#include "Math/Vector.h"
#include "Tick/TickFunction.h"
#include "UObject/Class.h"
#include "UObject/CoreUObjectReflection.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeStructOps.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "World/URL.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace EngineStructsTest {

UPackage* EnginePackage() { return CreatePackageObject(nullptr, u"/Script/Engine"); }

// The flags preparation derives from a struct's operations.
uint32 DerivedFlags(const UScriptStruct* Struct) { return Struct->StructFlags & ~uint32(SF_KeptOnLoadMask); }

} // namespace EngineStructsTest



TEST(EngineStructs, StartUpMakesOneStructPerRowWithItsOperations) {
    StartObjectSystemForEngineTests();
    UPackage* Package = EngineStructsTest::EnginePackage();
    // Built by the start-up drain, before any getter here was called; URL is the first struct of
    // the module's registrations, WrappedStringElement the last of the table.
    EXPECT_NE(StaticFindObject(UScriptStruct::StaticClass(), Package, u"ExposureSettings"), nullptr);
    EXPECT_NE(StaticFindObject(UScriptStruct::StaticClass(), Package, u"WrappedStringElement"), nullptr);

    ASSERT_EQ(GetNumEngineStructs(), 465);
    std::set<const UScriptStruct*> Seen;
    std::set<std::string> Names;
    std::map<std::string, int32> ChildrenOf;
    int32 WithoutParent = 0;
    for (int32 Index = 0; Index < GetNumEngineStructs(); ++Index) {
        const std::string Label = ToUtf8ForTest(GetEngineStructName(Index));
        UScriptStruct* Struct = GetEngineStruct(Index);
        ASSERT_NE(Struct, nullptr) << Label;
        EXPECT_TRUE(Seen.insert(Struct).second) << Label;
        EXPECT_TRUE(Names.insert(Label).second) << Label;
        EXPECT_TRUE(Struct->GetFName().ToString().Equals(GetEngineStructName(Index), ESearchCase::CaseSensitive)) << Label;
        EXPECT_EQ(Struct->GetOuter(), Package) << Label;
        EXPECT_EQ(StaticFindObject(UScriptStruct::StaticClass(), Package, GetEngineStructName(Index)), Struct) << Label;
        // Every registered struct is native and found its operations under its name.
        EXPECT_NE(Struct->StructFlags & SF_Native, 0u) << Label;
        ASSERT_NE(Struct->NativeStructOps, nullptr) << Label;
        EXPECT_EQ(Struct->NativeStructOps, FindNativeStructOps(Struct->GetFName())) << Label;
        EXPECT_FALSE(Struct->bOpsFromSuperStruct) << Label;
        EXPECT_EQ(Struct->StructSize, Struct->NativeStructOps->GetSize()) << Label;
        if (const UStruct* Super = Struct->GetSuperStruct()) {
            ++ChildrenOf[ToUtf8ForTest(*Super->GetFName().ToString())];
            EXPECT_GE(Struct->StructSize, Super->StructSize) << Label;
        } else {
            ++WithoutParent;
        }
    }
    EXPECT_EQ(WithoutParent, 380);
    const std::map<std::string, int32> Expected = {
        {"A2Pose", 1}, {"AnimCurveBase", 3}, {"AnimLinkableElement", 3}, {"AnimNode_Base", 20},
        {"AnimNode_BlendListBase", 3}, {"AnimNode_BlendSpacePlayer", 2}, {"AnimNode_SkeletalControlBase", 11},
        {"AnimationStateBase", 2}, {"BlueprintInputDelegateBinding", 5}, {"CollectionParameterBase", 2},
        {"DamageEvent", 2}, {"EdGraphSchemaAction", 1}, {"GlowmillLightSettings", 2}, {"IndexedCurve", 2},
        {"MovementProperties", 1}, {"NavAgentProperties", 1}, {"NavigationLinkBase", 2}, {"PoseLinkBase", 2},
        {"RawDistribution", 2}, {"StreamableTextureInstance", 1}, {"TTTrackBase", 4}, {"TickFunction", 9},
        {"Vector", 4}};
    EXPECT_EQ(ChildrenOf, Expected);

    EXPECT_EQ(GetEngineStruct(465), nullptr);
    EXPECT_EQ(GetEngineStructName(-1), nullptr);
    EXPECT_EQ(FindEngineStruct(u"NoSuchEngineStruct"), nullptr);
    EXPECT_EQ(FindEngineStruct(nullptr), nullptr);
}

TEST(EngineStructs, ParentsAreBuiltOnTheWayAndLayOutTheChildren) {
    StartObjectSystemForEngineTests();
    UScriptStruct* Actor = FindEngineStruct(u"ActorTickFunction");
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->GetSuperStruct(), FindEngineStruct(u"TickFunction"));
    // The tick function's operations are its native type's; the child stands in on its layout.
    EXPECT_FALSE(IsStandInStructOps(FName(u"TickFunction")));
    EXPECT_TRUE(IsStandInStructOps(FName(u"ActorTickFunction")));
    EXPECT_EQ(FindEngineStruct(u"TickFunction")->StructSize, int32(sizeof(FTickFunction)));
    EXPECT_EQ(Actor->StructSize, int32(sizeof(FTickFunction)));

    UScriptStruct* Quantized = FindEngineStruct(u"Vector_NetQuantize100");
    ASSERT_NE(Quantized, nullptr);
    EXPECT_EQ(Quantized->GetSuperStruct(), BuildReflectedCoreStruct(u"Vector"));
    EXPECT_EQ(Quantized->StructSize, int32(sizeof(FVector)));

    // A struct built only because another needs it: no registration, no operations, no error.
    UScriptStruct* Distribution = FindEngineStruct(u"RawDistribution");
    ASSERT_NE(Distribution, nullptr);
    EXPECT_EQ(FindEngineStruct(u"RawDistributionFloat")->GetSuperStruct(), Distribution);
    EXPECT_EQ(Distribution->StructFlags & SF_Native, 0u);
    EXPECT_EQ(Distribution->NativeStructOps, nullptr);
    EXPECT_EQ(FindNativeStructOps(FName(u"RawDistribution")), nullptr);
}

TEST(EngineStructs, StructsNeededByNoneAreBuiltOnlyWhenAsked) {
    StartObjectSystemForEngineTests();
    const TCHAR* const OnDemand[] = {u"ColorMaterialInput", u"DistributionLookupTable", u"ExpressionInput",
                                     u"ExpressionOutput", u"FloatDistribution", u"MaterialAttributesInput",
                                     u"MaterialInput", u"ScalarMaterialInput", u"Vector2MaterialInput",
                                     u"Vector4Distribution", u"VectorDistribution", u"VectorMaterialInput"};
    for (const TCHAR* Name : OnDemand) {
        const std::string Label = ToUtf8ForTest(Name);
        EXPECT_EQ(StaticFindObject(UScriptStruct::StaticClass(), EngineStructsTest::EnginePackage(), Name), nullptr) << Label;
        EXPECT_EQ(FindNativeStructOps(FName(Name)), nullptr) << Label;
        UScriptStruct* Struct = FindEngineStruct(Name);
        ASSERT_NE(Struct, nullptr) << Label;
        EXPECT_EQ(Struct->NativeStructOps, nullptr) << Label;
        EXPECT_EQ(FindEngineStruct(Name), Struct) << Label;
    }
}

TEST(EngineStructs, NativeStructBindsToItsRow) {
    StartObjectSystemForEngineTests();
    UScriptStruct* Native = TNativeStructOf<FURL>::Get();
    ASSERT_NE(Native, nullptr);
    EXPECT_EQ(FindEngineStruct(u"URL"), Native);
    // The table's stand-in gave way to the native type's operations, whichever registered first.
    EXPECT_FALSE(IsStandInStructOps(FName(u"URL")));
    EXPECT_EQ(Native->NativeStructOps, FindNativeStructOps(FName(u"URL")));
    EXPECT_EQ(Native->NativeStructOps->GetSize(), int32(sizeof(FURL)));
    EXPECT_EQ(Native->StructSize, int32(sizeof(FURL)));
}

// The answers of the operations, as the flags preparation derives from them.
TEST(EngineStructs, OperationsAnswerAsTheTableSays) {
    StartObjectSystemForEngineTests();
    const struct {
        const TCHAR* Name;
        uint32 Flags;
    } Cases[] = {
        {u"AnimNode_Base", SF_NativeCopy},
        {u"HitResult", SF_NativeNetSerialize},
        {u"Vector_NetQuantizeNormal", SF_NativeNetSerialize},
        {u"UniqueNetIdRepl", 0x00011C02},
        {u"EdGraphPinType", SF_NativeSerialize},
        {u"ConstraintInstance", SF_NativePostSerialize},
        {u"GraphReference", SF_NativePostSerialize},
        {u"StreamableManager", SF_NativeReferences},
        {u"PointerToUberGraphFrame", SF_ZeroConstructor},
        // Plain old data whose construction leaves zeros: zero construction is discovered.
        {u"VehicleGearData", 0x0000E000},
        {u"NavigationFilterFlags", 0x0000E000},
        {u"TickFunction", 0},
        {u"PostProcessSettings", SF_NativeCopy},
    };
    for (const auto& Case : Cases) {
        const std::string Label = ToUtf8ForTest(Case.Name);
        UScriptStruct* Struct = FindEngineStruct(Case.Name);
        ASSERT_NE(Struct, nullptr) << Label;
        EXPECT_EQ(EngineStructsTest::DerivedFlags(Struct), Case.Flags) << Label << std::hex << " has " << EngineStructsTest::DerivedFlags(Struct);
    }

    // Structs whose C++ type exists (URL, the curve structs and those bound in the registration
    // table) answer from it; the other 429 stand in, and the 402 of them that answer the usual
    // way derive the native copy flag alone. Each native type that lands moves its row out of
    // these counts.
    int32 Usual = 0, StandIns = 0;
    for (int32 Index = 0; Index < GetNumEngineStructs(); ++Index) {
        UScriptStruct* Struct = GetEngineStruct(Index);
        if (!IsStandInStructOps(Struct->GetFName())) continue;
        ++StandIns;
        Usual += EngineStructsTest::DerivedFlags(Struct) == SF_NativeCopy ? 1 : 0;
    }
    EXPECT_EQ(StandIns, 409);
    EXPECT_EQ(Usual, 384);
}

// A stand-in declines every action that needs the native type, so values go the generic way.
TEST(EngineStructs, StandInValuesAreHandledByTheirProperties) {
    StartObjectSystemForEngineTests();
    UScriptStruct* Gear = FindEngineStruct(u"VehicleGearData");
    ASSERT_NE(Gear, nullptr);
    ASSERT_NE(Gear->NativeStructOps, nullptr);
    const int32 Stride = Gear->GetStructStride();
    TArray<uint8> A, B;
    A.SetNumZeroed(Stride * 2);
    B.SetNumUninitialized(Stride * 2);
    for (int32 Index = 0; Index < B.Num(); ++Index) B[Index] = uint8(Index + 1);
    Gear->CopyValues(A.GetData(), B.GetData(), 2);  // plain old data: one block copy
    EXPECT_EQ(A, B);
    Gear->ConstructValues(A.GetData(), 2);  // zero construction: one zero fill
    for (uint8 Byte : A) EXPECT_EQ(Byte, 0);

    UScriptStruct* Hit = FindEngineStruct(u"HitResult");
    bool bResult = true;
    EXPECT_FALSE(Hit->NativeStructOps->IdenticalValue(A.GetData(), A.GetData(), 0, bResult));
    EXPECT_FALSE(Hit->NativeStructOps->CopyValue(A.GetData(), B.GetData(), 1));
}

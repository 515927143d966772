// The object system's own reflected types: the package "/Script/CoreUObject", its enumerations
// and structs as start-up builds them, and the Object class's "ExecuteUbergraph".
#include "ReflectionTestHelpers.h"

#include "UObject/CoreUObjectReflection.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Math/FloatRange.h"
#include "Math/InterpCurvePoint.h"
#include "Math/Matrix.h"
#include "Math/OrientedBox.h"
#include "Math/RandomStream.h"
#include "Math/Transform.h"
#include "UObject/NativeStructOps.h"

using namespace ObjectTest;

namespace CoreUObjectReflectionTest {

// Searches only the struct's own Children chain, so members inherited from a super struct are not
// found; the match is cast to UProperty without checking its kind.
UProperty* FindOwnMember(UStruct* Struct, const TCHAR* Name) {
    for (UField* Field = Struct->Children; Field; Field = Field->Next) {
        if (Field->GetFName() == FName(Name)) return static_cast<UProperty*>(Field);
    }
    return nullptr;
}

// Joins the own members' names with commas in chain order, giving an empty string when there are
// none and leaving out inherited members.
FString OwnMemberNames(UStruct* Struct) {
    FString Out;
    for (UField* Field = Struct->Children; Field; Field = Field->Next) {
        if (!Out.IsEmpty()) Out += u",";
        Out += Field->GetFName().ToString();
    }
    return Out;
}

class CoreUObjectReflectionTests : public ObjectTestBase {};

TEST_F(CoreUObjectReflectionTests, PackageCarriesItsFlagAndIdentityAndEveryStruct) {
    UPackage* Package = BuildCoreUObjectPackage();
    // A second build returns the same package rather than a new one.
    EXPECT_EQ(Package, BuildCoreUObjectPackage());
    EXPECT_EQ(Package->GetFName(), FName(u"/Script/CoreUObject"));
    // The Object class's outer is this package.
    EXPECT_EQ(Package, UObject::StaticClass()->GetOuter());
    EXPECT_TRUE(Package->HasAnyPackageFlags(0x10));
    EXPECT_EQ(Package->Guid, FGuid(0x2FC35742u, 0x5E5AE4ABu, 0u, 0u));
    // All forty were built with the package, supers and member types before their users.
    UScriptStruct* Vector = BuildReflectedCoreStruct(u"Vector");
    UScriptStruct* Rotator = BuildReflectedCoreStruct(u"Rotator");
    ASSERT_NE(Vector, nullptr);
    ASSERT_NE(Rotator, nullptr);
    // Vector's lower unique ID shows it was created before Rotator.
    EXPECT_LT(Vector->GetUniqueID(), Rotator->GetUniqueID());
    // Find and Build agree: building an already built struct returns that same struct.
    EXPECT_EQ(FindCoreUObjectStruct(u"Int32Interval"), BuildReflectedCoreStruct(u"Int32Interval"));
    // An unknown name yields null rather than a new struct.
    EXPECT_EQ(BuildReflectedCoreStruct(u"NoSuchStruct"), nullptr);
    // The struct property's fallback struct is the core FallbackStruct, which is 1 byte per the
    // table below.
    EXPECT_EQ(UStructProperty::GetFallbackStruct(), BuildReflectedCoreStruct(u"FallbackStruct"));
}

TEST_F(CoreUObjectReflectionTests, StructsHaveTheirLayoutsMembersAndFlags) {
    struct FCase {
        const TCHAR* Name;
        int32 Size;
        int32 Alignment;
        uint32 Flags;
        const TCHAR* Super;
        const TCHAR* Members;
    };
    // Each row gives the name, size, alignment, flag bits that must all be set, the super struct
    // name or null, and the own members in chain order. Plane names only W because its other
    // members come from its Vector super; DateTime and StringClassReference list none of their
    // own.
    const FCase Cases[] = {
        {u"Guid", 16, 4, 0x38, nullptr, u"A,B,C,D"},
        {u"Plane", 16, 16, 0x38, u"Vector", u"W"},
        {u"Color", 4, 4, 0x38, nullptr, u"B,G,R,A"},
        {u"BoxSphereBounds", 28, 4, 0x8, nullptr, u"Origin,BoxExtent,SphereRadius"},
        {u"Matrix", 64, 16, 0x38, nullptr, u"XPlane,YPlane,ZPlane,WPlane"},
        {u"InterpCurvePointTwoVectors", 80, 4, 0x8, nullptr, u"InVal,OutVal,ArriveTangent,LeaveTangent,InterpMode"},
        {u"InterpCurveFloat", 16, 8, 0x8, nullptr, u"Points"},
        {u"Transform", 48, 16, 0x8, nullptr, u"Rotation,Translation,Scale3D"},
        {u"DateTime", 8, 8, 0x38, nullptr, u""},
        {u"StringClassReference", 16, 8, 0x8, u"StringAssetReference", u""},
        {u"FallbackStruct", 1, 1, 0x8, nullptr, u""},
        {u"Int32Range", 16, 4, 0x8, nullptr, u"LowerBound,UpperBound"},
    };
    for (const FCase& Case : Cases) {
        // Tags every failure in this iteration with the struct name.
        SCOPED_TRACE(ToUtf8ForTest(Case.Name));
        UScriptStruct* Struct = BuildReflectedCoreStruct(Case.Name);
        ASSERT_NE(Struct, nullptr);
        EXPECT_EQ(Struct->GetClass(), UScriptStruct::StaticClass());
        EXPECT_TRUE(Struct->HasAllFlags(RF_Public | RF_Native | RF_Transient));
        EXPECT_EQ(Struct->StructSize, Case.Size);
        EXPECT_EQ(Struct->StructAlignment, Case.Alignment);
        // Registered operations may add their own flags on top of the stated ones.
        EXPECT_EQ(Struct->StructFlags & Case.Flags, Case.Flags);
        EXPECT_EQ(Struct->GetSuperStruct(), Case.Super ? BuildReflectedCoreStruct(Case.Super) : nullptr);
        EXPECT_EQ(OwnMemberNames(Struct), FString(Case.Members));
    }
}

TEST_F(CoreUObjectReflectionTests, MembersHaveTheirKindsOffsetsAndFlags) {
    UScriptStruct* Color = BuildReflectedCoreStruct(u"Color");
    // Each colour channel is a one-byte byte property, in B, G, R, A chain order.
    for (int32 Index = 0; Index < 4; ++Index) {
        const TCHAR* Names[] = {u"B", u"G", u"R", u"A"};
        UProperty* Channel = FindOwnMember(Color, Names[Index]);
        ASSERT_NE(Channel, nullptr);
        EXPECT_EQ(Channel->GetClass(), UByteProperty::StaticClass());
        EXPECT_EQ(Channel->ElementSize, 1);
    }
    // Offsets are the C++ types' own.
    struct FOffsetCase {
        const TCHAR* Struct;
        const TCHAR* Member;
        size_t Expected;
    };
    // Matrix rows are stored in M, so ZPlane's offset is that of M[2]: two 16-byte rows, 32 bytes.
    const FOffsetCase Cases[] = {
        {u"Color", u"B", offsetof(FColor, B)},
        {u"Color", u"A", offsetof(FColor, A)},
        {u"Box", u"IsValid", offsetof(FBox, IsValid)},
        {u"OrientedBox", u"ExtentZ", offsetof(FOrientedBox, ExtentZ)},
        {u"InterpCurvePointVector", u"OutVal", offsetof(FInterpCurvePointVector, OutVal)},
        {u"InterpCurvePointTwoVectors", u"InterpMode", offsetof(FInterpCurvePointTwoVectors, InterpMode)},
        {u"Transform", u"Scale3D", offsetof(FTransform, Scale3D)},
        {u"Matrix", u"ZPlane", offsetof(FMatrix, M[2])},
        {u"FloatRange", u"UpperBound", offsetof(FFloatRange, UpperBound)},
        {u"RandomStream", u"Seed", offsetof(FRandomStream, Seed)},
    };
    for (const FOffsetCase& Case : Cases) {
        UProperty* Member = FindOwnMember(BuildReflectedCoreStruct(Case.Struct), Case.Member);
        ASSERT_NE(Member, nullptr);
        // Offset is cast to size_t so it compares with offsetof.
        EXPECT_EQ(size_t(Member->Offset), Case.Expected);
    }
    // Plane's first three floats come from Vector: its own member is W at 12.
    UProperty* W = FindOwnMember(BuildReflectedCoreStruct(u"Plane"), u"W");
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->GetClass(), UFloatProperty::StaticClass());
    EXPECT_EQ(W->Offset, 12);
    EXPECT_TRUE(W->HasAllPropertyFlags(0x8001041000205ull));

    UScriptStruct* Point = BuildReflectedCoreStruct(u"InterpCurvePointVector");
    UStructProperty* OutVal = static_cast<UStructProperty*>(FindOwnMember(Point, u"OutVal"));
    ASSERT_NE(OutVal, nullptr);
    EXPECT_EQ(OutVal->GetClass(), UStructProperty::StaticClass());
    EXPECT_EQ(OutVal->Struct, BuildReflectedCoreStruct(u"Vector"));
    // OutVal follows the 4-byte InVal, so it sits at 4 and spans Vector's 12 bytes.
    EXPECT_EQ(OutVal->Offset, 4);
    EXPECT_EQ(OutVal->ElementSize, 12);
    EXPECT_EQ(OutVal->PropertyFlags & 0x5ull, 0x5ull);
    UByteProperty* Mode = static_cast<UByteProperty*>(FindOwnMember(Point, u"InterpMode"));
    ASSERT_NE(Mode, nullptr);
    // InterpMode follows InVal and three 12-byte vectors: 4 + 3 × 12 = 40.
    EXPECT_EQ(Mode->Offset, 40);
    EXPECT_EQ(Mode->Enum, StaticEnum_EInterpCurveMode());
    // A byte property without an enumeration has a null Enum, as Box's IsValid shows.
    EXPECT_EQ(static_cast<UByteProperty*>(FindOwnMember(BuildReflectedCoreStruct(u"Box"), u"IsValid"))->Enum, nullptr);

    UArrayProperty* Points = static_cast<UArrayProperty*>(FindOwnMember(BuildReflectedCoreStruct(u"InterpCurveFloat"), u"Points"));
    ASSERT_NE(Points, nullptr);
    EXPECT_EQ(Points->GetClass(), UArrayProperty::StaticClass());
    ASSERT_NE(Points->Inner, nullptr);
    // The array's inner element carries the array's own name, Points, and holds
    // InterpCurvePointFloat structs.
    EXPECT_EQ(Points->Inner->GetFName(), FName(u"Points"));
    EXPECT_EQ(static_cast<UStructProperty*>(Points->Inner)->Struct, BuildReflectedCoreStruct(u"InterpCurvePointFloat"));

    UProperty* Path = FindOwnMember(BuildReflectedCoreStruct(u"StringAssetReference"), u"AssetLongPathname");
    ASSERT_NE(Path, nullptr);
    EXPECT_EQ(Path->GetClass(), UStrProperty::StaticClass());
    EXPECT_EQ(static_cast<UByteProperty*>(FindOwnMember(BuildReflectedCoreStruct(u"FloatRangeBound"), u"Type"))->Enum,
              StaticEnum_ERangeBoundTypes());
}

TEST_F(CoreUObjectReflectionTests, EnumerationsHoldTheirNamesWithTheCountEntryLast) {
    struct FCase {
        UEnum* Enum;
        const TCHAR* Name;
        int32 Form;
        int32 Count;
        const TCHAR* Second;
        const TCHAR* Last;
    };
    // Each row gives the enumeration, its name, its name form, its number of names counting the
    // trailing MAX entry, the name at index 1, and the last name.
    const FCase Cases[] = {
        {StaticEnum_EAxis(), u"EAxis", 1, 5, u"EAxis::X", u"EAxis::EAxis_MAX"},
        {StaticEnum_EInterpCurveMode(), u"EInterpCurveMode", 0, 7, u"CIM_CurveAuto", u"CIM_MAX"},
        {StaticEnum_ELogTimes(), u"ELogTimes", 1, 4, u"ELogTimes::UTC", u"ELogTimes::ELogTimes_MAX"},
        {StaticEnum_EMouseCursor(), u"EMouseCursor", 1, 15, u"EMouseCursor::Default", u"EMouseCursor::EMouseCursor_MAX"},
        {StaticEnum_EPixelFormat(), u"EPixelFormat", 0, 58, u"PF_A32B32G32R32F", u"PF_MAX"},
        {StaticEnum_ERangeBoundTypes(), u"ERangeBoundTypes", 1, 4, u"ERangeBoundTypes::Inclusive",
         u"ERangeBoundTypes::ERangeBoundTypes_MAX"},
        {StaticEnum_ESearchCase(), u"ESearchCase", 1, 3, u"ESearchCase::IgnoreCase", u"ESearchCase::ESearchCase_MAX"},
        {StaticEnum_ESearchDir(), u"ESearchDir", 1, 3, u"ESearchDir::FromEnd", u"ESearchDir::ESearchDir_MAX"},
        {StaticEnum_EUnit(), u"EUnit", 2, 49, u"EUnit::Millimeters", u"EUnit::EUnit_MAX"},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(Case.Name));
        ASSERT_NE(Case.Enum, nullptr);
        // The path is the package path, a dot, then the enumeration name.
        EXPECT_TRUE(Case.Enum->GetPathString().Equals(FString(u"/Script/CoreUObject.") + Case.Name));
        EXPECT_TRUE(Case.Enum->HasAllFlags(RF_Public | RF_Native | RF_Transient));
        EXPECT_EQ(Case.Enum->NameForm, Case.Form);
        ASSERT_EQ(Case.Enum->ValueNames.Num(), Case.Count);
        EXPECT_EQ(Case.Enum->ValueNames[1], FName(Case.Second));
        EXPECT_EQ(Case.Enum->ValueNames.Last(), FName(Case.Last));
    }
    // Unspecified sits just before EUnit_MAX, at index 47 of 49 names.
    EXPECT_EQ(StaticEnum_EUnit()->FindEnumIndex(FName(u"EUnit::Unspecified")), 47);
    // Repeated calls return the same enumeration object.
    EXPECT_EQ(StaticEnum_EAxis(), StaticEnum_EAxis());
}

TEST_F(CoreUObjectReflectionTests, ObjectClassHasExecuteUbergraphOnce) {
    UClass* Object = UObject::StaticClass();
    // BuildNativeClass returns the existing class on every call.
    EXPECT_EQ(UObject::BuildNativeClass(), Object);
    EXPECT_EQ(UObject::BuildNativeClass(), Object);
    EXPECT_TRUE(Object->HasAllClassFlags(0x20000081 | 0x101));
    EXPECT_EQ(Object->CastFlags, CASTCLASS_None);
    int32 Functions = 0;
    // Counts functions among the class's own children; exactly one, ExecuteUbergraph, must be
    // there however often it is built.
    for (UField* Field = Object->Children; Field; Field = Field->Next) Functions += Field->IsA<UFunction>() ? 1 : 0;
    EXPECT_EQ(Functions, 1);

    UFunction* Ubergraph = BuildObjectExecuteUbergraph();
    EXPECT_EQ(Ubergraph, BuildObjectExecuteUbergraph());
    // The function heads the class's children chain and is also indexed in FunctionsByName.
    EXPECT_EQ(Object->Children, Ubergraph);
    ASSERT_NE(Object->FunctionsByName.Find(FName(u"ExecuteUbergraph")), nullptr);
    EXPECT_EQ(*Object->FunctionsByName.Find(FName(u"ExecuteUbergraph")), Ubergraph);
    EXPECT_EQ(Ubergraph->GetOuter(), Object);
    EXPECT_TRUE(Ubergraph->HasAllFlags(RF_Public | RF_Native | RF_Transient));
    EXPECT_EQ(Ubergraph->FunctionFlags, 0x8020800u);
    EXPECT_EQ(Ubergraph->ReplicationOffset, 0xFFFF);
    // The parameter block is exactly the size of the single int32 EntryPoint.
    EXPECT_EQ(Ubergraph->ParameterBlockSize, 4);
    UProperty* EntryPoint = static_cast<UProperty*>(Ubergraph->Children);
    ASSERT_NE(EntryPoint, nullptr);
    EXPECT_EQ(EntryPoint->GetFName(), FName(u"EntryPoint"));
    EXPECT_EQ(EntryPoint->GetClass(), UIntProperty::StaticClass());
    EXPECT_EQ(EntryPoint->Offset, 0);
    EXPECT_EQ(EntryPoint->ElementSize, 4);
    EXPECT_TRUE(EntryPoint->HasAllPropertyFlags(0x8001040000280ull));
    // EntryPoint is the function's only parameter.
    EXPECT_EQ(EntryPoint->Next, nullptr);
}

TEST_F(CoreUObjectReflectionTests, CoreStructOperationsAreRegisteredOnceAndBound) {
    FNativeStructOps* VectorOps = FindNativeStructOps(FName(u"Vector"));
    ASSERT_NE(VectorOps, nullptr);
    // A second registration keeps the operations that the built structs hold.
    RegisterCoreNativeStructOps();
    EXPECT_EQ(FindNativeStructOps(FName(u"Vector")), VectorOps);
    // The built struct holds the very same registered table that the lookup returns.
    EXPECT_EQ(BuildReflectedCoreStruct(u"Vector")->NativeStructOps, VectorOps);
    EXPECT_EQ(BuildReflectedCoreStruct(u"Rotator")->NativeStructOps, FindNativeStructOps(FName(u"Rotator")));
    // No operations are registered for this one.
    EXPECT_EQ(BuildReflectedCoreStruct(u"FloatRange")->NativeStructOps, nullptr);
}

} // namespace CoreUObjectReflectionTest

/*
 * Checks the engine enumeration table after the object system starts. Every row must be an enum
 * object in /Script/Engine with a unique name and a name form from 0 to 2. Its last name must end
 * in MAX, and a namespaced enum must prefix each value name with the enum name and "::". Sample
 * values are read by index across spacer and explicit max entries. The native enum getters are
 * checked to return the same objects, with indices equal to the declared C++ values.
 */
#include "Registrations/EngineEnums.h"

#include "EngineObjectSystemForTests.h"
#include "UObject/Enum.h"
#include "UObject/UObjectGlobals.h"
#include "World/URL.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A null enum gives an empty string, so a failed lookup fails the name comparison instead of
// dereferencing null.
FString NameAt(UEnum* Enum, int32 Index) { return Enum ? Enum->GetNameByIndex(Index).ToString() : FString(); }

} // namespace

TEST(EngineEnums, StartUpRegistersEveryEnumerationOfTheTableInTheEnginePackage) {
    StartObjectSystemForEngineTests();
    UPackage* Package = CreatePackageObject(nullptr, u"/Script/Engine");
    // Built by the start-up drain, before any getter here was called.
    EXPECT_NE(StaticFindObject(UEnum::StaticClass(), Package, u"EBlendMode"), nullptr);
    EXPECT_NE(StaticFindObject(UEnum::StaticClass(), Package, u"TextureMipGenSettings"), nullptr);

    ASSERT_EQ(GetNumEngineEnums(), 275);
    int32 TotalNames = 0;
    int32 Forms[3] = {};
    std::set<std::string> EnumNames;
    for (int32 Index = 0; Index < GetNumEngineEnums(); ++Index) {
        UEnum* Enum = GetEngineEnum(Index);
        ASSERT_NE(Enum, nullptr) << Index;
        const std::string Label = ToUtf8ForTest(*Enum->GetFName().ToString());
        EXPECT_EQ(Enum->GetOuter(), Package) << Label;
        EXPECT_EQ(StaticFindObject(UEnum::StaticClass(), Package, *Enum->GetFName().ToString()), Enum) << Label;
        EXPECT_TRUE(EnumNames.insert(Label).second) << Label;
        ASSERT_GE(Enum->NameForm, 0);
        ASSERT_LE(Enum->NameForm, 2);
        ++Forms[Enum->NameForm];
        TotalNames += Enum->NumNames();
        // The last index, NumNames() - 1, holds the MAX entry.
        EXPECT_TRUE(NameAt(Enum, Enum->NumNames() - 1).EndsWith(u"MAX")) << Label;
        if (Enum->IsNamespaced()) {
            for (int32 Value = 0; Value < Enum->NumNames(); ++Value) {
                // Every name of a namespaced enum starts with its enum's name, as in
                // "ETravelFailure::InvalidURL" at index 2.
                EXPECT_TRUE(NameAt(Enum, Value).StartsWith(Enum->GetFName().ToString() + u"::", ESearchCase::CaseSensitive)) << Label;
            }
        }
    }
    EXPECT_EQ(TotalNames, 1870);
    EXPECT_EQ(Forms[0], 178);
    EXPECT_EQ(Forms[1], 84);
    EXPECT_EQ(Forms[2], 13);
    // Index 275 is one past the last row; unknown and null names also give null.
    EXPECT_EQ(GetEngineEnum(275), nullptr);
    EXPECT_EQ(FindEngineEnum(u"ENoSuchEnum"), nullptr);
    EXPECT_EQ(FindEngineEnum(nullptr), nullptr);
}

TEST(EngineEnums, ValueNamesKeepTheirNumbersAcrossSpacersRangesAndMaxEntries) {
    StartObjectSystemForEngineTests();
    struct FCase {
        const TCHAR* Enum;
        int32 Count;
        int32 Value;
        const TCHAR* Name;
    };
    // Value is an index, and each index equals the number the name stands for. EViewModeIndex has
    // 257 names: gaps such as 7 and 18 hold UnusedSpacer entries, VMI_Unknown sits at 255, and the
    // generated EViewModeIndex_MAX comes last at 256, after the declared VMI_Max at 17.
    const FCase Cases[] = {
        {u"EViewModeIndex", 257, 7, u"EViewModeIndex::UnusedSpacer_7"},
        {u"EViewModeIndex", 257, 8, u"VMI_ShaderComplexity"},
        {u"EViewModeIndex", 257, 17, u"VMI_Max"},
        {u"EViewModeIndex", 257, 18, u"EViewModeIndex::UnusedSpacer_18"},
        {u"EViewModeIndex", 257, 255, u"VMI_Unknown"},
        {u"EViewModeIndex", 257, 256, u"EViewModeIndex_MAX"},
        {u"ECollisionChannel", 34, 32, u"ECC_OverlapAll_Deprecated"},
        {u"ECollisionChannel", 34, 33, u"ECC_MAX"},
        {u"ETravelFailure", 13, 2, u"ETravelFailure::InvalidURL"},
        {u"ENetDormancy", 7, 5, u"DORN_MAX"},
        {u"ENetDormancy", 7, 6, u"ENetDormancy_MAX"},
        {u"ECompositingSampleCount", 10, 0, u"ECompositingSampleCount::UnusedSpacer_0"},
        {u"ECompositingSampleCount", 10, 8, u"ECompositingSampleCount::Eight"},
        {u"EPhysicalSurface", 65, 62, u"SurfaceType62"},
        {u"EAutoReceiveInput", 10, 8, u"EAutoReceiveInput::Player7"},
        {u"EAutoPossessAI", 5, 4, u"EAutoPossessAI::EAutoPossessAI_MAX"},
        {u"ETickingGroup", 11, 10, u"TG_MAX"},
        {u"EWalkableSlopeBehavior", 5, 4, u"WalkableSlope_Max"},
        {u"ETravelType", 4, 3, u"TRAVEL_MAX"},
    };
    for (const FCase& Case : Cases) {
        UEnum* Enum = FindEngineEnum(Case.Enum);
        const std::string Label = ToUtf8ForTest(Case.Enum) + " " + std::to_string(Case.Value);
        ASSERT_NE(Enum, nullptr) << Label;
        EXPECT_EQ(Enum->NumNames(), Case.Count) << Label;
        EXPECT_TRUE(NameAt(Enum, Case.Value).Equals(Case.Name, ESearchCase::CaseSensitive))
            << Label << " gave " << ToUtf8ForTest(*NameAt(Enum, Case.Value));
    }
    // Repeated lookups return the same enum object.
    EXPECT_EQ(FindEngineEnum(u"EViewModeIndex"), FindEngineEnum(u"EViewModeIndex"));
}

TEST(EngineEnums, DeclaredEnumerationsMatchTheirReflectedNames) {
    StartObjectSystemForEngineTests();
    // The native getter for a C++ enum type returns the table's object for that enum.
    EXPECT_EQ(TNativeEnumOf<ETravelFailure::Type>::Get(), FindEngineEnum(u"ETravelFailure"));
    EXPECT_EQ(TNativeEnumOf<ETravelFailure::Type>::Get()->FindEnumIndex(FName(u"InvalidURL")), int32(ETravelFailure::InvalidURL));
    // NumNames is the declared MAX plus one, so the declared MAX is the last name.
    EXPECT_EQ(TNativeEnumOf<ENetworkFailure::Type>::Get()->NumNames(), int32(ENetworkFailure::ENetworkFailure_MAX) + 1);
    EXPECT_EQ(TNativeEnumOf<ECollisionChannel>::Get()->FindEnumIndex(FName(u"ECC_GameTraceChannel18")),
              int32(ECC_GameTraceChannel18));
    EXPECT_EQ(TNativeEnumOf<ECollisionChannel>::Get()->NumNames() - 1, int32(ECC_MAX));
    UEnum* Travel = TNativeEnumOf<ETravelType>::Get();
    ASSERT_NE(Travel, nullptr);
    EXPECT_EQ(Travel->FindEnumIndex(FName(u"TRAVEL_Relative")), int32(TRAVEL_Relative));
    EXPECT_EQ(Travel->NumNames() - 1, int32(TRAVEL_MAX));
}

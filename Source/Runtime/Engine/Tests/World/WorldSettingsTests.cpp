// The world settings actor: its defaults and actor settings, gravity, old maps' gravity override
// and the user data tools attach to it.
#include "../Engine/EngineTestFixture.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include "Physics/PhysicsSettings.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/Property.h"
#include "UObject/UObjectGlobals.h"
#include "World/WorldSettings.h"

namespace {

// Looks a class up by its full script path. The tests also assert the result is non-null, so a
// class that is not registered cannot match by accident.
UClass* EngineClass(const TCHAR* Path) { return static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, Path)); }

} // namespace

class FWorldSettingsTest : public FEngineTest {
protected:
    AWorldSettings* NewSettings() { return EngineTest::MakeObject<AWorldSettings>(); }
};

TEST_F(FWorldSettingsTest, NewSettingsReplicateToEveryClientWithTheMapDefaults) {
    AWorldSettings* Settings = NewSettings();
    EXPECT_TRUE(Settings->bReplicates);
    EXPECT_TRUE(Settings->bAlwaysRelevant);
    EXPECT_FALSE(Settings->bHidden);
    EXPECT_EQ(Settings->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_EQ(Settings->KillZ, -1048575.0f);
    EXPECT_EQ(Settings->TimeDilation, 1.0f);
    EXPECT_EQ(Settings->MatineeTimeDilation, 1.0f);
    EXPECT_EQ(Settings->WorldToMeters, 100.0f);
    EXPECT_EQ(Settings->PackedLightAndShadowMapTextureSize, 1024);
    EXPECT_EQ(Settings->VisibilityCellSize, 200);
    EXPECT_EQ(Settings->LevelLightingQuality, Quality_MAX);
    EXPECT_EQ(Settings->GlowmillSettings.NumIndirectLightingBounces, 3);
    EXPECT_TRUE(Settings->GlowmillSettings.bCompressLightmaps);
    EXPECT_EQ(Settings->DefaultReverbSettings.Volume, 0.5f);
    EXPECT_FALSE(Settings->DefaultAmbientZoneSettings.bIsWorldSettings);
    EXPECT_EQ(Settings->Pauser, nullptr);
    EXPECT_EQ(Settings->GameNetworkManagerClass, EngineClass(u"/Script/Engine.GameNetworkManager"));
    // Checked after the equality above: if the lookup had failed too, both sides would be null and
    // that comparison alone would pass.
    ASSERT_NE(Settings->GameNetworkManagerClass, nullptr);
    // Replicated members are marked for the network layer.
    for (const TCHAR* Name : AWorldSettings::ReplicatedPropertyNames) {
        // Names the property in any failure message, since every replicated name goes through the
        // same assertions.
        SCOPED_TRACE(testing::PrintToString(FString(Name)));
        // The ASSERT stops the test at the first name the class lacks, before the flag check would
        // use a null property.
        const UProperty* Property = AWorldSettings::StaticClass()->FindPropertyNamed(FName(Name));
        ASSERT_NE(Property, nullptr);
        EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_Net));
    }
}

TEST_F(FWorldSettingsTest, SettingsOutsideAWorldReportTheProjectGravity) {
    AWorldSettings* Settings = NewSettings();
    // A settings object made outside any world is expected to report the project's default
    // gravity, both from GetGravityZ and in WorldGravityZ.
    EXPECT_EQ(Settings->GetGravityZ(), UPhysicsSettings::Get()->DefaultGravityZ);
    EXPECT_EQ(Settings->WorldGravityZ, UPhysicsSettings::Get()->DefaultGravityZ);
    // GlobalGravityZ takes over only with bGlobalGravitySet, so both fields are set before the
    // read.
    Settings->bGlobalGravitySet = true;
    Settings->GlobalGravityZ = -500.0f;
    EXPECT_EQ(Settings->GetGravityZ(), -500.0f);
}

TEST_F(FWorldSettingsTest, MapsSavedBeforeTheOverrideFlagUseANonZeroGlobalGravityAsTheOverride) {
    struct FCase {
        int32 Version;
        float Global;
        bool bExpectedSet;
    };
    // Version 332 with a non-zero global gravity loads with the flag set. The same value at 333,
    // or zero gravity at 332, leaves the flag clear, while GlobalGravityZ itself round-trips in
    // all three cases.
    const FCase Cases[] = {{332, -500.0f, true}, {333, -500.0f, false}, {332, 0.0f, false}};
    for (const FCase& Case : Cases) {
        AWorldSettings* Saved = NewSettings();
        Saved->GlobalGravityZ = Case.Global;
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        // The writer keeps its default version; only the reader is given the case's version, so
        // the load treats the bytes as saved by that version.
        Saved->SerializeToArchive(Writer);

        AWorldSettings* Loaded = NewSettings();
        FMemoryReader Reader(Bytes);
        Reader.SetPackageFileVersion(Case.Version);
        Loaded->SerializeToArchive(Reader);
        EXPECT_EQ(Loaded->GlobalGravityZ, Case.Global) << Case.Version;
        EXPECT_EQ(Loaded->bGlobalGravitySet, Case.bExpectedSet) << Case.Version;
    }
}

TEST_F(FWorldSettingsTest, UserDataKeepsOneEntryPerClassAndOnlyUserDataClassesAreFound) {
    UClass* const UserDataClass = EngineClass(u"/Script/Engine.AssetUserData");
    ASSERT_NE(UserDataClass, nullptr);
    AWorldSettings* Settings = NewSettings();
    UObject* First = NewObject<UObject>(Settings, UserDataClass);
    UObject* Second = NewObject<UObject>(Settings, UserDataClass);
    // A null entry is expected to be ignored: after three adds only one entry remains.
    Settings->AddUserData(nullptr);
    Settings->AddUserData(First);
    // Second has First's class, so it replaces First instead of taking a new slot, and the lookup
    // returns Second.
    Settings->AddUserData(Second);
    ASSERT_EQ(Settings->AssetUserData.Num(), 1);
    EXPECT_EQ(Settings->FindUserDataOfClass(UserDataClass), Second);
    // A class that is no user data class finds nothing, though every entry is an object.
    EXPECT_EQ(Settings->FindUserDataOfClass(UObject::StaticClass()), nullptr);
    // Removing by UObject's class matches nothing, just as the lookup above did; only the user
    // data class removes the entry.
    Settings->RemoveUserDataOfClass(UObject::StaticClass());
    EXPECT_EQ(Settings->AssetUserData.Num(), 1);
    Settings->RemoveUserDataOfClass(UserDataClass);
    EXPECT_EQ(Settings->AssetUserData.Num(), 0);
}

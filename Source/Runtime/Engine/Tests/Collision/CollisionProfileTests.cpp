// Collision profiles read from configuration text: channel names and kinds, the default response
// container, profile resolution with redirects and edits, and applying a profile to a body.
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"

#include "EngineObjectSystemForTests.h"
#include "InMemoryConfigForTests.h"
#include "Physics/BodyInstance.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace {

// A fresh profile object loaded from the given [/Script/Engine.CollisionProfile] lines. Loading it
// rewrites the process-wide default container and masks; the default object's data come back
// afterwards so other tests see the engine's own configuration.
class CollisionProfileTest : public ::testing::Test {
protected:
    // The object system has to be running before NewObject and configuration loading.
    void SetUp() override { StartObjectSystemForEngineTests(); }
    void TearDown() override {
        // The in-memory configuration is dropped first, so the reload no longer sees this test's
        // section.
        Config.reset();
        UCollisionProfile::Get()->LoadProfileConfig();
    }
    // Builds an engine ini whose only section is the given lines and makes it the configuration in
    // memory. LoadConfig copies the lines into the new object's properties. It must run before
    // LoadProfileConfig, which turns them into channels, profiles and the shared default
    // container.
    UCollisionProfile* Load(const TCHAR* SectionLines) {
        const FString Text = FString(u"[/Script/Engine.CollisionProfile]\n") + SectionLines;
        Config = std::make_unique<FInMemoryConfigForTests>(u"ProfileTestEngine.ini", *Text, u"ProfileTestGame.ini", u"");
        UCollisionProfile* Profile = NewObject<UCollisionProfile>(GetTransientPackageObject(), UCollisionProfile::StaticClass());
        Profile->LoadConfig();
        Profile->LoadProfileConfig();
        return Profile;
    }
    // The name is copied into a local because the lookup takes it by reference and can rewrite it
    // through a channel redirect, as the redirect test shows.
    static int32 Channel(const UCollisionProfile* Profile, const TCHAR* Name) {
        FName Lookup(Name);
        return Profile->ReturnContainerIndexFromChannelName(Lookup);
    }
    std::unique_ptr<FInMemoryConfigForTests> Config;
};

// With no lines, channel names fall back to their enum names. The object list holds the six
// built-in object channels, and the trace list holds only Visibility and Camera.
TEST_F(CollisionProfileTest, WithoutConfigurationEveryChannelBlocksAndNoProfileApplies) {
    UCollisionProfile* Profile = Load(u"");
    EXPECT_EQ(FCollisionResponseContainer::GetDefaultResponseContainer(), FCollisionResponseContainer(ECR_Block));
    EXPECT_EQ(Profile->ReturnChannelNameFromContainerIndex(ECC_EngineTraceChannel1), FName(u"EngineTraceChannel1"));
    EXPECT_EQ(Profile->ReturnChannelNameFromContainerIndex(ECC_GameTraceChannel18), FName(u"GameTraceChannel18"));
    EXPECT_EQ(Profile->ReturnChannelNameFromContainerIndex(ECC_MAX), FName(u"MAX"));
    EXPECT_TRUE(Profile->ReturnChannelNameFromContainerIndex(34).IsNone());
    EXPECT_EQ(Profile->ObjectTypeMapping.Num(), 6);
    EXPECT_EQ(Profile->TraceTypeMapping.Num(), 2);
    // ConvertToCollisionChannel indexes those lists: object 3 is PhysicsBody and trace 1 is
    // Camera. Any index outside a list, high or negative, gives ECC_MAX.
    EXPECT_EQ(Profile->ConvertToCollisionChannel(false, 3), ECC_PhysicsBody);
    EXPECT_EQ(Profile->ConvertToCollisionChannel(true, 1), ECC_Camera);
    EXPECT_EQ(Profile->ConvertToCollisionChannel(false, 32), ECC_MAX);
    EXPECT_EQ(Profile->ConvertToCollisionChannel(true, -1), ECC_MAX);
    // A trace channel such as Visibility has no object type, so it maps to ObjectTypeQuery_MAX.
    // For the same reason the all-types mask leaves out the two trace channels.
    EXPECT_EQ(Profile->ConvertToObjectType(ECC_Vehicle), EObjectTypeQuery(4));
    EXPECT_EQ(Profile->ConvertToObjectType(ECC_Visibility), ObjectTypeQuery_MAX);
    EXPECT_EQ(UCollisionProfile::GetAllObjectTypesMask(), ~((1 << ECC_Visibility) | (1 << ECC_Camera)));
    FBodyInstance Body;
    // No profiles are configured, so even a common name fails, as does None.
    EXPECT_FALSE(Profile->ReadConfig(FName(u"BlockAll"), Body));
    EXPECT_FALSE(Profile->ReadConfig(FName(), Body));
}

TEST_F(CollisionProfileTest, CustomChannelsTakeNamesKindsAndDefaultResponses) {
    // Weapon is a named trace channel and Debris a named static object channel. GameTraceChannel3
    // gets a default response but no name, and the Pawn entry tries to rename an engine channel.
    UCollisionProfile* Profile = Load(
        u"DefaultChannelResponses=(Channel=ECC_GameTraceChannel1,Name=\"Weapon\",DefaultResponse=ECR_Ignore,bTraceType=True)\n"
        u"DefaultChannelResponses=(Channel=ECC_GameTraceChannel2,Name=\"Debris\",DefaultResponse=ECR_Overlap,bStaticObject=True)\n"
        u"DefaultChannelResponses=(Channel=ECC_GameTraceChannel3,DefaultResponse=ECR_Overlap)\n"
        u"DefaultChannelResponses=(Channel=ECC_Pawn,Name=\"Renamed\",DefaultResponse=ECR_Ignore)\n"
        u"Profiles=(Name=\"Plain\",CollisionEnabled=QueryOnly,ObjectTypeName=\"WorldDynamic\")\n"
        u"Profiles=(Name=\"Armed\",CollisionEnabled=QueryOnly,ObjectTypeName=\"Debris\",CustomResponses=((Channel=\"Weapon\",Response=ECR_Block)))\n"
        u"EditProfiles=(Name=\"Plain\",CustomResponses=((Channel=\"Debris\",Response=ECR_Block)))\n");
    EXPECT_EQ(Channel(Profile, u"Weapon"), ECC_GameTraceChannel1);
    // Once a game channel has a name, its generic name no longer resolves and the lookup gives -1.
    EXPECT_EQ(Channel(Profile, u"GameTraceChannel1"), -1);
    EXPECT_EQ(Channel(Profile, u"Pawn"), ECC_Pawn);  // engine channels cannot be renamed
    // Named custom channels are appended after the built-ins. Trace index 2 follows Visibility and
    // Camera, and object index 6 follows the six built-in object channels. The unnamed channel
    // gets no object type.
    EXPECT_EQ(Profile->ConvertToCollisionChannel(true, 2), ECC_GameTraceChannel1);
    EXPECT_EQ(Profile->ConvertToCollisionChannel(false, 6), ECC_GameTraceChannel2);
    EXPECT_EQ(Profile->ConvertToObjectType(ECC_GameTraceChannel3), ObjectTypeQuery_MAX);
    // Weapon is a trace channel, so it leaves the all-types mask. Debris is static, so it joins
    // WorldStatic in the static mask.
    EXPECT_EQ(UCollisionProfile::GetAllObjectTypesMask() & (1 << ECC_GameTraceChannel1), 0);
    EXPECT_EQ(UCollisionProfile::GetStaticObjectTypesMask(), (1 << ECC_WorldStatic) | (1 << ECC_GameTraceChannel2));
    // Presets copy the masks as they stand: dynamic queries skip trace channels and static types.
    const uint32 TraceOnly = (1u << ECC_Visibility) | (1u << ECC_Camera) | (1u << ECC_GameTraceChannel1);
    const uint32 Static = (1u << ECC_WorldStatic) | (1u << ECC_GameTraceChannel2);
    EXPECT_EQ(FTraceObjectParams(EObjectTypeMaskPreset::AllTypes).ObjectTypesMask, ~TraceOnly);
    EXPECT_EQ(FTraceObjectParams(EObjectTypeMaskPreset::StaticTypes).ObjectTypesMask, Static);
    EXPECT_EQ(FTraceObjectParams(EObjectTypeMaskPreset::DynamicTypes).ObjectTypesMask, ~(TraceOnly | Static));

    // The configured default responses land in the shared container, but the Pawn entry's Ignore
    // is not applied. A default-constructed container starts from these configured defaults.
    const FCollisionResponseContainer& Defaults = FCollisionResponseContainer::GetDefaultResponseContainer();
    EXPECT_EQ(Defaults.GetResponse(ECC_GameTraceChannel1), ECR_Ignore);
    EXPECT_EQ(Defaults.GetResponse(ECC_GameTraceChannel3), ECR_Overlap);
    EXPECT_EQ(Defaults.GetResponse(ECC_Pawn), ECR_Block);
    EXPECT_EQ(FCollisionResponseContainer().GetResponse(ECC_GameTraceChannel2), ECR_Overlap);

    // A template starts from the default container, applies its own custom responses, then applies
    // any EditProfiles entry for its name. So Plain gets Block for Debris from its edit, while
    // Armed blocks Weapon and keeps Debris at its default Overlap.
    FCollisionResponseTemplate Plain, Armed;
    ASSERT_TRUE(Profile->GetProfileTemplate(FName(u"Plain"), Plain));
    ASSERT_TRUE(Profile->GetProfileTemplate(FName(u"Armed"), Armed));
    EXPECT_EQ(Plain.ObjectType, ECC_WorldDynamic);
    EXPECT_EQ(Plain.CollisionEnabled, QueryOnly);
    EXPECT_EQ(Plain.ResponseToChannels.GetResponse(ECC_GameTraceChannel1), ECR_Ignore);
    EXPECT_EQ(Plain.ResponseToChannels.GetResponse(ECC_GameTraceChannel2), ECR_Block);  // edited
    EXPECT_EQ(Armed.ObjectType, ECC_GameTraceChannel2);
    EXPECT_EQ(Armed.ResponseToChannels.GetResponse(ECC_GameTraceChannel1), ECR_Block);
    EXPECT_EQ(Armed.ResponseToChannels.GetResponse(ECC_GameTraceChannel2), ECR_Overlap);
}

TEST_F(CollisionProfileTest, ConfigurationErrorsAreRepaired) {
    // Three of the six entries are not kept: the one named Custom, Traced (a trace channel as
    // object type) and Unknown (a channel that does not exist). Of the two Twice entries only the
    // later one survives, and it is listed after Keep.
    UCollisionProfile* Profile = Load(
        u"Profiles=(Name=\"Custom\",CollisionEnabled=QueryOnly)\n"
        u"Profiles=(Name=\"Twice\",CollisionEnabled=QueryOnly,ObjectTypeName=\"WorldStatic\")\n"
        u"Profiles=(Name=\"Traced\",CollisionEnabled=QueryOnly,ObjectTypeName=\"Visibility\")\n"
        u"Profiles=(Name=\"Unknown\",CollisionEnabled=QueryOnly,ObjectTypeName=\"NoSuchChannel\")\n"
        u"Profiles=(Name=\"Keep\",CollisionEnabled=QueryAndPhysics,CustomResponses=((Channel=\"Nothing\",Response=ECR_Ignore),(Channel=\"Camera\",Response=ECR_Overlap)))\n"
        u"Profiles=(Name=\"Twice\",CollisionEnabled=QueryAndPhysics,ObjectTypeName=\"Pawn\")\n"
        u"ProfileRedirects=(OldName=\"Gone\",NewName=\"Missing\")\n"
        u"ProfileRedirects=(OldName=\"Half\")\n");
    ASSERT_EQ(Profile->GetNumOfProfiles(), 2);
    EXPECT_EQ(Profile->GetProfileByIndex(0)->Name, FName(u"Keep"));
    EXPECT_EQ(Profile->GetProfileByIndex(1)->Name, FName(u"Twice"));
    EXPECT_EQ(Profile->GetProfileByIndex(1)->ObjectType, ECC_Pawn);
    // Keep names no object type and ends up WorldStatic. Its response for the unknown channel
    // Nothing is skipped, while its Camera response still applies.
    EXPECT_EQ(Profile->GetProfileByIndex(0)->ObjectType, ECC_WorldStatic);
    EXPECT_EQ(Profile->GetProfileByIndex(0)->ResponseToChannels.GetResponse(ECC_Camera), ECR_Overlap);
    // Both redirects are discarded: one points to a profile that does not exist, and the other has
    // no new name.
    EXPECT_TRUE(Profile->ProfileRedirectsMap.IsEmpty());
}

TEST_F(CollisionProfileTest, RedirectsRenameChannelsAndProfiles) {
    // The channel redirect maps Bullet to Projectile, so the profile that uses the old name is
    // stored with the new one.
    UCollisionProfile* Profile = Load(
        u"DefaultChannelResponses=(Channel=ECC_GameTraceChannel4,Name=\"Projectile\",DefaultResponse=ECR_Block)\n"
        u"CollisionChannelRedirects=(OldName=\"Bullet\",NewName=\"Projectile\")\n"
        u"Profiles=(Name=\"Shot\",CollisionEnabled=QueryOnly,ObjectTypeName=\"Bullet\",CustomResponses=((Channel=\"Pawn\",Response=ECR_Overlap)))\n"
        u"ProfileRedirects=(OldName=\"OldShot\",NewName=\"Shot\")\n");
    FName Old(u"Bullet");
    // The lookup rewrites Old in place to the redirected name, as the next check shows.
    EXPECT_EQ(Profile->ReturnContainerIndexFromChannelName(Old), ECC_GameTraceChannel4);
    EXPECT_EQ(Old, FName(u"Projectile"));
    ASSERT_EQ(Profile->GetNumOfProfiles(), 1);
    EXPECT_EQ(Profile->GetProfileByIndex(0)->ObjectTypeName, FName(u"Projectile"));

    // ReadConfig follows the profile redirect and writes the resolved name back into the body. It
    // also copies the enabled state, the object type and the responses.
    FBodyInstance Body;
    Body.CollisionProfileName = FName(u"OldShot");
    ASSERT_TRUE(Profile->ReadConfig(FName(u"OldShot"), Body));
    EXPECT_EQ(Body.CollisionProfileName, FName(u"Shot"));
    EXPECT_EQ(Body.CollisionEnabled, QueryOnly);
    EXPECT_EQ(Body.ObjectType, ECC_GameTraceChannel4);
    EXPECT_EQ(Body.GetResponseToChannel(ECC_Pawn), ECR_Overlap);
    EXPECT_EQ(Body.ResponseToChannels.GetResponse(ECC_Pawn), ECR_Overlap);
    // IsEqual compares the enabled state, the object type and the whole response container, so
    // changing only the enabled state makes it fail.
    EXPECT_TRUE(Profile->GetProfileByIndex(0)->IsEqual(QueryOnly, ECC_GameTraceChannel4, Body.CollisionResponses.ResponseToChannels));
    EXPECT_FALSE(Profile->GetProfileByIndex(0)->IsEqual(QueryAndPhysics, ECC_GameTraceChannel4, Body.CollisionResponses.ResponseToChannels));
}

} // namespace

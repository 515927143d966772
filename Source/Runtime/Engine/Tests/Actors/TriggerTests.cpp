// Trigger actors as placed: their shapes, sizes, collision profile and actor flags.
#include "../Components/ComponentTestFixture.h"

#include "Actors/TriggerBase.h"
#include "Actors/TriggerVolume.h"
#include "Collision/CollisionProfile.h"
#include "Components/BoxComponent.h"
#include "Components/BrushComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"

namespace {

// The engine's "Trigger" preset, which the test programs' profiles lack.
class TriggerTest : public ComponentTest {
protected:
    // Adds a query-only "Trigger" collision profile for the duration of each test and checks that
    // the box, capsule and sphere triggers and the trigger volume are made as placed actors. Each
    // shape trigger must have its shape as the root, using that profile and a green outline, with
    // the actor hidden and undamageable, and with the expected default sizes. ATriggerBase itself
    // is abstract, so only its subclasses are spawned.
    void SetUp() override {
        ComponentTest::SetUp();
        // The profile list lives on a shared object, so it is copied before the preset is added
        // and restored in TearDown, leaving other tests with the list as they found it.
        SavedProfiles = UCollisionProfile::Get()->Profiles;
        FCollisionResponseTemplate Trigger;
        Trigger.Name = FName(u"Trigger");
        Trigger.CollisionEnabled = QueryOnly;
        UCollisionProfile::Get()->Profiles.Add(Trigger);
    }
    void TearDown() override {
        UCollisionProfile::Get()->Profiles = SavedProfiles;
        ComponentTest::TearDown();
    }
    TArray<FCollisionResponseTemplate> SavedProfiles;
};

TEST_F(TriggerTest, EachTriggerHasItsShapeAsAVisibleTriggerRoot) {
    ATriggerBox* Box = World->SpawnActor<ATriggerBox>();
    ATriggerCapsule* Capsule = World->SpawnActor<ATriggerCapsule>();
    ATriggerSphere* Sphere = World->SpawnActor<ATriggerSphere>();
    // The same expectations run for all three shapes through the common base pointer.
    for (ATriggerBase* Trigger : {static_cast<ATriggerBase*>(Box), static_cast<ATriggerBase*>(Capsule), static_cast<ATriggerBase*>(Sphere)}) {
        ASSERT_NE(Trigger->CollisionComp, nullptr);
        EXPECT_EQ(Trigger->RootComponent, Trigger->CollisionComp);
        EXPECT_EQ(Trigger->CollisionComp->GetFName(), FName(u"CollisionComp"));
        EXPECT_EQ(Trigger->CollisionComp->GetCollisionProfileName(), FName(u"Trigger"));
        // The outline is opaque green, and the shape stays visible in game while the actor itself
        // is hidden.
        EXPECT_EQ(Trigger->CollisionComp->ShapeColor, FColor(100, 255, 100, 255));
        EXPECT_FALSE(Trigger->CollisionComp->bHiddenInGame);
        EXPECT_TRUE(Trigger->bHidden);
        EXPECT_FALSE(Trigger->bCanBeDamaged);
        // Editor-only subobjects are not made in this build.
        EXPECT_EQ(Trigger->Sprite, nullptr);
    }
    ASSERT_TRUE(Box->CollisionComp->IsA<UBoxComponent>());
    // Default sizes: a box half-extent of 40 on each axis, a capsule 80 high by half and 40 in
    // radius, and a sphere of radius 40.
    EXPECT_EQ(static_cast<UBoxComponent*>(Box->CollisionComp)->BoxExtent, FVector(40.0f, 40.0f, 40.0f));
    ASSERT_TRUE(Capsule->CollisionComp->IsA<UCapsuleComponent>());
    EXPECT_EQ(static_cast<UCapsuleComponent*>(Capsule->CollisionComp)->CapsuleHalfHeight, 80.0f);
    EXPECT_EQ(static_cast<UCapsuleComponent*>(Capsule->CollisionComp)->CapsuleRadius, 40.0f);
    ASSERT_TRUE(Sphere->CollisionComp->IsA<USphereComponent>());
    EXPECT_EQ(static_cast<USphereComponent*>(Sphere->CollisionComp)->SphereRadius, 40.0f);
    // Only the capsule changes the actor's placing rule.
    EXPECT_TRUE(Capsule->bCollideWhenPlacing);
    EXPECT_FALSE(Box->bCollideWhenPlacing);
    EXPECT_FALSE(Sphere->bCollideWhenPlacing);
    // The base class is abstract, which is why the test spawns only the concrete triggers.
    EXPECT_TRUE(ATriggerBase::StaticClass()->HasAnyClassFlags(CLF_Abstract));
}

TEST_F(TriggerTest, TriggerVolumeBrushUsesTheTriggerProfileAndColour) {
    ATriggerVolume* Volume = World->SpawnActor<ATriggerVolume>();
    ASSERT_NE(Volume->BrushComponent, nullptr);
    // The volume's brush uses the same profile and the same green as the shape triggers, and is
    // hidden as well.
    EXPECT_EQ(Volume->BrushComponent->GetCollisionProfileName(), FName(u"Trigger"));
    EXPECT_TRUE(Volume->bColored);
    EXPECT_EQ(Volume->BrushColor, FColor(100, 255, 100, 255));
    EXPECT_TRUE(Volume->bHidden);
}

} // namespace

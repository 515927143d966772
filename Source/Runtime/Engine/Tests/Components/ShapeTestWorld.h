// A game world with a physics scene for shape and volume tests, and bodies for primitives made
// the way registration makes them. Where registration does not create bodies yet, the fixture
// creates (and on a resize recreates) them itself and says so through bRegistrationMakesBodies.
#pragma once

#include "../InMemoryConfigForTests.h"
#include "../Physics/PhysicsTestBodies.h"
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"
#include "Engine/Engine.h"
#include "Components/PrimitiveComponent.h"
#include "Physics/BodySetup.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The engine's collision presets that shapes and volumes name, as the engine's base ini lists them.
inline const TCHAR* ShapeTestCollisionProfiles() {
    return u"[/Script/Engine.CollisionProfile]\n"
           u"Profiles=(Name=\"NoCollision\",CollisionEnabled=NoCollision,ObjectTypeName=\"WorldStatic\",CustomResponses=((Channel=\"WorldStatic\",Response=ECR_Ignore),(Channel=\"WorldDynamic\",Response=ECR_Ignore),(Channel=\"Pawn\",Response=ECR_Ignore),(Channel=\"Visibility\",Response=ECR_Ignore),(Channel=\"Camera\",Response=ECR_Ignore),(Channel=\"PhysicsBody\",Response=ECR_Ignore),(Channel=\"Vehicle\",Response=ECR_Ignore),(Channel=\"Destructible\",Response=ECR_Ignore)))\n"
           u"Profiles=(Name=\"BlockAll\",CollisionEnabled=QueryAndPhysics,ObjectTypeName=\"WorldStatic\",CustomResponses=)\n"
           u"Profiles=(Name=\"OverlapAll\",CollisionEnabled=QueryOnly,ObjectTypeName=\"WorldStatic\",CustomResponses=((Channel=\"WorldStatic\",Response=ECR_Overlap),(Channel=\"WorldDynamic\",Response=ECR_Overlap),(Channel=\"Pawn\",Response=ECR_Overlap),(Channel=\"Visibility\",Response=ECR_Overlap),(Channel=\"Camera\",Response=ECR_Overlap),(Channel=\"PhysicsBody\",Response=ECR_Overlap),(Channel=\"Vehicle\",Response=ECR_Overlap),(Channel=\"Destructible\",Response=ECR_Overlap)))\n"
           u"Profiles=(Name=\"OverlapAllDynamic\",CollisionEnabled=QueryOnly,ObjectTypeName=\"WorldDynamic\",CustomResponses=((Channel=\"WorldStatic\",Response=ECR_Overlap),(Channel=\"WorldDynamic\",Response=ECR_Overlap),(Channel=\"Pawn\",Response=ECR_Overlap),(Channel=\"Visibility\",Response=ECR_Overlap),(Channel=\"Camera\",Response=ECR_Overlap),(Channel=\"PhysicsBody\",Response=ECR_Overlap),(Channel=\"Vehicle\",Response=ECR_Overlap),(Channel=\"Destructible\",Response=ECR_Overlap)))\n"
           u"Profiles=(Name=\"InvisibleWall\",CollisionEnabled=QueryAndPhysics,ObjectTypeName=\"WorldStatic\",CustomResponses=((Channel=\"Visibility\",Response=ECR_Ignore)))\n";
}

class ShapeWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        // Components made from now on apply the presets; the process's own ones come back after.
        SavedProfiles = UCollisionProfile::Get()->Profiles;
        Config = std::make_unique<FInMemoryConfigForTests>(u"ShapeTestEngine.ini", ShapeTestCollisionProfiles(), u"ShapeTestGame.ini", u"");
        UCollisionProfile* Loaded = NewObject<UCollisionProfile>(GetTransientPackageObject(), UCollisionProfile::StaticClass());
        Loaded->LoadConfig();
        UCollisionProfile::Get()->Profiles = Loaded->Profiles;
        UCollisionProfile::Get()->LoadProfileConfig();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_NE(World->PhysicsScene, nullptr);
    }
    void TearDown() override {
        for (UPrimitiveComponent* Component : BodiesMade) Component->BodyInstance.TermBody();
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        UCollisionProfile::Get()->Profiles = SavedProfiles;
        UCollisionProfile::Get()->LoadProfileConfig();
        Config.reset();
    }
    // Gives a registered component its body from GetBodySetup unless registration made one.
    void EnsureBody(UPrimitiveComponent& Component) {
        if (Component.BodyInstance.HasPhysicsBody()) return;
        bRegistrationMakesBodies = false;
        Component.BodyInstance.InitBody(Component.GetBodySetup(), Component.GetComponentTransform(), &Component, World->PhysicsScene);
        BodiesMade.push_back(&Component);
    }
    // After a change that recreates the physics state: the body from the current setup.
    void RefreshBody(UPrimitiveComponent& Component) {
        if (!bRegistrationMakesBodies) Component.BodyInstance.TermBody();
        EnsureBody(Component);
    }
    bool BlocksTrace(const FVector& Start, const FVector& End, ECollisionChannel Channel, FHitResult* OutHit = nullptr) const {
        FHitResult Hit;
        const bool bBlocked = World->LineTraceSingle(Hit, Start, End, Channel, FTraceQueryParams(), FTraceResponseParams::Default());
        if (OutHit) *OutHit = Hit;
        return bBlocked;
    }

    std::unique_ptr<FInMemoryConfigForTests> Config;
    TArray<FCollisionResponseTemplate> SavedProfiles;
    UWorld* World = nullptr;
    bool bRegistrationMakesBodies = true;
    std::vector<UPrimitiveComponent*> BodiesMade;
};

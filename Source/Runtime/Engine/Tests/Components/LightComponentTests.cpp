// Light components: registration with the render scene, the mobility gate of their setters, the
// road each change takes to the proxy, bounds and cone clamping, lighting-cache invalidation,
// load fix-ups and the ToggleLight command.
#include "../Rendering/LightTestScene.h"

#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SpotLightComponent.h"

#include <cmath>

namespace {

using LightComponentTest = LightWorldTest;

TEST_F(LightComponentTest, RegistrationAddsAProxyAndUnregistrationRemovesIt) {
    // Scene.Calls logs each add, remove and colour update by the light's name. Lights made here
    // are registered unless the third argument is false.
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    ASSERT_NE(Light->SceneProxy, nullptr);
    EXPECT_TRUE(Light->LightGuid.IsValid());
    Light->UnregisterComponentWorld();
    EXPECT_EQ(Light->SceneProxy, nullptr);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"add Lamp", "remove Lamp"}));

    // A light that does not affect the world, or is hidden, never reaches the scene.
    UPointLightComponent* Dark = MakeLight<UPointLightComponent>(u"Dark", EComponentMobility::Movable, false);
    Dark->bAffectsWorld = false;
    Dark->RegisterComponentWithWorld(World);
    UPointLightComponent* Hidden = MakeLight<UPointLightComponent>(u"Hidden", EComponentMobility::Movable, false);
    Hidden->bVisible = false;
    Hidden->RegisterComponentWithWorld(World);
    EXPECT_EQ(Dark->SceneProxy, nullptr);
    EXPECT_EQ(Hidden->SceneProxy, nullptr);
    // Only the first light's add and remove are logged; registering the dark and hidden lights
    // sends the scene nothing.
    EXPECT_EQ(Scene.Calls.size(), 2u);
}

TEST_F(LightComponentTest, SettersOfARegisteredStaticLightAreRefused) {
    struct FCase {
        EComponentMobility::Type Mobility;
        bool bRegistered;
        bool bInConstructionScript;
        bool bIntensityTaken;
        bool bRadiusTaken;
    };
    // Read from the table: a registered static light refuses both setters; unregistered, or inside
    // a construction script, it takes both. A registered stationary light takes intensity but not
    // the attenuation radius; a movable one takes both.
    const FCase Cases[] = {
        {EComponentMobility::Static, true, false, false, false},
        {EComponentMobility::Static, false, false, true, true},
        {EComponentMobility::Static, true, true, true, true},
        {EComponentMobility::Stationary, true, false, true, false},
        {EComponentMobility::Movable, true, false, true, true},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "mobility " << int(Case.Mobility) << " registered " << Case.bRegistered
                                        << " construction script " << Case.bInConstructionScript);
        UPointLightComponent* Light = MakeLight<UPointLightComponent>(nullptr, Case.Mobility, Case.bRegistered);
        // The flag is set only around the setters and cleared before the checks, so it cannot leak
        // into the next case.
        Host->bInUserConstructionScript = Case.bInConstructionScript;
        Light->SetIntensity(42.0f);
        Light->SetAttenuationRadius(77.0f);
        Host->bInUserConstructionScript = false;
        EXPECT_EQ(Light->Intensity == 42.0f, Case.bIntensityTaken);
        EXPECT_EQ(Light->AttenuationRadius == 77.0f, Case.bRadiusTaken);
    }
}

TEST_F(LightComponentTest, ColourChangesReachTheExistingProxyAndEqualValuesSendNothing) {
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    FLightSceneProxy* Proxy = Light->SceneProxy;
    Scene.Calls.clear();

    // Setting the current intensity and white, which these two lines treat as unchanged, sends no
    // update.
    Light->SetIntensity(Light->Intensity);
    Light->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Scene.Calls.empty());

    Light->SetIntensity(2.0f);
    Light->SetIndirectLightingIntensity(0.25f);
    // Each changed value sends its own colour update to the existing proxy, with no remove and
    // add.
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"color Lamp", "color Lamp"}));
    ASSERT_EQ(Light->SceneProxy, Proxy);
    // White at intensity 2.
    EXPECT_TRUE(Proxy->Color.Equals(FLinearColor(2.0f, 2.0f, 2.0f, 2.0f)));
    EXPECT_FLOAT_EQ(Proxy->IndirectLightingScale, 0.25f);

    // A shadow switch rebuilds the proxy.
    Scene.Calls.clear();
    Light->SetCastShadows(false);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove Lamp", "add Lamp"}));
    EXPECT_FALSE(Light->SceneProxy->HasFlag(FLightSceneProxy::Flag_CastDynamicShadow));
}

TEST_F(LightComponentTest, AttenuationRadiusIsPatchedWithoutShadowsAndRebuiltWithThem) {
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    Light->SetCastShadows(false);
    FPointLightSceneProxy* Proxy = static_cast<FPointLightSceneProxy*>(Light->SceneProxy);
    Scene.Calls.clear();

    // Without shadows the radius is written into the existing proxy with no scene call; even a
    // zero radius gives a finite InvRadius of 100000.
    Light->SetAttenuationRadius(0.0f);
    EXPECT_TRUE(Scene.Calls.empty());
    ASSERT_EQ(Light->SceneProxy, Proxy);
    EXPECT_EQ(Proxy->Radius, 0.0f);
    EXPECT_FLOAT_EQ(Proxy->InvRadius, 100000.0f);

    Light->SetCastShadows(true);
    Scene.Calls.clear();
    // With shadows on, the same setter rebuilds the proxy, which then holds 1 / 250.
    Light->SetAttenuationRadius(250.0f);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove Lamp", "add Lamp"}));
    EXPECT_FLOAT_EQ(static_cast<FPointLightSceneProxy*>(Light->SceneProxy)->InvRadius, 1.0f / 250.0f);
}

TEST_F(LightComponentTest, PointLightBoundsFollowTheAttenuationRadius) {
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    Light->SetWorldLocation(FVector(100.0f, 0.0f, 0.0f));
    Light->AttenuationRadius = 50.0f;
    EXPECT_EQ(Light->GetPosition(), FVector4(100.0f, 0.0f, 0.0f, 1.0f));
    const FBox Box = Light->GetBoundingBox();
    // The box is the attenuation radius 50 around (100, 0, 0) on every axis.
    EXPECT_EQ(Box.Min, FVector(50.0f, -50.0f, -50.0f));
    EXPECT_EQ(Box.Max, FVector(150.0f, 50.0f, 50.0f));
    // Reach is the radius plus the bounds' own radius.
    EXPECT_TRUE(Light->AffectsBounds(FBoxSphereBounds(FVector(160.0f, 0.0f, 0.0f), FVector(), 10.0f)));
    EXPECT_FALSE(Light->AffectsBounds(FBoxSphereBounds(FVector(161.0f, 0.0f, 0.0f), FVector(), 10.0f)));
}

TEST_F(LightComponentTest, SpotConeAnglesAreClamped) {
    struct FCase {
        float Inner, Outer, Shaft;
        float ExpectedInner, ExpectedOuter, ExpectedShaft;
    };
    const float Degree = PI / 180.0f;
    // Results are in radians. Inner is clamped to [0, 89] degrees, so NaN gives 0 and 120 gives
    // 89. Outer is at most 89 degrees plus 0.001 radian, 1.5543431, and at least inner plus 0.001.
    // The shaft angle is clamped to [0.001, 1.5543431].
    const FCase Cases[] = {
        {0.0f, 44.0f, 0.0f, 0.0f, 44.0f * Degree, 0.001f},
        {120.0f, 95.0f, 10.0f, 89.0f * Degree, 1.5543431f, 10.0f * Degree},
        // An outer cone inside the inner one is widened just past it.
        {30.0f, 20.0f, 95.0f, 30.0f * Degree, 30.0f * Degree + 0.001f, 1.5543431f},
        {std::nanf(""), 10.0f, -5.0f, 0.0f, 10.0f * Degree, 0.001f},
    };
    USpotLightComponent* Light = MakeLight<USpotLightComponent>(u"Spot", EComponentMobility::Movable, false);
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "inner " << Case.Inner << " outer " << Case.Outer);
        Light->InnerConeAngle = Case.Inner;
        Light->OuterConeAngle = Case.Outer;
        Light->LightShaftConeAngle = Case.Shaft;
        EXPECT_FLOAT_EQ(Light->GetClampedInnerConeAngle(), Case.ExpectedInner);
        EXPECT_FLOAT_EQ(Light->GetClampedOuterConeAngle(), Case.ExpectedOuter);
        EXPECT_FLOAT_EQ(Light->GetClampedLightShaftConeAngle(), Case.ExpectedShaft);
    }
}

TEST_F(LightComponentTest, SpotLightLightsOnlyItsCone) {
    // At the origin, pointing along +X, 45-degree cone of length 1000.
    USpotLightComponent* Light = MakeLight<USpotLightComponent>(u"Spot", EComponentMobility::Movable);
    Light->OuterConeAngle = 45.0f;
    Light->AttenuationRadius = 1000.0f;
    struct FCase {
        FVector Origin;
        float Radius;
        bool bAffected;
    };
    // (500, 400) lies about 38.7 degrees off the axis and 640 away, inside the cone and radius;
    // (500, 700) lies about 54.5 degrees off, outside the 45-degree cone; (1200, 0) is beyond 1000
    // plus the sphere radius 10.
    const FCase Cases[] = {
        {FVector(500.0f, 0.0f, 0.0f), 10.0f, true},
        {FVector(500.0f, 400.0f, 0.0f), 10.0f, true},
        {FVector(500.0f, 700.0f, 0.0f), 10.0f, false},
        {FVector(1200.0f, 0.0f, 0.0f), 10.0f, false},
        // Behind the light but overlapping its position: decided by distance alone.
        {FVector(-5.0f, 0.0f, 0.0f), 10.0f, true},
        {FVector(-50.0f, 0.0f, 0.0f), 10.0f, false},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "origin " << Case.Origin.X << ", " << Case.Origin.Y);
        const FBoxSphereBounds Bounds(Case.Origin, FVector(), Case.Radius);
        EXPECT_EQ(Light->AffectsBounds(Bounds), Case.bAffected);
        // The component and its proxy must agree on every case.
        EXPECT_EQ(Light->SceneProxy->AffectsBounds(Bounds), Case.bAffected);
    }
    const FSphere Sphere = Light->GetBoundingSphere();
    // The sphere's centre is halfway along the 1000-unit axis, at 500.
    EXPECT_TRUE(Sphere.Center.Equals(FVector(500.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(Sphere.W, std::sqrt(1.25f * 1.0e6f - 1.0e6f * std::cos(PI / 4.0f)), 0.01f);
}

TEST_F(LightComponentTest, ConeSettersRefuseARegisteredLightThatIsNotMovable) {
    USpotLightComponent* Stationary = MakeLight<USpotLightComponent>(u"Fixed", EComponentMobility::Stationary);
    // A registered stationary light keeps its outer angle of 44 degrees.
    Stationary->SetOuterConeAngle(30.0f);
    EXPECT_EQ(Stationary->OuterConeAngle, 44.0f);

    USpotLightComponent* Movable = MakeLight<USpotLightComponent>(u"Free", EComponentMobility::Movable);
    Scene.Calls.clear();
    Movable->SetOuterConeAngle(30.0f);
    // A NaN inner angle is stored as 0, and an accepted cone change rebuilds the proxy, which
    // holds the angle in radians.
    Movable->SetInnerConeAngle(std::nanf(""));
    EXPECT_EQ(Movable->OuterConeAngle, 30.0f);
    EXPECT_EQ(Movable->InnerConeAngle, 0.0f);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove Free", "add Free"}));
    EXPECT_FLOAT_EQ(static_cast<FSpotLightSceneProxy*>(Movable->SceneProxy)->OuterAngle, 30.0f * PI / 180.0f);
}

TEST_F(LightComponentTest, DirectionalLightSitsFarAgainstItsDirection) {
    UDirectionalLightComponent* Sun = MakeLight<UDirectionalLightComponent>(u"Sun", EComponentMobility::Movable);
    // A pitch of -90 points the light straight down, so its position lies far up on +Z.
    Sun->SetWorldRotation(FRotator(-90.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Sun->GetDirection().Equals(FVector(0.0f, 0.0f, -1.0f), 1.e-5f));
    const FVector4 Position = Sun->GetPosition();
    EXPECT_NEAR(Position.Z, 2097152.0f, 1.0f);
    // W of 0 marks the position as a direction, both on the component and on its proxy.
    EXPECT_EQ(Position.W, 0.0f);
    EXPECT_EQ(Sun->SceneProxy->Position.W, 0.0f);
    // A box a million units off to the side is still affected.
    EXPECT_TRUE(Sun->AffectsBounds(FBoxSphereBounds(FVector(1.e6f, 0.0f, 0.0f), FVector(), 1.0f)));
}

TEST_F(LightComponentTest, InvalidatingTheLightingCacheDropsPrecomputedState) {
    UPointLightComponent* Lamp = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Stationary);
    UDirectionalLightComponent* Sun = MakeLight<UDirectionalLightComponent>(u"Sun", EComponentMobility::Stationary);
    for (ULightComponent* Light : {static_cast<ULightComponent*>(Lamp), static_cast<ULightComponent*>(Sun)}) {
        Light->ShadowMapChannel = 2;
        Light->StaticShadowDepthMap.ShadowMapSizeX = 4;
    }
    const FGuid SunGuid = Sun->LightGuid;
    const FGuid LampGuid = Lamp->LightGuid;

    // Moving a directional light does not change what it lights.
    Sun->InvalidateLightingCache(true, true);
    EXPECT_EQ(Sun->LightGuid, SunGuid);
    EXPECT_EQ(Sun->ShadowMapChannel, 2);
    EXPECT_TRUE(Sun->bPrecomputedLightingIsValid);

    // The point light gets a new GUID, loses its channel (-1), its valid flag and its depth map,
    // yet stays registered with a proxy.
    Lamp->InvalidateLightingCache(true, true);
    EXPECT_NE(Lamp->LightGuid, LampGuid);
    EXPECT_EQ(Lamp->ShadowMapChannel, -1);
    EXPECT_FALSE(Lamp->bPrecomputedLightingIsValid);
    EXPECT_EQ(Lamp->StaticShadowDepthMap.ShadowMapSizeX, 0);
    EXPECT_TRUE(Lamp->IsRegistered());
    EXPECT_NE(Lamp->SceneProxy, nullptr);
}

TEST_F(LightComponentTest, OldDataTakesItsIntensityAndRadiusFromTheOlderFields) {
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Old", EComponentMobility::Movable, false);
    Light->Brightness = 7.0f;
    Light->Radius = 300.0f;
    Light->InverseSquaredFalloff = false;
    // At 339 the older Brightness, Radius and InverseSquaredFalloff fields replace the current
    // ones.
    Light->PostLoadFixups(339);
    EXPECT_EQ(Light->Intensity, 7.0f);
    EXPECT_EQ(Light->AttenuationRadius, 300.0f);
    EXPECT_FALSE(Light->bUseInverseSquaredFalloff);

    UPointLightComponent* Current = MakeLight<UPointLightComponent>(u"New", EComponentMobility::Movable, false);
    Current->Brightness = 7.0f;
    Current->Intensity = -3.0f;
    // At 340 Brightness is ignored, a negative Intensity becomes 0 and AttenuationRadius stays
    // 1000.
    Current->PostLoadFixups(340);
    EXPECT_EQ(Current->Intensity, 0.0f);
    EXPECT_EQ(Current->AttenuationRadius, 1000.0f);
}

TEST_F(LightComponentTest, OnlyElementZeroIsTheLightFunction) {
    UPointLightComponent* Light = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    UMaterialInterface* Material = reinterpret_cast<UMaterialInterface*>(Host);
    // Only element 0 maps to LightFunctionMaterial; setting element 1 is ignored, and the light
    // reports one material.
    Light->SetMaterial(1, Material);
    EXPECT_EQ(Light->LightFunctionMaterial, nullptr);
    Light->SetMaterial(0, Material);
    EXPECT_EQ(Light->GetMaterial(0), Material);
    EXPECT_EQ(Light->GetMaterial(1), nullptr);
    EXPECT_EQ(Light->GetNumMaterials(), 1);
}

TEST_F(LightComponentTest, ToggleLightSwitchesNonStaticLightsWhoseOwnerNameMatches) {
    AActor* Kitchen = World->SpawnActor<AActor>(FName(u"KitchenABClamp"));
    AActor* Cellar = World->SpawnActor<AActor>(FName(u"CellarLamp"));
    ASSERT_NE(Kitchen, nullptr);
    ASSERT_NE(Cellar, nullptr);
    // Lights made here stay unregistered, with only owner and mobility set.
    auto LightOf = [this](AActor* Owner, EComponentMobility::Type Mobility) {
        UPointLightComponent* Light = NewObject<UPointLightComponent>(Owner);
        Light->Mobility = Mobility;
        Made.push_back(Light);
        return Light;
    };
    UPointLightComponent* Matching = LightOf(Kitchen, EComponentMobility::Movable);
    UPointLightComponent* Baked = LightOf(Kitchen, EComponentMobility::Static);
    UPointLightComponent* Other = LightOf(Cellar, EComponentMobility::Stationary);

    // Two matching arguments still toggle once.
    ToggleLightsNamed(TArray<FString>{FString(u"abc"), FString(u"Kitchen")});
    // A second toggle would make the light visible again, so false shows exactly one toggle. The
    // static light stays visible though its owner matches, and the cellar's light is not touched.
    EXPECT_FALSE(Matching->bVisible);
    EXPECT_TRUE(Baked->bVisible);
    EXPECT_TRUE(Other->bVisible);
}

} // namespace

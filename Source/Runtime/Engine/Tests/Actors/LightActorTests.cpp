// Placed light actors and the level bounds actor: the components they are built with and what
// their script functions do with them.
#include "../Rendering/LightTestScene.h"

#include "Actors/LevelBounds.h"
#include "Actors/Light.h"
#include "Components/BoxComponent.h"
#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SpotLightComponent.h"
#include "World/Level.h"

namespace {

using LightActorTest = LightWorldTest;

TEST_F(LightActorTest, EachLightActorCarriesItsKindOfComponentAsRoot) {
    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>();
    APointLight* Point = World->SpawnActor<APointLight>();
    ASpotLight* Spot = World->SpawnActor<ASpotLight>();
    AGeneratedMeshAreaLight* Area = World->SpawnActor<AGeneratedMeshAreaLight>();
    // One row per light kind, with the component class it is built with and that component's
    // default pitch; the generated-mesh area light is built on a spot light component.
    const struct {
        ALight* Light;
        UClass* ComponentClass;
        float Pitch;
    } Cases[] = {{Sun, UDirectionalLightComponent::StaticClass(), -46.0f},
                 {Point, UPointLightComponent::StaticClass(), 0.0f},
                 {Spot, USpotLightComponent::StaticClass(), -90.0f},
                 {Area, USpotLightComponent::StaticClass(), -90.0f}};
    for (const auto& Case : Cases) {
        ASSERT_NE(Case.Light, nullptr);
        // The trace names the light class, so a failed expectation shows which row it came from.
        SCOPED_TRACE(ToUtf8ForTest(*Case.Light->GetClass()->GetFName().ToString()));
        ULightComponent* Component = Case.Light->LightComponent;
        ASSERT_NE(Component, nullptr);
        EXPECT_EQ(Component->GetClass(), Case.ComponentClass);
        EXPECT_EQ(Component->GetFName(), FName(u"LightComponent0"));
        EXPECT_EQ(Case.Light->RootComponent, Component);
        EXPECT_EQ(Component->Mobility, EComponentMobility::Stationary);
        EXPECT_EQ(Component->RelativeRotation.Pitch, Case.Pitch);
        EXPECT_TRUE(Case.Light->bHidden);
        EXPECT_TRUE(Case.Light->bCollideWhenPlacing);
        // Spawning registered the light with the world's scene.
        EXPECT_NE(Component->SceneProxy, nullptr);
    }
    // Only the directional light's component is scaled, by 2.5 on each axis; spot and area lights
    // differ only in static shadow casting.
    EXPECT_EQ(Sun->LightComponent->RelativeScale3D, FVector(2.5f, 2.5f, 2.5f));
    EXPECT_EQ(Point->PointLightComponent, Point->LightComponent);
    EXPECT_EQ(Spot->SpotLightComponent, Spot->LightComponent);
    EXPECT_TRUE(Spot->LightComponent->CastStaticShadows);
    EXPECT_FALSE(Area->LightComponent->CastStaticShadows);
}

TEST_F(LightActorTest, ScriptFunctionsWorkThroughTheComponent) {
    APointLight* Light = World->SpawnActor<APointLight>();
    ASSERT_NE(Light, nullptr);
    Light->SetBrightness(123.0f);
    EXPECT_EQ(Light->GetBrightness(), 123.0f);
    Light->SetLightColor(FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Light->GetLightColor().Equals(FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)));
    // A stationary light's radius is fixed once registered.
    Light->SetRadius(10.0f);
    // 1000 is the radius the point light had before the call.
    EXPECT_EQ(Light->PointLightComponent->AttenuationRadius, 1000.0f);

    EXPECT_TRUE(Light->IsEnabled());
    // Toggling off takes the light out of the scene, so its proxy is gone. Writing bEnabled
    // directly takes effect only when OnRep_bEnabled applies it and puts the proxy back.
    Light->ToggleEnabled();
    EXPECT_FALSE(Light->IsEnabled());
    EXPECT_EQ(Light->LightComponent->SceneProxy, nullptr);
    Light->bEnabled = true;
    Light->OnRep_bEnabled();
    EXPECT_TRUE(Light->IsEnabled());
    EXPECT_NE(Light->LightComponent->SceneProxy, nullptr);

    // Switching shadows off twice rebuilds the light once.
    Scene.Calls.clear();
    // The second call finds shadows already off, so the recorded scene calls show a single remove
    // and add of LightComponent0.
    Light->SetCastShadows(false);
    Light->SetCastShadows(false);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove LightComponent0", "add LightComponent0"}));
    EXPECT_TRUE(Light->CanBeSwitched());

    // With no LightComponent the getters fall back to zero brightness, opaque black and disabled.
    // The component is put back from PointLightComponent at the end.
    Light->LightComponent = nullptr;
    EXPECT_EQ(Light->GetBrightness(), 0.0f);
    EXPECT_EQ(Light->GetLightColor(), FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Light->IsEnabled());
    // The setter is also run with no component; the test goes on only if that call returns.
    Light->SetBrightness(5.0f);
    Light->LightComponent = Light->PointLightComponent;
}

TEST_F(LightActorTest, AStaticLightLosesItsLightFunctionOnLoad) {
    UMaterialInterface* Material = reinterpret_cast<UMaterialInterface*>(Host);
    // The same load step runs for each mobility. Only the static light has its light function
    // material cleared, and only the static light reports that it cannot be switched.
    for (EComponentMobility::Type Mobility : {EComponentMobility::Static, EComponentMobility::Stationary}) {
        ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>();
        Sun->LightComponent->Mobility = Mobility;
        Sun->LightComponent->LightFunctionMaterial = Material;
        Sun->PostLoad();
        EXPECT_EQ(Sun->LightComponent->LightFunctionMaterial, Mobility == EComponentMobility::Static ? nullptr : Material);
        EXPECT_EQ(Sun->CanBeSwitched(), Mobility != EComponentMobility::Static);
    }
}

TEST_F(LightActorTest, ADestroyedLightStopsAffectingTheWorld) {
    APointLight* Light = World->SpawnActor<APointLight>();
    ULightComponent* Component = Light->LightComponent;
    // Destroyed stops the component affecting the world, marks its precomputed lighting invalid
    // and removes its proxy from the scene.
    Light->Destroyed();
    EXPECT_FALSE(Component->bAffectsWorld);
    EXPECT_FALSE(Component->bPrecomputedLightingIsValid);
    EXPECT_EQ(Component->SceneProxy, nullptr);
}

TEST_F(LightActorTest, LevelBoundsSpanTheActorsScaleAroundItsLocation) {
    ALevelBounds* Bounds = World->SpawnActor<ALevelBounds>();
    ASSERT_NE(Bounds, nullptr);
    UBoxComponent* Box = static_cast<UBoxComponent*>(Bounds->RootComponent);
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->GetFName(), FName(u"BoxComponent0"));
    // An unscaled extent of 0.5 makes the box as large as the actor's scale. So scale 200 × 100 ×
    // 50 around X = 100 spans X from 0 to 200, Y from -50 to 50 and Z from -25 to 25.
    EXPECT_EQ(Box->GetUnscaledBoxExtent(), FVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Box->Mobility, EComponentMobility::Movable);
    EXPECT_FALSE(Bounds->bCanBeDamaged);
    EXPECT_TRUE(Bounds->bAutoUpdateBounds);

    Box->SetWorldLocation(FVector(100.0f, 0.0f, 0.0f));
    Box->SetRelativeScale3D(FVector(200.0f, 100.0f, 50.0f));
    const FBox Extent = Bounds->ComputeComponentsBoundingBox();
    EXPECT_TRUE(Extent.IsValid);
    EXPECT_EQ(Extent.Min, FVector(0.0f, -50.0f, -25.0f));
    EXPECT_EQ(Extent.Max, FVector(200.0f, 50.0f, 25.0f));

    // Loading registers the actor as its level's bounds actor.
    Bounds->PostLoad();
    EXPECT_EQ(Bounds->GetLevel()->LevelBoundsActor.Get(), Bounds);
}

} // namespace

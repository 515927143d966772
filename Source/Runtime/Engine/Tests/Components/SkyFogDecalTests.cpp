// The sky light's capture queue and proxy, the height fog's presence in the scene and the
// decal's record and life span.
#include "../Rendering/LightTestScene.h"

#include "Actors/SkyLight.h"
#include "Components/DecalComponent.h"
#include "Components/ExponentialHeightFogComponent.h"
#include "Components/SkyLightComponent.h"
#include "Tick/TimerManager.h"

#include <cmath>

namespace {

using SkyFogDecalTest = LightWorldTest;

// The capture queue is static and outlives each test, so it is emptied first.
TEST_F(SkyFogDecalTest, ASkyLightIsCapturedOnceBeforeItJoinsTheScene) {
    USkyLightComponent::PendingSkyCaptures.Empty();
    ASkyLight* Actor = World->SpawnActor<ASkyLight>();
    ASSERT_NE(Actor, nullptr);
    USkyLightComponent* Sky = Actor->LightComponent;
    ASSERT_NE(Sky, nullptr);
    EXPECT_EQ(Actor->RootComponent, Sky);
    EXPECT_EQ(Sky->Mobility, EComponentMobility::Stationary);
    // Queued at construction; no texture yet, so no proxy.
    EXPECT_TRUE(USkyLightComponent::PendingSkyCaptures.Contains(Sky));
    EXPECT_EQ(Sky->RenderProxy, nullptr);

    // Processing drains the queue, marks the light captured and creates the proxy from the
    // captured texture; the scene logs exactly one capture.
    USkyLightComponent::ProcessPendingSkyCaptures(World);
    EXPECT_TRUE(Sky->bHasCaptured);
    EXPECT_FALSE(Sky->bNeedsCapture);
    EXPECT_TRUE(USkyLightComponent::PendingSkyCaptures.IsEmpty());
    ASSERT_NE(Sky->RenderProxy, nullptr);
    EXPECT_EQ(Sky->RenderProxy->CapturedTexture, Sky->CapturedSkyTexture);
    EXPECT_EQ(std::count(Scene.Calls.begin(), Scene.Calls.end(), "capture sky"), 1);

    // Colour reaches the proxy once; a NaN is no change.
    Sky->SetIntensity(3.0f);
    // A NaN intensity is rejected and the 3 is kept.
    Sky->SetIntensity(std::nanf(""));
    EXPECT_EQ(Sky->Intensity, 3.0f);
    // All four channels of the proxy colour, alpha included, read 3.
    EXPECT_TRUE(Sky->RenderProxy->LightColor.Equals(FLinearColor(3.0f, 3.0f, 3.0f, 3.0f)));

    // Shown again after a capture: no new capture.
    Sky->SetVisibility(false);
    // Toggling visibility on a light that has already captured does not queue it again.
    Sky->SetVisibility(true);
    EXPECT_TRUE(USkyLightComponent::PendingSkyCaptures.IsEmpty());
}

TEST_F(SkyFogDecalTest, ASpecifiedCubemapSkyWithoutCubemapLeavesTheQueueUncaptured) {
    USkyLightComponent::PendingSkyCaptures.Empty();
    USkyLightComponent* Sky = NewObject<USkyLightComponent>(Host);
    Sky->SourceType = SLS_SpecifiedCubemap;
    Sky->RegisterComponentWithWorld(World);
    // Processing still removes the light from the queue, but without a cubemap there is no capture
    // and no proxy.
    USkyLightComponent::ProcessPendingSkyCaptures(World);
    EXPECT_FALSE(Sky->bHasCaptured);
    EXPECT_TRUE(USkyLightComponent::PendingSkyCaptures.IsEmpty());
    EXPECT_EQ(Sky->RenderProxy, nullptr);
}

TEST_F(SkyFogDecalTest, FogShowsOnlyWithDensityAndOpacityAndFollowsItsHeight) {
    UExponentialHeightFogComponent* Fog = NewObject<UExponentialHeightFogComponent>(Host);
    Fog->FogDensity = 0.0f;
    Fog->SetWorldLocation(FVector(0.0f, 0.0f, 250.0f));
    Fog->RegisterComponentWithWorld(World);
    // At zero density the fog is not added to the scene when it registers.
    EXPECT_TRUE(Scene.Calls.empty());

    Fog->SetFogDensity(0.05f);
    // Each change is a remove followed by an add, and the logged height is the component's world
    // Z.
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove fog", "add fog at 250"}));
    Scene.Calls.clear();
    // Setting the same density again sends nothing to the scene.
    Fog->SetFogDensity(0.05f);
    EXPECT_TRUE(Scene.Calls.empty());

    Fog->SetWorldLocation(FVector(0.0f, 0.0f, 400.0f));
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove fog", "add fog at 400"}));
    Scene.Calls.clear();
    Fog->SetFogMaxOpacity(0.0f);
    // Zero opacity hides the fog just as zero density does, so only the remove is logged.
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove fog"}));
    Fog->UnregisterComponentWorld();
}

TEST_F(SkyFogDecalTest, ADecalKeepsASceneRecordAndEndsWithItsLifeSpan) {
    UDecalComponent* Decal = NewObject<UDecalComponent>(Host);
    Decal->RegisterComponentWithWorld(World);
    ASSERT_NE(Decal->SceneProxy, nullptr);
    Scene.Calls.clear();
    // The same sort order still rebuilds the record.
    Decal->SetSortOrder(Decal->SortOrder);
    EXPECT_EQ(Scene.Calls, (std::vector<std::string>{"remove decal", "add decal"}));
    Decal->SetSortOrder(4);
    EXPECT_EQ(Decal->SceneProxy->SortOrder, 4);

    // A cancelled life span leaves the decal; a pending one ends it.
    Decal->SetLifeSpan(0.5f);
    // A life span of 0 cancels the pending 0.5, so the 1-second tick leaves the decal alive.
    Decal->SetLifeSpan(0.0f);
    World->GetTimerManager().Tick(1.0f);
    EXPECT_FALSE(Decal->IsPendingKill());
    Decal->SetLifeSpan(0.5f);
    // The tick passes 0.5 seconds, so the decal is killed and its scene proxy is dropped.
    World->GetTimerManager().Tick(1.0f);
    EXPECT_TRUE(Decal->IsPendingKill());
    EXPECT_EQ(Decal->SceneProxy, nullptr);
}

} // namespace

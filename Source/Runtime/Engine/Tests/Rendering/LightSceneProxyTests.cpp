// The light proxies: what they copy from their component, and the directional light's cascade
// splits, their fades and bounds under the shadow console variables.
#include "LightTestScene.h"

#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "HAL/ConsoleManager.h"
#include "RHIDefinitions.h"

// Tests light scene proxies built from components registered in the LightWorldTest world, whose
// scene creates and keeps the proxies. A fixture helper makes a movable sun with a chosen shadow
// distance, cascade count and distribution exponent, registers it, and returns the proxy the scene
// stored on it. The tests trace the exponential split fractions and how r.Shadow.DistanceScale and
// r.Shadow.CSM.TransitionScale move radii and fade regions. They also cover when far and
// unbuilt-lighting cascades appear, one cascade's bounding sphere and planes, and what a point
// light proxy copies and returns. FScopedLightVariable sets a console variable for one scope and
// restores it afterwards.
extern int32 GAllowPointLightCubemapShadows;

namespace {

// Sets a console variable for one test and puts the old value back.
class FScopedLightVariable {
public:
    // A missing name leaves Variable null and the guard inactive; callers assert on Variable to
    // catch that case.
    FScopedLightVariable(const TCHAR* Name, const TCHAR* Value) : Variable(FConsoleManager::Get().FindConsoleVariable(Name)) {
        if (!Variable) return;
        // The old value is saved as a string so that a variable of any kind can be put back as it
        // was.
        OldValue = Variable->GetString();
        Variable->Set(Value, EConsoleSetBy::Console);
    }
    ~FScopedLightVariable() {
        // Runs at scope exit, so the value is restored even when an assertion ends the test early.
        if (Variable) Variable->Set(*OldValue, EConsoleSetBy::Console);
    }
    IConsoleVariable* Variable;
    FString OldValue;
};

class LightSceneProxyTest : public LightWorldTest {
protected:
    // A movable sun with the given shadow distance and cascades, and its proxy.
    FDirectionalLightSceneProxy* MakeSun(float Distance, int32 Cascades, float Exponent = 3.0f) {
        // Created unregistered so the shadow fields below are already in place when registration
        // builds the proxy from them.
        Sun = MakeLight<UDirectionalLightComponent>(u"Sun", EComponentMobility::Movable, false);
        Sun->DynamicShadowDistanceMovableLight = Distance;
        Sun->DynamicShadowCascades = Cascades;
        Sun->CascadeDistributionExponent = Exponent;
        // Registration reaches the test scene's AddLight, which creates the proxy and stores it in
        // SceneProxy.
        Sun->RegisterComponentWithWorld(World);
        return static_cast<FDirectionalLightSceneProxy*>(Sun->SceneProxy);
    }
    UDirectionalLightComponent* Sun = nullptr;
    // The view the split queries are asked about; each test fills only the fields it needs.
    FLightShadowView View;
};

TEST_F(LightSceneProxyTest, SplitFractionsFollowTheExponentialDistribution) {
    // Worked example with exponent 3 over 3 cascades: the weights 1, 3 and 9 sum to 13. Split 1 is
    // at 1/13, split 2 at (1+3)/13, and split 0 at 0. Any index at or past the cascade count gives
    // 1.
    EXPECT_FLOAT_EQ(ComputeAccumulatedShadowSplitFraction(3.0f, 0, 3), 0.0f);
    EXPECT_FLOAT_EQ(ComputeAccumulatedShadowSplitFraction(3.0f, 1, 3), 1.0f / 13.0f);
    EXPECT_FLOAT_EQ(ComputeAccumulatedShadowSplitFraction(3.0f, 2, 3), 4.0f / 13.0f);
    EXPECT_FLOAT_EQ(ComputeAccumulatedShadowSplitFraction(3.0f, 3, 3), 1.0f);
    EXPECT_FLOAT_EQ(ComputeAccumulatedShadowSplitFraction(3.0f, 5, 3), 1.0f);
}

TEST_F(LightSceneProxyTest, NearSplitsRunFromTheNearPlaneToTheShadowRadius) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3);
    ASSERT_NE(Proxy, nullptr);
    View.NearClippingDistance = 10.0f;
    EXPECT_EQ(Proxy->GetNumShadowCascades(10, true), 3);
    EXPECT_EQ(Proxy->GetNumViewDependentWholeSceneShadows(View, true), 3);
    // Each split is near plus (radius minus near) times its fraction. With near 10 and radius
    // 20000 the span is 19990, so split 1 is about 1547.69 and split 2 about 6160.77.
    const float Expected[] = {10.0f, 10.0f + 19990.0f / 13.0f, 10.0f + 19990.0f * 4.0f / 13.0f, 20000.0f};
    for (int32 Split = 0; Split < 4; ++Split) {
        EXPECT_NEAR(Proxy->GetSplitDistance(View, Split, true, false), Expected[Split], 0.01f) << "split " << Split;
    }
    // The view's limit caps the cascades.
    View.MaxShadowCascades = 2;
    // A view limit of 2 cuts the sun's 3 cascades to 2.
    EXPECT_EQ(Proxy->GetNumViewDependentWholeSceneShadows(View, true), 2);
}

TEST_F(LightSceneProxyTest, DistanceScaleIsClampedToATenthAndTwice) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3);
    const struct {
        const TCHAR* Scale;
        float Radius;
    } Cases[] = {{u"1", 20000.0f}, {u"5", 40000.0f}, {u"0", 2000.0f}, {u"0.5", 10000.0f}};
    for (const auto& Case : Cases) {
        FScopedLightVariable Scale(u"r.Shadow.DistanceScale", Case.Scale);
        ASSERT_NE(Scale.Variable, nullptr);
        EXPECT_FLOAT_EQ(Proxy->GetEffectiveWholeSceneDynamicShadowRadius(true), Case.Radius);
        // With three cascades, split index 3 is the far end and lands on the scaled radius.
        EXPECT_NEAR(Proxy->GetSplitDistance(View, 3, true, false), Case.Radius, 0.01f);
    }
}

TEST_F(LightSceneProxyTest, UnbuiltLightingUsesThePreviewCascadesAndAFixedExponent) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3, 2.0f);
    View.NearClippingDistance = 0.0f;
    // With unbuilt lighting the sun's own 3 cascades and exponent 2 are replaced by 4 cascades and
    // a fixed exponent. Exponent 4 gives weights 1, 4, 16 and 64, which sum to 85, over a 200000
    // radius.
    EXPECT_EQ(Proxy->GetNumShadowCascades(10, false), 4);
    EXPECT_FLOAT_EQ(Proxy->GetEffectiveWholeSceneDynamicShadowRadius(false), 200000.0f);
    // Exponent 4 over four cascades: the first split at 1 / 85 of the radius.
    EXPECT_NEAR(Proxy->GetSplitDistance(View, 1, false, false), 200000.0f / 85.0f, 0.05f);
}

TEST_F(LightSceneProxyTest, AMovableSunWithoutShadowDistanceHasNoCascades) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(0.0f, 3);
    // A shadow distance of 0 on a movable sun gives no dynamic cascades, and no ray-traced cascade
    // is made either.
    EXPECT_EQ(Proxy->GetNumShadowCascades(10, true), 0);
    EXPECT_EQ(Proxy->GetNumViewDependentWholeSceneShadows(View, true), 0);
    EXPECT_FALSE(Proxy->ShouldCreateRayTracedCascade(ERHIFeatureLevel::SM5, true));
}

TEST_F(LightSceneProxyTest, FarCascadesNeedAFarDistanceWellBeyondTheShadowRadius) {
    struct {
        float FarDistance;
        int32 ExpectedFarCount;
    } Cases[] = {{20100.0f, 0}, {20101.0f, 2}};
    for (const auto& Case : Cases) {
        Sun = MakeLight<UDirectionalLightComponent>(nullptr, EComponentMobility::Movable, false);
        Sun->FarShadowCascadeCount = 2;
        Sun->FarShadowDistance = Case.FarDistance;
        // This proxy is built directly on the stack, so the test scene never holds it, and it ends
        // with each loop pass.
        FDirectionalLightSceneProxy Proxy(*Sun);
        EXPECT_EQ(Proxy.FarShadowCascadeCount, Case.ExpectedFarCount) << Case.FarDistance;
        // The total is the 3 near cascades plus whatever far cascades survived.
        EXPECT_EQ(Proxy.GetNumViewDependentWholeSceneShadows(View, true), 3 + Case.ExpectedFarCount);
    }
}

TEST_F(LightSceneProxyTest, CascadesFadeIntoTheNextExceptTheLast) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3);
    const float Split1 = Proxy->GetSplitDistance(View, 1, true, false);
    const float Split2 = Proxy->GetSplitDistance(View, 2, true, false);
    const struct {
        const TCHAR* TransitionScale;
        float Scale;
    } Cases[] = {{u"1", 0.1f}, {u"-1", 0.0f}, {u"3", 0.2f}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(Case.TransitionScale));
        FScopedLightVariable Transition(u"r.Shadow.CSM.TransitionScale", Case.TransitionScale);
        ASSERT_NE(Transition.Variable, nullptr);
        FShadowCascadeSettings First;
        // Cascade 0 starts at the near plane with no near fade. Its far bound reaches past split 1
        // by its fade region; for example, a scale of 1 gives 0.1 × (Split1 − 10).
        Proxy->GetShadowSplitBounds(View, 0, true, &First);
        EXPECT_FLOAT_EQ(First.SplitNear, 10.0f);
        EXPECT_FLOAT_EQ(First.SplitNearFadeRegion, 0.0f);
        EXPECT_NEAR(First.SplitFarFadeRegion, (Split1 - 10.0f) * Case.Scale, 0.01f);
        EXPECT_NEAR(First.SplitFar, Split1 + (Split1 - 10.0f) * Case.Scale, 0.01f);
        // The fade plane sits at the unextended split distance, where blending into the next
        // cascade begins.
        EXPECT_FLOAT_EQ(First.FadePlaneOffset, Split1);

        FShadowCascadeSettings Last;
        Proxy->GetShadowSplitBounds(View, 2, true, &Last);
        EXPECT_FLOAT_EQ(Last.SplitFar, 20000.0f);
        // The last cascade has nothing to fade into, so it ends exactly at the radius with a fade
        // plane length of 0. It still fades in from cascade 1 over (Split2 − Split1) × scale.
        EXPECT_FLOAT_EQ(Last.FadePlaneLength, 0.0f);
        EXPECT_NEAR(Last.SplitNearFadeRegion, (Split2 - Split1) * Case.Scale, 0.01f);
    }
}

TEST_F(LightSceneProxyTest, ASplitsSphereAndCullingVolumeHoldItsSlice) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3);
    Sun->SetWorldRotation(FRotator(-45.0f, 30.0f, 0.0f));
    Proxy = static_cast<FDirectionalLightSceneProxy*>(Sun->SceneProxy);
    // A 90-degree view along +X from (0, 0, 100).
    View.Origin = FVector(0.0f, 0.0f, 100.0f);
    // Zeroing M[3][3] gives the matrix a perspective rather than orthographic form.
    View.Projection.M[3][3] = 0.0f;
    FWholeSceneShadowSetup Setup;
    // Cascade 1 is the middle of the sun's three cascades.
    ASSERT_TRUE(Proxy->GetViewDependentWholeSceneShadowSetup(View, 1, true, Setup));
    const FShadowCascadeSettings& Settings = Setup.CascadeSettings;
    EXPECT_EQ(Setup.CascadeIndex, 1);
    EXPECT_FALSE(Setup.bFarShadowCascade);
    EXPECT_FALSE(Setup.bRayTracedDistanceField);
    ASSERT_FALSE(Settings.ShadowBoundsPlanes.IsEmpty());

    // PreShadowTranslation is the negated centre of the bounding sphere, so negating it gives the
    // centre in world space.
    const FVector Centre = -Setup.PreShadowTranslation;
    const float Radius = Setup.SubjectBounds.SphereRadius;
    EXPECT_FLOAT_EQ(Setup.Scales.Y, 1.0f / Radius);
    for (float Distance : {Settings.SplitNear, Settings.SplitFar}) {
        for (float Side : {-1.0f, 1.0f}) {
            for (float Height : {-1.0f, 1.0f}) {
                // tan(45 degrees) = 1: the slice is as wide and as high as it is deep.
                const FVector Corner = View.Origin + FVector(Distance, Side * Distance, Height * Distance);
                // All eight corners of the slice, at SplitNear and SplitFar, must lie inside the
                // sphere, with 0.01% slack for float error.
                EXPECT_LE(FVector::Dist(Corner, Centre), Radius * 1.0001f);
                // Each corner must be on the inner side of every bounds plane, within a tolerance
                // of 1% of its distance.
                for (const FPlane& Plane : Settings.ShadowBoundsPlanes) EXPECT_LE(Plane.PlaneDot(Corner), 0.01f * Distance);
            }
        }
    }
    // What lies between the slice and the light can cast into it; what lies beyond cannot.
    const FVector Middle = View.Origin + FVector((Settings.SplitNear + Settings.SplitFar) * 0.5f, 0.0f, 0.0f);
    // A point counts as inside when no plane has it on its positive side.
    auto IsInside = [&Settings](const FVector& Point) {
        for (const FPlane& Plane : Settings.ShadowBoundsPlanes) {
            if (Plane.PlaneDot(Point) > 0.0f) return false;
        }
        return true;
    };
    // Stepping against the light direction moves toward the light, where casters can still shadow
    // the slice; stepping along it moves past the slice and leaves the volume.
    EXPECT_TRUE(IsInside(Middle - Sun->GetDirection() * 50000.0f));
    EXPECT_FALSE(IsInside(Middle + Sun->GetDirection() * 50000.0f));
}

TEST_F(LightSceneProxyTest, DistanceFadeEndsAtTheShadowRadius) {
    FDirectionalLightSceneProxy* Proxy = MakeSun(20000.0f, 3);
    float Start = 0.0f;
    float InvLength = 0.0f;
    Proxy->GetDistanceFadeParameters(ERHIFeatureLevel::SM5, true, Start, InvLength);
    // Worked example: a radius of 20000 and a fade start of 18000 give a fade length of 2000,
    // returned as its inverse 0.0005.
    EXPECT_FLOAT_EQ(Start, 18000.0f);
    EXPECT_FLOAT_EQ(InvLength, 1.0f / 2000.0f);
}

TEST_F(LightSceneProxyTest, ProxiesCopyTheirComponentsState) {
    UPointLightComponent* Lamp = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Stationary, false);
    Lamp->Intensity = 4.0f;
    Lamp->LightColor = FColor(255, 0, 0, 255);
    Lamp->CastStaticShadows = false;
    Lamp->SetWorldLocation(FVector(10.0f, 20.0f, 30.0f));
    Lamp->RegisterComponentWithWorld(World);
    const FPointLightSceneProxy* Proxy = static_cast<const FPointLightSceneProxy*>(Lamp->SceneProxy);
    ASSERT_NE(Proxy, nullptr);
    // Intensity 4 scales every channel of the linear colour, alpha included: (1, 0, 0, 1) × 4.
    EXPECT_TRUE(Proxy->Color.Equals(FLinearColor(4.0f, 0.0f, 0.0f, 4.0f)));
    EXPECT_EQ(Proxy->LightType, LightType_Point);
    // Exact match: any extra or missing flag fails.
    EXPECT_EQ(Proxy->Flags, FLightSceneProxy::Flag_StaticShadowing | FLightSceneProxy::Flag_CastDynamicShadow |
                                FLightSceneProxy::Flag_AffectTranslucentLighting);
    EXPECT_TRUE(Proxy->ShouldCreatePerObjectShadowsForDynamicObjects());
    // ComponentName holds the owning actor's name, not the light's own name "Lamp".
    EXPECT_EQ(Proxy->ComponentName, Host->GetFName());

    FLightSceneProxy::FParameters Parameters;
    Proxy->GetParameters(Parameters);
    // W is the inverse radius: the radius of 1000, also seen in the shadow setup below, gives
    // 0.001.
    EXPECT_EQ(Parameters.PositionAndInvRadius, FVector4(10.0f, 20.0f, 30.0f, 1.0f / 1000.0f));
    EXPECT_EQ(Parameters.SpotAngles.X, -2.0f);
}

TEST_F(LightSceneProxyTest, PointLightCubeShadowsNeedSM4AndTheSwitch) {
    UPointLightComponent* Lamp = MakeLight<UPointLightComponent>(u"Lamp", EComponentMobility::Movable);
    const FLightSceneProxy* Proxy = Lamp->SceneProxy;
    TArray<FWholeSceneShadowSetup> Setups;
    // The ES3_1 feature level gets no cube shadow.
    EXPECT_FALSE(Proxy->GetWholeSceneShadowSetup(ERHIFeatureLevel::ES3_1, Setups));
    const int32 Saved = GAllowPointLightCubemapShadows;
    GAllowPointLightCubemapShadows = 0;
    // With the switch off, SM5 is refused as well.
    EXPECT_FALSE(Proxy->GetWholeSceneShadowSetup(ERHIFeatureLevel::SM5, Setups));
    // Restored before the ASSERTs below, which could end the test and would otherwise leave the
    // global changed.
    GAllowPointLightCubemapShadows = Saved;
    ASSERT_TRUE(Proxy->GetWholeSceneShadowSetup(ERHIFeatureLevel::SM5, Setups));
    ASSERT_EQ(Setups.Num(), 1);
    // One setup covers all six cube faces in a single pass.
    EXPECT_TRUE(Setups[0].bOnePassPointLightShadow);
    EXPECT_EQ(Setups[0].MaxDistanceToCastInLightW, 1000.0f);
    // The cast distance and the sphere radius both equal the light's radius of 1000.
    EXPECT_EQ(Setups[0].SubjectBounds.SphereRadius, 1000.0f);
}

} // namespace

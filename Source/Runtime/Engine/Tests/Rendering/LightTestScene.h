// A render scene that keeps the light proxies it is given and notes every call, and a game world
// that uses it, for the tests of lights and their proxies.
#pragma once

#include "../../../Core/Tests/StringTestPrinters.h"
#include "../Engine/EngineTestFixture.h"

#include "Actors/Actor.h"
#include "Components/DecalComponent.h"
#include "Components/ExponentialHeightFogComponent.h"
#include "Components/LightComponent.h"
#include "Components/ReflectionCaptureComponent.h"
#include "Misc/CoreGlobals.h"
#include "Rendering/LightSceneProxy.h"
#include "Rendering/SceneInterface.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectHash.h"

#include <set>
#include <string>
#include <vector>

// Provides a render scene that builds and owns light proxies and logs each call as text, plus a
// fixture that connects it to a fresh game world. AddLight creates a light's proxy, places it with
// the light's unscaled transform and stores it on the component. RemoveLight deletes that proxy,
// and the destructor deletes any proxies still held. Fog, decal, capture and sky calls only append
// to Calls, except that decals gain or lose a proxy and batch-allocated captures are marked
// captured. LightWorldTest's TearDown unregisters its world's lights before detaching the scene
// and collecting garbage.
class FLightTestScene : public FSceneInterface {
public:
    UWorld* GetWorld() const override { return World; }
    // Every proxy AddLight made that RemoveLight has not yet deleted; the set lets the destructor
    // free each one exactly once.
    std::set<FLightSceneProxy*> LiveProxies;
    int32 GetFeatureLevel() const override { return 3; }

    // Proxies still held when the scene ends (lights never removed) go with it.
    ~FLightTestScene() override {
        for (FLightSceneProxy* Proxy : LiveProxies) delete Proxy;
    }
    void AddLight(ULightComponent* Light) override {
        Note("add", Light);
        FLightSceneProxy* Proxy = Light->CreateSceneProxy();
        // A light that returns no proxy is still logged, but it is not tracked and its SceneProxy
        // is left as it was.
        if (!Proxy) return;
        LiveProxies.insert(Proxy);
        // The proxy is placed before it is stored on the component.
        Proxy->SetTransform(LightToWorldOf(*Light), Light->GetPosition());
        Light->SceneProxy = Proxy;
    }
    void RemoveLight(ULightComponent* Light) override {
        Note("remove", Light);
        // Erasing a null or unknown pointer changes nothing and deleting null does nothing, so
        // removing a light without a proxy only logs the call.
        LiveProxies.erase(Light->SceneProxy);
        delete Light->SceneProxy;
        Light->SceneProxy = nullptr;
    }
    void UpdateLightTransform(ULightComponent* Light) override {
        Note("transform", Light);
        // Lights without a proxy are only logged.
        if (Light->SceneProxy) Light->SceneProxy->SetTransform(LightToWorldOf(*Light), Light->GetPosition());
    }
    void UpdateLightColorAndBrightness(ULightComponent* Light) override {
        Note("color", Light);
        if (!Light->SceneProxy) return;
        // Copies both the colour and the indirect lighting scale from the component.
        Light->SceneProxy->SetColor(Light->GetSceneProxyColor());
        Light->SceneProxy->IndirectLightingScale = Light->IndirectLightingIntensity;
    }
    void AddExponentialHeightFog(UExponentialHeightFogComponent* Fog) override {
        // The fog height is truncated to an int for the log, so 150.7 is logged as "add fog at
        // 150".
        Calls.push_back("add fog at " + std::to_string(int(Fog->GetFogHeight())));
    }
    void RemoveExponentialHeightFog(UExponentialHeightFogComponent*) override { Calls.push_back("remove fog"); }
    void AddDecal(UDecalComponent* Decal) override {
        Calls.push_back("add decal");
        // A proxy is created only when the decal has none, so a second add keeps the first proxy.
        if (!Decal->SceneProxy) Decal->SceneProxy = Decal->CreateSceneProxy();
    }
    void RemoveDecal(UDecalComponent* Decal) override {
        Calls.push_back("remove decal");
        // Decal proxies are owned here as well and deleted on removal.
        delete Decal->SceneProxy;
        Decal->SceneProxy = nullptr;
    }
    void UpdateDecalTransform(UDecalComponent*) override { Calls.push_back("decal transform"); }
    void AddReflectionCapture(UReflectionCaptureComponent*) override { Calls.push_back("add capture"); }
    void RemoveReflectionCapture(UReflectionCaptureComponent*) override { Calls.push_back("remove capture"); }
    void UpdateReflectionCaptureTransform(UReflectionCaptureComponent*) override { Calls.push_back("capture transform"); }
    void AllocateReflectionCaptures(const TArray<UReflectionCaptureComponent*>& Captures) override {
        for (UReflectionCaptureComponent* Capture : Captures) {
            Calls.push_back("captured " + ToUtf8ForTest(*Capture->GetFName().ToString()));
            // Clearing the flag records that the capture was made.
            Capture->bNeedsCapture = false;
        }
    }
    void SetSkyLight(FSkyLightRenderProxy*) override { Calls.push_back("set sky"); }
    void DisableSkyLight(FSkyLightRenderProxy*) override { Calls.push_back("disable sky"); }
    void UpdateSkyCaptureContents(USkyLightComponent*) override { Calls.push_back("capture sky"); }
    void UpdateSceneCaptureContents(USceneCaptureComponent2D*) override { Calls.push_back("capture 2d"); }
    void UpdateSceneCaptureContents(USceneCaptureComponentCube*) override { Calls.push_back("capture cube"); }

    UWorld* World = nullptr;
    // A log in call order, holding entries such as "add Sun" or "remove capture", for tests to
    // compare against.
    std::vector<std::string> Calls;

private:
    // What a scene places a light with: its transform without scale.
    static FMatrix LightToWorldOf(const ULightComponent& Light) {
        const FTransform& Transform = Light.GetComponentTransform();
        // The transform is rebuilt from rotation and translation only, so a scaled component still
        // gives a unit-scale matrix.
        return FTransform(Transform.GetRotation(), Transform.GetTranslation()).ToMatrixWithScale();
    }
    void Note(const char* What, const ULightComponent* Light) {
        Calls.push_back(std::string(What) + " " + ToUtf8ForTest(*Light->GetFName().ToString()));
    }
};

class LightWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object system has to be running before the world can be created.
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Scene.World = World;
        // Pointing the world at this scene makes component registration reach its methods.
        World->Scene = &Scene;
        Host = World->SpawnActor<AActor>();
        ASSERT_NE(Host, nullptr);
    }
    void TearDown() override {
        // Proxies go with their lights (those of spawned light actors too); the scene goes
        // before the world it served.
        TArray<UObject*> Lights;
        CollectObjectsOfClass(ULightComponent::StaticClass(), Lights);
        for (UObject* Object : Lights) {
            ULightComponent* Light = static_cast<ULightComponent*>(Object);
            // Only registered lights of this world are unregistered, which frees their proxies
            // through RemoveLight; lights of other worlds are left alone.
            if (Light->IsRegistered() && Light->GetWorld() == World) Light->UnregisterComponentWorld();
        }
        // Detached first, so the world collected below keeps no pointer to a scene that ends with
        // the fixture.
        World->Scene = nullptr;
        // Unrooting allows the collection below to free the world.
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // A light of class T owned by the host actor (named Name when given), registered with the
    // world unless told not to.
    template <typename T>
    T* MakeLight(const char16_t* Name, EComponentMobility::Type Mobility, bool bRegister = true) {
        // Both factories take the host actor as the outer object; a null Name gets a generated
        // name.
        T* Light = Name ? NewNamedObject<T>(Host, FName(Name)) : NewObject<T>(Host);
        Light->Mobility = Mobility;
        Made.push_back(Light);
        // When bRegister is false no proxy exists until the test registers the light itself.
        if (bRegister) Light->RegisterComponentWithWorld(World);
        return Light;
    }

    FLightTestScene Scene;
    UWorld* World = nullptr;
    AActor* Host = nullptr;
    std::vector<ULightComponent*> Made;
};

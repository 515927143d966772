#include "Engine/ScalabilitySink.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/VovirSceneViewport.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/App.h"
#include "Misc/Parse.h"
#include "RenderingThread.h"
#include "UObject/UObjectHash.h"

#include <algorithm>

FSystemResolutionRecord GSystemResolution;

namespace ScalabilitySinkDetail {

FCachedScalabilitySettings GCachedSettings;
FDelegateHandle GSinkHandle;
float GLastMipMapLODBias = 0.0f;
int32 GLastMaxAnisotropy = 0;
bool GTextureSamplingSeen = false;

// The variables the sink reads, looked up once per process: they are registered before main and
// never go away. A missing one (a trimmed build) reads as unknown.
struct FSinkVariables {
    IConsoleVariable* DetailMode;
    IConsoleVariable* MaterialQuality;
    IConsoleVariable* MaxAnisotropy;
    IConsoleVariable* ShadowResolution;
    IConsoleVariable* ViewDistance;
    IConsoleVariable* NearBlur;
    IConsoleVariable* SimpleLighting;
    IConsoleVariable* MipMapBias;
    IConsoleVariable* SetRes;
};
const FSinkVariables& Variables() {
    static const FSinkVariables Found = [] {
        FConsoleManager& Manager = FConsoleManager::Get();
        return FSinkVariables{Manager.FindConsoleVariable(u"r.DetailMode"), Manager.FindConsoleVariable(u"r.MaterialQualityLevel"),
                              Manager.FindConsoleVariable(u"r.MaxAnisotropy"), Manager.FindConsoleVariable(u"r.Shadow.MaxResolution"),
                              Manager.FindConsoleVariable(u"r.ViewDistanceScale"),
                              Manager.FindConsoleVariable(u"r.DepthOfFieldNearBlurSizeThreshold"),
                              Manager.FindConsoleVariable(u"r.SimpleDynamicLighting"), Manager.FindConsoleVariable(u"r.MipMapLODBias"),
                              Manager.FindConsoleVariable(u"r.SetRes")};
    }();
    return Found;
}

int32 IntOf(IConsoleVariable* Variable) { return Variable ? Variable->GetInt() : -1; }
float FloatOf(IConsoleVariable* Variable) { return Variable ? Variable->GetFloat() : -1.0f; }

FCachedScalabilitySettings ReadScalabilitySettings() {
    FCachedScalabilitySettings Settings;
    Settings.DetailMode = IntOf(Variables().DetailMode);
    Settings.MaterialQualityLevel = std::clamp(IntOf(Variables().MaterialQuality), 0, 1);
    Settings.MaxAnisotropy = IntOf(Variables().MaxAnisotropy);
    Settings.MaxShadowResolution = IntOf(Variables().ShadowResolution);
    Settings.ViewDistanceScale = std::clamp(FloatOf(Variables().ViewDistance), 0.0f, 1.0f);
    Settings.ViewDistanceScaleSquared = Settings.ViewDistanceScale * Settings.ViewDistanceScale;
    Settings.DepthOfFieldNearBlurSizeThreshold = FloatOf(Variables().NearBlur);
    Settings.SimpleDynamicLighting = std::clamp(IntOf(Variables().SimpleLighting), 0, 1);
    return Settings;
}

void StoreSettings(const FCachedScalabilitySettings& Settings) {
    GCachedSettings = Settings;
    GCachedSettings.bValid = true;
}

// Materials have no shader maps of their own yet: when they do, every material and material
// instance caches its shaders for QualityLevel here, inside the re-registration.
void RecompileMaterialsForQuality(int32 QualityLevel) { (void)QualityLevel; }

// Textures and materials keep no render resources of their own yet: when they do, every 2D
// texture (class defaults excluded) updates its resource and then every material interface its
// render state, so that samplers pick up the new bias and anisotropy.
void RefreshTextureSamplers() {}

// Skeletal meshes keep no CPU copies of their buffers yet; "r.FreeSkeletalMeshBuffers" releases
// them here once they do.
void ApplySkeletalMeshBufferSetting() {}

} // namespace ScalabilitySinkDetail

using namespace ScalabilitySinkDetail;

const FCachedScalabilitySettings& GetCachedScalabilitySettings() { return GCachedSettings; }

EScalabilityChange ApplyScalabilitySettings() {
    const FCachedScalabilitySettings New = ReadScalabilitySettings();
    if (!GCachedSettings.bValid) {
        StoreSettings(New);
        return EScalabilityChange::Stored;
    }
    const bool bMaterialQualityChanged = New.MaterialQualityLevel != GCachedSettings.MaterialQualityLevel;
    if (New.DetailMode == GCachedSettings.DetailMode && New.SimpleDynamicLighting == GCachedSettings.SimpleDynamicLighting &&
        !bMaterialQualityChanged) {
        StoreSettings(New);
        return EScalabilityChange::Stored;
    }
    // Render state is rebuilt from the new values, so nothing may still draw with the old ones.
    FlushRenderingCommands();
    StoreSettings(New);
    // Every registered component leaves its world and comes back; the components register again
    // only after the materials were recompiled, so their render state sees the new shaders.
    TArray<UObject*> Objects;
    CollectObjectsOfClass(UActorComponent::StaticClass(), Objects, true, RF_ClassDefaultObject);
    TArray<TPair<UActorComponent*, UWorld*>> Reregistered;
    for (UObject* Object : Objects) {
        UActorComponent* Component = static_cast<UActorComponent*>(Object);
        UWorld* World = Component->GetWorld();
        if (!Component->IsRegistered() || !World || Component->IsPendingKill()) continue;
        Component->ExecuteUnregisterEvents();
        Reregistered.Add({Component, World});
    }
    if (bMaterialQualityChanged) RecompileMaterialsForQuality(New.MaterialQualityLevel);
    for (const TPair<UActorComponent*, UWorld*>& Entry : Reregistered) Entry.Key->ExecuteRegisterEvents();
    return bMaterialQualityChanged ? EScalabilityChange::MaterialsRecompiled : EScalabilityChange::ComponentsReregistered;
}

bool ApplySystemResolution() {
    IConsoleVariable* const Variable = Variables().SetRes;
    if (!Variable) return false;
    uint32 Width = 0, Height = 0;
    EWindowMode::Type Parsed = EWindowMode::Windowed;
    if (!FParseHelpers::Resolution(*Variable->GetString(), Width, Height, Parsed)) return false;
    const EWindowMode::Type Mode =
        (Parsed == EWindowMode::Fullscreen || Parsed == EWindowMode::WindowedFullscreen || Parsed == EWindowMode::WindowedMirror)
            ? Parsed
            : EWindowMode::Windowed;
    if (int32(Width) == GSystemResolution.ResX && int32(Height) == GSystemResolution.ResY && Mode == GSystemResolution.WindowMode &&
        !GSystemResolution.bForceRefresh) {
        return false;
    }
    GSystemResolution.ResX = int32(Width);
    GSystemResolution.ResY = int32(Height);
    GSystemResolution.WindowMode = Mode;
    GSystemResolution.bForceRefresh = false;
    if (GEngine && GEngine->GameViewport) {
        if (FVovirSceneViewport* Frame = GEngine->GameViewport->GetViewportFrame()) Frame->ResizeFrame(int32(Width), int32(Height), Mode);
    }
    return true;
}

bool ApplyTextureSampling() {
    if (GIsRunningCommandlet) return false;
    const float Bias = std::clamp(FloatOf(Variables().MipMapBias), -15.0f, 15.0f);
    const int32 Anisotropy = IntOf(Variables().MaxAnisotropy);
    if (GTextureSamplingSeen && Bias == GLastMipMapLODBias && Anisotropy == GLastMaxAnisotropy) return false;
    GTextureSamplingSeen = true;
    GLastMipMapLODBias = Bias;
    GLastMaxAnisotropy = Anisotropy;
    RefreshTextureSamplers();
    return true;
}

void ScalabilitySinkCallback() {
    ApplyTextureSampling();
    ApplyScalabilitySettings();
    ApplySkeletalMeshBufferSetting();
    ApplySystemResolution();
}

void RegisterScalabilitySink() {
    if (GSinkHandle.IsValid()) return;
    GSinkHandle = FConsoleManager::Get().RegisterVariableSinkHandle(FConsoleCommandDelegate::CreateStatic(&ScalabilitySinkCallback));
    GCachedSettings.MaterialQualityLevel = 2;
    ApplySystemResolution();
    ApplyScalabilitySettings();
}

void UnregisterScalabilitySink() {
    if (!GSinkHandle.IsValid()) return;
    FConsoleManager::Get().UnregisterVariableSinkHandle(GSinkHandle);
    GSinkHandle.Reset();
}

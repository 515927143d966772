// The engine's rendering console objects for the view, lighting, shadows and meshes: variables,
// the program switches some of them are bound to, the rendering debug commands and the sink that
// follows r.Atmosphere.
#include "HAL/ConsoleManager.h"
#include "Components/LightComponent.h"
#include "HAL/ConsoleVariableTable.h"
#include "Engine/LocalPlayer.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Misc/CString.h"
#include "Modules/ModuleManager.h"
#include "Modules/SynthBenchmarkInterface.h"
#include "RenderingThread.h"

DEFINE_LOG_CATEGORY_STATIC(LogRenderingViewCommands, Log, All);

// Program switches of the renderer and meshes, bound to console variables below. Their readers
// declare them where they use them.
int32 GSkeletalMeshLODBias = 0;
int32 GEnableGPUSkinCache = 0;
int32 GMaxGPUSkinCacheElementsPerFrame = 1000;
int32 GAllowPointLightCubemapShadows = 1;
float GMaxCSMRadiusToAllowPerObjectShadows = 8000.0f;
int32 GAOAsyncBuildQueue = 1;
float GCatmullRomEndParamOffset = 0.1f;

// The near clipping plane of every view, in cm (r.SetNearClipPlane).
float GNearClippingPlane = 10.0f;
// Debug switches flipped by ToggleForceDefaultMaterial and ToggleShadowIndexBuffers.
bool GForceDefaultMaterial = false;
bool GUseShadowIndexBuffer = true;

// Named, not anonymous: unity batches put several registration files in one translation unit.
namespace RenderingViewConsoleObjects {

constexpr uint32 ReadOnly = CF_ReadOnly;
constexpr uint32 RenderThread = CF_RenderThreadCopy;
constexpr uint32 Scalability = CF_ScalabilitySetting;
using enum EConsoleVariableKind;

// r.OneFrameThreadLag belongs here too, but the engine loop, its only reader, registers it bound to
// its own switch (same default and help): an owned copy registered first would leave that switch
// deaf to the console.
const FConsoleVariableRow GRows[] = {
    {u"r.HighQualityLightMaps", Int, u"1", ReadOnly | RenderThread, u"If set to 1, allow high quality lightmaps which don't bake in direct lighting of stationary lights"},
    {u"r.SetRes", String, u"1280x720w", 0, u"Set the display resolution for the current game view. Has no effect in the editor.\ne.g. 1280x720w for windowed\n     1920x1080f for fullscreen\n     1920x1080wf for windowed fullscreen\n     1920x1080wm for windowed mirror"},
    {u"r.BlackBorders", Int, u"0", 0, u"To draw black borders around the rendered image\n(prevents artifacts from post processing passes that read outside of the image e.g. PostProcessAA)\nin pixels, 0:off"},
    {u"r.BufferVisualizationDumpFrames", Int, u"0", RenderThread, u"When screenshots or movies dumps are requested, also save out dumps of the current buffer visualization materials\n0:off (default)\n1:on"},
    {u"r.BufferVisualizationDumpFramesAsHDR", Int, u"0", RenderThread, u"When saving out buffer visualization materials in a HDR capable format\n0: Do not override default save format.\n1: Force HDR format for buffer visualization materials."},
    {u"r.SkeletalMeshLODBias", IntRef, nullptr, Scalability, u"LOD bias for skeletal meshes.", &GSkeletalMeshLODBias},
    {u"r.SkinCaching", IntRef, nullptr, ReadOnly | RenderThread, u"Whether or not to use the GPU compute skinning cache.\nThis will perform skinning on a compute job and not skin on the vertex shader.\nGPUSkinVertexFactory.usf needs to be touched to cause a recompile if this changes.\n0 is off(default), 1 is on", &GEnableGPUSkinCache},
    {u"r.MaxGPUSkinCacheElementsPerFrame", IntRef, nullptr, 0, u"The maximum compute processed skin cache elements per frame.", &GMaxGPUSkinCacheElementsPerFrame},
    {u"r.AllowPointLightCubemapShadows", IntRef, nullptr, 0, u"When 0, will prevent point light cube map shadows from being used and the light will be unshadowed.", &GAllowPointLightCubemapShadows},
    {u"r.MaxCSMRadiusToAllowPerObjectShadows", FloatRef, nullptr, 0, u"Only stationary lights with a CSM radius smaller than this will create per object shadows for dynamic objects.", &GMaxCSMRadiusToAllowPerObjectShadows},
    {u"r.Shadow.UnbuiltNumWholeSceneDynamicShadowCascades", Int, u"4", RenderThread, u"DynamicShadowCascades to use when using CSM to preview unbuilt lighting from a directional light"},
    {u"r.Shadow.UnbuiltWholeSceneDynamicShadowRadius", Float, u"200000", 0, u"WholeSceneDynamicShadowRadius to use when using CSM to preview unbuilt lighting from a directional light"},
    {u"r.AOAsyncBuildQueue", IntRef, nullptr, ReadOnly, u"Whether to asynchronously build distance field volume data from meshes.", &GAOAsyncBuildQueue},
    {u"r.Atmosphere", Int, u"1", 0, u"Defines atmosphere will render or not. Only changed by r.Atmosphere console command.\nEnable/Disable Atmosphere, Load/Unload related data.\n 0: off (To save GPU memory)\n 1: on (default)"},
    {u"r.CatmullRomEndParamOffset", FloatRef, nullptr, 0, u"The parameter offset for catmul rom end points.", &GCatmullRomEndParamOffset},
    {u"lod.CompensateForFOV", Int, u"1", 0, u"When not 0 account for FOV in LOD calculations."},
    {u"lod.TemporalLag", Float, u"0.5", 0, u"This controls the the time lag for temporal LOD, in seconds."},
    {u"GPUSort.DebugOffsets", Int, u"0", 0, u"Debug GPU sort offsets."},
    {u"GPUSort.DebugSort", Int, u"0", 0, u"Debug GPU sorting."},
};

void SetNearClipPlane(const TArray<FString>& Args) {
    const float Requested = Args.Num() > 0 ? FCString::Atof(*Args[0]) : 20.0f;
    // The rendering thread reads the plane while it draws: it must not change mid-frame.
    FlushRenderingCommands();
    GNearClippingPlane = FMath::Max(Requested, 1.0f);
}

void CopyLockedViews() { FPlatformMisc::ClipboardCopy(*LockedViews::CopyNamedViews()); }

// Rebuilding render state re-registers every component; until components exist the switch alone
// changes.
void ReregisterAllComponents() {}

void ToggleForceDefaultMaterial() {
    FlushRenderingCommands();
    GForceDefaultMaterial = !GForceDefaultMaterial;
    ReregisterAllComponents();
}

void ToggleShadowIndexBuffers() {
    FlushRenderingCommands();
    GUseShadowIndexBuffer = !GUseShadowIndexBuffer;
    ReregisterAllComponents();
}

// The renderer is not rebuilt at run time: the command only reports what it would do.
void RecompileRenderer(const TArray<FString>&) { FW_LOG(LogRenderingViewCommands, Log, u"Recompiling Rendering Module..."); }

// Materials are not part of this program yet: no material reads scene colour.
void ListSceneColorMaterials() {}

void SynthBenchmark(const TArray<FString>& Args) {
    const float WorkScale = FMath::Clamp(Args.Num() > 0 ? FCString::Atof(*Args[0]) : 10.0f, 1.0f, 1000.0f);
    if (ISynthBenchmark* Benchmark = FModuleManager::LoadModuleAndGet<ISynthBenchmark>(FName(u"SynthBenchmark"))) {
        FSynthBenchmarkResults Results;
        Benchmark->Run(Results, true, WorkScale);
    } else {
        FW_LOG(LogRenderingViewCommands, Log, u"SynthBenchmark: the benchmark module is not part of this program");
    }
}

const FConsoleCommandRow GCommands[] = {
    {u"r.SetNearClipPlane", &SetNearClipPlane, 0, u"Set the near clipping plane (in cm)"},
    {u"r.CopyLockedViews", &CopyLockedViews, 0, u"Copies all locked views in to a string that r.LockView will accept to reload them."},
    {u"ToggleLight", &ToggleLightsNamed, 0, u"Toggles all lights whose name contains the specified string"},
    {u"ToggleForceDefaultMaterial", &ToggleForceDefaultMaterial, 0, u"Render all meshes with the default material."},
    {u"ToggleShadowIndexBuffers", &ToggleShadowIndexBuffers, 0, u"Render static meshes with an optimized shadow index buffer that minimizes unique vertices."},
    {u"r.RecompileRenderer", &RecompileRenderer, 0, u"Recompiles the renderer module on the fly."},
    {u"r.ListSceneColorMaterials", &ListSceneColorMaterials, 0, u"Lists all materials that read from scene color."},
    {u"SynthBenchmark", &SynthBenchmark, 0, u"Run simple benchmark to get some metrics to find reasonable game settings automatically\nOptional (float) parameter allows to scale with work amount to trade time or precision (default: 10)."},
};

// Atmospheric-fog components are not part of this program yet: there is no fog to add to or
// remove from a scene.
void ApplyToAtmosphericFogComponents(bool) {}

// Follows r.Atmosphere after every change of console variables and adds or removes the fog of the
// atmospheric-fog components when it turns on or off.
bool GAtmosphereWasOn = true;
void FollowAtmosphere() {
    IConsoleVariable* Atmosphere = FConsoleManager::Get().FindConsoleVariable(u"r.Atmosphere");
    if (Atmosphere == nullptr) return;
    const bool bOn = Atmosphere->AsIntValues()->GameValue != 0;
    if (bOn == GAtmosphereWasOn) return;
    GAtmosphereWasOn = bOn;
    ApplyToAtmosphericFogComponents(bOn);
}
FConsoleVariableSinkRegistration GAtmosphereSink(FConsoleCommandDelegate::CreateStatic(&FollowAtmosphere));

} // namespace RenderingViewConsoleObjects

// Reachable by name for the registration checks; nothing else uses the tables directly.
FConsoleVariableTable GRenderingViewConsoleVariables(RenderingViewConsoleObjects::GRows);
FConsoleCommandTable GRenderingViewConsoleCommands(RenderingViewConsoleObjects::GCommands);

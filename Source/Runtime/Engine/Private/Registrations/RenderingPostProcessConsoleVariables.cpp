// The engine's rendering console variables for post-processing defaults and limits, the state of
// the scalability groups, texture streaming and shader compilation, with the program switches some
// are bound to and the maximum-quality override that follows r.MaxQualityMode.
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

// Switches of the shader compiler and the shader maps, bound to console variables below. Their
// readers declare them where they use them.
int32 GDumpShaderDebugInfo = 0;
// Its help text limits it to the case where r.DumpShaderDebugInfo is 1, and there it shortens the
// dumped folder names.
int32 GDumpShaderDebugShortNames = 0;
// Its row binds this to r.XGEShaderCompile, and per the help, 0 keeps builds local.
int32 GXGEShaderCompile = 0;
// Shaders per XGE task. With the group size below, 16 times 128 gives 2048, the number of shaders
// the batches hold once all are full.
int32 GXGEShaderCompileBatchSize = 16;
// Number of batches the shaders are spread across before any batch fills, so a small compile still
// reaches many XGE tasks.
int32 GXGEShaderCompileBatchGroupSize = 128;
// Seconds to wait for more shader jobs to be submitted before a build starts.
float GXGEShaderCompileJobTimeout = 0.5f;
// Per its help, with 0 shaders are created when needed rather than on load.
int32 GCreateShadersOnLoad = 0;

// Named, not anonymous: unity batches put several registration files in one translation unit.
namespace RenderingPostProcessConsoleObjects {

// Short aliases keep each row on one line. They combine by bitwise or, as in Cheat | RenderThread
// on the ambient-occlusion and motion-blur debug rows.
constexpr uint32 Cheat = CF_Restricted;
// Given to r.Streaming.UseFixedPoolSize and the two r.Shaders.* switches.
constexpr uint32 ReadOnly = CF_ReadOnly;
constexpr uint32 RenderThread = CF_RenderThreadCopy;
// Scalability is given to individual settings such as r.MotionBlur.Max and r.Streaming.PoolSize,
// while ScalabilityGroup marks only the sg.* group states.
constexpr uint32 Scalability = CF_ScalabilitySetting;
constexpr uint32 ScalabilityGroup = CF_ScalabilityGroup;
using enum EConsoleVariableKind;

// Shared opening of every sg.* help text, joined to each row's own range by string literal
// concatenation. Its trailing newline puts the range, which begins with a space, on a line of its
// own.
#define FW_SCALABILITY_STATE_HELP \
    u"Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n"

// Each row gives name, kind, default text, flags and help. The IntRef and FloatRef rows pass
// nullptr for the default text and instead end with the address of a global defined above.
const FConsoleVariableRow GRows[] = {
    // Post-processing and scalability.
    {u"sg.ResolutionQuality", Int, u"100", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 50..100, default: 100"},
    {u"sg.ViewDistanceQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"sg.AntiAliasingQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"sg.ShadowQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"sg.PostProcessQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"sg.TextureQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"sg.EffectsQuality", Int, u"3", ScalabilityGroup, FW_SCALABILITY_STATE_HELP u" 0:low, 1:med, 2:high, 3:cinder, default: 3"},
    {u"r.DefaultFeature.Bloom", Int, u"1", 0, u"Engine default (project setting) for Bloom is (postprocess volume/camera/game setting still can override)\n 0: off, set BloomIntensity to 0\n 1: on (default)"},
    {u"r.DefaultFeature.AmbientOcclusion", Int, u"1", 0, u"Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionIntensity to 0\n 1: on (default)"},
    {u"r.DefaultFeature.AmbientOcclusionStaticFraction", Int, u"1", 0, u"Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionStaticFraction to 0\n 1: on (default, costs extra pass, only useful if there is some baked lighting)"},
    {u"r.DefaultFeature.AutoExposure", Int, u"1", 0, u"Engine default (project setting) for AutoExposure is (postprocess volume/camera/game setting still can override)\n 0: off, sets AutoExposureMinBrightness and AutoExposureMaxBrightness to 1\n 1: on (default)"},
    {u"r.DefaultFeature.MotionBlur", Int, u"1", 0, u"Engine default (project setting) for MotionBlur is (postprocess volume/camera/game setting still can override)\n 0: off, sets MotionBlurAmount to 0\n 1: on (default)"},
    {u"r.DefaultFeature.LensFlare", Int, u"0", 0, u"Engine default (project setting) for LensFlare is (postprocess volume/camera/game setting still can override)\n 0: off, sets LensFlareIntensity to 0\n 1: on (default)"},
    {u"r.DefaultFeature.AntiAliasing", Int, u"2", 0, u"Engine default (project setting) for AntiAliasingMethod is (postprocess volume/camera/game setting still can override)\n 0: off (no anti-aliasing)\n 1: FXAA (faster than TemporalAA but much more shimmering for non static cases)\n 2: TemporalAA (default)"},
    {u"r.MotionBlur.Max", Float, u"-1", RenderThread | Scalability, u"Allows to clamp the postprocess setting (max distortion caused by motion blur, in percent of the screen width)\n-1: don't clamp (default)"},
    {u"r.MotionBlur.Scale", Float, u"1", RenderThread | Scalability, u"Allows to scale the postprocess intensity/amount setting in the postprocess.\n1: don't do any scaling (default)"},
    {u"r.SceneColorFringe.Max", Float, u"-1", RenderThread | Scalability, u"Allows to clamp the postprocess setting (in percent, Scene chromatic aberration / color fringe to simulate an artifact that happens in real-world lens, mostly visible in the image corners)\n-1: don't clamp (default)"},
    {u"r.AmbientOcclusion.FadeRadiusScale", Float, u"1", Cheat | RenderThread, u"Allows to scale the ambient occlusion fade radius (SSAO).\n 0.01:smallest .. 1.0:normal (default), <1:smaller, >1:larger"},
    {u"r.MotionBlurDebug", Int, u"0", Cheat | RenderThread, u"Defines if we log debugging output for motion blur rendering.\n 0: off (default)\n 1: on"},
    {u"r.DepthOfFieldNearBlurSizeThreshold", Float, u"0.01", RenderThread, u"Sets the minimum near blur size before the effect is forcably disabled. Currently only affects Gaussian DOF.\n (default = 0.01f)"},

    // Textures and streaming.
    {u"r.TextureStreaming", Int, u"1", RenderThread, u"Allows to define if texture streaming is enabled, can be changed at run time.\n0: off\n1: on (default)"},
    {u"r.Streaming.Boost", Float, u"1", 0, u"=1.0: normal\n<1.0: decrease wanted mip levels\n>1.0: increase wanted mip levels"},
    {u"r.Streaming.MipBias", Float, u"0", Scalability, u"0..x reduce texture quality for streaming by a floating point number.\n0: use full resolution (default)\n1: drop one mip\n2: drop two mips"},
    {u"r.Streaming.PoolSize", Int, u"-1", Scalability, u"-1: Default texture pool size, otherwise the size in MB"},
    {u"r.Streaming.UseFixedPoolSize", Int, u"0", ReadOnly, u"If non-zero, do not allow the pool size to change at run time."},
    {u"r.MipMapLODBias", Float, u"0", RenderThread, u"Apply additional mip map bias for all 2D textures, range of -15.0 to 15.0"},
    {u"r.VirtualTexture", Int, u"1", RenderThread, u"If set to 1, textures will use virtual memory so they can be partially resident."},
    {u"r.MaxQualityMode", Int, u"0", RenderThread, u"If set to 1, override certain system settings to highest quality regardless of performance impact"},

    // Shader compilation and materials.
    {u"r.Shaders.Optimize", Int, u"1", ReadOnly, u"Whether to optimize shaders.  When using graphical debuggers like Nsight it can be useful to disable this on startup."},
    {u"r.Shaders.KeepDebugInfo", Int, u"0", ReadOnly, u"Whether to keep shader reflection and debug data from shader bytecode, default is to strip.  When using graphical debuggers like Nsight it can be useful to enable this on startup."},
    {u"r.DumpShaderDebugInfo", IntRef, nullptr, 0, u"When set to 1, will cause any shaders that are then compiled to dump debug info to GameName/Saved/ShaderDebugInfo\nThe debug info is platform dependent, but usually includes a preprocessed version of the shader source.\nOn iOS, if the PowerVR graphics SDK is installed to the default path, the PowerVR shader compiler will be called and errors will be reported during the cook.", &GDumpShaderDebugInfo},
    {u"r.DumpShaderDebugShortNames", IntRef, nullptr, 0, u"Only valid when r.DumpShaderDebugInfo=1.\nWhen set to 1, will shorten names factory and shader type folder names to avoid issues with long paths.", &GDumpShaderDebugShortNames},
    {u"r.XGEShaderCompile", IntRef, nullptr, 0, u"Enables or disables the use of XGE to build shaders.\n0: Local builds only. \n1: Distribute builds using XGE (default).", &GXGEShaderCompile},
    {u"r.XGEShaderCompile.BatchSize", IntRef, nullptr, 0, u"Specifies the number of shaders to batch together into a single XGE task.\nDefault = 16\n", &GXGEShaderCompileBatchSize},
    {u"r.XGEShaderCompile.BatchGroupSize", IntRef, nullptr, 0, u"Specifies the number of batches to fill with shaders.\nShaders are spread across this number of batches until all the batches are full.\nThis allows the XGE compile to go wider when compiling a small number of shaders.\nDefault = 128\n", &GXGEShaderCompileBatchGroupSize},
    {u"r.XGEShaderCompile.JobTimeout", FloatRef, nullptr, 0, u"The number of seconds to wait for additional shader jobs to be submitted before starting a build.\nDefault = 0.5\n", &GXGEShaderCompileJobTimeout},
    {u"r.CreateShadersOnLoad", IntRef, nullptr, 0, u"Whether to create shaders on load, which can reduce hitching, but use more memory.  Otherwise they will be created as needed.", &GCreateShadersOnLoad},
    {u"r.CompileMaterialsForShaderFormat", String, u"", 0, u"When enabled, compile materials for this shader format in addition to those for the running platform.\nNote that these shaders are compiled and immediately tossed. This is only useful when directly inspecting output via r.DebugDumpShaderInfo."},
};

#undef FW_SCALABILITY_STATE_HELP

// Sets the shadow variables to their highest-quality values when r.MaxQualityMode is on (at the
// priority that last set it) or the command line asks for it (at the command line's priority).
// A variable set at a higher priority keeps its value. Runs after every change of console
// variables.
void ApplyMaxQualityMode() {
    // The manager is looked up on every run, since the run follows each change of console
    // variables.
    FConsoleManager& Manager = FConsoleManager::Get();
    // bApply records whether either source asks for the mode, and SetBy then holds the priority of
    // the source that decided last.
    bool bApply = false;
    uint32 SetBy = EConsoleSetBy::Constructor;
    // This step is skipped when r.MaxQualityMode is not registered or is 0. Masking its flags with
    // EConsoleSetBy::Mask keeps only the record of who last set it, so the shadow values are
    // written at that same priority.
    if (IConsoleVariable* MaxQuality = Manager.FindConsoleVariable(u"r.MaxQualityMode"); MaxQuality && MaxQuality->GetInt() != 0) {
        bApply = true;
        SetBy = MaxQuality->GetFlags() & EConsoleSetBy::Mask;
    }
    // The command line is checked second, so it wins: with both sources on, SetBy ends as
    // Commandline. The IsInitialized test lets the sink run before the command line exists, when
    // only the variable can turn the mode on.
    if (FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), u"MAXQUALITYMODE")) {
        bApply = true;
        SetBy = EConsoleSetBy::Commandline;
    }
    // When neither source asks for the mode, nothing is written. Turning r.MaxQualityMode back to
    // 0 also lands here, so the shadow variables keep the values written earlier rather than being
    // restored.
    if (!bApply) return;
    // Pairs of variable name and value text. The shadow variables are not among this file's rows
    // and are found by name at run time.
    static const TCHAR* const HighestQuality[][2] = {
        {u"r.Shadow.MinResolution", u"16"},          {u"r.Shadow.FadeResolution", u"1"},
        {u"r.Shadow.MinPreShadowResolution", u"16"}, {u"r.Shadow.PreShadowFadeResolution", u"1"},
        {u"r.Shadow.TexelsPerPixel", u"4"},          {u"r.Shadow.PreShadowResolutionFactor", u"1"},
    };
    // Each pair is bound as Name and Value by a structured binding over the two-element inner
    // array.
    for (const auto& [Name, Value] : HighestQuality) {
        // A name that finds no registered variable is skipped without a message, and the remaining
        // pairs are still written.
        if (IConsoleVariable* Variable = Manager.FindConsoleVariable(Name)) Variable->Set(Value, SetBy);
    }
}

// Registers ApplyMaxQualityMode as a sink during this file's static initialisation. The object has
// static storage, so it lasts for the whole program.
FConsoleVariableSinkRegistration GMaxQualityModeSink(FConsoleCommandDelegate::CreateStatic(&ApplyMaxQualityMode));

} // namespace RenderingPostProcessConsoleObjects

// Reachable by name for the registration checks; nothing else uses the table directly.
FConsoleVariableTable GRenderingPostProcessConsoleVariables(RenderingPostProcessConsoleObjects::GRows);

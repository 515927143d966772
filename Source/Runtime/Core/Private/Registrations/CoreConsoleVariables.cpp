/*
 * Defines the core console variables as one constant array of rows, each giving a name, a value
 * kind (Int, Float or String), a default value written as text, a set of flags and the help text.
 * The rows fall into three groups: scalability settings, other rendering settings, and network,
 * log, compatibility and timing settings. Flags differ from row to row: read-only rows, rows
 * without a render-thread copy, and rows marked restricted all appear beside the common
 * scalability ones. A second array binds two console commands to lambdas. Each array is wrapped in
 * a table object, and two accessors hand out const references to those tables.
 */
#include "HAL/CoreConsoleVariables.h"

#include "Async/ParallelFor.h"
#include "HAL/CPUTimeDumper.h"
#include "HAL/ConsoleVariableTable.h"

namespace CoreConsoleVariablesDetail {

// The texts are what console input shows for "name ?", typos included: configuration files and
// scripts quote them.
const FConsoleVariableRow GCoreConsoleRows[] = {
    // ---- Scalability settings, read by the scalability levels ----
    {u"r.AmbientOcclusionLevels", EConsoleVariableKind::Int, u"3", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines how many mip levels are using during the ambient occlusion calculation. This is useful when tweaking the algorithm.\n"
     u" 0:none, 1:one, 2:two, 3:three(default), 4:four(larger at little cost but can flicker)"},
    {u"r.AmbientOcclusionRadiusScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Allows to scale the ambient occlusion radius (SSAO).\n"
     u" 0:off, 1.0:normal, <1:smaller, >1:larger"},
    {u"r.BloomQuality", EConsoleVariableKind::Int, u"5", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u" 0: off, no performance impact.\n"
     u" 1: average quality, least performance impact.\n"
     u" 2: average quality, least performance impact.\n"
     u" 3: good quality.\n"
     u" 4: good quality.\n"
     u" 5: Best quality, most significant performance impact. (default)\n"
     u">5: force experimental higher quality on mobile (can be quite slow on some hardware)"},
    {u"r.DBuffer", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Experimental DBuffer feature: Generating deferred decals before the BasePass.\n"
     u"Allows decals to be correctly lit by baked lighting. Receivers need to be rendered in the early zpass.\n"
     u"At the moment only can be ensures by full enablng this pass: r.EarlyZPassMovable=1 r.EarlyZPass=2\n"
     u" 0: off\n"
     u" 1: on (needs early pass rendering on all decal receivers and base pass lookups into the DBuffer, costs GPU memory, allows GBuffer compression)"},
    {u"r.DepthOfFieldQuality", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Allows to adjust the depth of field quality. Currently only fully affects BokehDOF. GaussianDOF is either 0 for off, otherwise on.\n"
     u" 0: Off\n"
     u" 1: Low\n"
     u" 2: high quality (default, adaptive, can be 4x slower)"},
    {u"r.DetailMode", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Current detail mode; determines whether components of actors should be updated/ ticked.\n"
     u" 0: low, show only object with DetailMode low or higher\n"
     u" 1: medium, show all object with DetailMode medium or higher\n"
     u" 2: high, show all objects (default)"},
    {u"r.DontLimitOnBattery", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0: Limit performance on devices with a battery.(default)\n"
     u"1: Do not limit performance due to device having a battery."},
    {u"r.EmitterSpawnRateScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"A global scale upon the spawn rate of emitters. Emitters can choose to apply or ignore it via their bApplyGlobalSpawnRateScale property."},
    {u"r.EyeAdaptationQuality", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the eye adaptation quality which allows to adjust for quality or performance.\n"
     u"<=0: off (fastest)\n"
     u"  1: low quality (e.g. non histogram based, not yet implemented)\n"
     u"  2: normal quality (default)\n"
     u"  3: high quality (e.g. screen position localized, not yet implemented)"},
    {u"r.FinishCurrentFrame", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"If on, the current frame will be forced to finish and render to the screen instead of being buffered.  This will improve latency, but slow down overall performance."},
    {u"r.FullScreenMode", EConsoleVariableKind::Int, u"1", CF_ScalabilitySetting,
     u"Defines how we do full screen when requested (e.g. command line option -fullscreen or in ini [SystemSettings] fullscreen=true)\n"
     u" 0: normal full screen (renders faster, more control over vsync, less GPU memory, 10bit color if possible)\n"
     u" 1: windowed full screen (quick switch between applications and window mode, slight performance loss)\n"
     u" any other number behaves like 0"},
    {u"r.LensFlareQuality", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u" 0: off but best for performance\n"
     u" 1: low quality with good performance\n"
     u" 2: good quality (default)\n"
     u" 3: very good quality but bad performance"},
    {u"r.LightFunctionQuality", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the light function quality which allows to adjust for quality or performance.\n"
     u"<=0: off (fastest)\n"
     u"  1: low quality (e.g. half res with blurring, not yet implemented)\n"
     u"  2: normal quality (default)\n"
     u"  3: high quality (e.g. super-sampled or colored, not yet implemented)"},
    {u"r.MaterialQualityLevel", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0 corresponds to low quality materials, as defined by quality switches in materials, 1 corresponds to high."},
    {u"r.MaxAnisotropy", EConsoleVariableKind::Int, u"4", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"MaxAnisotropy should range from 1 to 16. Higher values mean better texure quality when using anisotropic filtering but at a cost to performance."},
    {u"r.MotionBlurQuality", EConsoleVariableKind::Int, u"4", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the motion blur method which allows to adjust for quality or performance.\n"
     u" 0:off, 1:low, 2:medium, 3:high (default), 4: very high"},
    {u"r.MSAA.CompositingSampleCount", EConsoleVariableKind::Int, u"4", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Affects the render quality of the editor 3d objects.\n"
     u" 1: no MSAA, lowest quality\n"
     u" 2: 2x MSAA, medium quality (medium GPU memory consumption)\n"
     u" 4: 4x MSAA, high quality (high GPU memory consumption)\n"
     u" 8: 8x MSAA, very high quality (insane GPU memory consumption)"},
    {u"r.PostProcessAAQuality", EConsoleVariableKind::Int, u"4", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the postprocess anti aliasing method which allows to adjust for quality or performance.\n"
     u" 0:off, 1:very low (faster FXAA), 2:low (FXAA), 3:medium (faster TemporalAA), 4:high (default TemporalAA), 5:very high, 6:max"},
    {u"r.RefractionQuality", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the distorion/refraction quality which allows to adjust for quality or performance.\n"
     u"<=0: off (fastest)\n"
     u"  1: low quality (not yet implemented)\n"
     u"  2: normal quality (default)\n"
     u"  3: high quality (e.g. color fringe, not yet implemented)"},
    {u"r.RenderTargetPoolMin", EConsoleVariableKind::Int, u"400", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"If the render target pool size (in MB) is below this number there is no deallocation of rendertargetsDefault is 200 MB."},
    {u"r.SceneColorFormat", EConsoleVariableKind::Int, u"4", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the memory layout (RGBA) used for the scene color\n"
     u"(affects performance, mostly through bandwidth, quality especially with translucency).\n"
     u" 0: PF_B8G8R8A8 32Bit (mostly for testing, likely to unusable with HDR)\n"
     u" 1: PF_A2B10G10R10 32Bit\n"
     u" 2: PF_FloatR11G11B10 32Bit\n"
     u" 3: PF_FloatRGB 32Bit\n"
     u" 4: PF_FloatRGBA 64Bit (default, might be overkill, especially if translucency is mostly using SeparateTranslucency)\n"
     u" 5: PF_A32B32G32R32F 128Bit (unreasonable but good for testing)"},
    {u"r.SceneColorFringeQuality", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u" 0: off but best for performance\n"
     u" 1: 3 texture samples (default)n"},
    {u"r.ScreenPercentage", EConsoleVariableKind::Float, u"100.0", CF_ScalabilitySetting,
     u"To render in lower resolution and upscale for better performance (combined up with the blenable post process setting).\n"
     u"70 is a good value for low aliasing and performance, can be verified with 'show TestImage'\n"
     u"in percent, >0 and <=100, larger numbers are possible (supersampling) but the downsampling quality is improvable.<0 is treated like 100."},
    {u"r.Shadow.CSM.TransitionScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Allows to scale the cascaded shadow map transition region. Clamped within 0..2.\n"
     u"0: no transition (fastest)\n"
     u"1: as specific in the light settings (default)\n"
     u"2: 2x larger than what was specified in the light"},
    {u"r.Shadow.DistanceScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Scalability option to trade shadow distance versus performance for directional lights (clamped within a reasonable range).\n"
     u"<1: shorter distance\n"
     u" 1: normal (default)\n"
     u">1: larger distance"},
    {u"r.Shadow.MaxResolution", EConsoleVariableKind::Int, u"2048", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Max square dimensions (in texels) allowed for rendering shadow depths. Range 4 to hardware limit. Higher = better quality shadows but at a performance cost."},
    {u"r.ShadowQuality", EConsoleVariableKind::Int, u"5", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Defines the shadow method which allows to adjust for quality or performance.\n"
     u" 0:off, 1:low(unfiltered), 2:low .. 5:max (default)"},
    {u"r.SkeletalMeshLODRadiusScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Scale factor for the screen radius used in computing discrete LOD for skeletal meshes. (0.25-1)"},
    {u"r.Tonemapper709", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0: use sRGB on PC monitor output\n"
     u"1: use Rec.709 for HDTV/projector output"},
    {u"r.TonemapperGamma", EConsoleVariableKind::Float, u"0.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0: don't use\n"
     u"#: used fixed gamma # instead of sRGB or Rec709 transform"},
    {u"r.TonemapperHDR", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Make tonemapper work with HDR display.\n"
     u"Requires 'r.TonemapperPhoto 1'.\n"
     u"1: standard dynamic range\n"
     u"#: high dynamic range (#=2 for 1 stop more, #=4 for 2 stops more, #=8 for 3 stops more and so on"},
    {u"r.TonemapperQuality", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0: low (minor performance benefit)\n"
     u"1: high (default, with high frequency pixel pattern to fight 8 bit color quantization)"},
    {u"r.ViewDistanceScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Controls the view distance scale. A primitive's MaxDrawDistance is scaled by this value.\n"
     u"Higher values will increase view distance but at a performance cost.\n"
     u"Default = 1. Value should be in the range [0.0f, 1.0f]."},
    {u"r.VSync", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"0: VSync is disabled.(default)\n"
     u"1: VSync is enabled."},
    // ---- Other rendering settings ----
    {u"r.AllowStaticLighting", EConsoleVariableKind::Int, u"1", CF_ReadOnly | CF_RenderThreadCopy,
     u"Whether to allow any static lighting to be generated and used, like lightmaps and shadowmaps.\n"
     u"Games that only use dynamic lighting should set this to 0 to save some static lighting overhead."},
    {u"r.AmbientOcclusionStaticFraction", EConsoleVariableKind::Float, u"-1.0", CF_Default,
     u"Allows to override the Ambient Occlusion Static Fraction (see post process volume). Fractions are between 0 and 1.\n"
     u"<0: use default setting (default -1)\n"
     u" 0: no effect on static lighting, 0 is free meaning no extra rendering pass\n"
     u" 1: AO affects the stat lighting"},
    {u"r.CheckSRVTransitions", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"Tests that render targets are properly transitioned to SRV when SRVs are set."},
    {u"r.ClearSceneMethod", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy,
     u"Select how the g-buffer is cleared in game mode (only affects deferred shading).\n"
     u" 0: No clear\n"
     u" 1: RHIClear (default)\n"
     u" 2: Quad at max z"},
    {u"r.ClearWithExcludeRects", EConsoleVariableKind::Int, u"2", CF_RenderThreadCopy,
     u"Control the use of exclude rects when using RHIClear\n"
     u" 0: Force off (can be faster on hardware that has fast clears)\n"
     u" 1: Use exclude rect if supplied\n"
     u" 2: Auto (default is 2, pick what is considered best on this hardware)"},
    {u"r.CompileShadersForDevelopment", EConsoleVariableKind::Int, u"1", CF_ReadOnly,
     u"Setting this to 0 allows to ship a game with more optimized shaders as some\n"
     u"editor and development features are not longer compiled into the shaders.\n"
     u" Note: This should be done when shipping but it's not done automatically yet (feature need to mature\n"
     u"       and shaders will compile slower as shader caching from development isn't shared).\n"
     u"Cannot be changed at runtime - can be put into BaseEngine.ini\n"
     u" 0: off, shader can run a bit faster\n"
     u" 1: on (Default)"},
    {u"r.FeatureLevelPreview", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"If 1 the quick settings menu will contain an option to enable feature level preview modes"},
    {u"r.FreeSkeletalMeshBuffers", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"Controls whether skeletal mesh buffers are kept in CPU memory to support merging of skeletal meshes.\n"
     u"0: Keep buffers(default)\n"
     u"1: Free buffers"},
    {u"r.GBuffer", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy,
     u"0=Do not use GBuffer (fast minimal rendering path), 1=Use GBuffer [default]."},
    {u"r.GenerateLandscapeGIData", EConsoleVariableKind::Int, u"1", CF_Default,
     u"Whether to generate a low-resolution base color texture for landscapes for rendering real-time global illumination.\n"
     u"This feature requires GenerateMeshDistanceFields is also enabled, and will increase mesh build times and memory usage.\n"},
    {u"r.GenerateMeshDistanceFields", EConsoleVariableKind::Int, u"0", CF_ReadOnly,
     u"Whether to build distance fields of static meshes, needed for distance field AO, which is used to implement Movable SkyLight shadows.\n"
     u"Enabling will increase mesh build times and memory usage.  Changing this value will cause a rebuild of all static meshes."},
    {u"r.MobileContentScaleFactor", EConsoleVariableKind::Float, u"1.0", CF_Default,
     u"Content scale multiplier (equates to iOS's contentScaleFactor to support Retina displays"},
    {u"r.MobileHDR", EConsoleVariableKind::Int, u"1", CF_ReadOnly | CF_RenderThreadCopy,
     u"0: Mobile renders in LDR gamma space. (suggested for unlit games targeting low-end phones)\n"
     u"1: Mobile renders in HDR linear space. (default)"},
    {u"r.MobileHDR32bpp", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"0: Mobile HDR renders to an FP16 render target.\n"
     u"1: Mobile HDR renders to an RGBA8 target."},
    {u"r.MobileReduceLoadedMips", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"Reduce loaded texture mipmaps for nonstreaming mobile platforms.\n"},
    {u"r.NormalMapsForStaticLighting", EConsoleVariableKind::Int, u"0", CF_Default,
     u"Whether to allow any static lighting to use normal maps for lighting computations."},
    {u"r.NumBufferedOcclusionQueries", EConsoleVariableKind::Int, u"1", CF_ReadOnly,
     u"Number of frames to buffer occlusion queries (including the current renderthread frame).\n"
     u"More frames reduces the chance of stalling the CPU waiting for results, but increases out of date query artifacts."},
    {u"r.OnlyStreamInTextures", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"If set to 1, texture will only be streamed in, not out"},
    {u"r.PrecomputedVisibilityWarning", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"If set to 1, a warning will be displayed when rendering a scene from a view point without precomputed visibility."},
    {u"r.PreTileTextures", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy,
     u"If set to 1, textures will be tiled during cook and are expected to be cooked at runtime"},
    {u"r.PS4DumpShaderSDB", EConsoleVariableKind::Int, u"0", CF_ReadOnly,
     u"Whether to dump shader sdb files used for shader association.\n"
     u" 0: Disabled\n"
     u" 1: Enabled)"},
    {u"r.PS4MixedModeShaderDebugInfo", EConsoleVariableKind::Int, u"0", CF_ReadOnly,
     u"Whether to compile shaders to allow mixed mode shader debugging. This will currently generate slower code.\n"
     u" 0: Normal mode\n"
     u" 1: Mixed mode)"},
    {u"r.Shadow.DistanceFieldPenumbraSize", EConsoleVariableKind::Float, u"0.05", CF_RenderThreadCopy,
     u"Controls the size of the uniform penumbra produced by static shadowing.\n"
     u"This is a fraction of MaxTransitionDistanceWorldSpace in BaseGlowmill.ini."},
    {u"r.SimpleDynamicLighting", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"Whether to use simple dynamic lighting, which just renders an unshadowed dynamic directional light and a skylight.\n"
     u"All other lighting features are disabled when true.  This is useful for supporting very low end hardware.\n"
     u"0:off, 1:on"},
    {u"r.TranslucentSortPolicy", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"0: Sort based on distance from camera centerpoint to bounding sphere centerpoint. (default, best for 3D games)\n"
     u"1: Sort based on projected distance to camera.2: Sort based on the projection onto a fixed axis. (best for 2D games)"},
    {u"r.UniformBufferPooling", EConsoleVariableKind::Int, u"1", CF_RenderThreadCopy,
     u"If we pool object in RHICreateUniformBuffer to have less real API calls to creat buffers\n"
     u" 0: off (for debugging)\n"
     u" 1: on (optimization)"},
    {u"r.VirtualTextureReducedMemory", EConsoleVariableKind::Int, u"0", CF_RenderThreadCopy,
     u"If set to 1, the cost of virtual textures will be reduced by using a more packed layout."},
    // ---- Network, log, compatibility and timing settings ----
    {u"Compat.MAX_GPUSKIN_BONES", EConsoleVariableKind::Int, u"256", CF_ReadOnly,
     u"Max number of bones that can be skinned on the GPU in a single draw call. Cannot be changed at runtime."},
    {u"Compat.UseDXT5NormalMaps", EConsoleVariableKind::Int, u"0", CF_ReadOnly,
     u"Whether to use DXT5 for normal maps, otherwise BC5 will be used, which is not supported on all hardware.\n"
     u"Both formats require the same amount of memory (if driver doesn't emulate the format).\n"
     u"Changing this will cause normal maps to be recompressed on next load (or when using recompile shaders)\n"
     u" 0: Use BC5 texture format (default)\n"
     u" 1: Use DXT5 texture format (lower quality)"},
    {u"con.MinLogVerbosity", EConsoleVariableKind::Int, u"0", CF_Default,
     u"Allows to see the log in the in game console (by default deactivated to avoid spam and minor performance loss).\n"
     u" 0: no logging other than console response (default)\n"
     u" 1: Only fatal errors (no that useful)\n"
     u" 2: additionally errors\n"
     u" 3: additionally warnings\n"
     u" 4: additionally display\n"
     u" 5: additionally log\n"
     u"..\n"
     u">=7: all"},
    {u"n.VerifyPeer", EConsoleVariableKind::Int, u"1", CF_ReadOnly,
     u"Sets libcurl's CURL_OPT_SSL_VERIFYPEER option to verify authenticity of the peer's certificate.\n"
     u"  0 = disable (allows self-signed certificates)\n"
     u"  1 = enable [default]"},
    {u"net.Montage.Debug", EConsoleVariableKind::Int, u"0", CF_Restricted,
     u"Prints Replication information about AnimMontages\n"
     u" 0: no print.\n"
     u" 1: Print AnimMontage info on client side as they are played."},
    {u"net.PackageMap.DebugObject", EConsoleVariableKind::String, u"", CF_Default,
     u"Debugs PackageMap serialization of objectPartial name of object to debug"},
    {u"net.Replication.DebugProperty", EConsoleVariableKind::String, u"", CF_Default,
     u"Debugs Replication of property by namePartial name of property to debug"},
    {u"net.RPC.Debug", EConsoleVariableKind::Int, u"0", CF_Default,
     u"Print all RPC bunches sent over the network\n"
     u" 0: no print.\n"
     u" 1: Print bunches as they are sent."},
    {u"t.IdleWhenNotForeground", EConsoleVariableKind::Int, u"0", CF_Restricted,
     u"Prevents the engine from taking any CPU or GPU time while not the foreground app."},

};

// Each command row holds a name, a lambda that receives the command's argument strings, flags and
// help text. CPUTime.Dump passes the whole argument array unchanged to the dumper singleton, so
// the dumper does the parsing of -Delay and anything else in its help. TestParallelFor ignores its
// arguments and runs the test with none.
const FConsoleCommandRow GCoreConsoleCommandRows[] = {
    {u"CPUTime.Dump", [](const TArray<FString>& Args) { FCPUTimeDumper::Get().HandleCommand(Args); }, CF_Default,
     u"Usage -Delay=[NumSeconds=30]\n"
     u"If Delay==0, disables printing the CPU usage to the log\n"
     u"If Delay>0, starts printing the average CPU usage from the last n frames, clamps between 10 and 300"},
    {u"TestParallelFor", [](const TArray<FString>&) { TestParallelFor(); }, CF_Default, u"Simple test of ParallelFor."},
};

// The table is built from the row array by name. Both are namespace-scope objects defined in this
// one translation unit, and the array comes first. The language initializes objects within one
// unit in order of definition, so the rows already exist when the table constructor runs. Moving
// this line above the array would break that order.
FConsoleVariableTable GCoreConsoleVariables(GCoreConsoleRows);
// Built the same way from the command rows, which are defined earlier in this unit and so are
// initialized first. Adding a command only needs a new row in the array above.
FConsoleCommandTable GCoreConsoleCommands(GCoreConsoleCommandRows);

} // namespace CoreConsoleVariablesDetail

// Returns a reference to the internal table, so callers never name the detail namespace. The table
// has static storage, so the reference stays valid for the rest of the program. A static
// initializer in another translation unit has no defined order relative to this table, so calling
// the accessor from one may reach the table before it is built.
const FConsoleVariableTable& GetCoreConsoleVariables() { return CoreConsoleVariablesDetail::GCoreConsoleVariables; }
// Same pattern for the command table. It returns a const reference to a static object defined in
// the detail namespace. The same ordering caution applies to calls made from other units' static
// initializers.
const FConsoleCommandTable& GetCoreConsoleCommands() { return CoreConsoleVariablesDetail::GCoreConsoleCommands; }

// The engine's global shader types, vertex factory types and uniform buffer layouts: one row
// each, registered in row order before the entry function. The shader classes behind the types
// come with the renderer passes that use them; until then a type constructs no shader when a
// cache asks, and a vertex factory type binds no parameters.
#include "Registrations/EngineShaderTypes.h"

#include "GlobalShaderType.h"
#include "PixelFormat.h"
#include "ShaderCompilerEnvironment.h"
#include "UniformBuffer.h"
#include "VertexFactory.h"

// Named rather than anonymous: unity batches join this file with other registration tables.
namespace EngineShaderTypeRegistration {

// The shader platforms a global type is compiled for, as a bit per EShaderPlatform.
enum EPlatformSet : uint32 {
    // One bit per platform below SP_NumPlatforms; this needs fewer than 32 platforms for the set
    // to fit a uint32.
    PS_All = (1u << SP_NumPlatforms) - 1,
    PS_SM5 = (1u << SP_PCD3D_SM5) | (1u << SP_PS4) | (1u << SP_XBOXONE) | (1u << SP_OPENGL_SM5) | (1u << SP_OPENGL_ES31_EXT),
    // Each wider set includes the narrower one: PS_SM4 holds every PS_SM5MRT platform, which holds
    // every PS_SM5 platform plus SP_METAL_MRT.
    PS_SM5MRT = PS_SM5 | (1u << SP_METAL_MRT),
    PS_SM4 = PS_SM5MRT | (1u << SP_OPENGL_SM4) | (1u << SP_PCD3D_SM4) | (1u << SP_OPENGL_SM4_MAC),
    // PS_Desktop is listed separately and is not a superset of PS_SM5: it leaves out SP_PS4,
    // SP_XBOXONE and SP_OPENGL_ES31_EXT.
    PS_Desktop = (1u << SP_PCD3D_SM5) | (1u << SP_OPENGL_SM4) | (1u << SP_OPENGL_PCES2) | (1u << SP_PCD3D_SM4) |
                 (1u << SP_OPENGL_SM5) | (1u << SP_PCD3D_ES2) | (1u << SP_OPENGL_SM4_MAC) | (1u << SP_PCD3D_ES3_1) |
                 (1u << SP_OPENGL_PCES3_1),
};

// What a row adds to the compile environment beyond its definitions.
enum EEnvironmentExtra : uint8 {
    // Flags combine by bitwise or in a row's Extra; EE_None adds nothing.
    EE_None = 0,
    // Adds the value 4 to the environment's compiler flags, as ModifyCompilationEnvironment shows.
    EE_CompilerFlag4 = 1 << 0,
    // Render target 0 is written as four 32-bit floats.
    EE_FloatTarget0 = 1 << 1,
    // "ALLOW_SWITCH_VERTICALAXIS" is 1 except on the platform whose render targets are not flipped.
    EE_VerticalAxisSwitch = 1 << 2,
};

// Name, SourceFile and EntryFunction are handed to FGlobalShaderType as given. Platforms is a set
// of EPlatformSet bits that ShouldCache tests.
struct FGlobalShaderRow {
    const TCHAR* Name;
    const TCHAR* SourceFile;
    const TCHAR* EntryFunction;
    EShaderFrequency Frequency;
    uint32 Platforms;
    // Space-separated NAME=VALUE pairs.
    const TCHAR* Definitions = u"";
    // An EEnvironmentExtra bit mask. A row that sets it but needs no definitions passes an empty
    // Definitions, as FSimpleElementVS does.
    uint8 Extra = EE_None;
};

// clang-format off
const FGlobalShaderRow GGlobalShaderRows[] = {
    {u"FGPUSkinCacheCS<true>", u"GpuSkinCacheComputeShader", u"SkinCacheUpdateBatchCS", SF_Compute, PS_SM5, u"GPUSKIN_USE_EXTRA_INFLUENCES=1"},
    {u"FGPUSkinCacheCS<false>", u"GpuSkinCacheComputeShader", u"SkinCacheUpdateBatchCS", SF_Compute, PS_SM5, u"GPUSKIN_USE_EXTRA_INFLUENCES=0"},
    {u"FNULLPS", u"NullPixelShader", u"Main", SF_Pixel, PS_All},
    {u"FRadixSortClearOffsetsCS", u"RadixSortShaders", u"RadixSort_ClearOffsets", SF_Compute, PS_SM5MRT, u"RADIX_SORT_CLEAR_OFFSETS=1"},
    {u"FRadixSortDownsweepCS", u"RadixSortShaders", u"RadixSort_Downsweep", SF_Compute, PS_SM5MRT, u"RADIX_SORT_DOWNSWEEP=1", EE_CompilerFlag4},
    {u"FRadixSortSpineCS", u"RadixSortShaders", u"RadixSort_Spine", SF_Compute, PS_SM5MRT, u"RADIX_SORT_SPINE=1"},
    {u"FRadixSortUpsweepCS", u"RadixSortShaders", u"RadixSort_Upsweep", SF_Compute, PS_SM5MRT, u"RADIX_SORT_UPSWEEP=1"},
    {u"FCompositeAnimatedVectorFieldCS", u"VectorFieldCompositeShaders", u"CompositeAnimatedVectorField", SF_Compute, PS_SM5, u"THREADS_X=8 THREADS_Y=8 THREADS_Z=8 COMPOSITE_ANIMATED=1"},
    {u"FCopyTexture2DCS", u"UpdateTextureShaders", u"CopyTexture2DCS", SF_Compute, PS_SM5},
    {u"FUpdateTexture2DSubresouceCS", u"UpdateTextureShaders", u"UpdateTexture2DSubresourceCS", SF_Compute, PS_SM5},
    {u"FUpdateTexture3DSubresouceCS", u"UpdateTextureShaders", u"UpdateTexture3DSubresourceCS", SF_Compute, PS_SM5},
    {u"FSimpleElementGammaPS_SRGB", u"SimpleElementPixelShader", u"GammaMain", SF_Pixel, PS_All, u"SRGB_INPUT_TEXTURE=1"},
    {u"FSimpleElementGammaPS_Linear", u"SimpleElementPixelShader", u"GammaMain", SF_Pixel, PS_All, u"SRGB_INPUT_TEXTURE=0"},
    {u"FSimpleElementMaskedGammaPS_SRGB", u"SimpleElementPixelShader", u"GammaMaskedMain", SF_Pixel, PS_All, u"SRGB_INPUT_TEXTURE=1"},
    {u"FSimpleElementMaskedGammaPS_Linear", u"SimpleElementPixelShader", u"GammaMaskedMain", SF_Pixel, PS_All, u"SRGB_INPUT_TEXTURE=0"},
    {u"FScreenPS", u"ScreenPixelShader", u"Main", SF_Pixel, PS_All},
    {u"FScreenVS", u"ScreenVertexShader", u"Main", SF_Vertex, PS_All},
    {u"FScreenVSForGS", u"ScreenVertexShader", u"MainForGS", SF_Vertex, PS_SM4},
    {u"FSimpleElementAlphaOnlyPS", u"SimpleElementPixelShader", u"AlphaOnlyMain", SF_Pixel, PS_All},
    {u"FSimpleElementColorChannelMaskPS", u"SimpleElementColorChannelMaskPixelShader", u"Main", SF_Pixel, PS_Desktop},
    {u"FSimpleElementDistanceFieldGammaPS", u"SimpleElementPixelShader", u"GammaDistanceFieldMain", SF_Pixel, PS_All},
    {u"FSimpleElementGammaAlphaOnlyPS", u"SimpleElementPixelShader", u"GammaAlphaOnlyMain", SF_Pixel, PS_All},
    {u"FSimpleElementHitProxyPS", u"SimpleElementHitProxyPixelShader", u"Main", SF_Pixel, PS_Desktop},
    {u"FSimpleElementPS", u"SimpleElementPixelShader", u"Main", SF_Pixel, PS_All},
    {u"FSimpleElementVS", u"SimpleElementVertexShader", u"Main", SF_Vertex, PS_All, u"", EE_VerticalAxisSwitch},
    {u"FParticleSortKeyGenCS", u"ParticleSortKeyGen", u"GenerateParticleSortKeys", SF_Compute, PS_SM5MRT, u"THREAD_COUNT=64 TEXTURE_SIZE_X=1024 TEXTURE_SIZE_Y=1024"},
    {u"TParticleSimulationPS<true>", u"ParticleSimulationShader", u"PixelMain", SF_Pixel, PS_SM4, u"PARTICLE_SIMULATION_PIXELSHADER=1 MAX_VECTOR_FIELDS=4 DEPTH_BUFFER_COLLISION=1", EE_FloatTarget0},
    {u"TParticleSimulationPS<false>", u"ParticleSimulationShader", u"PixelMain", SF_Pixel, PS_SM4, u"PARTICLE_SIMULATION_PIXELSHADER=1 MAX_VECTOR_FIELDS=4 DEPTH_BUFFER_COLLISION=0", EE_FloatTarget0},
    {u"FParticleBoundsCS", u"ParticleBoundsShader", u"ComputeParticleBounds", SF_Compute, PS_SM5, u"THREAD_COUNT=64 TEXTURE_SIZE_X=1024 TEXTURE_SIZE_Y=1024", EE_CompilerFlag4},
    {u"FParticleCurveInjectionPS", u"ParticleCurveInjectionShader", u"PixelMain", SF_Pixel, PS_SM4},
    {u"FParticleCurveInjectionVS", u"ParticleCurveInjectionShader", u"VertexMain", SF_Vertex, PS_SM4},
    {u"FParticleInjectionPS", u"ParticleInjectionShader", u"PixelMain", SF_Pixel, PS_SM4, u"", EE_FloatTarget0},
    {u"FParticleInjectionVS", u"ParticleInjectionShader", u"VertexMain", SF_Vertex, PS_SM4},
    {u"FParticleSimVisualizePS", u"ParticleSimVisualizeShader", u"PixelMain", SF_Pixel, PS_SM4},
    {u"FParticleSimVisualizeVS", u"ParticleSimVisualizeShader", u"VertexMain", SF_Vertex, PS_SM4},
    {u"FParticleSimulationClearPS", u"ParticleSimulationShader", u"PixelMain", SF_Pixel, PS_SM4, u"PARTICLE_CLEAR_PIXELSHADER=1"},
    {u"FParticleTileVS", u"ParticleSimulationShader", u"VertexMain", SF_Vertex, PS_SM4, u"TILES_PER_INSTANCE=8 TILE_SIZE_X=0.00390625 TILE_SIZE_Y=0.00390625"},
};
// clang-format on

// A global shader type whose platforms and environment come from its row.
class FRowGlobalShaderType final : public FGlobalShaderType {
public:
    // Every type gets ConstructNothing as its shader constructor, so asking it for a shader yields
    // nullptr. Row refers into GGlobalShaderRows.
    explicit FRowGlobalShaderType(const FGlobalShaderRow& InRow)
        : FGlobalShaderType(InRow.Name, InRow.SourceFile, InRow.EntryFunction, InRow.Frequency, &ConstructNothing),
          Row(InRow) {}

    // The range test comes first, so the shift is never by a negative amount or by 32 or more. For
    // example, FScreenVSForGS caches on SP_OPENGL_SM4, which is in PS_SM4, but FCopyTexture2DCS
    // does not, since PS_SM5 lacks it.
    bool ShouldCache(EShaderPlatform Platform) const override {
        return Platform >= 0 && Platform < SP_NumPlatforms && (Row.Platforms & (1u << Platform)) != 0;
    }

    // Applies the row's definitions first, then each extra whose bit is set; Platform matters only
    // for the vertical-axis define.
    void ModifyCompilationEnvironment(EShaderPlatform Platform, FShaderCompilerEnvironment& Environment) const override {
        AddDefinitions(Row.Definitions, Environment);
        if (Row.Extra & EE_CompilerFlag4) Environment.CompilerFlags.Add(4);
        // Key 0 is render target 0, the target EE_FloatTarget0 describes.
        if (Row.Extra & EE_FloatTarget0) Environment.RenderTargetOutputFormats.Add(0, uint8(PF_A32B32G32R32F));
        if (Row.Extra & EE_VerticalAxisSwitch) {
            // Only SP_METAL gets "0"; every other platform, SP_METAL_MRT included, gets "1".
            Environment.SetDefine(u"ALLOW_SWITCH_VERTICALAXIS", Platform == SP_METAL ? u"0" : u"1");
        }
    }

private:
    // Has the signature FGlobalShaderType takes for a shader constructor and returns no shader.
    static FShader* ConstructNothing() { return nullptr; }

    // Splits on spaces with empty pieces dropped, so an empty Text adds nothing and doubled spaces
    // add nothing. Each piece is then split at its first "=" into name and value. "THREADS_X=8
    // THREADS_Y=8" sets two defines, and values such as 0.00390625 stay text.
    static void AddDefinitions(const TCHAR* Text, FShaderCompilerEnvironment& Environment) {
        TArray<FString> Pairs;
        FString(Text).ParseIntoArray(Pairs, u" ", true);
        for (const FString& Pair : Pairs) {
            FString Name;
            FString Value;
            Pair.Split(u"=", &Name, &Value);
            Environment.SetDefine(*Name, *Value);
        }
    }

    // Points into GGlobalShaderRows, which lasts as long as the program.
    const FGlobalShaderRow& Row;
};

// The five flags in registration order, packed bit 0 first.
struct FVertexFactoryRow {
    const TCHAR* Name;
    const TCHAR* SourceFile;
    // VFF_ bits, combined here as VF_Skinned or VF_StaticMesh.
    uint32 Flags;
};

// Skinned, particle and vector-field factories get two flags: materials and dynamic lighting.
constexpr uint32 VF_Skinned = VFF_UsedWithMaterials | VFF_SupportsDynamicLighting;
// Adds static lighting, precise previous world position and position-only use to the two flags of
// VF_Skinned.
constexpr uint32 VF_StaticMesh = VFF_UsedWithMaterials | VFF_SupportsStaticLighting | VFF_SupportsDynamicLighting |
                                 VFF_SupportsPrecisePrevWorldPos | VFF_SupportsPositionOnly;

// Several rows share a source file: GpuSkinVertexFactory serves seven factories and
// LocalVertexFactory serves three.
const FVertexFactoryRow GVertexFactoryRows[] = {
    {u"FSplineMeshVertexFactory", u"LocalVertexFactory", VF_StaticMesh},
    {u"TGPUSkinAPEXClothVertexFactorytrue", u"GpuSkinVertexFactory", VF_Skinned},
    {u"TGPUSkinAPEXClothVertexFactoryfalse", u"GpuSkinVertexFactory", VF_Skinned},
    {u"TGPUSkinMorphVertexFactorytrue", u"GpuSkinVertexFactory", VF_Skinned},
    {u"TGPUSkinMorphVertexFactoryfalse", u"GpuSkinVertexFactory", VF_Skinned},
    {u"TGPUSkinVertexFactorytrue", u"GpuSkinVertexFactory", VF_Skinned},
    {u"TGPUSkinVertexFactoryfalse", u"GpuSkinVertexFactory", VF_Skinned},
    {u"FGPUSkinPassthroughVertexFactory", u"GpuSkinVertexFactory", VF_Skinned},
    {u"FVectorFieldVisualizationVertexFactory", u"VectorFieldVisualizationVertexFactory", VF_Skinned},
    {u"FLocalVertexFactory", u"LocalVertexFactory", VF_StaticMesh},
    {u"FMeshParticleVertexFactory", u"MeshParticleVertexFactory", VF_Skinned},
    {u"FParticleSpriteVertexFactory", u"ParticleSpriteVertexFactory", VF_Skinned},
    {u"FInstancedStaticMeshVertexFactory", u"LocalVertexFactory", VF_StaticMesh},
    {u"FGPUSpriteVertexFactory", u"ParticleGPUSpriteVertexFactory", VF_Skinned},
    {u"FParticleBeamTrailVertexFactory", u"ParticleBeamTrailVertexFactory", VF_Skinned},
};

// Until a vertex factory's class lands: no parameters, every material and shader type its flags
// allow, nothing added to the environment, no tessellation.
FVertexFactoryShaderParameters* ConstructNoParameters(EShaderFrequency) { return nullptr; }
// Ignores all three arguments and answers true, leaving the choice to the factory's flags.
bool ShouldCacheAny(EShaderPlatform, const FMaterial*, const FShaderType*) { return true; }
void ModifyNothing(EShaderPlatform, const FMaterial*, FShaderCompilerEnvironment&) {}
bool NoTessellation() { return false; }

struct FUniformBufferRow {
    const TCHAR* StructName;
    const TCHAR* ShaderVariableName;
    // The layout's byte size, given even when the row lists no member.
    uint32 Size;
    // The members, for the layouts whose members are fixed here; the others are built by the code
    // that fills the buffer.
    FUniformBufferMember Member = {};
};

// BoneMatrices works out exactly: 3 rows by 4 columns of 32-bit floats is 48 bytes, and 75
// elements make the 3600-byte Size. The two floats of PixelScale fill 8 of its 16 bytes.
// Designated initialisers must follow the declaration order of FUniformBufferMember.
const FUniformBufferRow GUniformBufferRows[] = {
    {u"FAPEXClothUniformShaderParameters", u"APEXClothParam", 65536},
    {u"FBoneMatricesUniformShaderParameters", u"Bones", 3600,
     {.Name = u"BoneMatrices", .Offset = 0, .BaseType = UBMT_FLOAT32, .NumRows = 3, .NumColumns = 4, .NumElements = 75}},
    {u"FRadixSortParameters", u"RadixSortUB", 32},
    {u"GPUSkinCacheBonesUniformShaderParameters", u"GPUSkinCacheBones", 12288},
    {u"FCompositeAnimatedVectorFieldUniformParameters", u"CVF", 64},
    {u"FVectorFieldVisualizationParameters", u"VectorFieldVis", 144},
    {u"FMeshParticleUniformParameters", u"MeshParticleVF", 32},
    {u"FParticleSpriteUniformParameters", u"SpriteVF", 144},
    {u"FForwardLightData", u"ForwardLightData", 2064},
    {u"FPrimitiveUniformShaderParameters", u"Primitive", 272},
    {u"FViewUniformShaderParameters", u"View", 1968},
    {u"FParticleKeyGenParameters", u"ParticleKeyGen", 48},
    {u"FSpeedTreeUniformParameters", u"SpeedTreeData", 608},
    {u"FGPUSpriteEmitterDynamicUniformParameters", u"EmitterDynamicUniforms", 64},
    {u"FGPUSpriteEmitterUniformParameters", u"EmitterUniforms", 176},
    {u"FParticleBeamTrailUniformParameters", u"BeamTrailVF", 48},
    {u"FParticleBoundsParameters", u"ParticleBounds", 16},
    {u"FParticleCurveInjectionParameters", u"ParticleCurveInjection", 16},
    {u"FParticleInjectionParameters", u"ParticleInjection", 16,
     {.Name = u"PixelScale", .Offset = 0, .BaseType = UBMT_FLOAT32, .NumRows = 1, .NumColumns = 2, .NumElements = 0}},
    {u"FParticleSimVisualizeParameters", u"PSV", 16},
    {u"FParticleSimulationParameters", u"Simulation", 256},
    {u"FVectorFieldUniformParameters", u"VectorFields", 720},
};

// Row counts, fixed at compile time; they size the arrays of FRegisteredTypes and bound the
// accessors below.
constexpr int32 NumGlobalShaders = int32(FW_ARRAY_COUNT(GGlobalShaderRows));
constexpr int32 NumVertexFactories = int32(FW_ARRAY_COUNT(GVertexFactoryRows));
constexpr int32 NumUniformBuffers = int32(FW_ARRAY_COUNT(GUniformBufferRows));

// Made from the rows in order, so the registries give them consecutive indices; destroyed at
// exit in reverse order, which unlinks each from its registry.
struct FRegisteredTypes {
    // Each slot holds the type made from the row with the same index.
    FGlobalShaderType* GlobalShaders[NumGlobalShaders];
    FVertexFactoryType* VertexFactories[NumVertexFactories];
    FUniformBufferDeclaration* UniformBuffers[NumUniformBuffers];

    // Runs during static initialisation. The three tables are handled one after another, global
    // shaders first, and each object's constructor enters it in its registry.
    FRegisteredTypes() {
        for (int32 Index = 0; Index < NumGlobalShaders; ++Index) {
            GlobalShaders[Index] = new FRowGlobalShaderType(GGlobalShaderRows[Index]);
        }
        for (int32 Index = 0; Index < NumVertexFactories; ++Index) {
            const FVertexFactoryRow& Row = GVertexFactoryRows[Index];
            // Every vertex factory type gets the same four callbacks, so the types differ only in
            // name, source file and flags.
            VertexFactories[Index] = new FVertexFactoryType(Row.Name, Row.SourceFile, Row.Flags, &ConstructNoParameters,
                                                            &ShouldCacheAny, &ModifyNothing, &NoTessellation);
        }
        for (int32 Index = 0; Index < NumUniformBuffers; ++Index) {
            const FUniformBufferRow& Row = GUniformBufferRows[Index];
            TArray<FUniformBufferMember> Members;
            // A row that names no member keeps its value-initialised Member. Only a BaseType other
            // than UBMT_INVALID adds it; otherwise the layout gets an empty member list and just
            // its Size.
            if (Row.Member.BaseType != UBMT_INVALID) Members.Add(Row.Member);
            UniformBuffers[Index] = new FUniformBufferDeclaration(Row.StructName, Row.ShaderVariableName, Row.Size, Members);
        }
    }
    // Deletes in reverse of construction: uniform buffer layouts last to first, then vertex
    // factories, then global shaders.
    ~FRegisteredTypes() {
        for (int32 Index = NumUniformBuffers - 1; Index >= 0; --Index) delete UniformBuffers[Index];
        for (int32 Index = NumVertexFactories - 1; Index >= 0; --Index) delete VertexFactories[Index];
        for (int32 Index = NumGlobalShaders - 1; Index >= 0; --Index) delete GlobalShaders[Index];
    }
};
FRegisteredTypes GRegisteredTypes;

} // namespace EngineShaderTypeRegistration

using namespace EngineShaderTypeRegistration;

int32 GetNumEngineGlobalShaderTypes() { return NumGlobalShaders; }
// Indices follow row order; an index outside 0 to NumGlobalShaders - 1, such as -1, gives nullptr.
FGlobalShaderType* GetEngineGlobalShaderType(int32 Index) {
    return Index >= 0 && Index < NumGlobalShaders ? GRegisteredTypes.GlobalShaders[Index] : nullptr;
}
int32 GetNumEngineVertexFactoryTypes() { return NumVertexFactories; }
// Same bounds rule over the vertex factory rows.
FVertexFactoryType* GetEngineVertexFactoryType(int32 Index) {
    return Index >= 0 && Index < NumVertexFactories ? GRegisteredTypes.VertexFactories[Index] : nullptr;
}
int32 GetNumEngineUniformBufferLayouts() { return NumUniformBuffers; }
// Same bounds rule over the uniform buffer rows.
FUniformBufferDeclaration* GetEngineUniformBufferLayout(int32 Index) {
    return Index >= 0 && Index < NumUniformBuffers ? GRegisteredTypes.UniformBuffers[Index] : nullptr;
}

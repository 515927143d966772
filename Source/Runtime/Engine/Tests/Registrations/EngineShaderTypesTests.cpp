// The engine's shader system registrations: every row reached the registries in order, sample
// rows hold their data, and the platform sets and environments decide compilation as designed.
#include "Registrations/EngineShaderTypes.h"

#include "GlobalShaderType.h"
#include "PixelFormat.h"
#include "Misc/CString.h"
#include "UObject/NameTypes.h"
#include "ShaderCompilerEnvironment.h"
#include "UniformBuffer.h"
#include "VertexFactory.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Define returns "<unset>" for a missing definition, so an absent key never equals an expected
// value and shows plainly in the failure message.
FString Define(const FShaderCompilerEnvironment& Environment, const TCHAR* Name) {
    const FString* Value = Environment.Definitions.Find(FString(Name));
    return Value ? *Value : FString(u"<unset>");
}

// GlobalType returns nullptr when the name is unknown or the type is not global. The callers below
// dereference its result without checking it.
FGlobalShaderType* GlobalType(const TCHAR* Name) {
    FShaderType* Type = FShaderType::GetShaderTypeByName(Name);
    return Type ? Type->GetGlobalShaderType() : nullptr;
}

TEST(EngineShaderTypes, EveryRowIsRegisteredOnceInOrder) {
    // The registration tables hold 37 global shader types, 15 vertex factory types and 22 uniform
    // buffer layouts. Index 37 is one past the end and -1 is below the start, so both getters
    // return nullptr.
    ASSERT_EQ(GetNumEngineGlobalShaderTypes(), 37);
    ASSERT_EQ(GetNumEngineVertexFactoryTypes(), 15);
    ASSERT_EQ(GetNumEngineUniformBufferLayouts(), 22);
    EXPECT_EQ(GetEngineGlobalShaderType(37), nullptr);
    EXPECT_EQ(GetEngineVertexFactoryType(-1), nullptr);

    std::set<std::string> Names;
    for (int32 Index = 0; Index < GetNumEngineGlobalShaderTypes(); ++Index) {
        FGlobalShaderType* Type = GetEngineGlobalShaderType(Index);
        // std::set::insert reports false when the name is already present, which catches a row
        // registered twice.
        EXPECT_TRUE(Names.insert(ToUtf8ForTest(Type->GetName())).second) << Index;
        // A lookup by name must give back the same object, which proves the registry holds this
        // exact row.
        EXPECT_EQ(GlobalType(Type->GetName()), Type) << ToUtf8ForTest(Type->GetName());
        // The registry's running count: consecutive within the table.
        EXPECT_EQ(Type->GetHashIndex(), GetEngineGlobalShaderType(0)->GetHashIndex() + Index);
        // Each table row is expected to return nullptr from ConstructForDeserialization.
        EXPECT_EQ(Type->ConstructForDeserialization(), nullptr);
    }
    for (int32 Index = 0; Index < GetNumEngineVertexFactoryTypes(); ++Index) {
        FVertexFactoryType* Type = GetEngineVertexFactoryType(Index);
        // Vertex factories are looked up by FName rather than by string, but must also come back
        // as the same object.
        EXPECT_EQ(FVertexFactoryType::GetVFByName(FName(Type->GetName())), Type) << ToUtf8ForTest(Type->GetName());
        // Every factory carries both the materials flag and the dynamic lighting flag; the
        // remaining flags vary between rows.
        EXPECT_TRUE(Type->HasFlag(VFF_UsedWithMaterials));
        EXPECT_TRUE(Type->HasFlag(VFF_SupportsDynamicLighting));
    }
    for (int32 Index = 0; Index < GetNumEngineUniformBufferLayouts(); ++Index) {
        FUniformBufferDeclaration* Layout = GetEngineUniformBufferLayout(Index);
        // Each layout must be findable by its struct type name.
        EXPECT_EQ(FindUniformBufferDeclarationByName(Layout->GetStructTypeName()), Layout);
    }

    // Index 4 is checked in detail as a compute shader row. Index 36, the last of the 37, is a
    // vertex shader row.
    const FGlobalShaderType* Downsweep = GetEngineGlobalShaderType(4);
    EXPECT_EQ(FString(Downsweep->GetName()), FString(u"FRadixSortDownsweepCS"));
    EXPECT_EQ(FString(Downsweep->GetShaderFilename()), FString(u"RadixSortShaders"));
    EXPECT_EQ(FString(Downsweep->GetFunctionName()), FString(u"RadixSort_Downsweep"));
    EXPECT_EQ(Downsweep->GetFrequency(), SF_Compute);
    EXPECT_EQ(FString(GetEngineGlobalShaderType(36)->GetName()), FString(u"FParticleTileVS"));
    EXPECT_EQ(GetEngineGlobalShaderType(36)->GetFrequency(), SF_Vertex);

    // Only the local, instanced and spline-mesh factories have static lighting and position-only streams.
    int32 StaticMeshFactories = 0;
    for (int32 Index = 0; Index < GetNumEngineVertexFactoryTypes(); ++Index) {
        const FVertexFactoryType* Type = GetEngineVertexFactoryType(Index);
        const bool bStatic = Type->HasFlag(VFF_SupportsStaticLighting);
        // The static lighting, position-only and precise previous-position flags must be set or
        // cleared together on each factory.
        EXPECT_EQ(bStatic, Type->HasFlag(VFF_SupportsPositionOnly));
        EXPECT_EQ(bStatic, Type->HasFlag(VFF_SupportsPrecisePrevWorldPos));
        if (bStatic) {
            ++StaticMeshFactories;
            // All three static-lighting factories share the LocalVertexFactory shader file.
            EXPECT_EQ(FString(Type->GetShaderFilename()), FString(u"LocalVertexFactory"));
        }
    }
    // StaticMeshFactories counts the three factories that have static lighting.
    EXPECT_EQ(StaticMeshFactories, 3);
    // Factory 1 carries exactly the two base flags and nothing more.
    EXPECT_EQ(GetEngineVertexFactoryType(1)->GetFlags(), uint32(VFF_UsedWithMaterials | VFF_SupportsDynamicLighting));

    const FUniformBufferDeclaration* Bones = FindUniformBufferDeclarationByName(u"FBoneMatricesUniformShaderParameters");
    ASSERT_NE(Bones, nullptr);
    EXPECT_EQ(FString(Bones->GetShaderVariableName()), FString(u"Bones"));
    EXPECT_EQ(Bones->GetSize(), 3600u);
    ASSERT_EQ(Bones->GetMembers().Num(), 1);
    // The member's rows × columns × 4 bytes × element count must equal the whole 3600-byte size,
    // so the single member fills the buffer.
    EXPECT_EQ(Bones->GetMembers()[0].NumRows * Bones->GetMembers()[0].NumColumns * 4 * Bones->GetMembers()[0].NumElements, 3600u);
    // Layout 18 holds one member, PixelScale, which has two columns.
    const FUniformBufferDeclaration* Injection = GetEngineUniformBufferLayout(18);
    EXPECT_EQ(FString(Injection->GetStructTypeName()), FString(u"FParticleInjectionParameters"));
    ASSERT_EQ(Injection->GetMembers().Num(), 1);
    EXPECT_EQ(FString(Injection->GetMembers()[0].Name), FString(u"PixelScale"));
    EXPECT_EQ(Injection->GetMembers()[0].NumColumns, 2u);
    // Layout 10 is checked only by its size, and layout 0 has no members at all.
    EXPECT_EQ(GetEngineUniformBufferLayout(10)->GetSize(), 1968u);
    EXPECT_EQ(GetEngineUniformBufferLayout(0)->GetMembers().Num(), 0);
}

TEST(EngineShaderTypes, PlatformSetsDecideWhatIsCompiled) {
    // Platform 5 compiles the particle simulation shaders but no radix sort or skin cache.
    for (const TCHAR* Name : {u"TParticleSimulationPS<true>", u"FParticleInjectionPS", u"FParticleSimVisualizeVS"}) {
        EXPECT_TRUE(GlobalType(Name)->ShouldCache(SP_PCD3D_SM4)) << ToUtf8ForTest(Name);
    }
    for (const TCHAR* Name : {u"FRadixSortSpineCS", u"FGPUSkinCacheCS<true>", u"FParticleBoundsCS"}) {
        EXPECT_FALSE(GlobalType(Name)->ShouldCache(SP_PCD3D_SM4)) << ToUtf8ForTest(Name);
        // The same compute shaders that SM4 skips are compiled for OpenGL SM5, so the SM4
        // exclusion is specific to that platform.
        EXPECT_TRUE(GlobalType(Name)->ShouldCache(SP_OPENGL_SM5)) << ToUtf8ForTest(Name);
    }
    // The metal render-target platform joins the sort shaders, not the skin cache.
    EXPECT_TRUE(GlobalType(u"FRadixSortSpineCS")->ShouldCache(SP_METAL_MRT));
    // The skin cache shader stays off on the metal render-target platform even though the sort
    // shaders are on.
    EXPECT_FALSE(GlobalType(u"FGPUSkinCacheCS<false>")->ShouldCache(SP_METAL_MRT));
    // Desktop-only pixel shaders.
    for (EShaderPlatform Platform : {SP_PS4, SP_XBOXONE, SP_OPENGL_ES2_ANDROID, SP_OPENGL_ES2_WEBGL, SP_OPENGL_ES2_IOS,
                                     SP_METAL, SP_METAL_MRT, SP_OPENGL_ES31_EXT}) {
        EXPECT_FALSE(GlobalType(u"FSimpleElementHitProxyPS")->ShouldCache(Platform)) << int32(Platform);
        EXPECT_FALSE(GlobalType(u"FSimpleElementColorChannelMaskPS")->ShouldCache(Platform)) << int32(Platform);
    }
    // The hit proxy shader is still compiled for the OpenGL PC ES3.1 platform, which is not in the
    // excluded list above.
    EXPECT_TRUE(GlobalType(u"FSimpleElementHitProxyPS")->ShouldCache(SP_OPENGL_PCES3_1));
    // FNULLPS must be cached for every platform value below SP_NumPlatforms.
    for (int32 Platform = 0; Platform < SP_NumPlatforms; ++Platform) {
        EXPECT_TRUE(GlobalType(u"FNULLPS")->ShouldCache(EShaderPlatform(Platform)));
    }
    // SP_NumPlatforms is one past the last platform and is rejected.
    EXPECT_FALSE(GlobalType(u"FNULLPS")->ShouldCache(SP_NumPlatforms));
}

TEST(EngineShaderTypes, EnvironmentsCarryTheRowsDefinitions) {
    FShaderCompilerEnvironment Vertex;
    GlobalType(u"FSimpleElementVS")->ModifyCompilationEnvironment(SP_METAL, Vertex);
    // The vertical-axis switch is defined as 0 for Metal and as 1 for OpenGL SM5.
    EXPECT_EQ(Define(Vertex, u"ALLOW_SWITCH_VERTICALAXIS"), FString(u"0"));
    FShaderCompilerEnvironment OtherVertex;
    GlobalType(u"FSimpleElementVS")->ModifyCompilationEnvironment(SP_OPENGL_SM5, OtherVertex);
    EXPECT_EQ(Define(OtherVertex, u"ALLOW_SWITCH_VERTICALAXIS"), FString(u"1"));

    // The two simulation variants differ only in depth buffer collision.
    FShaderCompilerEnvironment WithCollision;
    FShaderCompilerEnvironment WithoutCollision;
    GlobalType(u"TParticleSimulationPS<true>")->ModifyCompilationEnvironment(SP_PCD3D_SM5, WithCollision);
    GlobalType(u"TParticleSimulationPS<false>")->ModifyCompilationEnvironment(SP_PCD3D_SM5, WithoutCollision);
    EXPECT_EQ(Define(WithCollision, u"DEPTH_BUFFER_COLLISION"), FString(u"1"));
    EXPECT_EQ(Define(WithoutCollision, u"DEPTH_BUFFER_COLLISION"), FString(u"0"));
    // TMap::Add replaces the value of an existing key. Once the collision flag is forced to 1
    // here, every definition of the collision variant must match, which proves the flag is the
    // only difference.
    WithoutCollision.Definitions.Add(FString(u"DEPTH_BUFFER_COLLISION"), FString(u"1"));
    EXPECT_EQ(WithCollision.Definitions.Num(), 3);
    for (const auto& Pair : WithCollision.Definitions) EXPECT_EQ(Define(WithoutCollision, *Pair.Key), Pair.Value);
    // FindRef returns a default when the key is absent. Render target 0 must therefore hold the
    // 32-bit float RGBA format explicitly.
    EXPECT_EQ(WithCollision.RenderTargetOutputFormats.FindRef(0), uint8(PF_A32B32G32R32F));

    FShaderCompilerEnvironment Tiles;
    GlobalType(u"FParticleTileVS")->ModifyCompilationEnvironment(SP_PCD3D_SM5, Tiles);
    EXPECT_EQ(Define(Tiles, u"TILES_PER_INSTANCE"), FString(u"8"));
    EXPECT_EQ(Define(Tiles, u"TILE_SIZE_Y"), FString(u"0.00390625"));
    // The tile shader adds definitions but no compiler flags.
    EXPECT_EQ(Tiles.CompilerFlags.Num(), 0);

    FShaderCompilerEnvironment Bounds;
    GlobalType(u"FParticleBoundsCS")->ModifyCompilationEnvironment(SP_PCD3D_SM5, Bounds);
    EXPECT_EQ(Define(Bounds, u"THREAD_COUNT"), FString(u"64"));
    ASSERT_EQ(Bounds.CompilerFlags.Num(), 1);
    // The bounds shader adds exactly one compiler flag, whose value is compared as the raw number
    // 4.
    EXPECT_EQ(Bounds.CompilerFlags[0], 4u);

    FShaderCompilerEnvironment Screen;
    GlobalType(u"FScreenPS")->ModifyCompilationEnvironment(SP_PCD3D_SM5, Screen);
    // FScreenPS leaves the environment without any definitions.
    EXPECT_EQ(Screen.Definitions.Num(), 0);
}

} // namespace

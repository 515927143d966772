// Uniform buffer declarations: the include text generated for shaders (constant buffer, padding,
// resources, the static struct and its initializer), its per-type cache, and the resource table
// entries a compile environment receives.
#include "Shader.h"
#include "ShaderCompilerEnvironment.h"
#include "UniformBuffer.h"
#include "VertexFactory.h"

#include "ShaderTestTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace UniformBufferTests {

using namespace ShaderTestTypes;

// Converting to std::u16string lets gtest compare whole texts and print both on a mismatch.
std::u16string Str(const FString& Text) { return std::u16string(*Text); }

// The defaults give a full-precision scalar float: 1 row, 1 column and 0 elements, which declares
// no array; Offset is the member's byte offset in the constant buffer.
FUniformBufferMember Numeric(const TCHAR* Name, uint32 Offset, uint32 Rows = 1, uint32 Columns = 1, uint32 Elements = 0,
                             EUniformBufferBaseType BaseType = UBMT_FLOAT32,
                             EShaderPrecisionModifier Precision = EShaderPrecisionModifier_Float) {
    FUniformBufferMember Member;
    Member.Name = Name;
    Member.Offset = Offset;
    Member.BaseType = BaseType;
    Member.Precision = Precision;
    Member.NumRows = Rows;
    Member.NumColumns = Columns;
    Member.NumElements = Elements;
    return Member;
}

// A resource member's ShaderType string becomes its declared type in the generated text, as
// Texture2D and SamplerState do below.
FUniformBufferMember Resource(const TCHAR* Name, const TCHAR* ShaderType, uint32 Offset, EUniformBufferBaseType BaseType) {
    FUniformBufferMember Member;
    Member.Name = Name;
    Member.ShaderType = ShaderType;
    Member.Offset = Offset;
    Member.BaseType = BaseType;
    return Member;
}

// The shader variable name is compared by pointer: every user must pass this very string.
constexpr const TCHAR* MaterialVariable = u"TestMaterial";
// A 32-byte constant buffer: Scale at 0, a float4 Tint at 16, and the two resources at 32 and 40,
// so the layout's resource offset is also 32.
FUniformBufferDeclaration GMaterialDeclaration(u"FTestMaterialUniformParameters", MaterialVariable, 32,
                                               {Numeric(u"Scale", 0), Numeric(u"Tint", 16, 1, 4),
                                                Resource(u"Diffuse", u"Texture2D", 32, UBMT_TEXTURE),
                                                Resource(u"DiffuseSampler", u"SamplerState", 40, UBMT_SAMPLER)});

// Padded text: Scale ends at byte 4 and Tint starts at 16, so three float1 pads named by their
// offsets 4, 8 and 12 fill the gap; every line ends with CRLF.
constexpr const TCHAR* ExpectedMaterialText =
    u"#ifndef __UniformBuffer_TestMaterial_Definition__\r\n"
    u"#define __UniformBuffer_TestMaterial_Definition__\r\n"
    u"cbuffer TestMaterial\r\n"
    u"{\r\n"
    u"\tfloat TestMaterial_Scale;\r\n"
    u"\tfloat1 _TestMaterial_PrePadding4;\r\n"
    u"\tfloat1 _TestMaterial_PrePadding8;\r\n"
    u"\tfloat1 _TestMaterial_PrePadding12;\r\n"
    u"\tfloat4 TestMaterial_Tint;\r\n"
    u"}\r\n"
    u"Texture2D TestMaterial_Diffuse;\r\n"
    u"SamplerState TestMaterial_DiffuseSampler;\r\n"
    u"static const struct\r\n"
    u"{\r\n"
    u"\tfloat Scale;\r\n"
    u"\tfloat4 Tint;\r\n"
    u"\tTexture2D Diffuse;\r\n"
    u"\tSamplerState DiffuseSampler;\r\n"
    u"} TestMaterial = { TestMaterial_Scale,TestMaterial_Tint,TestMaterial_Diffuse,TestMaterial_DiffuseSampler};\r\n"
    u"#endif\r\n";

TEST(UniformBufferTest, RegisteredDeclarationsAreFoundByStructName) {
    EXPECT_EQ(FindUniformBufferDeclarationByName(u"FTestMaterialUniformParameters"), &GMaterialDeclaration);
    EXPECT_EQ(FindUniformBufferDeclarationByName(u"FNoSuchUniformParameters"), nullptr);
    bool bInList = false;
    // Walks the declaration list the same way IsInList does for shader types.
    for (const FUniformBufferDeclaration* It = GetUniformBufferDeclarationList(); It; It = It->GetNext()) bInList |= It == &GMaterialDeclaration;
    EXPECT_TRUE(bInList);
    const FRHIUniformBufferLayout& Layout = GMaterialDeclaration.GetLayout();
    // The constant buffer size is the 32 passed in, the resource offset matches the first resource
    // at 32, and resource types follow member order.
    EXPECT_EQ(Layout.ConstantBufferSize, 32u);
    EXPECT_EQ(Layout.ResourceOffset, 32u);
    ASSERT_EQ(Layout.Resources.Num(), 2);
    EXPECT_EQ(Layout.Resources[0], UBMT_TEXTURE);
    EXPECT_EQ(Layout.Resources[1], UBMT_SAMPLER);
}

TEST(UniformBufferTest, LayoutHashFollowsTheLayoutNotTheNames) {
    const FUniformBufferDeclaration Same(u"FSameLayout", u"Same", 32,
                                         {Numeric(u"A", 0), Numeric(u"B", 16, 1, 4), Resource(u"T", u"Texture2D", 32, UBMT_TEXTURE),
                                          Resource(u"S", u"SamplerState", 40, UBMT_SAMPLER)},
                                         nullptr, false);
    const FUniformBufferDeclaration Swapped(u"FSwappedLayout", u"Swapped", 32,
                                            {Numeric(u"A", 0), Resource(u"S", u"SamplerState", 32, UBMT_SAMPLER),
                                             Resource(u"T", u"Texture2D", 40, UBMT_TEXTURE)},
                                            nullptr, false);
    const FUniformBufferDeclaration Larger(u"FLargerLayout", u"Larger", 48, {Numeric(u"A", 0)}, nullptr, false);
    const FUniformBufferDeclaration LargerTwin(u"FLargerTwin", u"LargerTwin", 48, {Numeric(u"Z", 0)}, nullptr, false);
    // Same has the offsets, sizes and resource types of GMaterialDeclaration under other names, so
    // the hashes match; Swapped reorders the resources and lacks the float4, Larger differs only
    // in size, and LargerTwin shows a member's name does not count.
    EXPECT_EQ(Same.GetLayout().GetHash(), GMaterialDeclaration.GetLayout().GetHash());
    EXPECT_NE(Swapped.GetLayout().GetHash(), GMaterialDeclaration.GetLayout().GetHash());
    EXPECT_NE(Larger.GetLayout().GetHash(), GMaterialDeclaration.GetLayout().GetHash());
    EXPECT_EQ(Larger.GetLayout().GetHash(), LargerTwin.GetLayout().GetHash());
}

TEST(UniformBufferTest, GeneratedTextPadsGapsOnlyWhereThePlatformWantsIt) {
    // true asks for explicit padding and yields the expected text exactly; false drops the pads
    // and writes the members back to back.
    EXPECT_EQ(Str(GenerateUniformBufferDeclaration(MaterialVariable, GMaterialDeclaration, true)), std::u16string(ExpectedMaterialText));
    const FString Unpadded = GenerateUniformBufferDeclaration(MaterialVariable, GMaterialDeclaration, false);
    EXPECT_FALSE(Unpadded.Contains(u"PrePadding"));
    EXPECT_TRUE(Unpadded.Contains(u"\tfloat TestMaterial_Scale;\r\n\tfloat4 TestMaterial_Tint;\r\n"));

    // Only the four indices listed are expected to go without explicit padding; every other
    // platform index uses it.
    for (int32 Platform = 0; Platform < SP_NumPlatforms; ++Platform) {
        const bool bOpenGLPacked = Platform == 1 || Platform == 6 || Platform == 12 || Platform == 14;
        EXPECT_EQ(UsesExplicitUniformBufferPadding(EShaderPlatform(Platform)), !bOpenGLPacked) << "platform " << Platform;
    }
}

TEST(UniformBufferTest, MemberTypesAndSizes) {
    struct FCase {
        FUniformBufferMember Member;
        const TCHAR* Declared;
        uint32 Size;
    };
    // Size is the member's length in bytes: rows and array elements take 16 bytes each except the
    // last, so float3[3] is 16 + 16 + 12 = 44 and float2x3 is 16 + 12 = 28.
    const FCase Cases[] = {
        {Numeric(u"M", 0, 4, 4), u"\tfloat4x4 T_M;\r\n", 64},
        {Numeric(u"M", 0, 1, 3), u"\tfloat3 T_M;\r\n", 12},
        {Numeric(u"M", 0, 1, 3, 3), u"\tfloat3 T_M[3];\r\n", 44},
        {Numeric(u"M", 0, 2, 3), u"\tfloat2x3 T_M;\r\n", 28},
        {Numeric(u"M", 0, 1, 1, 2), u"\tfloat T_M[2];\r\n", 20},
        {Numeric(u"M", 0, 1, 2, 0, UBMT_FLOAT32, EShaderPrecisionModifier_Half), u"\thalf2 T_M;\r\n", 8},
        {Numeric(u"M", 0, 1, 1, 0, UBMT_FLOAT32, EShaderPrecisionModifier_Fixed), u"\tfixed T_M;\r\n", 4},
        {Numeric(u"M", 0, 1, 1, 0, UBMT_INT32), u"\tint T_M;\r\n", 4},
        {Numeric(u"M", 0, 1, 4, 0, UBMT_UINT32), u"\tuint4 T_M;\r\n", 16},
        {Numeric(u"M", 0, 1, 1, 0, UBMT_BOOL), u"\tbool T_M;\r\n", 4},
    };
    for (const FCase& Case : Cases) {
        // The padding before a member at 96 starts where the first member ends.
        const FUniformBufferDeclaration Declaration(u"FSizeCase", u"T", 112, {Case.Member, Numeric(u"After", 96)}, nullptr, false);
        const FString Text = GenerateUniformBufferDeclaration(u"T", Declaration, true);
        EXPECT_TRUE(Text.Contains(Case.Declared)) << "size " << Case.Size;
        EXPECT_TRUE(Text.Contains(FString::Printf(u"_T_PrePadding%u;", Case.Size))) << "size " << Case.Size;
        EXPECT_FALSE(Text.Contains(FString::Printf(u"_T_PrePadding%u;", Case.Size - 4))) << "size " << Case.Size;
    }
}

TEST(UniformBufferTest, EdgesOfTheMemberWalk) {
    // A declaration with no members yields only a newline: no guard, no cbuffer and no struct.
    const FUniformBufferDeclaration Empty(u"FEmpty", u"Empty", 0, {}, nullptr, false);
    EXPECT_EQ(Str(GenerateUniformBufferDeclaration(u"Empty", Empty, true)), std::u16string(u"\n"));

    // A numeric member after a resource has no place in the constant buffer and is left out.
    const FUniformBufferDeclaration Late(u"FLate", u"Late", 16,
                                         {Numeric(u"First", 0), Resource(u"Tex", u"Texture2D", 16, UBMT_TEXTURE), Numeric(u"Stray", 4)},
                                         nullptr, false);
    // Stray at offset 4 follows Tex in member order, so the walk no longer places it in the
    // constant buffer.
    const FString LateText = GenerateUniformBufferDeclaration(u"Late", Late, true);
    EXPECT_FALSE(LateText.Contains(u"Stray"));
    // The initializer lists only First and Tex.
    EXPECT_TRUE(LateText.Contains(u"} Late = { Late_First,Late_Tex};\r\n"));

    // A nested structure: flattened into the constant buffer, nested in the struct and the
    // initializer, and the member after it is not padded back over it.
    const FUniformBufferDeclaration Inner(u"FInner", u"Inner", 8, {Numeric(u"A", 0), Numeric(u"B", 4)}, nullptr, false);
    FUniformBufferMember Nested;
    Nested.Name = u"In";
    Nested.BaseType = UBMT_STRUCT;
    Nested.Struct = &Inner;
    // C at 12 follows the inner 8 bytes, so the only pad is at 8; the inner members appear in the
    // cbuffer as Outer_In_A and Outer_In_B.
    const FUniformBufferDeclaration Outer(u"FOuter", u"Outer", 16, {Nested, Numeric(u"C", 12)}, nullptr, false);
    EXPECT_EQ(Str(GenerateUniformBufferDeclaration(u"Outer", Outer, true)),
              std::u16string(u"#ifndef __UniformBuffer_Outer_Definition__\r\n#define __UniformBuffer_Outer_Definition__\r\n"
                             u"cbuffer Outer\r\n{\r\n\tfloat Outer_In_A;\r\n\tfloat Outer_In_B;\r\n\tfloat1 _Outer_PrePadding8;\r\n"
                             u"\tfloat Outer_C;\r\n}\r\nstatic const struct\r\n{\r\nstruct {\r\n\tfloat A;\r\n\tfloat B;\r\n} In;\r\n"
                             u"\tfloat C;\r\n} Outer = { { Outer_In_A,Outer_In_B},Outer_C};\r\n#endif\r\n"));
}


TEST(UniformBufferTest, TypesAddTheirIncludesAndResourceTables) {
    FShaderType ShaderType(u"FIncludeTestPS", u"IncludeTest", u"Main", SF_Pixel, ConstructNothing);
    FVertexFactoryType FactoryType(u"FIncludeTestVertexFactory", u"IncludeTest", 0, nullptr, ShouldCacheAlways, ModifyNothing, NoTessellation);
    // Both types refer to the buffer by the same MaterialVariable pointer that the global
    // declaration was built with.
    ShaderType.GetUniformBufferDeclarations().AddReference(MaterialVariable);
    FactoryType.GetUniformBufferDeclarations().AddReference(MaterialVariable);

    FShaderCompilerEnvironment Environment;
    // A slot another buffer already claimed is kept, and this buffer's count does not move past it.
    Environment.ResourceTableMap.FindOrAdd(FString(u"TestMaterial_Diffuse")).UniformBufferName = u"Claimed";
    ShaderType.AddUniformBufferIncludesToEnvironment(Environment, SP_PCD3D_SM5);
    FactoryType.AddUniformBufferIncludesToEnvironment(Environment, SP_PCD3D_SM5);

    const FString Include(u"#include \"UniformBuffers/TestMaterial.usf\"\r\n");
    // Each type appends one include line to GeneratedUniformBuffers.usf, so after both calls it
    // holds the line twice; the buffer's own file gets the padded text, as with true at 756.
    EXPECT_EQ(Str(Environment.IncludeFileNameToContentsMap.FindRef(FString(u"GeneratedUniformBuffers.usf"))), Str(Include + Include));
    EXPECT_EQ(Str(Environment.IncludeFileNameToContentsMap.FindRef(FString(u"UniformBuffers/TestMaterial.usf"))),
              std::u16string(ExpectedMaterialText));

    const FResourceTableEntry* const Diffuse = Environment.ResourceTableMap.Find(FString(u"TestMaterial_Diffuse"));
    const FResourceTableEntry* const Sampler = Environment.ResourceTableMap.Find(FString(u"TestMaterial_DiffuseSampler"));
    ASSERT_TRUE(Diffuse && Sampler);
    // The claimed Diffuse entry keeps its buffer name, and the sampler gets index 0 because
    // Diffuse took no slot from this buffer's count.
    EXPECT_EQ(Str(Diffuse->UniformBufferName), std::u16string(u"Claimed"));
    EXPECT_EQ(Str(Sampler->UniformBufferName), std::u16string(u"TestMaterial"));
    EXPECT_EQ(Sampler->Type, UBMT_SAMPLER);
    EXPECT_EQ(Sampler->ResourceIndex, 0);
    // The environment records the buffer's layout hash under its shader variable name.
    EXPECT_EQ(Environment.ResourceTableLayoutHashes.FindRef(FString(u"TestMaterial")), GMaterialDeclaration.GetLayout().GetHash());

    // Without a claimed slot the resources count from 0 in member order.
    FShaderCompilerEnvironment Fresh;
    // Called directly on empty maps, the entries number 0 for Diffuse and 1 for the sampler, in
    // member order.
    AddResourceTableEntries(GMaterialDeclaration, Fresh.ResourceTableMap, Fresh.ResourceTableLayoutHashes);
    EXPECT_EQ(Fresh.ResourceTableMap.FindRef(FString(u"TestMaterial_Diffuse")).ResourceIndex, 0);
    EXPECT_EQ(Fresh.ResourceTableMap.FindRef(FString(u"TestMaterial_Diffuse")).Type, UBMT_TEXTURE);
    EXPECT_EQ(Fresh.ResourceTableMap.FindRef(FString(u"TestMaterial_DiffuseSampler")).ResourceIndex, 1);
}

TEST(UniformBufferTest, TextIsGeneratedOncePerPlatformAndType) {
    // static constexpr so the same pointer is given to AddReference and to the declaration below.
    static constexpr const TCHAR* Variable = u"TestShortLived";
    FShaderType ShaderType(u"FCacheTestPS", u"CacheTest", u"Main", SF_Pixel, ConstructNothing);
    ShaderType.GetUniformBufferDeclarations().AddReference(Variable);
    FShaderCompilerEnvironment First;
    FString Generated;
    {
        // Exists only inside this scope, long enough for the first call to find it and generate
        // its text.
        const FUniformBufferDeclaration ShortLived(u"FTestShortLived", Variable, 4, {Numeric(u"Value", 0)});
        Generated = GenerateUniformBufferDeclaration(Variable, ShortLived, false);
        ShaderType.AddUniformBufferIncludesToEnvironment(First, SP_OPENGL_SM5);
    }
    // The cache is per platform: only the platform just used is marked.
    EXPECT_TRUE(ShaderType.GetUniformBufferDeclarations().IsCached(SP_OPENGL_SM5));
    EXPECT_FALSE(ShaderType.GetUniformBufferDeclarations().IsCached(SP_PCD3D_SM5));
    // The declaration is gone: the second environment can only get the cached text.
    FShaderCompilerEnvironment Second;
    // ShortLived is destroyed by now, yet this call gets the same unpadded text as the first, so
    // it comes from the cache.
    ShaderType.AddUniformBufferIncludesToEnvironment(Second, SP_OPENGL_SM5);
    const FString Name(u"UniformBuffers/TestShortLived.usf");
    EXPECT_EQ(Str(First.IncludeFileNameToContentsMap.FindRef(Name)), Str(Generated));
    EXPECT_EQ(Str(Second.IncludeFileNameToContentsMap.FindRef(Name)), Str(Generated));
}

} // namespace UniformBufferTests

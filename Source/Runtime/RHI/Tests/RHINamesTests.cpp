// The names the RHI maps: shader platforms to shader formats and back, feature levels, GPU vendors.
#include "HAL/ConsoleManager.h"
#include "RHI.h"

#include <gtest/gtest.h>

namespace RHINamesTests {

// Round trip over the whole enum: each platform names its format, and that name leads back to the
// same platform.
TEST(RHINamesTests, EveryShaderPlatformNamesItsFormatAndBack) {
    static const struct {
        EShaderPlatform Platform;
        const TCHAR* Format;
    } Rows[] = {
        {SP_PCD3D_SM5, u"PCD3D_SM5"},       {SP_OPENGL_SM4, u"GLSL_150"},          {SP_PS4, u"SF_PS4"},
        {SP_OPENGL_PCES2, u"GLSL_150_ES2"}, {SP_XBOXONE, u"SF_XBOXONE"},           {SP_PCD3D_SM4, u"PCD3D_SM4"},
        {SP_OPENGL_SM5, u"GLSL_430"},       {SP_PCD3D_ES2, u"PCD3D_ES2"},          {SP_OPENGL_ES2_ANDROID, u"GLSL_ES2"},
        {SP_OPENGL_ES2_WEBGL, u"GLSL_ES2_WEBGL"}, {SP_OPENGL_ES2_IOS, u"GLSL_ES2_IOS"}, {SP_METAL, u"SF_METAL"},
        {SP_OPENGL_SM4_MAC, u"GLSL_150_MAC"}, {SP_METAL_MRT, u"SF_METAL_MRT"},     {SP_OPENGL_ES31_EXT, u"GLSL_310_ES_EXT"},
        {SP_PCD3D_ES3_1, u"PCD3D_ES31"},    {SP_OPENGL_PCES3_1, u"GLSL_150_ES31"},
    };
    // Adding a platform to EShaderPlatform without a row here stops this test from compiling.
    static_assert(sizeof(Rows) / sizeof(Rows[0]) == SP_NumPlatforms);
    for (const auto& Row : Rows) {
        EXPECT_EQ(ShaderPlatformToShaderFormat(Row.Platform).ToString(), FString(Row.Format)) << int32(Row.Platform);
        EXPECT_EQ(ShaderFormatToShaderPlatform(FName(Row.Format)), Row.Platform) << int32(Row.Platform);
    }
    // Names compare ignoring case; anything else is no platform, and no platform names SM5.
    EXPECT_EQ(ShaderFormatToShaderPlatform(FName(u"glsl_430")), SP_OPENGL_SM5);
    // An unknown format name, or an empty FName, gives SP_NumPlatforms, the no-platform value.
    EXPECT_EQ(ShaderFormatToShaderPlatform(FName(u"GLSL_999")), SP_NumPlatforms);
    EXPECT_EQ(ShaderFormatToShaderPlatform(FName()), SP_NumPlatforms);
    // The reverse mapping falls back to the Direct3D SM5 name for SP_NumPlatforms and for a
    // negative value.
    EXPECT_EQ(ShaderPlatformToShaderFormat(SP_NumPlatforms).ToString(), FString(u"PCD3D_SM5"));
    EXPECT_EQ(ShaderPlatformToShaderFormat(EShaderPlatform(-1)).ToString(), FString(u"PCD3D_SM5"));
}

// SP_OPENGL_PCES2 has two format names: the NOUB name always maps back to it, but the forward
// mapping returns it only while OpenGL.UseEmulatedUBs exists and is nonzero.
TEST(RHINamesTests, TheES2FormatWithoutUniformBuffersIsNamedOnlyWhileEmulationIsOn) {
    EXPECT_EQ(ShaderFormatToShaderPlatform(FName(u"GLSL_150_ES2_NOUB")), SP_OPENGL_PCES2);
    // Registered after the first question, as a back end module loaded later would.
    EXPECT_EQ(ShaderPlatformToShaderFormat(SP_OPENGL_PCES2).ToString(), FString(u"GLSL_150_ES2"));
    // Registering the variable with 1 changes the answer at once, so the mapping follows the
    // variable's current value on each call.
    IConsoleVariable* const Emulated = FConsoleManager::Get().RegisterIntVariable(u"OpenGL.UseEmulatedUBs", 1, u"", CF_Default);
    EXPECT_EQ(ShaderPlatformToShaderFormat(SP_OPENGL_PCES2).ToString(), FString(u"GLSL_150_ES2_NOUB"));
    // Setting 0 turns emulation off again and the plain name returns.
    Emulated->Set(u"0", EConsoleSetBy::Console);
    EXPECT_EQ(ShaderPlatformToShaderFormat(SP_OPENGL_PCES2).ToString(), FString(u"GLSL_150_ES2"));
}

TEST(RHINamesTests, FeatureLevelsAndVendorsHaveTheirNames) {
    const TCHAR* const Names[] = {u"ES2", u"ES3_1", u"SM4", u"SM5"};
    // Runs up to ERHIFeatureLevel::Num, so Names must hold one name per level in enum order.
    for (int32 Level = 0; Level < ERHIFeatureLevel::Num; ++Level) {
        FString Name;
        GetFeatureLevelName(ERHIFeatureLevel::Type(Level), Name);
        EXPECT_EQ(Name, FString(Names[Level]));
    }
    // GRHIVendorId is shared global state: saved here and restored after the loop; EXPECT rather
    // than ASSERT keeps that restore reachable when a check fails.
    const uint32 Saved = GRHIVendorId;
    static const struct {
        uint32 VendorId;
        bool bAMD, bIntel, bNVIDIA;
    } Vendors[] = {{0x1002, true, false, false}, {0x8086, false, true, false}, {0x10DE, false, false, true}, {0, false, false, false}};
    for (const auto& Row : Vendors) {
        GRHIVendorId = Row.VendorId;
        EXPECT_EQ(IsRHIDeviceAMD(), Row.bAMD);
        EXPECT_EQ(IsRHIDeviceIntel(), Row.bIntel);
        EXPECT_EQ(IsRHIDeviceNVIDIA(), Row.bNVIDIA);
    }
    GRHIVendorId = Saved;
}

} // namespace RHINamesTests

// Choosing the back end from the command line. This program has only the null back end, so every
// choice that asks for another one ends with the null back end too.
#include "Misc/CommandLine.h"
#include "NullRHI.h"

#include <gtest/gtest.h>

namespace DynamicRHISelectionTests {

class DynamicRHISelectionTest : public ::testing::Test {
protected:
    // The null back end outlives RHIExit, so each test removes it itself.
    void TearDown() override {
        RHIExit();
        delete GDynamicRHI;
        GDynamicRHI = nullptr;
        GUsingNullRHI = false;
        GIsRHIInitialized = false;
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
        FCommandLine::Set(u"");
    }
};

TEST_F(DynamicRHISelectionTest, EveryChoiceWithoutItsBackEndHereEndsWithTheNullBackEnd) {
    // "nullrhi" wins before the conflicting switches are looked at.
    const TCHAR* const Choices[] = {u"-nullrhi -sm5 -opengl", u"-opengl4", u"-d3d11 -dx11", u"-sm4", u""};
    for (int32 Choice = 0; Choice < 5; ++Choice) {
        FCommandLine::Set(Choices[Choice]);
        GRHISupportsTextureStreaming = true;
        RHIInit(false);
        ASSERT_NE(GDynamicRHI, nullptr) << Choice;
        EXPECT_TRUE(GUsingNullRHI);
        EXPECT_TRUE(GIsRHIInitialized);
        EXPECT_FALSE(GRHISupportsTextureStreaming);
        EXPECT_EQ(FString(GDynamicRHI->GetName()), FString(u"NullDrv"));
        EXPECT_EQ(FRHICommandListExecutor::GetImmediateCommandList().GetContext(), GDynamicRHI->RHIGetDefaultContext());
        TearDown();
    }
}

TEST_F(DynamicRHISelectionTest, TheNullBackEndSetsItsShaderPlatformsAndStaysThroughExit) {
    RHIInit(true);
    FDynamicRHI* const Chosen = GDynamicRHI;
    RHIInit(false);
    EXPECT_EQ(GDynamicRHI, Chosen) << "a second start-up keeps the back end";
    const EShaderPlatform Expected[] = {SP_PCD3D_ES2, SP_PCD3D_ES3_1, SP_PCD3D_SM4, SP_PCD3D_SM5};
    for (int32 Level = 0; Level < ERHIFeatureLevel::Num; ++Level) EXPECT_EQ(GShaderPlatformForFeatureLevel[Level], Expected[Level]);
    EXPECT_EQ(GMaxRHIShaderPlatform, SP_PCD3D_SM5);
    RHIExit();
    EXPECT_EQ(GDynamicRHI, Chosen);
    EXPECT_TRUE(GIsRHIInitialized);
}

TEST(DynamicRHISelectionDeathTest, MoreThanOneGraphicsInterfaceSwitchIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TCHAR* Switches : {u"-sm5 -opengl", u"-dx10 -opengl4", u"-d3d11 -sm4"}) {
        EXPECT_DEATH(
            {
                FCommandLine::Set(Switches);
                PlatformCreateDynamicRHI();
            },
            "mutually exclusive options, but more than one was specified on the command-line");
    }
}

} // namespace DynamicRHISelectionTests

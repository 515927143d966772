// The post-processing, scalability, texture and shader console variables as start-up registers
// them, the texture streaming switch of the command line and the maximum-quality override.
#include "ConsoleRegistrationTestHelpers.h"
#include "ContentStreaming.h"
#include "HAL/ConsoleVariableTable.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

// Tests the post-processing, scalability, texture and shader console variables that start-up
// registers, using the table declared here and the helpers Find and TypeLine. One test samples
// counts, defaults, flags and help text. Another shows that read-only variables ignore typed
// console input but take values set at ini priority. A third applies the -NoTextureStreaming
// switch at command-line priority. The last registers six shadow rows locally and watches the
// maximum-quality override raise them, from the switch or from r.MaxQualityMode. The fixture
// clears the command line after each command-line test so that switches do not carry over.
extern FConsoleVariableTable GRenderingPostProcessConsoleVariables;

namespace {
using namespace ConsoleRegistrationTest;

// Runs the test with the command line given, then restores an empty one.
class CommandLineTest : public ::testing::Test {
protected:
    // Resetting to an empty command line keeps switches such as -MAXQUALITYMODE from reaching
    // later tests that read it.
    void TearDown() override { FCommandLine::Set(u""); }
};

TEST(RenderingPostProcessConsoleVariables, RegistersEveryRowWithItsDefaultFlagsAndHelp) {
    EXPECT_EQ(GRenderingPostProcessConsoleVariables.Num(), 38);
    EXPECT_EQ(Find(u"sg.ResolutionQuality")->GetInt(), 100);
    // Exact equality: the variable must carry CF_ScalabilityGroup and no other flag.
    EXPECT_EQ(Find(u"sg.ResolutionQuality")->GetFlags(), uint32(CF_ScalabilityGroup));
    EXPECT_EQ(FString(Find(u"sg.EffectsQuality")->GetHelpText()),
              FString(u"Scalability quality state (internally used by scalability system, ini load/save or using "
                      u"SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:cinder, default: 3"));
    EXPECT_EQ(Find(u"r.DefaultFeature.AntiAliasing")->GetInt(), 2);
    EXPECT_FLOAT_EQ(Find(u"r.MotionBlur.Max")->GetFloat(), -1.0f);
    // Both flags must be present and nothing else.
    EXPECT_EQ(Find(u"r.MotionBlur.Max")->GetFlags(), uint32(CF_RenderThreadCopy | CF_ScalabilitySetting));
    EXPECT_EQ(Find(u"r.AmbientOcclusion.FadeRadiusScale")->GetFlags(), uint32(CF_Restricted | CF_RenderThreadCopy));
    EXPECT_FLOAT_EQ(Find(u"r.DepthOfFieldNearBlurSizeThreshold")->GetFloat(), 0.01f);
    EXPECT_EQ(Find(u"r.Streaming.PoolSize")->GetInt(), -1);
    EXPECT_EQ(Find(u"r.XGEShaderCompile.BatchGroupSize")->GetInt(), 128);
    EXPECT_FLOAT_EQ(Find(u"r.XGEShaderCompile.JobTimeout")->GetFloat(), 0.5f);
    // An empty default compares equal to a default-constructed FString.
    EXPECT_EQ(Find(u"r.CompileMaterialsForShaderFormat")->GetString(), FString());
    EXPECT_EQ(FString(Find(u"r.XGEShaderCompile.BatchSize")->GetHelpText()),
              FString(u"Specifies the number of shaders to batch together into a single XGE task.\nDefault = 16\n"));
}

TEST(RenderingPostProcessConsoleVariables, ReadOnlyVariablesRefuseTheUserButNotAnIniFile) {
    for (const TCHAR* Name : {u"r.Shaders.Optimize", u"r.Shaders.KeepDebugInfo", u"r.Streaming.UseFixedPoolSize"}) {
        IConsoleVariable* Variable = Find(Name);
        ASSERT_NE(Variable, nullptr);
        // The starting value is saved so the loop can put it back after the ini write.
        const int32 Before = Variable->GetInt();
        // TypeLine goes through user console input, which a read-only variable refuses.
        TypeLine(*(FString(Name) + u" 5"));
        EXPECT_EQ(Variable->GetInt(), Before) << "the console refuses a read-only variable";
        // Ini priority may still write a read-only variable, so 5 reads back as 5.
        Variable->Set(u"5", EConsoleSetBy::ConsoleVariablesIni);
        EXPECT_EQ(Variable->GetInt(), 5);
        Variable->Set(*FString::Printf(u"%d", Before), EConsoleSetBy::Console);
    }
}

TEST_F(CommandLineTest, NoTextureStreamingTurnsStreamingOffAtTheCommandLinesPriority) {
    // The switch must already be on the command line when ApplyNoTextureStreamingSwitch reads it.
    FCommandLine::Set(u"Fencewatch -NoTextureStreaming");
    // What the set of streaming managers does when it is made (other tests may have made it).
    FStreamingManagerSet::ApplyNoTextureStreamingSwitch();
    IConsoleVariable* Streaming = Find(u"r.TextureStreaming");
    EXPECT_EQ(Streaming->GetInt(), 0);
    // The set-by bits record who last set the variable. Command-line priority outranks ini
    // priority, so the ini write below is refused. Typed console input still wins over it.
    EXPECT_EQ(Streaming->GetFlags() & EConsoleSetBy::Mask, EConsoleSetBy::Commandline);
    Streaming->Set(u"1", EConsoleSetBy::ConsoleVariablesIni);
    EXPECT_EQ(Streaming->GetInt(), 0) << "an ini file cannot turn it back on";
    TypeLine(u"r.TextureStreaming 1");
    EXPECT_EQ(Streaming->GetInt(), 1) << "the console can";
}

// The shadow variables the override raises, registered here as the renderer does.
const FConsoleVariableRow GShadowRows[] = {
    {u"r.Shadow.MinResolution", EConsoleVariableKind::Int, u"32", 0, u""},
    {u"r.Shadow.FadeResolution", EConsoleVariableKind::Int, u"64", 0, u""},
    {u"r.Shadow.MinPreShadowResolution", EConsoleVariableKind::Int, u"8", 0, u""},
    {u"r.Shadow.PreShadowFadeResolution", EConsoleVariableKind::Int, u"16", 0, u""},
    {u"r.Shadow.TexelsPerPixel", EConsoleVariableKind::Float, u"1.27324", 0, u""},
    {u"r.Shadow.PreShadowResolutionFactor", EConsoleVariableKind::Float, u"0.5", 0, u""},
};

TEST_F(CommandLineTest, MaxQualityModeRaisesTheShadowSettingsFromTheVariableOrTheCommandLine) {
    // Building the table from GShadowRows is what registers the six shadow variables for this
    // test.
    FConsoleVariableTable Shadows(GShadowRows);
    FConsoleManager& Manager = FConsoleManager::Get();
    // Joins each value with a trailing space, so the raised set reads "16 1 16 1 4 1 ".
    const auto Values = [&] {
        FString Text;
        for (int32 Index = 0; Index < Shadows.Num(); ++Index) Text += Shadows.GetVariable(Index)->GetString() + u" ";
        return Text;
    };
    const FString Original = Values();
    FCommandLine::Set(u"Fencewatch");
    Find(u"r.Streaming.Boost")->Set(u"1", EConsoleSetBy::Console); // any change runs the sinks
    // Runs the variable sinks after the change above; the maximum-quality override is applied by
    // one of them.
    Manager.CallVariableSinks();
    // With neither the variable nor the switch set, the values stay at 32 64 8 16 1.27324 0.5.
    EXPECT_EQ(Values(), Original) << "off without the variable or the switch";

    // The switch alone, with r.MaxQualityMode still 0.
    FCommandLine::Set(u"Fencewatch -MAXQUALITYMODE");
    Find(u"r.Streaming.Boost")->Set(u"1", EConsoleSetBy::Console);
    Manager.CallVariableSinks();
    // Traced per row: MinResolution goes from 32 to 16, FadeResolution from 64 to 1,
    // MinPreShadowResolution from 8 to 16, PreShadowFadeResolution from 16 to 1, TexelsPerPixel
    // from 1.27324 to 4, and PreShadowResolutionFactor from 0.5 to 1.
    EXPECT_EQ(Values(), FString(u"16 1 16 1 4 1 "));
    // Values raised by the switch are written at command-line priority.
    EXPECT_EQ(Shadows.GetVariable(0)->GetFlags() & EConsoleSetBy::Mask, EConsoleSetBy::Commandline);

    // The variable, set at the console's priority, which wins over the switch's.
    FCommandLine::Set(u"Fencewatch");
    // MinResolution is first given 512 at console priority, so the check below shows the override
    // replacing a value the console set.
    Shadows.GetVariable(0)->Set(u"512", EConsoleSetBy::Console);
    TypeLine(u"r.MaxQualityMode 1");
    // With the switch cleared, typing the variable alone still triggers the override, which
    // replaces 512 with 16.
    EXPECT_EQ(Shadows.GetVariable(0)->GetInt(), 16);
    // Turns the mode back off so later tests see the shadow settings untouched.
    Find(u"r.MaxQualityMode")->Set(u"0", EConsoleSetBy::Console);
}

} // namespace

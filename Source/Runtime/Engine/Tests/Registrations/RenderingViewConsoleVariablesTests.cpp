// The view, lighting and mesh console objects as start-up registers them: the counts, sample rows
// (kinds, defaults, flags, help), bound program variables and the commands with their own effect.
#include "ConsoleRegistrationTestHelpers.h"
#include "HAL/ConsoleVariableTable.h"

#include <gtest/gtest.h>

// Checks the view, lighting and mesh console objects registered at start-up, using the variable
// and command tables and the program globals declared here. One test samples the counts, defaults,
// flags and help text, and shows that a bound variable writes its global directly. Another shows
// that read-only variables ignore typed input but accept ini-priority writes. The last drives the
// near-clip and default-material commands through typed lines and reads the globals they change.
extern FConsoleVariableTable GRenderingViewConsoleVariables;
extern FConsoleCommandTable GRenderingViewConsoleCommands;
extern float GNearClippingPlane;
extern float GMaxCSMRadiusToAllowPerObjectShadows;
extern bool GForceDefaultMaterial;

namespace {
using namespace ConsoleRegistrationTest;

TEST(RenderingViewConsoleVariables, RegistersEveryRowWithItsDefaultFlagsAndHelp) {
    // Twenty variables, less r.OneFrameThreadLag, which the engine loop registers.
    EXPECT_EQ(GRenderingViewConsoleVariables.Num(), 19);
    // Eight commands are held in a separate command table, not counted with the variables.
    EXPECT_EQ(GRenderingViewConsoleCommands.Num(), 8);
    FConsoleManager& Manager = FConsoleManager::Get();

    IConsoleVariable* SetRes = Manager.FindConsoleVariable(u"r.SetRes");
    ASSERT_NE(SetRes, nullptr);
    // A string-kind variable whose default is a resolution and mode suffix.
    EXPECT_EQ(SetRes->GetString(), FString(u"1280x720w"));
    EXPECT_EQ(FString(SetRes->GetHelpText()),
              FString(u"Set the display resolution for the current game view. Has no effect in the editor.\ne.g. "
                      u"1280x720w for windowed\n     1920x1080f for fullscreen\n     1920x1080wf for windowed "
                      u"fullscreen\n     1920x1080wm for windowed mirror"));
    EXPECT_FLOAT_EQ(Manager.FindConsoleVariable(u"r.Shadow.UnbuiltWholeSceneDynamicShadowRadius")->GetFloat(), 200000.0f);
    EXPECT_FLOAT_EQ(Manager.FindConsoleVariable(u"lod.TemporalLag")->GetFloat(), 0.5f);
    EXPECT_EQ(Manager.FindConsoleVariable(u"r.Shadow.UnbuiltNumWholeSceneDynamicShadowCascades")->GetFlags(),
              uint32(CF_RenderThreadCopy));
    // Exact match: only CF_ScalabilitySetting may be set.
    EXPECT_EQ(Manager.FindConsoleVariable(u"r.SkeletalMeshLODBias")->GetFlags(), uint32(CF_ScalabilitySetting));
    EXPECT_EQ(Manager.FindConsoleVariable(u"r.MaxGPUSkinCacheElementsPerFrame")->GetInt(), 1000);
    EXPECT_FLOAT_EQ(Manager.FindConsoleVariable(u"r.CatmullRomEndParamOffset")->GetFloat(), 0.1f);
    // Registered as a command rather than a variable, so AsCommand is non-null.
    EXPECT_NE(Manager.FindConsoleObject(u"ToggleShadowIndexBuffers")->AsCommand(), nullptr);

    // A bound variable writes the program's own switch.
    IConsoleVariable* Radius = Manager.FindConsoleVariable(u"r.MaxCSMRadiusToAllowPerObjectShadows");
    EXPECT_FLOAT_EQ(Radius->GetFloat(), 8000.0f);
    // TypeLine returns true when the console accepted the line.
    EXPECT_TRUE(TypeLine(u"r.MaxCSMRadiusToAllowPerObjectShadows 4000"));
    // The bound variable writes straight into the program global, so the new value is visible
    // there without reading the variable.
    EXPECT_FLOAT_EQ(GMaxCSMRadiusToAllowPerObjectShadows, 4000.0f);
    // Puts the default of 8000 back for later tests.
    Radius->Set(u"8000", EConsoleSetBy::Console);
}

TEST(RenderingViewConsoleVariables, ReadOnlyVariablesRefuseTheUserButNotAnIniFile) {
    for (const TCHAR* Name : {u"r.HighQualityLightMaps", u"r.SkinCaching"}) {
        IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
        ASSERT_NE(Variable, nullptr);
        const int32 Before = Variable->GetInt();
        // A line "<name> 7", typed at the console, is refused because the variable is read-only.
        TypeLine(*(FString(Name) + u" 7"));
        EXPECT_EQ(Variable->GetInt(), Before) << "the console refuses a read-only variable";
        // Ini priority passes the read-only check, so 7 reads back.
        Variable->Set(u"7", EConsoleSetBy::ConsoleVariablesIni);
        EXPECT_EQ(Variable->GetInt(), 7);
        Variable->Set(*FString::Printf(u"%d", Before), EConsoleSetBy::Console);
    }
}

TEST(RenderingViewConsoleVariables, SetNearClipPlaneDefaultsTo20AndNeverGoesBelow1) {
    struct FCase {
        const TCHAR* Line;
        float Plane;
    };
    // Cases: no argument resets the plane to 20; 0.5 and -3 are both raised to 1; 35 is kept.
    // Values below 1 clamp up to 1, and larger ones pass through unchanged.
    for (const FCase Case : {FCase{u"r.SetNearClipPlane", 20.0f}, FCase{u"r.SetNearClipPlane 0.5", 1.0f},
                             FCase{u"r.SetNearClipPlane -3", 1.0f}, FCase{u"r.SetNearClipPlane 35", 35.0f}}) {
        EXPECT_TRUE(TypeLine(Case.Line));
        EXPECT_EQ(GNearClippingPlane, Case.Plane) << reinterpret_cast<const char*>(Case.Line);
    }
    const bool Before = GForceDefaultMaterial;
    // Each call flips the global.
    EXPECT_TRUE(TypeLine(u"ToggleForceDefaultMaterial"));
    EXPECT_NE(GForceDefaultMaterial, Before);
    // The same command typed in lower case is still found, so lookup ignores case; this second
    // flip restores the starting value.
    EXPECT_TRUE(TypeLine(u"toggleforcedefaultmaterial"));
    EXPECT_EQ(GForceDefaultMaterial, Before);
}

} // namespace

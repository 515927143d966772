// The console-variable sink: cached scalability values, the system resolution and texture sampling
// follow the console variables when they change.
#include "Engine/ScalabilitySink.h"

#include "Engine/Engine.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets console variables at console priority and puts the previous values back at the end.
class FScalabilityVariables {
public:
    // Values are put back in reverse order, so a variable set twice ends at the value it had
    // before its first Set: for r.MaterialQualityLevel set to 0 and then 5, "0" is restored first
    // and the original value last.
    ~FScalabilityVariables() {
        for (auto It = Saved.rbegin(); It != Saved.rend(); ++It) It->first->Set(*It->second, EConsoleSetBy::Console);
    }
    // A missing variable records a fatal failure and returns from Set before anything is saved or
    // changed, but the calling test keeps running.
    void Set(const TCHAR* Name, const TCHAR* Value) {
        IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
        ASSERT_NE(Variable, nullptr) << "missing console variable";
        // The previous value is kept as text, so the destructor can set it back through the same
        // string path.
        Saved.emplace_back(Variable, Variable->GetString());
        Variable->Set(Value, EConsoleSetBy::Console);
    }

private:
    std::vector<std::pair<IConsoleVariable*, FString>> Saved;
};

class FScalabilitySinkTest : public ::testing::Test {
protected:
    // GEngine stays null for the whole test and is put back in TearDown.
    void SetUp() override {
        SavedEngine = GEngine;
        GEngine = nullptr;
        // The tests change the process-wide resolution record, so it is copied here and restored
        // afterwards.
        SavedResolution = GSystemResolution;
        // The record is process-wide: the first run of the step only stores it.
        ApplyScalabilitySettings();
        // Texture sampling is also run once to record its current values, so that later calls in a
        // test report only changes made by that test.
        ApplyTextureSampling();
    }
    void TearDown() override {
        GSystemResolution = SavedResolution;
        GEngine = SavedEngine;
    }
    UEngine* SavedEngine = nullptr;
    FSystemResolutionRecord SavedResolution;
};

} // namespace

// Setting quality 0 and applying fixes the starting record. View distance and shadow changes are
// only stored: 0.5 squared gives 0.25. The detail mode change re-registers components. Quality 5
// clamps to 1, and that step recompiles materials.
TEST_F(FScalabilitySinkTest, OnlyDetailLightingAndMaterialQualityChangesReregisterComponents) {
    FScalabilityVariables Variables;
    Variables.Set(u"r.MaterialQualityLevel", u"0");
    ApplyScalabilitySettings();

    Variables.Set(u"r.ViewDistanceScale", u"0.5");
    Variables.Set(u"r.Shadow.MaxResolution", u"512");
    EXPECT_EQ(ApplyScalabilitySettings(), EScalabilityChange::Stored);
    EXPECT_EQ(GetCachedScalabilitySettings().MaxShadowResolution, 512);
    EXPECT_FLOAT_EQ(GetCachedScalabilitySettings().ViewDistanceScaleSquared, 0.25f);

    Variables.Set(u"r.DetailMode", u"0");
    EXPECT_EQ(ApplyScalabilitySettings(), EScalabilityChange::ComponentsReregistered);
    EXPECT_EQ(ApplyScalabilitySettings(), EScalabilityChange::Stored) << "an unchanged record changes nothing";

    // Out-of-range quality clamps to 1; the step from 0 to 1 recompiles materials.
    Variables.Set(u"r.MaterialQualityLevel", u"5");
    EXPECT_EQ(ApplyScalabilitySettings(), EScalabilityChange::MaterialsRecompiled);
    EXPECT_EQ(GetCachedScalabilitySettings().MaterialQualityLevel, 1);
    EXPECT_TRUE(GetCachedScalabilitySettings().bValid);
}

// "1920x1080wf" gives 1920 by 1080, and the wf suffix gives windowed fullscreen. A second apply
// with the same text returns false unless bForceRefresh is set, and the apply clears that flag
// again.
TEST_F(FScalabilitySinkTest, ResolutionIsAppliedOnceUnlessARefreshIsForced) {
    FScalabilityVariables Variables;
    Variables.Set(u"r.SetRes", u"1920x1080wf");
    EXPECT_TRUE(ApplySystemResolution());
    EXPECT_EQ(GSystemResolution.ResX, 1920);
    EXPECT_EQ(GSystemResolution.ResY, 1080);
    EXPECT_EQ(GSystemResolution.WindowMode, EWindowMode::WindowedFullscreen);
    EXPECT_FALSE(ApplySystemResolution());

    GSystemResolution.bForceRefresh = true;
    EXPECT_TRUE(ApplySystemResolution());
    EXPECT_FALSE(GSystemResolution.bForceRefresh);

    // Text that is no resolution leaves the record as it was.
    Variables.Set(u"r.SetRes", u"wide");
    EXPECT_FALSE(ApplySystemResolution());
    EXPECT_EQ(GSystemResolution.ResX, 1920);
}

// Bias 20 and bias 30 both clamp to 15, so the second apply sees no effective change and returns
// false. An anisotropy change does count.
TEST_F(FScalabilitySinkTest, TextureSamplingReactsOnlyToEffectiveChanges) {
    FScalabilityVariables Variables;
    Variables.Set(u"r.MipMapLODBias", u"20");
    ApplyTextureSampling();
    // Both values clamp to 15.
    Variables.Set(u"r.MipMapLODBias", u"30");
    EXPECT_FALSE(ApplyTextureSampling());
    Variables.Set(u"r.MaxAnisotropy", u"16");
    EXPECT_TRUE(ApplyTextureSampling());
}

// The value stays at 1024 after unregistering, which shows the sink no longer runs on
// CallVariableSinks.
TEST_F(FScalabilitySinkTest, TheRegisteredSinkRunsWhenVariablesChangeAndNotAfterUnregistering) {
    FScalabilityVariables Variables;
    RegisterScalabilitySink();
    Variables.Set(u"r.Shadow.MaxResolution", u"1024");
    FConsoleManager::Get().CallVariableSinks();
    EXPECT_EQ(GetCachedScalabilitySettings().MaxShadowResolution, 1024);

    UnregisterScalabilitySink();
    Variables.Set(u"r.Shadow.MaxResolution", u"256");
    FConsoleManager::Get().CallVariableSinks();
    EXPECT_EQ(GetCachedScalabilitySettings().MaxShadowResolution, 1024);
}

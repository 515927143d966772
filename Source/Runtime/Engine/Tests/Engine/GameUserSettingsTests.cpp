// The player's video settings in the user's "GameUserSettings" ini on disk: the round trip into a
// fresh configuration and object, stale versions going back to defaults, and what the settings
// apply to the console variables.
#include "EngineTestFixture.h"
#include "Engine/GameUserSettings.h"
#include "Engine/ScalabilitySink.h"
#include "HAL/ConsoleManager.h"
#include "HAL/FileManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

namespace {

class FSettingsLogLines : public FOutputDevice {
public:
    FSettingsLogLines() { FLogRedirector::Get().AddDevice(this); }
    ~FSettingsLogLines() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

// A configuration on disk that is the process's for one test, over an empty settings file.
class GameUserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        PreviousConfig = GConfig;
        PreviousSettingsIni = GGameUserSettingsIniFile;
        PreviousResolution = GSystemResolution;
        GSystemResolution.ResX = 1024;
        GSystemResolution.ResY = 768;
        RestartConfig();
        GetFileManager().Delete(*GGameUserSettingsIniFile, false, true, true);
        RestartConfig();
    }
    void TearDown() override {
        GetFileManager().Delete(*GGameUserSettingsIniFile, false, true, true);
        delete GConfig;
        GConfig = PreviousConfig;
        GGameUserSettingsIniFile = PreviousSettingsIni;
        GSystemResolution = PreviousResolution;
    }
    // As a new run of the game finds it: a fresh cache that loads the file from disk.
    void RestartConfig() {
        if (GConfig != PreviousConfig) delete GConfig;
        GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);
        UGameUserSettings::LoadSettingsIni(true);
    }
    UGameUserSettings* NewSettings() { return EngineTest::MakeObject<UGameUserSettings>(); }

    FConfigCacheIni* PreviousConfig = nullptr;
    FString PreviousSettingsIni;
    FSystemResolutionRecord PreviousResolution;
};

TEST_F(GameUserSettingsTest, SavedSettingsComeBackInANewRun) {
    UGameUserSettings* Saved = NewSettings();
    Saved->ResolutionSizeX = 1280;
    Saved->ResolutionSizeY = 720;
    Saved->LastUserConfirmedResolutionSizeX = 1280;
    Saved->LastUserConfirmedResolutionSizeY = 720;
    Saved->FullscreenMode = EWindowMode::Fullscreen;
    Saved->LastConfirmedFullscreenMode = EWindowMode::Fullscreen;
    Saved->bUseVSync = true;
    Saved->SetWindowPos(40, 50);
    Saved->QualityLevels.ShadowQuality = 1;
    Saved->QualityLevels.ResolutionQuality = 75;
    Saved->StampVersion();
    Saved->SaveUserSettings();
    EXPECT_GT(GetFileManager().FileSize(*GGameUserSettingsIniFile), 0);

    RestartConfig();
    UGameUserSettings* Loaded = NewSettings();
    Loaded->LoadUserSettings(false);
    EXPECT_TRUE(Loaded->HasCurrentVersion());
    EXPECT_EQ(Loaded->GetStoredResolution(), FIntPoint(1280, 720));
    EXPECT_EQ(Loaded->FullscreenMode, int32(EWindowMode::Fullscreen));
    EXPECT_TRUE(Loaded->bUseVSync);
    EXPECT_EQ(Loaded->GetWindowPos(), FIntPoint(40, 50));
    EXPECT_EQ(Loaded->QualityLevels, Saved->QualityLevels);

    // A current, complete record passes the check untouched.
    Loaded->CheckSettings();
    EXPECT_EQ(Loaded->GetStoredResolution(), FIntPoint(1280, 720));
    EXPECT_EQ(Loaded->QualityLevels.ShadowQuality, 1);
}

TEST_F(GameUserSettingsTest, SettingsOfAnotherVersionAreResetWithALogLineAndTheFileKept) {
    UGameUserSettings* Old = NewSettings();
    Old->ResolutionSizeX = 640;
    Old->ResolutionSizeY = 480;
    Old->FullscreenMode = EWindowMode::Fullscreen;
    Old->QualityLevels.TextureQuality = 0;
    Old->Version = 4;
    Old->SaveUserSettings();
    GConfig->SetString(u"SomeOtherSettings", u"Kept", u"Yes", GGameUserSettingsIniFile);
    GConfig->Flush(false, GGameUserSettingsIniFile);

    RestartConfig();
    UGameUserSettings* Settings = NewSettings();
    Settings->LoadUserSettings(false);
    EXPECT_FALSE(Settings->HasCurrentVersion());
    FSettingsLogLines Log;
    Settings->CheckSettings();
    FLogRedirector::Get().FlushBufferedLines();

    EXPECT_EQ(Settings->Version, UGameUserSettings::CurrentVersion);
    EXPECT_EQ(Settings->FullscreenMode, int32(EWindowMode::Windowed));
    EXPECT_EQ(Settings->QualityLevels, FGameUserQualityLevels());
    // No stored size: the system's resolution for the current and the confirmed pair.
    EXPECT_EQ(Settings->GetStoredResolution(), FIntPoint(1024, 768));
    EXPECT_EQ(Settings->LastUserConfirmedResolutionSizeX, 1024u);
    EXPECT_EQ(Settings->LastUserConfirmedResolutionSizeY, 768u);
    bool bLogged = false;
    for (const FString& Line : Log.Lines) bLogged |= Line.Contains(u"version 4");
    EXPECT_TRUE(bLogged);
    FString Kept;
    EXPECT_TRUE(GConfig->GetString(u"SomeOtherSettings", u"Kept", Kept, GGameUserSettingsIniFile));

    // The defaults replace the stale record on the next save.
    Settings->SaveUserSettings();
    RestartConfig();
    UGameUserSettings* Reloaded = NewSettings();
    Reloaded->LoadUserSettings(false);
    EXPECT_TRUE(Reloaded->HasCurrentVersion());
    EXPECT_EQ(Reloaded->GetStoredResolution(), FIntPoint(1024, 768));
}

TEST_F(GameUserSettingsTest, StoredWindowModesOutsideTheKnownOnesAreWindowed) {
    const struct {
        int32 Stored;
        EWindowMode::Type Mode;
    } Cases[] = {{0, EWindowMode::Fullscreen}, {1, EWindowMode::WindowedFullscreen}, {2, EWindowMode::Windowed},
                 {3, EWindowMode::WindowedMirror}, {7, EWindowMode::Windowed}, {-1, EWindowMode::Windowed}};
    for (const auto& Case : Cases) EXPECT_EQ(UGameUserSettings::ConvertToWindowMode(Case.Stored), Case.Mode) << Case.Stored;
}

TEST_F(GameUserSettingsTest, ApplyingSetsVerticalSyncAndRequestsTheResolution) {
    IConsoleVariable* VSync = FConsoleManager::Get().FindConsoleVariable(u"r.VSync");
    IConsoleVariable* SetRes = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes");
    ASSERT_NE(VSync, nullptr);
    ASSERT_NE(SetRes, nullptr);
    // Earlier tests may have set both at a higher priority than the settings use: start both
    // from the lowest one and put back what was there.
    const uint32 VSyncFlags = VSync->GetFlags(), SetResFlags = SetRes->GetFlags();
    const FString VSyncValue = VSync->GetString(), SetResValue = SetRes->GetString();
    VSync->SetFlags(VSyncFlags & ~EConsoleSetBy::Mask);
    SetRes->SetFlags(SetResFlags & ~EConsoleSetBy::Mask);
    UGameUserSettings* Settings = NewSettings();
    Settings->StampVersion();
    Settings->ResolutionSizeX = 800;
    Settings->ResolutionSizeY = 600;
    Settings->FullscreenMode = EWindowMode::WindowedFullscreen;
    Settings->bUseVSync = true;
    Settings->ApplyResolution(false);
    EXPECT_EQ(SetRes->GetString(), FString(u"800x600wf"));
    Settings->ApplyOtherSettings();
    EXPECT_EQ(VSync->GetInt(), 1);
    VSync->Set(*VSyncValue, EConsoleSetBy::Console);
    SetRes->Set(*SetResValue, EConsoleSetBy::Console);
    VSync->SetFlags(VSyncFlags);
    SetRes->SetFlags(SetResFlags);
}

TEST_F(GameUserSettingsTest, RestoringDefaultsKeepsVerticalSyncAndTheConfirmedMode) {
    UGameUserSettings* Settings = NewSettings();
    Settings->ResolutionSizeX = 1920;
    Settings->ResolutionSizeY = 1080;
    Settings->SetWindowPos(5, 6);
    Settings->FullscreenMode = EWindowMode::Fullscreen;
    Settings->LastConfirmedFullscreenMode = EWindowMode::Fullscreen;
    Settings->bUseVSync = true;
    Settings->RestoreDefaults();
    EXPECT_EQ(Settings->GetStoredResolution(), FIntPoint(0, 0));
    EXPECT_EQ(Settings->GetWindowPos(), FIntPoint(-1, -1));
    EXPECT_EQ(Settings->FullscreenMode, int32(EWindowMode::Windowed));
    EXPECT_EQ(Settings->LastConfirmedFullscreenMode, int32(EWindowMode::Fullscreen));
    EXPECT_TRUE(Settings->bUseVSync);
}

}  // namespace

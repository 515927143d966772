/*
 * Stores the player's video settings in the game user settings ini and applies them to the running
 * engine. CheckSettings repairs what was loaded: on a version mismatch it reloads and, if still
 * stale, restores defaults, and it fills a zero resolution from the system resolution. The Apply
 * methods call it first, then push resolution, window mode and vsync through the console variables
 * and their sinks, and ApplyAllSettings saves at the end. The Last-confirmed fields keep a
 * fallback that ResetToCurrentState returns to. PreloadResolution reads the ini directly, without
 * these fields, to request a window mode early.
 */
#include "Engine/GameUserSettings.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/ScalabilitySink.h"
#include "Engine/Viewport.h"
#include "GenericPlatform/GenericApplication.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

DEFINE_LOG_CATEGORY_STATIC(LogGameUserSettings, Log, All);

IMPLEMENT_OBJECT_CLASS_EX(UGameUserSettings, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"GameUserSettings") {
    Builder.Property(u"bUseVSync", &UGameUserSettings::bUseVSync, CPF_Config);
    Builder.Property(u"ResolutionSizeX", &UGameUserSettings::ResolutionSizeX, CPF_Config);
    Builder.Property(u"ResolutionSizeY", &UGameUserSettings::ResolutionSizeY, CPF_Config);
    Builder.Property(u"LastUserConfirmedResolutionSizeX", &UGameUserSettings::LastUserConfirmedResolutionSizeX, CPF_Config);
    Builder.Property(u"LastUserConfirmedResolutionSizeY", &UGameUserSettings::LastUserConfirmedResolutionSizeY, CPF_Config);
    Builder.Property(u"WindowPosX", &UGameUserSettings::WindowPosX, CPF_Config);
    Builder.Property(u"WindowPosY", &UGameUserSettings::WindowPosY, CPF_Config);
    Builder.Property(u"bUseDesktopResolutionForFullscreen", &UGameUserSettings::bUseDesktopResolutionForFullscreen, CPF_Config);
    Builder.Property(u"FullscreenMode", &UGameUserSettings::FullscreenMode, CPF_Config);
    Builder.Property(u"LastConfirmedFullscreenMode", &UGameUserSettings::LastConfirmedFullscreenMode, CPF_Config);
    Builder.Property(u"Version", &UGameUserSettings::Version, CPF_Config);
}

namespace {

const TCHAR* const SettingsSection = u"/Script/Engine.GameUserSettings";
const TCHAR* const ScalabilitySection = u"ScalabilityGroups";

// The quality keys in the order of the record's fields.
struct FQualityKey {
    const TCHAR* Key;
    // A pointer to member, so one loop can read or write every field of the record by its key.
    int32 FGameUserQualityLevels::*Level;
};
const FQualityKey QualityKeys[] = {
    {u"sg.ResolutionQuality", &FGameUserQualityLevels::ResolutionQuality},
    {u"sg.ViewDistanceQuality", &FGameUserQualityLevels::ViewDistanceQuality},
    {u"sg.AntiAliasingQuality", &FGameUserQualityLevels::AntiAliasingQuality},
    {u"sg.ShadowQuality", &FGameUserQualityLevels::ShadowQuality},
    {u"sg.PostProcessQuality", &FGameUserQualityLevels::PostProcessQuality},
    {u"sg.TextureQuality", &FGameUserQualityLevels::TextureQuality},
    {u"sg.EffectsQuality", &FGameUserQualityLevels::EffectsQuality},
};

int32 ReadIntVariable(const TCHAR* Name) {
    const IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    // A missing variable reads as 0, which counts as off for "r.VSync".
    return Variable ? Variable->GetInt() : 0;
}

FIntPoint SystemResolution() { return FIntPoint(GSystemResolution.ResX, GSystemResolution.ResY); }

FViewport* GameViewportOfEngine() {
    return (GEngine && GEngine->GameViewport) ? GEngine->GameViewport->GetViewport() : nullptr;
}

// Asks for the mode through "r.SetRes" after the command line's say, and lets the sinks apply it.
void RequestResolution(int32 Width, int32 Height, EWindowMode::Type Mode, bool bCheckForCommandLineOverrides) {
    // The command line may rewrite all three values before the request is made.
    if (bCheckForCommandLineOverrides) UGameEngine::DetermineWindowResolution(Width, Height, Mode);
    FViewport::RequestResolutionChange(Width, Height, Mode);
    // The request takes effect only once the sinks run.
    FConsoleManager::Get().CallVariableSinks();
}

}  // namespace

UGameUserSettings::UGameUserSettings(const FObjectInitializer& Initializer) : UObject(Initializer) {}

// Any stored value that is not a known mode becomes Windowed, so a damaged ini cannot produce an
// invalid mode.
EWindowMode::Type UGameUserSettings::ConvertToWindowMode(int32 Mode) {
    switch (Mode) {
    case EWindowMode::Fullscreen: return EWindowMode::Fullscreen;
    case EWindowMode::WindowedFullscreen: return EWindowMode::WindowedFullscreen;
    case EWindowMode::WindowedMirror: return EWindowMode::WindowedMirror;
    default: return EWindowMode::Windowed;
    }
}

void UGameUserSettings::LoadSettingsIni(bool bForceReload) {
    FConfigCacheIni::LoadGlobalIni(GGameUserSettingsIniFile, u"GameUserSettings", nullptr, bForceReload, false, true,
                                   *FPaths::GeneratedConfigDir());
}

void UGameUserSettings::LoadQualityLevels() {
    if (!GConfig) return;
    // Keys missing from the file leave those fields as they were.
    for (const FQualityKey& Key : QualityKeys) GConfig->GetInt(ScalabilitySection, Key.Key, QualityLevels.*Key.Level, GGameUserSettingsIniFile);
}

void UGameUserSettings::SaveQualityLevels() const {
    if (!GConfig) return;
    for (const FQualityKey& Key : QualityKeys) GConfig->SetInt(ScalabilitySection, Key.Key, QualityLevels.*Key.Level, GGameUserSettingsIniFile);
}

void UGameUserSettings::LoadUserSettings(bool bForceReload) {
    if (bForceReload) LoadSettingsIni(true);
    LoadConfig(GetClass(), *GGameUserSettingsIniFile);
    LoadQualityLevels();
    // With either size unset, the confirmed fallback takes the unset values too, so the next
    // CheckSettings fills both from the system resolution.
    if (ResolutionSizeX == 0 || ResolutionSizeY == 0) {
        LastUserConfirmedResolutionSizeX = ResolutionSizeX;
        LastUserConfirmedResolutionSizeY = ResolutionSizeY;
        LastConfirmedFullscreenMode = FullscreenMode;
    }
}

void UGameUserSettings::SaveUserSettings() {
    SaveQualityLevels();
    SaveConfigProperties(CPF_Config, *GGameUserSettingsIniFile);
}

void UGameUserSettings::RestoreDefaults() {
    ResolutionSizeX = ResolutionSizeY = 0;
    LastUserConfirmedResolutionSizeX = LastUserConfirmedResolutionSizeY = 0;
    // -1 leaves the window position unset. The zero sizes are filled in by the next CheckSettings.
    WindowPosX = WindowPosY = -1;
    FullscreenMode = EWindowMode::Windowed;
    QualityLevels = FGameUserQualityLevels();
}

void UGameUserSettings::CheckSettings() {
    if (!HasCurrentVersion()) {
        const uint32 FoundVersion = Version;
        // Rereads the file from disk before giving up on its contents.
        LoadUserSettings(true);
        if (!HasCurrentVersion()) {
            // The file is kept: it may hold other classes' sections, and the player should be
            // able to see why the settings went back to their defaults. The defaults replace the
            // stale values on the next save.
            FW_LOG(LogGameUserSettings, Warning,
                   u"Game user settings of version %u (stored %u) are not of the current version %u: they are reset to their defaults",
                   FoundVersion, Version, CurrentVersion);
            RestoreDefaults();
            // Vsync is taken from what the engine runs now instead of a stored value.
            bUseVSync = ReadIntVariable(u"r.VSync") != 0;
        }
    }
    if (ResolutionSizeX == 0 || ResolutionSizeY == 0) {
        const FIntPoint System = SystemResolution();
        ResolutionSizeX = LastUserConfirmedResolutionSizeX = uint32(System.X);
        ResolutionSizeY = LastUserConfirmedResolutionSizeY = uint32(System.Y);
        LastConfirmedFullscreenMode = FullscreenMode;
    }
    // Stamped after any repair, so a later save writes the current version.
    StampVersion();
}

void UGameUserSettings::ApplyResolution(bool bCheckForCommandLineOverrides) {
    // Runs first so a zero size is never requested.
    CheckSettings();
    RequestResolution(int32(ResolutionSizeX), int32(ResolutionSizeY), ConvertToWindowMode(FullscreenMode), bCheckForCommandLineOverrides);
}

void UGameUserSettings::ApplyOtherSettings() {
    CheckSettings();
    (void)HasPendingChanges();
    if (IConsoleVariable* VSync = FConsoleManager::Get().FindConsoleVariable(u"r.VSync")) {
        // Set with game-setting priority, then applied by the sinks below.
        VSync->Set(*FString::Printf(u"%d", bUseVSync ? 1 : 0), EConsoleSetBy::GameSetting);
    }
    FConsoleManager::Get().CallVariableSinks();
}

void UGameUserSettings::ApplyAllSettings(bool bCheckForCommandLineOverrides) {
    ApplyResolution(bCheckForCommandLineOverrides);
    ApplyOtherSettings();
    // Saved last, so the file holds the values after CheckSettings repaired them.
    SaveUserSettings();
}

bool UGameUserSettings::IsWindowModeChanged() const {
    const FViewport* Viewport = GameViewportOfEngine();
    if (!Viewport) return false;
    // The viewport only tells fullscreen from windowed. A stored WindowedMirror therefore never
    // matches and always counts as changed.
    EWindowMode::Type Current = Viewport->IsFullscreen() ? EWindowMode::Fullscreen : EWindowMode::Windowed;
    // The engine runs "full screen" as a borderless window when r.FullScreenMode asks for it.
    if (Current == EWindowMode::Fullscreen && ReadIntVariable(u"r.FullScreenMode") != 0) Current = EWindowMode::WindowedFullscreen;
    return Current != ConvertToWindowMode(FullscreenMode);
}

bool UGameUserSettings::IsVSyncChanged() const {
    // Without a viewport frame nothing is on screen to compare with, so no change is reported.
    if (!GEngine || !GEngine->GameViewport || !GEngine->GameViewport->GetViewportFrame()) return false;
    return bUseVSync != (ReadIntVariable(u"r.VSync") != 0);
}

bool UGameUserSettings::HasPendingChanges() {
    // Resolution is compared only while a game viewport exists.
    if (GameViewportOfEngine() && SystemResolution() != GetStoredResolution()) return true;
    return IsWindowModeChanged() || IsVSyncChanged();
}

void UGameUserSettings::ResetToCurrentState() {
    // Does nothing before the viewport frame exists. Otherwise it goes back to the last confirmed
    // mode and size, and reloads quality from the file.
    if (!GEngine || !GEngine->GameViewport || !GEngine->GameViewport->GetViewportFrame()) return;
    bUseVSync = ReadIntVariable(u"r.VSync") != 0;
    FullscreenMode = LastConfirmedFullscreenMode;
    ResolutionSizeX = LastUserConfirmedResolutionSizeX;
    ResolutionSizeY = LastUserConfirmedResolutionSizeY;
    LoadQualityLevels();
}

void UGameUserSettings::PreloadResolution() {
    LoadSettingsIni(false);
    FString Section = SettingsSection;
    FString ClassName;
    // A configured settings class name replaces the default section name.
    if (GConfig && GConfig->GetString(u"/Script/Engine.Engine", u"GameUserSettingsClassName", ClassName, GEngineIni) && !ClassName.IsEmpty()) {
        Section = ClassName;
    }
    int32 Width = 0, Height = 0;
    bool bUseDesktopResolution = false;
    EWindowMode::Type Mode = EWindowMode::Windowed;
    int32 StoredVersion = 0;
    // The stored values are used only when their version matches the current one. Otherwise 0 by 0
    // windowed is requested, and the command line may still override it.
    if (GConfig && GConfig->GetInt(*Section, u"Version", StoredVersion, GGameUserSettingsIniFile) && StoredVersion == int32(CurrentVersion)) {
        GConfig->GetBool(*Section, u"bUseDesktopResolution", bUseDesktopResolution, GGameUserSettingsIniFile);
        int32 StoredMode = EWindowMode::Windowed;
        GConfig->GetInt(*Section, u"FullscreenMode", StoredMode, GGameUserSettingsIniFile);
        Mode = ConvertToWindowMode(StoredMode);
        GConfig->GetInt(*Section, u"ResolutionSizeX", Width, GGameUserSettingsIniFile);
        GConfig->GetInt(*Section, u"ResolutionSizeY", Height, GGameUserSettingsIniFile);
        // The desktop size is used only when it is asked for, both sizes are unset and the mode is
        // not windowed.
        if (bUseDesktopResolution && Width == 0 && Height == 0 && Mode != EWindowMode::Windowed) {
            FDisplayMetrics Metrics;
            FDisplayMetrics::Query(Metrics);
            Width = Metrics.PrimaryDisplayWidth;
            Height = Metrics.PrimaryDisplayHeight;
        }
    }
    RequestResolution(Width, Height, Mode, true);
}

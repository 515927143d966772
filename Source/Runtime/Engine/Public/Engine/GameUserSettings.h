// UGameUserSettings: the player's video settings (resolution, window mode, window position,
// vertical sync, quality levels), kept in the user's own "GameUserSettings" ini and applied to
// the running engine. A trial video mode lives in the current fields while the last confirmed
// ones hold the mode to go back to. Settings stored by another format version are replaced by
// defaults (with a log line). Game thread only.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/WindowMode.h"
#include "Math/IntPoint.h"
#include "UObject/Object.h"

// The scalability groups' levels: resolution quality in percent, the others 0 (low) to 3 (epic).
struct FGameUserQualityLevels {
    int32 ResolutionQuality = 100;
    int32 ViewDistanceQuality = 3;
    int32 AntiAliasingQuality = 3;
    int32 ShadowQuality = 3;
    int32 PostProcessQuality = 3;
    int32 TextureQuality = 3;
    int32 EffectsQuality = 3;
    bool operator==(const FGameUserQualityLevels&) const = default;
};

class UGameUserSettings : public UObject {
    DECLARE_OBJECT_CLASS(UGameUserSettings, UObject)
public:
    explicit UGameUserSettings(const FObjectInitializer& Initializer);

    // The format of the stored settings; other versions are not read.
    static constexpr uint32 CurrentVersion = 5;
    // The stored window mode: 0, 1 and 3 as they are, anything else windowed.
    static EWindowMode::Type ConvertToWindowMode(int32 Mode);

    // (Re)loads the "GameUserSettings" ini of the generated configuration folder into the
    // process's configuration; a cached file is kept unless bForceReload.
    static void LoadSettingsIni(bool bForceReload);
    // At start-up, before the engine object exists: requests the stored resolution and mode (the
    // command line may override both) when the stored settings have the current version.
    static void PreloadResolution();

    // ApplyAllSettings(true).
    virtual void ApplyAllSettingsDefault() { ApplyAllSettings(true); }
    // ApplyResolution, ApplyOtherSettings, then SaveUserSettings.
    virtual void ApplyAllSettings(bool bCheckForCommandLineOverrides);
    // Vertical sync ("r.VSync", game-setting priority); then the console-variable sinks run.
    virtual void ApplyOtherSettings();
    // The viewport's size, window mode or vertical sync differ from these settings.
    virtual bool HasPendingChanges();
    // Brings stale or incomplete settings into shape: another version is replaced by defaults;
    // a missing size takes the system resolution for both the current and the confirmed pair.
    virtual void CheckSettings();
    virtual void LoadUserSettings(bool bForceReload);
    // Writes the quality levels and every configuration property to the settings ini.
    virtual void SaveUserSettings();
    // Drops a trial mode: back to the last confirmed resolution and mode (with a game window).
    virtual void ResetToCurrentState();
    virtual void SetWindowPos(int32 X, int32 Y) { WindowPosX = X; WindowPosY = Y; }
    virtual FIntPoint GetWindowPos() const { return FIntPoint(WindowPosX, WindowPosY); }
    // Default resolutions, window position and mode, and quality levels.
    virtual void RestoreDefaults();
    virtual bool HasCurrentVersion() const { return Version == CurrentVersion; }
    virtual void StampVersion() { Version = CurrentVersion; }

    FIntPoint GetStoredResolution() const { return FIntPoint(int32(ResolutionSizeX), int32(ResolutionSizeY)); }
    // CheckSettings, then requests the stored resolution and mode (the command line may override).
    void ApplyResolution(bool bCheckForCommandLineOverrides);
    bool IsWindowModeChanged() const;
    bool IsVSyncChanged() const;

    bool bUseVSync = false;
    FGameUserQualityLevels QualityLevels;
    uint32 ResolutionSizeX = 0;
    uint32 ResolutionSizeY = 0;
    uint32 LastUserConfirmedResolutionSizeX = 0;
    uint32 LastUserConfirmedResolutionSizeY = 0;
    int32 WindowPosX = -1;
    int32 WindowPosY = -1;
    bool bUseDesktopResolutionForFullscreen = false;
    int32 FullscreenMode = EWindowMode::Windowed;
    int32 LastConfirmedFullscreenMode = EWindowMode::Windowed;
    uint32 Version = 0;

private:
    void LoadQualityLevels();
    void SaveQualityLevels() const;
};

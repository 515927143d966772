// The project's input configuration ([/Script/Engine.InputSettings] of the Input ini): named
// action and axis mappings, per-key axis shaping, double-click time, mouse smoothing and
// field-of-view scaling, console keys and touch/window switches. Only the class default object
// is read (UInputSettings::Get); nothing writes it back. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Input/InputMappings.h"
#include "UObject/Object.h"

class UInputSettings : public UObject {
    DECLARE_OBJECT_CLASS(UInputSettings, UObject)
public:
    // The class default object, made (with its configuration loaded) on first use.
    static UInputSettings* Get();
    // Folds the superseded single console key into ConsoleKeys and keeps the last entry of each
    // key in AxisConfig.
    void OnPropertiesInitialized() override;

    TArray<FInputAxisConfigEntry> AxisConfig;
    uint32 bAltEnterTogglesFullscreen : 1 = 0;
    uint32 bUseMouseForTouch : 1 = 0;
    uint32 bEnableMouseSmoothing : 1 = 0;
    uint32 bEnableFOVScaling : 1 = 0;
    // Degrees of camera field of view to mouse scale.
    float FOVScale = 0.0f;
    // Seconds between two presses that make a double click; 0: never.
    float DoubleClickTime = 0.0f;
    TArray<FInputActionKeyMapping> ActionMappings;
    TArray<FInputAxisKeyMapping> AxisMappings;
    bool bAlwaysShowTouchInterface = false;
    bool bShowConsoleOnFourFingerTap = false;
    // Path of the touch interface asset used by default.
    FString DefaultTouchInterface;
    // Superseded by ConsoleKeys; still read from old configuration files.
    FKey ConsoleKey;
    TArray<FKey> ConsoleKeys;
};

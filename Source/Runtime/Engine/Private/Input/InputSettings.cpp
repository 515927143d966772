/*
 * Registers the config-backed input settings class and tidies its values after they load. Get
 * returns the class default object, which is where the config values live. Once properties are
 * initialised, a valid single ConsoleKey replaces the ConsoleKeys list. AxisConfig is then reduced
 * to one entry per axis key name, keeping the latest entry for each.
 */
#include "Input/InputSettings.h"

#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

// Every registered property carries CPF_Config.
IMPLEMENT_OBJECT_CLASS_EX(UInputSettings, u"/Script/Engine", CLF_Config | CLF_DefaultConfig, CASTCLASS_None, u"Input") {
    Builder.Property(u"AxisConfig", &UInputSettings::AxisConfig, CPF_Config);
    Builder.Property(u"bAltEnterTogglesFullscreen", FW_BIT_FIELD(UInputSettings, bAltEnterTogglesFullscreen), CPF_Config);
    Builder.Property(u"bUseMouseForTouch", FW_BIT_FIELD(UInputSettings, bUseMouseForTouch), CPF_Config);
    Builder.Property(u"bEnableMouseSmoothing", FW_BIT_FIELD(UInputSettings, bEnableMouseSmoothing), CPF_Config);
    Builder.Property(u"bEnableFOVScaling", FW_BIT_FIELD(UInputSettings, bEnableFOVScaling), CPF_Config);
    Builder.Property(u"FOVScale", &UInputSettings::FOVScale, CPF_Config);
    Builder.Property(u"DoubleClickTime", &UInputSettings::DoubleClickTime, CPF_Config);
    Builder.Property(u"ActionMappings", &UInputSettings::ActionMappings, CPF_Config);
    Builder.Property(u"AxisMappings", &UInputSettings::AxisMappings, CPF_Config);
    Builder.Property(u"bAlwaysShowTouchInterface", &UInputSettings::bAlwaysShowTouchInterface, CPF_Config);
    Builder.Property(u"bShowConsoleOnFourFingerTap", &UInputSettings::bShowConsoleOnFourFingerTap, CPF_Config);
    Builder.Property(u"DefaultTouchInterface", &UInputSettings::DefaultTouchInterface, CPF_Config);
    Builder.Property(u"ConsoleKey", &UInputSettings::ConsoleKey, CPF_Config);
    Builder.Property(u"ConsoleKeys", &UInputSettings::ConsoleKeys, CPF_Config);
}

UInputSettings* UInputSettings::Get() { return StaticClass()->GetDefaultObject<UInputSettings>(); }

void UInputSettings::OnPropertiesInitialized() {
    Super::OnPropertiesInitialized();
    // A valid ConsoleKey overrides whatever ConsoleKeys holds and leaves a list with one element.
    if (ConsoleKey.IsValid()) {
        ConsoleKeys.Reset();
        ConsoleKeys.Add(ConsoleKey);
    }
    // A later entry for the same key wins: walk from the end and drop earlier repeats.
    for (int32 Index = AxisConfig.Num() - 1; Index > 0; --Index) {
        for (int32 Earlier = Index - 1; Earlier >= 0; --Earlier) {
            if (AxisConfig[Earlier].AxisKeyName == AxisConfig[Index].AxisKeyName) {
                // For example, [A, B, A'] with Index on A' finds A at slot 0 and removes it. This
                // leaves [B, A'] with Index moved to 1, still on A'.
                AxisConfig.RemoveAt(Earlier);
                // Removing an earlier element shifts the current entry down one slot, so Index
                // follows it.
                --Index;
            }
        }
    }
}

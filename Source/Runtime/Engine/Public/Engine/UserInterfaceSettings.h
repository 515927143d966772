// UUserInterfaceSettings: the project's user-interface options ("UI" in the settings): the focus
// decoration, the mouse cursors, and the rule that turns a viewport's size into the UI scale.
// UDPICustomScalingRule is the base of a project's own scale rule. Game thread.
#pragma once

#include "Curves/RuntimeFloatCurve.h"
#include "Engine/DeveloperSettings.h"
#include "Engine/RenderFocusRule.h"
#include "Math/IntPoint.h"
#include "Misc/StringAssetReference.h"

namespace EUIScalingRule {
enum Type : uint8 { ShortestSide = 0, LongestSide = 1, Horizontal = 2, Vertical = 3, Custom = 4 };
}

class UDPICustomScalingRule : public UObject {
    DECLARE_OBJECT_CLASS(UDPICustomScalingRule, UObject)
public:
    // The scale for a viewport of Size pixels; the base answers 1.
    virtual float GetDPIScaleBasedOnSize(FIntPoint Size) const;
};

class UUserInterfaceSettings : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UUserInterfaceSettings, UDeveloperSettings)
public:
    explicit UUserInterfaceSettings(const FObjectInitializer& Initializer);

    // The chosen dimension through UIScaleCurve (1 without keys), or the custom rule's answer,
    // times ApplicationScale and never below 0.01. A custom rule class that cannot be loaded is
    // an error on the "MapCheck" log and gives exactly 1.
    float GetScaleForViewportSize(FIntPoint Size) const;
    // Loads the cursor assets (kept in CursorClasses) and the custom rule class.
    void LoadResources();
    // An instance (not the default object) loads its resources once its properties are set.
    void OnPropertiesInitialized() override;

    uint8 RenderFocusRule = uint8(ERenderFocusRule::NavigationOnly);  // ERenderFocusRule
    FStringAssetReference DefaultCursor;
    FStringAssetReference TextEditBeamCursor;
    FStringAssetReference CrosshairsCursor;
    FStringAssetReference GrabHandCursor;
    FStringAssetReference GrabHandClosedCursor;
    FStringAssetReference SlashedCircleCursor;
    float ApplicationScale = 1.0f;
    uint8 UIScaleRule = EUIScalingRule::ShortestSide;
    FStringClassReference CustomScalingRuleClass;
    FRuntimeFloatCurve UIScaleCurve;

    // Loaded at run time, not configured.
    TArray<UObject*> CursorClasses;
    mutable UClass* CustomScalingRuleClassInstance = nullptr;
    mutable UDPICustomScalingRule* CustomScalingRule = nullptr;

private:
    UClass* LoadCustomScalingRuleClass() const;
};

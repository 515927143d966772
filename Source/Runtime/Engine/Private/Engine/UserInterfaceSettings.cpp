/*
 * Holds the UI settings read from the "Engine" config and registered under the "UI" section. When
 * a non-default instance has its properties initialized, it loads the cursor objects and the
 * custom scaling rule class. The UI scale for a viewport size comes either from that rule's class
 * default object or from a curve evaluated at one chosen dimension. That value is multiplied by
 * ApplicationScale and kept at 0.01 or more. The rule class is cached in a field that both
 * LoadResources and the scale query can fill.
 */
#include "Engine/UserInterfaceSettings.h"

#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UDPICustomScalingRule, u"/Script/Engine", CLF_None) {}

IMPLEMENT_OBJECT_CLASS_EX(UUserInterfaceSettings, u"/Script/Engine", CLF_Config | CLF_DefaultConfig, CASTCLASS_None,
                          u"Engine") {
    Builder.Property(u"RenderFocusRule", &UUserInterfaceSettings::RenderFocusRule, CPF_Config);
    Builder.Property(u"DefaultCursor", &UUserInterfaceSettings::DefaultCursor, CPF_Config);
    Builder.Property(u"TextEditBeamCursor", &UUserInterfaceSettings::TextEditBeamCursor, CPF_Config);
    Builder.Property(u"CrosshairsCursor", &UUserInterfaceSettings::CrosshairsCursor, CPF_Config);
    Builder.Property(u"GrabHandCursor", &UUserInterfaceSettings::GrabHandCursor, CPF_Config);
    Builder.Property(u"GrabHandClosedCursor", &UUserInterfaceSettings::GrabHandClosedCursor, CPF_Config);
    Builder.Property(u"SlashedCircleCursor", &UUserInterfaceSettings::SlashedCircleCursor, CPF_Config);
    Builder.Property(u"ApplicationScale", &UUserInterfaceSettings::ApplicationScale, CPF_Config);
    Builder.Property(u"UIScaleRule", &UUserInterfaceSettings::UIScaleRule, CPF_Config);
    Builder.Property(u"CustomScalingRuleClass", &UUserInterfaceSettings::CustomScalingRuleClass, CPF_Config);
    Builder.Property(u"UIScaleCurve", &UUserInterfaceSettings::UIScaleCurve, CPF_Config);
    // Transient rather than config: LoadResources fills it from the cursor references at run time.
    Builder.Property(u"CursorClasses", &UUserInterfaceSettings::CursorClasses, CPF_Transient);
}

// The base rule gives 1 for every size.
float UDPICustomScalingRule::GetDPIScaleBasedOnSize(FIntPoint) const { return 1.0f; }

UUserInterfaceSettings::UUserInterfaceSettings(const FObjectInitializer& Initializer) : UDeveloperSettings(Initializer) {
    SettingsSection = FName(u"UI");
}

// Null when the reference is empty, the load fails, or the class does not derive from
// UDPICustomScalingRule.
UClass* UUserInterfaceSettings::LoadCustomScalingRuleClass() const {
    if (!CustomScalingRuleClass.IsValid()) return nullptr;
    UClass* Class = dynamic_cast<UClass*>(
        StaticLoadObject(UClass::StaticClass(), nullptr, *CustomScalingRuleClass.ToString(), nullptr, 0, nullptr));
    return Class && Class->IsChildOf(UDPICustomScalingRule::StaticClass()) ? Class : nullptr;
}

float UUserInterfaceSettings::GetScaleForViewportSize(FIntPoint Size) const {
    float Scale = 1.0f;
    if (UIScaleRule == EUIScalingRule::Custom) {
        // The class is resolved lazily and cached. While it stays unresolved, each call logs again
        // and returns 1 without applying ApplicationScale.
        if (!CustomScalingRuleClassInstance) {
            CustomScalingRuleClassInstance = LoadCustomScalingRuleClass();
            if (!CustomScalingRuleClassInstance) {
                FMessageLog(FName(u"MapCheck"))
                    .Error(FText::Format(
                        FText::CreateLocalizedLiteral(
                            u"Project Settings - User Interface Custom Scaling Rule '{0}' could not be found.", u"Engine",
                            u"CustomScalingRule_NotFound"),
                        FText::FromString(CustomScalingRuleClass.ToString())));
                return 1.0f;
            }
        }
        if (!CustomScalingRule) {
            // The rule is the class default object, fetched once and then reused.
            CustomScalingRule = CustomScalingRuleClassInstance->GetDefaultObject<UDPICustomScalingRule>();
        }
        Scale = CustomScalingRule->GetDPIScaleBasedOnSize(Size);
    } else {
        int32 Dimension = 0;
        switch (UIScaleRule) {
        case EUIScalingRule::ShortestSide: Dimension = Size.X <= Size.Y ? Size.X : Size.Y; break;
        case EUIScalingRule::LongestSide: Dimension = Size.X >= Size.Y ? Size.X : Size.Y; break;
        case EUIScalingRule::Horizontal: Dimension = Size.X; break;
        case EUIScalingRule::Vertical: Dimension = Size.Y; break;
        // Any other rule leaves the dimension at 0, so the curve is evaluated at 0.
        default: break;
        }
        const FRichCurve* Curve = UIScaleCurve.GetRichCurve();
        // An empty curve yields the default of 1, and a missing curve also gives 1.
        Scale = Curve ? Curve->Eval(float(Dimension), 1.0f) : 1.0f;
    }
    const float Scaled = Scale * ApplicationScale;
    // The result never drops below 0.01, even for a zero or negative ApplicationScale.
    return Scaled < 0.01f ? 0.01f : Scaled;
}

void UUserInterfaceSettings::LoadResources() {
    // Invalid references and failed loads are skipped. Loaded objects are appended and nothing is
    // cleared first, so each call adds its entries again.
    for (const FStringAssetReference* Cursor : {&DefaultCursor, &TextEditBeamCursor, &CrosshairsCursor, &GrabHandCursor,
                                                &GrabHandClosedCursor, &SlashedCircleCursor}) {
        if (!Cursor->IsValid()) continue;
        if (UObject* Loaded = StaticLoadObject(UObject::StaticClass(), nullptr, *Cursor->ToString(), nullptr, 0, nullptr)) {
            CursorClasses.Add(Loaded);
        }
    }
    CustomScalingRuleClassInstance = LoadCustomScalingRuleClass();
}

void UUserInterfaceSettings::OnPropertiesInitialized() {
    Super::OnPropertiesInitialized();
    // The class default object loads nothing; only real instances do.
    if (!HasAnyFlags(RF_ClassDefaultObject)) LoadResources();
}

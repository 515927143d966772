// Convertible-laptop mode for scripts: queries and the mode-change events.
#include "Components/PlatformEventsComponent.h"

#include "HAL/PlatformMisc.h"
#include "Misc/CoreDelegates.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UPlatformEventsComponent, u"/Script/Engine", CLF_None) {
    Builder.Function<&UPlatformEventsComponent::IsInLaptopMode>(u"IsInLaptopMode");
    Builder.Function<&UPlatformEventsComponent::IsInTabletMode>(u"IsInTabletMode");
    Builder.Function<&UPlatformEventsComponent::SupportsConvertibleLaptops>(u"SupportsConvertibleLaptops");
}

namespace {
// These are the two mode values that the platform query and the mode-change delegate report.
// SupportsConvertibleLaptops treats a value of 0 as no convertible support.
constexpr int32 LaptopMode = 1;
constexpr int32 TabletMode = 2;
} // namespace

void UPlatformEventsComponent::OnRegister() {
    UActorComponent::OnRegister();
    // The handler is bound on register and removed on unregister, so the delegate only reaches
    // registered components.
    FCoreDelegates::OnPlatformChangedLaptopMode.AddUObject(this, &UPlatformEventsComponent::HandlePlatformModeChanged);
}

void UPlatformEventsComponent::OnUnregister() {
    UActorComponent::OnUnregister();
    FCoreDelegates::OnPlatformChangedLaptopMode.RemoveAll(this);
}

bool UPlatformEventsComponent::IsInLaptopMode() { return FPlatformMisc::QueryConvertibleVovirMode() == LaptopMode; }
bool UPlatformEventsComponent::IsInTabletMode() { return FPlatformMisc::QueryConvertibleVovirMode() == TabletMode; }
// Any nonzero mode counts as support, including values other than the two named ones.
bool UPlatformEventsComponent::SupportsConvertibleLaptops() { return FPlatformMisc::QueryConvertibleVovirMode() != 0; }

void UPlatformEventsComponent::HandlePlatformModeChanged(int32 NewMode) {
    // A mode other than laptop or tablet raises neither event.
    if (NewMode == LaptopMode) {
        PlatformChangedToLaptopModeDelegate.InvokeAll(nullptr);
    } else if (NewMode == TabletMode) {
        PlatformChangedToTabletModeDelegate.InvokeAll(nullptr);
    }
}

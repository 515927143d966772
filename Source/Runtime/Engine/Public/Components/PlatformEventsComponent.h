// UPlatformEventsComponent: the platform's convertible-laptop state for scripts: whether the
// device is in laptop or tablet mode, and events raised when it switches. Subscribed to the
// platform's mode-change notification exactly while registered. Game thread only.
#pragma once

#include "Components/ActorComponent.h"
#include "UObject/ScriptDelegates.h"

using FPlatformEventDelegate = TMulticastScriptDelegate<void()>;

class UPlatformEventsComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UPlatformEventsComponent, UActorComponent)
public:
    explicit UPlatformEventsComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {}

    void OnRegister() override;
    void OnUnregister() override;

    // The platform's current mode; all false on a device without convertible support.
    static bool IsInLaptopMode();
    static bool IsInTabletMode();
    static bool SupportsConvertibleLaptops();

    // Raises the event of NewMode (1 laptop, 2 tablet; others nothing).
    void HandlePlatformModeChanged(int32 NewMode);

    // ---- Record ----
    FPlatformEventDelegate PlatformChangedToLaptopModeDelegate;
    FPlatformEventDelegate PlatformChangedToTabletModeDelegate;
};

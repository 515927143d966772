// Process-wide events of the core that other subsystems subscribe to. Not thread-safe: bind and
// remove on the game thread during start-up and shut-down.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"

class FString;

struct FCoreDelegates {
    // Broadcast on the failing thread when a crash or a fatal error starts being handled (for
    // example to finish a video file that is being recorded).
    static TMulticastDelegate<void()> OnHandleSystemError;
    // Broadcast at the end of fatal-error handling, before the process ends (for example to
    // restore system settings the application changed).
    static TMulticastDelegate<void()> OnShutdownAfterError;
};

// Mounts a pak archive (file name, mount order) at run time; false when it was not mounted.
// Unbound until the pak file layer binds it; the plugin manager mounts its plugins' archives
// through it. Game thread.
DECLARE_DELEGATE_RetVal_TwoParams(bool, FPakMountRequest, const FString&, uint32);
// Unmounts the pak archive of that file name; false when none was mounted.
DECLARE_DELEGATE_RetVal_OneParam(bool, FPakUnmountRequest, const FString&);
extern FPakMountRequest GPakMountRequest;
extern FPakUnmountRequest GPakUnmountRequest;

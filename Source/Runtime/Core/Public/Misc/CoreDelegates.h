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
    // Broadcast once by engine pre-initialisation when the application's services are ready
    // (the object system initialises here).
    static TMulticastDelegate<void()> OnInit;
    // Broadcast once when the engine exits (the object system destroys its objects here).
    static TMulticastDelegate<void()> OnExit;
    // Executed by the UI application from its tick when it finds the game loop stalled; one
    // binding, made by the engine loop's initialisation (a later binding replaces it).
    static TDelegate<void()> OnGameLoopStalled;
    // Broadcast by the application layer when the system reports a convertible-laptop mode change,
    // with the new mode (1 laptop, 2 tablet). Game thread.
    static TMulticastDelegate<void(int32 NewMode)> OnPlatformChangedLaptopMode;
};

// Mounts the pak archive (file name, order) and answers whether it was mounted; unbound until the
// pak file layer binds it. Callers that find it unbound mount nothing.
using FPakMountRequest = TDelegate<bool(const FString&, uint32)>;
extern FPakMountRequest GPakMountRequest;
// Unmounts the pak archive of that file name; unbound until the pak file layer binds it.
using FPakUnmountRequest = TDelegate<bool(const FString&)>;
extern FPakUnmountRequest GPakUnmountRequest;

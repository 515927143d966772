/*
 * Definitions of the core delegates and the pak mount and unmount requests, each
 * default-constructed at static initialisation.
 */
#include "Misc/CoreDelegates.h"

TMulticastDelegate<void()> FCoreDelegates::OnHandleSystemError;
TMulticastDelegate<void()> FCoreDelegates::OnShutdownAfterError;
FPakMountRequest GPakMountRequest;
FPakUnmountRequest GPakUnmountRequest;
TMulticastDelegate<void()> FCoreDelegates::OnInit;
TMulticastDelegate<void()> FCoreDelegates::OnExit;
TDelegate<void()> FCoreDelegates::OnGameLoopStalled;
TMulticastDelegate<void(int32)> FCoreDelegates::OnPlatformChangedLaptopMode;

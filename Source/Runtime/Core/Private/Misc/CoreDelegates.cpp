#include "Misc/CoreDelegates.h"

TMulticastDelegate<void()> FCoreDelegates::OnHandleSystemError;
TMulticastDelegate<void()> FCoreDelegates::OnShutdownAfterError;
TMulticastDelegate<void()> FCoreDelegates::OnInit;

FPakMountRequest GPakMountRequest;
FPakUnmountRequest GPakUnmountRequest;

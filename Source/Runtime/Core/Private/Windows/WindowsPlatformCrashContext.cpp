/*
 * Adds the Platform.IsRunningWindows property, value 1, to crash contexts.
 */
#include "Windows/WindowsPlatformCrashContext.h"

void FWindowsPlatformCrashContext::AddPlatformProperties() {
    AddProperty(u"Platform.IsRunningWindows", FString::Printf(u"%d", 1));
}

// The crash context of the Windows platform: the generic document with
// "Platform.IsRunningWindows" in its platform section.
#pragma once

#include "GenericPlatform/GenericPlatformCrashContext.h"

class FWindowsPlatformCrashContext : public FGenericCrashContext {
public:
    // The document's text is reserved for 32768 characters up front: it is built while the
    // process is failing, when growing it may be impossible.
    FWindowsPlatformCrashContext() { CommonBuffer.Reserve(32768); }

protected:
    void AddPlatformProperties() override;
};

typedef FWindowsPlatformCrashContext FPlatformCrashContext;

// Win32 stand-in: the component object model's per-thread start-up and GUIDs. No component
// objects exist here; initialising only keeps the per-thread count that Windows keeps.
#pragma once

#include "Win32StandIn.h"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// The first call on a thread answers S_OK, each further one S_FALSE; Reserved must be null.
HRESULT CoInitialize(LPVOID Reserved);
// Undoes one CoInitialize of the calling thread (nothing when there is none).
void CoUninitialize();
// A random (version 4) GUID from the kernel's random source. E_INVALIDARG for null, E_FAIL when
// the source fails.
HRESULT CoCreateGuid(GUID* Guid);

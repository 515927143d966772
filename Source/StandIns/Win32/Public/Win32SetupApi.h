// Win32 stand-in: the device lists of the set-up interface, as far as monitors go, and the
// values of a device's registry key. The present monitor devices are SDL's displays; each
// device key holds the value "EDID": the monitor's identification block. This system only
// shows a display's modes, so the block is made by this layer: manufacturer "FWD", product code
// the display's number, and the first detailed timing the display's largest mode (its native
// size). A device's instance id is "DISPLAY\<hardware id>\<n>", the hardware id being "FWD" and
// the product code in four hex digits ("FWD0000").
#pragma once

#include "Win32Com.h"
#include "Win32Registry.h"

using HDEVINFO = HANDLE;
#define INVALID_HANDLE_VALUE_DEVINFO (reinterpret_cast<HDEVINFO>(std::intptr_t(-1)))
struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
#define DIGCF_PRESENT 0x00000002u
#define DICS_FLAG_GLOBAL 0x00000001u
#define DIREG_DEV 0x00000001u
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259
#endif
// {4D36E96E-E325-11CE-BFC1-08002BE10318}
inline constexpr GUID GUID_DEVCLASS_MONITOR = {0x4D36E96Eu, 0xE325u, 0x11CEu, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// The present devices of the monitor class (other classes: an empty list). Machine must be null.
HDEVINFO SetupDiGetClassDevsExW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND Parent, DWORD Flags,
                                HDEVINFO DeviceInfoSet, LPCWSTR MachineName, PVOID Reserved);
// FALSE with ERROR_NO_MORE_ITEMS past the last device; cbSize must be sizeof(SP_DEVINFO_DATA).
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, SP_DEVINFO_DATA* DeviceInfoData);
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, LPWSTR DeviceInstanceId,
                                 DWORD DeviceInstanceIdSize, LPDWORD RequiredSize);
// The device's hardware key (read only); INVALID_HANDLE_VALUE as an HKEY on failure. Closed with
// RegCloseKey.
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, DWORD Scope, DWORD HwProfile,
                          DWORD KeyType, REGSAM Desired);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
// The Index-th value of a device key: its name (*ValueNameSize characters with terminator in,
// length out), type and data (*DataSize bytes in, length out). ERROR_NO_MORE_ITEMS past the
// last, ERROR_MORE_DATA when a buffer is too small, ERROR_INVALID_HANDLE for other keys.
LSTATUS RegEnumValueW(HKEY Key, DWORD Index, LPWSTR ValueName, LPDWORD ValueNameSize, LPDWORD Reserved, LPDWORD Type,
                      BYTE* Data, LPDWORD DataSize);

// The desktop's description: screens, work area, virtual desktop and monitors with their native
// sizes; the colour of a screen pixel; the primary graphics adapter's name.
#include "Windows/WindowsDisplayMetrics.h"

#include "GenericPlatform/GenericApplication.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Windows/WindowsPlatformMisc.h"

#include "Win32Error.h"
#include "Win32Gdi.h"
#include "Win32SetupApi.h"
#include "Win32User.h"

#include <cmath>

namespace WindowsDisplayMetricsLocal {
// The hardware id in a device instance id "DISPLAY\<hardware id>\<instance>".
FString HardwareIdOfInstance(const TCHAR* InstanceId) {
    // For example, "DISPLAY\ABC1234\5&1" gives "ABC1234". Without any backslash the result is
    // empty, and with only one it is everything after it.
    FString Id(InstanceId);
    int32 First = INDEX_NONE;
    if (!Id.FindChar(TEXT('\\'), First)) return FString();
    const FString Rest = Id.Mid(First + 1);
    int32 Second = INDEX_NONE;
    return Rest.FindChar(TEXT('\\'), Second) ? Rest.Left(Second) : Rest;
}

// The native size of the present monitor device whose hardware id is HardwareId: each monitor
// is matched to its own device, so two different monitors never share one size.
bool GetSizeFromEDID(const FString& HardwareId, int32& OutWidth, int32& OutHeight) {
    const HDEVINFO Devices = SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT, nullptr,
                                                    nullptr, nullptr);
    if (Devices == INVALID_HANDLE_VALUE_DEVINFO || !Devices) return false;
    bool bFound = false;
    // Enumeration stops at the first match whose EDID could be read, or when no devices remain.
    for (DWORD Index = 0; !bFound; ++Index) {
        SP_DEVINFO_DATA DeviceData{};
        DeviceData.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(Devices, Index, &DeviceData)) break;
        TCHAR InstanceId[256];
        // Instance ids longer than the 256-character buffer make the call fail, and that device is
        // skipped.
        if (!SetupDiGetDeviceInstanceIdW(Devices, &DeviceData, InstanceId, 256, nullptr)) continue;
        if (!HardwareIdOfInstance(InstanceId).Equals(HardwareId, ESearchCase::IgnoreCase)) continue;
        const HKEY Key = SetupDiOpenDevRegKey(Devices, &DeviceData, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // SetupDiOpenDevRegKey reports failure as INVALID_HANDLE_VALUE, which is the -1 compared
        // here.
        if (!Key || Key == reinterpret_cast<HKEY>(std::intptr_t(-1))) continue;
        for (DWORD ValueIndex = 0;; ++ValueIndex) {
            TCHAR ValueName[128];
            DWORD NameLength = 128;
            DWORD Type = 0;
            uint8 Data[1024];
            DWORD DataSize = sizeof(Data);
            const LSTATUS Status =
                RegEnumValueW(Key, ValueIndex, ValueName, &NameLength, nullptr, &Type, Data, &DataSize);
            if (Status == ERROR_NO_MORE_ITEMS) break;
            // Values whose name or data do not fit the 128-character and 1024-byte buffers fail
            // and are skipped.
            if (Status != ERROR_SUCCESS) continue;
            if (FString(ValueName).Equals(TEXT("EDID"), ESearchCase::CaseSensitive)) {
                // A matching device without an EDID value leaves bFound false, so the search moves
                // on to later devices.
                bFound = FWindowsDisplayMetrics::NativeSizeFromEDID(Data, int32(DataSize), OutWidth, OutHeight);
                break;
            }
        }
        RegCloseKey(Key);
    }
    // A failure to release the device list returns false even when a size was found.
    if (!SetupDiDestroyDeviceInfoList(Devices)) return false;
    return bFound;
}
} // namespace WindowsDisplayMetricsLocal

bool FWindowsDisplayMetrics::NativeSizeFromEDID(const uint8* Block, int32 BlockSize, int32& OutWidth, int32& OutHeight) {
    // The first detailed timing descriptor starts at byte 54; its sizes end at byte 61.
    if (!Block || BlockSize < 62) return false;
    // Each size is 12 bits: the low 8 bits from one byte and the high 4 bits from the upper nibble
    // of another. For example, Block[56]=0x80 and Block[58]=0x70 give (7<<8)|0x80 = 1920, and
    // Block[59]=0x38 and Block[61]=0x40 give 1080.
    OutWidth = ((Block[58] >> 4) << 8) | Block[56];
    OutHeight = ((Block[61] >> 4) << 8) | Block[59];
    return true;
}

void FDisplayMetrics::Query(FDisplayMetrics& OutDisplayMetrics) {
    using namespace WindowsDisplayMetricsLocal;
    OutDisplayMetrics.PrimaryDisplayWidth = GetSystemMetrics(SM_CXSCREEN);
    OutDisplayMetrics.PrimaryDisplayHeight = GetSystemMetrics(SM_CYSCREEN);

    RECT WorkArea{0, 0, 0, 0};
    // A failed query leaves an all-zero work area.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &WorkArea, 0)) WorkArea = RECT{0, 0, 0, 0};
    OutDisplayMetrics.PrimaryDisplayWorkAreaRect = FPlatformRect(WorkArea.left, WorkArea.top, WorkArea.right, WorkArea.bottom);

    const int32 VirtualX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int32 VirtualY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The virtual desktop is built from its origin plus its size; the origin is negative when
    // monitors lie left of or above the primary one.
    OutDisplayMetrics.VirtualDisplayRect = FPlatformRect(VirtualX, VirtualY, VirtualX + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                                         VirtualY + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    OutDisplayMetrics.TitleSafePaddingSize = FVector2D(0.0f, 0.0f);
    OutDisplayMetrics.ActionSafePaddingSize = FVector2D(0.0f, 0.0f);

    OutDisplayMetrics.MonitorInfo.Empty(2);
    DISPLAY_DEVICEW Adapter{};
    Adapter.cb = sizeof(Adapter);
    for (DWORD AdapterIndex = 0; EnumDisplayDevicesW(nullptr, AdapterIndex, &Adapter, 0); ++AdapterIndex) {
        // Only adapters attached to the desktop are searched for monitors.
        if (Adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            DISPLAY_DEVICEW Monitor{};
            Monitor.cb = sizeof(Monitor);
            for (DWORD MonitorIndex = 0; EnumDisplayDevicesW(Adapter.DeviceName, MonitorIndex, &Monitor, 0); ++MonitorIndex) {
                // Monitors that are detached or driven by a mirroring driver are not listed.
                if ((Monitor.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
                    !(Monitor.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)) {
                    FMonitorInfo Info;
                    Info.ID = Monitor.DeviceID;
                    // MONITOR\ABC1234\{...}\0001: the part from index 8 to the next "\".
                    int32 End = Info.ID.Len();
                    for (int32 Index = 9; Index < Info.ID.Len(); ++Index) {
                        if (Info.ID[Index] == TEXT('\\')) {
                            End = Index;
                            break;
                        }
                    }
                    Info.Name = Info.ID.Len() > 8 ? Info.ID.Mid(8, End - 8) : FString();
                    // Monitors whose native size cannot be read from the EDID are left out of
                    // MonitorInfo entirely.
                    if (GetSizeFromEDID(Info.Name, Info.NativeWidth, Info.NativeHeight)) {
                        // The primary flag comes from the adapter, so every listed monitor on the
                        // primary adapter is marked primary.
                        Info.bIsPrimary = (Adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
                        OutDisplayMetrics.MonitorInfo.Add(Info);
                    }
                }
                // Each structure is cleared and its cb size set again before the next enumeration
                // call fills it.
                Monitor = DISPLAY_DEVICEW{};
                Monitor.cb = sizeof(Monitor);
            }
        }
        Adapter = DISPLAY_DEVICEW{};
        Adapter.cb = sizeof(Adapter);
    }
}

FLinearColor FWindowsPlatformMisc::GetScreenPixelColor(const FVector2D& InScreenPos, float InGamma) {
    const HDC ScreenContext = GetDC(nullptr);
    const COLORREF PixelColor = GetPixel(ScreenContext, int32(InScreenPos.X), int32(InScreenPos.Y));
    ReleaseDC(nullptr, ScreenContext);
    // The 0 to 255 channels are scaled to 0 to 1, and alpha is always 1.
    FLinearColor Color(float(GetRValue(PixelColor)) / 255.0f, float(GetGValue(PixelColor)) / 255.0f,
                       float(GetBValue(PixelColor)) / 255.0f, 1.0f);
    // Gamma is applied only above 1. For example, 0.5 with gamma 2.2 becomes about 0.218; a gamma
    // of 1 or less returns the raw scaled value.
    if (InGamma > 1.0f) {
        Color.R = std::pow(Color.R, InGamma);
        Color.G = std::pow(Color.G, InGamma);
        Color.B = std::pow(Color.B, InGamma);
    }
    return Color;
}

FString FWindowsPlatformMisc::GetPrimaryGPUBrand() {
    static FString PrimaryGPUBrand;
    // The result is cached in the static and computed once. If the chosen device string is empty,
    // the cache stays empty and the next call searches again.
    if (PrimaryGPUBrand.Len() == 0) {
        PrimaryGPUBrand = TEXT("GenericGPUBrand");
        DISPLAY_DEVICEW Device{};
        Device.cb = sizeof(Device);
        for (DWORD Index = 0; EnumDisplayDevicesW(nullptr, Index, &Device, 0); ++Index) {
            // The first device with either flag set is taken, not only one that has both.
            if (Device.StateFlags & (DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE)) {
                PrimaryGPUBrand = Device.DeviceString;
                break;
            }
            Device = DISPLAY_DEVICEW{};
            Device.cb = sizeof(Device);
        }
    }
    return PrimaryGPUBrand;
}

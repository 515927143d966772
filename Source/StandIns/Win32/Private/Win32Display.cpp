// Screens and monitors (SDL's displays), system metrics and accessibility settings, the monitor
// device lists of the set-up interface, clipping regions, screen pixels, cursors and icons.
#include "Win32Error.h"
#include "Win32Gdi.h"
#include "Win32Files.h"
#include "Win32SetupApi.h"
#include "Win32ReportedVersion.h"
#include "Win32Text.h"
#include "Win32User.h"
#include "Win32WindowTable.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Win32StandIn {
namespace {

struct FDisplay {
    // Bounds and Work are in desktop coordinates; the native size is used for the identification
    // block.
    RECT Bounds;
    RECT Work;
    int NativeWidth;
    int NativeHeight;
    std::string Name;
};

// Queried anew on every call. A display whose bounds cannot be read is dropped, so positions in
// the result can differ from SDL's indices. MonitorHandle and GetMonitorInfoW both use the
// result's positions.
std::vector<FDisplay> ReadDisplays() {
    std::vector<FDisplay> Displays;
    if (!EnsureSdlVideo()) return Displays;
    const int Count = SDL_GetNumVideoDisplays();
    for (int Index = 0; Index < Count; ++Index) {
        SDL_Rect Bounds, Usable;
        if (SDL_GetDisplayBounds(Index, &Bounds) != 0) continue;
        // Without a usable area the whole display counts as work area.
        if (SDL_GetDisplayUsableBounds(Index, &Usable) != 0) Usable = Bounds;
        FDisplay Display;
        Display.Bounds = RECT{Bounds.x, Bounds.y, Bounds.x + Bounds.w, Bounds.y + Bounds.h};
        Display.Work = RECT{Usable.x, Usable.y, Usable.x + Usable.w, Usable.y + Usable.h};
        // SDL lists a display's modes largest first: the first is its native size.
        SDL_DisplayMode Mode;
        if (SDL_GetDisplayMode(Index, 0, &Mode) == 0) {
            Display.NativeWidth = Mode.w;
            Display.NativeHeight = Mode.h;
        } else {
            Display.NativeWidth = Bounds.w;
            Display.NativeHeight = Bounds.h;
        }
        const char* Name = SDL_GetDisplayName(Index);
        Display.Name = Name ? Name : "Display";
        Displays.push_back(Display);
    }
    return Displays;
}

// Adding one keeps the first monitor's handle non-null. GetMonitorInfoW subtracts it again.
HMONITOR MonitorHandle(std::size_t Index) { return reinterpret_cast<HMONITOR>(Index + 1); }

// Right and bottom are exclusive, so rectangles that only touch give 0. For example, {0,0,100,100}
// and {50,50,200,200} give 2500.
LONG Overlap(const RECT& A, const RECT& B) {
    const LONG W = std::min(A.right, B.right) - std::max(A.left, B.left);
    const LONG H = std::min(A.bottom, B.bottom) - std::max(A.top, B.top);
    return (W > 0 && H > 0) ? W * H : 0;
}

// Gap per axis, zero when the rectangles overlap on that axis. For example, {0,0,10,10} and
// {13,14,20,20} give 3²+4²=25.
LONG DistanceSquared(const RECT& A, const RECT& B) {
    const LONG Dx = std::max<LONG>(0, std::max(A.left - B.right, B.left - A.right));
    const LONG Dy = std::max<LONG>(0, std::max(A.top - B.bottom, B.top - A.bottom));
    return Dx * Dx + Dy * Dy;
}

// ---- Accessibility settings, kept per process ----
std::mutex GSettingsMutex;
// cbSize is set at start-up, so the structure returned by Get already carries the size that a
// later Set must present.
STICKYKEYS GStickyKeys{sizeof(STICKYKEYS), SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY | 0x2u /* available */};
TOGGLEKEYS GToggleKeys{sizeof(TOGGLEKEYS), TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY | 0x2u};
FILTERKEYS GFilterKeys{sizeof(FILTERKEYS), FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY | 0x2u, 0, 0, 0, 0};

// Data must point to a structure whose cbSize equals sizeof(T). The whole structure, cbSize
// included, is overwritten.
template <typename T>
BOOL GetSetting(const T& Source, PVOID Data) {
    T* Target = static_cast<T*>(Data);
    if (!Target || Target->cbSize != sizeof(T)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> Lock(GSettingsMutex);
    *Target = Source;
    return TRUE;
}
template <typename T>
BOOL SetSetting(T& Target, PVOID Data) {
    const T* Source = static_cast<const T*>(Data);
    if (!Source || Source->cbSize != sizeof(T)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> Lock(GSettingsMutex);
    Target = *Source;
    return TRUE;
}

// ---- Monitor identification blocks ----
// A 128-byte block in the layout monitors report: header, manufacturer "FWD" in three 5-bit
// letters, product code, version 1.3, and one detailed timing descriptor at byte 54 holding
// the native size (low bytes 56 and 59, high nibbles in bytes 58 and 61).
std::vector<BYTE> MakeIdentificationBlock(std::size_t DisplayIndex, int Width, int Height) {
    std::vector<BYTE> Block(128, 0);
    const BYTE Header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(Block.data(), Header, 8);
    // Letters count from 'A'=1 in three 5-bit fields, stored high byte first. 'F'=6, 'W'=23 and
    // 'D'=4 give 0x1AE4, so byte 8 is 0x1A and byte 9 is 0xE4.
    const WORD Maker = WORD((('F' - '@') << 10) | (('W' - '@') << 5) | ('D' - '@'));
    Block[8] = BYTE(Maker >> 8);
    Block[9] = BYTE(Maker & 0xFF);
    // The display index serves as the product code, low byte first.
    Block[10] = BYTE(DisplayIndex & 0xFF);
    Block[11] = BYTE((DisplayIndex >> 8) & 0xFF);
    Block[18] = 1;
    Block[19] = 3;
    Block[54] = 0x01; // a pixel clock, so the descriptor is a timing
    // For example, Width 1920 (0x780) gives byte 56 = 0x80 and byte 58 = 0x70, and Height 1080
    // (0x438) gives byte 59 = 0x38 and byte 61 = 0x40.
    Block[56] = BYTE(Width & 0xFF);
    Block[58] = BYTE(((Width >> 8) & 0x0F) << 4);
    Block[59] = BYTE(Height & 0xFF);
    Block[61] = BYTE(((Height >> 8) & 0x0F) << 4);
    BYTE Sum = 0;
    // The last byte makes all 128 bytes sum to zero modulo 256. For example, a sum of 0x3A gives
    // 0xC6, and a sum of 0 gives 0.
    for (int Index = 0; Index < 127; ++Index) Sum = BYTE(Sum + Block[Index]);
    Block[127] = BYTE(0x100 - Sum);
    return Block;
}

// Four hex digits of the index, for example 11 gives "FWD000B". EnumDisplayDevicesW and
// SetupDiGetDeviceInstanceIdW build their ids from this same text.
std::u16string HardwareIdOf(std::size_t DisplayIndex) {
    char Text[16];
    std::snprintf(Text, sizeof(Text), "FWD%04X", unsigned(DisplayIndex & 0xFFFF));
    return WideFromUtf8(Text);
}

// The handle is this object's address. Magic lets enumeration and destruction refuse handles that
// are not lists. Displays is fixed when the list is made, so member indices stay stable for the
// list's lifetime.
struct FDeviceList {
    std::uint32_t Magic = 0x44455649u;
    std::vector<FDisplay> Displays;
};
// Holds its own copy of the block, so the key stays usable after its device list is destroyed.
struct FDeviceKey {
    std::uint32_t Magic = 0x44455652u;
    std::vector<BYTE> Identification;
};
std::mutex GDeviceKeysMutex;
// Registry of live device keys, guarded by GDeviceKeysMutex. RegEnumValueW and CloseDeviceKey
// accept a handle only if it appears here.
std::vector<FDeviceKey*>& DeviceKeys() {
    static auto* const Instance = new std::vector<FDeviceKey*>();
    return *Instance;
}
// Compares addresses only; the caller holds GDeviceKeysMutex.
FDeviceKey* FindDeviceKey(HKEY Key) {
    for (FDeviceKey* Entry : DeviceKeys()) {
        if (reinterpret_cast<HKEY>(Entry) == Key) return Entry;
    }
    return nullptr;
}

// ---- Regions ----
struct FRegionObject {
    // Ellipse sizes are clamped to the rectangle. Below 2 in either axis, the corners are square.
    std::uint32_t Magic = 0x5247494Eu;
    RECT Rect;
    int EllipseWidth = 0;
    int EllipseHeight = 0;
};
std::mutex GRegionsMutex;
// Registry of live regions, guarded by GRegionsMutex. Membership is how DeleteObject tells a
// region from other GDI handles.
std::vector<FRegionObject*>& Regions() {
    static auto* const Instance = new std::vector<FRegionObject*>();
    return *Instance;
}
FRegionObject* FindRegion(const void* Handle) {
    for (FRegionObject* Region : Regions()) {
        if (Region == Handle) return Region;
    }
    return nullptr;
}

bool RegionContains(const FRegionObject& Region, int X, int Y) {
    const RECT& R = Region.Rect;
    // Right and bottom are exclusive.
    if (X < R.left || X >= R.right || Y < R.top || Y >= R.bottom) return false;
    if (Region.EllipseWidth < 2 || Region.EllipseHeight < 2) return true;
    // Corners are quarter ellipses; the point is tested at its pixel's centre.
    const double Rx = Region.EllipseWidth / 2.0, Ry = Region.EllipseHeight / 2.0;
    const double Px = X + 0.5, Py = Y + 0.5;
    // The centre is the point clamped into the inner rectangle. Only points in the corner zones
    // can end up away from it.
    const double Cx = Px < R.left + Rx ? R.left + Rx : (Px > R.right - Rx ? R.right - Rx : Px);
    const double Cy = Py < R.top + Ry ? R.top + Ry : (Py > R.bottom - Ry ? R.bottom - Ry : Py);
    // For example, in Rect {0,0,10,10} with a 4×4 ellipse, pixel (0,0) gives 0.5625+0.5625 > 1 and
    // lies outside, while pixel (1,1) gives 0.125 and lies inside.
    const double Dx = (Px - Cx) / Rx, Dy = (Py - Cy) / Ry;
    return Dx * Dx + Dy * Dy <= 1.0;
}

std::mutex GPixelsMutex;
// Sparse store, written by Win32StandInSetScreenPixel and read by GetPixel. Pixels never set read
// as 0.
std::map<std::pair<int, int>, COLORREF> GScreenPixels;

// ---- Cursors ----
struct FCursorObject {
    std::uint32_t Magic = 0x43555253u;
    // Stays null when no video or no capable driver was available; ApplyCursor then only shows or
    // hides.
    SDL_Cursor* Cursor = nullptr;
    bool bSystem = false;
};
std::mutex GCursorMutex;
// Shared and never destroyed, as the system's cursors are.
std::map<WORD, FCursorObject*>& SystemCursors() {
    static auto* const Instance = new std::map<WORD, FCursorObject*>();
    return *Instance;
}
// Not owned here. DestroyCursor clears it when the file cursor it points at is destroyed.
FCursorObject* GCurrentCursor = nullptr;
// The cursors loaded from files and not yet destroyed.
std::vector<FCursorObject*>& FileCursors() {
    static auto* const Instance = new std::vector<FCursorObject*>();
    return *Instance;
}
// The cursor shows while this is at least 0. For example, two ShowCursor(FALSE) calls reach -2 and
// need two ShowCursor(TRUE) calls to show again.
int GShowCount = 0;

// The caller holds GCursorMutex. Nothing happens before SDL video is up. With no current cursor
// the pointer is hidden.
void ApplyCursor() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const bool bShow = GShowCount >= 0 && GCurrentCursor;
    if (bShow && GCurrentCursor->Cursor) SDL_SetCursor(GCurrentCursor->Cursor);
    SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
}

// An unknown id sets bKnown to false, and LoadCursorW then fails.
SDL_SystemCursor SystemCursorOf(WORD Id, bool& bKnown) {
    bKnown = true;
    switch (Id) {
        case 32512: return SDL_SYSTEM_CURSOR_ARROW;
        case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
        case 32514: return SDL_SYSTEM_CURSOR_WAIT;
        case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
        case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
        case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
        case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
        case 32648: return SDL_SYSTEM_CURSOR_NO;
        case 32649: return SDL_SYSTEM_CURSOR_HAND;
        default: bKnown = false; return SDL_SYSTEM_CURSOR_ARROW;
    }
}

template <typename T>
T ReadLittle(const std::vector<BYTE>& Data, std::size_t Offset) {
    T Value = 0;
    for (std::size_t Index = 0; Index < sizeof(T); ++Index) Value |= T(T(Data[Offset + Index]) << (8 * Index));
    return Value;
}

// Decodes the first image of a cursor file into 32-bit ARGB pixels. The image is a bitmap
// (info header, no file header) of twice its height: the colour rows, then the AND mask rows,
// both bottom-up; 32-bit colours carry their own alpha, 24- and 1-bit ones take it from the mask.
bool DecodeCursorFile(const std::vector<BYTE>& File, std::vector<std::uint32_t>& Pixels, int& Width, int& Height,
                      int& HotX, int& HotY) {
    // The check requires the 6-byte file header with type 2 and at least one image, plus room for
    // the first 16-byte directory entry.
    if (File.size() < 6 + 16 || ReadLittle<WORD>(File, 0) != 0 || ReadLittle<WORD>(File, 2) != 2 ||
        ReadLittle<WORD>(File, 4) == 0) {
        return false;
    }
    // The hot spot sits in the directory entry, at offsets 4 and 6.
    HotX = ReadLittle<WORD>(File, 6 + 4);
    HotY = ReadLittle<WORD>(File, 6 + 6);
    const std::uint32_t Size = ReadLittle<std::uint32_t>(File, 6 + 8);
    const std::uint32_t Offset = ReadLittle<std::uint32_t>(File, 6 + 12);
    // The image must lie inside the file and be at least as large as an info header.
    if (Offset >= File.size() || Size > File.size() - Offset || Size < 40) return false;
    const std::size_t Image = Offset;
    if (ReadLittle<std::uint32_t>(File, Image) < 40) return false;
    Width = std::int32_t(ReadLittle<std::uint32_t>(File, Image + 4));
    // The stored height covers both colour and mask rows, so 64 means 32 visible rows.
    Height = std::int32_t(ReadLittle<std::uint32_t>(File, Image + 8)) / 2;
    const WORD Bits = ReadLittle<WORD>(File, Image + 14);
    const std::uint32_t Compression = ReadLittle<std::uint32_t>(File, Image + 16);
    if (Width <= 0 || Height <= 0 || Width > 256 || Height > 256 || Compression != 0) return false;
    if (Bits != 32 && Bits != 24 && Bits != 1) return false;
    // Colour data, or the 1-bit palette, starts right after the info header, whose own size field
    // gives its length.
    std::size_t Cursor = Image + ReadLittle<std::uint32_t>(File, Image);
    std::uint32_t Palette[2] = {0xFF000000u, 0xFFFFFFFFu};
    if (Bits == 1) {
        if (Cursor + 8 > Offset + Size) return false;
        for (int Index = 0; Index < 2; ++Index) {
            Palette[Index] = 0xFF000000u | (ReadLittle<std::uint32_t>(File, Cursor + 4 * Index) & 0xFFFFFFu);
        }
        Cursor += 8;
    }
    // Rows pad to 4 bytes. For example, width 32 at 24 bits gives 96 bytes per row, and width 20
    // at 1 bit gives 4.
    const std::size_t ColourStride = ((std::size_t(Width) * Bits + 31) / 32) * 4;
    const std::size_t MaskStride = ((std::size_t(Width) + 31) / 32) * 4;
    const std::size_t MaskStart = Cursor + ColourStride * Height;
    if (MaskStart + MaskStride * Height > Offset + Size) return false;
    Pixels.assign(std::size_t(Width) * Height, 0);
    for (int Row = 0; Row < Height; ++Row) {
        // Output row 0 reads the last stored row, because rows are stored bottom-up.
        const std::size_t Colour = Cursor + ColourStride * (Height - 1 - Row);
        const std::size_t Mask = MaskStart + MaskStride * (Height - 1 - Row);
        for (int Column = 0; Column < Width; ++Column) {
            // The most significant bit is the leftmost pixel. A set bit means transparent.
            const bool bTransparent = (File[Mask + Column / 8] >> (7 - Column % 8)) & 1;
            std::uint32_t Pixel;
            if (Bits == 32) {
                // The mask is ignored here and the pixel's own alpha is used.
                Pixel = ReadLittle<std::uint32_t>(File, Colour + 4 * Column);
            } else if (Bits == 24) {
                Pixel = (bTransparent ? 0u : 0xFF000000u) | File[Colour + 3 * Column] |
                        (std::uint32_t(File[Colour + 3 * Column + 1]) << 8) | (std::uint32_t(File[Colour + 3 * Column + 2]) << 16);
            } else {
                const int Bit = (File[Colour + Column / 8] >> (7 - Column % 8)) & 1;
                Pixel = bTransparent ? 0u : Palette[Bit];
            }
            Pixels[std::size_t(Row) * Width + Column] = Pixel;
        }
    }
    return true;
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// Fixed metrics are answered without touching SDL. Everything else comes from a fresh ReadDisplays
// and is 0 when there are no displays or for any unhandled index.
int GetSystemMetrics(int Index) {
    switch (Index) {
        case SM_SERVERR2: return Win32StandIn::ReportedVersion().bServerR2 ? 1 : 0;
        // Reports 0 when the reported version marks slate mode, 1 otherwise.
        case SM_CONVERTIBLESLATEMODE: return Win32StandIn::ReportedVersion().bSlate ? 0 : 1;
        case SM_CYCAPTION: return 23;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME: return 8;
        case SM_REMOTESESSION: {
            // Counts as remote when either SSH variable is set and non-empty.
            const char* Connection = std::getenv("SSH_CONNECTION");
            const char* Client = std::getenv("SSH_CLIENT");
            return (Connection && *Connection) || (Client && *Client) ? 1 : 0;
        }
        default: break;
    }
    const std::vector<FDisplay> Displays = ReadDisplays();
    if (Displays.empty()) return 0;
    // Bounding box of all displays. For example, {0,0,1920,1080} and {1920,-200,3200,824} give X
    // 0, Y -200, width 3200 and height 1280.
    RECT Virtual = Displays[0].Bounds;
    for (const FDisplay& Display : Displays) {
        Virtual.left = std::min(Virtual.left, Display.Bounds.left);
        Virtual.top = std::min(Virtual.top, Display.Bounds.top);
        Virtual.right = std::max(Virtual.right, Display.Bounds.right);
        Virtual.bottom = std::max(Virtual.bottom, Display.Bounds.bottom);
    }
    switch (Index) {
        // The first display in the list is treated as the primary screen.
        case SM_CXSCREEN: return Displays[0].Bounds.right - Displays[0].Bounds.left;
        case SM_CYSCREEN: return Displays[0].Bounds.bottom - Displays[0].Bounds.top;
        case SM_XVIRTUALSCREEN: return Virtual.left;
        case SM_YVIRTUALSCREEN: return Virtual.top;
        case SM_CXVIRTUALSCREEN: return Virtual.right - Virtual.left;
        case SM_CYVIRTUALSCREEN: return Virtual.bottom - Virtual.top;
        case SM_CMONITORS: return int(Displays.size());
        default: return 0;
    }
}

BOOL SystemParametersInfoW(UINT Action, UINT, PVOID Data, UINT) {
    switch (Action) {
        case SPI_GETWORKAREA: {
            const std::vector<FDisplay> Displays = ReadDisplays();
            if (!Data || Displays.empty()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            *static_cast<RECT*>(Data) = Displays[0].Work;
            return TRUE;
        }
        case SPI_GETSTICKYKEYS: return GetSetting(GStickyKeys, Data);
        case SPI_SETSTICKYKEYS: return SetSetting(GStickyKeys, Data);
        case SPI_GETTOGGLEKEYS: return GetSetting(GToggleKeys, Data);
        case SPI_SETTOGGLEKEYS: return SetSetting(GToggleKeys, Data);
        case SPI_GETFILTERKEYS: return GetSetting(GFilterKeys, Data);
        case SPI_SETFILTERKEYS: return SetSetting(GFilterKeys, Data);
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

// The largest overlap wins, with ties going to the lower index. Without any overlap, Flags
// decides. A null Rect returns null whatever the flags.
HMONITOR MonitorFromRect(const RECT* Rect, DWORD Flags) {
    const std::vector<FDisplay> Displays = ReadDisplays();
    if (!Rect || Displays.empty()) return nullptr;
    LONG Best = 0;
    std::size_t BestIndex = 0;
    for (std::size_t Index = 0; Index < Displays.size(); ++Index) {
        const LONG Area = Overlap(*Rect, Displays[Index].Bounds);
        if (Area > Best) {
            Best = Area;
            BestIndex = Index;
        }
    }
    if (Best > 0) return MonitorHandle(BestIndex);
    if (Flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
    // MONITOR_DEFAULTTONULL and any unrecognised flag return null here.
    if (Flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    // Smallest squared gap wins, with ties going to the lower index.
    LONG Nearest = DistanceSquared(*Rect, Displays[0].Bounds);
    for (std::size_t Index = 1; Index < Displays.size(); ++Index) {
        const LONG Distance = DistanceSquared(*Rect, Displays[Index].Bounds);
        if (Distance < Nearest) {
            Nearest = Distance;
            BestIndex = Index;
        }
    }
    return MonitorHandle(BestIndex);
}

HMONITOR MonitorFromWindow(HWND Window, DWORD Flags) {
    RECT Rect;
    // An unknown window gives null for MONITOR_DEFAULTTONULL. Otherwise it falls back to the point
    // (0,0) with the same flags.
    if (!GetWindowRect(Window, &Rect)) return Flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, Flags);
    return MonitorFromRect(&Rect, Flags);
}

HMONITOR MonitorFromPoint(POINT Point, DWORD Flags) {
    // A 1×1 rectangle, so the point's pixel overlaps exactly one display when it lies on any.
    const RECT Rect{Point.x, Point.y, Point.x + 1, Point.y + 1};
    return MonitorFromRect(&Rect, Flags);
}

BOOL GetMonitorInfoW(HMONITOR Monitor, MONITORINFO* Info) {
    const std::vector<FDisplay> Displays = ReadDisplays();
    const std::size_t Index = reinterpret_cast<std::uintptr_t>(Monitor);
    // A larger cbSize is accepted, but only the base MONITORINFO fields are filled.
    if (!Info || Info->cbSize < sizeof(MONITORINFO) || Index == 0 || Index > Displays.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Info->rcMonitor = Displays[Index - 1].Bounds;
    Info->rcWork = Displays[Index - 1].Work;
    Info->dwFlags = Index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

namespace {
// Truncates to Capacity-1 characters and always terminates, so Capacity must be at least 1. For
// example, Capacity 4 with "EDID" gives "EDI".
void CopyText(WCHAR* Target, std::size_t Capacity, const std::u16string& Text) {
    const std::size_t Count = std::min(Text.size(), Capacity - 1);
    Text.copy(Target, Count);
    Target[Count] = 0;
}
} // namespace

// Works at two levels. With a null Device it enumerates adapters named \\.\DISPLAYn, counting from
// 1. With an adapter name it reports that adapter's single monitor, at DeviceIndex 0.
BOOL EnumDisplayDevicesW(LPCWSTR Device, DWORD DeviceIndex, DISPLAY_DEVICEW* DisplayDevice, DWORD) {
    if (!DisplayDevice || DisplayDevice->cb < sizeof(DISPLAY_DEVICEW)) return FALSE;
    const std::vector<FDisplay> Displays = ReadDisplays();
    // Clears everything after the leading cb field, which the caller set.
    std::memset(reinterpret_cast<BYTE*>(DisplayDevice) + sizeof(DWORD), 0, sizeof(DISPLAY_DEVICEW) - sizeof(DWORD));
    const char* Driver = SDL_GetCurrentVideoDriver();
    const std::u16string DriverName = WideFromUtf8(std::string(Driver ? Driver : "unknown") + " video");
    if (!Device) {
        if (DeviceIndex >= Displays.size()) return FALSE;
        CopyText(DisplayDevice->DeviceName, 32, u"\\\\.\\DISPLAY" + WideFromUtf8(std::to_string(DeviceIndex + 1)));
        CopyText(DisplayDevice->DeviceString, 128, DriverName);
        DisplayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (DeviceIndex == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        return TRUE;
    }
    const std::u16string Adapter = Device;
    for (std::size_t Index = 0; Index < Displays.size(); ++Index) {
        if (Adapter != u"\\\\.\\DISPLAY" + WideFromUtf8(std::to_string(Index + 1))) continue;
        if (DeviceIndex != 0) return FALSE;
        CopyText(DisplayDevice->DeviceName, 32, Adapter + u"\\Monitor0");
        CopyText(DisplayDevice->DeviceString, 128, WideFromUtf8(Displays[Index].Name));
        CopyText(DisplayDevice->DeviceID, 128,
                 u"MONITOR\\" + HardwareIdOf(Index) + u"\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\" +
                     WideFromUtf8(std::to_string(10000 + Index).substr(1)));
        DisplayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
        return TRUE;
    }
    return FALSE;
}

// A remote machine name is refused. A list is always allocated; only the monitor class gets
// displays, so other classes enumerate nothing. The list lives until SetupDiDestroyDeviceInfoList.
HDEVINFO SetupDiGetClassDevsExW(const GUID* ClassGuid, LPCWSTR, HWND, DWORD, HDEVINFO, LPCWSTR MachineName, PVOID) {
    if (MachineName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE_DEVINFO;
    }
    FDeviceList* List = new FDeviceList();
    if (ClassGuid && *ClassGuid == GUID_DEVCLASS_MONITOR) List->Displays = ReadDisplays();
    return List;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, SP_DEVINFO_DATA* DeviceInfoData) {
    FDeviceList* List = static_cast<FDeviceList*>(DeviceInfoSet);
    if (!List || DeviceInfoSet == INVALID_HANDLE_VALUE_DEVINFO || List->Magic != 0x44455649u || !DeviceInfoData ||
        DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (MemberIndex >= List->Displays.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->ClassGuid = GUID_DEVCLASS_MONITOR;
    // Reserved keeps the list index that the instance-id and key calls read back. DevInst is that
    // index plus one.
    DeviceInfoData->DevInst = MemberIndex + 1;
    DeviceInfoData->Reserved = MemberIndex;
    return TRUE;
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, LPWSTR DeviceInstanceId,
                                 DWORD DeviceInstanceIdSize, LPDWORD RequiredSize) {
    FDeviceList* List = static_cast<FDeviceList*>(DeviceInfoSet);
    if (!List || !DeviceInfoData || DeviceInfoData->Reserved >= List->Displays.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For example, index 1 gives "DISPLAY\FWD0001\1", which is 17 characters, so RequiredSize is
    // 18.
    const std::u16string Id = u"DISPLAY\\" + HardwareIdOf(DeviceInfoData->Reserved) + u"\\" +
                              WideFromUtf8(std::to_string(DeviceInfoData->Reserved));
    // The size is reported before the buffer check, so a first call with no buffer learns how much
    // to allocate.
    if (RequiredSize) *RequiredSize = DWORD(Id.size() + 1);
    if (!DeviceInstanceId || DeviceInstanceIdSize < Id.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CopyText(DeviceInstanceId, DeviceInstanceIdSize, Id);
    return TRUE;
}

// Only DIREG_DEV keys are supported. Failure returns the handle value -1. The key is registered so
// that RegEnumValueW and CloseDeviceKey recognise it.
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, SP_DEVINFO_DATA* DeviceInfoData, DWORD, DWORD, DWORD KeyType, REGSAM) {
    FDeviceList* List = static_cast<FDeviceList*>(DeviceInfoSet);
    if (!List || !DeviceInfoData || DeviceInfoData->Reserved >= List->Displays.size() || KeyType != DIREG_DEV) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return reinterpret_cast<HKEY>(std::intptr_t(-1));
    }
    const FDisplay& Display = List->Displays[DeviceInfoData->Reserved];
    FDeviceKey* Key = new FDeviceKey();
    Key->Identification = MakeIdentificationBlock(DeviceInfoData->Reserved, Display.NativeWidth, Display.NativeHeight);
    std::lock_guard<std::mutex> Lock(GDeviceKeysMutex);
    DeviceKeys().push_back(Key);
    return reinterpret_cast<HKEY>(Key);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    FDeviceList* List = static_cast<FDeviceList*>(DeviceInfoSet);
    if (!List || DeviceInfoSet == INVALID_HANDLE_VALUE_DEVINFO || List->Magic != 0x44455649u) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Zeroing Magic before deleting makes a stale handle fail the Magic check in enumeration and
    // destruction.
    List->Magic = 0;
    delete List;
    return TRUE;
}

// A device key has exactly one value, "EDID", at index 0. Other handles get ERROR_INVALID_HANDLE.
LSTATUS RegEnumValueW(HKEY Key, DWORD Index, LPWSTR ValueName, LPDWORD ValueNameSize, LPDWORD, LPDWORD Type, BYTE* Data,
                      LPDWORD DataSize) {
    std::lock_guard<std::mutex> Lock(GDeviceKeysMutex);
    FDeviceKey* Device = FindDeviceKey(Key);
    if (!Device) return ERROR_INVALID_HANDLE;
    if (Index > 0) return ERROR_NO_MORE_ITEMS;
    const std::u16string Name = u"EDID";
    // The size is in characters including the terminator on entry. On success it is set to the
    // length without it, here 4.
    if (!ValueName || !ValueNameSize || *ValueNameSize < Name.size() + 1) return ERROR_MORE_DATA;
    CopyText(ValueName, *ValueNameSize, Name);
    *ValueNameSize = DWORD(Name.size());
    if (Type) *Type = REG_BINARY;
    // With a null DataSize no data is reported. With a null Data the call only reports the
    // 128-byte size and succeeds. A buffer that is too small gets ERROR_MORE_DATA and the needed
    // size.
    if (DataSize) {
        const DWORD Needed = DWORD(Device->Identification.size());
        if (Data && *DataSize < Needed) {
            *DataSize = Needed;
            return ERROR_MORE_DATA;
        }
        if (Data) std::memcpy(Data, Device->Identification.data(), Needed);
        *DataSize = Needed;
    }
    return ERROR_SUCCESS;
}

namespace Win32StandIn {
// RegCloseKey's part for device keys: true when Key was one (and is now closed).
bool CloseDeviceKey(HKEY Key) {
    // Returns false for handles that are not device keys, so RegCloseKey can go on to its other
    // kinds of key.
    std::lock_guard<std::mutex> Lock(GDeviceKeysMutex);
    FDeviceKey* Device = FindDeviceKey(Key);
    if (!Device) return false;
    std::erase(DeviceKeys(), Device);
    delete Device;
    return true;
}
} // namespace Win32StandIn

// ---- Regions ----

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
    // Zero ellipse sizes make RegionContains treat it as a plain rectangle.
    return CreateRoundRectRgn(Left, Top, Right, Bottom, 0, 0);
}

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int EllipseWidth, int EllipseHeight) {
    FRegionObject* Region = new FRegionObject();
    // Corners are normalised; for example, (10,20,0,5) becomes {0,5,10,20}.
    Region->Rect = RECT{std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
    // The absolute value is capped at the width, so 50 on a 30-wide region becomes 30. The height
    // is capped the same way.
    Region->EllipseWidth = std::min(std::abs(EllipseWidth), int(Region->Rect.right - Region->Rect.left));
    Region->EllipseHeight = std::min(std::abs(EllipseHeight), int(Region->Rect.bottom - Region->Rect.top));
    std::lock_guard<std::mutex> Lock(GRegionsMutex);
    Regions().push_back(Region);
    return reinterpret_cast<HRGN>(Region);
}

// Handles that are not live regions give FALSE.
BOOL PtInRegion(HRGN Region, int X, int Y) {
    std::lock_guard<std::mutex> Lock(GRegionsMutex);
    FRegionObject* Object = FindRegion(Region);
    return Object && RegionContains(*Object, X, Y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN Region, RECT* Rect) {
    std::lock_guard<std::mutex> Lock(GRegionsMutex);
    FRegionObject* Object = FindRegion(Region);
    if (!Object || !Rect) return ERROR_REGION;
    *Rect = Object->Rect;
    // The box is written even for an empty region.
    if (Object->Rect.right <= Object->Rect.left || Object->Rect.bottom <= Object->Rect.top) return NULLREGION;
    return (Object->EllipseWidth >= 2 && Object->EllipseHeight >= 2) ? COMPLEXREGION : SIMPLEREGION;
}

BOOL DeleteObject(HGDIOBJ Object) {
    std::lock_guard<std::mutex> Lock(GRegionsMutex);
    FRegionObject* Region = FindRegion(Object);
    // Anything that is not a live region goes to DeletePaintObject, with GRegionsMutex still held.
    if (!Region) return DeletePaintObject(Object);
    std::erase(Regions(), Region);
    delete Region;
    return TRUE;
}

// The window takes over the region, and a null region clears it. The redraw flag is ignored. The
// region lock is released before the window lock is taken, so the two are never held together.
int SetWindowRgn(HWND Window, HRGN Region, BOOL) {
    {
        std::lock_guard<std::mutex> Lock(GRegionsMutex);
        if (Region && !FindRegion(Region)) return 0;
    }
    void* Previous;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        Previous = Record->Region;
        Record->Region = Region;
    }
    // The old region is deleted after the window lock is released. Setting the same region again
    // does not delete it.
    if (Previous && Previous != Region) DeleteObject(Previous);
    return 1;
}

// Copies the window's shape into the caller's existing region; both must be live regions.
int GetWindowRgn(HWND Window, HRGN Region) {
    void* Own;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        Own = Record ? Record->Region : nullptr;
    }
    std::lock_guard<std::mutex> Lock(GRegionsMutex);
    FRegionObject* Source = FindRegion(Own);
    FRegionObject* Target = FindRegion(Region);
    if (!Source || !Target) return ERROR_REGION;
    Target->Rect = Source->Rect;
    Target->EllipseWidth = Source->EllipseWidth;
    Target->EllipseHeight = Source->EllipseHeight;
    return (Target->EllipseWidth >= 2 && Target->EllipseHeight >= 2) ? COMPLEXREGION : SIMPLEREGION;
}

// ---- Screen pixels ----

COLORREF GetPixel(HDC DeviceContext, int X, int Y) {
    if (!DeviceContext) return CLR_INVALID;
    // Each GetSystemMetrics call reads the displays again. Only points inside the virtual screen
    // are answered.
    const int Left = GetSystemMetrics(SM_XVIRTUALSCREEN), Top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (X < Left || Y < Top || X >= Left + GetSystemMetrics(SM_CXVIRTUALSCREEN) ||
        Y >= Top + GetSystemMetrics(SM_CYVIRTUALSCREEN)) {
        return CLR_INVALID;
    }
    std::lock_guard<std::mutex> Lock(GPixelsMutex);
    const auto Found = GScreenPixels.find({X, Y});
    return Found == GScreenPixels.end() ? 0u : Found->second;
}

// Stores any coordinates, but GetPixel reads only those inside the virtual screen.
void Win32StandInSetScreenPixel(int X, int Y, COLORREF Colour) {
    std::lock_guard<std::mutex> Lock(GPixelsMutex);
    GScreenPixels[{X, Y}] = Colour;
}

// ---- Cursors and icons ----

HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name) {
    const ULONG_PTR Id = reinterpret_cast<ULONG_PTR>(Name);
    bool bKnown = false;
    const SDL_SystemCursor Shape = SystemCursorOf(WORD(Id), bKnown);
    // Only system cursor ids, passed as integers with a null instance, are accepted.
    if (Instance || Id > 0xFFFF || !bKnown) {
        SetLastError(1814 /* ERROR_RESOURCE_NAME_NOT_FOUND */);
        return nullptr;
    }
    const bool bVideo = EnsureSdlVideo();
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    // operator[] creates the map slot on first use. The object is kept even if no SDL cursor can
    // be made.
    FCursorObject*& Cursor = SystemCursors()[WORD(Id)];
    if (!Cursor) {
        Cursor = new FCursorObject();
        Cursor->bSystem = true;
    }
    // Drivers without a screen have no cursors: asking them would record an error in SDL's
    // per-thread state, which SDL never frees for threads it did not make.
    const char* Driver = bVideo ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool bDriverHasCursors = Driver && std::strcmp(Driver, "offscreen") != 0 && std::strcmp(Driver, "dummy") != 0;
    // Created lazily, so a handle handed out while no capable driver was up gets its SDL cursor on
    // a later call.
    if (!Cursor->Cursor && bDriverHasCursors) Cursor->Cursor = SDL_CreateSystemCursor(Shape);
    return reinterpret_cast<HCURSOR>(Cursor);
}

HCURSOR LoadCursorFromFileW(LPCWSTR FileName) {
    std::ifstream File(SystemPathFromWide(FileName), std::ios::binary);
    if (!File) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Reads the whole file into memory before decoding.
    const std::vector<BYTE> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> Pixels;
    int Width = 0, Height = 0, HotX = 0, HotY = 0;
    if (!DecodeCursorFile(Bytes, Pixels, Width, Height, HotX, HotY)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    FCursorObject* Cursor = new FCursorObject();
    if (EnsureSdlVideo()) {
        // The surface borrows Pixels without copying and is freed right after the cursor is made,
        // while Pixels is still alive.
        SDL_Surface* Surface = SDL_CreateRGBSurfaceWithFormatFrom(Pixels.data(), Width, Height, 32, Width * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
        if (Surface) {
            // The hot spot is clamped into the image.
            Cursor->Cursor = SDL_CreateColorCursor(Surface, std::min(HotX, Width - 1), std::min(HotY, Height - 1));
            SDL_FreeSurface(Surface);
        }
    }
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    // Registered even when no SDL cursor could be made, so DestroyCursor still accepts the handle.
    FileCursors().push_back(Cursor);
    return reinterpret_cast<HCURSOR>(Cursor);
}

BOOL DestroyCursor(HCURSOR Handle) {
    FCursorObject* Cursor = reinterpret_cast<FCursorObject*>(Handle);
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    std::vector<FCursorObject*>& Files = FileCursors();
    // System cursors are shared: destroying one does nothing, as on Windows.
    if (std::find(Files.begin(), Files.end(), Cursor) == Files.end()) return Cursor ? TRUE : FALSE;
    std::erase(Files, Cursor);
    // Clears the current cursor without calling ApplyCursor.
    if (GCurrentCursor == Cursor) GCurrentCursor = nullptr;
    if (Cursor->Cursor) SDL_FreeCursor(Cursor->Cursor);
    Cursor->Magic = 0;
    delete Cursor;
    return TRUE;
}

// The handle is stored unchecked. A null handle hides the pointer through ApplyCursor. Returns the
// previous handle.
HCURSOR SetCursor(HCURSOR Handle) {
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    FCursorObject* Previous = GCurrentCursor;
    GCurrentCursor = reinterpret_cast<FCursorObject*>(Handle);
    ApplyCursor();
    return reinterpret_cast<HCURSOR>(Previous);
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    return reinterpret_cast<HCURSOR>(GCurrentCursor);
}

// Returns the count after the change.
int ShowCursor(BOOL Show) {
    std::lock_guard<std::mutex> Lock(GCursorMutex);
    GShowCount += Show ? 1 : -1;
    ApplyCursor();
    return GShowCount;
}

HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name) {
    // Only this one id with a null instance is known. The handle is the address of a static, so
    // every call returns the same value.
    if (!Instance && reinterpret_cast<ULONG_PTR>(Name) == 32512) {
        static int ApplicationIcon = 0;
        return reinterpret_cast<HICON>(&ApplicationIcon);
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

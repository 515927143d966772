// The window-system queries without windows, and the quit message of each thread.
#include "Win32User.h"

#include "Win32ErrorMapping.h"
#include "Win32ReportedVersion.h"

#include <SDL.h>
#include <atomic>

#include <cstring>

namespace Win32StandIn {
namespace {
// A posted quit is a state of the queue, not a queued message: it shows once nothing else
// waits, and posting it twice still gives one.
thread_local bool bQuitPosted = false;
thread_local int GQuitExitCode = 0;
} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

HWND GetActiveWindow() { return nullptr; }

HWND GetForegroundWindow() { return nullptr; }

DWORD GetWindowThreadProcessId(HWND Window, LPDWORD ProcessId) {
    if (ProcessId) *ProcessId = 0;
    if (!Window) SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

void PostQuitMessage(int ExitCode) {
    bQuitPosted = true;
    GQuitExitCode = ExitCode;
}

BOOL PeekMessageW(LPMSG Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
    if (!Msg || Window) return FALSE;
    const bool bAny = FilterMin == 0 && FilterMax == 0;
    if (!bQuitPosted || !(bAny || (FilterMin <= WM_QUIT && WM_QUIT <= FilterMax))) return FALSE;
    std::memset(Msg, 0, sizeof(*Msg));
    Msg->message = WM_QUIT;
    Msg->wParam = WPARAM(std::int64_t(GQuitExitCode));
    if (RemoveMsg & PM_REMOVE) bQuitPosted = false;
    return TRUE;
}

// ---- Cursor and system metrics ----


namespace Win32StandIn {
namespace {
std::atomic<int> GCursorDisplayCount{0};

bool HasVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
} // namespace
} // namespace Win32StandIn

int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_SERVERR2: return ReportedVersion().bServerR2 ? 1 : 0;
    case SM_CONVERTIBLESLATEMODE: return ReportedVersion().bSlate ? 0 : 1;
    default: return 0;
    }
}

int ShowCursor(BOOL Show) {
    const int Count = (GCursorDisplayCount += Show ? 1 : -1);
    if (HasVideo()) SDL_ShowCursor(Count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return Count;
}

BOOL ReleaseCapture() {
    if (HasVideo()) SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

BOOL ClipCursor(const RECT* Rect) {
    if (!Rect && HasVideo()) {
        if (SDL_Window* Grabbed = SDL_GetGrabbedWindow()) SDL_SetWindowGrab(Grabbed, SDL_FALSE);
    }
    return TRUE;
}

// The window-system queries without windows, and the quit message of each thread.
#include "Win32User.h"

#include "Win32ErrorMapping.h"
#include "Win32SplashWindowQueue.h"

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
    if (!Msg) return FALSE;
    // Posted messages, then the quit message, then painting: the order of Windows' queue.
    if (PeekPlainWindowMessage(Msg, Window, FilterMin, FilterMax, (RemoveMsg & PM_REMOVE) != 0, false)) return TRUE;
    const bool bAny = FilterMin == 0 && FilterMax == 0;
    if (Window || !bQuitPosted || !(bAny || (FilterMin <= WM_QUIT && WM_QUIT <= FilterMax))) {
        return PeekPlainWindowMessage(Msg, Window, FilterMin, FilterMax, (RemoveMsg & PM_REMOVE) != 0, true) ? TRUE : FALSE;
    }
    std::memset(Msg, 0, sizeof(*Msg));
    Msg->message = WM_QUIT;
    Msg->wParam = WPARAM(std::int64_t(GQuitExitCode));
    if (RemoveMsg & PM_REMOVE) bQuitPosted = false;
    return TRUE;
}

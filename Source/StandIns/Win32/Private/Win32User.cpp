// Each thread's message queue: posted and sent messages, the quit state, and the SDL events
// turned into the messages of application windows.
#include "Win32User.h"

#include "Win32ErrorMapping.h"
#include "Win32InputState.h"
#include "Win32Process.h"
#include "Win32Threads.h"
#include "Win32WindowTable.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace Win32StandIn {
namespace {
// A posted quit is a state of the queue, not a queued message: it shows once nothing else
// waits, and posting it twice still gives one.
thread_local bool bQuitPosted = false;
// The code of the latest PostQuitMessage on this thread, given back as the WM_QUIT's wParam; a
// second post before the quit is read replaces the code but still yields one WM_QUIT.
thread_local int GQuitExitCode = 0;

// A cross-thread SendMessageW in flight. It lives on the sender's stack and the queue holds only
// its address, so the sender must stay blocked until bDone is set. Result and bDone are written
// under the owner queue's Mutex.
struct FSentMessage {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result = 0;
    bool bDone = false;
};

// One per thread id. Mutex guards both deques and the Result and bDone of the sent messages they
// point to; Done is what blocked senders wait on.
struct FThreadQueue {
    std::mutex Mutex;
    std::condition_variable Done;
    std::deque<MSG> Posted;
    std::deque<FSentMessage*> Sent;
};

// The calling thread's id, asked of the kernel once per thread: messages are sent often.
DWORD CallingThreadId() {
    thread_local const DWORD Id = GetCurrentThreadId();
    return Id;
}

// Guards only the map of queues; what is inside a queue is guarded by that queue's own Mutex.
std::mutex GQueuesMutex;
std::map<DWORD, std::shared_ptr<FThreadQueue>>& Queues() {
    // Allocated once and never freed, so the map stays usable while statics are destroyed.
    static auto* const Instance = new std::map<DWORD, std::shared_ptr<FThreadQueue>>();
    return *Instance;
}

// Makes the queue on first use of any thread id, even one that has never polled, so posts and
// sends to such a thread wait there. This file never erases entries.
std::shared_ptr<FThreadQueue> QueueOf(DWORD Thread) {
    std::lock_guard<std::mutex> Lock(GQueuesMutex);
    std::shared_ptr<FThreadQueue>& Queue = Queues()[Thread];
    if (!Queue) Queue = std::make_shared<FThreadQueue>();
    return Queue;
}

// Runs the messages other threads sent to the calling thread, one at a time. The queue lock is
// dropped while each procedure runs, and the loop looks again afterwards, so sends that arrive
// meanwhile are also delivered before it returns.
void DeliverSentMessages() {
    const std::shared_ptr<FThreadQueue> Queue = QueueOf(CallingThreadId());
    for (;;) {
        FSentMessage* Sent;
        {
            std::lock_guard<std::mutex> Lock(Queue->Mutex);
            if (Queue->Sent.empty()) return;
            Sent = Queue->Sent.front();
            Queue->Sent.pop_front();
        }
        const LRESULT Result = CallWindowProcedure(Sent->Window, Sent->Message, Sent->WParam, Sent->LParam);
        std::lock_guard<std::mutex> Lock(Queue->Mutex);
        Sent->Result = Result;
        Sent->bDone = true;
        // Several senders may wait on one queue; each wakes, tests its own bDone, and the rest
        // sleep again.
        Queue->Done.notify_all();
    }
}
} // namespace

// Called with the window lock held, then takes GQueuesMutex and the queue's lock in turn. Time and
// cursor position are stamped when the message is posted.
void PostToOwnerQueue(FWindowRecord& Record, UINT Message, WPARAM WParam, LPARAM LParam) {
    const std::shared_ptr<FThreadQueue> Queue = QueueOf(Record.OwnerThread);
    MSG Msg{};
    Msg.hwnd = Record.Handle;
    Msg.message = Message;
    Msg.wParam = WParam;
    Msg.lParam = LParam;
    Msg.time = GetTickCountForMessages();
    Msg.pt = CurrentCursorPosition();
    std::lock_guard<std::mutex> Lock(Queue->Mutex);
    Queue->Posted.push_back(Msg);
}

// Only windows with a procedure receive the message; for any other handle it is dropped silently.
void PostApplicationMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (Record && Record->Procedure) PostToOwnerQueue(*Record, Message, WParam, LParam);
}

} // namespace Win32StandIn

using namespace Win32StandIn;

// The active window is kept process-wide in FocusState, but only the thread that owns it sees it;
// other threads get null.
HWND GetActiveWindow() {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    const HWND Active = FocusState().Active;
    FWindowRecord* Record = FindWindowRecord(Active);
    return Record && Record->OwnerThread == GetCurrentThreadId() ? Active : nullptr;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FocusState().Foreground;
}

// ProcessId is cleared first so a failed call leaves 0 in it.
DWORD GetWindowThreadProcessId(HWND Window, LPDWORD ProcessId) {
    if (ProcessId) *ProcessId = 0;
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Record->Procedure) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (ProcessId) *ProcessId = GetCurrentProcessId();
    return Record->OwnerThread;
}

// Only the calling thread's state changes, as both are thread_local, and nothing is woken.
void PostQuitMessage(int ExitCode) {
    bQuitPosted = true;
    GQuitExitCode = ExitCode;
}

// On the owner's thread the procedure is called directly. Otherwise the caller blocks until the
// owner thread next calls PeekMessageW, which delivers sent messages. The owner is read under the
// window lock, and that lock is dropped before waiting so that the owner's procedure can take it.
LRESULT SendMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    DWORD Owner;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record || !Record->Procedure) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        Owner = Record->OwnerThread;
    }
    if (Owner == CallingThreadId()) return CallWindowProcedure(Window, Message, WParam, LParam);
    const std::shared_ptr<FThreadQueue> Queue = QueueOf(Owner);
    FSentMessage Sent{Window, Message, WParam, LParam};
    std::unique_lock<std::mutex> Lock(Queue->Mutex);
    Queue->Sent.push_back(&Sent);
    // The wait releases Queue->Mutex while blocked, which lets the owner pop the message and store
    // its result.
    Queue->Done.wait(Lock, [&] { return Sent.bDone; });
    return Sent.Result;
}

// Order of service: sent messages, then SDL events turned into posted messages (on the SDL event
// thread only), then the first matching posted message, then WM_QUIT if posted and inside the
// filter, else a WM_PAINT for a window needing paint.
BOOL PeekMessageW(LPMSG Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
    if (!Msg) return FALSE;
    DeliverSentMessages();
    // A request for sent messages alone, with or without PM_REMOVE, is already served by the
    // delivery above, so it returns FALSE with Msg untouched.
    if ((RemoveMsg & ~PM_REMOVE) == PM_QS_SENDMESSAGE) return FALSE;
    if (IsSdlEventThread()) TranslateSdlEvents();

    // Both bounds zero means no range filter. For example (0, 0) matches everything, while
    // (WM_KEYFIRST, WM_KEYLAST) matches only keyboard messages.
    const bool bAny = FilterMin == 0 && FilterMax == 0;
    const std::shared_ptr<FThreadQueue> Queue = QueueOf(CallingThreadId());
    {
        std::lock_guard<std::mutex> Lock(Queue->Mutex);
        for (auto It = Queue->Posted.begin(); It != Queue->Posted.end(); ++It) {
            if (Window && It->hwnd != Window) continue;
            if (!bAny && (It->message < FilterMin || It->message > FilterMax)) continue;
            *Msg = *It;
            // The message was copied out before erase, and the loop returns at once, so the
            // invalidated iterator is never used.
            if (RemoveMsg & PM_REMOVE) Queue->Posted.erase(It);
            return TRUE;
        }
    }
    // Quit wins over painting only when its id lies in the filter. With a filter of
    // WM_KEYFIRST..WM_KEYLAST a pending quit is skipped, and so is painting, since WM_PAINT lies
    // outside that range too.
    if (!bQuitPosted || !(bAny || (FilterMin <= WM_QUIT && WM_QUIT <= FilterMax))) {
        // Painting comes last, as in Windows' queue: WM_PAINT is not queued but made while a
        // window stays invalid, so that one validation answers any number of exposures.
        if (!bAny && (WM_PAINT < FilterMin || WM_PAINT > FilterMax)) return FALSE;
        HWND ToPaint;
        {
            std::lock_guard<std::mutex> Lock(WindowMutex());
            // A null Window lets any window of this thread be chosen.
            ToPaint = NextWindowToPaint(CallingThreadId(), Window);
            // Taken off the queue, it is given once per invalidation: a loop that drops its
            // messages without dispatching them must still find the queue empty.
            if (ToPaint && (RemoveMsg & PM_REMOVE)) FindWindowRecord(ToPaint)->bNeedsPaint = false;
        }
        if (!ToPaint) return FALSE;
        std::memset(Msg, 0, sizeof(*Msg));
        Msg->hwnd = ToPaint;
        Msg->message = WM_PAINT;
        Msg->time = GetTickCountForMessages();
        Msg->pt = CurrentCursorPosition();
        return TRUE;
    }
    std::memset(Msg, 0, sizeof(*Msg));
    Msg->message = WM_QUIT;
    // Widened through a signed 64-bit value so that a negative exit code keeps its sign in wParam.
    Msg->wParam = WPARAM(std::int64_t(GQuitExitCode));
    // Without PM_REMOVE the quit stays pending and is reported again on the next call.
    if (RemoveMsg & PM_REMOVE) bQuitPosted = false;
    return TRUE;
}

// Only these four keys make a WM_CHAR, carrying the virtual-key code as the character. It is
// posted through PostApplicationMessage, so TRUE is returned even when the window has no procedure
// and the character is dropped.
BOOL TranslateMessage(const MSG* Msg) {
    if (!Msg || Msg->message != WM_KEYDOWN) return FALSE;
    switch (Msg->wParam) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE: PostApplicationMessage(Msg->hwnd, WM_CHAR, Msg->wParam, Msg->lParam); return TRUE;
        default: return FALSE;
    }
}

// A message with no window, such as WM_QUIT, is not dispatched and gives 0.
LRESULT DispatchMessageW(const MSG* Msg) {
    if (!Msg || !Msg->hwnd) return 0;
    return CallWindowProcedure(Msg->hwnd, Msg->message, Msg->wParam, Msg->lParam);
}

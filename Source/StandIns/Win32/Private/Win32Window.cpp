// The window table and the window functions over it.
#include "Win32Window.h"

#include "Win32Error.h"
#include "Win32Text.h"
#include "Win32WindowTable.h"

#include <map>
#include <memory>

namespace Win32StandIn {
namespace {
// Records are owned by unique_ptr, so a pointer from FindWindowRecord stays valid until that
// record is erased.
struct FWindowTable {
    std::mutex Mutex;
    std::map<HWND, std::unique_ptr<FWindowRecord>> Records;
    // Handles are numbers that never repeat; nothing reads memory behind them.
    std::uintptr_t NextHandle = 0x10000;
};
// Never destroyed: windows may be touched while statics are torn down.
FWindowTable& Table() {
    static FWindowTable* const Instance = new FWindowTable();
    return *Instance;
}
} // namespace

// Every function declared in the window-table header expects this lock held, except the
// application-window ones that take it themselves.
std::mutex& WindowMutex() { return Table().Mutex; }

// Expects the lock. Handles step by 16 from 0x10000, so the first is 0x10000 and the next 0x10010,
// and none is reused. A Parent with no record is still stored, but no children list gets the new
// handle.
HWND CreateWindowRecord(HWND Parent, const std::u16string& ClassName, const std::u16string& Text, DWORD Style, int Id,
                        const RECT& Rect) {
    FWindowTable& Windows = Table();
    const HWND Handle = reinterpret_cast<HWND>(Windows.NextHandle);
    Windows.NextHandle += 16;
    auto Record = std::make_unique<FWindowRecord>();
    Record->Handle = Handle;
    Record->Parent = Parent;
    Record->ClassName = ClassName;
    Record->Text = Text;
    Record->Style = Style;
    Record->Id = Id;
    Record->Rect = Rect;
    Windows.Records[Handle] = std::move(Record);
    if (FWindowRecord* ParentRecord = FindWindowRecord(Parent)) ParentRecord->Children.push_back(Handle);
    return Handle;
}

// Children go first, depth-first, over a copy of the list, because each child's removal erases it
// from this record's Children. The record is erased last, so Record stays valid through the
// unlinking steps.
void DestroyWindowRecord(HWND Window) {
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) return;
    const std::vector<HWND> Children = Record->Children;
    for (HWND Child : Children) DestroyWindowRecord(Child);
    if (FWindowRecord* Parent = FindWindowRecord(Record->Parent)) {
        std::erase(Parent->Children, Window);
    }
    ForgetHotKeysOf(Window);
    ReleaseApplicationWindowResources(*Record);
    std::erase(ApplicationWindowOrder(), Window);
    Table().Records.erase(Window);
}

// A null handle gives null without a lookup.
FWindowRecord* FindWindowRecord(HWND Window) {
    if (!Window) return nullptr;
    auto Found = Table().Records.find(Window);
    return Found == Table().Records.end() ? nullptr : Found->second.get();
}

// Follows Parent links up to a record without a parent; gives null if any link names a handle with
// no record.
FWindowRecord* FindTopLevelRecord(HWND Window) {
    FWindowRecord* Record = FindWindowRecord(Window);
    while (Record && Record->Parent) Record = FindWindowRecord(Record->Parent);
    return Record;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

namespace {
// Sets ERROR_INVALID_WINDOW_HANDLE on a miss; callers hold the lock.
FWindowRecord* FindOrFail(HWND Window) {
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return Record;
}
} // namespace

BOOL GetWindowRect(HWND Window, RECT* Rect) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record || !Rect) return FALSE;
    *Rect = Record->Rect;
    return TRUE;
}

// The origin is always 0,0 and negative sizes clamp to 0. A rect of 0,0,100,50 with insets
// 8,30,8,8 gives 84 by 12.
BOOL GetClientRect(HWND Window, RECT* Rect) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record || !Rect) return FALSE;
    const RECT& Insets = Record->ClientInsets;
    *Rect = {0, 0, Record->Rect.right - Record->Rect.left - Insets.left - Insets.right,
             Record->Rect.bottom - Record->Rect.top - Insets.top - Insets.bottom};
    if (Rect->right < 0) Rect->right = 0;
    if (Rect->bottom < 0) Rect->bottom = 0;
    return TRUE;
}

// Application windows branch off before the lock is taken, since their function takes it itself.
// For the others only Rect and the topmost flag change, and no messages are sent. right and bottom
// are recomputed from the (possibly kept) origin.
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags) {
    if (IsApplicationWindow(Window)) return SetApplicationWindowPos(Window, InsertAfter, X, Y, Width, Height, Flags);
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record) return FALSE;
    RECT& Rect = Record->Rect;
    const LONG NewWidth = (Flags & SWP_NOSIZE) ? Rect.right - Rect.left : Width;
    const LONG NewHeight = (Flags & SWP_NOSIZE) ? Rect.bottom - Rect.top : Height;
    if (!(Flags & SWP_NOMOVE)) {
        Rect.left = X;
        Rect.top = Y;
    }
    Rect.right = Rect.left + NewWidth;
    Rect.bottom = Rect.top + NewHeight;
    // Other InsertAfter values leave the order and the flag unchanged.
    if (!(Flags & SWP_NOZORDER)) {
        if (InsertAfter == HWND_TOPMOST) Record->bTopMost = true;
        if (InsertAfter == HWND_NOTOPMOST) Record->bTopMost = false;
    }
    return TRUE;
}

// The repaint flag is ignored, and SWP_NOZORDER keeps the topmost flag.
BOOL MoveWindow(HWND Window, int X, int Y, int Width, int Height, BOOL) {
    return SetWindowPos(Window, nullptr, X, Y, Width, Height, SWP_NOZORDER);
}

// GWL_EXSTYLE adds WS_EX_TOPMOST from bTopMost, which SetWindowPos keeps, to the stored ExStyle.
LONG GetWindowLongW(HWND Window, int Index) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record) return 0;
    switch (Index) {
        case GWL_STYLE: return LONG(Record->Style);
        case GWL_EXSTYLE: return LONG(Record->ExStyle | (Record->bTopMost ? WS_EX_TOPMOST : 0));
        case GWL_ID: return Record->Id;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

BOOL SetWindowTextW(HWND Window, LPCWSTR Text) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record) return FALSE;
    Record->Text = Text ? Text : u"";
    return TRUE;
}

// Copies at most MaxCount - 1 characters, always ends in a null, and returns the count without it:
// "Hello" with MaxCount 4 gives "Hel" and 3.
int GetWindowTextW(HWND Window, LPWSTR Text, int MaxCount) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    if (!Record || !Text || MaxCount <= 0) return 0;
    const int Count = int(Record->Text.size()) < MaxCount - 1 ? int(Record->Text.size()) : MaxCount - 1;
    Record->Text.copy(Text, std::size_t(Count));
    Text[Count] = 0;
    return Count;
}

HWND GetTopWindow(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindOrFail(Window);
    return (Record && !Record->Children.empty()) ? Record->Children.front() : nullptr;
}

// Other windows only have their existence checked.
BOOL SetForegroundWindow(HWND Window) {
    if (IsApplicationWindow(Window)) return SetApplicationForegroundWindow(Window);
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FindOrFail(Window) ? TRUE : FALSE;
}

BOOL IsWindow(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    return FindWindowRecord(Window) ? TRUE : FALSE;
}

// When the top-level window has a procedure, the message goes to the queue of the target's own
// owner thread. Otherwise it joins the queue of a running dialog. A non-null Dialog means Window
// itself was found, so the lookup in the call cannot be null.
BOOL PostMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Dialog = FindTopLevelRecord(Window);
    if (Dialog && Dialog->Procedure) {
        PostToOwnerQueue(*FindWindowRecord(Window), Message, WParam, LParam);
        return TRUE;
    }
    if (!Dialog || !Dialog->bDialogRunning) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Dialog->Queue.push_back({Window, Message, WParam, LParam});
    return TRUE;
}

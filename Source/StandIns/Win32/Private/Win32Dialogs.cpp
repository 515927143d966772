// Modal dialogs and message boxes: the template reader, the modal loop with its display and
// no-display answers, hot keys, typed keys, hooks and the text measure.
#include "Win32Dialogs.h"

#include "Win32Error.h"
#include "Win32Text.h"
#include "Win32Threads.h"
#include "Win32WindowTable.h"
#include "Win32InputState.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace Win32StandIn {
namespace {

// Class names that ViewOf compares against window records. Static controls become the message text
// and Button controls become answers. Controls of any other class are left out of what a person
// sees.
const std::u16string ButtonClass = u"Button";
const std::u16string StaticClass = u"Static";
const std::u16string DialogClass = u"#32770";

// ---- Hot keys (under the window table's lock) ----
struct FHotKey {
    // Window and Id identify a registration for UnregisterHotKey. Modifiers is stored already
    // masked by ModifierMask. Key is matched against SendInput's wVk exactly as given.
    HWND Window;
    int Id;
    UINT Modifiers;
    UINT Key;
};
// RegisterHotKey drops every other bit, and SendInput only ever puts these four flags into
// GHeldModifiers, so both sides of the match use the same set.
constexpr UINT ModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
// Allocated once and never freed, so the list stays usable during static destruction. Every access
// is meant to hold WindowMutex; ForgetHotKeysOf takes no lock of its own.
std::vector<FHotKey>& HotKeys() {
    static std::vector<FHotKey>* const Instance = new std::vector<FHotKey>();
    return *Instance;
}
// Modifier keys held down through SendInput.
std::atomic<UINT> GHeldModifiers{0};

// ---- Hooks of the calling thread ----
struct FHook {
    // Handle is the value SetWindowsHookExW returned and the key that UnhookWindowsHookEx searches
    // for.
    HHOOK Handle;
    HOOKPROC Procedure;
};
// Each thread has its own list. Hooks set on one thread run only for dialogs run on that thread,
// and only that thread can remove them.
thread_local std::vector<FHook> ThreadHooks;
// SetWindowsHookExW steps this by 16 from 0x100, so handles are never null and never repeat, even
// across threads.
std::atomic<std::uintptr_t> GNextHook{0x100};

// ---- Templates ----
struct FParsedItem {
    // ClassName is either the template's own string or a name from ClassOfAtom. Text stays empty
    // when the template gives a resource number. Rect is already in pixels.
    std::u16string ClassName;
    std::u16string Text;
    DWORD Style;
    int Id;
    RECT Rect;
};
// Style is the header's style, kept for the dialog's own window record. Items keeps template
// order, which becomes the dialog's child order.
struct FParsedDialog {
    std::u16string Caption;
    DWORD Style;
    RECT Rect;
    std::vector<FParsedItem> Items;
};

// Template units to pixels at base units 8 by 16 (MapDialogRect's rule).
RECT UnitsToPixels(short X, short Y, short Width, short Height) {
    // Both axes scale by 2: 8/4 horizontally and 16/8 vertically. For example, X=10, Y=5,
    // Width=50, Height=14 gives {20, 10, 120, 38}.
    return RECT{X * 2, Y * 2, (X + Width) * 2, (Y + Height) * 2};
}

// Walks a packed template from Start, with Offset counting bytes. It reads exactly where Offset
// points, so the template must actually hold every field the caller walks over.
class FTemplateReader {
public:
    explicit FTemplateReader(const void* InStart) : Start(static_cast<const std::uint8_t*>(InStart)), Offset(0) {}
    template <typename T>
    T Read() {
        T Value;
        // memcpy rather than a pointer cast, because template fields need not sit on their type's
        // alignment.
        std::memcpy(&Value, Start + Offset, sizeof(T));
        Offset += sizeof(T);
        return Value;
    }
    template <typename T>
    T Peek() const {
        T Value;
        std::memcpy(&Value, Start + Offset, sizeof(T));
        return Value;
    }
    std::u16string ReadString() {
        std::u16string Text;
        // Consumes the terminating zero but does not store it.
        for (WCHAR Char; (Char = Read<WCHAR>()) != 0;) Text.push_back(Char);
        return Text;
    }
    // Rounds up to a multiple of 4, for example 22 → 24, while 24 stays 24. Every item header in
    // the template starts on such a boundary.
    void AlignTo4() { Offset = (Offset + 3) & ~std::size_t(3); }
    void Skip(std::size_t Bytes) { Offset += Bytes; }

private:
    const std::uint8_t* Start;
    std::size_t Offset;
};

// A template with this flag carries font fields after its caption. The reader does not parse
// those, so ParseTemplate refuses such templates.
constexpr DWORD DS_SETFONT = 0x40u;

// Numbers 0x0080 to 0x0085 map to the predefined control classes. Any other number becomes "#"
// plus its decimal value; for example, 0x0086 becomes "#134".
std::u16string ClassOfAtom(WORD Atom) {
    switch (Atom) {
        case 0x0080: return ButtonClass;
        case 0x0081: return u"Edit";
        case 0x0082: return StaticClass;
        case 0x0083: return u"ListBox";
        case 0x0084: return u"ScrollBar";
        case 0x0085: return u"ComboBox";
        default: return u"#" + Win32StandIn::WideFromUtf8(std::to_string(Atom));
    }
}

// Reads the header, then the menu and class words, then the caption, then cdit items. It refuses
// fonts, menus and custom classes. Out.Items is appended to, so the caller passes an empty
// FParsedDialog.
bool ParseTemplate(const DLGTEMPLATE* Template, FParsedDialog& Out) {
    FTemplateReader Reader(Template);
    const DLGTEMPLATE Header = Reader.Read<DLGTEMPLATE>();
    if (Header.style & DS_SETFONT) return false;
    // Any nonzero word here, whether a 0xFFFF ordinal or the first character of a name, marks a
    // form this reader does not handle.
    if (Reader.Read<WORD>() != 0) return false; // a menu
    if (Reader.Read<WORD>() != 0) return false; // a class of its own
    Out.Caption = Reader.ReadString();
    Out.Style = Header.style;
    Out.Rect = UnitsToPixels(Header.x, Header.y, Header.cx, Header.cy);
    for (WORD Index = 0; Index < Header.cdit; ++Index) {
        Reader.AlignTo4();
        const DLGITEMTEMPLATE Item = Reader.Read<DLGITEMTEMPLATE>();
        FParsedItem Parsed;
        Parsed.Style = Item.style;
        Parsed.Id = Item.id;
        Parsed.Rect = UnitsToPixels(Item.x, Item.y, Item.cx, Item.cy);
        // 0xFFFF means the next word is a class atom instead of a class name string.
        if (Reader.Peek<WORD>() == 0xFFFF) {
            Reader.Read<WORD>();
            Parsed.ClassName = ClassOfAtom(Reader.Read<WORD>());
        } else {
            Parsed.ClassName = Reader.ReadString();
        }
        if (Reader.Peek<WORD>() == 0xFFFF) {
            // A resource number instead of text: nothing to show.
            Reader.Read<WORD>();
            Reader.Read<WORD>();
        } else {
            Parsed.Text = Reader.ReadString();
        }
        // The word gives the byte count of creation data that follows. That data is passed over
        // unread.
        Reader.Skip(Reader.Read<WORD>());
        Out.Items.push_back(std::move(Parsed));
    }
    return true;
}

// ---- The modal loop ----

struct FButtonView {
    // Left is used only to order the buttons left to right. Handle and Id are what a press posts
    // in WM_COMMAND.
    HWND Handle;
    int Id;
    std::u16string Text;
    LONG Left;
    bool bDefault;
};
struct FDialogView {
    // Message joins the texts of all static controls; Buttons are sorted by their left edge.
    std::u16string Caption;
    std::u16string Message;
    std::vector<FButtonView> Buttons;
    // The Escape hot key's identifier, or -1.
    int EscapeHotKey = -1;
};

// What a person would see of the dialog. The table's lock is held.
FDialogView ViewOf(const FWindowRecord& Dialog) {
    // Message joins static texts with a newline, but only between two non-empty parts. For
    // example, the texts "A", "" and "B" give "A\nB".
    FDialogView View;
    View.Caption = Dialog.Text;
    for (HWND Child : Dialog.Children) {
        const FWindowRecord* Control = FindWindowRecord(Child);
        if (!Control) continue;
        if (Control->ClassName == StaticClass) {
            if (!View.Message.empty() && !Control->Text.empty()) View.Message += u"\n";
            View.Message += Control->Text;
        } else if (Control->ClassName == ButtonClass) {
            // Only the low four style bits name the button kind, so BS_DEFPUSHBUTTON is compared
            // after masking.
            View.Buttons.push_back({Child, Control->Id, Control->Text, Control->Rect.left,
                                    (Control->Style & 0xF) == BS_DEFPUSHBUTTON});
        }
    }
    // A stable sort keeps child order among buttons with equal Left. The index order fixed here is
    // what AskOnDisplay hands to SDL as button ids.
    std::stable_sort(View.Buttons.begin(), View.Buttons.end(),
                     [](const FButtonView& A, const FButtonView& B) { return A.Left < B.Left; });
    // Reads HotKeys, so WindowMutex must be held. Only Escape with no modifiers counts; if several
    // match, the last one wins.
    for (const FHotKey& HotKey : HotKeys()) {
        if (HotKey.Window == Dialog.Handle && HotKey.Key == VK_ESCAPE && HotKey.Modifiers == 0) View.EscapeHotKey = HotKey.Id;
    }
    return View;
}

// Shows the dialog as a native box and queues what was pressed; false when it cannot be shown.
bool AskOnDisplay(HWND Dialog) {
    // The view is copied under the lock and the lock is released before the message box blocks.
    // This lets other threads use the window table while the box is open.
    FDialogView View;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        const FWindowRecord* Record = FindWindowRecord(Dialog);
        if (!Record) return false;
        View = ViewOf(*Record);
    }
    const std::string Caption = Utf8FromWide(View.Caption.c_str());
    const std::string Message = Utf8FromWide(View.Message.c_str());
    // The labels are built in full before Buttons takes their c_str pointers. The pointers stay
    // valid because Labels does not grow after that.
    std::vector<std::string> Labels;
    for (const FButtonView& Button : View.Buttons) Labels.push_back(Utf8FromWide(Button.Text.c_str()));
    std::vector<SDL_MessageBoxButtonData> Buttons;
    for (std::size_t Index = 0; Index < View.Buttons.size(); ++Index) {
        // buttonid is the index into View.Buttons, which maps the answer back to a control below.
        Buttons.push_back({View.Buttons[Index].bDefault ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u,
                           int(Index), Labels[Index].c_str()});
    }
    SDL_MessageBoxData Data{};
    Data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    Data.title = Caption.c_str();
    Data.message = Message.c_str();
    Data.numbuttons = int(Buttons.size());
    Data.buttons = Buttons.data();
    int Pressed = -1;
    // On failure the loop falls back to AnswerWithoutDisplay.
    if (SDL_ShowMessageBox(&Data, &Pressed) < 0) return false;
    // A result outside the button range, such as a box closed without a button, takes the Escape
    // route: the dialog's Escape hot key if it has one, otherwise IDCANCEL.
    if (Pressed >= 0 && Pressed < int(View.Buttons.size())) {
        PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(View.Buttons[std::size_t(Pressed)].Id, BN_CLICKED),
                     LPARAM(reinterpret_cast<std::intptr_t>(View.Buttons[std::size_t(Pressed)].Handle)));
    } else if (View.EscapeHotKey >= 0) {
        PostMessageW(Dialog, WM_HOTKEY, WPARAM(View.EscapeHotKey), MAKELPARAM(0, VK_ESCAPE));
    } else {
        PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return true;
}

// Nobody can answer: the dialog is written to standard error and its default button pressed.
void AnswerWithoutDisplay(HWND Dialog) {
    // Picks the first default button in left-to-right order. Without one it posts IDOK with a null
    // control handle.
    FDialogView View;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        const FWindowRecord* Record = FindWindowRecord(Dialog);
        if (!Record) return;
        View = ViewOf(*Record);
    }
    const FButtonView* Default = nullptr;
    for (const FButtonView& Button : View.Buttons) {
        if (Button.bDefault) {
            Default = &Button;
            break;
        }
    }
    // A dialog captioned Save with message Quit? and default button Yes prints: Dialog "Save":
    // Quit? [no display: answered "Yes"].
    const std::string Line = "Dialog \"" + Utf8FromWide(View.Caption.c_str()) + "\": " +
                             Utf8FromWide(View.Message.c_str()) + " [no display: answered " +
                             (Default ? "\"" + Utf8FromWide(Default->Text.c_str()) + "\"" : std::string("OK")) + "]\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
    std::fflush(stderr);
    PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Default ? Default->Id : IDOK, BN_CLICKED),
                 LPARAM(reinterpret_cast<std::intptr_t>(Default ? Default->Handle : nullptr)));
}

// Pops the oldest posted message. The lock is released before the caller hands the message to the
// procedure, so the procedure can post or end freely.
bool TakeMessage(HWND Dialog, FPostedMessage& Out) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Dialog);
    if (!Record || Record->Queue.empty()) return false;
    Out = Record->Queue.front();
    Record->Queue.pop_front();
    return true;
}

// A missing record counts as ended, so the loop stops if the dialog is destroyed. OutResult is
// written only while the record exists.
bool HasEnded(HWND Dialog, INT_PTR* OutResult = nullptr) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    const FWindowRecord* Record = FindWindowRecord(Dialog);
    if (Record && OutResult) *OutResult = Record->Result;
    return !Record || Record->bEnded;
}

// Order of steps: WM_INITDIALOG, then CBT activation hooks newest first, then the message loop,
// then WM_DESTROY, then removal. Hooks run only if WM_INITDIALOG did not already end the dialog.
INT_PTR RunDialog(HWND Dialog, DLGPROC Procedure, LPARAM InitParam) {
    Procedure(Dialog, WM_INITDIALOG, 0, InitParam);
    if (!HasEnded(Dialog)) {
        // Iterates over a copy, so a hook that unhooks itself does not disturb the loop.
        const std::vector<FHook> Hooks = ThreadHooks;
        for (auto Hook = Hooks.rbegin(); Hook != Hooks.rend(); ++Hook) {
            Hook->Procedure(HCBT_ACTIVATE, WPARAM(reinterpret_cast<std::uintptr_t>(Dialog)), 0);
        }
    }
    const bool bDisplay = HasDisplay();
    bool bAnsweredWithoutDisplay = false;
    while (!HasEnded(Dialog)) {
        FPostedMessage Message;
        // Posted messages are drained before anyone is asked again, so a queued answer is
        // dispatched first.
        if (TakeMessage(Dialog, Message)) {
            Procedure(Dialog, Message.Message, Message.WParam, Message.LParam);
            continue;
        }
        // After a displayed answer the loop comes back and dispatches what was posted. If the
        // procedure does not end the dialog, the box is shown again.
        if (bDisplay && AskOnDisplay(Dialog)) continue;
        if (bAnsweredWithoutDisplay) {
            // The default button did not end it: nobody else can.
            EndDialog(Dialog, -1);
            break;
        }
        AnswerWithoutDisplay(Dialog);
        bAnsweredWithoutDisplay = true;
    }
    // Stays -1 if the record disappeared during the loop.
    INT_PTR Result = -1;
    HasEnded(Dialog, &Result);
    Procedure(Dialog, WM_DESTROY, 0, 0);
    // Held only for the removal itself; the procedure has already had WM_DESTROY without the lock.
    std::lock_guard<std::mutex> Lock(WindowMutex());
    DestroyWindowRecord(Dialog);
    return Result;
}

// ---- Message boxes ----
struct FBoxButton {
    int Id;
    const char16_t* Text;
};
// The low four bits of Type select the set. Any other value gives an empty set, and MessageBoxW
// then fails.
std::vector<FBoxButton> ButtonsOf(UINT Type) {
    switch (Type & 0xF) {
        case MB_OK: return {{IDOK, u"OK"}};
        case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
        case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"Try Again"}, {IDCONTINUE, u"Continue"}};
        default: return {};
    }
}

INT_PTR MessageBoxProc(HWND Box, UINT Message, WPARAM WParam, LPARAM) {
    if (Message != WM_COMMAND) return FALSE;
    const int Id = LOWORD(WParam);
    // Looks up a control with that id, so unknown ids end nothing.
    HWND Button = GetDlgItem(Box, Id);
    // This path handles IDCANCEL in a box that has no Cancel button, such as the Escape answer
    // from AskOnDisplay.
    if (!Button && Id == IDCANCEL) {
        // Escape closes an OK-only box as OK; other boxes without Cancel ignore it.
        HWND Ok = GetDlgItem(Box, IDOK);
        // Of the button sets without Cancel, only the OK-only set has OK but neither No nor Retry,
        // so only that box closes here.
        if (Ok && !GetDlgItem(Box, IDNO) && !GetDlgItem(Box, IDRETRY)) EndDialog(Box, IDOK);
        return TRUE;
    }
    // The text control (0xFFFF) is no answer.
    if (Button && Id != 0xFFFF) EndDialog(Box, Id);
    return TRUE;
}

// ---- Device contexts ----
std::atomic<std::uintptr_t> GNextContext{0x2000};
// Only its address is used, as the single HDC that GetDC returns.
char ScreenContextTag;

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// Parses the template before creating anything, so a bad template leaves no records. Parent is
// ignored and the dialog is a top-level record.
INT_PTR DialogBoxIndirectParamW(HINSTANCE, const DLGTEMPLATE* Template, HWND Parent, DLGPROC DialogProc,
                                LPARAM InitParam) {
    FParsedDialog Parsed;
    if (!Template || !DialogProc || !ParseTemplate(Template, Parsed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND Dialog;
    {
        // The dialog and all its controls are created under one lock hold, so no other thread sees
        // a half-built dialog.
        std::lock_guard<std::mutex> Lock(WindowMutex());
        Dialog = CreateWindowRecord(nullptr, DialogClass, Parsed.Caption, Parsed.Style, 0, Parsed.Rect);
        for (const FParsedItem& Item : Parsed.Items) {
            CreateWindowRecord(Dialog, Item.ClassName, Item.Text, Item.Style, Item.Id, Item.Rect);
        }
        FWindowRecord* Record = FindWindowRecord(Dialog);
        // This flag is what lets EndDialog and SendInput's hot keys act on the dialog.
        Record->bDialogRunning = true;
        (void)Parent;
    }
    // Called without the lock, because the procedure and the loop take it themselves.
    return RunDialog(Dialog, DialogProc, InitParam);
}

// Only marks the record; RunDialog notices on its next check. The first call fixes Result, and
// later calls still return TRUE.
BOOL EndDialog(HWND Dialog, INT_PTR Result) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindWindowRecord(Dialog);
    if (!Record || !Record->bDialogRunning) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Record->bEnded) {
        Record->bEnded = true;
        Record->Result = Result;
    }
    return TRUE;
}

// Searches only direct children, in creation order, and returns the first control with a matching
// id.
HWND GetDlgItem(HWND Dialog, int Id) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    const FWindowRecord* Record = FindWindowRecord(Dialog);
    if (!Record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND Child : Record->Children) {
        const FWindowRecord* Control = FindWindowRecord(Child);
        if (Control && Control->Id == Id) return Child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

BOOL SetDlgItemTextW(HWND Dialog, int Id, LPCWSTR Text) {
    HWND Control = GetDlgItem(Dialog, Id);
    return Control ? SetWindowTextW(Control, Text) : FALSE;
}

// The owner window is ignored. The box is a dialog-class record with one static control and one
// button per answer, run through the same loop as template dialogs.
int MessageBoxW(HWND, LPCWSTR Text, LPCWSTR Caption, UINT Type) {
    const std::vector<FBoxButton> Buttons = ButtonsOf(Type);
    if (Buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Bits 8 to 11 choose the default button, capped at the last one. For example, MB_YESNOCANCEL
    // with 0x200 makes Cancel the default, while MB_OK with 0x100 is capped to index 0.
    const std::size_t DefaultIndex = std::min<std::size_t>((Type >> 8) & 0xF, Buttons.size() - 1);
    HWND Box;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        // Since ButtonsOf gives at most three buttons, 3×90+20=290 at most, so the width is always
        // 300.
        const LONG Width = std::max<LONG>(LONG(Buttons.size()) * 90 + 20, 300);
        Box = CreateWindowRecord(nullptr, DialogClass, Caption ? Caption : u"Error", WS_POPUP | WS_CAPTION, 0,
                                 RECT{0, 0, Width, 160});
        CreateWindowRecord(Box, StaticClass, Text ? Text : u"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0xFFFF,
                           RECT{10, 10, Width - 10, 100});
        for (std::size_t Index = 0; Index < Buttons.size(); ++Index) {
            // Buttons are 80 pixels wide on a 90-pixel pitch, so their left edges fall at 10, 100
            // and 190.
            const LONG Left = 10 + LONG(Index) * 90;
            const DWORD Style = WS_CHILD | WS_VISIBLE | (Index == DefaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            CreateWindowRecord(Box, ButtonClass, Buttons[Index].Text, Style, Buttons[Index].Id,
                               RECT{Left, 120, Left + 80, 148});
        }
        FindWindowRecord(Box)->bDialogRunning = true;
    }
    return int(RunDialog(Box, &MessageBoxProc, 0));
}

// The window must exist. A registration is refused if the same key and modifiers are already taken
// by any window, or if the same window and id are already in use. Key itself is not masked.
BOOL RegisterHotKey(HWND Window, int Id, UINT Modifiers, UINT Key) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    if (!FindWindowRecord(Window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Modifiers &= ModifierMask;
    for (const FHotKey& HotKey : HotKeys()) {
        if ((HotKey.Key == Key && HotKey.Modifiers == Modifiers) || (HotKey.Window == Window && HotKey.Id == Id)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    HotKeys().push_back({Window, Id, Modifiers, Key});
    return TRUE;
}

// Removes the first registration for this window and id. The window need not still exist.
BOOL UnregisterHotKey(HWND Window, int Id) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    std::vector<FHotKey>& Keys = HotKeys();
    for (auto HotKey = Keys.begin(); HotKey != Keys.end(); ++HotKey) {
        if (HotKey->Window == Window && HotKey->Id == Id) {
            Keys.erase(HotKey);
            return TRUE;
        }
    }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}

namespace Win32StandIn {
// Removes every registration for the window. It takes no lock, so WindowMutex must already be
// held.
void ForgetHotKeysOf(HWND Window) {
    std::erase_if(HotKeys(), [Window](const FHotKey& HotKey) { return HotKey.Window == Window; });
}
} // namespace Win32StandIn

// Size must equal sizeof(INPUT). Mouse moves are relative, and modifier keys are tracked
// process-wide. A non-modifier key-down posts WM_HOTKEY to every running dialog whose hot key
// matches exactly. Other input types are passed over but still counted in the return.
UINT SendInput(UINT Count, INPUT* Inputs, int Size) {
    if (Size != int(sizeof(INPUT)) || (!Inputs && Count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (UINT Index = 0; Index < Count; ++Index) {
        if (Inputs[Index].type == 0 /* INPUT_MOUSE */) {
            if (Inputs[Index].mi.dwFlags & 0x0001u /* MOUSEEVENTF_MOVE */) {
                MovePointerBy(Inputs[Index].mi.dx, Inputs[Index].mi.dy);
            }
            continue;
        }
        if (Inputs[Index].type != INPUT_KEYBOARD) continue;
        const KEYBDINPUT& Key = Inputs[Index].ki;
        const bool bDown = !(Key.dwFlags & KEYEVENTF_KEYUP);
        UINT Modifier = 0;
        switch (Key.wVk) {
            // Generic, left and right variants map to the same flag, so releasing either side
            // clears it.
            case 0x10: case 0xA0: case 0xA1: Modifier = MOD_SHIFT; break;
            case 0x11: case 0xA2: case 0xA3: Modifier = MOD_CONTROL; break;
            case 0x12: case 0xA4: case 0xA5: Modifier = MOD_ALT; break;
            case 0x5B: case 0x5C: Modifier = MOD_WIN; break;
            default: break;
        }
        if (Modifier) {
            if (bDown) GHeldModifiers |= Modifier;
            else GHeldModifiers &= ~Modifier;
            continue;
        }
        // Key-ups of ordinary keys have no effect.
        if (!bDown) continue;
        std::lock_guard<std::mutex> Lock(WindowMutex());
        for (const FHotKey& HotKey : HotKeys()) {
            // Modifiers must match exactly. For example, with Ctrl held, a hot key registered as
            // MOD_CONTROL plus 'S' fires, but one registered as 'S' alone does not.
            if (HotKey.Key != Key.wVk || HotKey.Modifiers != GHeldModifiers.load()) continue;
            // The message goes to the top-level record's queue. RunDialog's TakeMessage reads that
            // queue.
            FWindowRecord* Dialog = FindTopLevelRecord(HotKey.Window);
            if (Dialog && Dialog->bDialogRunning) {
                Dialog->Queue.push_back({HotKey.Window, WM_HOTKEY, WPARAM(HotKey.Id),
                                         MAKELPARAM(HotKey.Modifiers, HotKey.Key)});
            }
        }
    }
    // Returns Count whenever the arguments were accepted, including for inputs that were passed
    // over.
    return Count;
}

// Only CBT hooks are accepted, for the whole process (id 0) or the calling thread. Either way the
// hook is kept for the calling thread only.
HHOOK SetWindowsHookExW(int HookId, HOOKPROC Procedure, HINSTANCE, DWORD ThreadId) {
    if (HookId != WH_CBT || !Procedure || (ThreadId != 0 && ThreadId != GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HHOOK Hook = reinterpret_cast<HHOOK>(GNextHook.fetch_add(16));
    ThreadHooks.push_back({Hook, Procedure});
    return Hook;
}

BOOL UnhookWindowsHookEx(HHOOK Hook) {
    // Searches only the calling thread's hooks.
    for (auto Entry = ThreadHooks.begin(); Entry != ThreadHooks.end(); ++Entry) {
        if (Entry->Handle == Hook) {
            ThreadHooks.erase(Entry);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Does not forward to other hooks, because RunDialog calls every hook itself.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

// A null window is accepted. Every valid call returns the same HDC.
HDC GetDC(HWND Window) {
    if (Window && !IsWindow(Window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HDC>(&ScreenContextTag);
}

int ReleaseDC(HWND, HDC DeviceContext) { return DeviceContext ? 1 : 0; }

// Each call returns a fresh value but allocates nothing, so DeleteDC has nothing to free.
HDC CreateCompatibleDC(HDC) { return reinterpret_cast<HDC>(GNextContext.fetch_add(16)); }

BOOL DeleteDC(HDC DeviceContext) { return DeviceContext ? TRUE : FALSE; }

// Every character counts as an 8×16 cell, the same base units UnitsToPixels assumes. For example,
// Count 5 gives 40×16.
BOOL GetTextExtentPoint32W(HDC DeviceContext, LPCWSTR Text, int Count, SIZE* Size) {
    if (!DeviceContext || !Size || Count < 0 || (!Text && Count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Size->cx = 8 * Count;
    Size->cy = 16;
    return TRUE;
}

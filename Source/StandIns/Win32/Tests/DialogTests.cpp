// The dialog stand-in: templates read into windows and controls, the modal loop's order of
// messages, answers when there is no display, message boxes, hot keys and typed keys.
#include "Win32Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace DialogTests {

// Builds an in-memory template: header, no menu, standard class, caption; items on 4-byte
// boundaries with an atom class, text and no creation data.
class FTemplate {
public:
    // Lays out the header, then two zero words for no menu and the standard class, then the
    // caption with its terminator. NumItems goes into cdit, so it must equal the number of Item
    // calls that follow. The fixed geometry is what the first test checks once doubled: x 10 gives
    // left 20, and y 20 plus height 50 gives bottom (20 + 50) × 2 = 140.
    FTemplate(const char16_t* Caption, WORD NumItems, DWORD Style = WS_POPUP | WS_CAPTION) {
        DLGTEMPLATE Header{};
        Header.style = Style;
        Header.cdit = NumItems;
        Header.x = 10;
        Header.y = 20;
        Header.cx = 100;
        Header.cy = 50;
        Append(&Header, sizeof(Header));
        Word(0);
        Word(0);
        Text(Caption);
    }
    void Item(WORD Atom, WORD Id, DWORD Style, const char16_t* Label, short X = 5, short Y = 6) {
        while (Bytes.size() % 4) Bytes.push_back(0);
        DLGITEMTEMPLATE Item{};
        // WS_CHILD and WS_VISIBLE are always added, so callers pass only the control's own style
        // bits.
        Item.style = Style | WS_CHILD | WS_VISIBLE;
        Item.x = X;
        Item.y = Y;
        Item.cx = 40;
        Item.cy = 12;
        Item.id = Id;
        Append(&Item, sizeof(Item));
        // 0xFFFF followed by a word marks the class as a predefined atom, for example 0x0080 for a
        // button and 0x0082 for a static control, instead of a class name.
        Word(0xFFFF);
        Word(Atom);
        Text(Label);
        Word(0);
    }
    // A byte vector is only promised byte alignment, so the template is copied into 32-bit words.
    // The size is rounded up, so 18 bytes become 5 words and the last 2 bytes stay zero. The
    // returned pointer stays valid until the next Get or until the builder is destroyed.
    const DLGTEMPLATE* Get() {
        Aligned.assign((Bytes.size() + 3) / 4, 0);
        std::memcpy(Aligned.data(), Bytes.data(), Bytes.size());
        return reinterpret_cast<const DLGTEMPLATE*>(Aligned.data());
    }

private:
    void Append(const void* Data, size_t Count) {
        const auto* Source = static_cast<const std::uint8_t*>(Data);
        Bytes.insert(Bytes.end(), Source, Source + Count);
    }
    void Word(WORD Value) { Append(&Value, sizeof(Value)); }
    // Writes UTF-16 text with its terminator: length + 1 code units of 2 bytes each, so u"Yes"
    // takes (3 + 1) × 2 = 8 bytes.
    void Text(const char16_t* Value) { Append(Value, (std::char_traits<char16_t>::length(Value) + 1) * 2); }

    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint32_t> Aligned;
};

// GEvents records each message the procedure handles, as text. GOnInit, when set, runs inside
// WM_INITDIALOG. The fixture clears both before every test.
std::vector<std::string> GEvents;
std::function<void(HWND)> GOnInit;

// WM_INITDIALOG is recorded with its LParam, which is the value given to DialogBoxIndirectParamW.
// WM_COMMAND is recorded by control id, WM_HOTKEY by id and by the virtual key in HIWORD(LParam),
// and WM_DESTROY by name. Every other message returns FALSE.
INT_PTR RecordingProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
        case WM_INITDIALOG:
            GEvents.push_back("init " + std::to_string(LParam));
            if (GOnInit) GOnInit(Dialog);
            return TRUE;
        case WM_COMMAND:
            GEvents.push_back("command " + std::to_string(LOWORD(WParam)));
            // Command 7 is the only one that ends a dialog, with result 70; any other id leaves it
            // running.
            if (LOWORD(WParam) == 7) EndDialog(Dialog, 70);
            return TRUE;
        case WM_HOTKEY:
            GEvents.push_back("hotkey " + std::to_string(WParam) + " " + std::to_string(HIWORD(LParam)));
            return TRUE;
        case WM_DESTROY: GEvents.push_back("destroy"); return TRUE;
        default: return FALSE;
    }
}

class DialogTest : public ::testing::Test {
protected:
    // Selects SDL's offscreen video driver through the environment before any dialog is made.
    // Clearing the shared state keeps events or an init hook from an earlier test out of this one.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GEvents.clear();
        GOnInit = nullptr;
    }
    void TearDown() override { GOnInit = nullptr; }
};

TEST_F(DialogTest, TemplatesBecomeWindowsAndPostedMessagesArriveInOrder) {
    FTemplate Template(u"Question", 3);
    Template.Item(0x0082, 30, SS_LEFT, u"Go on?");
    Template.Item(0x0080, 7, BS_PUSHBUTTON, u"Yes", 60);
    Template.Item(0x0080, 8, BS_DEFPUSHBUTTON, u"No", 5);
    std::u16string Caption;
    RECT DialogRect{}, ButtonRect{};
    HWND TopChild = nullptr, Label = nullptr;
    // Everything is read inside WM_INITDIALOG, while the dialog and its controls still exist. The
    // three posts are queued in order, and command 7 ends the dialog, so command 4 is never
    // handled. The command posted to the button still reaches RecordingProc, as the expected
    // events show.
    GOnInit = [&](HWND Dialog) {
        char16_t Buffer[64] = {};
        GetWindowTextW(Dialog, Buffer, 64);
        Caption = Buffer;
        GetWindowRect(Dialog, &DialogRect);
        GetWindowRect(GetDlgItem(Dialog, 7), &ButtonRect);
        TopChild = GetTopWindow(Dialog);
        Label = GetDlgItem(Dialog, 30);
        EXPECT_EQ(GetDlgItem(Dialog, 99), nullptr);
        PostMessageW(Dialog, WM_COMMAND, 3, 0);
        PostMessageW(GetDlgItem(Dialog, 7), WM_COMMAND, 7, 0);
        PostMessageW(Dialog, WM_COMMAND, 4, 0);
    };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, Template.Get(), nullptr, &RecordingProc, 55), 70);
    EXPECT_EQ(Caption, u"Question");
    // Template units are doubled into pixels.
    EXPECT_EQ(DialogRect.left, 20);
    EXPECT_EQ(DialogRect.bottom, 140);
    // The button's x of 60 and width of 40, doubled, give 120 and (60 + 40) × 2 = 200.
    EXPECT_EQ(ButtonRect.left, 120);
    EXPECT_EQ(ButtonRect.right, 200);
    // The first item in the template ends up as the top child.
    EXPECT_EQ(TopChild, Label);
    // Messages posted after the dialog ended are dropped with it.
    EXPECT_EQ(GEvents, (std::vector<std::string>{"init 55", "command 3", "command 7", "destroy"}));
    EXPECT_FALSE(IsWindow(Label));
}

TEST_F(DialogTest, WithoutDisplayTheDefaultButtonIsPressedOnce) {
    FTemplate Template(u"Nobody", 2);
    Template.Item(0x0080, 8, BS_DEFPUSHBUTTON, u"Later");
    Template.Item(0x0080, 7, BS_PUSHBUTTON, u"Now");
    ::testing::internal::CaptureStderr();
    // The default button (8) does not end this dialog: nobody else can, so it ends with -1.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, Template.Get(), nullptr, &RecordingProc, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Dialog \"Nobody\":  [no display: answered \"Later\"]\n");
    EXPECT_EQ(GEvents, (std::vector<std::string>{"init 0", "command 8", "destroy"}));

    // A template the layer cannot read.
    FTemplate WithFont(u"Font", 0, WS_POPUP | 0x40u);
    // 0x40 is DS_SETFONT, which announces font fields this builder never writes. The call fails
    // with -1 and ERROR_INVALID_PARAMETER.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, WithFont.Get(), nullptr, &RecordingProc, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DialogTest, HotKeysFollowTypedKeysAndTheirModifiers) {
    FTemplate Template(u"Keys", 1);
    Template.Item(0x0080, 7, BS_DEFPUSHBUTTON, u"Done");
    // The same key and modifiers under a second id are refused with
    // ERROR_HOTKEY_ALREADY_REGISTERED, and id 100 cannot be registered again for another key.
    GOnInit = [](HWND Dialog) {
        EXPECT_TRUE(RegisterHotKey(Dialog, 100, 0, 'Y'));
        EXPECT_TRUE(RegisterHotKey(Dialog, 101, MOD_CONTROL, 'Y'));
        EXPECT_FALSE(RegisterHotKey(Dialog, 102, 0, 'Y'));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_HOTKEY_ALREADY_REGISTERED));
        EXPECT_FALSE(RegisterHotKey(Dialog, 100, 0, 'Z'));
        INPUT Inputs[5] = {};
        // 0x11 is the Control key. Typed in order: Y alone fires hotkey 100, then Control goes
        // down, then Y with Control held fires 101. Q matches nothing, and the last input releases
        // Control.
        const WORD Keys[5] = {'Y', 0x11, 'Y', 'Q', 0x11};
        for (int Index = 0; Index < 5; ++Index) {
            Inputs[Index].type = INPUT_KEYBOARD;
            Inputs[Index].ki.wVk = Keys[Index];
        }
        Inputs[4].ki.dwFlags = KEYEVENTF_KEYUP;
        EXPECT_EQ(SendInput(5, Inputs, sizeof(INPUT)), 5u);
        // A size argument other than sizeof(INPUT) makes SendInput insert nothing and return 0.
        EXPECT_EQ(SendInput(1, Inputs, 3), 0u);
        // Hotkey 101 is unregistered before init returns, yet its message is still expected, so a
        // match is queued as WM_HOTKEY when SendInput runs.
        EXPECT_TRUE(UnregisterHotKey(Dialog, 101));
        EXPECT_FALSE(UnregisterHotKey(Dialog, 101));
    };
    ::testing::internal::CaptureStderr();
    // The queued hotkeys arrive first, with 89 being 'Y'. With no display, default button 7 is
    // then pressed, which ends the dialog with 70.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, Template.Get(), nullptr, &RecordingProc, 0), 70);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GEvents, (std::vector<std::string>{"init 0", "hotkey 100 89", "hotkey 101 89", "command 7", "destroy"}));

    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    SIZE Extent{};
    // Ten characters give a width of 10 × 8 = 80 and a height of 16.
    EXPECT_TRUE(GetTextExtentPoint32W(Memory, u"Yes to All", 10, &Extent));
    EXPECT_EQ(Extent.cx, 80);
    EXPECT_EQ(Extent.cy, 16);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
}

HWND GBox = nullptr;
std::function<void(HWND)> GAnswer;
// For HCBT_ACTIVATE, WParam is the window being activated, here the message box. It is stored in
// GBox and handed to GAnswer; returning 0 lets the activation go on.
LRESULT AnsweringHook(int Code, WPARAM WParam, LPARAM) {
    if (Code == HCBT_ACTIVATE) {
        GBox = reinterpret_cast<HWND>(WParam);
        if (GAnswer) GAnswer(GBox);
    }
    return 0;
}

TEST_F(DialogTest, MessageBoxesHaveTheirButtonsAndEscapeRules) {
    HHOOK Hook = SetWindowsHookExW(WH_CBT, &AnsweringHook, nullptr, 0);
    ASSERT_NE(Hook, nullptr);
    // Only WH_CBT is accepted; hook type 3 gets a null handle.
    EXPECT_EQ(SetWindowsHookExW(3, &AnsweringHook, nullptr, 0), nullptr);
    struct FCase {
        UINT Type;
        int Pressed;
        int Expected;
    };
    // Pressed is the command posted to the box and Expected is the result. IDCANCEL counts only
    // where the box has a Cancel button or is MB_OK; otherwise the default button answers, and
    // MB_DEFBUTTON2 moves that default to No.
    const FCase Cases[] = {
        {MB_OK, IDCANCEL, IDOK},          // Escape closes an OK box as OK
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNO, IDCANCEL, IDYES},      // ignored: the default (Yes) answers
        {MB_YESNO | MB_DEFBUTTON2, IDCANCEL, IDNO},
        {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE, IDCONTINUE, IDCONTINUE},
        {MB_YESNOCANCEL, 0xFFFF, IDYES},  // the text is no button
    };
    for (const FCase& Case : Cases) {
        // The lambda captures the current case by reference. Its post is queued as the box
        // activates and is handled once the box's loop runs.
        GAnswer = [&](HWND Box) { PostMessageW(Box, WM_COMMAND, WPARAM(Case.Pressed), 0); };
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", Case.Type), Case.Expected) << Case.Type;
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(IsWindow(GBox));
    // 0xF names no button set, so MessageBoxW returns 0 without showing anything the hook would
    // answer.
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", 0xF), 0);
    EXPECT_TRUE(UnhookWindowsHookEx(Hook));
    EXPECT_FALSE(UnhookWindowsHookEx(Hook));
    GAnswer = nullptr;
}

} // namespace DialogTests

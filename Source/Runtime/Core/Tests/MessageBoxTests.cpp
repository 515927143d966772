// Message-box dialogs: the standard boxes and their answers, the custom Yes / No / Yes to All /
// No to All (/ Cancel) dialog with its layout, buttons and keys, what a run with no display
// answers, and ShowMessageDialog reaching the box when the run is attended. A "user" answers
// through the dialog layer's activation hook, as automation does on Windows.
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"
#include "Misc/MessageDialog.h"

#include "Win32Dialogs.h"
#include "Win32Error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace MessageBoxTests {

// The simulated user: the hook hands it each window about to be activated, and it answers by
// reading that window and posting clicks or typing keys. TearDown empties it so no lambda holding
// a finished test's locals can run again.
std::function<void(HWND)> GUser;

// For HCBT_ACTIVATE the WParam is the handle of the window being activated, so GUser sees each
// dialog as it comes up; returning 0 lets the activation go ahead.
LRESULT ActivationHook(int Code, WPARAM WParam, LPARAM) {
    if (Code == HCBT_ACTIVATE && GUser) GUser(reinterpret_cast<HWND>(WParam));
    return 0;
}

// Reads at most 511 characters; the zeroed buffer turns a failed read into an empty string.
std::u16string TextOf(HWND Window) {
    char16_t Buffer[512] = {};
    GetWindowTextW(Window, Buffer, 512);
    return Buffer;
}

// Posted, not sent, so the click waits in the dialog's queue and is handled by its own loop once
// activation is over.
void PressButton(HWND Dialog, int Id) { PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), 0); }

// Queues a press and a release of one virtual key as system input, so the key goes to whatever
// window has the keyboard focus rather than to a chosen dialog.
void TypeKey(WORD Key) {
    INPUT Inputs[2] = {};
    Inputs[0].type = INPUT_KEYBOARD;
    Inputs[0].ki.wVk = Key;
    Inputs[1].type = INPUT_KEYBOARD;
    Inputs[1].ki.wVk = Key;
    Inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, Inputs, sizeof(INPUT));
}

// No display (whatever the machine has) and an activation hook that runs GUser.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* Driver = std::getenv("SDL_VIDEODRIVER");
        // An unset variable is kept as an empty string, so TearDown unsets it again; one that was
        // set but empty is also restored as unset.
        PreviousDriver = Driver ? Driver : "";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Hook = SetWindowsHookExW(WH_CBT, &ActivationHook, nullptr, 0);
    }
    void TearDown() override {
        UnhookWindowsHookEx(Hook);
        GUser = nullptr;
        if (PreviousDriver.empty()) unsetenv("SDL_VIDEODRIVER");
        else setenv("SDL_VIDEODRIVER", PreviousDriver.c_str(), 1);
    }
    static EMessageDialogResult::Type Show(EMessageDialogType::Type Type) {
        return FPlatformMisc::ShowMessageBox(Type, u"Overwrite the file?", u"Saving");
    }

    HHOOK Hook = nullptr;
    std::string PreviousDriver;
};

// Each case presses one button of one box type; type 42 is outside the enumeration and, like an OK
// box, answers Cancel although the IDOK it presses exists.
TEST_F(MessageBoxTest, StandardBoxesMapTheirButtonsToAnswers) {
    struct FCase {
        EMessageDialogType::Type Type;
        int Pressed;
        EMessageDialogResult::Type Expected;
    };
    const FCase Cases[] = {
        {EMessageDialogType::YesNo, IDYES, EMessageDialogResult::Yes},
        {EMessageDialogType::YesNo, IDNO, EMessageDialogResult::No},
        {EMessageDialogType::OkCancel, IDOK, EMessageDialogResult::Ok},
        {EMessageDialogType::OkCancel, IDCANCEL, EMessageDialogResult::Cancel},
        {EMessageDialogType::YesNoCancel, IDYES, EMessageDialogResult::Yes},
        {EMessageDialogType::YesNoCancel, IDNO, EMessageDialogResult::No},
        {EMessageDialogType::YesNoCancel, IDCANCEL, EMessageDialogResult::Cancel},
        {EMessageDialogType::CancelRetryContinue, IDCANCEL, EMessageDialogResult::Cancel},
        {EMessageDialogType::CancelRetryContinue, IDTRYAGAIN, EMessageDialogResult::Retry},
        {EMessageDialogType::CancelRetryContinue, IDCONTINUE, EMessageDialogResult::Continue},
        // An OK box answers Cancel.
        {EMessageDialogType::Ok, IDOK, EMessageDialogResult::Cancel},
        {EMessageDialogType::Type(42), IDOK, EMessageDialogResult::Cancel},
    };
    for (const FCase& Case : Cases) {
        // Proves the pressed control was really on the box, so a right answer cannot come from a
        // click on a missing button.
        bool bHadButton = false;
        std::u16string Caption;
        GUser = [&](HWND Box) {
            bHadButton = GetDlgItem(Box, Case.Pressed) != nullptr;
            Caption = TextOf(Box);
            PressButton(Box, Case.Pressed);
        };
        EXPECT_EQ(Show(Case.Type), Case.Expected) << "type " << int(Case.Type) << " button " << Case.Pressed;
        EXPECT_TRUE(bHadButton) << "type " << int(Case.Type) << " button " << Case.Pressed;
        EXPECT_EQ(Caption, u"Saving");
    }
}

// GUser stays empty, so nobody answers: each box ends on its default button and logs its caption
// and message to stderr. The custom box without Cancel defaults to No, the one with Cancel to Yes.
TEST_F(MessageBoxTest, WithNoDisplayTheDefaultButtonAnswersAndTheMessageIsLogged) {
    struct FCase {
        EMessageDialogType::Type Type;
        EMessageDialogResult::Type Expected;
    };
    const FCase Cases[] = {
        {EMessageDialogType::Ok, EMessageDialogResult::Cancel},
        {EMessageDialogType::YesNo, EMessageDialogResult::Yes},
        {EMessageDialogType::OkCancel, EMessageDialogResult::Ok},
        {EMessageDialogType::YesNoCancel, EMessageDialogResult::Yes},
        // The second button, Try Again, is the default.
        {EMessageDialogType::CancelRetryContinue, EMessageDialogResult::Retry},
        {EMessageDialogType::YesNoYesAllNoAll, EMessageDialogResult::No},
        {EMessageDialogType::YesNoYesAllNoAllCancel, EMessageDialogResult::Yes},
    };
    for (const FCase& Case : Cases) {
        ::testing::internal::CaptureStderr();
        const EMessageDialogResult::Type Answer = Show(Case.Type);
        // Capture began just before Show, so Logged holds only this box's output.
        const std::string Logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Answer, Case.Expected) << "type " << int(Case.Type);
        EXPECT_NE(Logged.find("\"Saving\": Overwrite the file?"), std::string::npos) << Logged;
    }
}

// Ids as used here: 1004 is the message, 1002 Yes, 1001 No to All, 1000 Yes to All, 1009 Cancel.
// Worked layout: Cancel has 6 characters, so it is 6 * 8 + 14 = 62 wide and 16 + 8 = 24 tall; it
// ends 5 left of 632 at 627, spanning 565 to 627 and 186 to 210. No to All (9 characters, 86 wide)
// ends at 560 and starts at 474; Yes to All is 94 wide (375 to 469), No 30 (340 to 370), Yes 38
// (297 to 335).
TEST_F(MessageBoxTest, CustomDialogLaysOutItsButtonsRightToLeft) {
    std::u16string Caption, Message, YesText, CancelText;
    RECT Cancel{}, NoToAll{}, Yes{};
    // Starting at -1, with every bit set, makes the topmost checks fail if the hook never ran.
    LONG DialogExStyle = -1, TopChildExStyle = -1;
    GUser = [&](HWND Dialog) {
        Caption = TextOf(Dialog);
        Message = TextOf(GetDlgItem(Dialog, 1004));
        YesText = TextOf(GetDlgItem(Dialog, 1002));
        CancelText = TextOf(GetDlgItem(Dialog, 1009));
        GetWindowRect(GetDlgItem(Dialog, 1009), &Cancel);
        GetWindowRect(GetDlgItem(Dialog, 1001), &NoToAll);
        GetWindowRect(GetDlgItem(Dialog, 1002), &Yes);
        DialogExStyle = GetWindowLongW(Dialog, GWL_EXSTYLE);
        TopChildExStyle = GetWindowLongW(GetTopWindow(Dialog), GWL_EXSTYLE);
        PressButton(Dialog, 1000);
    };
    EXPECT_EQ(Show(EMessageDialogType::YesNoYesAllNoAllCancel), EMessageDialogResult::YesAll);
    EXPECT_EQ(Caption, u"Saving");
    EXPECT_EQ(Message, u"Overwrite the file?");
    EXPECT_EQ(YesText, u"Yes");
    EXPECT_EQ(CancelText, u"Cancel");
    // The client area is 640 by 220: from x = 632 leftwards, bottoms at 210; each button is its
    // text (8 by 16 per character) plus 14 by 8, with 5 between.
    EXPECT_EQ(Cancel.left, 565);
    EXPECT_EQ(Cancel.right, 627);
    EXPECT_EQ(Cancel.top, 186);
    EXPECT_EQ(Cancel.bottom, 210);
    EXPECT_EQ(NoToAll.left, 474);
    EXPECT_EQ(Yes.left, 297);
    EXPECT_EQ(Yes.right, 335);
    // In front while it took the keys, no longer kept above other programs.
    EXPECT_EQ(DialogExStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(TopChildExStyle & WS_EX_TOPMOST, 0);

    // Without Cancel nothing takes its room.
    GUser = [&](HWND Dialog) {
        // Checked inside the hook, which runs while Show waits: No to All now ends at 627, so it
        // starts at 627 - 86 = 541.
        GetWindowRect(GetDlgItem(Dialog, 1001), &NoToAll);
        EXPECT_EQ(GetDlgItem(Dialog, 1009), nullptr);
        PressButton(Dialog, 1001);
    };
    EXPECT_EQ(Show(EMessageDialogType::YesNoYesAllNoAll), EMessageDialogResult::NoAll);
    EXPECT_EQ(NoToAll.left, 541);
}

// Each case's user acts through clicks, keys or both; 1003 is No, and the other ids are as in the
// layout test.
TEST_F(MessageBoxTest, CustomDialogAnswersByButtonsAndKeys) {
    struct FCase {
        EMessageDialogType::Type Type;
        std::function<void(HWND)> User;
        EMessageDialogResult::Type Expected;
        const char* What;
    };
    const FCase Cases[] = {
        {EMessageDialogType::YesNoYesAllNoAll, [](HWND D) { PressButton(D, 1002); }, EMessageDialogResult::Yes, "Yes"},
        {EMessageDialogType::YesNoYesAllNoAll, [](HWND D) { PressButton(D, 1003); }, EMessageDialogResult::No, "No"},
        {EMessageDialogType::YesNoYesAllNoAll, [](HWND D) { PressButton(D, 1000); }, EMessageDialogResult::YesAll, "Yes to All"},
        {EMessageDialogType::YesNoYesAllNoAllCancel, [](HWND D) { PressButton(D, 1001); }, EMessageDialogResult::NoAll, "No to All"},
        {EMessageDialogType::YesNoYesAllNoAllCancel, [](HWND D) { PressButton(D, 1009); }, EMessageDialogResult::Cancel, "Cancel"},
        {EMessageDialogType::YesNoYesAllNoAllCancel, [](HWND) { TypeKey(VK_ESCAPE); }, EMessageDialogResult::Cancel, "Escape"},
        // The keys reach the dialog whatever has the focus.
        {EMessageDialogType::YesNoYesAllNoAllCancel, [](HWND) { TypeKey('N'); }, EMessageDialogResult::No, "N"},
        {EMessageDialogType::YesNoYesAllNoAll, [](HWND) { TypeKey('Y'); }, EMessageDialogResult::Yes, "Y"},
        // Without Cancel, Escape and a Cancel command do nothing: the next answer counts.
        {EMessageDialogType::YesNoYesAllNoAll,
         [](HWND D) {
             TypeKey(VK_ESCAPE);
             PressButton(D, 1009);
             PressButton(D, 1000);
         },
         EMessageDialogResult::YesAll, "Escape and Cancel without Cancel"},
        // Keys with modifiers are other hot keys.
        {EMessageDialogType::YesNoYesAllNoAll,
         [](HWND D) {
             // Shift goes down before Y and up only after it; the dialog stays open until the
             // posted No to All click, where a plain Y would have answered Yes.
             INPUT Shift[1] = {};
             Shift[0].type = INPUT_KEYBOARD;
             Shift[0].ki.wVk = 0x10;
             SendInput(1, Shift, sizeof(INPUT));
             TypeKey('Y');
             Shift[0].ki.dwFlags = KEYEVENTF_KEYUP;
             SendInput(1, Shift, sizeof(INPUT));
             PressButton(D, 1001);
         },
         EMessageDialogResult::NoAll, "Shift+Y"},
    };
    for (const FCase& Case : Cases) {
        GUser = Case.User;
        EXPECT_EQ(Show(Case.Type), Case.Expected) << Case.What;
    }
    // The dialog's keys go with it.
    GUser = nullptr;
    // Typed with no dialog up; the next box must not see it, so, unanswered, it ends on its
    // default No. Stderr is captured because that box logs its message.
    TypeKey('Y');
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Show(EMessageDialogType::YesNoYesAllNoAll), EMessageDialogResult::No);
    ::testing::internal::GetCapturedStderr();
}

// The box is asked only in an attended run, so that is asserted first. Without a title the caption
// is Message; the text is read from the box's top child window.
TEST_F(MessageBoxTest, AttendedRunsAskThroughTheBoxWithTheDefaultTitle) {
    ASSERT_FALSE(IsUnattended());
    std::u16string Caption;
    std::u16string Message;
    GUser = [&](HWND Box) {
        Caption = TextOf(Box);
        Message = TextOf(GetTopWindow(Box));
        PressButton(Box, IDNO);
    };
    EXPECT_EQ(ShowMessageDialog(EMessageDialogType::YesNoCancel, FText::FromString(FString(u"Quit now?"))),
              EMessageDialogResult::No);
    EXPECT_EQ(Caption, u"Message");
    EXPECT_EQ(Message, u"Quit now?");
    const FText Title = FText::FromString(FString(u"Leaving"));
    GUser = [&](HWND Box) {
        Caption = TextOf(Box);
        PressButton(Box, IDYES);
    };
    EXPECT_EQ(ShowMessageDialog(EMessageDialogType::YesNo, FText::FromString(FString(u"Sure?")), &Title),
              EMessageDialogResult::Yes);
    EXPECT_EQ(Caption, u"Leaving");
}

// The formatted text for code 2 is fetched first and the error is set last, right before the call;
// the box is captioned System Error and shows the code line, a blank line and that text.
TEST_F(MessageBoxTest, TheLastSystemErrorIsShownWithItsCodeAndText) {
    ASSERT_FALSE(IsUnattended());
    std::u16string Caption;
    std::u16string Message;
    GUser = [&](HWND Box) {
        Caption = TextOf(Box);
        Message = TextOf(GetTopWindow(Box));
        PressButton(Box, IDOK);
    };
    TCHAR SystemText[1024];
    FPlatformMisc::FormatSystemError(SystemText, 1024, ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_FILE_NOT_FOUND);
    ShowLastErrorDialog();
    EXPECT_EQ(Caption, u"System Error");
    EXPECT_EQ(Message, u"GetLastError : 2\n\n" + std::u16string(SystemText));
    // An empty system text would let the message check pass on the code line alone.
    EXPECT_GT(std::u16string(SystemText).size(), 0u);
}

// The threadsafe style re-runs the binary for the child, so GIsUnattended is set only there;
// unattended, the error is fatal, exiting with code 3 and printing the code line to stderr.
TEST(MessageBoxDeathTest, UnattendedTheLastSystemErrorIsAFatalError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            SetLastError(ERROR_ACCESS_DENIED);
            ShowLastErrorDialog();
        },
        ::testing::ExitedWithCode(3), "GetLastError : 5\n\n");
}

} // namespace MessageBoxTests

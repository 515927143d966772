// Message boxes and the custom Yes / No / Yes to All / No to All (/ Cancel) dialog.
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/MemoryOps.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/MessageDialog.h"

#include "Win32Dialogs.h"

namespace {
// Control identifiers of the custom dialog's templates.
constexpr WORD IdYesToAll = 1000;
constexpr WORD IdNoToAll = 1001;
constexpr WORD IdYes = 1002;
constexpr WORD IdNo = 1003;
constexpr WORD IdMessageText = 1004;
constexpr WORD IdCancel = 1009;
// Hot keys the open custom dialog holds.
constexpr int HotKeyYes = 100;
constexpr int HotKeyNo = 101;
constexpr int HotKeyCancel = 102;

// The custom dialog being shown; one at a time.
FString GCustomText;
FString GCustomCaption;
bool bCustomCancelAllowed = false;

// ---- The custom dialog's templates ----
// The executable carries no resources, so the two templates (101 without Cancel, 102 with it)
// are made in memory in the layout the dialog manager reads: the dialog header, then each
// control on a 4-byte boundary. Positions of the buttons do not matter: the dialog procedure
// lays them out.
class FDialogTemplateBuilder {
public:
    void Dialog(DWORD Style, short Width, short Height, WORD NumItems) {
        DLGTEMPLATE Header{};
        Header.style = Style;
        Header.cdit = NumItems;
        Header.cx = Width;
        Header.cy = Height;
        Append(&Header, sizeof(Header));
        AppendWord(0); // no menu
        AppendWord(0); // the standard dialog class
        AppendWord(0); // no caption: the procedure sets it
    }
    void Control(WORD ClassAtom, WORD Id, DWORD Style, short X, short Y, short Width, short Height, const TCHAR* Text) {
        while (Bytes.Num() % 4) Bytes.Add(0);
        DLGITEMTEMPLATE Item{};
        Item.style = Style | WS_CHILD | WS_VISIBLE;
        Item.x = X;
        Item.y = Y;
        Item.cx = Width;
        Item.cy = Height;
        Item.id = Id;
        Append(&Item, sizeof(Item));
        AppendWord(0xFFFF);
        AppendWord(ClassAtom);
        Append(Text, sizeof(TCHAR) * (FCString::Strlen(Text) + 1));
        AppendWord(0); // no creation data
    }
    // DWORD-aligned storage, as the dialog manager requires of a template.
    const DLGTEMPLATE* Get() {
        Aligned.SetNumZeroed((Bytes.Num() + 3) / 4);
        FMemoryOps::Memcpy(Aligned.GetData(), Bytes.GetData(), Bytes.Num());
        return reinterpret_cast<const DLGTEMPLATE*>(Aligned.GetData());
    }

private:
    void Append(const void* Data, int32 Count) {
        const uint8* const Source = static_cast<const uint8*>(Data);
        for (int32 Index = 0; Index < Count; ++Index) Bytes.Add(Source[Index]);
    }
    void AppendWord(WORD Value) { Append(&Value, sizeof(Value)); }

    TArray<uint8> Bytes;
    TArray<uint32> Aligned;
};

constexpr WORD ButtonAtom = 0x0080;
constexpr WORD StaticAtom = 0x0082;

// Without Cancel the default button is No, with it Yes: the answers an unattended run gives.
const DLGTEMPLATE* CustomDialogTemplate(bool bWithCancel, FDialogTemplateBuilder& Builder) {
    Builder.Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 320, 110, bWithCancel ? 6 : 5);
    Builder.Control(StaticAtom, IdMessageText, SS_LEFT, 7, 7, 306, 70, u"");
    Builder.Control(ButtonAtom, IdYes, bWithCancel ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 7, 89, 50, 14, u"Yes");
    Builder.Control(ButtonAtom, IdNo, bWithCancel ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, 62, 89, 50, 14, u"No");
    Builder.Control(ButtonAtom, IdYesToAll, BS_PUSHBUTTON, 117, 89, 50, 14, u"Yes to All");
    Builder.Control(ButtonAtom, IdNoToAll, BS_PUSHBUTTON, 172, 89, 50, 14, u"No to All");
    if (bWithCancel) Builder.Control(ButtonAtom, IdCancel, BS_PUSHBUTTON, 227, 89, 50, 14, u"Cancel");
    return Builder.Get();
}

// The buttons right to left, as the procedure lays them out.
struct FButtonText {
    WORD Id;
    const TCHAR* Key;
    const TCHAR* Source;
};
const FButtonText ButtonTexts[] = {
    {IdCancel, u"Cancel", u"Cancel"},       {IdNoToAll, u"NoToAll", u"No to All"}, {IdNo, u"No", u"No"},
    {IdYesToAll, u"YesToAll", u"Yes to All"}, {IdYes, u"Yes", u"Yes"},
};

void LayOutButtons(HWND Dialog) {
    RECT Client;
    GetClientRect(Dialog, &Client);
    LONG X = Client.right - 8;
    const LONG Bottom = Client.bottom - 10;
    HDC Screen = GetDC(nullptr);
    HDC Measure = CreateCompatibleDC(Screen);
    for (const FButtonText& Button : ButtonTexts) {
        HWND Control = GetDlgItem(Dialog, Button.Id);
        if (!Control) continue;
        // Localised once the configuration (and with it the localisation) is up.
        const FString Text = GConfig ? CreateLocalizedTextLiteral(Button.Source, u"VortanEd", Button.Key).ToString()
                                     : FString(Button.Source);
        SIZE Extent{0, 0};
        GetTextExtentPoint32W(Measure, *Text, Text.Len(), &Extent);
        const LONG Width = Extent.cx + 14;
        const LONG Height = Extent.cy + 8;
        X -= Width + 5;
        SetWindowPos(Control, nullptr, X, Bottom - Height, Width, Height, SWP_NOZORDER);
        SetWindowTextW(Control, *Text);
    }
    DeleteDC(Measure);
    ReleaseDC(nullptr, Screen);
}

INT_PTR CustomDialogProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM) {
    switch (Message) {
        case WM_INITDIALOG: {
            LayOutButtons(Dialog);
            SetDlgItemTextW(Dialog, IdMessageText, *GCustomText);
            SetWindowTextW(Dialog, *GCustomCaption);
            // In front of everything while it takes the keys, but not kept above other
            // programs afterwards.
            HWND TopChild = GetTopWindow(Dialog);
            SetWindowPos(TopChild, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(Dialog);
            SetWindowPos(Dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            RegisterHotKey(Dialog, HotKeyYes, 0, 'Y');
            RegisterHotKey(Dialog, HotKeyNo, 0, 'N');
            if (bCustomCancelAllowed) RegisterHotKey(Dialog, HotKeyCancel, 0, VK_ESCAPE);
            SetWindowPos(Dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(TopChild, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(WParam)) {
                case IdYesToAll: EndDialog(Dialog, EMessageDialogResult::YesAll); break;
                case IdNoToAll: EndDialog(Dialog, EMessageDialogResult::NoAll); break;
                case IdYes: EndDialog(Dialog, EMessageDialogResult::Yes); break;
                case IdNo: EndDialog(Dialog, EMessageDialogResult::No); break;
                case IdCancel:
                    if (bCustomCancelAllowed) EndDialog(Dialog, EMessageDialogResult::Cancel);
                    break;
                default: break;
            }
            return TRUE;
        case WM_HOTKEY:
            switch (int(WParam)) {
                case HotKeyYes: EndDialog(Dialog, EMessageDialogResult::Yes); break;
                case HotKeyNo: EndDialog(Dialog, EMessageDialogResult::No); break;
                case HotKeyCancel:
                    if (bCustomCancelAllowed) EndDialog(Dialog, EMessageDialogResult::Cancel);
                    break;
                default: break;
            }
            return TRUE;
        case WM_DESTROY:
            UnregisterHotKey(Dialog, HotKeyYes);
            UnregisterHotKey(Dialog, HotKeyNo);
            if (bCustomCancelAllowed) UnregisterHotKey(Dialog, HotKeyCancel);
            return TRUE;
        default: return FALSE;
    }
}

EMessageDialogResult::Type ShowCustomDialog(const TCHAR* Text, const TCHAR* Caption, bool bCancelAllowed) {
    GCustomText = Text ? Text : u"";
    GCustomCaption = Caption ? Caption : u"";
    bCustomCancelAllowed = bCancelAllowed;
    FDialogTemplateBuilder Builder;
    const INT_PTR Answer =
        DialogBoxIndirectParamW(nullptr, CustomDialogTemplate(bCancelAllowed, Builder), nullptr, &CustomDialogProc, 0);
    if (Answer < EMessageDialogResult::No || Answer > EMessageDialogResult::Cancel) {
        // The dialog could not run or nobody could answer it (-1): the default button's answer,
        // the one an unattended run gives, rather than a value that is no answer at all.
        return bCancelAllowed ? EMessageDialogResult::Yes : EMessageDialogResult::No;
    }
    return EMessageDialogResult::Type(int32(Answer));
}
} // namespace

EMessageDialogResult::Type FWindowsPlatformMisc::ShowMessageBox(EMessageDialogType::Type Type, const TCHAR* Text,
                                                               const TCHAR* Caption) {
    constexpr UINT Modal = MB_SYSTEMMODAL;
    switch (Type) {
        case EMessageDialogType::YesNo:
            return MessageBoxW(nullptr, Text, Caption, MB_YESNO | Modal) == IDYES ? EMessageDialogResult::Yes
                                                                                  : EMessageDialogResult::No;
        case EMessageDialogType::OkCancel:
            return MessageBoxW(nullptr, Text, Caption, MB_OKCANCEL | Modal) == IDOK ? EMessageDialogResult::Ok
                                                                                    : EMessageDialogResult::Cancel;
        case EMessageDialogType::YesNoCancel: {
            const int Answer = MessageBoxW(nullptr, Text, Caption, MB_YESNOCANCEL | MB_ICONQUESTION | Modal);
            return Answer == IDYES ? EMessageDialogResult::Yes
                                   : Answer == IDNO ? EMessageDialogResult::No : EMessageDialogResult::Cancel;
        }
        case EMessageDialogType::CancelRetryContinue: {
            const int Answer =
                MessageBoxW(nullptr, Text, Caption, MB_CANCELTRYCONTINUE | MB_ICONQUESTION | MB_DEFBUTTON2 | Modal);
            return Answer == IDCANCEL ? EMessageDialogResult::Cancel
                                      : Answer == IDTRYAGAIN ? EMessageDialogResult::Retry : EMessageDialogResult::Continue;
        }
        case EMessageDialogType::YesNoYesAllNoAll: return ShowCustomDialog(Text, Caption, false);
        case EMessageDialogType::YesNoYesAllNoAllCancel: return ShowCustomDialog(Text, Caption, true);
        default:
            MessageBoxW(nullptr, Text, Caption, MB_OK | Modal);
            return EMessageDialogResult::Cancel;
    }
}

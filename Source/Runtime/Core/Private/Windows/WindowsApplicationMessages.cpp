// The window procedure of the application's windows, the deferral of messages to the next tick
// and the translation of each message into a call of the message handler.
#include "Windows/WindowsApplication.h"

#include "HAL/ThreadingBase.h"
#include "Windows/WindowsTextInputMethodSystem.h"
#include "Windows/WindowsWindow.h"
#include "Windows/XInputInterface.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace WindowsApplicationMessagesLocal {
// The system's hit-test code of each window zone, indexed by EWindowZone.
const LRESULT GZoneHitTestCodes[] = {
    HTNOWHERE, HTTOPLEFT, HTTOP, HTTOPRIGHT, HTLEFT, HTCLIENT, HTRIGHT, HTBOTTOMLEFT,
    HTBOTTOM,  HTBOTTOMRIGHT, HTCAPTION, HTMINBUTTON, HTMAXBUTTON, HTCLOSE, HTSYSMENU,
};
// Ties the table's length to EWindowZone::SysMenu + 1; entry i is returned for zone value i, so
// the table's order must follow the enum's.
static_assert(sizeof(GZoneHitTestCodes) / sizeof(GZoneHitTestCodes[0]) == EWindowZone::SysMenu + 1, "one per zone");

// The text the system sends with WM_SETTINGCHANGE when a convertible changes mode.
bool IsConvertibleModeSetting(LPARAM lParam) {
    // WM_SETTINGCHANGE may carry no text, so null is no match; the terminator is compared too, so
    // a longer text with the same start fails where Expected ends.
    const TCHAR* Text = reinterpret_cast<const TCHAR*>(lParam);
    if (!Text) return false;
    const TCHAR* Expected = TEXT("ConvertibleVovirMode");
    for (int32 Index = 0;; ++Index) {
        if (Text[Index] != Expected[Index]) return false;
        if (Expected[Index] == 0) return true;
    }
}

// Sign-extends each 16-bit half, so positions left of or above the main screen come out negative:
// lParam 0x0010FFF6 gives low -10 and high 16.
int32 SignedLow(LPARAM Value) { return int32(int16(Value & 0xFFFF)); }
int32 SignedHigh(LPARAM Value) { return int32(int16((Value >> 16) & 0xFFFF)); }

// Halves round upward, as the size limits are stored.
LONG RoundLimit(float Value) { return LONG(std::floor(Value + 0.5f)); }
} // namespace WindowsApplicationMessagesLocal

LRESULT WindowProcedure(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam) {
    // Before the application exists, or once it is cleared, messages get only the system's default
    // handling.
    if (!WindowsApplication) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return LRESULT(WindowsApplication->ProcessMessage(hwnd, msg, wParam, lParam));
}

// Decides which messages count as user input, to be dropped when the handler refuses input.
// WM_INPUT_DEVICE_CHANGE through WM_CHAR includes WM_INPUT and the key messages; WM_MOUSEMOVE
// through WM_MOUSEHWHEEL covers buttons and wheels.
bool FWindowsApplication::IsInputMessage(uint32 msg) {
    switch (msg) {
        case WM_NCMOUSEMOVE:
        case WM_SYSCOMMAND: return true;
        default: break;
    }
    return (msg >= 0xA4 && msg <= 0xA9) || (msg >= 0xAB && msg <= 0xAD) || (msg >= WM_INPUT_DEVICE_CHANGE && msg <= WM_CHAR) ||
           (msg >= WM_SYSKEYDOWN && msg <= WM_SYSCHAR) || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEHWHEEL) ||
           (msg >= 0x2A0 && msg <= 0x2A3);
}

// The first processor that reports the message handled supplies the result and the rest are not
// asked; if none does, the system's default handling answers.
int32 FWindowsApplication::OfferToProcessors(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam) {
    int32 Result = 0;
    // A copy: a processor may add or remove processors while it runs.
    const TArray<IWindowsMessageProcessor*> Processors = MessageProcessors;
    for (IWindowsMessageProcessor* Processor : Processors) {
        if (Processor->ProcessMessage(hwnd, msg, wParam, lParam, Result)) return Result;
    }
    return int32(DefWindowProcW(hwnd, msg, wParam, lParam));
}

int32 FWindowsApplication::ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam) {
    using namespace WindowsApplicationMessagesLocal;
    // Only windows in Windows are handled; any other handle, including one not yet added, gets
    // default handling.
    TSharedPtr<FWindowsWindow> CurrentNativeEventWindow;
    for (const TSharedRef<FWindowsWindow>& Window : Windows) {
        if (Window->GetHWnd() == hwnd) {
            CurrentNativeEventWindow = Window;
            break;
        }
    }
    if (!CurrentNativeEventWindow.IsValid()) return int32(DefWindowProcW(hwnd, msg, wParam, lParam));
    const TSharedRef<FWindowsWindow> Window = CurrentNativeEventWindow.ToSharedRef();
    const FGenericWindowDefinition& Definition = Window->GetDefinition();
    auto Default = [&] { return int32(DefWindowProcW(hwnd, msg, wParam, lParam)); };

    // Each case handles the message here, passes it to DeferMessage, which processes it at once or
    // queues it, or leaves it to default handling; 0 after a deferral tells the system it was
    // handled.
    switch (msg) {
        case WM_CREATE: return 0;
        // Queued messages hold the window only weakly, so once it leaves the list and has no other
        // owner they are dropped.
        case WM_DESTROY: Windows.Remove(Window); return 0;
        case WM_MOVE: {
            const int32 X = SignedLow(lParam), Y = SignedHigh(lParam);
            // Where the system parks a minimised window; not a move the UI should follow.
            if (X == -32000 && Y == -32000) return Default();
            MessageHandler->OnMovedWindow(Window, X, Y);
            return 0;
        }
        // Deferred and answered with 0, so the system's default action never runs: WM_CLOSE, for
        // one, does not destroy the window, and OnWindowClose decides.
        case WM_SIZE:
        case WM_CLOSE:
        case WM_SETCURSOR:
        case WM_INPUTLANGCHANGEREQUEST:
        case WM_INPUTLANGCHANGE:
        case WM_NCMOUSEMOVE:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYUP:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_SETCONTEXT:
        case WM_IME_NOTIFY:
        case WM_IME_CHAR:
        case WM_IME_REQUEST:
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return 0;
        // Deferred, and default handling also runs, so the system still activates, shows and sizes
        // the window itself.
        case WM_ACTIVATE:
        case WM_SHOWWINDOW:
        case WM_SIZING:
        case WM_DWMCOMPOSITIONCHANGED:
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        case WM_PAINT:
            // During the system's modal size or move loop the main loop is not running, so the
            // window is painted from here, and only on the game thread.
            if (bInModalSizeLoop && IsOnGameThread()) MessageHandler->OnPaint(Window);
            return Default();
        // Nonzero tells the system the background is erased, so it paints none; the class has no
        // brush either.
        case WM_ERASEBKGND: return 1;
        case WM_SETTINGCHANGE:
            if (IsConvertibleModeSetting(lParam)) DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        case WM_ACTIVATEAPP:
            // Clearing the flag stops WM_PAINT from painting through the handler once the
            // application's activation changes.
            bInModalSizeLoop = false;
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        case WM_GETMINMAXINFO: {
            // lParam points at the limits the system filled. An unset limit keeps the system's
            // value and a set one is rounded: MinWidth 99.5 gives 100, while an unset MinWidth
            // over a system minimum of 136 keeps 136.
            MINMAXINFO* MinMaxInfo = reinterpret_cast<MINMAXINFO*>(lParam);
            const FWindowSizeLimits Limits = MessageHandler->GetSizeLimitsForWindow(Window);
            MinMaxInfo->ptMinTrackSize.x = RoundLimit(Limits.MinWidth.Get(float(MinMaxInfo->ptMinTrackSize.x)));
            MinMaxInfo->ptMinTrackSize.y = RoundLimit(Limits.MinHeight.Get(float(MinMaxInfo->ptMinTrackSize.y)));
            MinMaxInfo->ptMaxTrackSize.x = RoundLimit(Limits.MaxWidth.Get(float(MinMaxInfo->ptMaxTrackSize.x)));
            MinMaxInfo->ptMaxTrackSize.y = RoundLimit(Limits.MaxHeight.Get(float(MinMaxInfo->ptMaxTrackSize.y)));
            return 0;
        }
        case WM_DISPLAYCHANGE: {
            FDisplayMetrics Metrics;
            FDisplayMetrics::Query(Metrics);
            // Listeners get freshly queried metrics; InitialDisplayMetrics stays as it was at
            // start.
            OnDisplayMetricsChangedEvent.Broadcast(Metrics);
            return Default();
        }
        case WM_NCCALCSIZE:
            // With wParam set, 0 makes the client area the whole window, so a window without a
            // system border has no system frame.
            if (wParam && !Definition.HasOSWindowBorder) return 0;
            return Default();
        case WM_NCHITTEST: {
            if (Definition.HasOSWindowBorder || !Definition.IsRegularWindow) return Default();
            RECT WindowRect;
            GetWindowRect(hwnd, &WindowRect);
            // lParam holds screen coordinates, and subtracting the window's corner makes them
            // window-local: a cursor at (1210, 305) in a window at (1200, 300) gives (10, 5). When
            // the handler refuses input, the whole window stays client area.
            const int32 LocalX = SignedLow(lParam) - WindowRect.left;
            const int32 LocalY = SignedHigh(lParam) - WindowRect.top;
            EWindowZone::Type Zone = EWindowZone::ClientArea;
            if (MessageHandler->ShouldProcessUserInput(CurrentNativeEventWindow)) {
                Zone = MessageHandler->GetWindowZoneAtPoint(Window, LocalX, LocalY);
            }
            // A zone outside the table would index past it; such an answer means no zone.
            if (Zone < EWindowZone::NotInWindow || Zone > EWindowZone::SysMenu) Zone = EWindowZone::NotInWindow;
            return int32(GZoneHitTestCodes[Zone]);
        }
        case WM_NCPAINT:
            if (Definition.HasOSWindowBorder) return Default();
            return 0;
        case WM_NCACTIVATE:
            if (Definition.HasOSWindowBorder) return Default();
            // 1 lets the activation change go ahead while the system draws no frame.
            return 1;
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            // Clicks on the caption and its buttons ask the handler first, and false answers 1 so
            // the system never sees the click; clicks on borders go straight to default handling,
            // so resizing still works.
            switch (wParam) {
                case HTCAPTION:
                case HTMINBUTTON:
                case HTMAXBUTTON:
                case HTCLOSE:
                    if (!MessageHandler->OnWindowAction(Window, EWindowAction::ClickedNonClientArea)) return 1;
                    return Default();
                default: return Default();
            }
        case WM_INPUT: {
            UINT Size = 0;
            // The first call, with no buffer, gives the packet's size; the second must fill
            // exactly that size, and a packet smaller than a header plus a RAWMOUSE is never
            // copied.
            GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, nullptr, &Size, sizeof(RAWINPUTHEADER));
            if (Size == 0) return Default();
            TArray<uint8> Buffer;
            Buffer.SetNumZeroed(int32(Size));
            if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, Buffer.GetData(), &Size,
                                sizeof(RAWINPUTHEADER)) != Size ||
                Size < sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE)) {
                return Default();
            }
            RAWINPUT Raw;
            std::memcpy(&Raw, Buffer.GetData(), sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE));
            if (Raw.header.dwType != RIM_TYPEMOUSE) return Default();
            // Absolute positions are passed as a flag with zero deltas, while relative moves carry
            // lLastX and lLastY; the message is answered with 1 and skips default handling.
            if (Raw.data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) {
                DeferMessage(CurrentNativeEventWindow, hwnd, WM_DEFERRED_RAW_INPUT, wParam, lParam, 0, 0, MOUSE_MOVE_ABSOLUTE);
            } else {
                DeferMessage(CurrentNativeEventWindow, hwnd, WM_DEFERRED_RAW_INPUT, wParam, lParam, Raw.data.mouse.lLastX,
                             Raw.data.mouse.lLastY, 0);
            }
            return 1;
        }
        case WM_SYSKEYDOWN:
            // Alt+F4 and Alt+Space go only to default handling, so the system closes the window or
            // opens its menu; other system keys are deferred and default-handled too.
            if (wParam == VK_F4 || wParam == VK_SPACE) return Default();
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        case WM_SYSCHAR:
            // Bit 29 is set while Alt is held; only Alt+Space reaches default handling, and other
            // system characters are swallowed.
            if ((lParam & (LPARAM(1) << 29)) && wParam == VK_SPACE) return Default();
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE:
                    if (!MessageHandler->OnWindowAction(Window, EWindowAction::Maximize)) return 1;
                    return Default();
                case SC_RESTORE:
                    if (IsIconic(hwnd)) {
                        ShowWindow(hwnd, SW_RESTORE);
                        return 0;
                    }
                    if (!MessageHandler->OnWindowAction(Window, EWindowAction::Restore)) return 1;
                    return Default();
                default:
                    // msg here is always WM_SYSCOMMAND, which IsInputMessage counts as input, so
                    // the test reduces to whether the handler accepts input; if not, 0 drops the
                    // command.
                    if (MessageHandler->ShouldProcessUserInput(CurrentNativeEventWindow) && IsInputMessage(msg)) {
                        return Default();
                    }
                    return 0;
            }
        case WM_DEVICECHANGE:
            XInput->SetNeedsControllerStateUpdate();
            QueryConnectedMice();
            return OfferToProcessors(hwnd, msg, wParam, lParam);
        case WM_ENTERSIZEMOVE:
            bInModalSizeLoop = true;
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        case WM_EXITSIZEMOVE:
            bInModalSizeLoop = false;
            DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
            return Default();
        default:
            // This range covers moves, button messages and WM_MOUSEWHEEL; WM_MOUSEHWHEEL lies past
            // it and goes to the processors.
            if (msg >= WM_MOUSEMOVE && msg <= WM_XBUTTONDBLCLK) {
                DeferMessage(CurrentNativeEventWindow, hwnd, msg, wParam, lParam);
                return 0;
            }
            return OfferToProcessors(hwnd, msg, wParam, lParam);
    }
}

// Queues only while messages are pumped outside the main loop and the console variable allows
// deferral; otherwise ProcessDeferredMessage runs before this call returns.
void FWindowsApplication::DeferMessage(TSharedPtr<FWindowsWindow>& NativeWindow, HWND InHWnd, uint32 InMessage,
                                       WPARAM InWParam, LPARAM InLParam, int32 MouseX, int32 MouseY,
                                       uint32 RawInputFlags) {
    FDeferredWindowsMessage Message;
    Message.NativeWindow = NativeWindow;
    Message.hWND = InHWnd;
    Message.Message = InMessage;
    Message.wParam = InWParam;
    Message.lParam = InLParam;
    Message.X = MouseX;
    Message.Y = MouseY;
    Message.RawInputFlags = RawInputFlags;
    if (bPumpingMessagesOutsideMainLoop && bAllowedToDeferMessageProcessing) {
        DeferredMessages.Add(Message);
    } else {
        ProcessDeferredMessage(Message);
    }
}

int32 FWindowsApplication::ProcessKeyMessage(const TSharedRef<FWindowsWindow>&, uint32 Message, WPARAM wParam,
                                             LPARAM lParam) {
    // Key-down and system-key-down are downs; every other message passed here is treated as an up.
    const bool bDown = Message == WM_KEYDOWN || Message == WM_SYSKEYDOWN;
    int32 ActualKey = int32(wParam);
    bool bIsModifier = true;
    // Generic modifier codes become left or right ones: Shift by its scan code, Ctrl and Alt by
    // bit 24, which is set for the right key. A right Ctrl press arrives as VK_CONTROL with bit 24
    // set and is reported as VK_RCONTROL.
    switch (wParam) {
        case VK_SHIFT: ActualKey = int32(MapVirtualKeyW(UINT((lParam >> 16) & 0xFF), MAPVK_VSC_TO_VK_EX)); break;
        case VK_CONTROL: ActualKey = (lParam & (LPARAM(1) << 24)) ? VK_RCONTROL : VK_LCONTROL; break;
        case VK_MENU: ActualKey = (lParam & (LPARAM(1) << 24)) ? VK_RMENU : VK_LMENU; break;
        default: bIsModifier = false; break;
    }
    // The unshifted character of the key, or 0 for a key without one.
    const uint32 CharCode = MapVirtualKeyW(UINT(wParam), MAPVK_VK_TO_CHAR);
    if (bDown) {
        // Bit 30 is set when the key was already down, that is, on an auto-repeat.
        bool bIsRepeat = (lParam & (LPARAM(1) << 30)) != 0;
        if (bIsModifier) {
            // The system's previous-state bit is unreliable for modifiers; the held list decides.
            bIsRepeat = PressedModifierKeys.Contains(ActualKey);
            // On the first left Shift down the key is not in the list, so it is added and is no
            // repeat; further downs while it is held are repeats until the up removes it.
            if (!bIsRepeat) PressedModifierKeys.Add(ActualKey);
        }
        MessageHandler->OnKeyDown(ActualKey, CharCode, bIsRepeat);
    } else {
        if (bIsModifier) PressedModifierKeys.Remove(ActualKey);
        MessageHandler->OnKeyUp(ActualKey, CharCode, false);
    }
    return 0;
}

void FWindowsApplication::ProcessDeferredMessage(const FDeferredWindowsMessage& DeferredMessage) {
    using namespace WindowsApplicationMessagesLocal;
    // A message is dropped when no window is left, when its window is gone, or when it is input
    // and the handler refuses input.
    if (Windows.Num() == 0) return;
    const TSharedPtr<FWindowsWindow> NativeWindow = DeferredMessage.NativeWindow.Pin();
    if (!NativeWindow.IsValid()) return;
    const TSharedRef<FWindowsWindow> Window = NativeWindow.ToSharedRef();
    const TSharedPtr<FGenericWindow> GenericWindow = NativeWindow;
    const HWND hwnd = DeferredMessage.hWND;
    const uint32 msg = DeferredMessage.Message;
    const WPARAM wParam = DeferredMessage.wParam;
    const LPARAM lParam = DeferredMessage.lParam;

    if (!MessageHandler->ShouldProcessUserInput(GenericWindow) && IsInputMessage(msg)) return;

    // Used only for button messages; for the X-button messages the high word of wParam names the
    // button, XBUTTON1 giving Thumb01 and any other Thumb02.
    auto Button = [](uint32 Message, WPARAM W) {
        switch (Message) {
            case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return EMouseButtons::Left;
            case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return EMouseButtons::Middle;
            case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return EMouseButtons::Right;
            default: return (W & (WPARAM(XBUTTON1) << 16)) ? EMouseButtons::Thumb01 : EMouseButtons::Thumb02;
        }
    };

    switch (msg) {
        case WM_SIZE: {
            const int32 Width = SignedLow(lParam), Height = SignedHigh(lParam);
            const FGenericWindowDefinition& Definition = Window->GetDefinition();
            // Borderless regular windows get a region of the new size; after SetWindowRgn
            // succeeds, the system owns the region handle.
            if (Definition.IsRegularWindow && !Definition.HasOSWindowBorder) {
                Window->SetRegionSize(Width, Height);
                SetWindowRgn(hwnd, Window->MakeWindowRegionObject(), FALSE);
            }
            MessageHandler->OnSizeChanged(Window, Width, Height, wParam == SIZE_MINIMIZED);
            break;
        }
        case WM_ACTIVATE: {
            EWindowActivation::Type Kind = EWindowActivation::Deactivate;
            if (LOWORD(wParam) & WA_ACTIVE) Kind = EWindowActivation::Activate;
            else if (LOWORD(wParam) & WA_CLICKACTIVE) Kind = EWindowActivation::ActivateByMouse;
            MessageHandler->OnWindowActivationChanged(Window, Kind);
            break;
        }
        case WM_CLOSE: MessageHandler->OnWindowClose(Window); break;
        case WM_SHOWWINDOW:
            // The placement saved when the parent is minimised is put back when the parent opens
            // again.
            if (lParam == SW_PARENTCLOSING) {
                GetWindowPlacement(hwnd, &Window->GetPreParentMinimizedWindowPlacement());
            } else if (lParam == SW_PARENTOPENING) {
                SetWindowPlacement(hwnd, &Window->GetPreParentMinimizedWindowPlacement());
            }
            break;
        case WM_SETTINGCHANGE:
            // Only the convertible-mode notice is ever queued; its text may be gone by now, so it
            // is not read again.
            MessageHandler->OnConvertibleModeChanged();
            break;
        case WM_ACTIVATEAPP: MessageHandler->OnApplicationActivationChanged(wParam != 0); break;
        case WM_SETCURSOR: MessageHandler->OnCursorSet(); break;
        case WM_INPUTLANGCHANGEREQUEST:
        case WM_INPUTLANGCHANGE:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_SETCONTEXT:
        case WM_IME_NOTIFY:
        case WM_IME_CHAR:
        case WM_IME_REQUEST:
            if (TextInputMethodSystem.IsValid()) TextInputMethodSystem->ProcessMessage(hwnd, msg, wParam, lParam);
            break;
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            // In high-precision mode ordinary moves are ignored, and WM_INPUT's deltas take their
            // place.
            if (!bUsingHighPrecisionMouseInput) MessageHandler->OnMouseMove();
            break;
        case WM_DEFERRED_RAW_INPUT:
            // Absolute raw input carries no deltas, so it is reported as an ordinary move.
            if (DeferredMessage.RawInputFlags == MOUSE_MOVE_ABSOLUTE) MessageHandler->OnMouseMove();
            else MessageHandler->OnRawMouseMove(DeferredMessage.X, DeferredMessage.Y);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: ProcessKeyMessage(Window, msg, wParam, lParam); break;
        case WM_CHAR: MessageHandler->OnKeyChar(TCHAR(wParam & 0xFFFF), (lParam & (LPARAM(1) << 30)) != 0); break;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_XBUTTONDOWN: MessageHandler->OnMouseDown(GenericWindow, Button(msg, wParam)); break;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP:
        case WM_XBUTTONUP: MessageHandler->OnMouseUp(Button(msg, wParam)); break;
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK: MessageHandler->OnMouseDoubleClick(GenericWindow, Button(msg, wParam)); break;
        case WM_MOUSEWHEEL:
            // The high word is a signed wheel delta in steps of 120 per notch: 240 gives 2.0 and
            // -120 gives -1.0.
            MessageHandler->OnMouseWheel(float(int16((wParam >> 16) & 0xFFFF)) * (1.0f / 120.0f));
            break;
        case WM_SIZING: MessageHandler->OnResizingWindow(Window); break;
        case WM_ENTERSIZEMOVE: MessageHandler->OnBeginReshaping(Window); break;
        case WM_EXITSIZEMOVE: MessageHandler->OnFinishedReshaping(Window); break;
        case WM_DWMCOMPOSITIONCHANGED: GetWindowTransparencySupport(); break;
        default: break;
    }
}

void FWindowsApplication::ProcessDeferredEvents(const float) {
    // Messages deferred while these are handled wait for the next tick.
    TArray<FDeferredWindowsMessage> Messages = std::move(DeferredMessages);
    DeferredMessages.Empty();
    for (const FDeferredWindowsMessage& Message : Messages) ProcessDeferredMessage(Message);

    // A shift release can be lost (both shifts held, one let go); the key state tells.
    const int32 ShiftKeys[] = {VK_LSHIFT, VK_RSHIFT};
    // Example: both shifts are held and the right one is let go with no up message; GetKeyState
    // shows VK_RSHIFT up, so it leaves the list and OnKeyUp(VK_RSHIFT, 0, false) is sent.
    for (int32 Key : ShiftKeys) {
        if (PressedModifierKeys.Contains(Key) && !(GetKeyState(Key) & 0x8000)) {
            PressedModifierKeys.Remove(Key);
            MessageHandler->OnKeyUp(Key, 0, false);
        }
    }

    // Swapped out under DragDropLock and delivered after the lock is released, so handler calls
    // run without holding it and DeferDragDropOperation can add more meanwhile.
    TArray<FDeferredDragDropOperation> Operations;
    {
        FScopeLock Lock(&DragDropLock);
        Operations = std::move(DeferredDragDropOperations);
        DeferredDragDropOperations.Empty();
    }
    for (const FDeferredDragDropOperation& Operation : Operations) ProcessDeferredDragDropOperation(Operation);
}

void FWindowsApplication::DeferDragDropOperation(const FDeferredDragDropOperation& Operation) {
    FScopeLock Lock(&DragDropLock);
    DeferredDragDropOperations.Add(Operation);
}

void FWindowsApplication::ProcessDeferredDragDropOperation(const FDeferredDragDropOperation& Operation) {
    DeliverDragDropOperation(Operation.Action, Operation.HWnd, Operation.OLEData);
}

int32 FWindowsApplication::DeliverDragDropOperation(EDragDropOLEAction::Type Action, HWND HWnd,
                                                     const FDragDropOLEData& OLEData) {
    TSharedPtr<FWindowsWindow> Target;
    for (const TSharedRef<FWindowsWindow>& Window : Windows) {
        if (Window->GetHWnd() == HWnd) {
            Target = Window;
            break;
        }
    }
    if (!Target.IsValid()) return 0;
    const TSharedRef<FWindowsWindow> Window = Target.ToSharedRef();
    switch (Action) {
        case EDragDropOLEAction::DragEnter:
            if (OLEData.Type == 1) return MessageHandler->OnDragEnterText(Window, OLEData.OLEText);
            if (OLEData.Type == 2) return MessageHandler->OnDragEnterFiles(Window, OLEData.OLEFiles);
            return -1;
        case EDragDropOLEAction::DragOver: return MessageHandler->OnDragOver(Target);
        case EDragDropOLEAction::DragLeave: MessageHandler->OnDragLeave(Target); return 0;
        case EDragDropOLEAction::Drop: return MessageHandler->OnDragDrop(Target);
        default: return 0;
    }
}

// Window classes, plain top-level windows over SDL2, their thread queues and their painting.
#include "Win32SplashWindow.h"

#include "Win32ErrorMapping.h"
#include "Win32SplashWindowQueue.h"
#include "Win32Text.h"
#include "Win32TextRaster.h"
#include "Win32Threads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410
#endif
#ifndef ERROR_CLASS_DOES_NOT_EXIST
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#endif

namespace Win32StandIn {
namespace {

struct FPlainWindow {
    HWND Handle = nullptr;
    std::u16string ClassKey;
    std::u16string Name;
    WNDPROC Procedure = nullptr;
    DWORD OwnerThread = 0;
    bool bVisible = false;
    bool bNeedsPaint = false;
    bool bMessageOnly = false;
    BYTE Alpha = 255;
    int Width = 0;
    int Height = 0;
    SDL_Window* SdlWindow = nullptr;
    // 0x00RRGGBB, rows top-down.
    std::vector<std::uint32_t> Pixels;
    std::vector<FWin32TextDraw> TextDraws;
};

struct FWindowClass {
    WNDCLASSW Class;
    std::u16string Name;
    int Windows = 0;
};

enum class EGdiKind { Brush, Font, Bitmap, Icon };

struct FGdiObject {
    EGdiKind Kind;
    bool bStock = false;
    LOGFONTW Font{};
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Bits;
};

struct FPaintContext {
    HWND Window;
    FGdiObject* Font;
    UINT Align = TA_LEFT | TA_TOP;
    int BkMode = OPAQUE;
    COLORREF TextColour = 0;
};

struct FPostedPlainMessage {
    MSG Msg;
};

struct FState {
    std::mutex Mutex;
    std::map<std::u16string, FWindowClass> Classes;
    std::map<HWND, std::unique_ptr<FPlainWindow>> Windows;
    std::map<DWORD, std::deque<MSG>> Queues;
    std::map<HDC, std::unique_ptr<FPaintContext>> Contexts;
};

FState& State() {
    static FState* Instance = new FState();
    return *Instance;
}

FGdiObject* StockObject(int Index) {
    static FGdiObject* Objects[32] = {};
    static std::once_flag Once;
    std::call_once(Once, [] {
        for (int Brush : {WHITE_BRUSH, BLACK_BRUSH}) Objects[Brush] = new FGdiObject{EGdiKind::Brush, true};
        FGdiObject* Font = new FGdiObject{EGdiKind::Font, true};
        Font->Font.lfHeight = -11;
        Font->Font.lfWeight = FW_NORMAL;
        const std::u16string Face = u"Tahoma";
        std::copy(Face.begin(), Face.end(), Font->Font.lfFaceName);
        Objects[DEFAULT_GUI_FONT] = Font;
    });
    return Index >= 0 && Index < 32 ? Objects[Index] : nullptr;
}

FGdiObject* SystemIcon() {
    static FGdiObject* Icon = new FGdiObject{EGdiKind::Icon, true};
    return Icon;
}

// Objects made by the functions below are heap records; the handle is the record's address.
std::mutex GGdiMutex;
std::map<void*, std::unique_ptr<FGdiObject>>& GdiObjects() {
    static auto* Objects = new std::map<void*, std::unique_ptr<FGdiObject>>();
    return *Objects;
}

FGdiObject* FindGdiObject(HGDIOBJ Handle) {
    for (int Index = 0; Index < 32; ++Index) {
        if (Handle && StockObject(Index) == Handle) return StockObject(Index);
    }
    if (Handle && Handle == SystemIcon()) return SystemIcon();
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    auto Found = GdiObjects().find(Handle);
    return Found != GdiObjects().end() ? Found->second.get() : nullptr;
}

HGDIOBJ AddGdiObject(std::unique_ptr<FGdiObject> Object) {
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    HGDIOBJ Handle = Object.get();
    GdiObjects()[Handle] = std::move(Object);
    return Handle;
}

FPlainWindow* FindWindowLocked(HWND Window) {
    auto Found = State().Windows.find(Window);
    return Found != State().Windows.end() ? Found->second.get() : nullptr;
}

// SDL's video is started on first need and kept for the process: stopping it unloads the
// video driver's libraries, which keep allocations of their own.
bool StartVideo() {
    static std::mutex VideoMutex;
    static bool bVideoStarted = false;
    std::lock_guard<std::mutex> Lock(VideoMutex);
    if (!bVideoStarted) {
        // These windows are painted in software: a window surface needs no renderer of the
        // graphics driver behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        bVideoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return bVideoStarted;
}

// The drivers without windows on a screen keep the opacity only. Asking them would record an
// error in SDL's per-thread state, which SDL never frees for threads it did not make.
bool DriverHasWindowOpacity() {
    const char* Driver = SDL_GetCurrentVideoDriver();
    return Driver && std::strcmp(Driver, "offscreen") != 0 && std::strcmp(Driver, "dummy") != 0;
}

void PresentWindow(FPlainWindow& Window) {
    if (!Window.SdlWindow || Window.Pixels.empty()) return;
    SDL_Surface* Surface = SDL_GetWindowSurface(Window.SdlWindow);
    if (!Surface) return;
    const int Width = std::min(Window.Width, Surface->w);
    const int Height = std::min(Window.Height, Surface->h);
    SDL_ConvertPixels(Width, Height, SDL_PIXELFORMAT_ARGB8888, Window.Pixels.data(), Window.Width * 4,
                      Surface->format->format, Surface->pixels, Surface->pitch);
    SDL_UpdateWindowSurface(Window.SdlWindow);
}

FPaintContext* FindContext(HDC Context) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    auto Found = State().Contexts.find(Context);
    return Found != State().Contexts.end() ? Found->second.get() : nullptr;
}

} // namespace

bool PostToPlainWindow(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record) return false;
    MSG Msg{};
    Msg.hwnd = Window;
    Msg.message = Message;
    Msg.wParam = WParam;
    Msg.lParam = LParam;
    S.Queues[Record->OwnerThread].push_back(Msg);
    return true;
}

bool PeekPlainWindowMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax, bool bRemove, bool bPaint) {
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    const DWORD Thread = GetCurrentThreadId();
    auto InFilter = [&](UINT Message) {
        return (FilterMin == 0 && FilterMax == 0) || (FilterMin <= Message && Message <= FilterMax);
    };
    if (bPaint) {
        if (!InFilter(WM_PAINT)) return false;
        for (auto& [Handle, Record] : S.Windows) {
            if (Record->OwnerThread == Thread && Record->bVisible && Record->bNeedsPaint && (!Window || Window == Handle)) {
                *Msg = MSG{};
                Msg->hwnd = Handle;
                Msg->message = WM_PAINT;
                return true;
            }
        }
        return false;
    }
    auto Queue = S.Queues.find(Thread);
    if (Queue == S.Queues.end()) return false;
    for (auto It = Queue->second.begin(); It != Queue->second.end(); ++It) {
        if ((Window && It->hwnd != Window) || !InFilter(It->message)) continue;
        *Msg = *It;
        if (bRemove) Queue->second.erase(It);
        return true;
    }
    return false;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

ATOM RegisterClassW(const WNDCLASSW* WindowClass) {
    if (!WindowClass || !WindowClass->lpszClassName || !WindowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    const std::u16string Key = FoldCase(WindowClass->lpszClassName);
    if (Key == u"static" || S.Classes.count(Key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    FWindowClass& Class = S.Classes[Key];
    Class.Class = *WindowClass;
    Class.Name = WindowClass->lpszClassName;
    Class.Class.lpszClassName = Class.Name.c_str();
    Class.Class.lpszMenuName = nullptr;
    return ATOM(0xC000 + S.Classes.size());
}

BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE) {
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    auto Found = ClassName ? S.Classes.find(FoldCase(ClassName)) : S.Classes.end();
    if (Found == S.Classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (Found->second.Windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    S.Classes.erase(Found);
    return TRUE;
}

HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD, int X, int Y, int Width, int Height,
                     HWND Parent, HMENU, HINSTANCE, LPVOID) {
    if (!ClassName || (Parent && Parent != HWND_MESSAGE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Record = std::make_unique<FPlainWindow>();
    Record->ClassKey = FoldCase(ClassName);
    Record->Name = WindowName ? WindowName : u"";
    Record->OwnerThread = GetCurrentThreadId();
    Record->bMessageOnly = Parent == HWND_MESSAGE;
    Record->Width = std::max(Width, 0);
    Record->Height = std::max(Height, 0);
    {
        FState& S = State();
        std::lock_guard<std::mutex> Lock(S.Mutex);
        if (Record->ClassKey != u"static") {
            auto Class = S.Classes.find(Record->ClassKey);
            if (Class == S.Classes.end()) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            Record->Procedure = Class->second.Class.lpfnWndProc;
        }
    }
    if (!Record->bMessageOnly) {
        if (!StartVideo()) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        if (ExStyle & WS_EX_TOOLWINDOW) Flags |= SDL_WINDOW_SKIP_TASKBAR;
        const std::string Title = Utf8FromWide(Record->Name.c_str());
        Record->SdlWindow = SDL_CreateWindow(Title.c_str(), X, Y, std::max(Record->Width, 1), std::max(Record->Height, 1),
                                             Flags);
        if (!Record->SdlWindow) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        Record->Pixels.assign(std::size_t(Record->Width) * std::size_t(Record->Height), 0x00FFFFFFu);
    }
    const HWND Handle = reinterpret_cast<HWND>(Record.get());
    Record->Handle = Handle;
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    if (Record->ClassKey != u"static") ++S.Classes[Record->ClassKey].Windows;
    S.Windows[Handle] = std::move(Record);
    return Handle;
}

BOOL DestroyWindow(HWND Window) {
    WNDPROC Procedure = nullptr;
    {
        std::lock_guard<std::mutex> Lock(State().Mutex);
        FPlainWindow* Record = FindWindowLocked(Window);
        if (!Record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Procedure = Record->Procedure;
    }
    if (Procedure) Procedure(Window, WM_DESTROY, 0, 0);
    std::unique_ptr<FPlainWindow> Removed;
    {
        FState& S = State();
        std::lock_guard<std::mutex> Lock(S.Mutex);
        auto Found = S.Windows.find(Window);
        if (Found == S.Windows.end()) return TRUE;
        Removed = std::move(Found->second);
        S.Windows.erase(Found);
        if (Removed->ClassKey != u"static") --S.Classes[Removed->ClassKey].Windows;
        for (auto& [Thread, Queue] : S.Queues) {
            Queue.erase(std::remove_if(Queue.begin(), Queue.end(), [Window](const MSG& Msg) { return Msg.hwnd == Window; }),
                        Queue.end());
        }
    }
    if (Removed->SdlWindow) SDL_DestroyWindow(Removed->SdlWindow);
    return TRUE;
}

BOOL ShowWindow(HWND Window, int ShowCommand) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record) return FALSE;
    const bool bWasVisible = Record->bVisible;
    Record->bVisible = ShowCommand != SW_HIDE;
    if (Record->bVisible && !bWasVisible) Record->bNeedsPaint = true;
    if (Record->SdlWindow) {
        if (Record->bVisible) SDL_ShowWindow(Record->SdlWindow);
        else SDL_HideWindow(Record->SdlWindow);
    }
    return bWasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND Window) {
    WNDPROC Procedure = nullptr;
    {
        std::lock_guard<std::mutex> Lock(State().Mutex);
        FPlainWindow* Record = FindWindowLocked(Window);
        if (!Record) return FALSE;
        if (Record->bVisible && Record->bNeedsPaint) Procedure = Record->Procedure;
    }
    if (Procedure) Procedure(Window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsWindowVisible(HWND Window) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    return Record && Record->bVisible ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM, LPARAM) {
    if (Message == WM_PAINT) {
        std::lock_guard<std::mutex> Lock(State().Mutex);
        if (FPlainWindow* Record = FindWindowLocked(Window)) Record->bNeedsPaint = false;
    }
    return 0;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* Msg) {
    if (!Msg) return 0;
    WNDPROC Procedure = nullptr;
    {
        std::lock_guard<std::mutex> Lock(State().Mutex);
        if (FPlainWindow* Record = FindWindowLocked(Msg->hwnd)) Procedure = Record->Procedure;
    }
    return Procedure ? Procedure(Msg->hwnd, Msg->message, Msg->wParam, Msg->lParam) : 0;
}

HWND FindWindowW(LPCWSTR ClassName, LPCWSTR WindowName) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    const std::u16string Key = ClassName ? FoldCase(ClassName) : std::u16string();
    for (auto& [Handle, Record] : State().Windows) {
        if ((!ClassName || Record->ClassKey == Key) && (!WindowName || Record->Name == WindowName)) return Handle;
    }
    return nullptr;
}

BOOL SetLayeredWindowAttributes(HWND Window, COLORREF, BYTE Alpha, DWORD Flags) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record || Flags != LWA_ALPHA) {
        SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Record->Alpha = Alpha;
    if (Record->SdlWindow && DriverHasWindowOpacity()) SDL_SetWindowOpacity(Record->SdlWindow, float(Alpha) / 255.0f);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (Key) *Key = 0;
    if (Alpha) *Alpha = Record->Alpha;
    if (Flags) *Flags = LWA_ALPHA;
    return TRUE;
}

int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_REMOTESESSION: {
        const char* Connection = std::getenv("SSH_CONNECTION");
        const char* Client = std::getenv("SSH_CLIENT");
        return (Connection && *Connection) || (Client && *Client) ? 1 : 0;
    }
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        if (!StartVideo()) return 0;
        SDL_DisplayMode Mode;
        return SDL_GetDesktopDisplayMode(0, &Mode) == 0 ? (Index == SM_CXSCREEN ? Mode.w : Mode.h) : 0;
    }
    default: return 0;
    }
}

HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name) {
    if (!Instance && Name == IDI_APPLICATION) return reinterpret_cast<HICON>(SystemIcon());
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name) {
    if (!Instance && Name == IDC_ARROW) return reinterpret_cast<HCURSOR>(SystemIcon());
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGDIOBJ GetStockObject(int Object) { return StockObject(Object); }

HFONT CreateFontIndirectW(const LOGFONTW* Font) {
    if (!Font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EGdiKind::Font;
    Object->Font = *Font;
    return static_cast<HFONT>(AddGdiObject(std::move(Object)));
}

int GetObjectW(HGDIOBJ Handle, int Size, LPVOID Buffer) {
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Object || !Buffer) return 0;
    if (Object->Kind == EGdiKind::Font && Size >= int(sizeof(LOGFONTW))) {
        std::memcpy(Buffer, &Object->Font, sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    if (Object->Kind == EGdiKind::Bitmap && Size >= int(sizeof(BITMAP))) {
        BITMAP Bitmap{0, Object->Width, Object->Height, Object->Width * 4, 1, 32, Object->Bits.data()};
        std::memcpy(Buffer, &Bitmap, sizeof(BITMAP));
        return int(sizeof(BITMAP));
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ Handle) {
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Object) return FALSE;
    if (Object->bStock) return TRUE;
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    GdiObjects().erase(Handle);
    return TRUE;
}

HGDIOBJ SelectObject(HDC Context, HGDIOBJ Handle) {
    FPaintContext* Paint = FindContext(Context);
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Paint || !Object || Object->Kind != EGdiKind::Font) return nullptr;
    FGdiObject* Previous = Paint->Font;
    Paint->Font = Object;
    return Previous;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD) {
    if (!Info || Usage != DIB_RGB_COLORS || Section || Info->bmiHeader.biBitCount != 32 ||
        Info->bmiHeader.biCompression != BI_RGB || Info->bmiHeader.biWidth <= 0 || Info->bmiHeader.biHeight == 0 ||
        std::int64_t(Info->bmiHeader.biWidth) * std::llabs(Info->bmiHeader.biHeight) > (std::int64_t(1) << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EGdiKind::Bitmap;
    Object->Width = Info->bmiHeader.biWidth;
    Object->Height = int(std::llabs(Info->bmiHeader.biHeight));
    Object->Bits.assign(std::size_t(Object->Width) * std::size_t(Object->Height), 0);
    // Bottom-up sections are kept top-down: only the top-down kind is written through Bits here.
    if (Bits) *Bits = Object->Bits.data();
    return static_cast<HBITMAP>(AddGdiObject(std::move(Object)));
}

HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint) {
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record || !Paint) return nullptr;
    Record->bNeedsPaint = false;
    auto Context = std::make_unique<FPaintContext>();
    Context->Window = Window;
    Context->Font = StockObject(DEFAULT_GUI_FONT);
    const HDC Handle = reinterpret_cast<HDC>(Context.get());
    S.Contexts[Handle] = std::move(Context);
    std::memset(Paint, 0, sizeof(*Paint));
    Paint->hdc = Handle;
    Paint->rcPaint = {0, 0, Record->Width, Record->Height};
    return Handle;
}

BOOL EndPaint(HWND Window, const PAINTSTRUCT* Paint) {
    FState& S = State();
    std::lock_guard<std::mutex> Lock(S.Mutex);
    if (Paint) S.Contexts.erase(Paint->hdc);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record) return FALSE;
    PresentWindow(*Record);
    return TRUE;
}

BOOL DrawStateW(HDC Context, HBRUSH, DRAWSTATEPROC, LPARAM LParam, WPARAM, int X, int Y, int Width, int Height,
                UINT Flags) {
    FPaintContext* Paint = FindContext(Context);
    FGdiObject* Bitmap = FindGdiObject(reinterpret_cast<HGDIOBJ>(LParam));
    if (!Paint || !Bitmap || Bitmap->Kind != EGdiKind::Bitmap || (Flags & 0xF) != DST_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Width <= 0) Width = Bitmap->Width;
    if (Height <= 0) Height = Bitmap->Height;
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Paint->Window);
    if (!Record) return FALSE;
    for (int Row = 0; Row < std::min(Height, Bitmap->Height); ++Row) {
        for (int Column = 0; Column < std::min(Width, Bitmap->Width); ++Column) {
            const int TargetX = X + Column;
            const int TargetY = Y + Row;
            if (TargetX < 0 || TargetY < 0 || TargetX >= Record->Width || TargetY >= Record->Height) continue;
            Record->Pixels[std::size_t(TargetY) * Record->Width + TargetX] =
                Bitmap->Bits[std::size_t(Row) * Bitmap->Width + Column] & 0x00FFFFFFu;
        }
    }
    return TRUE;
}

UINT SetTextAlign(HDC Context, UINT Align) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0xFFFFFFFFu;
    const UINT Previous = Paint->Align;
    Paint->Align = Align;
    return Previous;
}

int SetBkMode(HDC Context, int Mode) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0;
    const int Previous = Paint->BkMode;
    Paint->BkMode = Mode;
    return Previous;
}

COLORREF SetTextColor(HDC Context, COLORREF Colour) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0xFFFFFFFFu;
    const COLORREF Previous = Paint->TextColour;
    Paint->TextColour = Colour;
    return Previous;
}

BOOL TextOutW(HDC Context, int X, int Y, LPCWSTR Text, int Count) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint || Count < 0 || (!Text && Count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LOGFONTW& Font = Paint->Font->Font;
    FWin32TextDraw Draw{X, Y, std::u16string(Text, std::size_t(Count)), Paint->TextColour, Paint->Align,
                        int(std::labs(long(Font.lfHeight))), int(Font.lfWeight), std::u16string(Font.lfFaceName)};
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Paint->Window);
    if (!Record) return FALSE;
    FTextRasterTarget Target{Record->Pixels.data(), Record->Width, Record->Height};
    RasteriseText(Target, Draw.X, Draw.Y, Draw.Text, Draw.FontHeight, Draw.FontWeight >= FW_BOLD,
                  (Draw.Align & TA_RIGHT) != 0, GetRValue(Draw.Colour), GetGValue(Draw.Colour), GetBValue(Draw.Colour));
    Record->TextDraws.push_back(std::move(Draw));
    return TRUE;
}

std::vector<FWin32TextDraw> Win32StandInGetWindowTextDraws(HWND Window) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    return Record ? Record->TextDraws : std::vector<FWin32TextDraw>();
}

bool Win32StandInGetWindowPixels(HWND Window, std::vector<std::uint32_t>& Pixels, int& Width, int& Height) {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    FPlainWindow* Record = FindWindowLocked(Window);
    if (!Record) return false;
    Pixels = Record->Pixels;
    Width = Record->Width;
    Height = Record->Height;
    return true;
}

/*
 * Shows a splash bitmap in a layered popup window that runs on its own thread, fading it in and
 * painting status texts over it until asked to close. ShowSplash picks the bitmap, stores its path
 * and starts the thread. The thread decodes the image through WIC, builds the window, fonts and
 * text positions, then pumps messages while raising the window's alpha. SetSplashText and the
 * painting share the strings under one critical section. HideSplash closes the window, joins the
 * thread and resets the state so a later ShowSplash can start again.
 */
#include "Windows/WindowsPlatformSplash.h"

#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Math/MathUtility.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Win32Imaging.h"
#include "Win32Library.h"
#include "Win32SplashWindow.h"
#include "Win32Threads.h"

#include <atomic>

namespace WindowsPlatformSplash {

// The stack the splash thread reserves: its loop and painting need little.
constexpr SIZE_T SplashThreadStackSize = 128 * 1024;
constexpr int32 ApplicationIconResource = 123;
// The fade-in takes a fifth of a second.
constexpr double FadeInRate = 5.0;
constexpr float SplashFrameSeconds = 1.0f / 60.0f;
// Past this the converted image would overflow the section's 32-bit sizes.
constexpr uint64 MaxSplashWidth = uint64(1) << 30;
// CopyPixels takes the byte count as a UINT, so the count must stay under 2^32.
constexpr uint64 MaxSplashBytes = uint64(1) << 32;

const TCHAR* const SplashClassName = TEXT("SplashScreenClass");

HANDLE SplashThread = nullptr;
// Published by the splash thread once its window exists, and read by HideSplash on another thread.
std::atomic<HWND> SplashWindow{nullptr};
HWND SplashGuardWindow = nullptr;
// Set by HideSplash before it looks for the window, so a splash thread that makes its window
// only afterwards still closes it.
std::atomic<bool> bSplashHideRequested{false};
FString SplashScreenFileName;
// Owned by the splash thread: the window procedure paints it, and it is deleted when the thread's
// loop ends.
HBITMAP SplashBitmap = nullptr;
// Guarded by SplashTextCriticalSection and indexed by text type; empty strings are skipped when
// drawing.
FString SplashTexts[ESplashTextType::NumTextTypes];
// Only left and top are used, as the reference point for TextOutW.
RECT SplashTextRects[ESplashTextType::NumTextTypes];
HFONT SplashSmallTextFontHandle = nullptr;
HFONT SplashNormalTextFontHandle = nullptr;
HFONT SplashLargeTextFontHandle = nullptr;

FCriticalSection& SplashTextCriticalSection() {
    static FCriticalSection Section;
    return Section;
}

// Releases the interface if one was obtained and nulls the pointer, so cleanup works however far
// the chain got.
template <typename InterfaceType>
void ReleaseSplashObject(InterfaceType*& Object) {
    if (Object) Object->Release();
    Object = nullptr;
}

// The bitmap as a top-down 32-bit section, or null.
HBITMAP LoadSplashBitmap() {
    // Each step runs only if every earlier one succeeded, so any failure falls through to the
    // single release block with a null result.
    HBITMAP Result = nullptr;
    ::CoInitialize(nullptr);
    IWICImagingFactory* Factory = nullptr;
    IWICBitmapDecoder* Decoder = nullptr;
    IWICBitmapFrameDecode* Frame = nullptr;
    IWICFormatConverter* Converter = nullptr;
    HRESULT Status = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&Factory));
    if (SUCCEEDED(Status)) {
        Status = Factory->CreateDecoderFromFilename(*SplashScreenFileName, nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &Decoder);
    }
    if (SUCCEEDED(Status)) Status = Decoder->GetFrame(0, &Frame);
    if (SUCCEEDED(Status)) Status = Factory->CreateFormatConverter(&Converter);
    if (SUCCEEDED(Status)) {
        Status = Converter->Initialize(Frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    }
    WICPixelFormatGUID Format = {};
    if (SUCCEEDED(Status)) Status = Converter->GetPixelFormat(&Format);
    UINT Width = 0;
    UINT Height = 0;
    if (SUCCEEDED(Status) && IsEqualGUID(Format, GUID_WICPixelFormat32bppBGR)) Status = Converter->GetSize(&Width, &Height);
    if (SUCCEEDED(Status) && IsEqualGUID(Format, GUID_WICPixelFormat32bppBGR)) {
        // Four bytes per pixel with no padding: an 800 by 600 image has a 3200-byte stride and
        // 1,920,000 bytes.
        const uint64 Stride = uint64(Width) * 4;
        const uint64 ImageBytes = Stride * Height;
        if (Width < MaxSplashWidth && ImageBytes < MaxSplashBytes) {
            BITMAPINFO Info = {};
            Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            Info.bmiHeader.biWidth = LONG(Width);
            // The negative height makes a top-down section, so row 0 in memory is the top row, the
            // order in which CopyPixels writes.
            Info.bmiHeader.biHeight = -LONG(Height);
            Info.bmiHeader.biPlanes = 1;
            Info.bmiHeader.biBitCount = 32;
            Info.bmiHeader.biCompression = BI_RGB;
            void* Bits = nullptr;
            HDC Screen = GetDC(nullptr);
            Result = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
            ReleaseDC(nullptr, Screen);
            // A null rectangle copies the whole image straight into the section's memory; if that
            // fails, the half-filled bitmap is deleted and null is returned.
            if (Result && FAILED(Converter->CopyPixels(nullptr, UINT(Stride), UINT(ImageBytes), static_cast<BYTE*>(Bits)))) {
                DeleteObject(Result);
                Result = nullptr;
            }
        }
    }
    ReleaseSplashObject(Converter);
    ReleaseSplashObject(Frame);
    ReleaseSplashObject(Decoder);
    ReleaseSplashObject(Factory);
    return Result;
}

HFONT SplashFontFor(int32 Type) {
    switch (Type) {
    case ESplashTextType::LegalNotice: return SplashSmallTextFontHandle;
    case ESplashTextType::GameName: return SplashLargeTextFontHandle;
    default: return SplashNormalTextFontHandle;
    }
}

void DrawSplashTexts(HDC Context) {
    static const COLORREF TextColours[ESplashTextType::NumTextTypes] = {RGB(200, 200, 200), RGB(240, 240, 240),
                                                                         RGB(160, 160, 160), RGB(240, 240, 240)};
    // Held for the whole pass so SetSplashText cannot change a string while it is being drawn.
    FScopeLock Lock(&SplashTextCriticalSection());
    for (int32 Type = 0; Type < ESplashTextType::NumTextTypes; ++Type) {
        const FString& Text = SplashTexts[Type];
        if (Text.IsEmpty()) continue;
        SelectObject(Context, SplashFontFor(Type));
        // The game name is right-aligned, so its rectangle's left is where the text ends.
        SetTextAlign(Context, Type == ESplashTextType::GameName ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
        SetBkMode(Context, TRANSPARENT);
        const RECT& Rect = SplashTextRects[Type];
        // A black outline one pixel around the text keeps it readable over any bitmap.
        SetTextColor(Context, RGB(0, 0, 0));
        // Eight black copies at the neighbouring offsets, then the coloured copy on top: nine
        // TextOutW calls per text.
        for (int32 OffsetY = -1; OffsetY <= 1; ++OffsetY) {
            for (int32 OffsetX = -1; OffsetX <= 1; ++OffsetX) {
                if (OffsetX == 0 && OffsetY == 0) continue;
                TextOutW(Context, Rect.left + OffsetX, Rect.top + OffsetY, *Text, Text.Len());
            }
        }
        SetTextColor(Context, TextColours[Type]);
        TextOutW(Context, Rect.left, Rect.top, *Text, Text.Len());
    }
}

LRESULT SplashWindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    // WM_DESTROY, including the one HideSplash posts, becomes WM_QUIT, which ends the splash
    // thread's loop.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_PAINT: {
        PAINTSTRUCT Paint;
        HDC Context = BeginPaint(Window, &Paint);
        DrawStateW(Context, nullptr, nullptr, LPARAM(reinterpret_cast<std::intptr_t>(SplashBitmap)), 0, 0, 0, 0, 0,
                   DST_BITMAP);
        DrawSplashTexts(Context);
        EndPaint(Window, &Paint);
        return 0;
    }
    default: return DefWindowProcW(Window, Message, WParam, LParam);
    }
}

// Starts from the stock GUI font's description and changes only its height; the large variant also
// gets bold weight, antialiasing and the Verdana face.
HFONT MakeSplashFont(const LOGFONTW& Base, LONG Height, bool bLarge) {
    LOGFONTW Description = Base;
    Description.lfHeight = Height;
    if (bLarge) {
        Description.lfWeight = FW_BOLD;
        Description.lfQuality = ANTIALIASED_QUALITY;
        const TCHAR Face[] = TEXT("Verdana");
        for (int32 Index = 0; Index < int32(sizeof(Face) / sizeof(Face[0])); ++Index) Description.lfFaceName[Index] = Face[Index];
    }
    HFONT Font = CreateFontIndirectW(&Description);
    // Falls back to the stock GUI font, which DeleteSplashFont does not delete.
    return Font ? Font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void DeleteSplashFont(HFONT& Font) {
    if (Font && Font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(Font);
    Font = nullptr;
}

// Runs on the splash thread, which owns everything it creates; every exit path unregisters the
// class, and the bitmap and fonts are deleted before the normal return.
DWORD SplashThreadMain(LPVOID) {
    WNDCLASSW Class = {};
    Class.style = CS_HREDRAW | CS_VREDRAW;
    Class.lpfnWndProc = &SplashWindowProcedure;
    Class.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(ApplicationIconResource));
    if (!Class.hIcon) Class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    Class.lpszClassName = SplashClassName;
    if (!RegisterClassW(&Class)) return 0;

    SplashBitmap = LoadSplashBitmap();
    if (!SplashBitmap) {
        UnregisterClassW(SplashClassName, nullptr);
        return 0;
    }
    BITMAP BitmapInfo = {};
    GetObjectW(SplashBitmap, sizeof(BitmapInfo), &BitmapInfo);
    // The window is the bitmap plus a border, centred on the primary screen: a 600 by 400 bitmap
    // with 1-pixel borders on a 1920 by 1080 screen gives a 601 by 401 window at (659, 339).
    const int32 WindowWidth = BitmapInfo.bmWidth + GetSystemMetrics(SM_CXBORDER);
    const int32 WindowHeight = BitmapInfo.bmHeight + GetSystemMetrics(SM_CYBORDER);
    const int32 X = (GetSystemMetrics(SM_CXSCREEN) - WindowWidth) / 2;
    const int32 Y = (GetSystemMetrics(SM_CYSCREEN) - WindowHeight) / 2;
    HWND Window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, SplashClassName, TEXT("SplashScreen"),
                                  WS_POPUP | WS_BORDER, X, Y, WindowWidth, WindowHeight, nullptr, nullptr, nullptr, nullptr);
    // Alpha starts at zero, so the window stays invisible until the fade loop raises it.
    if (Window) SetLayeredWindowAttributes(Window, 0, 0, LWA_ALPHA);

    LOGFONTW BaseFont = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(BaseFont), &BaseFont);
    SplashSmallTextFontHandle = MakeSplashFont(BaseFont, 10, false);
    SplashNormalTextFontHandle = MakeSplashFont(BaseFont, 12, false);
    SplashLargeTextFontHandle = MakeSplashFont(BaseFont, 40, true);

    const LONG W = BitmapInfo.bmWidth;
    const LONG H = BitmapInfo.bmHeight;
    // Placed from the bitmap's size: with a height of 400, the progress line starts at y 380, the
    // version at 340 and the legal notice at 384.
    SplashTextRects[ESplashTextType::StartupProgress] = {10, H - 20, W - 20, H};
    SplashTextRects[ESplashTextType::VersionInfo] = {10, H - 60, W - 20, H - 40};
    SplashTextRects[ESplashTextType::LegalNotice] = {10, H - 16, W - 20, H - 6};
    SplashTextRects[ESplashTextType::GameName] = {W - 12, 10, 12, 60};

    if (Window) {
        // The window is stored before the hide flag is read, while HideSplash sets the flag before
        // it reads the window, so one of the two always posts WM_DESTROY.
        SplashWindow.store(Window);
        if (bSplashHideRequested.load()) PostMessageW(Window, WM_DESTROY, 0, 0);
        ShowWindow(Window, SW_SHOW);
        UpdateWindow(Window);
        const double StartTime = FPlatformTime::Seconds();
        int32 CurrentAlpha = 0;
        for (;;) {
            MSG Message;
            if (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
                if (Message.message == WM_QUIT) break;
            }
            if (CurrentAlpha < 255) {
                // Alpha follows elapsed time, not frame count: at 0.1 s the fade is 0.5 and alpha
                // is 127, and 255 is reached at 0.2 s.
                const double Fade = FMath::Clamp((FPlatformTime::Seconds() - StartTime) * FadeInRate, 0.0, 1.0);
                const int32 NewAlpha = int32(Fade * 255.0);
                if (NewAlpha != CurrentAlpha) {
                    CurrentAlpha = NewAlpha;
                    SetLayeredWindowAttributes(Window, 0, BYTE(CurrentAlpha), LWA_ALPHA);
                }
                FPlatformProcess::Sleep(0.0f);
            } else {
                FPlatformProcess::Sleep(SplashFrameSeconds);
            }
        }
        // The window goes with its loop, so the class can be unregistered and a later splash of
        // this process can register it again.
        DestroyWindow(Window);
    }

    DeleteObject(SplashBitmap);
    SplashBitmap = nullptr;
    DeleteSplashFont(SplashSmallTextFontHandle);
    DeleteSplashFont(SplashNormalTextFontHandle);
    DeleteSplashFont(SplashLargeTextFontHandle);
    UnregisterClassW(SplashClassName, nullptr);
    return 0;
}

bool SplashFileExists(const FString& Path) { return GetFileManager().FileSize(*Path) >= 0; }

} // namespace WindowsPlatformSplash

using namespace WindowsPlatformSplash;

// Returns early while a splash thread exists or NOSPLASH is on the command line; if no bitmap is
// found, no splash is shown.
void FWindowsPlatformSplash::ShowSplash() {
    if (SplashThread || FParseHelpers::HasParam(FCommandLine::Get(), TEXT("NOSPLASH"))) return;

    const FString GameName(GGameName);
    // SplashDefault.bmp when GGameName is empty, otherwise Splash.bmp, looked for first in the
    // game's content and then in the engine's.
    const TCHAR* const BitmapName = GameName.IsEmpty() ? TEXT("SplashDefault.bmp") : TEXT("Splash.bmp");
    FString Path = FPaths::GameContentDir() + TEXT("Splash/") + BitmapName;
    if (SplashFileExists(Path)) {
        // The game's own bitmap carries its own title; a name left from an earlier splash of
        // this process must not be drawn over it.
        SetSplashText(ESplashTextType::GameName, nullptr);
    } else {
        Path = FPaths::ConvertRelativePathToFull(FPaths::EngineContentDir() + TEXT("Splash/") + BitmapName);
        if (!SplashFileExists(Path)) return;
        SetSplashText(ESplashTextType::GameName, *GameName);
    }

    SplashGuardWindow = CreateWindowExW(0, TEXT("STATIC"), TEXT("SplashScreenGuard"), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr);
    if (SplashGuardWindow) ShowWindow(SplashGuardWindow, SW_SHOW);

    SplashScreenFileName = Path;
    // Cleared before the thread starts, so a request left from a previous splash cannot close the
    // new one at once.
    bSplashHideRequested.store(false);
    SplashThread = CreateThread(nullptr, SplashThreadStackSize, &SplashThreadMain, nullptr,
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

void FWindowsPlatformSplash::HideSplash() {
    if (!SplashThread) return;
    bSplashHideRequested.store(true);
    // The window belongs to the splash thread, so it is asked to close by message; if the window
    // does not exist yet, the flag makes the thread close it itself.
    if (HWND Window = SplashWindow.load()) PostMessageW(Window, WM_DESTROY, 0, 0);
    WaitForSingleObject(SplashThread, INFINITE);
    CloseHandle(SplashThread);
    SplashThread = nullptr;
    SplashWindow.store(nullptr);
    if (SplashGuardWindow) DestroyWindow(SplashGuardWindow);
    SplashGuardWindow = nullptr;
}

void FWindowsPlatformSplash::SetSplashText(ESplashTextType::Type Type, const TCHAR* Text) {
    FScopeLock Lock(&SplashTextCriticalSection());
    // A null pointer clears the text; the new string appears on the window's next paint.
    SplashTexts[Type] = Text ? Text : TEXT("");
}

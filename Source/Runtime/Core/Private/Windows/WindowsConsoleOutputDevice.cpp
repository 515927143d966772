/*
 * Mirrors log output into a Windows console window. Show creates or reuses a console, restores its
 * buffer size and position from the DebugWindows ini section and the command line, and installs a
 * Ctrl handler. Serialize then writes each formatted line, colouring errors and warnings. Hiding
 * the console or destroying the device writes the buffer size and window position back to the ini,
 * but only while a console handle is held. A line with SetColor verbosity overrides the automatic
 * colours until an empty colour clears it.
 */
#include "Windows/WindowsConsoleOutputDevice.h"

#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Windows/WindowsPlatformMisc.h"

#include "Win32Console.h"
#include "Win32Process.h"

namespace {
const TCHAR* const GeometrySection = u"DebugWindows";
// Line plus "\r\n" and the terminator.
constexpr int32 LineBufferSize = 1024;

// Runs on the thread the system creates for the event.
BOOL ConsoleCtrlHandler(DWORD) {
    FLogRedirector::Get().Flush();
    if (WarningOutputDevice) WarningOutputDevice->Flush();
    if (ErrorOutputDevice) ErrorOutputDevice->Flush();
    // On an event that arrives while an exit is already requested, the process is ended at once;
    // otherwise the event only asks for an orderly exit.
    if (bRequestingExit) {
        // The user insists: the lines other threads still hold are delivered before the end.
        FLogRedirector::Get().EmergencyFlush();
        TerminateProcess(GetCurrentProcess(), 0);
    } else {
        FWindowsPlatformMisc::RequestExit(false);
    }
    // Returning TRUE marks the event as handled, so the system's default handler, which ends the
    // process, does not run.
    return TRUE;
}
} // namespace

FWindowsConsoleOutputDevice::~FWindowsConsoleOutputDevice() {
    // Geometry is saved only while a console is shown; Show(false) has already saved it otherwise.
    if (ConsoleHandle) SaveToIni();
}

void FWindowsConsoleOutputDevice::SaveToIni() {
    // Needs a config system, an ini name and a live console; any missing one skips saving
    // entirely.
    if (!GConfig || IniFilename.IsEmpty() || !ConsoleHandle) return;
    CONSOLE_SCREEN_BUFFER_INFO Info;
    if (GetConsoleScreenBufferInfo(ConsoleHandle, &Info)) {
        // These are the screen buffer dimensions in character cells, not the window size; the
        // position below comes from the window rectangle.
        GConfig->SetInt(GeometrySection, u"ConsoleWidth", Info.dwSize.X, IniFilename);
        GConfig->SetInt(GeometrySection, u"ConsoleHeight", Info.dwSize.Y, IniFilename);
    }
    RECT WindowRect;
    if (GetWindowRect(GetConsoleWindow(), &WindowRect)) {
        GConfig->SetInt(GeometrySection, u"ConsoleX", WindowRect.left, IniFilename);
        GConfig->SetInt(GeometrySection, u"ConsoleY", WindowRect.top, IniFilename);
    }
}

void FWindowsConsoleOutputDevice::Show(bool bShowWindow) {
    if (!bShowWindow) {
        if (ConsoleHandle) {
            SaveToIni();
            // The handle is cleared before FreeConsole, so Serialize and SetColor stop writing to
            // the freed console.
            ConsoleHandle = nullptr;
            FreeConsole();
            bHadConsole = false;
        }
        return;
    }
    if (ConsoleHandle) return;
    // AllocConsole fails when the process already owns a console, so bHadConsole then records that
    // the console existed before this call.
    if (!AllocConsole()) bHadConsole = true;
    HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!Output || Output == INVALID_HANDLE_VALUE) return;
    ConsoleHandle = Output;

    int32 Width = 160;
    int32 Height = 4000;
    int32 IniX = 0;
    int32 IniY = 0;
    bool bHasIniX = false;
    bool bHasIniY = false;
    if (GConfig) {
        GConfig->GetInt(GeometrySection, u"ConsoleWidth", Width, IniFilename);
        GConfig->GetInt(GeometrySection, u"ConsoleHeight", Height, IniFilename);
        bHasIniX = GConfig->GetInt(GeometrySection, u"ConsoleX", IniX, IniFilename);
        bHasIniY = GConfig->GetInt(GeometrySection, u"ConsoleY", IniY, IniFilename);
    }
    // Defaults are 160 by 4000 cells, used when the ini has no values.
    SetConsoleScreenBufferSize(ConsoleHandle, COORD{SHORT(Width), SHORT(Height)});

    HWND ConsoleWindow = GetConsoleWindow();
    RECT WindowRect = {0, 0, 0, 0};
    GetWindowRect(ConsoleWindow, &WindowRect);
    int32 Left = bHasIniX ? IniX : WindowRect.left;
    int32 Top = bHasIniY ? IniY : WindowRect.top;
    // Command line ConsoleX= and ConsoleY= win over the ini position, which in turn wins over the
    // window's current position.
    if (FCommandLine::IsInitialized()) {
        FParseHelpers::ValueToInt(FCommandLine::Get(), u"ConsoleX=", Left);
        FParseHelpers::ValueToInt(FCommandLine::Get(), u"ConsoleY=", Top);
    }
    // SWP_NOSIZE moves the window without resizing it.
    SetWindowPos(ConsoleWindow, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING);
    SetConsoleCtrlHandler(&ConsoleCtrlHandler, TRUE);
}

bool FWindowsConsoleOutputDevice::IsShown() { return ConsoleHandle != nullptr; }

bool FWindowsConsoleOutputDevice::IsAttached() {
    if (ConsoleHandle) return bHadConsole;
    // If attaching to the parent's console succeeds, the process had no console of its own; the
    // borrowed one is released again.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FreeConsole();
        return false;
    }
    // ERROR_ACCESS_DENIED means the process is already attached to a console.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

void FWindowsConsoleOutputDevice::SetColor(const TCHAR* Color) {
    if (!ConsoleHandle) return;
    WORD Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    // Null or empty Color resets to plain white (red, green and blue).
    if (Color && *Color) {
        // Bit order of the code's positions.
        static const WORD Bits[8] = {FOREGROUND_RED,  FOREGROUND_GREEN, FOREGROUND_BLUE, FOREGROUND_INTENSITY,
                                     BACKGROUND_RED, BACKGROUND_GREEN, BACKGROUND_BLUE, BACKGROUND_INTENSITY};
        Attributes = 0;
        for (int32 Index = 0; Index < 8 && Color[Index]; ++Index) {
            // Each position that is not '0' sets its bit; for example "1001" gives red plus
            // intensity, and "1101" gives red, green and intensity.
            if (Color[Index] != u'0') Attributes |= Bits[Index];
        }
    }
    SetConsoleTextAttribute(ConsoleHandle, Attributes);
}

void FWindowsConsoleOutputDevice::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    if (!ConsoleHandle) return;
    if (Verbosity == EVerbosityLevel::SetColor) {
        SetColor(Text);
        // An empty colour ends the override, so error and warning colours apply again.
        bOverrideColorSet = Text && *Text;
        return;
    }
    bool bNeedToResetColor = false;
    if (!bOverrideColorSet) {
        const uint8 Level = Verbosity & EVerbosityLevel::VerbosityMask;
        if (Level == EVerbosityLevel::Error) {
            SetColor(u"1001");
            bNeedToResetColor = true;
        } else if (Level == EVerbosityLevel::Warning) {
            SetColor(u"1101");
            bNeedToResetColor = true;
        }
    }
    TCHAR Line[LineBufferSize];
    const FString Formatted = FormatLogLine(Verbosity, Category, Text, GLogTimeMode);
    // The formatted text plus "\r\n" is limited to LineBufferSize characters, terminator included.
    FCString::FormatInto(Line, LineBufferSize, u"%s%s", *Formatted, u"\r\n");
    DWORD Written = 0;
    WriteConsoleW(ConsoleHandle, Line, DWORD(FCString::Strlen(Line)), &Written, nullptr);
    // The colour is reset after each error or warning line, so later lines are not coloured.
    if (bNeedToResetColor) SetColor(u"");
}

// Installs the handler without showing a console.
void InstallConsoleCtrlHandler() { SetConsoleCtrlHandler(&ConsoleCtrlHandler, TRUE); }

// Switches stdout to UTF-8 text mode for wide character output.
void SetStdOutToUtf8() { _setmode(_fileno(stdout), _O_U8TEXT); }

// The console over standard output, ANSI colours and signals.
#include "Win32Console.h"

#include "Win32Text.h"
#include "Win32WindowTable.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace Win32StandIn {
namespace {

// The handles GetStdHandle gives: one object per standard descriptor, never closed.
struct FStdHandle {
    int Descriptor;
};
FStdHandle StdHandles[3] = {{STDIN_FILENO}, {STDOUT_FILENO}, {STDERR_FILENO}};

constexpr WORD DefaultAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// What a new console's buffer holds when nobody sets it: the terminal's width and the line
// count of a default Windows console.
constexpr SHORT DefaultBufferLines = 9001;

struct FConsoleState {
    std::mutex Mutex;
    bool bHasConsole = false;
    // Colour escapes were written: the terminal gets its own colours back when the console goes.
    bool bColoured = false;
    WORD Attributes = DefaultAttributes;
    COORD BufferSize = {0, 0};
    // A window of the window table while the process has a console.
    HWND Window = nullptr;
};
// Never destroyed: handlers and log devices may write while statics are torn down.
FConsoleState& State() {
    static FConsoleState* const Instance = new FConsoleState();
    return *Instance;
}

// The terminal's size in characters and pixels (80 by 25 and 8 by 16 pixel cells when standard
// output and error are not terminals).
struct FTerminalSize {
    int Columns = 80;
    int Rows = 25;
    int PixelWidth = 640;
    int PixelHeight = 400;
};
FTerminalSize QueryTerminalSize() {
    FTerminalSize Size;
    winsize Window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &Window) == 0 || ioctl(STDERR_FILENO, TIOCGWINSZ, &Window) == 0) {
        if (Window.ws_col > 0 && Window.ws_row > 0) {
            Size.Columns = Window.ws_col;
            Size.Rows = Window.ws_row;
            Size.PixelWidth = Window.ws_xpixel > 0 ? Window.ws_xpixel : Size.Columns * 8;
            Size.PixelHeight = Window.ws_ypixel > 0 ? Window.ws_ypixel : Size.Rows * 16;
        }
    }
    return Size;
}

// A new console: default colours, a buffer as wide as the terminal, the window at the origin.
// The console's lock is held.
void OpenConsole(FConsoleState& Console) {
    const FTerminalSize Terminal = QueryTerminalSize();
    Console.bHasConsole = true;
    Console.Attributes = DefaultAttributes;
    Console.BufferSize = {SHORT(Terminal.Columns), DefaultBufferLines};
    std::lock_guard<std::mutex> Lock(WindowMutex());
    Console.Window = CreateWindowRecord(nullptr, u"ConsoleWindowClass", u"", 0, 0,
                                        RECT{0, 0, Terminal.PixelWidth, Terminal.PixelHeight});
}

// The descriptor of a console output handle while the process has a console, else -1.
int OutputDescriptor(const FConsoleState& Console, HANDLE Handle) {
    if (!Console.bHasConsole) return -1;
    if (Handle == &StdHandles[1]) return STDOUT_FILENO;
    if (Handle == &StdHandles[2]) return STDERR_FILENO;
    return -1;
}

bool WriteAll(int Descriptor, const char* Bytes, std::size_t Count) {
    while (Count > 0) {
        const ssize_t Written = write(Descriptor, Bytes, Count);
        if (Written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Bytes += Written;
        Count -= std::size_t(Written);
    }
    return true;
}

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white) of Windows' colour
// bits, whose order is blue, green, red from the lowest bit.
int AnsiColour(WORD Bits) { return ((Bits & 4) ? 1 : 0) | ((Bits & 2) ? 2 : 0) | ((Bits & 1) ? 4 : 0); }

std::string ColourEscape(WORD Attributes) {
    if ((Attributes & 0xFF) == DefaultAttributes) return "\x1b[0m";
    const int Foreground = ((Attributes & FOREGROUND_INTENSITY) ? 90 : 30) + AnsiColour(Attributes & 7);
    const WORD BackgroundBits = WORD((Attributes >> 4) & 0xF);
    const int Background = BackgroundBits == 0 ? 49 : ((BackgroundBits & 8) ? 100 : 40) + AnsiColour(BackgroundBits & 7);
    return "\x1b[0;" + std::to_string(Foreground) + ";" + std::to_string(Background) + "m";
}

// ---- Control events ----
// A signal handler may only write to a pipe; the handlers run on a thread of their own that
// reads it, as Windows runs them on a thread it creates.
struct FCtrlState {
    std::mutex Mutex;
    std::vector<PHANDLER_ROUTINE> Handlers;
    bool bInstalled = false;
    int Pipe[2] = {-1, -1};
};
FCtrlState& CtrlState() {
    static FCtrlState* const Instance = new FCtrlState();
    return *Instance;
}
volatile int GSignalPipe = -1;

const int CaughtSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

DWORD EventOfSignal(int Signal) {
    switch (Signal) {
        case SIGINT: return CTRL_C_EVENT;
        case SIGQUIT: return CTRL_BREAK_EVENT;
        case SIGHUP: return CTRL_CLOSE_EVENT;
        default: return CTRL_SHUTDOWN_EVENT;
    }
}

extern "C" void OnConsoleSignal(int Signal) {
    const int SavedErrno = errno;
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    if (GSignalPipe >= 0) (void)!write(GSignalPipe, &Byte, 1);
    errno = SavedErrno;
}

void* CtrlThreadMain(void*) {
    FCtrlState& Ctrl = CtrlState();
    for (;;) {
        unsigned char Byte = 0;
        const ssize_t Read = read(Ctrl.Pipe[0], &Byte, 1);
        if (Read < 0 && errno == EINTR) continue;
        if (Read <= 0) return nullptr;
        const int Signal = Byte;
        std::vector<PHANDLER_ROUTINE> Handlers;
        {
            std::lock_guard<std::mutex> Lock(Ctrl.Mutex);
            Handlers = Ctrl.Handlers;
        }
        bool bHandled = false;
        for (auto Handler = Handlers.rbegin(); Handler != Handlers.rend() && !bHandled; ++Handler) {
            bHandled = (*Handler)(EventOfSignal(Signal)) != FALSE;
        }
        if (!bHandled) {
            // Nobody took it: the signal does what it does to a program without handlers. This
            // thread blocks every signal, so it goes to the process, not to this thread.
            std::signal(Signal, SIG_DFL);
            kill(getpid(), Signal);
        }
    }
}

// The pipe, the thread and the signal handlers, once. The mutex is held.
bool InstallCtrlMachinery(FCtrlState& Ctrl) {
    if (Ctrl.bInstalled) return true;
    if (pipe2(Ctrl.Pipe, O_CLOEXEC) != 0) return false;
    // A flood of signals must never block the signal handler.
    fcntl(Ctrl.Pipe[1], F_SETFL, fcntl(Ctrl.Pipe[1], F_GETFL) | O_NONBLOCK);
    GSignalPipe = Ctrl.Pipe[1];

    sigset_t All;
    sigset_t Previous;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Previous);
    pthread_t Thread;
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    pthread_attr_setdetachstate(&Attributes, PTHREAD_CREATE_DETACHED);
    const int Created = pthread_create(&Thread, &Attributes, &CtrlThreadMain, nullptr);
    pthread_attr_destroy(&Attributes);
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
    if (Created != 0) return false;

    for (const int Signal : CaughtSignals) {
        struct sigaction Action {};
        Action.sa_handler = &OnConsoleSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        sigaction(Signal, &Action, nullptr);
    }
    Ctrl.bInstalled = true;
    return true;
}

std::mutex ModesMutex;
std::map<int, int>& Modes() {
    static std::map<int, int>* const Instance = new std::map<int, int>();
    return *Instance;
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

BOOL AllocConsole() {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    if (Console.bHasConsole) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    OpenConsole(Console);
    return TRUE;
}

BOOL FreeConsole() {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    if (!Console.bHasConsole) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Console.bColoured && isatty(STDOUT_FILENO)) WriteAll(STDOUT_FILENO, "\x1b[0m", 4);
    Console.bColoured = false;
    Console.bHasConsole = false;
    std::lock_guard<std::mutex> WindowLock(WindowMutex());
    DestroyWindowRecord(Console.Window);
    Console.Window = nullptr;
    return TRUE;
}

BOOL AttachConsole(DWORD ProcessId) {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    if (ProcessId != ATTACH_PARENT_PROCESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Console.bHasConsole) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!isatty(STDOUT_FILENO) && !isatty(STDERR_FILENO) && !isatty(STDIN_FILENO)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    OpenConsole(Console);
    return TRUE;
}

HANDLE GetStdHandle(DWORD StdHandle) {
    int Index;
    switch (StdHandle) {
        case STD_INPUT_HANDLE: Index = 0; break;
        case STD_OUTPUT_HANDLE: Index = 1; break;
        case STD_ERROR_HANDLE: Index = 2; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (fcntl(StdHandles[Index].Descriptor, F_GETFD) < 0) return nullptr;
    return &StdHandles[Index];
}

BOOL SetConsoleScreenBufferSize(HANDLE ConsoleOutput, COORD Size) {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    if (OutputDescriptor(Console, ConsoleOutput) < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Size.X < 1 || Size.Y < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Console.BufferSize = Size;
    return TRUE;
}

BOOL GetConsoleScreenBufferInfo(HANDLE ConsoleOutput, CONSOLE_SCREEN_BUFFER_INFO* Info) {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    if (OutputDescriptor(Console, ConsoleOutput) < 0 || !Info) {
        SetLastError(Info ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FTerminalSize Terminal = QueryTerminalSize();
    std::memset(Info, 0, sizeof(*Info));
    Info->dwSize = Console.BufferSize;
    Info->wAttributes = Console.Attributes;
    const SHORT VisibleColumns = SHORT(Terminal.Columns < Console.BufferSize.X ? Terminal.Columns : Console.BufferSize.X);
    const SHORT VisibleRows = SHORT(Terminal.Rows < Console.BufferSize.Y ? Terminal.Rows : Console.BufferSize.Y);
    Info->srWindow = {0, 0, SHORT(VisibleColumns - 1), SHORT(VisibleRows - 1)};
    Info->dwMaximumWindowSize = {VisibleColumns, VisibleRows};
    return TRUE;
}

BOOL SetConsoleTextAttribute(HANDLE ConsoleOutput, WORD Attributes) {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    const int Descriptor = OutputDescriptor(Console, ConsoleOutput);
    if (Descriptor < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Console.Attributes = Attributes;
    if (isatty(Descriptor)) {
        const std::string Escape = ColourEscape(Attributes);
        WriteAll(Descriptor, Escape.data(), Escape.size());
        Console.bColoured = true;
    }
    return TRUE;
}

BOOL WriteConsoleW(HANDLE ConsoleOutput, const void* Buffer, DWORD NumberOfCharsToWrite, LPDWORD NumberOfCharsWritten,
                   LPVOID) {
    if (NumberOfCharsWritten) *NumberOfCharsWritten = 0;
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    const int Descriptor = OutputDescriptor(Console, ConsoleOutput);
    if (Descriptor < 0 || (!Buffer && NumberOfCharsToWrite > 0)) {
        SetLastError(Descriptor < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Bytes = Utf8FromWide(static_cast<const WCHAR*>(Buffer), NumberOfCharsToWrite);
    if (!WriteAll(Descriptor, Bytes.data(), Bytes.size())) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (NumberOfCharsWritten) *NumberOfCharsWritten = NumberOfCharsToWrite;
    return TRUE;
}

HWND GetConsoleWindow() {
    FConsoleState& Console = State();
    std::lock_guard<std::mutex> Lock(Console.Mutex);
    return Console.Window;
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE Routine, BOOL Add) {
    FCtrlState& Ctrl = CtrlState();
    std::lock_guard<std::mutex> Lock(Ctrl.Mutex);
    if (!Routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Add) {
        if (!InstallCtrlMachinery(Ctrl)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        Ctrl.Handlers.push_back(Routine);
        return TRUE;
    }
    for (auto Handler = Ctrl.Handlers.rbegin(); Handler != Ctrl.Handlers.rend(); ++Handler) {
        if (*Handler == Routine) {
            Ctrl.Handlers.erase(std::next(Handler).base());
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int _fileno(std::FILE* Stream) { return Stream ? fileno(Stream) : -1; }

int _setmode(int FileHandle, int Mode) {
    if (FileHandle < 0) return -1;
    switch (Mode) {
        case _O_TEXT:
        case _O_BINARY:
        case _O_U8TEXT:
        case _O_U16TEXT:
        case _O_WTEXT: break;
        default: return -1;
    }
    std::lock_guard<std::mutex> Lock(ModesMutex);
    auto Found = Modes().find(FileHandle);
    const int Previous = Found == Modes().end() ? _O_TEXT : Found->second;
    Modes()[FileHandle] = Mode;
    return Previous;
}

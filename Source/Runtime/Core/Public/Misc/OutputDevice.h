// Output devices: the sinks that log lines go to (files, consoles, the log redirector), the
// verbosity a line carries and the layout of a formatted line. A device receives one line per
// Serialize call; whether it may be called from any thread is its own answer
// (AcceptsAnyThread). The formatting helpers may run on any thread.
#pragma once

#include "CoreTypes.h"
#include "Misc/FormatString.h"
#include "UObject/NameTypes.h"

#include <cstdarg>

class FString;

// A verbosity value is one byte: the level in the low 4 bits, flags above it.
namespace EVerbosityLevel {
enum Type : uint8 {
    NoLogging = 0,
    Fatal = 1,
    Error = 2,
    Warning = 3,
    Display = 4,
    Log = 5,
    Verbose = 6,
    VeryVerbose = 7,
    All = VeryVerbose,
    NumVerbosity = 8,
    VerbosityMask = 0xF,
    // Not a level: a line of this value carries a colour code for console devices.
    SetColor = 0x40,
    // Flag: showing the line should break into the debugger.
    BreakOnLog = 0x80,
};
}

// The name of the level in the low 4 bits: "NoLogging" ... "VeryVerbose", and
// "UknownVerbosity" (spelled so) for 8 to 15. Static text.
const TCHAR* ToString(EVerbosityLevel::Type Verbosity);

// The time prefix of a formatted line.
namespace ELogTimes {
enum Type : int32 {
    None = 0,
    // "[%Y.%m.%d-%H.%M.%S:%s][%3d]": UTC date and time with milliseconds, frame counter % 1000.
    UTC = 1,
    // "[%07.2f][%3d]": seconds since the engine's start time, frame counter % 1000.
    SinceStart = 2,
};
}

class FOutputDevice {
public:
    constexpr FOutputDevice() = default;
    virtual ~FOutputDevice();

    // Receives one line: zero-terminated text, its verbosity and its category ("none" for
    // lines without one).
    virtual void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) = 0;
    // Pushes out what the device holds.
    virtual void Flush() {}
    // Closes the device for good.
    virtual void TearDown() {}
    // Whether Serialize may be called on any thread.
    virtual bool AcceptsAnyThread() const { return false; }

    // ---- Writing (any thread the device accepts) ----
    // The text as one line of verbosity Log and no category.
    void Log(const TCHAR* Text);
    void Log(const FString& Text);
    void LogWithVerbosity(EVerbosityLevel::Type Verbosity, const TCHAR* Text);
    void LogWithVerbosity(EVerbosityLevel::Type Verbosity, const FString& Text);

    // printf-style formatting (see FCString::FormatInto) into one line. Up to 511 characters
    // are formatted on the stack; longer texts arrive whole through a heap buffer of the C
    // library (never the engine allocator, so this works while it is broken).
    template <typename... ArgTypes>
    void LogFormat(CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args) {
        CategorizedLogFormatUnchecked(FName(), EVerbosityLevel::Log, Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    template <typename... ArgTypes>
    void LogFormatWithVerbosity(EVerbosityLevel::Type Verbosity, CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format,
                                ArgTypes... Args) {
        CategorizedLogFormatUnchecked(FName(), Verbosity, Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    template <typename... ArgTypes>
    void CategorizedLogFormat(const FName& Category, EVerbosityLevel::Type Verbosity,
                              CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args) {
        CategorizedLogFormatUnchecked(Category, Verbosity, Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    void CategorizedLogFormatUnchecked(const FName& Category, EVerbosityLevel::Type Verbosity,
                                       const TCHAR* Format, ...);
    void CategorizedLogFormatV(const FName& Category, EVerbosityLevel::Type Verbosity, const TCHAR* Format,
                               va_list Args);
};

// One log line: the time prefix of TimeForm, then "Category: " or, for a level other than Log,
// "Category:Verbosity: "; without a category "Verbosity: " for a level other than Log and
// nothing for Log; then the message (nothing for null).
FString FormatLogLine(EVerbosityLevel::Type Verbosity, const FName& Category, const TCHAR* Message,
                      ELogTimes::Type TimeForm = ELogTimes::None);

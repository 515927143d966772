/*
 * Provides every output device's logging entry points and formats log lines. The Log and
 * LogWithVerbosity overloads turn null text into an empty string and call the device's Serialize
 * with no category. The formatting variants first build the text with printf-style formatting.
 * FormatLogLine builds the line that the file device writes: an optional time stamp and frame
 * number, then the category and verbosity, then the message.
 */
#include "Misc/OutputDevice.h"

#include "Containers/String.h"
#include "HAL/PlatformTime.h"
#include "Misc/CoreGlobals.h"
#include "Misc/DateTime.h"

#include <cstdlib>

const TCHAR* ToString(EVerbosityLevel::Type Verbosity) {
    // Flag bits outside VerbosityMask are dropped first, so a level combined with flags still gets
    // its own name.
    switch (Verbosity & EVerbosityLevel::VerbosityMask) {
        case EVerbosityLevel::NoLogging: return u"NoLogging";
        case EVerbosityLevel::Fatal: return u"Fatal";
        case EVerbosityLevel::Error: return u"Error";
        case EVerbosityLevel::Warning: return u"Warning";
        case EVerbosityLevel::Display: return u"Display";
        case EVerbosityLevel::Log: return u"Log";
        case EVerbosityLevel::Verbose: return u"Verbose";
        case EVerbosityLevel::VeryVerbose: return u"VeryVerbose";
        default: return u"UknownVerbosity";
    }
}

FOutputDevice::~FOutputDevice() = default;

void FOutputDevice::Log(const TCHAR* Text) { Serialize(Text ? Text : u"", EVerbosityLevel::Log, FName()); }

void FOutputDevice::Log(const FString& Text) { Serialize(*Text, EVerbosityLevel::Log, FName()); }

void FOutputDevice::LogWithVerbosity(EVerbosityLevel::Type Verbosity, const TCHAR* Text) {
    Serialize(Text ? Text : u"", Verbosity, FName());
}

void FOutputDevice::LogWithVerbosity(EVerbosityLevel::Type Verbosity, const FString& Text) {
    Serialize(*Text, Verbosity, FName());
}

void FOutputDevice::CategorizedLogFormatUnchecked(const FName& Category, EVerbosityLevel::Type Verbosity,
                                                  const TCHAR* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    // Both formatting entry points share this one path.
    CategorizedLogFormatV(Category, Verbosity, Format, Args);
    va_end(Args);
}

void FOutputDevice::CategorizedLogFormatV(const FName& Category, EVerbosityLevel::Type Verbosity,
                                          const TCHAR* Format, va_list Args) {
    if (!Format) Format = u"";
    // Most lines fit the stack buffer. Longer ones take heap buffers of the C library, doubling
    // from 1024 characters: the engine allocator may be the reason a fatal error is being
    // logged. The limit only stops a formatter that fails for a reason other than size.
    TCHAR StackBuffer[512];
    va_list Attempt;
    // Each attempt formats from its own copy, because using a va_list consumes it and the heap
    // loop may need Args again.
    va_copy(Attempt, Args);
    const int32 StackResult = FCString::FormatIntoV(StackBuffer, 512, Format, Attempt);
    va_end(Attempt);
    if (StackResult >= 0) {
        Serialize(StackBuffer, Verbosity, Category);
        return;
    }
    constexpr int32 MaxHeapCharacters = 1 << 28;
    // Tries sizes of 1024, 2048 and so on up to 2^28 characters, 19 tries in all; a buffer the C
    // heap cannot give ends the loop.
    for (int32 Size = 1024; Size <= MaxHeapCharacters; Size *= 2) {
        TCHAR* HeapBuffer = static_cast<TCHAR*>(std::malloc(SIZE_T(Size) * sizeof(TCHAR)));
        if (!HeapBuffer) break;
        va_copy(Attempt, Args);
        const int32 Result = FCString::FormatIntoV(HeapBuffer, Size, Format, Attempt);
        va_end(Attempt);
        if (Result >= 0) {
            Serialize(HeapBuffer, Verbosity, Category);
            std::free(HeapBuffer);
            return;
        }
        std::free(HeapBuffer);
    }
    // Out of C heap: the cut text is better than none.
    Serialize(StackBuffer, Verbosity, Category);
}

FString FormatLogLine(EVerbosityLevel::Type Verbosity, const FName& Category, const TCHAR* Message,
                      ELogTimes::Type TimeForm) {
    FString Line;
    // Only the last three digits of the frame counter are kept, right-aligned; for example, frame
    // 12345 prints as 345.
    const int32 Frame = int32(GFrameCounter % 1000);
    if (TimeForm == ELogTimes::UTC) {
        const FDateTime Now = FDateTime::UtcNow();
        int32 Year, Month, Day;
        Now.GetDate(Year, Month, Day);
        // The time stamp reads year.month.day-hour.minute.second:millisecond in UTC.
        Line = FString::Printf(u"[%04d.%02d.%02d-%02d.%02d.%02d:%03d][%3d]", Year, Month, Day, Now.GetHour(),
                               Now.GetMinute(), Now.GetSecond(), Now.GetMillisecond(), Frame);
    } else if (TimeForm == ELogTimes::SinceStart) {
        // Seconds since start, to two decimals and zero-padded to seven characters; for example,
        // 3.5 seconds gives [0003.50]. Any other time form adds no prefix.
        Line = FString::Printf(u"[%07.2f][%3d]", FPlatformTime::Seconds() - GStartTime, Frame);
    }

    // Log lines leave out the verbosity name. With a category, a line reads "Cat: text", or
    // "Cat:Warning: text" for a warning. With no category, a warning reads "Warning: text" and a
    // Log line is the bare text.
    const bool bIsLog = (Verbosity & EVerbosityLevel::VerbosityMask) == EVerbosityLevel::Log;
    if (!Category.IsNone()) {
        Line += Category.ToString();
        if (!bIsLog) {
            Line += u":";
            Line += ToString(Verbosity);
        }
        Line += u": ";
    } else if (!bIsLog) {
        Line += ToString(Verbosity);
        Line += u": ";
    }
    if (Message) Line += Message;
    return Line;
}

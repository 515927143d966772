#include "Misc/LogRedirector.h"

#include "Logging/LogMacros.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/DateTime.h"
#include "Misc/FileOutputDevice.h"
#include "Misc/Parse.h"

#include <new>
#include <type_traits>

FLogRedirector& FLogRedirector::Get() {
    static FLogRedirector Instance;
    return Instance;
}

FOutputDevice& LogDetail::GetLogRedirector() { return FLogRedirector::Get(); }

FLogRedirector::FLogRedirector() : OwningThread(FPlatformTLS::GetCurrentThreadId()) {}

FLogRedirector::~FLogRedirector() = default;

void FLogRedirector::DeliverBuffered(bool bAllDevices) {
    if (BufferedLines.Num() == 0) return;
    // Taken out first: a device that logs while it receives a line adds to a fresh buffer
    // instead of the array being walked.
    TArray<FBufferedLine> Lines = std::move(BufferedLines);
    BufferedLines.Empty();
    for (const FBufferedLine& Line : Lines) {
        // By index: a device may add or remove devices while it receives a line.
        for (int32 Index = 0; Index < Devices.Num(); ++Index) {
            FOutputDevice* Device = Devices[Index];
            if (bAllDevices || Device->AcceptsAnyThread()) Device->Serialize(*Line.Text, Line.Verbosity, Line.Category);
        }
    }
}

void FLogRedirector::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    if (!Text) Text = u"";
    FScopeLock ScopeLock(&Lock);
    if (bBacklogEnabled) Backlog.Emplace(Text, Verbosity, Category);
    if (FPlatformTLS::GetCurrentThreadId() == OwningThread && Devices.Num() > 0) {
        DeliverBuffered(true);
        for (int32 Index = 0; Index < Devices.Num(); ++Index) Devices[Index]->Serialize(Text, Verbosity, Category);
    } else {
        BufferedLines.Emplace(Text, Verbosity, Category);
    }
}

void FLogRedirector::Flush() {
    FScopeLock ScopeLock(&Lock);
    if (FPlatformTLS::GetCurrentThreadId() != OwningThread) return;
    DeliverBuffered(true);
    for (int32 Index = 0; Index < Devices.Num(); ++Index) Devices[Index]->Flush();
}

void FLogRedirector::FlushBufferedLines() {
    FScopeLock ScopeLock(&Lock);
    DeliverBuffered(true);
}

void FLogRedirector::EmergencyFlush() {
    // A bounded wait: the thread holding the lock may be stuck behind the failure that is
    // being reported, and the report must still end the process.
    bool bLocked = false;
    for (int32 Attempt = 0; Attempt < 2000 && !bLocked; ++Attempt) {
        bLocked = Lock.TryLock();
        if (!bLocked) FPlatformProcess::SleepWithoutStats(0.001f);
    }
    if (!bLocked) return;
    // The lines go to every device, not only those that accept any thread: a dying process
    // gets no later chance to deliver them, and the lock still keeps the devices from being
    // called concurrently. The devices are flushed so that what they hold reaches its file or
    // stream before the process ends.
    DeliverBuffered(true);
    for (int32 Index = 0; Index < Devices.Num(); ++Index) Devices[Index]->Flush();
    Lock.Unlock();
}

void FLogRedirector::TearDown() {
    FScopeLock ScopeLock(&Lock);
    DeliverBuffered(false);
    for (int32 Index = 0; Index < Devices.Num(); ++Index) Devices[Index]->TearDown();
    Devices.Empty();
}

void FLogRedirector::ReplayBacklog(FOutputDevice& Device) {
    FScopeLock ScopeLock(&Lock);
    for (int32 Index = 0; Index < Backlog.Num(); ++Index) {
        const FBufferedLine& Line = Backlog[Index];
        Device.Serialize(*Line.Text, Line.Verbosity, Line.Category);
    }
}

void FLogRedirector::SetBacklogEnabled(bool bEnabled) {
    FScopeLock ScopeLock(&Lock);
    bBacklogEnabled = bEnabled;
    if (!bEnabled) Backlog.Empty();
}

void FLogRedirector::MakeCurrentThreadOwner() {
    FScopeLock ScopeLock(&Lock);
    DeliverBuffered(false);
    OwningThread = FPlatformTLS::GetCurrentThreadId();
}

void FLogRedirector::AddDevice(FOutputDevice* Device) {
    if (!Device) return;
    FScopeLock ScopeLock(&Lock);
    Devices.AddUnique(Device);
}

void FLogRedirector::RemoveDevice(FOutputDevice* Device) {
    FScopeLock ScopeLock(&Lock);
    Devices.Remove(Device);
}

bool FLogRedirector::HasDevice(FOutputDevice* Device) const {
    FScopeLock ScopeLock(&Lock);
    return Devices.Contains(Device);
}

void SetupOutputDevices() {
    // The file log device lives for the whole process and is never destroyed: the redirector
    // keeps a pointer to it, and lines may still be logged while static objects are destroyed.
    alignas(FFileOutputDevice) static unsigned char FileLogStorage[sizeof(FFileOutputDevice)];
    static FFileOutputDevice* const FileLog = new (FileLogStorage) FFileOutputDevice();

    FLogRedirector& Redirector = FLogRedirector::Get();
    Redirector.AddDevice(FileLog);
    if (!FParseHelpers::HasParam(FCommandLine::Get(), u"NOCONSOLE")) Redirector.AddDevice(GLogConsole);
    // The Windows platform has no event-log device.
}

namespace {
template <typename CharType>
void LogEscapedLines(const CharType* Data, int32 Count) {
    using UnsignedType = std::make_unsigned_t<CharType>;
    FString Line;
    bool bEscaped = false;
    const auto EndLine = [&Line, &bEscaped] {
        if (bEscaped) {
            Line.TrimLeading();
            FLogRedirector::Get().Log(Line);
        }
        Line.Reset();
        bEscaped = false;
    };
    for (int32 Index = 0; Index < Count; ++Index) {
        const uint32 Value = UnsignedType(Data[Index]);
        if (Value >= 0x80) {
            TCHAR Escape[16];
            FCString::FormatInto(Escape, 16, u"[0x%X]", Value);
            Line += Escape;
            bEscaped = true;
        } else if (Value >= 10 && Value <= 13) {
            EndLine();
        } else if (Value != 0) {
            Line.AppendChar(TCHAR(Value));
        }
    }
    EndLine();
}
} // namespace

void LogFileTextLines(const ANSICHAR* Data, int32 Count) { LogEscapedLines(Data, Count); }

void LogFileTextLines(const TCHAR* Data, int32 Count) { LogEscapedLines(Data, Count); }

const TCHAR* GetTimestampText() {
    static TCHAR Timestamp[1024];
    const FDateTime Now = FDateTime::Now();
    int32 Year, Month, Day;
    Now.GetDate(Year, Month, Day);
    const int32 DateLength = FCString::FormatInto(Timestamp, 1024, u"%02d/%02d/%02d ", Month, Day, Year % 100);
    if (DateLength > 0) GetTimeText(Timestamp + DateLength, 1024 - DateLength);
    return Timestamp;
}

void GetTimeText(TCHAR* Buffer, int32 BufferSize) {
    const FDateTime Now = FDateTime::Now();
    FCString::FormatInto(Buffer, BufferSize, u"%02d:%02d:%02d", Now.GetHour(), Now.GetMinute(), Now.GetSecond());
}

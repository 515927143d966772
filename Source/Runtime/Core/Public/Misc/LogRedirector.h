// FLogRedirector: the one process-wide output device that every log line goes through. It
// hands each line to the devices registered with it. Only the owning thread (normally the game
// thread) calls the devices directly; lines logged on other threads wait in a buffer until the
// owning thread logs, flushes or calls FlushBufferedLines (once per frame). Every operation
// takes the redirector's lock, so devices see one line at a time. The redirector does not own
// its devices: a device must be removed before it is destroyed.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

// A line kept for later delivery.
struct FBufferedLine {
    FBufferedLine(const TCHAR* InText, EVerbosityLevel::Type InVerbosity, const FName& InCategory)
        : Text(InText), Verbosity(InVerbosity), Category(InCategory) {}

    FString Text;
    EVerbosityLevel::Type Verbosity;
    FName Category;
};

class FLogRedirector : public FOutputDevice {
public:
    // The instance, made on the first call; that call's thread becomes the owning thread.
    static FLogRedirector& Get();

    ~FLogRedirector() override;

    // Keeps the line in the backlog when enabled. On the owning thread with at least one
    // device: delivers the waiting lines, then the line, to every device in order. Otherwise
    // the line waits (also on the owning thread while no device is registered).
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // Owning thread only (elsewhere nothing happens): delivers the waiting lines, then flushes
    // every device.
    void Flush() override;
    // Delivers the waiting lines to the devices that accept any thread (the others never get
    // them), tears every device down and forgets them; later lines only wait.
    void TearDown() override;
    bool AcceptsAnyThread() const override { return false; }

    // Delivers the waiting lines to every device, on whatever thread calls it.
    virtual void FlushBufferedLines();
    // For a process about to die: delivers the waiting lines to every device and flushes every
    // device. Waits at most about two seconds for the lock (a thread that holds it may be the
    // one failing); without it nothing is delivered.
    virtual void EmergencyFlush();
    // Sends every backlog line, oldest first, to Device (registered or not).
    virtual void ReplayBacklog(FOutputDevice& Device);
    // While enabled every line is also kept in the backlog; disabling frees it.
    virtual void SetBacklogEnabled(bool bEnabled);
    // Delivers the waiting lines to the devices that accept any thread, then makes the calling
    // thread the owning thread.
    virtual void MakeCurrentThreadOwner();

    // Adds a device at the end; null and a device already registered are ignored.
    void AddDevice(FOutputDevice* Device);
    // Removes every occurrence, keeping the order of the others.
    void RemoveDevice(FOutputDevice* Device);
    bool HasDevice(FOutputDevice* Device) const;

private:
    FLogRedirector();
    // Delivers and frees the waiting lines: to every device, or to those that accept any
    // thread. The lock is held.
    void DeliverBuffered(bool bAllDevices);

    TArray<FBufferedLine> BufferedLines;
    TArray<FBufferedLine> Backlog;
    TArray<FOutputDevice*> Devices;
    uint32 OwningThread;
    bool bBacklogEnabled = false;
    mutable FCriticalSection Lock;
};

// Start-up: registers the process's file log device (once) and, unless the command line holds
// "NOCONSOLE", the platform's console window device (GLogConsole, when there is one). The
// command line must be set.
void SetupOutputDevices();

// Turns text read from a file into log lines that show its unusual characters: each byte or
// character of value 0x80 or more becomes "[0x<hex>]", the characters 10 to 13 end a line and
// zeros are skipped. Only lines holding such an escape are logged (to the log redirector,
// verbosity Log, no category), without their leading white space. Count is in units of the
// text; any thread.
void LogFileTextLines(const ANSICHAR* Data, int32 Count);
void LogFileTextLines(const TCHAR* Data, int32 Count);

// The current local date and time as "MM/DD/YY hh:mm:ss" in a process-wide buffer that every
// call overwrites. Not for two threads at once.
const TCHAR* GetTimestampText();
// Writes the current local time as "hh:mm:ss" into Buffer (at most BufferSize - 1 characters,
// always terminated when BufferSize > 0).
void GetTimeText(TCHAR* Buffer, int32 BufferSize);

// FFileOutputDevice: writes log lines to a text file (UTF-8, one formatted line per log line,
// "\r\n" after each). The file is created on the first line, together with its folder, and
// starts with "Log file open, <timestamp>"; TearDown writes "Log file closed, <timestamp>" and
// closes it for good. Calls must not overlap (the log redirector serialises them); any thread.
#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

class FString;

class FFileOutputDevice : public FOutputDevice {
public:
    // A null or empty name writes the default log file (GetDefaultLogFilename). At most 1023
    // characters of the name are kept. With bAppendIfExists an existing file is continued,
    // otherwise it is replaced when the device opens it.
    explicit FFileOutputDevice(const TCHAR* InFilename = nullptr, bool bAppendIfExists = false);
    // Tears the device down.
    ~FFileOutputDevice() override;

    // Lines of the colour verbosity carry no text and are skipped. The line layout follows
    // GLogTimeMode. When the file cannot be created the device stays silent for good.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    void Flush() override;
    void TearDown() override;
    bool AcceptsAnyThread() const override { return true; }

    // The name given at construction, or the default one.
    const TCHAR* GetFilename() const { return Filename; }

    // "<game name>.log" in the game's log folder (FPaths::GameLogDir).
    static FString GetDefaultLogFilename();

private:
    bool Open();
    void WriteLine(const FString& Line);

    TCHAR Filename[1024];
    // The open file (a C library stream), null until the first line and after TearDown.
    void* Writer = nullptr;
    // Status: the file could not be created; the device was torn down.
    uint8 bOpenFailed = 0;
    uint8 bTornDown = 0;
    bool bAppendIfExists;
};

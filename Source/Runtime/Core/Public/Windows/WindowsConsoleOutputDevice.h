// FWindowsConsoleOutputDevice: the debug console window as a log device. While shown, every
// log line is written to the process's console, errors in bright red and warnings in bright
// yellow unless a colour line (verbosity SetColor) chose the colours; the console's buffer
// size and window place are kept in section [DebugWindows] of the device's ini file between
// runs. Also the console's control handler (Ctrl+C, closing the console) and the switch of
// standard output to UTF-8.
// Threading: Serialize runs where the log redirector calls it; Show and the ini name belong to
// the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/OutputDevice.h"

class FWindowsConsoleOutputDevice : public FOutputDevice {
public:
    FWindowsConsoleOutputDevice() = default;
    // Saves the geometry when shown (the console itself is left to the process's end).
    ~FWindowsConsoleOutputDevice() override;

    // Writes the formatted line ("\r\n" ended, at most 1023 characters in all) while shown. A
    // line of verbosity SetColor is a colour code instead (see SetColor): a non-empty one stays
    // in force, errors and warnings included, until an empty one ends it.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    void Flush() override {}
    void TearDown() override {}
    bool AcceptsAnyThread() const override { return false; }

    // Showing opens a console (or uses the one the process has), sizes its buffer and places
    // its window from [DebugWindows] ("ConsoleWidth" 160, "ConsoleHeight" 4000, "ConsoleX",
    // "ConsoleY"; the switches "ConsoleX=" and "ConsoleY=" win over the ini) and registers the
    // control handler. Hiding saves the geometry and lets the console go.
    virtual void Show(bool bShowWindow);
    // Whether the device has a console to write to.
    virtual bool IsShown();
    // Whether the process has a console of its own (for example when started from a prompt).
    virtual bool IsAttached();

    // The ini file the geometry is read from and saved to (the game ini); empty: not saved.
    void SetIniFilename(const TCHAR* InFilename) { IniFilename = InFilename; }
    // Sets the console's colours from a code of up to 8 characters, each '0' or anything else
    // for 1, in the order foreground red, green, blue, intensity, background red, green, blue,
    // intensity ("1001" bright red). The empty text is the default white.
    void SetColor(const TCHAR* Color);

private:
    void SaveToIni();

    FString IniFilename;
    // Standard output of the console; null while hidden.
    void* ConsoleHandle = nullptr;
    bool bOverrideColorSet = false;
    bool bHadConsole = false;
};

// Registers the handler that turns Ctrl+C, Ctrl+Break, closing the console, log-off and
// shut-down into an exit request (a second one ends the process at once).
void InstallConsoleCtrlHandler();
// Puts the C run time's standard output into UTF-8 text mode (the switch "UTF8Output").
void SetStdOutToUtf8();

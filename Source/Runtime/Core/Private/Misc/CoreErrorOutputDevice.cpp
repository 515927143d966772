// The error output device the core installs until the platform puts its own in place (the
// Windows one adds minidumps and crash reports): the error reaches standard error, the log's
// waiting lines are delivered and its devices flushed, and the process ends with exit code 3.
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/StdStreamText.h"

#include <cstdio>
#include <unistd.h>

namespace {

class FCoreErrorOutputDevice final : public FOutputDevice {
public:
    constexpr FCoreErrorOutputDevice() = default;

    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        (void)Verbosity;
        (void)Category;
        // A second fatal error (another thread, or this one while tearing the log down) returns
        // at once: the caller then waits for, or takes, the end of the process.
        if (!BeginCriticalError()) return;
        // Standard error first: it needs no engine lock and no allocation, so the message is out
        // even if what follows gets stuck or fails.
        WriteTextToStream(stderr, Text);
        std::fflush(stderr);
        // Lines logged since the error was recorded, then every device flushed to its file.
        FLogRedirector::Get().EmergencyFlush();
        std::fflush(stdout);
        // No exit handlers: static objects may be in any state after a fatal error.
        _exit(3);
    }
    bool AcceptsAnyThread() const override { return true; }
};

// Never destroyed: fatal errors can happen while static objects are being destroyed at exit.
union FNeverDestroyed {
    constexpr FNeverDestroyed() : Device() {}
    ~FNeverDestroyed() {}
    FCoreErrorOutputDevice Device;
};
constinit FNeverDestroyed CoreErrorDevice;

} // namespace

FOutputDevice* ErrorOutputDevice = &CoreErrorDevice.Device;

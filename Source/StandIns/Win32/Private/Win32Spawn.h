// Starting programs without a shell, shared by CreateProcessW and the shell's verbs, and the
// process objects behind process handles.
#pragma once

#include "Win32Objects.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace Win32StandIn {

// A started program. A reaper thread waits for its end, records the exit code and signals
// the object; it holds one reference, each handle another.
struct FStandInProcess final : FStandInObject {
    explicit FStandInProcess(int InReferences) : FStandInObject(EObjectKind::Process), Exited(true, false), References(InReferences) {}
    DWORD Wait(DWORD Milliseconds) override { return Exited.Wait(Milliseconds); }
    void Close() override { Release(); }
    void Release() {
        if (References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    pid_t Pid = 0;
    std::atomic<int> ExitCode{259}; // STILL_ACTIVE until the program ends
    FSignal Exited;
    std::atomic<int> References;
};

struct FSpawnOptions {
    // Keep every descriptor not marked close-on-exec (Windows' inherited handles). Without it
    // only descriptors 0, 1 and 2 reach the program.
    bool bInheritDescriptors = false;
    // A session of its own, without a terminal.
    bool bDetached = false;
    // The program's directory; empty keeps ours.
    std::string CurrentDirectory;
};

// Starts Program (a path) with Arguments (the first is the program's name for itself). Returns
// the process object holding HandleReferences references besides the reaper's (0: nobody
// keeps a handle), or null with errno's Windows code as the last error.
FStandInProcess* SpawnProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                              const FSpawnOptions& Options, int HandleReferences);

// The path of an executable file called Name: Name itself when it names a folder, else the
// first match in Folders and then in this system's PATH. Empty when there is none.
std::string FindProgram(const std::string& Name, const std::vector<std::string>& Folders);

// The folder of the running executable, without a trailing '/'.
std::string ExecutableFolder();

} // namespace Win32StandIn

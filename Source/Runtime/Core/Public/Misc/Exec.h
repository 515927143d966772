// The command-executing interface: objects that can handle a console command line implement
// it, and FRegisteredExec objects join the process-wide chain of handlers that every console
// line is offered to. Commands are dispatched on the game thread; handlers are made and
// destroyed there or during static initialisation and exit.
#pragma once

#include "CoreTypes.h"

class UWorld;
class FOutputDevice;

class FExec {
public:
    virtual ~FExec();

    // Returns true when the command was handled; output goes to Ar. The interface itself has
    // no handler: calling this base version is a fatal error.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
};

// A handler that is on the process-wide handler list from the end of its constructor to the
// start of its destructor, after the handlers registered before it.
class FRegisteredExec : public FExec {
public:
    FRegisteredExec();
    // Removes every entry of this object from the list, keeping the others in order.
    ~FRegisteredExec() override;
    FRegisteredExec(const FRegisteredExec&) = delete;
    FRegisteredExec& operator=(const FRegisteredExec&) = delete;

    // Offers the command to every handler in registration order; true at the first that
    // handles it, false when none does.
    static bool StaticExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
};

// A registered handler that forwards to a plain function; static registrations of commands use
// it so that a command needs no class of its own.
class FRegisteredExecFunction : public FRegisteredExec {
public:
    using FExecFunction = bool (*)(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

    explicit FRegisteredExecFunction(FExecFunction InFunction) : Function(InFunction) {}
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override { return Function(InWorld, Cmd, Ar); }

private:
    FExecFunction Function;
};

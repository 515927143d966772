// The command-executing interface: objects that can handle a console command line implement
// it. Commands are dispatched on the game thread.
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

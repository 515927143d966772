// UCommandlet: one batch job the executable runs instead of the game ("-run=<Name>" or a first
// argument "<Name>Commandlet"). A commandlet is a class; the engine loop reads the flags of its
// default object, creates one instance and runs Main with the command line.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/Object.h"

class UCommandlet : public UObject {
    DECLARE_OBJECT_CLASS(UCommandlet, UObject)
public:
    // Reads the commandlet's own switches from the command line (nothing by default).
    virtual void ParseParms(const TCHAR* Parms) {}
    // The job; its result becomes the process's error level.
    virtual int32 Main(const FString& Params) { return 0; }

    // How the run counts: as a server, as a client; an editor-only commandlet cannot run here.
    bool IsServer = true;
    bool IsClient = true;
    bool IsEditor = false;
    // Whether the commandlet's log lines also go to the console window.
    bool LogToConsole = false;
    // Whether errors in the feedback context turn a result of 0 into 1.
    bool ShowErrorCount = true;
};

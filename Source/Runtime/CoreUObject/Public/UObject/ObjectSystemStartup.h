// Start-up of the object-system module and of the object system itself, and the creation of
// redirector objects. Start-up runs once, on the game thread, before other threads use objects.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObject;
struct FObjectInstancingGraph;

// The module's start-up: registers the queued classes, binds InitObjectSystem to the core's
// application-services-ready notification (FCoreDelegates::OnInit) and builds the package-name
// mount table.
void StartupObjectSystemModule();

// The last step of InitObjectSystem: the object base layer, the garbage-collection verification
// setting, and the transient package "/Engine/Transient" (rooted).
void StaticObjectSystemInit();

// The command-line dependent start-up hooks (InitObjectSystem passes the stored command line):
// "fixupredirects" records every redirector loading follows and enables the redirect
// collector's soft-reference hooks; "cookcommandlet" or "run=cook" enable the hooks alone. Each
// is found anywhere in the text, ignoring case.
void EnableObjectSystemCommandLineHooks(const TCHAR* CommandLine);

// Whether garbage-collection verification is wanted: on unless -NOVERIFYGC, forced on by
// -VERIFYGC; read by StaticObjectSystemInit. No verification pass reads it yet.
extern bool GShouldVerifyGCAssumptions;

// An object of the class "ObjectRedirector" (the linker makes them for redirected exports).
// Fatal with an empty name while Outer is the object under construction on this thread.
UObject* NewObjectRedirector(UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template = nullptr,
                             bool bCopyTransientsFromDefaults = false, FObjectInstancingGraph* InstancingGraph = nullptr);

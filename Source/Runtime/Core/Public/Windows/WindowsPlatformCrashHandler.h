// Crash handling of the Windows platform: what happens when the process fails through an
// unhandled structured exception (on Linux: a processor fault arriving as a signal, or an
// exception raised on purpose), a fatal error, or a call of a pure virtual function. A failure
// becomes an error history text, a minidump, a crash-context document and an error report, and
// the separate crash reporter is started. Everything runs on the failing thread, once per
// process; the globals below are plain (written by the start-up code and the one reporting
// thread).
#pragma once

#include "CoreTypes.h"

class FString;

struct EXCEPTION_POINTERS;
struct EXCEPTION_RECORD;
struct HREPORT__;

// The text of the unhandled exception ("Unhandled Exception: ..."), at most 4095 characters.
extern TCHAR ExceptionDescription[4096];
// Set by the entry code while the guarded main runs: fatal errors then travel as the structured
// exception with code 1.
extern bool GIsGuarded;
// Whether a crash goes to the crash report client (true unless the command line holds
// "useautoreporter"; the entry code clears it).
extern bool GUseCrashReportClient;
// Where a crash writes its minidump when the crash report client is not used; the entry code
// fills it at start-up. Empty: no minidump.
extern TCHAR MiniDumpFilenameW[1024];

// Fills MiniDumpFilenameW with "<game log directory>vortan-v<changelist>-<date and time>.dmp"
// as an absolute path. Entry code, at start-up.
void PrepareMiniDumpFilename();

// The filter of the structured-exception guards: the stack text and exception description go
// into ErrorHistory, then the crash report (or, without the crash report client, the minidump)
// is made. Only the first call in the process reports; every call returns 1 (execute the
// handler).
int32 HandleUnhandledException(EXCEPTION_POINTERS* ExceptionInfo);
// Fills ExceptionDescription from the record's code (and, for access violations, its
// parameters).
void BuildExceptionDescription(const EXCEPTION_RECORD* ExceptionRecord);
// Writes a minidump of the process with the crash-context document as its user stream into
// Path (replaced when it exists). False when the file cannot be created or written.
bool WriteCrashMinidump(const TCHAR* Path, EXCEPTION_POINTERS* ExceptionInfo);
// Makes and queues the error report with the crash-context document and the minidump in the
// crash folder (the game log directory followed by the crash name), then starts the crash
// reporter; when it cannot be started and the process is not unattended, shows ErrorHistory in
// a message dialog. Does nothing when the executable is the crash reporter itself. Returns -1.
int32 SubmitCrashReport(EXCEPTION_POINTERS* ExceptionInfo, const TCHAR* ErrorText);
// Sets the error-reporting value "ForceQueue" of the current user to 1 or 0.
void SetErrorReportingForceQueue(bool bValue);
// The report's ten parameters (application, fault module, exception, command line, branch).
void SetCrashReportParameters(HREPORT__* Report, EXCEPTION_POINTERS* ExceptionInfo, const TCHAR* ErrorText);
// "major.minor.build" of the file's product version, or "0.0.0" when it has no version
// resource; cut to BufferLength - 1 characters.
void GetFileProductVersion(const TCHAR* FileName, TCHAR* Buffer, uint32 BufferLength);
// Writes the auto-reporter's dump file (and the configuration dump) into the game log directory
// and starts the auto-reporter with them, unless the crash report client is used or the
// command line holds "CrashForVAT".
void LaunchAutoReporter(const TCHAR* ErrorText);
// The full, collapsed path of a crash reporter program given relative to the executable's
// folder (FPlatformProcess::BaseDir): where it is found does not depend on the working folder.
FString GetCrashReporterPath(const TCHAR* RelativeToExecutable);
// Starts a crash reporter program at normal priority, detached from the console, with no
// handle of this process inherited (the crashing process's open files must not stay open in
// the reporter). Does not wait for it. False when it cannot be started.
bool StartCrashReporterProgram(const FString& ProgramPath, const FString& Arguments);
// The run time's handler for a call of a pure virtual function: a fatal error.
void HandlePureVirtualCall();
// Installs HandlePureVirtualCall, keeping the handler it replaces for a nested call. Platform
// start-up, once.
void InstallPureVirtualCallHandler();

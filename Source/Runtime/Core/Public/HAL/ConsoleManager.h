// FConsoleManager: the one registry of console objects (HAL/IConsoleManager.h). It builds
// variables and commands for their registrants and owns them, files them under names compared
// ignoring case, resolves re-registrations and ini placeholders, runs a line typed at the
// console, keeps the console history and tells sinks once per batch that variables changed.
// Created on first use (usually by a static initialiser) and never destroyed while the process
// runs. Registration, lookup and unregistration take the manager's lock and may happen on any
// thread; the history and the sinks are the game thread's.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "HAL/CriticalSection.h"
#include "HAL/IConsoleManager.h"

// Bound to the restricted variable "r.DumpingMovie": <= 0 off, < 0 remains on, > 0 remains on
// for that many frames. Read by the renderer.
extern int32 GIsDumpingMovie;

class FConsoleManager {
public:
    // The singleton; creates it when it does not exist yet.
    static FConsoleManager& Get() {
        if (!Singleton) CreateInstance();
        return *Singleton;
    }
    // Creates the singleton and registers "r.DumpingMovie" on it; nothing when it exists.
    static void CreateInstance();
    // The singleton, or null before the first registration or call to Get.
    static FConsoleManager* GetSingleton() { return Singleton; }

    virtual ~FConsoleManager();

    // ---- Registration ----
    // Each builds the object, adds it under Name (see AddConsoleObject) and returns the variable
    // or command now registered under Name, which is not always the one just built. Help texts
    // are copied. Flags may carry a set-by level in the top byte.
    virtual IConsoleVariable* RegisterStringVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help,
                                                     uint32 Flags);
    virtual IConsoleVariable* RegisterFloatVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags);
    virtual IConsoleVariable* RegisterIntVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags);
    // Over the registrant's variable, which must outlive the console object; its current value
    // is the default.
    virtual IConsoleVariable* RegisterFloatVariableRef(const TCHAR* Name, float* RefValue, const TCHAR* Help, uint32 Flags);
    virtual IConsoleVariable* RegisterIntVariableRef(const TCHAR* Name, int32* RefValue, const TCHAR* Help, uint32 Flags);
    // Over bit BitNumber of the registrant's force-0 and force-1 byte arrays (neither is
    // touched here). FlagName is not used.
    virtual IConsoleVariable* RegisterBitVariableRef(const TCHAR* Name, const TCHAR* FlagName, uint32 BitNumber,
                                                     uint8* Force0MaskPtr, uint8* Force1MaskPtr, const TCHAR* Help,
                                                     uint32 Flags);

    // ---- Variable sinks (game thread) ----
    // Runs every bound sink in registration order when a variable changed since the last call,
    // then forgets the change. The frame loop calls it once per frame and the console after each
    // set, so sinks see batches of changes.
    virtual void CallVariableSinks();
    virtual void RegisterVariableSink(const FConsoleCommandDelegate& Sink);
    // Removes every sink bound to the same binding as Sink (copies of one delegate share it);
    // an unbound Sink removes the unbound sinks. Returns how many were removed.
    virtual int32 UnregisterVariableSink(const FConsoleCommandDelegate& Sink);
    // As RegisterVariableSink; returns the sink's handle (the empty handle when unbound).
    virtual FDelegateHandle RegisterVariableSinkHandle(const FConsoleCommandDelegate& Sink);
    // Removes every sink with Handle; returns how many were removed.
    virtual int32 UnregisterVariableSinkHandle(FDelegateHandle Handle);

    // A command that only reserves its name and help: it reports every line as not handled, so
    // the line goes on to the program's other command handlers.
    virtual IConsoleCommand* RegisterExecCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags);
    virtual IConsoleCommand* RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                             const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags);
    virtual IConsoleCommand* RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                             const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags);
    virtual IConsoleCommand* RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                             const FConsoleCommandWithWorldDelegate& Command, uint32 Flags);
    virtual IConsoleCommand* RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                             const FConsoleCommandWithArgsDelegate& Command, uint32 Flags);
    virtual IConsoleCommand* RegisterCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command,
                                             uint32 Flags);

    // Null: nothing. A variable with bKeepState stays registered with the flags word exactly
    // CF_Unregistered and keeps its value, so a later registration of the name takes it back;
    // anything else is removed and released (pointers to it become invalid). Placeholders
    // cannot be unregistered.
    virtual void UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState);

    // ---- Lookup (any thread) ----
    // The variable registered under Name; null when none, when it is a command, a placeholder or
    // unregistered.
    virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name) const;
    // The object registered under Name; null when none or a placeholder.
    virtual IConsoleObject* FindConsoleObject(const TCHAR* Name) const;
    // Calls Visitor with every registered name that begins with Prefix (ignoring case; "" for
    // all) and its object, placeholders and unregistered variables included, in storage order.
    // The visitor runs under the lock and must not register or unregister anything.
    virtual void ForEachConsoleObject(const FConsoleObjectVisitor& Visitor, const TCHAR* Prefix) const;

    // Runs one line typed at the console (game thread): "name" prints a variable, "name ?" its
    // help, "name value" sets it at the level Console, and a command runs with the rest of the
    // line split into arguments. Messages go to OutputDevice. Returns false when the line names
    // no console object usable from the console (unknown, restricted or unregistered), so the
    // caller can offer it to its other command handlers.
    virtual bool ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& OutputDevice, UWorld* InWorld);

    // ---- Console history (game thread) ----
    // Appends Entry, dropping the oldest entries first so that at most 65 remain, and saves the
    // history file (the generated config directory's "ConsoleHistory.ini").
    virtual void AddConsoleHistoryEntry(const TCHAR* Entry);
    // The history, oldest first.
    virtual void GetConsoleHistory(TArray<FString>& Out);

    // Whether Name has an entry of any kind, placeholders and unregistered variables included.
    virtual bool IsNameRegistered(const TCHAR* Name) const;

    // Called by the rendering thread with its thread id and propagation object when it starts,
    // and with 0 and null when it stops. The object must live until it is replaced.
    virtual void SetRenderPropagation(uint32 InRenderThreadId, IConsoleRenderPropagation* InCallback);

    // Files NewObject under Name and returns the object now registered there: NewObject, or
    // the existing variable when a variable is registered again (NewObject is then released).
    // A command replaces a command; a variable replacing an ini placeholder takes over the
    // placeholder's value at its level. Replacing a variable by a command or the reverse is a
    // fatal error.
    IConsoleObject* AddConsoleObject(const TCHAR* Name, IConsoleObject* NewObject);
    // The name Object is registered under, as registered; empty when it is not registered.
    FString FindObjectName(const IConsoleObject* Object) const;

private:
    friend struct FConsoleManagerInternals;

    FConsoleManager() = default;
    FConsoleManager(const FConsoleManager&) = delete;
    FConsoleManager& operator=(const FConsoleManager&) = delete;

    void LoadHistoryIfNeeded();
    void SaveHistory();

    static FConsoleManager* Singleton;

    // Keys compare and hash ignoring case.
    TMap<FString, IConsoleObject*> ConsoleObjects;
    // Oldest first.
    TArray<FString> HistoryEntries;
    bool bHistoryWasLoaded = false;
    TArray<FConsoleCommandDelegate> ConsoleVariableChangeSinks;
    // Written by the rendering thread when it starts and stops, read on every set.
    IConsoleRenderPropagation* volatile RenderPropagation = nullptr;
    // Kept with the callback; nothing here consults it.
    uint32 RenderThreadId = 0;
    // Set by every accepted set of a value variable, from any thread. Initially set so that the
    // first sink call after start-up runs the sinks.
    volatile int32 bVariablesChanged = 1;
    mutable FCriticalSection ConsoleObjectsLock;
};

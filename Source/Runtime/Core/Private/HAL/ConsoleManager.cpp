/*
 * Registry of named console objects, both commands and variables. They are kept in ConsoleObjects,
 * which holds one reference to each object and is guarded by ConsoleObjectsLock. Every
 * registration goes through AddConsoleObject, which decides whether a new object is added,
 * replaces an old one, or is dropped in favour of it. Lookups through FindConsoleObject hide ini
 * placeholders. ProcessUserConsoleInput parses typed lines into command calls or variable reads
 * and sets. Variable changes raise bVariablesChanged atomically, and CallVariableSinks runs the
 * registered sinks once per raised mark. The typed history is loaded lazily from an ini file and
 * rewritten in full after each addition. CreateInstance must run before Get is used.
 */
#include "HAL/ConsoleManager.h"

#include "HAL/ConsoleObjects.h"
#include "HAL/PlatformAtomics.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Misc/OutputDevice.h"

#include <utility>

// Backs r.DumpingMovie, which CreateInstance registers as a reference variable.
int32 GIsDumpingMovie = 0;

FConsoleManager* FConsoleManager::Singleton = nullptr;

namespace {
// The history keeps this many entries before an add; the add makes it one more.
constexpr int32 MaxHistoryEntriesBeforeAdd = 64;

const TCHAR* const HistorySection = TEXT("ConsoleHistory");
const TCHAR* const HistoryKey = TEXT("History");
const TCHAR* const HistoryFilename = TEXT("ConsoleHistory.ini");

// Command 1, variable 2: objects of different kinds may not replace each other.
int32 GetObjectKind(IConsoleObject* Object) {
    // An object that is only a command gives 1, only a variable gives 2, and one that answers to
    // both gives 3.
    return (Object->AsCommand() ? 1 : 0) | (Object->AsVariable() ? 2 : 0);
}

// The generated (user-saved) config directory's "ConsoleHistory.ini".
FString GetHistoryFilename() { return FPaths::GeneratedConfigDir() + HistoryFilename; }
} // namespace

// Reads and writes of the render propagation pointer and the changed mark go through platform
// atomics, matching the atomic store in SetRenderPropagation and the atomic read and clear in
// CallVariableSinks.
struct FConsoleManagerInternals {
    static IConsoleRenderPropagation* GetRenderPropagation(FConsoleManager& Manager) {
        return FPlatformAtomics::AtomicReadPtr(&Manager.RenderPropagation);
    }
    static void MarkVariablesChanged(FConsoleManager& Manager) {
        FPlatformAtomics::AtomicStore(&Manager.bVariablesChanged, 1);
    }
};

// Console objects exist only once the manager does, so these never create it.
IConsoleRenderPropagation* ConsoleDetail::GetRenderPropagation() {
    return FConsoleManagerInternals::GetRenderPropagation(FConsoleManager::Get());
}

void ConsoleDetail::MarkVariablesChanged() { FConsoleManagerInternals::MarkVariablesChanged(FConsoleManager::Get()); }

// Calling this again does nothing. r.DumpingMovie is registered CF_Restricted, so
// ProcessUserConsoleInput refuses it.
void FConsoleManager::CreateInstance() {
    if (Singleton) return;
    Singleton = new FConsoleManager();
    Singleton->RegisterIntVariableRef(
        TEXT("r.DumpingMovie"), &GIsDumpingMovie,
        TEXT("Allows to dump each rendered frame to disk (slow fps, names MovieFrame..).\n"
             "<=0:off (default), <0:remains on, >0:remains on for n frames (n is the number specified)"),
        CF_Restricted);
}

FConsoleManager::~FConsoleManager() {
    // Each map entry owns one reference to its object, which is given up here.
    for (auto& Pair : ConsoleObjects) Pair.Value->Release();
}

IConsoleVariable* FConsoleManager::RegisterStringVariable(const TCHAR* Name, const FString& DefaultValue,
                                                          const TCHAR* Help, uint32 Flags) {
    // The returned pointer may be an already registered variable of the same name rather than the
    // new one, because AddConsoleObject can release the new object.
    return AddConsoleObject(Name, new FConsoleVariableString(DefaultValue, Help, Flags))->AsVariable();
}

IConsoleVariable* FConsoleManager::RegisterFloatVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help,
                                                         uint32 Flags) {
    return AddConsoleObject(Name, new FConsoleVariableFloat(DefaultValue, Help, Flags))->AsVariable();
}

IConsoleVariable* FConsoleManager::RegisterIntVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help,
                                                       uint32 Flags) {
    return AddConsoleObject(Name, new FConsoleVariableInt(DefaultValue, Help, Flags))->AsVariable();
}

IConsoleVariable* FConsoleManager::RegisterFloatVariableRef(const TCHAR* Name, float* RefValue, const TCHAR* Help,
                                                            uint32 Flags) {
    return AddConsoleObject(Name, new FConsoleVariableFloatRef(RefValue, Help, Flags))->AsVariable();
}

IConsoleVariable* FConsoleManager::RegisterIntVariableRef(const TCHAR* Name, int32* RefValue, const TCHAR* Help,
                                                          uint32 Flags) {
    return AddConsoleObject(Name, new FConsoleVariableIntRef(RefValue, Help, Flags))->AsVariable();
}

IConsoleVariable* FConsoleManager::RegisterBitVariableRef(const TCHAR* Name, const TCHAR* FlagName, uint32 BitNumber,
                                                          uint8* Force0MaskPtr, uint8* Force1MaskPtr,
                                                          const TCHAR* Help, uint32 Flags) {
    // The bit index selects the byte and the mask within both byte arrays, which the registrant
    // owns and must keep alive.
    return AddConsoleObject(Name, new FConsoleVariableBitRef(Force0MaskPtr, Force1MaskPtr, BitNumber, Help, Flags))
        ->AsVariable();
}

void FConsoleManager::CallVariableSinks() {
    // Sinks run only when a variable change has raised the mark since the last run.
    if (!FPlatformAtomics::AtomicRead(&bVariablesChanged)) return;
    // By index: a sink may register further sinks.
    for (int32 Index = 0; Index < ConsoleVariableChangeSinks.Num(); ++Index) {
        ConsoleVariableChangeSinks[Index].ExecuteIfBound();
    }
    // The mark is cleared after every sink has run.
    FPlatformAtomics::AtomicStore(&bVariablesChanged, 0);
}

void FConsoleManager::RegisterVariableSink(const FConsoleCommandDelegate& Sink) { ConsoleVariableChangeSinks.Add(Sink); }

int32 FConsoleManager::UnregisterVariableSink(const FConsoleCommandDelegate& Sink) {
    // A delegate's binding is identified by its handle, which its copies share; unbound
    // delegates all have the empty handle.
    return UnregisterVariableSinkHandle(Sink.GetHandle());
}

FDelegateHandle FConsoleManager::RegisterVariableSinkHandle(const FConsoleCommandDelegate& Sink) {
    ConsoleVariableChangeSinks.Add(Sink);
    // The returned handle is what UnregisterVariableSinkHandle matches on later.
    return Sink.GetHandle();
}

int32 FConsoleManager::UnregisterVariableSinkHandle(FDelegateHandle Handle) {
    // Every sink whose handle matches is removed, and the count is returned. An empty handle
    // matches all unbound sinks at once.
    return ConsoleVariableChangeSinks.RemoveAll(
        [Handle](const FConsoleCommandDelegate& Sink) { return Sink.GetHandle() == Handle; });
}

IConsoleCommand* FConsoleManager::RegisterExecCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags) {
    // Like the other Register calls, the result can be the existing object, since a command
    // replaces an older command of the same name.
    return AddConsoleObject(Name, new FConsoleExecCommand(Help, Flags))->AsCommand();
}

IConsoleCommand* FConsoleManager::RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                                  const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) {
    return AddConsoleObject(Name, new TConsoleCommand<FConsoleCommandWithOutputDeviceDelegate>(Command, Help, Flags))
        ->AsCommand();
}

IConsoleCommand* FConsoleManager::RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                                  const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) {
    return AddConsoleObject(Name, new TConsoleCommand<FConsoleCommandWithWorldAndArgsDelegate>(Command, Help, Flags))
        ->AsCommand();
}

IConsoleCommand* FConsoleManager::RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                                  const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) {
    return AddConsoleObject(Name, new TConsoleCommand<FConsoleCommandWithWorldDelegate>(Command, Help, Flags))
        ->AsCommand();
}

IConsoleCommand* FConsoleManager::RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                                  const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) {
    return AddConsoleObject(Name, new TConsoleCommand<FConsoleCommandWithArgsDelegate>(Command, Help, Flags))
        ->AsCommand();
}

IConsoleCommand* FConsoleManager::RegisterCommand(const TCHAR* Name, const TCHAR* Help,
                                                  const FConsoleCommandDelegate& Command, uint32 Flags) {
    return AddConsoleObject(Name, new TConsoleCommand<FConsoleCommandDelegate>(Command, Help, Flags))->AsCommand();
}

void FConsoleManager::UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState) {
    if (!ConsoleObject) return;
    // The name is found by a linear reverse search, so an object that is not in the map is
    // ignored.
    const FString Name = FindObjectName(ConsoleObject);
    if (Name.IsEmpty()) return;
    // Through the placeholder-hiding lookup, so that a placeholder stays until the real object
    // takes it over.
    IConsoleObject* const Object = FindConsoleObject(*Name);
    if (!Object) return;
    FScopeLock Lock(&ConsoleObjectsLock);
    // A variable unregistered with its state kept stays in the map, flagged CF_Unregistered. A
    // later registration of the same name then reuses it, keeping its value and callback.
    if (bKeepState && Object->AsVariable()) {
        Object->SetFlags(CF_Unregistered);
    } else {
        // Otherwise the entry is removed and the map's reference is released.
        ConsoleObjects.Remove(Name);
        Object->Release();
    }
}

IConsoleVariable* FConsoleManager::FindConsoleVariable(const TCHAR* Name) const {
    IConsoleObject* const Object = FindConsoleObject(Name);
    // Variables flagged CF_Unregistered are hidden here, but FindConsoleObject still returns them.
    if (!Object || (Object->GetFlags() & CF_Unregistered)) return nullptr;
    return Object->AsVariable();
}

IConsoleObject* FConsoleManager::FindConsoleObject(const TCHAR* Name) const {
    IConsoleObject* Object;
    {
        // The lock is held only for the map lookup; the placeholder check below runs after it is
        // released.
        FScopeLock Lock(&ConsoleObjectsLock);
        IConsoleObject* const* Found = ConsoleObjects.Find(FString(Name));
        Object = Found ? *Found : nullptr;
    }
    if (Object && (Object->GetFlags() & CF_IniPlaceholder)) return nullptr;
    return Object;
}

// Visits every object whose name starts with Prefix, compared ignoring case. For example, "r.d"
// matches "r.DumpingMovie", and an empty prefix visits all objects. The visitor runs while
// ConsoleObjectsLock is held.
void FConsoleManager::ForEachConsoleObject(const FConsoleObjectVisitor& Visitor, const TCHAR* Prefix) const {
    FScopeLock Lock(&ConsoleObjectsLock);
    for (const auto& Pair : ConsoleObjects) {
        const TCHAR* Name = *Pair.Key;
        const TCHAR* Wanted = Prefix;
        while (*Wanted && FChar::ToLower(*Name) == FChar::ToLower(*Wanted)) {
            ++Name;
            ++Wanted;
        }
        if (!*Wanted) Visitor.ExecuteIfBound(*Pair.Key, Pair.Value);
    }
}

// Returns false when the line has no name, or when the name is unknown, a placeholder, restricted
// or unregistered. A command returns its own result, and every variable path returns true.
bool FConsoleManager::ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& OutputDevice, UWorld* InWorld) {
    // The name ends at the first space (only U+0020: a tab belongs to the name).
    const TCHAR* Cursor = Input;
    while (*Cursor && *Cursor != u' ') ++Cursor;
    const FString Token(int32(Cursor - Input), Input);
    while (*Cursor == u' ') ++Cursor;
    const TCHAR* const ArgumentText = Cursor;
    if (Token.IsEmpty()) return false;

    IConsoleObject* const Object = FindConsoleObject(*Token);
    if (!Object || (Object->GetFlags() & (CF_Restricted | CF_Unregistered))) return false;
    const FString DisplayName = FindObjectName(Object);

    if (IConsoleCommand* const Command = Object->AsCommand()) {
        TArray<FString> Args;
        FString(ArgumentText).ParseIntoArrayWS(Args);
        // A lone "?" argument prints the command's help instead of running it.
        if (Args.Num() == 1 && Args[0] == TEXT("?")) {
            OutputDevice.LogFormat(TEXT("HELP for '%s':\n%s"), *DisplayName, Object->GetHelpText());
            return true;
        }
        return Command->Execute(std::move(Args), InWorld, OutputDevice);
    }

    IConsoleVariable* const Variable = Object->AsVariable();
    // A bare variable name prints its value and the name of the level that last set it.
    if (!*ArgumentText) {
        OutputDevice.LogFormat(TEXT("%s = \"%s\"      LastSetBy: %s"), *DisplayName, *Variable->GetString(),
                               GetSetByName(Variable->GetFlags()));
        return true;
    }
    // The value is the rest of the line, not split: "r.Foo a b" sets "a b". Quotes keep
    // spaces at its ends.
    FString Value(ArgumentText);
    Value.TrimLeading();
    Value.TrimTrailing();
    // For example, typing r.Foo with the argument "  a " in quotes sets the value to the two
    // spaces, "a" and the trailing space. Without the quotes, both outer spaces would be trimmed
    // away.
    if (Value.Len() >= 2 && Value[0] == u'"' && Value[Value.Len() - 1] == u'"') Value = Value.Mid(1, Value.Len() - 2);

    if (Value == TEXT("?")) {
        OutputDevice.LogFormat(TEXT("HELP for '%s'%s:\n%s"), *DisplayName,
                               (Variable->GetFlags() & CF_ReadOnly) ? TEXT("(ReadOnly)") : TEXT(""),
                               Variable->GetHelpText());
        OutputDevice.LogFormat(TEXT("%s = \"%s\"      LastSetBy: %s"), *DisplayName, *Variable->GetString(),
                               GetSetByName(Variable->GetFlags()));
        return true;
    }
    // The read-only check applies only to console input; code that calls Set directly does not
    // pass through it.
    if (Variable->GetFlags() & CF_ReadOnly) {
        OutputDevice.LogFormat(TEXT("Error: %s is read only!"), *DisplayName);
        return true;
    }
    // When the variable refuses the Console level, the value stays unchanged and the log line
    // shows the old value.
    Variable->Set(*Value, EConsoleSetBy::Console);
    OutputDevice.LogFormat(TEXT("%s = \"%s\""), *DisplayName, *Variable->GetString());
    // Sinks run right away here, so console changes do not wait for the next CallVariableSinks
    // call.
    CallVariableSinks();
    return true;
}

void FConsoleManager::AddConsoleHistoryEntry(const TCHAR* Entry) {
    // The trim runs on each add, after loading. For example, 70 entries loaded from the file
    // become 64, and this add makes 65.
    LoadHistoryIfNeeded();
    while (HistoryEntries.Num() > MaxHistoryEntriesBeforeAdd) HistoryEntries.RemoveAt(0);
    // Repeated lines stay: the history is what was typed, in order.
    HistoryEntries.Add(FString(Entry));
    // The whole history file is rewritten on every add.
    SaveHistory();
}

void FConsoleManager::GetConsoleHistory(TArray<FString>& Out) {
    LoadHistoryIfNeeded();
    Out = HistoryEntries;
}

bool FConsoleManager::IsNameRegistered(const TCHAR* Name) const {
    FScopeLock Lock(&ConsoleObjectsLock);
    // Unlike the Find calls, this also counts ini placeholders and unregistered variables.
    return ConsoleObjects.Contains(FString(Name));
}

void FConsoleManager::SetRenderPropagation(uint32 InRenderThreadId, IConsoleRenderPropagation* InCallback) {
    RenderThreadId = InRenderThreadId;
    // Only the callback is stored atomically; RenderThreadId is a plain write.
    FPlatformAtomics::AtomicStorePtr(&RenderPropagation, InCallback);
}

IConsoleObject* FConsoleManager::AddConsoleObject(const TCHAR* Name, IConsoleObject* NewObject) {
    FScopeLock Lock(&ConsoleObjectsLock);
    IConsoleObject** const Found = ConsoleObjects.Find(FString(Name));
    if (!Found) {
        ConsoleObjects.Add(FString(Name), NewObject);
        return NewObject;
    }
    IConsoleObject* const Existing = *Found;
    // Replacing an object with one of a different kind stops the program.
    if (GetObjectKind(Existing) != GetObjectKind(NewObject)) {
        LowLevelFatalError(__FILE__, __LINE__,
                           TEXT("Console object named '%s' can't be replaced with the new one of different type!"), Name);
    }
    // A command of the same name is simply replaced, and the old one is released.
    if (NewObject->AsCommand()) {
        *Found = NewObject;
        Existing->Release();
        return NewObject;
    }
    if (Existing->GetFlags() & CF_IniPlaceholder) {
        // The value read from the ini survives at its level, unless the registrant's own level
        // is higher (it is normally "Constructor").
        NewObject->AsVariable()->Set(*Existing->AsVariable()->GetString(), Existing->GetFlags() & EConsoleSetBy::Mask);
        *Found = NewObject;
        Existing->Release();
        return NewObject;
    }
    // A re-registration (a module loaded again, or a variable unregistered with its state kept):
    // the existing object stays, so its value, callback and every pointer to it remain valid.
    Existing->SetFlags(NewObject->GetFlags());
    Existing->SetHelpText(NewObject->GetHelpText());
    NewObject->Release();
    return Existing;
}

// Linear scan over all entries. Returns an empty string when the object is not registered.
FString FConsoleManager::FindObjectName(const IConsoleObject* Object) const {
    FScopeLock Lock(&ConsoleObjectsLock);
    for (const auto& Pair : ConsoleObjects) {
        if (Pair.Value == Object) return Pair.Key;
    }
    return FString();
}

void FConsoleManager::LoadHistoryIfNeeded() {
    if (bHistoryWasLoaded) return;
    // The flag is set before reading, so a missing or unreadable file is not tried again; the
    // history then starts empty.
    bHistoryWasLoaded = true;
    HistoryEntries.Empty();
    const FString Filename = GetHistoryFilename();
    FConfigFile History;
    ProcessIniContents(Filename, Filename, &History, false, false);
    const FConfigSection* const Section = History.Find(FString(HistorySection));
    if (!Section) return;
    const FName Key(HistoryKey);
    for (const auto& Pair : *Section) {
        // Only entries under the History key are taken, in section order, and repeated lines stay
        // as separate entries.
        if (Pair.Key == Key) HistoryEntries.Add(Pair.Value);
    }
}

void FConsoleManager::SaveHistory() {
    // The file is rebuilt from memory each time, so it holds only this one section.
    FConfigFile History;
    FConfigSection& Section = History.FindOrAdd(FString(HistorySection));
    const FName Key(HistoryKey);
    // A multimap section keeps repeated lines and their order.
    for (const FString& Entry : HistoryEntries) Section.Add(Key, Entry);
    History.bDirty = true;
    // A history that cannot be written is not worth a message: the console keeps working from
    // the list in memory.
    History.Write(GetHistoryFilename());
}

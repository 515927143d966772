// Deferred registration of native classes, structs and enums. Static initialisers only queue
// (they run before the object system exists and must not create objects); start-up and every
// later module load drain the queues in a fixed order: class records, then passes of pending
// objects, enums and structs (packages first), class builders and class default objects.
// Game thread; nothing here is locked.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObjectBase;
class UEnum;
class UScriptStruct;

// What start-up needs of one class: its class object, and the class described (super classes
// first). Both create on the first call and answer the same object afterwards.
class FDeferredClassRecord {
public:
    virtual UClass* RegisterClass() const = 0;
    virtual UClass* BuildClass() const = 0;
};

using FDeferredClassBuilder = UClass* (*)();
using FDeferredEnumGetter = UEnum* (*)();
using FDeferredStructGetter = UScriptStruct* (*)();

// ---- Called from static initialisers ----
// The class name text ("UDoor") is interned; size and checksum are kept with the record's name
// (FindDeferredClassRecordInfo) but not used here.
void AddDeferredClassRecord(const FDeferredClassRecord* Record, const TCHAR* ClassName, uint32 ClassSize, uint32 Checksum);
// What a class's deferred record was registered with (kept after the record is processed).
struct FDeferredClassRecordInfo {
    FName ClassName;
    uint32 ClassSize = 0;
    uint32 Checksum = 0;
    const FDeferredClassRecord* Record = nullptr;
};
// The record registered under ClassName ("UObject"), or null.
const FDeferredClassRecordInfo* FindDeferredClassRecordInfo(FName ClassName);
// The first record registered under ClassName other than Except, or null: lets a module's table
// of class records defer to a native class declared under the same name. Linear in the records.
const FDeferredClassRecord* FindOtherDeferredClassRecord(FName ClassName, const FDeferredClassRecord* Except);
void AddDeferredClassBuilder(FDeferredClassBuilder Builder, const TCHAR* ClassName);
// PackageName such as "/Script/Engine"; the text must live as long as the process.
void AddDeferredEnumRegistration(FDeferredEnumGetter Getter, const TCHAR* PackageName);
// StructName, the struct's reflected name ("URL"), when given is recorded with the getter so that
// another registration of the same struct can find this one; the text must live as long as the
// process.
void AddDeferredStructRegistration(FDeferredStructGetter Getter, const TCHAR* PackageName,
                                   const TCHAR* StructName = nullptr);
// The getter registered under StructName in PackageName other than Except, or null: lets a
// module's table of structs defer to a native struct declared under the same name. Linear in the
// named registrations.
FDeferredStructGetter FindOtherDeferredStructGetter(FName StructName, const TCHAR* PackageName,
                                                    FDeferredStructGetter Except);

// ---- Called while native objects are registered ----
// Queues an object built in the deferred form; completion gives it class, package and name.
// The texts must live as long as the process (they are literals of registration code).
void RegisterNativeObject(UObjectBase* Object, const TCHAR* PackageName, const TCHAR* ObjectName);
// Completes the object's registration when it is still pending; nothing otherwise.
void CompleteDeferredObjectRegistration(UObjectBase* Object);
// Whether the object waits for completion.
bool IsDeferredObjectRegistrationPending(const UObjectBase* Object);

// ---- Processing ----
// After InitObjectSystemBase: tells the loader the object system is up and completes every
// object queued so far.
void InitObjectSystem();
// InitObjectSystem's last step (ObjectSystemStartup.cpp): redirect tables, the process-lifetime
// handlers (fatal-error shutdown, exit purge, module-load processing, package-loaded query),
// the soft-reference hooks asked for by the command line, then StaticObjectSystemInit. Once.
void InitObjectSystemServices();
void ProcessRegistrants();
void RegisterCompiledInClasses();
void LoadCompiledInStructs();
void LoadCompiledInDefaultProperties();
// Class records, then passes until no pending object, builder or struct is left. Bound to the
// module manager's module-loaded event by BindProcessNewlyLoadedObjectsToModuleLoads.
void ProcessNewlyLoadedObjects();
void BindProcessNewlyLoadedObjectsToModuleLoads();
// One step of asynchronous loading, then the fatal checks for duplicate interpreter handlers.
void TickObjectSystem(bool bUseFullTimeLimit, float TimeLimitSeconds);

// Collects default-property problems while class default objects are built. Error and
// Warning lines are kept (warnings as errors while bTreatWarningsAsErrors); every line is
// passed on to the extra device and the log device when set.
class FDefaultPropertyMessages : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // Errors first, then warnings, each followed by a line feed; empties both lists.
    FString TakeLines();
    bool HasLines() const { return Errors.Num() + Warnings.Num() > 0; }

    // Text put before each kept line followed by " : "; null for none.
    const TCHAR* Context = nullptr;
    bool bTreatWarningsAsErrors = true;
    FOutputDevice* ExtraDevice = nullptr;
    FOutputDevice* LogDevice = nullptr;
    TArray<FString> Errors;
    TArray<FString> Warnings;
};
FDefaultPropertyMessages& GetDefaultPropertyMessages();
// Shows and empties the collected lines, when there are any, as
// "Default Property warnings and errors:\n{0}" in a modal OK message dialog (ShowMessageDialog:
// unattended, the text goes to the warning device).
void ReportDefaultPropertyMessages();

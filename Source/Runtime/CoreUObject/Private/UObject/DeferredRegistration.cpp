/*
 * Collects native registrations queued by static initialisers and plays them back once the object
 * system can take them. Class records, class builders, enum and struct getters and pending native
 * objects wait in heap lists that are created on first use and never freed. InitObjectSystem and
 * ProcessNewlyLoadedObjects drain these lists in a fixed order: class records first, then pending
 * objects, then enums and structs, then class builders and their default objects. Each of these
 * steps can queue more work, so the loop repeats until every list is empty. Warnings and errors
 * raised while default objects are built are collected by one shared output device and shown
 * together.
 */
#include "UObject/DeferredRegistration.h"

#include "Containers/Map.h"
#include "Internationalization/Text.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/MessageDialog.h"
#include "Modules/ModuleManager.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/NativeStructOps.h"
#include "UObject/Package.h"
#include "UObject/Script.h"
#include "UObject/UObjectArray.h"

#include <utility>


namespace DeferredRegistrationDetail {

// Getter is stored without its type. LoadCompiledInStructs casts it back to FDeferredEnumGetter or
// FDeferredStructGetter, depending on which queue the entry came from.
struct FEnumOrStructEntry {
    void* Getter;
    const TCHAR* PackageName;
};

// Each list is made on first use: static initialisers of any module may queue before any other
// static object of this module exists.
TArray<const FDeferredClassRecord*>& QueuedClassRecords() {
    static TArray<const FDeferredClassRecord*>* List = new TArray<const FDeferredClassRecord*>();
    return *List;
}
TArray<FDeferredClassBuilder>& QueuedClassBuilders() {
    static TArray<FDeferredClassBuilder>* List = new TArray<FDeferredClassBuilder>();
    return *List;
}
TArray<FEnumOrStructEntry>& QueuedEnumRegistrations() {
    static TArray<FEnumOrStructEntry>* List = new TArray<FEnumOrStructEntry>();
    return *List;
}
TArray<FEnumOrStructEntry>& QueuedStructRegistrations() {
    static TArray<FEnumOrStructEntry>* List = new TArray<FEnumOrStructEntry>();
    return *List;
}

// Objects waiting for completion: a first-in first-out list giving the order, and a map holding
// what completion needs (and whether an object is still pending).
struct FPendingNode {
    UObjectBase* Object;
    FPendingNode* Next;
};
// Plain pointers are zero-initialised before any dynamic initialiser runs, so RegisterNativeObject
// can append from another module's static initialiser. Head and tail are both null exactly when
// the queue is empty.
FPendingNode* GPendingHead = nullptr;
FPendingNode* GPendingTail = nullptr;

struct FPendingInfo {
    const TCHAR* PackageName;
    const TCHAR* ObjectName;
};
// An entry is removed when its object completes, so a key's presence means the object is still
// pending. Registering one object twice replaces its entry and queues a second node, and that node
// later finds nothing to do.
TMap<UObjectBase*, FPendingInfo>& PendingMap() {
    static TMap<UObjectBase*, FPendingInfo>* Map = new TMap<UObjectBase*, FPendingInfo>();
    return *Map;
}

// Moves the queued objects, in order, to the end of Out and empties the queue.
void DrainQueueInto(TArray<UObjectBase*>& Out) {
    // The list is detached before it is walked, so the queue is empty again when this returns. Out
    // keeps anything it already held, and the queued objects follow in first-in first-out order.
    FPendingNode* Node = GPendingHead;
    GPendingHead = GPendingTail = nullptr;
    while (Node != nullptr) {
        FPendingNode* Next = Node->Next;
        Out.Add(Node->Object);
        delete Node;
        Node = Next;
    }
}

} // namespace DeferredRegistrationDetail

namespace DeferredRegistrationDetail {
// Filled by static initialisers; never freed, like the queues.
TArray<FDeferredClassRecordInfo>& ClassRecordInfos() {
    static TArray<FDeferredClassRecordInfo>* List = new TArray<FDeferredClassRecordInfo>();
    return *List;
}
} // namespace DeferredRegistrationDetail

void AddDeferredClassRecord(const FDeferredClassRecord* Record, const TCHAR* ClassName, uint32 ClassSize, uint32 Checksum) {
    // The info entry outlives the queue. Lookups by name keep working after
    // RegisterCompiledInClasses empties QueuedClassRecords.
    DeferredRegistrationDetail::ClassRecordInfos().Add(FDeferredClassRecordInfo{FName(ClassName), ClassSize, Checksum, Record});
    DeferredRegistrationDetail::QueuedClassRecords().Add(Record);
}

// Linear search in registration order. When several records share a name, the first one registered
// is returned.
const FDeferredClassRecordInfo* FindDeferredClassRecordInfo(FName ClassName) {
    for (const FDeferredClassRecordInfo& Info : DeferredRegistrationDetail::ClassRecordInfos()) {
        if (Info.ClassName == ClassName) return &Info;
    }
    return nullptr;
}

// Returns the first record registered under ClassName that is not Except, or null when Except is
// the only record with that name.
const FDeferredClassRecord* FindOtherDeferredClassRecord(FName ClassName, const FDeferredClassRecord* Except) {
    for (const FDeferredClassRecordInfo& Info : DeferredRegistrationDetail::ClassRecordInfos()) {
        if (Info.ClassName == ClassName && Info.Record != Except) return Info.Record;
    }
    return nullptr;
}

// The package name is ignored: only the builder itself is queued.
void AddDeferredClassBuilder(FDeferredClassBuilder Builder, const TCHAR*) {
    DeferredRegistrationDetail::QueuedClassBuilders().Add(Builder);
}

void AddDeferredEnumRegistration(FDeferredEnumGetter Getter, const TCHAR* PackageName) {
    DeferredRegistrationDetail::QueuedEnumRegistrations().Add(
        DeferredRegistrationDetail::FEnumOrStructEntry{reinterpret_cast<void*>(Getter), PackageName});
}

namespace DeferredRegistrationDetail {
struct FNamedStructGetter {
    FName StructName;
    const TCHAR* PackageName;
    FDeferredStructGetter Getter;
};
// Unlike the queue, kept after draining: a struct table asks for native structs at build time.
TArray<FNamedStructGetter>& NamedStructGetters() {
    static TArray<FNamedStructGetter>* List = new TArray<FNamedStructGetter>();
    return *List;
}
} // namespace DeferredRegistrationDetail

void AddDeferredStructRegistration(FDeferredStructGetter Getter, const TCHAR* PackageName, const TCHAR* StructName) {
    DeferredRegistrationDetail::QueuedStructRegistrations().Add(
        DeferredRegistrationDetail::FEnumOrStructEntry{reinterpret_cast<void*>(Getter), PackageName});
    // A struct registered without a name is still built, but FindOtherDeferredStructGetter cannot
    // find it.
    if (StructName != nullptr) {
        DeferredRegistrationDetail::NamedStructGetters().Add(
            DeferredRegistrationDetail::FNamedStructGetter{FName(StructName), PackageName, Getter});
    }
}

FDeferredStructGetter FindOtherDeferredStructGetter(FName StructName, const TCHAR* PackageName, FDeferredStructGetter Except) {
    for (const DeferredRegistrationDetail::FNamedStructGetter& Named : DeferredRegistrationDetail::NamedStructGetters()) {
        // Name, package text and getter must all line up. Packages are compared as strings, not as
        // pointers.
        if (Named.StructName == StructName && Named.Getter != Except && FCString::Strcmp(Named.PackageName, PackageName) == 0)
            return Named.Getter;
    }
    return nullptr;
}

// Only the name pointers are stored, so their text must stay valid until the object completes.
void RegisterNativeObject(UObjectBase* Object, const TCHAR* PackageName, const TCHAR* ObjectName) {
    DeferredRegistrationDetail::FPendingNode* Node = new DeferredRegistrationDetail::FPendingNode{Object, nullptr};
    if (DeferredRegistrationDetail::GPendingTail) {
        DeferredRegistrationDetail::GPendingTail->Next = Node;
    } else {
        DeferredRegistrationDetail::GPendingHead = Node;
    }
    DeferredRegistrationDetail::GPendingTail = Node;
    DeferredRegistrationDetail::PendingMap().Add(Object,
                                                 DeferredRegistrationDetail::FPendingInfo{PackageName, ObjectName});
}

bool IsDeferredObjectRegistrationPending(const UObjectBase* Object) {
    // The const_cast only matches the map's key type; nothing is written.
    return DeferredRegistrationDetail::PendingMap().Contains(const_cast<UObjectBase*>(Object));
}

void CompleteDeferredObjectRegistration(UObjectBase* Object) {
    DeferredRegistrationDetail::FPendingInfo Info;
    // Removal comes before completion, so the object no longer counts as pending while it
    // completes. A re-entrant call for the same object, or a second queue node for it, returns at
    // once.
    if (!DeferredRegistrationDetail::PendingMap().RemoveAndCopyValue(Object, Info)) return;
    Object->CompleteRegistration(UClass::StaticClass(), Info.PackageName, Info.ObjectName);
}

void ProcessRegistrants() {
    TArray<UObjectBase*> Pending;
    DeferredRegistrationDetail::DrainQueueInto(Pending);
    // Num() is re-read on each pass, so objects appended by the drain are handled in the same
    // loop. For example, with [A, B], completing A queues C, giving [A, B, C].
    for (int32 Index = 0; Index < Pending.Num(); ++Index) {
        CompleteDeferredObjectRegistration(Pending[Index]);
        // Completing one may queue more (a package class, a super): same pass, at the end.
        DeferredRegistrationDetail::DrainQueueInto(Pending);
    }
}

void InitObjectSystem() {
    // The base is set up only once, even if this runs more than once.
    if (!UObjectInitialized()) InitObjectSystemBase();
    NotifyAsyncLoadingObjectSystemReady();
    // Before any struct is built: a struct takes its native operations when it is made.
    RegisterCoreNativeStructOps();
    // Objects queued by static initialisers complete here, after the struct operations are in
    // place and before the services start.
    ProcessRegistrants();
    InitObjectSystemServices();
}

void RegisterCompiledInClasses() {
    // Records may register further classes, which queue objects but no records.
    for (int32 Index = 0; Index < DeferredRegistrationDetail::QueuedClassRecords().Num(); ++Index)
        DeferredRegistrationDetail::QueuedClassRecords()[Index]->RegisterClass();
    DeferredRegistrationDetail::QueuedClassRecords().Empty();
}

void LoadCompiledInStructs() {
    if (DeferredRegistrationDetail::QueuedEnumRegistrations().Num() > 0) {
        // The queue is moved out and emptied before any getter runs. Getters that queue more go
        // into a fresh list, which the next pass of ProcessNewlyLoadedObjects picks up.
        TArray<DeferredRegistrationDetail::FEnumOrStructEntry> Enums =
            std::move(DeferredRegistrationDetail::QueuedEnumRegistrations());
        DeferredRegistrationDetail::QueuedEnumRegistrations().Empty();
        // Every package is created before the first getter runs, so a getter finds its package
        // whatever the entry order.
        for (const DeferredRegistrationDetail::FEnumOrStructEntry& Entry : Enums)
            CreatePackageObject(nullptr, Entry.PackageName);
        for (const DeferredRegistrationDetail::FEnumOrStructEntry& Entry : Enums)
            reinterpret_cast<FDeferredEnumGetter>(Entry.Getter)();
    }
    // Structs come after enums in every pass.
    if (DeferredRegistrationDetail::QueuedStructRegistrations().Num() > 0) {
        TArray<DeferredRegistrationDetail::FEnumOrStructEntry> Structs =
            std::move(DeferredRegistrationDetail::QueuedStructRegistrations());
        DeferredRegistrationDetail::QueuedStructRegistrations().Empty();
        for (const DeferredRegistrationDetail::FEnumOrStructEntry& Entry : Structs)
            CreatePackageObject(nullptr, Entry.PackageName);
        for (const DeferredRegistrationDetail::FEnumOrStructEntry& Entry : Structs)
            reinterpret_cast<FDeferredStructGetter>(Entry.Getter)();
    }
}

void LoadCompiledInDefaultProperties() {
    if (DeferredRegistrationDetail::QueuedClassBuilders().Num() == 0) return;
    // Moved out and emptied for the same reason as the enum queue.
    TArray<FDeferredClassBuilder> Builders = std::move(DeferredRegistrationDetail::QueuedClassBuilders());
    DeferredRegistrationDetail::QueuedClassBuilders().Empty();
    TArray<UClass*> Built;
    // Every builder runs before any default object is made. Null results are kept here and skipped
    // below.
    for (FDeferredClassBuilder Builder : Builders) Built.Add(Builder());
    for (UClass* Class : Built) {
        if (Class != nullptr && Class->ClassDefaultObject == nullptr) Class->EnsureDefaultObject();
    }
    // Messages raised while building default objects are reported once per batch.
    ReportDefaultPropertyMessages();
}

void ProcessNewlyLoadedObjects() {
    // Class records are handled once per call. Records queued later wait for the next call.
    RegisterCompiledInClasses();
    // Each step can refill another queue, for example a struct getter queueing a native object.
    // The loop ends only when all four queues are empty at the same check.
    while (DeferredRegistrationDetail::GPendingHead != nullptr ||
           DeferredRegistrationDetail::QueuedClassBuilders().Num() > 0 ||
           DeferredRegistrationDetail::QueuedStructRegistrations().Num() > 0 ||
           DeferredRegistrationDetail::QueuedEnumRegistrations().Num() > 0) {
        ProcessRegistrants();
        LoadCompiledInStructs();
        LoadCompiledInDefaultProperties();
    }
}

void BindProcessNewlyLoadedObjectsToModuleLoads() {
    // Guards against binding twice. Every later module load runs ProcessNewlyLoadedObjects once
    // per change notification.
    static bool bBound = false;
    if (bBound) return;
    bBound = true;
    FModuleManager::Get().OnModulesChanged().AddLambda([](FName, EModuleChangeReason Reason) {
        if (Reason == EModuleChangeReason::ModuleLoaded) ProcessNewlyLoadedObjects();
    });
}

void TickObjectSystem(bool bUseFullTimeLimit, float TimeLimitSeconds) {
    TickAsyncLoadingFromObjectSystem(bUseFullTimeLimit, TimeLimitSeconds);
    // The handler tables change only before main: this fires on the first tick or never.
    CheckScriptHandlerDuplicates();
}

// ---- Default-property messages ----

FDefaultPropertyMessages& GetDefaultPropertyMessages() {
    // Never freed, so the collector stays usable during shutdown as well.
    static FDefaultPropertyMessages* Collector = new FDefaultPropertyMessages();
    return *Collector;
}

void FDefaultPropertyMessages::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    // Only errors and warnings are kept. With Context set to "Ctx", a text "X" is kept as the
    // formatted line of "Ctx : X".
    if (Verbosity == EVerbosityLevel::Error || Verbosity == EVerbosityLevel::Warning) {
        FString Message;
        if (Context != nullptr) {
            Message += Context;
            Message += u" : ";
        }
        Message += Text;
        FString Line = FormatLogLine(Verbosity, Category, *Message);
        // With bTreatWarningsAsErrors, warnings go to Errors and so are listed first by TakeLines.
        if (Verbosity == EVerbosityLevel::Error || bTreatWarningsAsErrors) {
            Errors.Add(std::move(Line));
        } else {
            Warnings.Add(std::move(Line));
        }
    }
    if (ExtraDevice != nullptr) ExtraDevice->Serialize(Text, Verbosity, Category);
    // Every message is forwarded whatever its verbosity. The this-check stops the collector from
    // forwarding to itself.
    if (LogDevice != nullptr && LogDevice != this) LogDevice->Serialize(Text, Verbosity, Category);
}

// Joins errors first, then warnings, each ending in a newline, and clears both lists so nothing is
// reported twice.
FString FDefaultPropertyMessages::TakeLines() {
    FString All;
    for (const FString& Line : Errors) {
        All += Line;
        All += u"\n";
    }
    for (const FString& Line : Warnings) {
        All += Line;
        All += u"\n";
    }
    Errors.Empty();
    Warnings.Empty();
    return All;
}

void ReportDefaultPropertyMessages() {
    FDefaultPropertyMessages& Collector = GetDefaultPropertyMessages();
    // No dialog is shown when nothing was collected.
    if (!Collector.HasLines()) return;
    const FString Lines = Collector.TakeLines();
    const FText Pattern(FString(u"Default Property warnings and errors:\n{0}"), FString(u"Core"),
                        FString(u"DefaultPropertyWarningAndErrors"), 0);
    // A modal box in front of a person; unattended it reaches the warning device instead.
    ShowMessageDialog(EMessageDialogType::Ok, FText::Format(Pattern, FText::FromString(Lines)));
}

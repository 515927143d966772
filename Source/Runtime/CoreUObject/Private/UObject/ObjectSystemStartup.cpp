// Start-up of the object system: the module's registration step, the services InitObjectSystem
// binds, the transient package, and the construction rules that only hold inside constructors.
#include "UObject/ObjectSystemStartup.h"

#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/RedirectCollector.h"
#include "Modules/ModuleManager.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"

bool GShouldVerifyGCAssumptions = true;

namespace ObjectSystemStartupDetail {

bool GShutdownAfterErrorRouted = false;

// After a fatal error every live object may release what outlives the process (files, devices).
void ShutdownObjectsAfterError() {
    if (GShutdownAfterErrorRouted || !UObjectInitialized()) return;
    GShutdownAfterErrorRouted = true;
    for (int32 Index = 0; Index < GUObjectArray.GetObjectArrayNum(); ++Index) {
        UObjectBase* Object = GUObjectArray.IndexToObject(Index);
        if (Object != nullptr && Object->GetClass() != nullptr) static_cast<UObject*>(Object)->ShutdownAfterFatalError();
    }
}

bool IsPackageNamed(FName PackageName) {
    if (PackageName.IsNone() || UPackage::StaticClass() == nullptr) return false;
    return StaticFindObjectFast(UPackage::StaticClass(), nullptr, PackageName) != nullptr;
}

void RecordFollowedRedirector(const FString& ReferencingFile, UObject* Redirector) {
    GRedirectCollector.OnRedirectorFollowed(ReferencingFile, Redirector);
}



} // namespace ObjectSystemStartupDetail

void StartupObjectSystemModule() {
    static bool bStarted = false;
    if (bStarted) return;
    bStarted = true;
    RegisterCompiledInClasses();
    FCoreDelegates::OnInit.AddStatic(&InitObjectSystem);
    FPackageName::EnsureRootTableCreated();
}

// The part of InitObjectSystem after the deferred registrations: redirect tables, the handlers
// bound for the life of the process, the command-line dependent hooks, then the transient package.
void InitObjectSystemServices() {
    using namespace ObjectSystemStartupDetail;
    static bool bDone = false;
    if (bDone) return;
    bDone = true;

    // Without a configuration there is nothing to read, and the tables stay readable later.
    if (GConfig != nullptr) ReadRedirectTables(GEngineIni);
    FCoreDelegates::OnShutdownAfterError.AddStatic(&ShutdownObjectsAfterError);
    FCoreDelegates::OnExit.AddStatic(&PurgeAllObjectsAtExit);
    BindProcessNewlyLoadedObjectsToModuleLoads();
    FModuleManager::Get().IsPackageLoaded.BindStatic(&IsPackageNamed);

    // Tools and tests may start the object system before any command line is stored.
    if (FCommandLine::IsInitialized()) EnableObjectSystemCommandLineHooks(FCommandLine::Get());

    StaticObjectSystemInit();
}

void EnableObjectSystemCommandLineHooks(const TCHAR* CommandLine) {
    if (CommandLine == nullptr) return;
    if (FCString::Stristr(CommandLine, u"fixupredirects") != nullptr) {
        FLinkerLoad::RedirectorFollowedEvent.AddStatic(&ObjectSystemStartupDetail::RecordFollowedRedirector);
        GRedirectCollector.EnableSoftReferenceHooks();
    }
    if (FCString::Stristr(CommandLine, u"cookcommandlet") != nullptr || FCString::Stristr(CommandLine, u"run=cook") != nullptr) {
        GRedirectCollector.EnableSoftReferenceHooks();
    }
}

void StaticObjectSystemInit() {
    if (!UObjectInitialized()) InitObjectSystemBase();
    const TCHAR* CommandLine = FCommandLine::IsInitialized() ? FCommandLine::Get() : nullptr;
    if (CommandLine != nullptr) {
        if (FParseHelpers::HasParam(CommandLine, u"VERIFYGC")) GShouldVerifyGCAssumptions = true;
        if (FParseHelpers::HasParam(CommandLine, u"NOVERIFYGC")) GShouldVerifyGCAssumptions = false;
    }
    if (GetTransientPackageObject() == nullptr) {
        UPackage* Transient = static_cast<UPackage*>(
            StaticNewObject(UPackage::StaticClass(), nullptr, FName(u"/Engine/Transient"), RF_NoFlags));
        // Objects that are never saved live here for the whole run.
        Transient->AddToRoot();
        SetTransientPackageObject(Transient);
    }
}

UObject* NewObjectRedirector(UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template,
                             bool bCopyTransientsFromDefaults, FObjectInstancingGraph* InstancingGraph) {
    return NewObjectChecked(Outer, UObjectRedirector::StaticClass(), Name, Flags, Template, bCopyTransientsFromDefaults,
                            InstancingGraph);
}

// ---- Construction rules ----

namespace ObjectSystemStartupDetail {
// The initializer of the construction of Object on this thread; fatal when this thread is not
// constructing or is constructing another object.
FObjectInitializer& InitializerConstructing(const UObject* Object) {
    if (FObjectThreadContext::Get().InConstructorCount <= 0) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"CreateDefultSubobject can only be used inside of UObject constructors. UObject constructing "
                           u"subobjects cannot be created using new or placement new operator.");
    }
    FObjectInitializer* Initializer = FObjectInitializer::GetTopInitializer();
    if (Initializer == nullptr) {
        LowLevelFatalError(__FILE__, __LINE__, u"No object initializer found during construction.");
    }
    if (Initializer->GetObj() != Object) {
        LowLevelFatalError(__FILE__, __LINE__, u"Using incorrect object initializer.");
    }
    return *Initializer;
}
} // namespace ObjectSystemStartupDetail

UObject* UObject::CreateDefaultSubobject(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault,
                                         bool bIsRequired, bool bAbstractYieldsNone, bool bIsTransient) {
    return ObjectSystemStartupDetail::InitializerConstructing(this).CreateDefaultSubobject(
        this, SubobjectName, ReturnType, ClassToCreateByDefault, bIsRequired, bAbstractYieldsNone, bIsTransient);
}

UObject* UObject::CreateEditorOnlyDefaultSubobject(FName, UClass*, bool) {
    ObjectSystemStartupDetail::InitializerConstructing(this);
    // Editor-only data is not part of this build: the initializer makes no such subobject.
    return nullptr;
}

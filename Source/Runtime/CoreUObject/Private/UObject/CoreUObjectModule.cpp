// The object system as a module: loading "CoreUObject" arranges for the object system to start
// once the engine loop announces that its application services (ini files, log, error devices)
// are ready, because the object array's sizes and the redirect tables come from the engine ini.
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"

namespace CoreUObjectModuleDetail {

void StartObjectSystemWhenServicesAreReady() {
    if (UObjectInitialized() && GetTransientPackageObject() != nullptr) return;
    ReadRedirectTables(GEngineIni);
    InitObjectSystem();
    // Classes of modules loaded from here on register as their module loads.
    BindProcessNewlyLoadedObjectsToModuleLoads();
    FModuleManager::Get().IsPackageLoaded.BindLambda(
        [](FName PackageName) { return StaticFindObject(UPackage::StaticClass(), nullptr, *PackageName.ToString()) != nullptr; });
    if (GetTransientPackageObject() == nullptr) {
        // Outer of every object that is never saved; rooted for the life of the process.
        UPackage* Transient = CreatePackageObject(nullptr, u"/Engine/Transient");
        Transient->AddToRoot();
        SetTransientPackageObject(Transient);
    }
}

class FCoreUObjectModule : public IModuleInterface {
public:
    void StartupModule() override {
        FCoreDelegates::OnInit.AddStatic(&StartObjectSystemWhenServicesAreReady);
    }
    // The object system outlives every other module: objects of all modules live in it.
    bool SupportsAutomaticShutdown() override { return false; }
};

} // namespace CoreUObjectModuleDetail

IMPLEMENT_MODULE(CoreUObjectModuleDetail::FCoreUObjectModule, CoreUObject);

// The top of the platform file chain and the lookup of layers by name.
#include "HAL/PlatformFilemanager.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/IPlatformFileCachedWrapper.h"
#include "HAL/IPlatformFileLogWrapper.h"
#include "HAL/IPlatformFileModule.h"
#include "Modules/ModuleManager.h"
#include "Misc/CString.h"
#include "Windows/WindowsPlatformFile.h"

namespace {

// Layers other than the built-in ones ("PakFile", "SandboxFile") come from modules of the same
// name: the module is loaded when needed and asked for its layer. Only registered names are
// loaded, so that asking for a layer no module supplies leaves no record in the manager.
IPlatformFile* FindPlatformFileModuleLayer(const TCHAR* ModuleName) {
    if (!*ModuleName) return nullptr;
    FModuleManager& Manager = FModuleManager::Get();
    const FName Name(ModuleName);
    if (!Manager.IsModuleLoaded(Name)) {
        TArray<FName> Registered;
        Manager.FindModules(ModuleName, Registered);
        if (Registered.Num() == 0) return nullptr;
    }
    IPlatformFileModule* const Module = FModuleManager::LoadModuleAndGet<IPlatformFileModule>(Name);
    return Module ? Module->GetLayer() : nullptr;
}

} // namespace

FPlatformFileManager& FPlatformFileManager::Get() {
    static FPlatformFileManager Manager;
    return Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile() {
    if (!TopmostPlatformFile) TopmostPlatformFile = &GetPhysicalPlatformFile();
    return *TopmostPlatformFile;
}

void FPlatformFileManager::SetPlatformFile(IPlatformFile& NewTopmostPlatformFile) {
    TopmostPlatformFile = &NewTopmostPlatformFile;
    TopmostPlatformFile->OnActivated();
}

IPlatformFile* FPlatformFileManager::FindPlatformFile(const TCHAR* Name) {
    if (!Name) return nullptr;
    if (FCString::Strcmp(Name, u"LogFile") == 0) {
        static FLoggedPlatformFile LoggedPlatformFile;
        return &LoggedPlatformFile;
    }
    if (FCString::Strcmp(Name, u"CachedReadFile") == 0) {
        static FCachedReadPlatformFile CachedReadPlatformFile;
        return &CachedReadPlatformFile;
    }
    return FindPlatformFileModuleLayer(Name);
}

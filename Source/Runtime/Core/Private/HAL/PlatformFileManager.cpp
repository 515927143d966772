// The top of the platform file chain and the lookup of layers by name.
#include "HAL/PlatformFilemanager.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/IPlatformFileCachedWrapper.h"
#include "HAL/IPlatformFileLogWrapper.h"
#include "Misc/CString.h"
#include "Windows/WindowsPlatformFile.h"

namespace {

// Layers other than the built-in ones ("PakFile", "SandboxFile") come from modules of the same
// name: the module is loaded when needed and asked for its layer. The module manager does not
// exist yet, so no module can supply one and such layers are not found.
IPlatformFile* FindPlatformFileModuleLayer(const TCHAR* ModuleName) { return nullptr; }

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

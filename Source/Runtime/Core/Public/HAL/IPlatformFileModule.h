// The module object of a module that supplies a platform file layer ("PakFile", "SandboxFile"):
// FPlatformFileManager::FindPlatformFile loads the module of the asked name and takes its layer.
#pragma once

#include "Modules/ModuleInterface.h"

class IPlatformFile;

class IPlatformFileModule : public IModuleInterface {
public:
    // The module's process-wide layer, made on the first call; it lives until the process ends.
    virtual IPlatformFile* GetLayer() = 0;
};

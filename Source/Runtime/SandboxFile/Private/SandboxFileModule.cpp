/*
 * Registers the sandbox file layer as a platform file module whose layer is the process-wide
 * FSandboxFileLayer instance.
 */
#include "HAL/IPlatformFileModule.h"
#include "IPlatformFileSandboxWrapper.h"
#include "Modules/ModuleManager.h"

class FSandboxFileModule : public IPlatformFileModule {
public:
    virtual IPlatformFile* GetLayer() override { return &FSandboxFileLayer::Get(); }
};

IMPLEMENT_MODULE(FSandboxFileModule, SandboxFile);

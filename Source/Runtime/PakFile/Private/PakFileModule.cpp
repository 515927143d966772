#include "HAL/IPlatformFileModule.h"
#include "IPlatformFilePak.h"
#include "Modules/ModuleManager.h"

class FPakFileModule : public IPlatformFileModule {
public:
    virtual IPlatformFile* GetLayer() override { return &FPakFileLayer::Get(); }
};

IMPLEMENT_MODULE(FPakFileModule, PakFile);

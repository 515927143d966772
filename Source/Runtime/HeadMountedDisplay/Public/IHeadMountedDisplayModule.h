// What a head-mounted-display module offers before the engine starts. Each such module
// registers itself under the modular feature "HMD" (GetModularFeatureName) when it loads.
#pragma once

#include "CoreTypes.h"
#include "Features/IModularFeature.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

class IHeadMountedDisplayModule : public IModuleInterface, public IModularFeature {
public:
    static FName GetModularFeatureName() { return FName(u"HMD"); }
    // Called once during pre-initialisation, before the RHI exists, so that a device run-time
    // can choose the graphics adapter. False when the module cannot be used in this run.
    virtual bool PreInit() { return true; }
};

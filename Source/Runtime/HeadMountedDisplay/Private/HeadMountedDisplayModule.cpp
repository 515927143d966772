#include "IHeadMountedDisplayModule.h"
#include "Modules/ModuleManager.h"

// The module that holds the interface; the device modules register the feature themselves.
IMPLEMENT_MODULE(FDefaultModuleImpl, HeadMountedDisplay);

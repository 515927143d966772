#include "Modules/ModuleManager.h"

// The module does no work of its own when started or shut down; registering it lets code ask the
// module manager whether JSON support is present.
IMPLEMENT_MODULE(FDefaultModuleImpl, Json);

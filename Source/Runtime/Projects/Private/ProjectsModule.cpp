#include "Modules/ModuleManager.h"

// The module object does no work when started or shut down: the project and plugin managers
// are process-wide singletons made on first use.
IMPLEMENT_MODULE(FDefaultModuleImpl, Projects);

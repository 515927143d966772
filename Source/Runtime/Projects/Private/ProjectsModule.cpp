#include "Modules/ModuleRegistrationRow.h"

namespace ProjectsModuleDetail {

// The module object does no work when started or shut down: the project and plugin managers
// are process-wide singletons made on first use.
const FModuleRegistrationRow GProjectsModuleRow = {u"Projects", /*bSupportsDynamicUnloading=*/true,
                                                   /*bSupportsAutomaticShutdown=*/true, /*bIsGameModule=*/false};
FModuleRowRegistrant GProjectsModuleRegistrant(GProjectsModuleRow);

} // namespace ProjectsModuleDetail

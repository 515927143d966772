#include "Modules/ModuleRegistrationRow.h"

namespace LaunchModuleDetail {

// The engine loop lives in this module, but its module object has no work of its own: the loop
// is driven from the entry function, not from the module's start-up.
const FModuleRegistrationRow GLaunchModuleRow = {u"Launch", /*bSupportsDynamicUnloading=*/true,
                                                 /*bSupportsAutomaticShutdown=*/true, /*bIsGameModule=*/false};
FModuleRowRegistrant GLaunchModuleRegistrant(GLaunchModuleRow);

} // namespace LaunchModuleDetail

#include "Modules/ModuleRegistrationRow.h"

namespace CoreModuleRegistrationDetail {

// Core cannot be unloaded while anything runs: every other module depends on it.
const FModuleRegistrationRow GCoreModuleRow = {u"Core", /*bSupportsDynamicUnloading=*/false,
                                               /*bSupportsAutomaticShutdown=*/true, /*bIsGameModule=*/false};
FModuleRowRegistrant GCoreModuleRegistrant(GCoreModuleRow);

} // namespace CoreModuleRegistrationDetail

#include "Modules/ModuleRegistrationRow.h"
#include "UObject/ObjectSystemStartup.h"

namespace CoreUObjectModuleRegistrationDetail {

// Starting the module drains the class records every module queued before main and prepares
// the object system's start-up.
const FModuleRegistrationRow GCoreUObjectModuleRow = {u"CoreUObject", /*bSupportsDynamicUnloading=*/true,
                                                      /*bSupportsAutomaticShutdown=*/true, /*bIsGameModule=*/false,
                                                      &StartupObjectSystemModule};
FModuleRowRegistrant GCoreUObjectModuleRegistrant(GCoreUObjectModuleRow);

} // namespace CoreUObjectModuleRegistrationDetail

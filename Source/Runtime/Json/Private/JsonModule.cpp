#include "Modules/ModuleRegistrationRow.h"

namespace JsonModuleDetail {

// The module does no work of its own when started or shut down; registering it lets code ask the
// module manager whether JSON support is present.
const FModuleRegistrationRow GJsonModuleRow = {u"Json", /*bSupportsDynamicUnloading=*/false,
                                               /*bSupportsAutomaticShutdown=*/true, /*bIsGameModule=*/false};
FModuleRowRegistrant GJsonModuleRegistrant(GJsonModuleRow);

} // namespace JsonModuleDetail

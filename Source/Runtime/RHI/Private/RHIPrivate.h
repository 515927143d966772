// What the RHI module's sources share: its log and the way a back end module is found.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogMacros.h"

class IDynamicRHIModule;

DECLARE_LOG_CATEGORY_EXTERN(LogRHI, Log, All);

namespace RHIDetail {
// The back end module registered under Name, loaded; null when this program has none by that name.
IDynamicRHIModule* FindDynamicRHIModule(const TCHAR* Name);
// Shows the localised reason the process cannot run, then ends it.
void ExitWithMessage(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Message);
} // namespace RHIDetail

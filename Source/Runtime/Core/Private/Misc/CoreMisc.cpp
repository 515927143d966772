/*
 * Accessors for the derived data cache and the target platform manager, both null unless something
 * sets them. The plain forms return the pointer, null included, while the Checked forms end the
 * process with a low-level fatal error instead of returning null.
 */
#include "Misc/CoreMisc.h"

#include "Misc/AssertionMacros.h"

namespace CoreMiscDetail {
// Nothing in the game sets these; development tools would.
FDerivedDataCacheInterface* GDerivedDataCache = nullptr;
ITargetPlatformManagerModule* GTargetPlatformManager = nullptr;
} // namespace CoreMiscDetail

bool GIsRetrievingDispatchTable = false;

FDerivedDataCacheInterface* GetDerivedDataCache() { return CoreMiscDetail::GDerivedDataCache; }

FDerivedDataCacheInterface& GetDerivedDataCacheChecked() {
    if (!CoreMiscDetail::GDerivedDataCache) {
        LowLevelFatalError(__FILE__, __LINE__, u"Derived Data Cache was requested, but not available.");
    }
    return *CoreMiscDetail::GDerivedDataCache;
}

ITargetPlatformManagerModule* GetTargetPlatformManager() { return CoreMiscDetail::GTargetPlatformManager; }

ITargetPlatformManagerModule& GetTargetPlatformManagerChecked() {
    if (!CoreMiscDetail::GTargetPlatformManager) {
        LowLevelFatalError(__FILE__, __LINE__, u"Target platform manager was requested, but not available.");
    }
    return *CoreMiscDetail::GTargetPlatformManager;
}

// Ends the process with a fatal error unless GIsRetrievingDispatchTable is set.
void EnsureRetrievingDispatchTable() {
    if (!GIsRetrievingDispatchTable) {
        LowLevelFatalError(__FILE__, __LINE__, u"This should be used only during vtable ptr retrieval process.");
    }
}

// Process-wide accessors of optional development services and the guard of the object system's
// dispatch-table constructors. The services are never present in the game: the checked
// accessors exist for development tools, whose paths must not be reached here.
#pragma once

#include "CoreTypes.h"

class FDerivedDataCacheInterface;
class ITargetPlatformManagerModule;

// Null: the game has no derived data cache.
FDerivedDataCacheInterface* GetDerivedDataCache();
// The cache; a fatal error when there is none.
FDerivedDataCacheInterface& GetDerivedDataCacheChecked();

// Null: the game has no target platform manager.
ITargetPlatformManagerModule* GetTargetPlatformManager();
// The manager; a fatal error when there is none.
ITargetPlatformManagerModule& GetTargetPlatformManagerChecked();

// Set by the object system while it constructs objects only to read their dispatch tables.
extern bool GIsRetrievingDispatchTable;

// The constructor that exists only for reading dispatch tables calls this first: outside that
// process it is a fatal error.
void EnsureRetrievingDispatchTable();

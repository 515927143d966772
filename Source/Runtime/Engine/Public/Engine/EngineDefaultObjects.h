// The engine's default objects: objects the engine object loads once at start-up by the paths
// its configuration names ([/Script/Engine.Engine], keys ending in "Name"), so that the rest of
// the engine reads them from GEngine without loading. The content builder writes one package
// for each configured path, from the same slot list.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class UClass;
class UObject;
class UEngine;
template <typename TOwner>
class TPropertyBuilder;

// A default object loaded by path: the configuration key that names the path, the class the
// object must be, and the engine property that holds it once loaded.
struct FEngineDefaultObjectSlot {
    const TCHAR* NameKey;
    UClass* (*ObjectClass)();
    FString UEngine::*Name;
    UObject* (*Get)(UEngine&);
    void (*Store)(UEngine&, UObject*);
};

// Every default object slot, in load order. The list is fixed; any thread.
const TArray<FEngineDefaultObjectSlot>& EngineDefaultObjectSlots();

// Adds the default objects' configured names and their loaded references to the engine class's
// reflected properties (the engine class's description calls it).
void DescribeEngineDefaultObjectProperties(TPropertyBuilder<UEngine>& Builder);

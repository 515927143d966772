// The reflected description of the object system's own types in "/Script/CoreUObject": the
// package, its nine enumerations, its forty structs (the math and utility types other modules'
// properties refer to) and the Object class's "ExecuteUbergraph" function. Every getter builds
// on first use and then answers the cached object. Game thread.
#pragma once

#include "CoreTypes.h"

class UEnum;
class UFunction;
class UPackage;
class UScriptStruct;

// Finds the package, gives it package flag 0x10 and its identity, caches it, then builds every
// struct in dependency order (a struct builder asking for the package meanwhile gets the cache).
UPackage* BuildCoreUObjectPackage();
// The struct of that name ("Vector", "Rotator", ...), built after the package; null for a name
// the object system does not describe.
UScriptStruct* BuildReflectedCoreStruct(const TCHAR* StructName);
// The Object class's "ExecuteUbergraph" function with its "EntryPoint" parameter, built once.
UFunction* BuildObjectExecuteUbergraph();

// One getter per enumeration.
UEnum* StaticEnum_EAxis();
UEnum* StaticEnum_EInterpCurveMode();
UEnum* StaticEnum_ELogTimes();
UEnum* StaticEnum_EMouseCursor();
UEnum* StaticEnum_EPixelFormat();
UEnum* StaticEnum_ERangeBoundTypes();
UEnum* StaticEnum_ESearchCase();
UEnum* StaticEnum_ESearchDir();
UEnum* StaticEnum_EUnit();

// Object lookup: the global hash tables by name, by name and outer, by outer and by class, and
// the finds and collections built on them. One lock guards every table; lookups may come from
// any thread. Lookups answer null when nothing matches.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObjectBase;

// Enters / removes a named object in / from every table (objects named None are never hashed).
// A class also enters the list of its super class's children, read from the class itself; the
// base constructor hashes before the class part exists, so it passes bReadSuper false and the
// class joins that list once it is registered or renamed. Removal needs nothing of the class
// part, so it is safe while the object is being destroyed.
void HashObject(UObjectBase* Object, bool bReadSuper = true);
void UnhashObject(UObjectBase* Object);

// Takes / releases the tables' lock unconditionally (the collector holds it while it purges).
void LockObjectHashTables();
void UnlockObjectHashTables();

// Raw lookup. Class null accepts any class; bExactClass asks for that class only; bAnyPackage
// lets an outer-less lookup find objects inside outers, matching the end of their path.
UObject* FindObjectInHashTables(const UClass* Class, const UObject* InOuter, FName InName, bool bExactClass,
                                bool bAnyPackage, EObjectFlags ExclusiveFlags);
// The guarded lookup: fatal on the game thread during garbage collection; hides objects still
// being loaded outside loading work.
UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool bExactClass = false,
                              bool bAnyPackage = false, EObjectFlags ExclusiveFlags = RF_NoFlags);
// The object named Name whose whole path name equals PathName ignoring case; no thread checks.
UObject* FindObjectByNameAndPath(const UClass* Class, FName Name, const TCHAR* PathName, bool bExactClass,
                                 EObjectFlags ExclusiveFlags);

// Appends the objects of Class (and derived classes when asked) that lack the exclusion flags
// (plus RF_Unreachable, and RF_AsyncLoading outside loading work). Order unspecified.
void CollectObjectsOfClass(UClass* Class, TArray<UObject*>& Results, bool bIncludeDerivedClasses = true,
                           EObjectFlags AdditionalExcludeFlags = RF_NoFlags);
// Adds every class derived from Class, at any depth.
void CollectDerivedClasses(UClass* Class, TSet<UClass*>& Results);
// Appends the objects inside Outer (null: the top-level objects), with nested generations
// when asked. Objects already in Results are not expanded.
void CollectObjectsWithOuter(const UObjectBase* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects = true,
                             EObjectFlags AdditionalExcludeFlags = RF_NoFlags);

// While GIsGarbageCollecting, game-thread table operations skip the lock the collector holds.
extern bool GIsGarbageCollecting;
// Whether the calling thread is doing loading work (the asynchronous loader's answer).
bool IsInLoadingWork();
inline bool IsGarbageCollecting() { return GIsGarbageCollecting; }

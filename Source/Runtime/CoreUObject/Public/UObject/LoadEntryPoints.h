// The synchronous ways to reach objects that may still be on disk: load a package, load an object
// or a class by path, and the load bracket (BeginLoad / EndLoad) inside which the objects made by
// nested loads wait until the outermost load ends to be read and post-loaded. Game thread, or the
// loading thread while it does loading work (where brackets never flush and never post-load).
#pragma once

#include "CoreTypes.h"

class FLinkerLoad;
class FString;
class UClass;
class UObject;
class UPackage;

// Opens a load: the outermost one, outside loading work, first completes all asynchronous loading.
void BeginLoad();
// Closes a load. The end of the outermost one (outside loading work) reads and post-loads every
// object the loads made, as often as post-load starts further loads, then lets go of the imports
// and closes the linkers whose closing was put off. Unbalanced with BeginLoad is fatal.
void EndLoad();
// Whether a load is open on the calling thread.
bool IsLoading();

// Loads the package InLongPackageNameOrFilename (a long, short or file name; empty: InOuter's
// name) with every export, or finds it when it was loaded already. Null when it cannot be found
// or read (reported to "LoadErrors" by the linker).
UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags);
// As LoadPackage; ImportLinker, when given, is the linker whose import started this load.
UPackage* LoadPackageInternal(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags,
                              FLinkerLoad* ImportLinker);

// The object of ObjectClass at path InName (relative to InOuter when given), loading its package
// when needed; a name without "." such as "/Game/A" also tries "/Game/A.A". Null when nothing is
// found, after logging "Failed to find object ..." (an error under "TREATLOADWARNINGSASERRORS").
// Sandbox is accepted and not used.
UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename = nullptr,
                          uint32 LoadFlags = 0, void* Sandbox = nullptr, bool bAllowObjectReconciliation = true);
// StaticLoadObject without the failure message.
UObject* StaticLoadObjectInternal(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename,
                                  uint32 LoadFlags, void* Sandbox, bool bAllowObjectReconciliation);
// The class at that path when it is BaseClass or derives from it; null otherwise (logged).
UClass* StaticLoadClassOfBase(UClass* BaseClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename = nullptr,
                              uint32 LoadFlags = 0, void* Sandbox = nullptr);
// The object an asset path names, following object redirectors to their destination. Null for an
// empty path or when nothing is found.
UObject* LoadObjectByAssetPath(const FString& ObjectPath);

// Whether the command line has "TREATLOADWARNINGSASERRORS".
bool ShouldTreatLoadWarningsAsErrors();

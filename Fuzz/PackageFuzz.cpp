// Package files: the summary and tables read by a loading linker, every export created and its
// tagged-property body read into a reflected class with every property kind (FuzzDoor.h),
// post-loads, then a garbage collection that must take everything the input made.
#include "FuzzDoor.h"
#include "FuzzTarget.h"

#include "Misc/PackageName.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    StartObjectSystemForFuzzing();
    static const bool bMounted = [] {
        FPackageName::AddMountPoint(FString(u"/Fuzz/"), FuzzScratchFolder());
        return true;
    }();
    (void)bMounted;
    WriteFuzzInputFile(u"Input.uasset", Data, Size);
    // A package of its own for every input: one that outlived its collection must not turn
    // later loads into finds of what is already loaded.
    static uint32 InputCount = 0;
    UPackage* Package = CreatePackageObject(nullptr, *FString::Printf(u"/Fuzz/Input%u", InputCount++));
    LoadPackage(Package, u"/Fuzz/Input", 0);
    CollectGarbageBlocking(RF_NoFlags, true);
    return 0;
}

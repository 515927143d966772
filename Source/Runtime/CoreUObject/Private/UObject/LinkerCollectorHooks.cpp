// What the collector and object destruction need of the package linkers: deleting the linkers
// queued for deletion, cutting a destroyed object out of its linker, and freeing the thread's list
// of loaded objects at exit.
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"

namespace LinkerCollectorHooksDetail {

void DeleteQueuedLinkers() { FLinkerRegistry::Get().DeleteQueuedLinkers(); }

// The export entry is cleared only while it still names this object: an entry that another
// object took over since belongs to that object.
void DetachLinkerOfObject(UObject* Object) {
    FLinkerLoad* Linker = GetLinkerOfObject(Object);
    if (Linker == nullptr) return;
    const int32 Index = GetLinkerIndexOfObject(Object);
    if (Index >= 0 && Index < Linker->ExportMap.Num() && Linker->ExportMap[Index].Object == Object) {
        Linker->ExportMap[Index].Object = nullptr;
    }
    AttachObjectToLinker(Object, nullptr, -1, false);
}

void FreeLoadedObjectList() { FObjectThreadContext::Get().LoadedObjects.Empty(); }

struct FInstallLinkerCollectorHooks {
    FInstallLinkerCollectorHooks() {
        GDeleteQueuedLinkersHook = &DeleteQueuedLinkers;
        GDetachLinkerOfObjectHook = &DetachLinkerOfObject;
        GFreeLoadedObjectListHook = &FreeLoadedObjectList;
    }
};
FInstallLinkerCollectorHooks GInstallLinkerCollectorHooks;

} // namespace LinkerCollectorHooksDetail

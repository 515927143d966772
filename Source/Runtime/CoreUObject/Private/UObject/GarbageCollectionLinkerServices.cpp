// What the collector asks of the loading side: flushing outstanding loads before a collection,
// destroying the linkers queued for deletion after one, cutting a begin-destroyed object loose
// from its linker, and dropping this thread's list of loaded objects at exit. The collector's
// hooks point here from the start (constant-initialised), so no start-up order can leave a
// collection without them.
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"

namespace GCLinkerServices {

void FlushLoading() { FlushAsyncLoading(); }

void DeleteQueuedLinkers() { FLinkerRegistry::Get().DeleteQueuedLinkers(); }

// The export entry stops pointing at the object as soon as it begins to die: a later
// CreateExport must make a fresh object instead of handing out one that is being destroyed.
void DetachLinkerOfObject(UObject* Object) {
    if (GetLinkerOfObject(Object) != nullptr) AttachObjectToLinker(Object, nullptr, -1, true);
}

void FreeLoadedObjectList() { FObjectThreadContext::Get().LoadedObjects.Empty(); }

} // namespace GCLinkerServices

// What a collection does to the loading side: linkers queued for deletion are destroyed, objects
// that begin to die leave their export entries, and the exit processing drops the thread's list
// of loaded objects.
#include "GarbageCollectionTestHelpers.h"

#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"

using namespace GCTest;

namespace GCLinkerServicesTests {

class GarbageCollectionLinkerServices : public GarbageCollectionTestBase {
protected:
    // A linker over no file, with one export entry; never ticked.
    FLinkerLoad* MakeLinker(const TCHAR* PackageName) {
        UPackage* Package = ObjectTest::NewTestPackage(PackageName);
        Package->AddToRoot();
        FLinkerLoad* Linker = new FLinkerLoad(Package, u"GCLinkerServicesNoSuchFile.uasset", 0);
        Linker->ExportMap.AddDefaulted(1);
        return Linker;
    }
};

} // namespace GCLinkerServicesTests

using namespace GCLinkerServicesTests;

TEST_F(GarbageCollectionLinkerServices, CollectionDestroysTheLinkersQueuedForDeletion) {
    RunIsolated([&] {
        FLinkerLoad* Queued = MakeLinker(u"/Game/GCQueuedLinker");
        UPackage* Package = Queued->LinkerRoot;
        FLinkerRegistry::Get().QueueLinkerForDeletion(Queued);
        ASSERT_TRUE(FLinkerRegistry::Get().IsPendingDelete(Queued));
        CollectGarbageBlocking(RF_NoFlags, true);
        // Destroyed (the sanitizer build would report it leaked otherwise) and detached.
        EXPECT_FALSE(FLinkerRegistry::Get().IsPendingDelete(Queued));
        EXPECT_EQ(GetPackageLinkerField(Package), nullptr);
    });
}

TEST_F(GarbageCollectionLinkerServices, UnreachableExportLeavesItsEntryWhenItBeginsToDie) {
    RunIsolated([&] {
        FLinkerLoad* Linker = MakeLinker(u"/Game/GCExportOwner");
        UGCTestObject* Loaded = MakeCollectable(C->Thing, Linker->LinkerRoot, u"LoadedThing");
        AttachObjectToLinker(Loaded, Linker, 0, false);
        Linker->ExportMap[0].Object = Loaded;

        // Begun but not purged: the object still exists, yet the linker no longer hands it out.
        CollectGarbageBlocking(RF_NoFlags, false);
        ASSERT_TRUE(Loaded->HasAnyFlags(RF_BeginDestroyed));
        EXPECT_EQ(Linker->ExportMap[0].Object, nullptr);
        EXPECT_EQ(GetLinkerOfObject(Loaded), nullptr);
        EXPECT_EQ(GetLinkerIndexOfObject(Loaded), -1);
        PurgeGarbageIncrementally(false);
        delete Linker;
    });
}

TEST_F(GarbageCollectionLinkerServices, ExitProcessingFreesTheLoadedObjectList) {
    RunIsolated([&] {
        TArray<UObject*>& Loaded = FObjectThreadContext::Get().LoadedObjects;
        Loaded.Add(MakeCollectable(C->Thing, nullptr, u"AwaitingPostLoad"));
        PurgeAllObjectsAtExit();
        EXPECT_EQ(Loaded.Num(), 0);
        EXPECT_EQ(Loaded.Max(), 0);
    });
}

// What the collector and object destruction reach of loading: the objects asynchronous loads hold
// survive collections, cancelling loading collects while keeping what loads still make, a
// destroyed object leaves its linker, and a collection deletes the linkers queued for deletion.
#include "GarbageCollectionTestHelpers.h"
#include "PackageWriterTestHelper.h"

#include "Serialization/AsyncLoading.h"

using namespace GCTest;

namespace LoadingCollectorHooksTest {

class LoadingCollectorHooks : public GarbageCollectionTestBase {};

TEST_F(LoadingCollectorHooks, ObjectsHeldByAsynchronousLoadsSurviveCollections) {
    RunIsolated([&] {
        UClass* Class = MakeGCClass(u"LoadHeldThing");
        UGCTestObject* Held = MakeCollectable(Class, nullptr, u"HeldByLoad");
        UGCTestObject* Loose = MakeCollectable(Class, nullptr, u"NotHeld");
        const FWeakObjectPtr HeldRef(Held);
        const FWeakObjectPtr LooseRef(Loose);
        FAsyncLoadedObjects::Get().AddObject(Held);
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_NE(HeldRef.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(LooseRef.GetEvenIfUnreachable(), nullptr);

        // Once the load lets go, the next collection takes it.
        FAsyncLoadedObjects::Get().ReleaseAll();
        EXPECT_FALSE(Held->HasAnyFlags(RF_AsyncLoading));
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(HeldRef.GetEvenIfUnreachable(), nullptr);
    });
}

TEST_F(LoadingCollectorHooks, CancellingLoadingCollectsBlockingWithItsKeepFlagsAndNoFullPurge) {
    RunIsolated([&] {
        UClass* Class = MakeGCClass(u"CancelThing");
        UGCTestObject* MadeOffThread = MakeCollectable(Class, nullptr, u"MadeOffThread", RF_CreatedOffGameThread);
        UGCTestObject* Unwanted = MakeCollectable(Class, nullptr, u"Unwanted");
        CancelAsyncLoading();
        EXPECT_FALSE(MadeOffThread->HasAnyFlags(RF_BeginDestroyed));
        // Begun but not purged: still in memory until the next purge.
        EXPECT_TRUE(Unwanted->HasAnyFlags(EObjectFlags(RF_Unreachable | RF_BeginDestroyed)));
        EXPECT_EQ(Unwanted->FinishDestroyCalls, 0);
        EXPECT_TRUE(IsPurgePending());
        PurgeGarbageIncrementally(false);
    });
}

using LinkerCollectorHooks = PackageWriterTest::LinkerTestBase;

TEST_F(LinkerCollectorHooks, DestroyingALoadedObjectCutsItOutOfItsLinker) {
    PackageWriterTest::FTestPackage P;
    const int32 Class = PackageWriterTest::AddThingClassImports(P);
    P.AddExport(Class, 0, u"Doomed");
    FLinkerLoad* Linker = Load(u"/Game/CollectorHooksDoomed", P.Build());
    ASSERT_NE(Linker, nullptr);
    UObject* Doomed = Linker->CreateExport(0);
    ASSERT_NE(Doomed, nullptr);
    EXPECT_EQ(GetLinkerOfObject(Doomed), Linker);

    EXPECT_TRUE(Doomed->ConditionalBeginDestroy());
    EXPECT_EQ(GetLinkerOfObject(Doomed), nullptr);
    EXPECT_EQ(GetLinkerIndexOfObject(Doomed), -1);
    EXPECT_EQ(Linker->ExportMap[0].Object, nullptr);
    // Detaching the linker later finds nothing of the destroyed object.
    Linker->DetachLinker();
    delete Doomed;
    FObjectThreadContext::Get().LoadedObjects.Empty();
}

TEST_F(LinkerCollectorHooks, ACollectionDeletesTheQueuedLinkers) {

    PackageWriterTest::FTestPackage P;
    PackageWriterTest::AddThingClassImports(P);
    FLinkerLoad* Linker = Load(u"/Game/CollectorHooksQueued", P.Build());
    ASSERT_NE(Linker, nullptr);
    Linkers.Remove(Linker); // handed over to the registry below
    Linker->DetachLinker();
    FLinkerRegistry::Get().QueueLinkerForDeletion(Linker);
    EXPECT_TRUE(FLinkerRegistry::Get().IsPendingDelete(Linker));
    // In a fresh process: a collection walks every object in memory.
    EXPECT_EXIT(
        {
            CollectGarbageBlocking(RF_NoFlags, false);
            _exit(FLinkerRegistry::Get().IsPendingDelete(Linker) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace LoadingCollectorHooksTest

/*
 * Tests for the collector's public entry points, most of them run in child processes. Each test
 * builds objects either from a link class, whose Single member is traced as an object property, or
 * from the plain Thing class. It then runs blocking collections, incremental purges or exit
 * processing, and reads the outcome through weak pointers, the destruction counters on
 * UGCTestObject and the collector's state queries. MakeCollectable registers every object, so the
 * fixture's teardown deletes any that survive. RunIsolated and EXPECT_EXIT keep objects left
 * behind by other tests out of each collection's walk.
 */
#include "GarbageCollectionTestHelpers.h"

#include "Async/TaskGraphInterfaces.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"

#include <thread>
#include <unistd.h>

using namespace GCTest;

namespace {

class GarbageCollectionTest : public GarbageCollectionTestBase {
protected:
    // A class whose Single member is traced.
    UClass* MakeLinkClass(const TCHAR* Name) {
        // Sized for UGCTestObject, so every link object carries all the members that L's offsets
        // point at.
        UClass* Class = MakeGCClass(Name);
        // L->Single is the measured offset of UGCTestObject::Single, so this property adds that
        // member to the class's token stream. Without it, a link object's Single would not keep
        // its target reachable, and Kept in the first test would be destroyed.
        AddProp(Class, K->ObjectProperty, u"Single", L->Single);
        return Class;
    }
};

// Filled by the two static listeners below and emptied by a test before it registers them. The
// order of the entries is the order in which the delegates fired.
TArray<FString> GCollectionEvents;
void RecordPre() { GCollectionEvents.Add(FString(u"pre")); }
void RecordPost() { GCollectionEvents.Add(FString(u"post")); }

} // namespace

TEST_F(GarbageCollectionTest, CollectionDestroysExactlyTheUnreachableObjects) {
    RunIsolated([&] {
        UClass* Link = MakeLinkClass(u"GCLinkFull");
        // Root is rooted, so Root and Kept (reached through Root->Single) are reachable. Garbage
        // points at Root, but nothing points at Garbage, and GarbageChild has only Garbage as its
        // outer. That leaves Garbage and GarbageChild to destroy, which is why Destructed is
        // expected to equal 2.
        UGCTestObject* Root = MakeCollectable(Link, nullptr, u"Root", RF_RootSet);
        UGCTestObject* Kept = MakeCollectable(Link, nullptr, u"Kept");
        UGCTestObject* Standalone = MakeCollectable(C->Thing, nullptr, u"Standalone", RF_Standalone);
        UGCTestObject* Garbage = MakeCollectable(Link, nullptr, u"Garbage");
        UGCTestObject* GarbageChild = MakeCollectable(C->Thing, Garbage, u"GarbageChild");
        Root->Single = Kept;
        Garbage->Single = Root;
        const FWeakObjectPtr WeakGarbage(Garbage);
        const FWeakObjectPtr WeakChild(GarbageChild);
        const FWeakObjectPtr WeakKept(Kept);

        GCollectionEvents.Empty();
        const FDelegateHandle Pre = GPreCollectGarbageDelegate.AddStatic(&RecordPre);
        const FDelegateHandle Post = GPostCollectGarbageDelegate.AddStatic(&RecordPost);
        // Passing RF_Standalone as the keep flag spares Standalone even though nothing references
        // it. The true asks for a full purge, so destruction is finished before the call returns.
        CollectGarbageBlocking(RF_Standalone, true);
        GPreCollectGarbageDelegate.Remove(Pre);
        GPostCollectGarbageDelegate.Remove(Post);

        EXPECT_EQ(GCollectionEvents, (TArray<FString>{FString(u"pre"), FString(u"post")}));
        EXPECT_EQ(UGCTestObject::Destructed, 2);
        EXPECT_EQ(WeakGarbage.Get(), nullptr);
        EXPECT_EQ(WeakChild.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(WeakKept.Get(), Kept);
        EXPECT_FALSE(Root->HasAnyFlags(RF_Unreachable | RF_BeginDestroyed));
        EXPECT_FALSE(Standalone->HasAnyFlags(RF_Unreachable));
        EXPECT_FALSE(IsPurgePending());
        EXPECT_FALSE(IsCollectingGarbage());

        // Without the keep flag the standalone object goes as well.
        const FWeakObjectPtr WeakStandalone(Standalone);
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(WeakStandalone.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(WeakKept.Get(), Kept);
    });
}

TEST_F(GarbageCollectionTest, WithoutFullPurgeObjectsWaitBegunButAlive) {
    RunIsolated([&] {
        UGCTestObject* A = MakeCollectable(C->Thing, nullptr, u"LaterA");
        UGCTestObject* B = MakeCollectable(C->Thing, nullptr, u"LaterB");
        const FWeakObjectPtr WeakA(A);
        // The false leaves the purge pending: both objects are unreachable and have had
        // BeginDestroy, but they are not deleted yet. Get already returns null, while
        // GetEvenIfUnreachable still finds A.
        CollectGarbageBlocking(RF_NoFlags, false);
        EXPECT_TRUE(IsPurgePending());
        EXPECT_EQ(WeakA.Get(), nullptr);
        ASSERT_EQ(WeakA.GetEvenIfUnreachable(), A);
        EXPECT_EQ(A->BeginDestroyCalls, 1);
        EXPECT_EQ(A->FinishDestroyCalls, 0);
        EXPECT_EQ(B->BeginDestroyCalls, 1);

        // The false means no time limit, so this single call drains the whole pending purge and
        // deletes both objects.
        PurgeGarbageIncrementally(false);
        EXPECT_FALSE(IsPurgePending());
        EXPECT_EQ(WeakA.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(UGCTestObject::Destructed, 2);
        // Nothing left to purge: a further call does nothing.
        PurgeGarbageIncrementally(true, 0.002f);
        EXPECT_EQ(UGCTestObject::Destructed, 2);
    });
}

TEST_F(GarbageCollectionTest, ObjectsNotReadyToFinishKeepTheirPurgeWaiting) {
    RunIsolated([&] {
        UGCTestObject* Slow = MakeCollectable(C->Thing, nullptr, u"Slow");
        UGCTestObject* Quick = MakeCollectable(C->Thing, nullptr, u"Quick");
        // Each CanFinishDestroy call uses up one refusal, and this count is far more than three
        // 0.05 s slices can exhaust. Slow therefore refuses in every time-limited call below,
        // while Quick finishes in the first one.
        Slow->FinishDestroyRefusals = 1000000;
        const FWeakObjectPtr WeakSlow(Slow);
        const FWeakObjectPtr WeakQuick(Quick);
        CollectGarbageBlocking(RF_NoFlags, false);

        // Time-limited purges leave the slow object pending and never reach deletion.
        for (int32 Frame = 0; Frame < 3; ++Frame) {
            PurgeGarbageIncrementally(true, 0.05f);
            EXPECT_TRUE(IsPurgePending());
            EXPECT_EQ(Quick->FinishDestroyCalls, 1);
            EXPECT_EQ(Slow->FinishDestroyCalls, 0);
            EXPECT_EQ(UGCTestObject::Destructed, 0);
        }
        // An unlimited purge retries until the object is ready.
        Slow->FinishDestroyRefusals = 5;
        // With five refusals left, Slow can only be freed after CanFinishDestroy has been called
        // at least six times. Its deletion in this one call shows that the unlimited purge keeps
        // asking rather than stopping at the first refusal.
        PurgeGarbageIncrementally(false);
        EXPECT_FALSE(IsPurgePending());
        EXPECT_EQ(WeakSlow.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(WeakQuick.GetEvenIfUnreachable(), nullptr);
    });
}

TEST_F(GarbageCollectionTest, AnUnlimitedPurgeGivesUpOnANeverReadyObjectAndReportsIt) {
    RunIsolated([&] {
        // Keeps only warning-level lines passed through the log redirector, so the test can count
        // the collector's warnings.
        struct FWarnings : FOutputDevice {
            void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
                if (Verbosity == EVerbosityLevel::Warning) Lines.Add(FString(Text));
            }
            TArray<FString> Lines;
        } Warnings;
        FLogRedirector::Get().AddDevice(&Warnings);
        // A short wait limit lets the unlimited purge give up on Stuck soon, rather than working
        // through its refusals.
        GPurgeFinishDestroyWaitLimit = 0.01;
        UGCTestObject* Stuck = MakeCollectable(C->Thing, nullptr, u"NeverReady");
        UGCTestObject* Quick = MakeCollectable(C->Thing, nullptr, u"ReadyAtOnce");
        // The largest int32 refusal count, so Stuck is never ready during this collection.
        Stuck->FinishDestroyRefusals = 0x7fffffff;
        const FWeakObjectPtr WeakStuck(Stuck);
        const FWeakObjectPtr WeakQuick(Quick);

        // The purge ends with Stuck still alive: it stays unreachable and begun, FinishDestroy has
        // never run, and IsPurgePending already reports false.
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_FALSE(IsPurgePending());
        EXPECT_EQ(WeakQuick.GetEvenIfUnreachable(), nullptr);
        ASSERT_EQ(WeakStuck.GetEvenIfUnreachable(), Stuck);
        EXPECT_TRUE(Stuck->HasAllFlags(RF_Unreachable | RF_BeginDestroyed));
        EXPECT_EQ(Stuck->FinishDestroyCalls, 0);
        ASSERT_EQ(Warnings.Lines.Num(), 1);
        // Begin-destroy has taken the name: the warning gives the class and the object's index.
        EXPECT_TRUE(Warnings.Lines[0].Contains(*FString::Printf(u"Thing object at index %d", Stuck->GetUniqueID())));

        // The next collection asks it again and frees it once it is ready.
        Stuck->FinishDestroyRefusals = 0;
        // With refusals at zero, CanFinishDestroy returns true at once. A warning count still at 1
        // afterwards shows this collection issues no second warning.
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(WeakStuck.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(Warnings.Lines.Num(), 1);
        // Removed before the lambda returns, because Warnings lives on the lambda's stack.
        FLogRedirector::Get().RemoveDevice(&Warnings);
    });
}

TEST_F(GarbageCollectionTest, ACollectionFirstCompletesTheUnfinishedPurge) {
    RunIsolated([&] {
        UGCTestObject* Slow = MakeCollectable(C->Thing, nullptr, u"OldSlow");
        // Three refusals are meant to outlast one 0.05 s slice. The ASSERTs below confirm that a
        // purge is still pending when the next collection starts.
        Slow->FinishDestroyRefusals = 3;
        const FWeakObjectPtr WeakSlow(Slow);
        CollectGarbageBlocking(RF_NoFlags, false);
        PurgeGarbageIncrementally(true, 0.05f);
        ASSERT_TRUE(IsPurgePending());
        ASSERT_EQ(WeakSlow.GetEvenIfUnreachable(), Slow);

        UGCTestObject* Fresh = MakeCollectable(C->Thing, nullptr, u"NewGarbage");
        const FWeakObjectPtr WeakFresh(Fresh);
        // This full collection finishes the earlier unfinished purge as well as collecting Fresh,
        // so both weak pointers come back empty.
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(WeakSlow.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(WeakFresh.GetEvenIfUnreachable(), nullptr);
        EXPECT_FALSE(IsPurgePending());
    });
}

TEST_F(GarbageCollectionTest, ManyObjectsPurgeInSlices) {
    RunIsolated([&] {
        TArray<FWeakObjectPtr> Weak;
        // Three thousand unrooted Thing objects, enough that one 0.0001 s slice cannot purge them
        // all; EXPECT_GT(Calls, 1) checks this.
        for (int32 i = 0; i < 3000; ++i) Weak.Add(FWeakObjectPtr(MakeCollectable(C->Thing)));
        CollectGarbageBlocking(RF_NoFlags, false);
        int32 Calls = 0;
        // The cap of 100000 calls ends the loop if the purge never drains, so the test fails
        // instead of hanging.
        while (IsPurgePending() && Calls < 100000) {
            PurgeGarbageIncrementally(true, 0.0001f);
            ++Calls;
        }
        EXPECT_FALSE(IsPurgePending());
        EXPECT_GT(Calls, 1);
        EXPECT_EQ(UGCTestObject::Destructed, 3000);
        for (const FWeakObjectPtr& Each : Weak) ASSERT_EQ(Each.GetEvenIfUnreachable(), nullptr);
    });
}

TEST_F(GarbageCollectionTest, LoadingWorkHoldsOffIdleCollections) {
    RunIsolated([&] {
        UGCTestObject* Garbage = MakeCollectable(C->Thing, nullptr, u"WhileLoading");
        const FWeakObjectPtr Weak(Garbage);
        // Handshake between the two threads: 1 means the loader holds the lock, 2 lets it release
        // the lock, and 3 marks the release as done.
        volatile int32 Stage = 0;
        // The loading lock is taken from a thread other than the game thread, so the idle
        // collection below must back off and leave the object unmarked.
        std::thread Loader([&] {
            LockCollectionForLoading();
            Stage = 1;
            while (Stage != 2) FPlatformProcess::Sleep(0.0f);
            UnlockCollectionForLoading();
            Stage = 3;
        });
        while (Stage != 1) FPlatformProcess::Sleep(0.0f);
        EXPECT_FALSE(CollectGarbageIfIdle(RF_NoFlags, true));
        EXPECT_EQ(Weak.Get(), Garbage);
        EXPECT_FALSE(Garbage->HasAnyFlags(RF_Unreachable | RF_BeginDestroyed));
        Stage = 2;
        Loader.join();
        // On the game thread the bracket does nothing.
        LockCollectionForLoading();
        EXPECT_TRUE(CollectGarbageIfIdle(RF_NoFlags, true));
        UnlockCollectionForLoading();
        EXPECT_EQ(Weak.GetEvenIfUnreachable(), nullptr);
    });
}

TEST_F(GarbageCollectionTest, ParallelMarkingFollowsTheConsoleVariable) {
    RunIsolated([&] {
        if (GetTaskGraph() == nullptr) StartupTaskGraph(4);
        // Called before the lookup with its result unused; the lookup then expects the variable to
        // exist with value 1.
        ShouldMarkInParallel();
        IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(u"AllowParallelGC");
        ASSERT_NE(Variable, nullptr);
        EXPECT_EQ(Variable->GetInt(), 1);
        EXPECT_TRUE(FString(Variable->GetHelpText()).Equals(u"Used to control parallel GC."));
        Variable->Set(0, EConsoleSetBy::Console);
        EXPECT_FALSE(ShouldMarkInParallel());
        Variable->Set(1, EConsoleSetBy::Console);
        // Even when allowed, parallel marking still depends on threading being in use and on there
        // being more than one core.
        EXPECT_EQ(ShouldMarkInParallel(), FApp::ShouldUseThreading() && FPlatformMisc::NumberOfCores() > 1);

        // A collection gives the same result either way.
        UClass* Link = MakeLinkClass(u"GCLinkParallel");
        UGCTestObject* Root = MakeCollectable(Link, nullptr, u"Root", RF_RootSet);
        UGCTestObject* Tail = Root;
        // Builds a chain of 500 objects hanging from Root through Single, so all of them stay
        // reachable. The 500 objects made next are unreferenced, so exactly 500 are destroyed
        // whether marking runs in parallel or not.
        for (int32 i = 0; i < 500; ++i) Tail = static_cast<UGCTestObject*>(Tail->Single = MakeCollectable(Link));
        for (int32 i = 0; i < 500; ++i) MakeCollectable(Link);
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(UGCTestObject::Destructed, 500);
    });
}

TEST_F(GarbageCollectionTest, StartupRootsLiveObjectsAndBuildsEveryClassStream) {
    RunIsolated([&] {
        UClass* Fresh = MakeLinkClass(u"GCStartupClass");
        UGCTestObject* Live = MakeCollectable(Fresh, nullptr, u"Live");
        // Carries both RF_PendingKill and RF_RootSet. RootStartupObjects leaves it unrooted, as
        // the check below expects.
        UGCTestObject* Dying = MakeCollectable(C->Thing, nullptr, u"Dying", RF_PendingKill | RF_RootSet);
        // A script-compiled class with a generating object: its default object is not rooted.
        UClass* Generated = MakeGCClass(u"GCGenerated");
        Generated->ClassFlags |= CLF_CompiledFromAsset;
        Generated->ClassGeneratedBy = Pkg;
        UGCTestObject* GeneratedDefault = MakeCollectable(Generated, nullptr, u"Default__GCGenerated", RF_ClassDefaultObject);

        // The class has no default object yet. RootStartupObjects is expected to assemble its
        // token stream and create one.
        ASSERT_EQ(Fresh->ClassDefaultObject, nullptr);
        RootStartupObjects();

        EXPECT_TRUE(Fresh->HasAnyClassFlags(CLF_TokenStreamAssembled));
        EXPECT_NE(Fresh->ClassDefaultObject, nullptr);
        EXPECT_TRUE(Live->IsRooted());
        EXPECT_FALSE(Dying->IsRooted());
        EXPECT_FALSE(GeneratedDefault->IsRooted());
        // The generated class itself counts as generated; the test still owns it.
        EXPECT_FALSE(Generated->IsRooted());
        // Rooted again so that the collection below does not take the test's own class.
        Generated->AddToRoot();
        // Rooted objects stay until someone unroots them.
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_FALSE(Live->HasAnyFlags(RF_Unreachable));
        Live->RemoveFromRoot();
    });
}

TEST_F(GarbageCollectionTest, PermanentObjectsSurviveCollectionsAndExitDestroysFieldsLast) {
    // Runs in a child process: the exit processing empties the whole object array.
    EXPECT_EXIT(
        {
            bool bOk = true;
            auto Require = [&](bool bCondition, const char* What) {
                // Failures are printed and gathered into bOk, which becomes the child process's
                // exit code.
                if (!bCondition) {
                    fprintf(stderr, "failed: %s\n", What);
                    bOk = false;
                }
            };
            // The permanent range: objects made while it is open, then closed.
            GUObjectArray.SetFirstGCIndex(GUObjectArray.GetObjectArrayNum() + 4);
            UClass* Link = MakeLinkClass(u"GCLinkExit");
            UGCTestObject* Permanent = new UGCTestObject(C->Thing, RF_NoFlags, nullptr, FName(u"Permanent"));
            GUObjectArray.CloseDisregardForGC();
            Require(Permanent->GetUniqueID() <= GUObjectArray.GetLastNonGCIndex(), "object in the permanent range");
            UGCTestObject* Holder = new UGCTestObject(Link, RF_NoFlags, nullptr, FName(u"Holder"));
            Holder->Single = Permanent;
            const FWeakObjectPtr WeakPermanent(Permanent);
            const FWeakObjectPtr WeakHolder(Holder);
            CollectGarbageBlocking(RF_NoFlags, true);
            Require(WeakPermanent.Get() == Permanent, "permanent object survives");
            Require(WeakHolder.GetEvenIfUnreachable() == nullptr, "collectable holder goes");

            // Exit: non-fields first (their classes still alive), then the fields.
            static bool bClassAliveAtExit = false;
            struct FProbe : UGCTestObject {
                using UGCTestObject::UGCTestObject;
                void BeginDestroy() override {
                    // Runs during exit processing for the probe. It records whether the probe's
                    // class is still in the object array and has not begun destroying, which shows
                    // that classes are torn down after the objects of those classes.
                    bClassAliveAtExit = IsObjectInObjectArray(GetClass()) && !GetClass()->HasAnyFlags(RF_BeginDestroyed);
                    UGCTestObject::BeginDestroy();
                }
            };
            new FProbe(Link, RF_RootSet, nullptr, FName(u"Probe"));
            PurgeAllObjectsAtExit();
            Require(bClassAliveAtExit, "classes outlive the objects of their classes");
            Require(WeakPermanent.GetEvenIfUnreachable() == nullptr, "exit destroys permanent objects");
            Require(!UObjectInitialized(), "object system marked uninitialised");
            int32 Remaining = 0;
            for (int32 i = 0; i < GUObjectArray.GetObjectArrayNum(); ++i) Remaining += GUObjectArray.IndexToObject(i) ? 1 : 0;
            Require(Remaining == 0, "no object remains");
            fflush(stderr);
            _exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GarbageCollectionTest, FlushStreamingOnGCFlushesLoadingBeforeEveryCollection) {
    // Read once per process, at the first collection: each case runs in a fresh child process.
    for (const bool bFlush : {true, false}) {
        // Each setting gets its own child process, so the value is read at that process's first
        // collection. Running two collections then shows the flush listener is added once, not
        // once per collection.
        EXPECT_EXIT(
            {
                FConfigCacheIni Cache(EConfigCacheKind::InMemory);
                GConfig = &Cache;
                GEngineIniFile = FString(u"GCTestEngine.ini");
                Cache.SetBool(u"Core.System", u"FlushStreamingOnGC", bFlush, GEngineIniFile);
                // The flush joins the listeners of every collection's start.
                const int32 ListenersBefore = GPreCollectGarbageDelegate.GetInvocationListSize();
                CollectGarbageBlocking(RF_NoFlags, true);
                CollectGarbageBlocking(RF_NoFlags, true);
                const int32 Added = GPreCollectGarbageDelegate.GetInvocationListSize() - ListenersBefore;
                _exit(Added == (bFlush ? 1 : 0) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (bFlush ? "flushing" : "not flushing");
    }
}

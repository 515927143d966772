// Asynchronous loading with the loading thread on. The choice is made once per process, so each
// test runs in a fresh child process whose command line lacks "NoAsyncLoadingThread".
#include "AsyncLoadingTestHelpers.h"

#include "HAL/ThreadingBase.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "UObject/DeferredRegistration.h"

#include <atomic>
#include <cstdlib>

namespace AsyncLoadingThreadedTests {

using namespace AsyncLoadingTest;

#define ASYNC_LOADING_IN_THREADED_CHILD(Body)                                                         \
    EXPECT_EXIT(                                                                                      \
        {                                                                                             \
            FCommandLine::Set(u"");                                                                   \
            ObjectTest::Classes();                                                                    \
            GIsEngineStartupLoad = false;                                                             \
            PackageWriterTest::LinkerTestWorld();                                                     \
            Body;                                                                                     \
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                                        \
        },                                                                                            \
        ::testing::ExitedWithCode(0), "")

class AsyncLoadingThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!FApp::ShouldUseThreading()) GTEST_SKIP() << "the loading thread needs threading";
    }
};

TEST_F(AsyncLoadingThreaded, LoadingWorkRunsOnTheLoadingThreadAndFinishesOnTheGameThread) {
    ASYNC_LOADING_IN_THREADED_CHILD({
        FAsyncContentDir Content;
        const FString Leaf = SavePlugPackage(Content, u"ThreadedLeaf");
        const FString Name = SavePlugPackage(Content, u"Threaded", 2, {Leaf});
        ASSERT_TRUE(FAsyncLoadingThread::IsMultithreaded());

        TArray<FCallbackRecord> Calls;
        uint32 CallbackThread = 0;
        LoadPackageAsync(Name, FAsyncLoadCallback::CreateLambda([&](const FName& N, UPackage* P, EPackageLoadResult R) {
            CallbackThread = FPlatformTLS::GetCurrentThreadId();
            RecordingCallback(Calls, u"threaded").Execute(N, P, R);
        }));
        // Nothing becomes a package record before the object system says it is ready.
        EXPECT_TRUE(IsLoadingAsync());
        MarkReadyToLoad();
        FlushAsyncLoading();

        EXPECT_FALSE(IsLoadingAsync());
        ASSERT_EQ(Calls.Num(), 1);
        EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
        ASSERT_NE(Calls[0].Package, nullptr);
        EXPECT_TRUE(Calls[0].Package->bHasBeenFullyLoaded);
        EXPECT_EQ(CallbackThread, FPlatformTLS::GetCurrentThreadId());
        // The bodies were read on the loading thread, and the objects still got their post-load.
        for (int32 Number = 1; Number <= 2; ++Number) {
            auto* Export = static_cast<UAsyncLoadTestObject*>(
                StaticFindObjectFast(nullptr, Calls[0].Package, FName(u"Export", Number)));
            ASSERT_NE(Export, nullptr);
            EXPECT_EQ(Export->Value, Number);
            EXPECT_NE(Export->SerializedOnThread, FPlatformTLS::GetCurrentThreadId());
            EXPECT_NE(Export->SerializedOnThread, 0u);
            EXPECT_NE(Export->PostLoadedOnThread, 0u);
            EXPECT_FALSE(Export->HasAnyFlags(EObjectFlags(RF_NeedPostLoad | RF_AsyncLoading)));
        }
        UObject* LeafPackage = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*Leaf));
        ASSERT_NE(LeafPackage, nullptr);
        EXPECT_EQ(static_cast<UAsyncLoadTestObject*>(StaticFindObjectFast(nullptr, Calls[0].Package, FName(u"Export", 1)))->Ref,
                  StaticFindObjectFast(nullptr, LeafPackage, FName(u"Export", 1)));
        EXPECT_FALSE(IsInAsyncLoadingWork());
    });
}

TEST_F(AsyncLoadingThreaded, SuspendWaitsForTheThreadToIdle) {
    ASYNC_LOADING_IN_THREADED_CHILD({
        FAsyncContentDir Content;
        constexpr int32 NumExports = 200;
        const FString Name = SavePlugPackage(Content, u"HeldBack", NumExports);
        MarkReadyToLoad();

        // Cancelling with nothing loading returns promptly.
        CancelAsyncLoading();
        EXPECT_FALSE(IsLoadingAsync());

        // Every body takes a while: the thread is still at work when suspended.
        UAsyncLoadTestObject::BodyDelaySeconds = 0.002f;
        UAsyncLoadTestObject::BodiesRead = 0;
        TArray<FCallbackRecord> Calls;
        LoadPackageAsync(Name, RecordingCallback(Calls, u"held"));
        while (UAsyncLoadTestObject::BodiesRead.load() == 0) FPlatformProcess::Sleep(0.001f);
        // A suspension brings the thread to its idle loop; nested suspensions do not wait again.
        SuspendAsyncLoadingThread();
        SuspendAsyncLoadingThread();
        const int32 ReadWhenSuspended = UAsyncLoadTestObject::BodiesRead.load();
        EXPECT_LT(ReadWhenSuspended, NumExports);
        FPlatformProcess::Sleep(0.05f);
        EXPECT_EQ(UAsyncLoadTestObject::BodiesRead.load(), ReadWhenSuspended);
        EXPECT_EQ(ProcessAsyncLoading(false, false, 0.0f), EAsyncStepResult::TimedOut);
        ResumeAsyncLoadingThread();
        ResumeAsyncLoadingThread();

        FlushAsyncLoading();
        ASSERT_EQ(Calls.Num(), 1);
        EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
        EXPECT_EQ(UAsyncLoadTestObject::BodiesRead.load(), NumExports);
    });
}

// Not threaded, but it needs a process in which the object system is not up yet.
TEST_F(AsyncLoadingThreaded, AFlushBeforeLoadingIsReadyReturnsInsteadOfWaitingForever) {
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"-NoAsyncLoadingThread");
            GIsEngineStartupLoad = false;
            TArray<FCallbackRecord> Calls;
            LoadPackageAsync(FString(u"/Game/BeforeReady"), RecordingCallback(Calls, u"early"));
            FlushAsyncLoading();
            bool bOk = IsLoadingAsync() && Calls.IsEmpty();
            // Starting the object system tells the loader it is ready.
            ObjectTest::Classes();
            FlushAsyncLoading();
            bOk = bOk && !IsLoadingAsync() && Calls.Num() == 1 && Calls[0].Result == EPackageLoadResult::Failed;
            std::_Exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A second load of a package asked for while the first is being finished on the game thread reads
// the first one's linker; finishing the first must not close it under the second (the deletion
// queued by closing is carried out here at once, as a collection would).
TEST_F(AsyncLoadingThreaded, ASecondLoadOfAPackageBeingFinishedKeepsItsLinkerUntilItIsDone) {
    ASYNC_LOADING_IN_THREADED_CHILD({
        FAsyncContentDir Content;
        constexpr int32 NumExports = 40;
        const FString Name = SavePlugPackage(Content, u"Borrowed", NumExports);
        MarkReadyToLoad();
        static std::atomic<int32> GameThreadPostLoads{0};
        UAsyncLoadTestObject::OnPostLoad = [](UObject*) {
            if (IsOnGameThread()) GameThreadPostLoads.fetch_add(1);
        };

        TArray<FCallbackRecord> Calls;
        LoadPackageAsync(Name, RecordingCallback(Calls, u"first"));
        // Ticks with no time finish one post-load each: the first record stays on the game
        // thread's finishing list for a while.
        for (int32 Ticks = 0; GameThreadPostLoads.load() == 0 && Ticks < 100000; ++Ticks) {
            ProcessAsyncLoading(true, false, 0.0f);
            FPlatformProcess::Sleep(0.0005f);
        }
        ASSERT_GT(GameThreadPostLoads.load(), 0);
        ASSERT_TRUE(Calls.IsEmpty());
        LoadPackageAsync(Name, RecordingCallback(Calls, u"second"));
        // The loading thread takes the request up meanwhile.
        FPlatformProcess::Sleep(0.2f);
        for (int32 Ticks = 0; Calls.IsEmpty() && Ticks < 100000; ++Ticks) ProcessAsyncLoading(true, false, 0.0f);
        ASSERT_EQ(Calls.Num(), 1);
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FlushAsyncLoading();

        ASSERT_EQ(Calls.Num(), 2);
        EXPECT_EQ(Calls[0].Tag, FString(u"first"));
        EXPECT_EQ(Calls[1].Tag, FString(u"second"));
        for (const FCallbackRecord& Call : Calls) {
            EXPECT_EQ(Call.Result, EPackageLoadResult::Succeeded);
            EXPECT_EQ(Call.Package, Calls[0].Package);
        }
        EXPECT_EQ(GameThreadPostLoads.load(), NumExports);
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        UAsyncLoadTestObject::OnPostLoad = nullptr;
    });
}

class AsyncLoadingThreadedPackageFile : public PackageWriterTest::LinkerTestBase {
protected:
    void SetUp() override {
        PackageWriterTest::LinkerTestBase::SetUp();
        if (!FApp::ShouldUseThreading()) GTEST_SKIP() << "the loading thread needs threading";
    }
};

TEST_F(AsyncLoadingThreadedPackageFile, TheLoadingThreadReadsARealPackage) {
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"");
            GIsEngineStartupLoad = false;
            FAsyncContentDir Content;
            PackageWriterTest::FTestPackage P;
            const int32 Class = PackageWriterTest::AddThingClassImports(P);
            TArray<uint8> Body;
            PackageWriterTest::FTestPackage::PutInt(Body, 99);
            PackageWriterTest::FTestPackage::PutInt(Body, 0);
            P.PutName(Body, FName(u"Threaded"));
            P.AddExport(Class, 0, u"Crate", 0x1, Body);
            PackageWriterTest::WritePackageFile(FString((Content.Path / "ThreadedFile.uasset").string().c_str()), P.Build());
            MarkReadyToLoad();

            TArray<FCallbackRecord> Calls;
            LoadPackageAsync(FString(u"/Plug/ThreadedFile"), RecordingCallback(Calls, u"file"));
            FlushAsyncLoading();
            bool bOk = Calls.Num() == 1 && Calls[0].Result == EPackageLoadResult::Succeeded && Calls[0].Package;
            if (bOk) {
                auto* Crate = static_cast<PackageWriterTest::ULinkerTestObject*>(
                    StaticFindObjectFast(nullptr, Calls[0].Package, FName(u"Crate")));
                bOk = Crate && Crate->Value == 99 && Crate->Label == FName(u"Threaded") &&
                      !Crate->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad));
            }
            std::_Exit(bOk && FAsyncLoadingThread::IsMultithreaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace AsyncLoadingThreadedTests

// Asynchronous package loading with the loading work on the game thread ("NoAsyncLoadingThread"),
// driven by ProcessAsyncLoading and FlushAsyncLoading over package files the saver wrote.
#include "AsyncLoadingTestHelpers.h"

#include "Misc/CommandLine.h"
#include "Misc/Exec.h"
#include "Logging/MessageLog.h"
#include "Misc/OutputDevice.h"
#include "UObject/WeakObjectPtr.h"

#include <cstdlib>
#include "UObject/Linker.h"

namespace AsyncLoadingTest {
// The test object class declared in the helpers header is implemented here under
// "/Script/LinkerTest", the code-made package that exports import their class from, which is why
// no load record is ever made for it.
IMPLEMENT_OBJECT_CLASS(UAsyncLoadTestObject, u"/Script/LinkerTest", CLF_None) {}
} // namespace AsyncLoadingTest

namespace AsyncLoadingGameThreadTests {

using namespace AsyncLoadingTest;

// Output device that discards every line, so the console-command test checks only whether a
// command was recognized.
class FNullDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Looks the object up directly inside Package by the name SavedPackageBytes gives its k-th export,
// e.g. Number 3 finds "Export_3"; returns null when the load did not make it.
UObject* FindExport(UObject* Package, int32 Number) { return StaticFindObjectFast(nullptr, Package, FName(u"Export", Number)); }

// Enough exports that a load with no time to spare takes several passes.
constexpr int32 ManyExports = 40;

// Fixture for loads whose work runs on the game thread. Its content folder lives for the whole
// suite, so its files stay between tests and each test saves under its own short name.
class AsyncLoadingGameThread : public PackageWriterTest::LinkerTestBase {
protected:
    static void SetUpTestSuite() {
        // Decided once per process, on the loader's first use.
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        ObjectTest::Classes();
        // While this flag is set, requests are neither counted as loading nor processed (see
        // NothingCountsAsLoadingDuringStartUp), so the suite starts with it cleared.
        GIsEngineStartupLoad = false;
        PackageWriterTest::LinkerTestWorld();
        Content = new FAsyncContentDir();
        MarkReadyToLoad();
        // Stops the suite if the loader already runs its own thread, since the thread-ID and
        // single-pass expectations below only hold on the game thread.
        ASSERT_FALSE(FAsyncLoadingThread::IsMultithreaded());
    }
    static void TearDownTestSuite() {
        delete Content;
        Content = nullptr;
    }
    void SetUp() override {
        LinkerTestBase::SetUp();
        // Mounted again before every test because other suites mount "/Plug/" to their own folders
        // and the latest mount wins.
        FPackageName::AddMountPoint(FString(u"/Plug/"), FString(Content->Path.string().c_str()) + u"/");
        // The hook is static, so one left set by a test would otherwise fire in every later
        // post-load.
        UAsyncLoadTestObject::OnPostLoad = nullptr;
    }
    void TearDown() override {
        // Finishing every load first keeps requests from one test out of the next. Only then are
        // the linkers queued for deletion removed.
        FlushAsyncLoading();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        LinkerTestBase::TearDown();
    }
    // Passes of the loader with little time to spare until nothing is left; how many it took.
    static int32 LoadInShortPasses() {
        // Capped at 10000 passes so a load that never ends still stops the loop; callers compare
        // the count with the cap to tell the two apart.
        int32 Passes = 0;
        while (IsLoadingAsync() && Passes < 10000) {
            // A limit of 0.0001 seconds makes each pass stop after a little work, so a 40-export
            // package needs several passes.
            ProcessAsyncLoading(true, false, 0.0001f);
            ++Passes;
        }
        return Passes;
    }
    static FAsyncContentDir* Content;
    TArray<FCallbackRecord> Calls;
};
// Set in SetUpTestSuite and deleted in TearDownTestSuite, which removes the folder and its files.
FAsyncContentDir* AsyncLoadingGameThread::Content = nullptr;

TEST_F(AsyncLoadingGameThread, MissingFileCallsBackOnceWithNullAndFailed) {
    LoadPackageAsync(FString(u"/Plug/NoSuchPackage"), RecordingCallback(Calls, u"missing"));
    // A request counts as loading as soon as it is queued, before any tick has looked for its
    // file.
    EXPECT_TRUE(IsLoadingAsync());
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/NoSuchPackage"));
    EXPECT_EQ(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed);
    EXPECT_FALSE(IsLoadingAsync());
    // -1 is what a name with no load record reports, in contrast to the non-negative progress of a
    // record still in flight.
    EXPECT_EQ(GetAsyncLoadProgress(FName(u"/Plug/NoSuchPackage")), -1.0f);
}

TEST_F(AsyncLoadingGameThread, ResettingLinkersFirstFinishesLoadsInFlight) {
    // The loads in flight hold linkers; resetting under them would leave them reading through
    // detached (and soon deleted) linkers.
    const FString Name = SavePlugPackage(*Content, u"InFlightDuringReset", ManyExports);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"reset"));
    // One tick with no time left starts the 40-export load but cannot finish it, which the next
    // assertion confirms.
    ProcessAsyncLoading(true, false, 0.0f);
    ASSERT_TRUE(IsLoadingAsync());
    // The callback arrives before this returns with Succeeded rather than Failed or Cancelled,
    // showing the reset completed the load in flight instead of dropping it.
    FLinkerRegistry::Get().ResetPackageLinkers(nullptr);
    EXPECT_FALSE(IsLoadingAsync());
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    // The reset queues the detached linkers; they are deleted here, while the test still owns
    // them.
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

TEST_F(AsyncLoadingGameThread, NothingCountsAsLoadingDuringStartUp) {
    const FString Name = SavePlugPackage(*Content, u"DuringStartUp");
    // During start-up the request is accepted, but a flush neither processes it nor calls its
    // callback.
    GIsEngineStartupLoad = true;
    LoadPackageAsync(Name, RecordingCallback(Calls, u"start-up"));
    EXPECT_FALSE(IsLoadingAsync());
    FlushAsyncLoading();
    EXPECT_TRUE(Calls.IsEmpty());
    GIsEngineStartupLoad = false;
    // The same queued request becomes visible to loading once the flag is cleared, with no new
    // call needed.
    EXPECT_TRUE(IsLoadingAsync());
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
}

// Expected order: the later of the two priority-5 requests first, then the earlier one, then
// priority 1.
TEST_F(AsyncLoadingGameThread, HigherPriorityFirstAndNewestFirstAmongEqual) {
    LoadPackageAsync(SavePlugPackage(*Content, u"PrioFirstFive", 3), RecordingCallback(Calls, u"first 5"), 5);
    LoadPackageAsync(SavePlugPackage(*Content, u"PrioOne", 3), RecordingCallback(Calls, u"1"), 1);
    LoadPackageAsync(SavePlugPackage(*Content, u"PrioSecondFive", 3), RecordingCallback(Calls, u"second 5"), 5);
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 3);
    EXPECT_EQ(Calls[0].Tag, FString(u"second 5"));
    EXPECT_EQ(Calls[1].Tag, FString(u"first 5"));
    EXPECT_EQ(Calls[2].Tag, FString(u"1"));
    for (const FCallbackRecord& Call : Calls) EXPECT_EQ(Call.Result, EPackageLoadResult::Succeeded);
}

TEST_F(AsyncLoadingGameThread, RequestsForOneNameShareOneRecordAndCallBackInOrder) {
    const FString Name = SavePlugPackage(*Content, u"Shared", 2);
    const int32 BodiesBefore = UAsyncLoadTestObject::BodiesRead.load();
    LoadPackageAsync(Name, RecordingCallback(Calls, u"a"));
    // A request without a callback still joins the shared record but adds nothing to Calls, so two
    // entries are expected.
    LoadPackageAsync(Name, FAsyncLoadCallback());
    LoadPackageAsync(Name, RecordingCallback(Calls, u"b"));
    FlushAsyncLoading();

    // One record: every body was read once.
    EXPECT_EQ(UAsyncLoadTestObject::BodiesRead.load() - BodiesBefore, 2);
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_EQ(Calls[0].Tag, FString(u"a"));
    EXPECT_EQ(Calls[1].Tag, FString(u"b"));
    for (const FCallbackRecord& Call : Calls) {
        EXPECT_EQ(Call.Result, EPackageLoadResult::Succeeded);
        ASSERT_NE(Call.Package, nullptr);
        EXPECT_EQ(Call.Package, Calls[0].Package);
    }
    UPackage* Package = Calls[0].Package;
    EXPECT_EQ(Package->GetFName(), FName(*Name));
    EXPECT_TRUE(Package->bHasBeenFullyLoaded);
    EXPECT_TRUE(Package->HasAnyFlags(RF_WasLoaded));
    // Every export was serialized (here: without the loading thread) and post-loaded, and no
    // object keeps its loading marks.
    for (int32 Number = 1; Number <= 2; ++Number) {
        auto* Export = static_cast<UAsyncLoadTestObject*>(FindExport(Package, Number));
        ASSERT_NE(Export, nullptr);
        EXPECT_EQ(Export->Value, Number);
        // With no loading thread, both body reads and post-loads run on the thread that flushed.
        EXPECT_EQ(Export->SerializedOnThread, FPlatformTLS::GetCurrentThreadId());
        EXPECT_EQ(Export->PostLoadedOnThread, FPlatformTLS::GetCurrentThreadId());
        EXPECT_FALSE(Export->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
    }
    // After a flush the list of objects loaded but not yet finished is emptied.
    EXPECT_EQ(FAsyncLoadedObjects::Get().Num(), 0);
}

TEST_F(AsyncLoadingGameThread, APackageLoadsFromTheFileOfAnotherName) {
    const FString Source = SavePlugPackage(*Content, u"AliasSource");
    // The fourth argument names the file to read; the package keeps the requested name, and its
    // FileName records the source file.
    LoadPackageAsync(FString(u"/Plug/AliasTarget"), nullptr, FName(u"Map"), *Source, RecordingCallback(Calls, u"alias"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/AliasTarget"));
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Package->GetFName(), FName(u"/Plug/AliasTarget"));
    EXPECT_EQ(Calls[0].Package->FileName, FName(*Source));
    EXPECT_NE(FindExport(Calls[0].Package, 1), nullptr);
}

TEST_F(AsyncLoadingGameThread, ImportedPackagesLoadFirstAndInheritPriority) {
    const FString LeafName = SavePlugPackage(*Content, u"ImportedLeaf", 3);
    // The class of every export is imported from a package made by code: nothing to wait for.
    const FString ImporterName = SavePlugPackage(*Content, u"Importer", 1, {LeafName});

    bool bLeafLoadedFirst = false;
    LoadPackageAsync(ImporterName,
                     FAsyncLoadCallback::CreateLambda([&](const FName&, UPackage* Package, EPackageLoadResult Result) {
                         UObject* LeafObject = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*LeafName));
                         bLeafLoadedFirst = Package && Result == EPackageLoadResult::Succeeded && LeafObject &&
                                            static_cast<UPackage*>(LeafObject)->bHasBeenFullyLoaded;
                     }),
                     7);
    // One pass: the importer meets its import and makes a record for it at its own priority.
    ProcessAsyncLoading(false, false, 0.0f);
    // After a single pass the leaf already has an active record, made when the importer met its
    // import.
    FAsyncPackage* LeafRecord = FAsyncLoadingThread::Get().FindActivePackage(FName(*LeafName));
    ASSERT_NE(LeafRecord, nullptr);
    // The leaf takes priority 7 from the importer instead of the default.
    EXPECT_EQ(LeafRecord->GetPriority(), 7u);
    // No record for the script package: its objects exist in memory, so there is nothing to load.
    EXPECT_EQ(FAsyncLoadingThread::Get().FindActivePackage(FName(u"/Script/LinkerTest")), nullptr);
    FlushAsyncLoading();

    EXPECT_TRUE(bLeafLoadedFirst);
    UObject* Importer = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*ImporterName));
    UObject* Leaf = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*LeafName));
    ASSERT_TRUE(Importer && Leaf);
    auto* Referrer = static_cast<UAsyncLoadTestObject*>(FindExport(Importer, 1));
    ASSERT_NE(Referrer, nullptr);
    EXPECT_EQ(Referrer->Ref, FindExport(Leaf, 1));
}

TEST_F(AsyncLoadingGameThread, ADamagedFileFailsTheLoad) {
    const TArray<uint8> Good = SavedPackageBytes(u"DamagedTemplate", 3);
    ASSERT_GT(Good.Num(), 16);
    struct FCase {
        const char16_t* Short;
        TArray<uint8> Bytes;
    };
    // Only the first 12 bytes, so the file ends inside its header.
    TArray<uint8> Truncated(Good.GetData(), 12);
    TArray<uint8> BadTag = Good;
    // Inverting the bits of the first byte replaces the leading tag the loader checks.
    BadTag[0] ^= 0xFF;
    // Import records whose outer chains loop or point outside the table.
    auto DamagedImports = [](int32 FirstOuter, int32 SecondOuter) {
        PackageWriterTest::FTestPackage P;
        P.AddImport(u"/Script/CoreUObject", u"Package", FirstOuter, u"LoopA");
        P.AddImport(u"/Script/CoreUObject", u"Package", SecondOuter, u"LoopB");
        // The single export "Survivor" is built normally, so any failure comes from the import
        // records alone.
        P.AddExport(PackageWriterTest::AddThingClassImports(P), 0, u"Survivor");
        return P.Build();
    };
    // Regression: an empty file left the loader waiting for its summary without end.
    const FCase Cases[] = {{u"DamagedTruncated", Truncated},
                           {u"DamagedTag", BadTag},
                           {u"DamagedEmpty", {}},
                           {u"DamagedImportLoop", DamagedImports(-2, -1)},
                           {u"DamagedImportOutside", DamagedImports(0, -100)}};
    for (const FCase& Case : Cases) {
        // Cleared for each case so the checks see only this file's callback.
        Calls.Empty();
        LoadPackageAsync(WritePlugPackage(*Content, Case.Short, Case.Bytes), RecordingCallback(Calls, Case.Short));
        FlushAsyncLoading();
        // The case name is attached to each failure message to show which damaged file broke the
        // expectation.
        ASSERT_EQ(Calls.Num(), 1) << PackageWriterTest::LinkerTestText(FString(Case.Short));
        EXPECT_EQ(Calls[0].Package, nullptr) << PackageWriterTest::LinkerTestText(FString(Case.Short));
        EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed) << PackageWriterTest::LinkerTestText(FString(Case.Short));
    }
}

TEST_F(AsyncLoadingGameThread, ASmallTimeLimitSlicesTheLoadIntoPasses) {
    const FString Name = SavePlugPackage(*Content, u"SlowLinker", ManyExports);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"slow"));
    // With a limit of zero the first tick stops before the load is finished.
    EXPECT_EQ(ProcessAsyncLoading(true, false, 0.0f), EAsyncStepResult::TimedOut);
    // A record now exists, so progress is non-negative rather than the -1 of an unknown name.
    EXPECT_GE(GetAsyncLoadProgress(FName(*Name)), 0.0f);
    EXPECT_TRUE(Calls.IsEmpty());
    const int32 Passes = LoadInShortPasses();
    // More than one pass proves the time limit split the work; fewer than 10000 proves the load
    // ended.
    EXPECT_GT(Passes, 1);
    EXPECT_LT(Passes, 10000);
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_NE(FindExport(Calls[0].Package, ManyExports), nullptr);
}

TEST_F(AsyncLoadingGameThread, AStepHandsBackWhatIsLeftOfItsLimitNeverLess) {
    FAsyncLoadRequest Request;
    Request.Name = FName(*SavePlugPackage(*Content, u"StepLimit", ManyExports));
    Request.NameToLoad = Request.Name;
    // A record made directly, outside the loader's queue, so the test drives its stages itself.
    FAsyncPackage Package(Request, &FAsyncLoadingThread::Get());
    float Limit = 0.0f;
    // Limit is passed by reference and holds the time left; starting at zero, the step times out.
    EXPECT_EQ(Package.TickStages(true, false, Limit), EAsyncStepResult::TimedOut);
    // The remaining time is clamped: a step that overran its budget hands back zero, not a
    // negative value.
    EXPECT_EQ(Limit, 0.0f);
    EXPECT_FALSE(Package.HasFinishedLoading());
    // Without a limit the step carries the load to its end.
    Limit = 0.0f;
    // With time limiting off the value of Limit is ignored and the stages run to the end.
    EXPECT_EQ(Package.TickStages(false, false, Limit), EAsyncStepResult::Done);
    EXPECT_TRUE(Package.HasFinishedLoading());
}

TEST_F(AsyncLoadingGameThread, PackageFileNameConvertsToItsLongName) {
    const FString File = FString(Content->Path.string().c_str()) + u"/FileNamed.umap";
    // A file path with a map extension inside the mounted folder is turned into its long name,
    // "/Plug/FileNamed"; only the name is checked, since no such file was written.
    LoadPackageAsync(File, RecordingCallback(Calls, u"file"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/FileNamed"));
}

// Cancelling collects garbage, which walks every object in the process: these run in a child
// process of their own.
TEST_F(AsyncLoadingGameThread, CancelCallsEveryRecordAndDropsQueuedRequests) {
    // The files are written in the parent so the child only loads them. The child ends with _Exit
    // and a code reflecting its failures, because its expectations never reach the parent.
    const FString Name = SavePlugPackage(*Content, u"Cancelled", ManyExports);
    const FString Queued = SavePlugPackage(*Content, u"StillQueued");
    EXPECT_EXIT(
        {
            LoadPackageAsync(Name, RecordingCallback(Calls, u"record"));
            ProcessAsyncLoading(true, false, 0.0f);
            LoadPackageAsync(Queued, RecordingCallback(Calls, u"queued"));
            // Still being loaded: hidden from lookups outside loading work, found by the raw lookup.
            EXPECT_EQ(StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*Name)), nullptr);
            UObject* FirstPackage =
                FindObjectInHashTables(UPackage::StaticClass(), nullptr, FName(*Name), true, false, RF_NoFlags);
            ASSERT_NE(FirstPackage, nullptr);
            EXPECT_TRUE(FirstPackage->HasAnyFlags(RF_AsyncLoading));
            const FWeakObjectPtr FirstRef(FirstPackage);

            CancelAsyncLoading();
            ASSERT_EQ(Calls.Num(), 1);
            EXPECT_EQ(Calls[0].Tag, FString(u"record"));
            EXPECT_EQ(Calls[0].Package, nullptr);
            EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Cancelled);
            EXPECT_FALSE(IsLoadingAsync());
            // The half-loaded package gave its name up (or was collected); a new load makes a new package.
            UObject* Remaining = FirstRef.GetEvenIfUnreachable();
            EXPECT_TRUE(Remaining == nullptr || Remaining->GetFName() != FName(*Name));

            LoadPackageAsync(Name, RecordingCallback(Calls, u"again"));
            FlushAsyncLoading();
            ASSERT_EQ(Calls.Num(), 2);
            EXPECT_EQ(Calls[1].Result, EPackageLoadResult::Succeeded);
            ASSERT_NE(Calls[1].Package, nullptr);
            EXPECT_NE(FindExport(Calls[1].Package, ManyExports), nullptr);

            // With nothing loading, a cancel returns at once.
            CancelAsyncLoading();
            EXPECT_FALSE(IsLoadingAsync());
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Regression: cancelling in the middle of the post-load stage must not leave its position in
// the (now emptied) list of loaded objects behind, or the next load skips objects' post-loads.
TEST_F(AsyncLoadingGameThread, LoadAfterCancelDuringPostLoadPostLoadsEverything) {
    // Three exports are saved so the first package still has post-loads left when loading is
    // suspended.
    const FString First = SavePlugPackage(*Content, u"PostLoadCancelled", 3);
    const FString Second = SavePlugPackage(*Content, u"AfterCancel", 1);
    // The hook suspends loading during the first post-load, so the unlimited tick stops partway
    // through the post-load stage. Loading is resumed before the cancel, since cancelling while
    // suspended is fatal.
    EXPECT_EXIT(
        {
            UAsyncLoadTestObject::OnPostLoad = [](UObject*) { SuspendAsyncLoadingThread(); };
            LoadPackageAsync(First, FAsyncLoadCallback());
            ProcessAsyncLoading(false, false, 0.0f);
            UAsyncLoadTestObject::OnPostLoad = nullptr;
            ResumeAsyncLoadingThread();
            CancelAsyncLoading();

            LoadPackageAsync(Second, RecordingCallback(Calls, u"after"));
            FlushAsyncLoading();
            ASSERT_EQ(Calls.Num(), 1);
            ASSERT_NE(Calls[0].Package, nullptr);
            UObject* Export = FindExport(Calls[0].Package, 1);
            ASSERT_NE(Export, nullptr);
            EXPECT_FALSE(Export->HasAnyFlags(RF_NeedPostLoad));
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Suspension is counted: two suspends need two resumes before any work runs.
TEST_F(AsyncLoadingGameThread, SuspensionNestsAndStopsTheTick) {
    const FString Name = SavePlugPackage(*Content, u"WhileSuspended");
    LoadPackageAsync(Name, RecordingCallback(Calls, u"suspended"));
    SuspendAsyncLoadingThread();
    SuspendAsyncLoadingThread();
    // While suspended, a direct tick reports WaitingForImports and ProcessAsyncLoading reports
    // TimedOut, without starting the request.
    EXPECT_EQ(FAsyncLoadingThread::Get().TickAsyncLoading(false, false, 0.0f), EAsyncStepResult::WaitingForImports);
    EXPECT_EQ(ProcessAsyncLoading(false, false, 0.0f), EAsyncStepResult::TimedOut);
    // Nothing was started: the package object is not even made.
    EXPECT_EQ(FindObjectInHashTables(UPackage::StaticClass(), nullptr, FName(*Name), true, false, RF_NoFlags), nullptr);
    ResumeAsyncLoadingThread();
    // One resume leaves the count at one, so the loader still does nothing.
    EXPECT_EQ(ProcessAsyncLoading(false, false, 0.0f), EAsyncStepResult::TimedOut);
    ResumeAsyncLoadingThread();
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
}

TEST_F(AsyncLoadingGameThread, MisuseIsFatal) {
    // Each death message is a regular expression, so parentheses and dots are escaped.
    EXPECT_DEATH(LoadPackageAsync(FString(u"NotAPackage"), FAsyncLoadCallback()),
                 "neither a valid long package name nor a filename of a map within a content folder: 'NotAPackage'");
    EXPECT_DEATH(LoadPackageAsync(FString(u"/Plug/Fine"), nullptr, FName(), u"Short", FAsyncLoadCallback()),
                 "Async loading code requires long package names \\(Short\\)\\.");
    EXPECT_DEATH(
        {
            SuspendAsyncLoadingThread();
            ResumeAsyncLoadingThread();
            ResumeAsyncLoadingThread();
        },
        "Async loading was resumed more times than it was suspended");
    EXPECT_DEATH(
        {
            LoadPackageAsync(FString(u"/Plug/FlushWhileSuspended"), FAsyncLoadCallback());
            SuspendAsyncLoadingThread();
            FlushAsyncLoading();
        },
        "Cannot Flush Async Loading while async loading is suspended\\.");
    EXPECT_DEATH(
        {
            SuspendAsyncLoadingThread();
            CancelAsyncLoading();
        },
        "Cannot Cancel Async Loading while async loading is suspended\\.");
}

TEST_F(AsyncLoadingGameThread, ConsoleCommands) {
    FNullDevice Out;
    // Commands match the whole word: ASYNCCREATEX is not taken as ASYNCCREATE.
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"ASYNCCREATE", Out));
    EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"ASYNCCREATEX", Out));
    const FString Name = SavePlugPackage(*Content, u"ConsoleCancelled");
    // Cancelling collects garbage: in a child process.
    EXPECT_EXIT(
        {
            LoadPackageAsync(Name, RecordingCallback(Calls, u"console"));
            EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"CANCELASYNCLOAD", Out));
            EXPECT_FALSE(IsLoadingAsync());
            // The request was still queued: dropped without a callback.
            EXPECT_TRUE(Calls.IsEmpty());
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A sink that keeps the text of each message in arrival order; pages, notifications and opening
// are ignored.
class FAsyncLoadingCaptureSink : public IMessageLogSink {
public:
    void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override { Texts.Add(Message->ToText().ToString()); }
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override {
        for (const TSharedRef<FMessageLogEntry>& Message : Messages) AddMessage(Message);
    }
    void NewPage(const FText&) override {}
    void Notify(const FText&) override {}
    void Open() override {}
    int32 NumMessages() override { return Texts.Num(); }
    TArray<FString> Texts;
};

// Owned by the message-log registry once set.
class FAsyncLoadingCaptureFactory : public IMessageLogSinkFactory {
public:
    explicit FAsyncLoadingCaptureFactory(TSharedPtr<FAsyncLoadingCaptureSink> InSink) : Sink(InSink) {}
    // Only the test's own log gets the capture sink; any other log name is reported as having
    // none.
    bool HasSink(const FName& LogName) override { return LogName == FName(u"AsyncTestLog"); }
    TSharedPtr<IMessageLogSink> GetSink(const FName&) override { return Sink; }
    TSharedPtr<FAsyncLoadingCaptureSink> Sink;
};

TEST_F(AsyncLoadingGameThread, DeferredMessagesAreWrittenOnceLoadingIsIdle) {
    TSharedPtr<FAsyncLoadingCaptureSink> Sink = MakeShared<FAsyncLoadingCaptureSink>();
    SetMessageLogSinkFactory(new FAsyncLoadingCaptureFactory(Sink));
    const FName LogName(u"AsyncTestLog");
    FDeferredMessageLog::AddLog(LogName);
    FDeferredMessageLog::AddMessage(LogName, FMessageLogEntry::Create(EMessageLogSeverity::Warning,
                                                                      FText::FromString(FString(u"first"))));
    // While a package is still in flight the messages stay deferred.
    LoadPackageAsync(SavePlugPackage(*Content, u"WithMessages", ManyExports), FAsyncLoadCallback());
    // One zero-limit tick leaves the 40-export load in flight, so the deferred messages must not
    // be written yet.
    ProcessAsyncLoading(true, false, 0.0f);
    ASSERT_TRUE(IsLoadingAsync());
    EXPECT_EQ(Sink->NumMessages(), 0);
    FDeferredMessageLog::AddMessage(LogName, FMessageLogEntry::Create(EMessageLogSeverity::Warning,
                                                                      FText::FromString(FString(u"second"))));
    FlushAsyncLoading();
    // The flush ends the load; the extra tick, with loading idle, writes the deferred messages in
    // the order they were added.
    ProcessAsyncLoading(false, false, 0.0f);
    // The factory is removed before the assertions so a failing check cannot leave the capture
    // sink set for later tests.
    SetMessageLogSinkFactory(nullptr);
    ASSERT_EQ(Sink->Texts.Num(), 2);
    EXPECT_TRUE(Sink->Texts[0].Contains(u"first"));
    EXPECT_TRUE(Sink->Texts[1].Contains(u"second"));
    // Written once: the list is empty afterwards.
    FDeferredMessageLog::Flush();
    EXPECT_EQ(Sink->Texts.Num(), 2);
    // Adding a message to a log that was never added is fatal.
    EXPECT_DEATH(FDeferredMessageLog::AddMessage(FName(u"NeverAdded"), FMessageLogEntry::Create(EMessageLogSeverity::Info, FText())),
                 "");
}

} // namespace AsyncLoadingGameThreadTests

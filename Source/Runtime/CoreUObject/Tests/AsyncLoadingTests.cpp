// Asynchronous package loading with the loading work on the game thread ("NoAsyncLoadingThread"),
// driven by ProcessAsyncLoading and FlushAsyncLoading over a scripted package loader.
#include "AsyncLoadingTestHelpers.h"

#include "Misc/CommandLine.h"
#include "Misc/Exec.h"
#include "Logging/MessageLog.h"
#include "Misc/OutputDevice.h"
#include "UObject/Linker.h"

namespace AsyncLoadingGameThreadTests {

using namespace AsyncLoadingTest;

class FNullDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

int32 IndexOfLine(const TCHAR* Line) {
    const FString Wanted(Line);
    return State().Log.IndexOfByKey(Wanted);
}


class AsyncLoadingGameThread : public ObjectTest::ObjectTestBase {
protected:
    static void SetUpTestSuite() {
        // Decided once per process, on the loader's first use.
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        ObjectTest::Classes();
        GIsEngineStartupLoad = false;
        InstallScriptedLoader();
        Content = new FAsyncContentDir();
        MarkReadyToLoad();
        ASSERT_FALSE(FAsyncLoadingThread::IsMultithreaded());
    }
    static void TearDownTestSuite() {
        RestoreRealLoader();
        delete Content;
        Content = nullptr;
    }
    void SetUp() override {
        ObjectTestBase::SetUp();
        FPackageName::AddMountPoint(FString(u"/Plug/"), FString(Content->Path.string().c_str()) + u"/");
        State().Log.Empty();
        State().OnPostLoad = nullptr;
    }
    void TearDown() override {
        FlushAsyncLoading();
        ObjectTestBase::TearDown();
    }
    static FAsyncContentDir* Content;
    TArray<FCallbackRecord> Calls;
};
FAsyncContentDir* AsyncLoadingGameThread::Content = nullptr;

TEST_F(AsyncLoadingGameThread, MissingFileCallsBackOnceWithNullAndFailed) {
    LoadPackageAsync(FString(u"/Plug/NoSuchPackage"), RecordingCallback(Calls, u"missing"));
    EXPECT_TRUE(IsLoadingAsync());
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/NoSuchPackage"));
    EXPECT_EQ(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed);
    EXPECT_FALSE(IsLoadingAsync());
    EXPECT_EQ(GetAsyncLoadProgress(FName(u"/Plug/NoSuchPackage")), -1.0f);
}

TEST_F(AsyncLoadingGameThread, ResettingLinkersFirstFinishesLoadsInFlight) {
    // The loads in flight hold linkers; resetting under them would leave them reading through
    // detached (and soon deleted) linkers.
    LoadPackageAsync(FString(u"/Plug/InFlightDuringReset"), RecordingCallback(Calls, u"reset"));
    ASSERT_TRUE(IsLoadingAsync());
    FLinkerRegistry::Get().ResetPackageLinkers(nullptr);
    EXPECT_FALSE(IsLoadingAsync());
    ASSERT_EQ(Calls.Num(), 1);
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

TEST_F(AsyncLoadingGameThread, NothingCountsAsLoadingDuringStartUp) {
    GIsEngineStartupLoad = true;
    LoadPackageAsync(FString(u"/Plug/DuringStartUp"), RecordingCallback(Calls, u"start-up"));
    EXPECT_FALSE(IsLoadingAsync());
    FlushAsyncLoading();
    EXPECT_TRUE(Calls.IsEmpty());
    GIsEngineStartupLoad = false;
    EXPECT_TRUE(IsLoadingAsync());
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed);
}

TEST_F(AsyncLoadingGameThread, HigherPriorityFirstAndNewestFirstAmongEqual) {
    LoadPackageAsync(FString(u"/Plug/PrioFirstFive"), RecordingCallback(Calls, u"first 5"), 5);
    LoadPackageAsync(FString(u"/Plug/PrioOne"), RecordingCallback(Calls, u"1"), 1);
    LoadPackageAsync(FString(u"/Plug/PrioSecondFive"), RecordingCallback(Calls, u"second 5"), 5);
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 3);
    EXPECT_EQ(Calls[0].Tag, FString(u"second 5"));
    EXPECT_EQ(Calls[1].Tag, FString(u"first 5"));
    EXPECT_EQ(Calls[2].Tag, FString(u"1"));
}

TEST_F(AsyncLoadingGameThread, RequestsForOneNameShareOneRecordAndCallBackInOrder) {
    FPackageScript Script;
    Script.NumExports = 2;
    const FString Name = AddPackage(*Content, u"Shared", Script);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"a"));
    LoadPackageAsync(Name, FAsyncLoadCallback());
    LoadPackageAsync(Name, RecordingCallback(Calls, u"b"));
    FlushAsyncLoading();

    int32 Creations = 0;
    for (const FString& Line : State().Log) Creations += Line == FString(u"create:/Plug/Shared") ? 1 : 0;
    EXPECT_EQ(Creations, 1);
    // Without the loading thread the work ran here.
    EXPECT_EQ(State().CreatingThreadId, FPlatformTLS::GetCurrentThreadId());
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
    // Every export was serialized and post-loaded, and no object keeps its loading marks.
    UObject* Export = StaticFindObjectFast(nullptr, Package, FName(u"Export", 1));
    ASSERT_NE(Export, nullptr);
    EXPECT_FALSE(Export->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
    EXPECT_EQ(FAsyncLoadedObjects::Get().Num(), 0);
}

TEST_F(AsyncLoadingGameThread, APackageLoadsFromTheFileOfAnotherName) {
    FPackageScript Script;
    Script.NumExports = 1;
    const FString Source = AddPackage(*Content, u"AliasSource", Script);
    LoadPackageAsync(FString(u"/Plug/AliasTarget"), nullptr, FName(u"Map"), *Source, RecordingCallback(Calls, u"alias"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/AliasTarget"));
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Package->GetFName(), FName(u"/Plug/AliasTarget"));
    EXPECT_EQ(Calls[0].Package->FileName, FName(*Source));
    EXPECT_NE(StaticFindObjectFast(nullptr, Calls[0].Package, FName(u"Export", 1)), nullptr);
}

TEST_F(AsyncLoadingGameThread, ImportedPackagesLoadFirstAndInheritPriority) {
    FPackageScript Importer;
    Importer.ImportedPackages = {FString(u"/Plug/ImportedLeaf"), FString(u"/Script/AsyncCompiledIn")};
    Importer.NumExports = 1;
    FPackageScript Leaf;
    Leaf.NumExports = 1;
    Leaf.TicksToLoad = 2;
    const FString ImporterName = AddPackage(*Content, u"Importer", Importer);
    AddPackage(*Content, u"ImportedLeaf", Leaf);
    // A compiled-in package exists with its flag: nothing to wait for.
    Owned.Add(ObjectTest::NewTestPackage(u"/Script/AsyncCompiledIn", 0x10));

    bool bLeafLoadedFirst = false;
    LoadPackageAsync(ImporterName,
                     FAsyncLoadCallback::CreateLambda([&](const FName&, UPackage* Package, EPackageLoadResult Result) {
                         UObject* LeafObject =
                             StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/ImportedLeaf"));
                         bLeafLoadedFirst = Package && Result == EPackageLoadResult::Succeeded && LeafObject &&
                                            static_cast<UPackage*>(LeafObject)->bHasBeenFullyLoaded;
                     }),
                     7);
    // One pass: the importer meets its import and makes a record for it at its own priority.
    ProcessAsyncLoading(false, false, 0.0f);
    FAsyncPackage* LeafRecord = FAsyncLoadingThread::Get().FindActivePackage(FName(u"/Plug/ImportedLeaf"));
    ASSERT_NE(LeafRecord, nullptr);
    EXPECT_EQ(LeafRecord->GetPriority(), 7u);
    EXPECT_EQ(FAsyncLoadingThread::Get().FindActivePackage(FName(u"/Script/AsyncCompiledIn")), nullptr);
    FlushAsyncLoading();

    EXPECT_TRUE(bLeafLoadedFirst);
    EXPECT_GT(IndexOfLine(u"create:/Plug/ImportedLeaf"), IndexOfLine(u"create:/Plug/Importer"));
    EXPECT_EQ(IndexOfLine(u"create:/Script/AsyncCompiledIn"), INDEX_NONE);
}

TEST_F(AsyncLoadingGameThread, ImportOuterChainsThatLoopOrLeaveTheTableNameNoPackage) {
    FPackageScript Damaged;
    Damaged.NumExports = 1;
    auto MakeImport = [](int32 OuterIndex, const char16_t* Name) {
        FObjectImport Import;
        Import.ClassPackage = FName(u"/Script/CoreUObject");
        Import.ClassName = FName(u"Thing");
        Import.OuterIndex = OuterIndex;
        Import.ObjectName = FName(Name);
        return Import;
    };
    Damaged.RawImports = {MakeImport(-2, u"LoopA"), MakeImport(-1, u"LoopB"), MakeImport(-100, u"Outside")};
    const FString Name = AddPackage(*Content, u"DamagedImports", Damaged);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"damaged"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    EXPECT_EQ(State().Log.Num(), 2); // created and ticked once; nothing else was asked for
}

TEST_F(AsyncLoadingGameThread, LoaderFailureReportsFailed) {
    FPackageScript Broken;
    Broken.bFailInTick = true;
    const FString Name = AddPackage(*Content, u"Broken", Broken);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"broken"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed);
}

TEST_F(AsyncLoadingGameThread, ZeroTimeLimitMakesOnePassPerTick) {
    FPackageScript Slow;
    Slow.TicksToLoad = 3;
    const FString Name = AddPackage(*Content, u"SlowLinker", Slow);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"slow"));
    for (int32 Tick = 1; Tick <= 3; ++Tick) {
        EXPECT_EQ(ProcessAsyncLoading(true, false, 0.0f), EAsyncStepResult::TimedOut);
        int32 LinkerTicks = 0;
        for (const FString& Line : State().Log) LinkerTicks += Line.StartsWith(u"tick:") ? 1 : 0;
        EXPECT_EQ(LinkerTicks, Tick);
    }
    EXPECT_GE(GetAsyncLoadProgress(FName(*Name)), 0.0f);
    EXPECT_TRUE(Calls.IsEmpty());
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
}

TEST_F(AsyncLoadingGameThread, AStepHandsBackWhatIsLeftOfItsLimitNeverLess) {
    FPackageScript Slow;
    Slow.TicksToLoad = 5;
    FAsyncLoadRequest Request;
    Request.Name = FName(*AddPackage(*Content, u"StepLimit", Slow));
    Request.NameToLoad = Request.Name;
    FAsyncPackage Package(Request, &FAsyncLoadingThread::Get());
    float Limit = 0.0f;
    EXPECT_EQ(Package.TickStages(true, false, Limit), EAsyncStepResult::TimedOut);
    EXPECT_EQ(Limit, 0.0f);
    EXPECT_FALSE(Package.HasFinishedLoading());
    // Without a limit the step keeps retrying the unready loader until it is ready.
    Limit = 0.0f;
    EXPECT_EQ(Package.TickStages(false, false, Limit), EAsyncStepResult::Done);
    EXPECT_TRUE(Package.HasFinishedLoading());
    EXPECT_EQ(State().Log.Num(), 1 + 6);
}

TEST_F(AsyncLoadingGameThread, PackageFileNameConvertsToItsLongName) {
    const FString File = FString(Content->Path.string().c_str()) + u"/FileNamed.umap";
    LoadPackageAsync(File, RecordingCallback(Calls, u"file"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Name, FName(u"/Plug/FileNamed"));
}

TEST_F(AsyncLoadingGameThread, CancelCallsEveryRecordAndDropsQueuedRequests) {
    FPackageScript Slow;
    Slow.TicksToLoad = 100;
    const FString Name = AddPackage(*Content, u"Cancelled", Slow);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"record"));
    ProcessAsyncLoading(true, false, 0.0f);
    LoadPackageAsync(FString(u"/Plug/StillQueued"), RecordingCallback(Calls, u"queued"));
    // Still being loaded: hidden from lookups outside loading work, found by the raw lookup.
    EXPECT_EQ(StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*Name)), nullptr);
    UObject* FirstPackage = FindObjectInHashTables(UPackage::StaticClass(), nullptr, FName(*Name), true, false, RF_NoFlags);
    ASSERT_NE(FirstPackage, nullptr);
    EXPECT_TRUE(FirstPackage->HasAnyFlags(RF_AsyncLoading));

    CancelAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Tag, FString(u"record"));
    EXPECT_EQ(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Cancelled);
    EXPECT_FALSE(IsLoadingAsync());
    // The half-loaded package gave its name up; a new load makes a new package.
    EXPECT_NE(FirstPackage->GetFName(), FName(*Name));

    FPackageScript Quick;
    AddPackage(*Content, u"Cancelled", Quick);
    LoadPackageAsync(Name, RecordingCallback(Calls, u"again"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_EQ(Calls[1].Result, EPackageLoadResult::Succeeded);
    EXPECT_NE(Calls[1].Package, FirstPackage);

    // With nothing loading, a cancel returns at once.
    CancelAsyncLoading();
    EXPECT_FALSE(IsLoadingAsync());
}

// Regression: cancelling in the middle of the post-load stage must not leave its position in
// the (now emptied) list of loaded objects behind, or the next load skips objects' post-loads.
TEST_F(AsyncLoadingGameThread, LoadAfterCancelDuringPostLoadPostLoadsEverything) {
    FPackageScript Three;
    Three.NumExports = 3;
    const FString First = AddPackage(*Content, u"PostLoadCancelled", Three);
    State().OnPostLoad = [](UObject*) { SuspendAsyncLoadingThread(); };
    LoadPackageAsync(First, FAsyncLoadCallback());
    ProcessAsyncLoading(false, false, 0.0f);
    State().OnPostLoad = nullptr;
    ResumeAsyncLoadingThread();
    CancelAsyncLoading();

    FPackageScript One;
    One.NumExports = 1;
    const FString Second = AddPackage(*Content, u"AfterCancel", One);
    LoadPackageAsync(Second, RecordingCallback(Calls, u"after"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    ASSERT_NE(Calls[0].Package, nullptr);
    UObject* Export = StaticFindObjectFast(nullptr, Calls[0].Package, FName(u"Export", 1));
    ASSERT_NE(Export, nullptr);
    EXPECT_FALSE(Export->HasAnyFlags(RF_NeedPostLoad));
}

TEST_F(AsyncLoadingGameThread, SuspensionNestsAndStopsTheTick) {
    const FString Name = AddPackage(*Content, u"WhileSuspended");
    LoadPackageAsync(Name, RecordingCallback(Calls, u"suspended"));
    SuspendAsyncLoadingThread();
    SuspendAsyncLoadingThread();
    EXPECT_EQ(FAsyncLoadingThread::Get().TickAsyncLoading(false, false, 0.0f), EAsyncStepResult::WaitingForImports);
    EXPECT_EQ(ProcessAsyncLoading(false, false, 0.0f), EAsyncStepResult::TimedOut);
    EXPECT_TRUE(State().Log.IsEmpty());
    ResumeAsyncLoadingThread();
    EXPECT_EQ(ProcessAsyncLoading(false, false, 0.0f), EAsyncStepResult::TimedOut);
    ResumeAsyncLoadingThread();
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
}

TEST_F(AsyncLoadingGameThread, MisuseIsFatal) {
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
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"ASYNCCREATE", Out));
    EXPECT_FALSE(FRegisteredExec::StaticExec(nullptr, u"ASYNCCREATEX", Out));
    LoadPackageAsync(AddPackage(*Content, u"ConsoleCancelled"), RecordingCallback(Calls, u"console"));
    EXPECT_TRUE(FRegisteredExec::StaticExec(nullptr, u"CANCELASYNCLOAD", Out));
    EXPECT_FALSE(IsLoadingAsync());
    // The request was still queued: dropped without a callback.
    EXPECT_TRUE(Calls.IsEmpty());
}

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
    FPackageScript Slow;
    Slow.TicksToLoad = 1;
    LoadPackageAsync(AddPackage(*Content, u"WithMessages", Slow), FAsyncLoadCallback());
    ProcessAsyncLoading(true, false, 0.0f);
    EXPECT_EQ(Sink->NumMessages(), 0);
    FDeferredMessageLog::AddMessage(LogName, FMessageLogEntry::Create(EMessageLogSeverity::Warning,
                                                                      FText::FromString(FString(u"second"))));
    FlushAsyncLoading();
    ProcessAsyncLoading(false, false, 0.0f);
    SetMessageLogSinkFactory(nullptr);
    ASSERT_EQ(Sink->Texts.Num(), 2);
    EXPECT_TRUE(Sink->Texts[0].Contains(u"first"));
    EXPECT_TRUE(Sink->Texts[1].Contains(u"second"));
    // Written once: the list is empty afterwards.
    FDeferredMessageLog::Flush();
    EXPECT_EQ(Sink->Texts.Num(), 2);
    EXPECT_DEATH(FDeferredMessageLog::AddMessage(FName(u"NeverAdded"), FMessageLogEntry::Create(EMessageLogSeverity::Info, FText())),
                 "");
}

} // namespace AsyncLoadingGameThreadTests

/*
 * FModuleManager is one process-wide object, so these tests share its records and each uses module
 * names of its own. The test modules are registered at static initialization through
 * IMPLEMENT_MODULE and one hand-written registrant, and they write their start-ups, shutdowns and
 * destructions into a shared journal that tests clear and then compare. Loading makes a record
 * whose load order stays with the name through failures and reloads, and exit shutdown follows
 * those orders backwards. Other tests cover module file names and searches on disk, the binaries
 * directories, and the lock that lets other threads read records while the game thread adds them.
 */
#include "Modules/ModuleManager.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"

#include "FileTestHelpers.h"
#include "StringTestPrinters.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ModuleManagerTestsDetail {

// What the test modules did, in order: "+Name" for a start-up, "-Name" for a shutdown, "~Name"
// for a destruction.
std::vector<std::string>& Journal() {
    // A function-local static is built on its first call, whatever the order in which the
    // program's static objects are initialized.
    static std::vector<std::string> Entries;
    return Entries;
}

// Templated on the address of a name array, so each name yields a separate module class that
// journals under that name.
template <const char* Name>
class TJournalModule : public IModuleInterface {
public:
    ~TJournalModule() override { Journal().push_back(std::string("~") + Name); }
    void StartupModule() override { Journal().push_back(std::string("+") + Name); }
    void ShutdownModule() override { Journal().push_back(std::string("-") + Name); }
};

// These arrays have static storage, which lets their addresses serve as the template arguments
// above.
constexpr char AlphaName[] = "ModuleTestAlpha";
constexpr char ShutA[] = "ModuleTestShutA";
constexpr char ShutC[] = "ModuleTestShutC";
constexpr char ReloadName[] = "ModuleTestReload";
constexpr char StaysName[] = "ModuleTestStays";

class FStaysAtExitModule : public TJournalModule<StaysName> {
public:
    // Returning false keeps this module loaded through UnloadModulesAtShutdown, as the exit test
    // checks.
    bool SupportsAutomaticShutdown() override { return false; }
};

// A factory that fails until told otherwise, for modules whose first load request fails.
bool bFlakyFactoryWorks = false;
constexpr char ShutB[] = "ModuleTestShutB";
// Returns no module while bFlakyFactoryWorks is false, so a load of ModuleTestShutB fails with
// FailedToInitialize until the flag is set.
IModuleInterface* MakeFlakyModule() { return bFlakyFactoryWorks ? new TJournalModule<ShutB>() : nullptr; }

struct FChange {
    FName Name;
    EModuleChangeReason Reason;
};

// Records the change events of the scope.
class FChangeRecorder {
public:
    // Subscribes on construction and unsubscribes on destruction, so only the changes made while
    // the recorder is in scope are counted.
    FChangeRecorder() {
        Handle = FModuleManager::Get().OnModulesChanged().AddLambda(
            [this](FName Name, EModuleChangeReason Reason) { Changes.push_back({Name, Reason}); });
    }
    ~FChangeRecorder() { FModuleManager::Get().OnModulesChanged().Remove(Handle); }
    int Count(FName Name, EModuleChangeReason Reason) const {
        int Result = 0;
        for (const FChange& Change : Changes) Result += (Change.Name == Name && Change.Reason == Reason) ? 1 : 0;
        return Result;
    }
    std::vector<FChange> Changes;

private:
    FDelegateHandle Handle;
};

} // namespace ModuleManagerTestsDetail

using namespace ModuleManagerTestsDetail;

IMPLEMENT_MODULE(TJournalModule<AlphaName>, ModuleTestAlpha);
IMPLEMENT_MODULE(TJournalModule<ShutA>, ModuleTestShutA);
IMPLEMENT_MODULE(TJournalModule<ShutC>, ModuleTestShutC);
IMPLEMENT_MODULE(TJournalModule<ReloadName>, ModuleTestReload);
IMPLEMENT_MODULE(FStaysAtExitModule, ModuleTestStays);
// The game-module case: its IsGameModule returns true, as the first test checks.
IMPLEMENT_MODULE(FDefaultGameModuleImpl, ModuleTestGame);

namespace {
// A global object whose constructor registers ModuleTestShutB with the flaky factory before any
// test runs, in place of IMPLEMENT_MODULE.
struct FFlakyRegistrant {
    FFlakyRegistrant() {
        FModuleManager::Get().RegisterStaticallyLinkedModule(FName(u"ModuleTestShutB"),
                                                             FInitializeStaticallyLinkedModule::CreateStatic(&MakeFlakyModule));
    }
} FlakyRegistrant;
} // namespace

TEST(ModuleManager, LoadingTwiceStartsOnceAndGivesTheSameObject) {
    FModuleManager& Manager = FModuleManager::Get();
    const FName Name(u"ModuleTestAlpha");
    FChangeRecorder Recorder;
    Journal().clear();

    // Starting Reason at a failure value proves that the call wrote Success.
    EModuleLoadResult Reason = EModuleLoadResult::NotFound;
    const FModulePtr First = Manager.LoadModuleWithReason(Name, Reason);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(Reason, EModuleLoadResult::Success);
    const FModulePtr Second = Manager.LoadModule(Name);
    EXPECT_EQ(First, Second);
    EXPECT_EQ(Journal(), std::vector<std::string>{"+ModuleTestAlpha"});
    EXPECT_EQ(Recorder.Count(Name, EModuleChangeReason::ModuleListChanged), 1);
    EXPECT_EQ(Recorder.Count(Name, EModuleChangeReason::ModuleLoaded), 1);

    EXPECT_TRUE(Manager.IsModuleLoaded(Name));
    EXPECT_EQ(Manager.GetModule(Name), First);
    EXPECT_EQ(FModuleManager::GetLoadedModule(Name), First.Get());
    EXPECT_EQ(FModuleManager::LoadModuleAndGet(Name), First.Get());
    EXPECT_FALSE(First->IsGameModule());
    EXPECT_TRUE(FModuleManager::LoadModuleIfNeeded(FName(u"ModuleTestGame"))->IsGameModule());
}

TEST(ModuleManager, UnregisteredNamesAndFailedFactoriesAreReportedAndKeepTheirRecord) {
    FModuleManager& Manager = FModuleManager::Get();
    const FName Missing(u"ModuleTestNeverRegistered");
    FChangeRecorder Recorder;

    // Reason starts at Success, so the NotFound below must come from the call; the failed load
    // still leaves a record, not loaded, and announces it as a list change.
    EModuleLoadResult Reason = EModuleLoadResult::Success;
    EXPECT_FALSE(Manager.LoadModuleWithReason(Missing, Reason).IsValid());
    EXPECT_EQ(Reason, EModuleLoadResult::NotFound);
    ASSERT_NE(Manager.FindModule(Missing), nullptr);
    EXPECT_FALSE(Manager.IsModuleLoaded(Missing));
    EXPECT_EQ(FModuleManager::LoadModuleAndGet(Missing), nullptr);
    EXPECT_EQ(FModuleManager::GetLoadedModule(Missing), nullptr);
    EXPECT_EQ(Recorder.Count(Missing, EModuleChangeReason::ModuleListChanged), 1);

    // The failed request used up one load order value.
    const int32 MissingOrder = Manager.FindModule(Missing)->LoadOrder;
    Manager.AddModule(FName(u"ModuleTestOrderProbe"));
    // Holds only if nothing else takes an order between the two calls: with Missing at order N,
    // the probe gets N + 1.
    EXPECT_EQ(Manager.FindModule(FName(u"ModuleTestOrderProbe"))->LoadOrder, MissingOrder + 1);

    // The None name gets no record.
    EXPECT_FALSE(Manager.LoadModuleWithReason(FName(), Reason).IsValid());
    EXPECT_EQ(Reason, EModuleLoadResult::NotFound);
    EXPECT_EQ(Manager.FindModule(FName()), nullptr);
    // UnloadModule is false both for a record that never loaded and for a name with no record.
    EXPECT_FALSE(Manager.UnloadModule(Missing));
    EXPECT_FALSE(Manager.UnloadModule(FName(u"ModuleTestNoRecordAtAll")));
}

TEST(ModuleManager, UnloadingAndReloadingMakesAFreshObjectUnderTheSameLoadOrder) {
    FModuleManager& Manager = FModuleManager::Get();
    const FName Name(u"ModuleTestReload");
    FChangeRecorder Recorder;
    Journal().clear();

    // Unloading runs ShutdownModule and then destroys the object, giving the "-" and "~" entries;
    // the reload builds a new object under the order the record kept.
    IModuleInterface* First = Manager.LoadModule(Name).Get();
    const int32 Order = Manager.FindModule(Name)->LoadOrder;
    EXPECT_TRUE(Manager.UnloadModule(Name));
    EXPECT_FALSE(Manager.IsModuleLoaded(Name));
    EXPECT_FALSE(Manager.UnloadModule(Name));
    EXPECT_EQ(Recorder.Count(Name, EModuleChangeReason::ModuleUnloaded), 1);

    const FModulePtr Second = Manager.LoadModule(Name);
    ASSERT_TRUE(Second.IsValid());
    EXPECT_EQ(Manager.FindModule(Name)->LoadOrder, Order);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+ModuleTestReload", "-ModuleTestReload", "~ModuleTestReload",
                                                   "+ModuleTestReload"}));
    (void)First;

    // An unload at exit marks the record and tells nobody.
    EXPECT_TRUE(Manager.UnloadModule(Name, true));
    EXPECT_TRUE(Manager.FindModule(Name)->bWasUnloadedAtShutdown);
    EXPECT_EQ(Recorder.Count(Name, EModuleChangeReason::ModuleUnloaded), 1);
}

// Requests go A, B (which fails but keeps its record and order), C, then B again, which now loads
// under the order from its first request. Orders therefore run A, B, C, and exit shuts down C, B,
// A, each shutdown followed by its destruction.
TEST(ModuleManager, ExitShutsModulesDownInReverseRequestOrderAndKeepsThoseThatAskToStay) {
    FModuleManager& Manager = FModuleManager::Get();
    const FName A(u"ModuleTestShutA"), B(u"ModuleTestShutB"), C(u"ModuleTestShutC"), Stays(u"ModuleTestStays");
    FChangeRecorder Recorder;

    bFlakyFactoryWorks = false;
    EModuleLoadResult Reason = EModuleLoadResult::Success;
    ASSERT_TRUE(Manager.LoadModule(A).IsValid());
    EXPECT_FALSE(Manager.LoadModuleWithReason(B, Reason).IsValid());
    EXPECT_EQ(Reason, EModuleLoadResult::FailedToInitialize);
    ASSERT_TRUE(Manager.LoadModule(C).IsValid());
    bFlakyFactoryWorks = true;
    ASSERT_TRUE(Manager.LoadModule(B).IsValid());
    ASSERT_TRUE(Manager.LoadModule(Stays).IsValid());

    Journal().clear();
    Manager.UnloadModulesAtShutdown();
    const std::vector<std::string> Expected = {"-ModuleTestShutC", "~ModuleTestShutC", "-ModuleTestShutB",
                                               "~ModuleTestShutB", "-ModuleTestShutA", "~ModuleTestShutA"};
    // Modules loaded by earlier tests also shut down here, so only these names are kept; Stays is
    // included so that any entry of its own would break the match.
    std::vector<std::string> Ours;
    for (const std::string& Entry : Journal()) {
        if (Entry.find("ModuleTestShut") != std::string::npos || Entry.find("Stays") != std::string::npos) {
            Ours.push_back(Entry);
        }
    }
    EXPECT_EQ(Ours, Expected);
    for (FName Name : {A, B, C}) EXPECT_TRUE(Manager.FindModule(Name)->bWasUnloadedAtShutdown);
    EXPECT_TRUE(Manager.IsModuleLoaded(Stays));
    EXPECT_FALSE(Manager.FindModule(Stays)->bWasUnloadedAtShutdown);
    // Unloads at exit announce nothing, so A has no ModuleUnloaded change.
    EXPECT_EQ(Recorder.Count(A, EModuleChangeReason::ModuleUnloaded), 0);
}

// The listing covers registered names, ModuleTestShutB's hand registration included, but not
// ModuleTestNeverRegistered, which was never registered even if a failed load has given it a
// record. The lowercase pattern, with ? for one character, matches ShutA, ShutB and ShutC, which
// makes 3.
TEST(ModuleManager, FindModulesListsRegisteredNamesByWildcardIgnoringCase) {
    TArray<FName> All;
    FModuleManager::Get().FindModules(u"*", All);
    for (const char16_t* Name : {u"Core", u"ModuleTestAlpha", u"ModuleTestShutB", u"ModuleTestGame"}) {
        EXPECT_TRUE(All.Contains(FName(Name))) << ToUtf8ForTest(Name);
    }
    EXPECT_FALSE(All.Contains(FName(u"ModuleTestNeverRegistered")));

    TArray<FName> Some;
    FModuleManager::Get().FindModules(u"moduletestshut?", Some);
    EXPECT_EQ(Some.Num(), 3);
}

TEST(ModuleManagerDeathTest, RegisteringANameTwiceIsFatal) {
    // The threadsafe style runs the statement in a re-executed child, so the fatal duplicate
    // registration never touches this process's manager.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FModuleManager::Get().RegisterStaticallyLinkedModule(
                     FName(u"ModuleTestAlpha"),
                     FInitializeStaticallyLinkedModule::CreateStatic(&FStaticallyLinkedModuleRegistrant<FDefaultModuleImpl>::InitializeModule)),
                 "registered twice");
}

TEST(ModuleManager, BuildConfigurationNames) {
    const std::pair<EBuildConfiguration, const char16_t*> Cases[] = {
        {EBuildConfiguration::Unknown, u"Unknown"},   {EBuildConfiguration::Debug, u"Debug"},
        {EBuildConfiguration::DebugGame, u"DebugGame"}, {EBuildConfiguration::Development, u"Development"},
        {EBuildConfiguration::Shipping, u"Shipping"}, {EBuildConfiguration::Test, u"Test"},
        {EBuildConfiguration(17), u"Unknown"}};
    // 17 lies outside the enumeration and maps to Unknown.
    for (const auto& [Configuration, Name] : Cases) EXPECT_EQ(FString(BuildConfigurationToString(Configuration)), FString(Name));
}

// Shipping, Debug and Test add -Win64- and the configuration for any module, DebugGame does so
// only for a game module, and Development or Unknown add nothing before .dll.
TEST(ModuleManagerFiles, FileNamesCarryTheExecutablesFirstNamePartAndTheConfiguration) {
    struct FCase {
        EBuildConfiguration Configuration;
        bool bGame;
        const char16_t* Suffix;
    };
    const FCase Cases[] = {
        {EBuildConfiguration::Shipping, false, u"-Win64-Shipping.dll"},
        {EBuildConfiguration::Debug, false, u"-Win64-Debug.dll"},
        {EBuildConfiguration::Test, true, u"-Win64-Test.dll"},
        {EBuildConfiguration::DebugGame, true, u"-Win64-DebugGame.dll"},
        {EBuildConfiguration::DebugGame, false, u".dll"},
        {EBuildConfiguration::Development, true, u".dll"},
        {EBuildConfiguration::Unknown, false, u".dll"},
    };
    for (const FCase& Case : Cases) {
        FString Prefix, Suffix;
        FModuleManager::GetModuleFilenameFormat(Case.bGame, Prefix, Suffix, Case.Configuration);
        // The test program is CoreTests: no "-" in its name, so one is added.
        EXPECT_EQ(Prefix, FString(u"CoreTests-"));
        EXPECT_EQ(Suffix, FString(Case.Suffix)) << ToUtf8ForTest(BuildConfigurationToString(Case.Configuration));
    }
    EXPECT_EQ(FModuleManager::GetCleanModuleFilename(FName(u"Json"), false), FString(u"CoreTests-Json-Win64-Shipping.dll"));
}

// Under Shipping the prefix CoreTests- and the suffix -Win64-Shipping.dll match regardless of case
// and in subfolders, so Core and Engine are found; CoreTests-Win64-Shipping.dll has no module name
// between them, and Other-Json lacks the prefix. Under Development only CoreTests-Core.dll is
// taken, not the files ending in a configuration.
TEST(ModuleManagerFiles, ADirectorySearchTakesOnlyFilesOfTheConfiguration) {
    FTempFolder Folder;
    Folder.MakeFolder("Sub");
    Folder.WriteFile("CoreTests-Core-Win64-Shipping.dll", "");
    Folder.WriteFile("CoreTests-Core.dll", "");
    Folder.WriteFile("Sub/coretests-Engine-win64-shipping.DLL", "");
    Folder.WriteFile("CoreTests-Win64-Shipping.dll", "");
    Folder.WriteFile("Other-Json-Win64-Shipping.dll", "");

    TMap<FName, FString> Shipping;
    FModuleManager::Get().FindModulePathsInDirectory(Folder(), false, u"*", Shipping, EBuildConfiguration::Shipping);
    EXPECT_EQ(Shipping.Num(), 2);
    EXPECT_EQ(Shipping.FindRef(FName(u"Core")), Folder("CoreTests-Core-Win64-Shipping.dll"));
    EXPECT_EQ(Shipping.FindRef(FName(u"Engine")), Folder("Sub/coretests-Engine-win64-shipping.DLL"));

    TMap<FName, FString> Development;
    FModuleManager::Get().FindModulePathsInDirectory(Folder(), false, u"*", Development, EBuildConfiguration::Development);
    EXPECT_EQ(Development.Num(), 1);
    EXPECT_EQ(Development.FindRef(FName(u"Core")), Folder("CoreTests-Core.dll"));

    // Without a pattern only a file with nothing between prefix and suffix would match, and
    // such a file names no module.
    TMap<FName, FString> Unnamed;
    FModuleManager::Get().FindModulePathsInDirectory(Folder(), false, nullptr, Unnamed, EBuildConfiguration::Shipping);
    EXPECT_EQ(Unnamed.Num(), 0);

    TMap<FName, FString> Named;
    // The pattern applies to the module name part, so Eng* finds Engine but not Core.
    FModuleManager::Get().FindModulePathsInDirectory(Folder(), false, u"Eng*", Named, EBuildConfiguration::Shipping);
    EXPECT_EQ(Named.Num(), 1);
    EXPECT_TRUE(Named.Contains(FName(u"Engine")));
}

TEST(ModuleManagerFiles, BinariesDirectoriesReachTheLibrarySearchAndTheModuleSearch) {
    using namespace FwTestPrograms;
    FTempFolder Folder;
    Folder.MakeFolder("Game");
    Folder.MakeFolder("Game/NotForLicensees");
    Folder.MakeFolder("Game/NotForLicensees/NoRedist");
    Folder.MakeFolder("Game/CarefullyRedist");
    // A module file: the test library under a module file name of this program.
    const std::string ModuleFile = "Game/NotForLicensees/NoRedist/CoreTests-ModuleTestFile-Win64-Shipping.dll";
    // The module file is a byte copy of the test library, so it loads and exports
    // FwTestLibraryAnswer while carrying a module file name.
    std::ifstream Source(TestLibraryFolder() + "/FwTestLibrary.dll", std::ios::binary);
    Folder.WriteFile(ModuleFile, std::string(std::istreambuf_iterator<char>(Source), std::istreambuf_iterator<char>()));
    // PATH is set to a fixed value for the scope, so what the library search finds does not depend
    // on the machine's PATH.
    FScopedEnvironment Path("PATH", "/usr/bin:/bin");

    FModuleManager& Manager = FModuleManager::Get();
    const int32 GameBefore = Manager.GetGameBinariesDirectories().Num();
    const int32 EngineBefore = Manager.GetEngineBinariesDirectories().Num();
    EXPECT_FALSE(Manager.IsModuleUpToDate(FName(u"ModuleTestFile")));

    // Adding Game as a game directory also adds its NotForLicensees, NotForLicensees/NoRedist and
    // CarefullyRedist subfolders, in that order, and leaves the engine list alone.
    Manager.AddBinariesDirectory(*Folder("Game"), true);
    const TArray<FString>& Game = Manager.GetGameBinariesDirectories();
    ASSERT_EQ(Game.Num(), GameBefore + 4);
    EXPECT_EQ(Game[GameBefore + 0], Folder("Game"));
    EXPECT_EQ(Game[GameBefore + 1], Folder("Game/NotForLicensees"));
    EXPECT_EQ(Game[GameBefore + 2], Folder("Game/NotForLicensees/NoRedist"));
    EXPECT_EQ(Game[GameBefore + 3], Folder("Game/CarefullyRedist"));
    EXPECT_EQ(Manager.GetEngineBinariesDirectories().Num(), EngineBefore);

    // Found by the module search, and by the system's library search through its bare name.
    TMap<FName, FString> Paths;
    Manager.FindModulePaths(u"ModuleTestFile", Paths);
    ASSERT_EQ(Paths.Num(), 1);
    EXPECT_EQ(Paths.FindRef(FName(u"ModuleTestFile")), Folder(ModuleFile.c_str()));
    // GetDllHandle is given only the bare file name and still finds the copy in NoRedist, which
    // the added directories made reachable.
    void* Handle = FPlatformProcess::GetDllHandle(*FModuleManager::GetCleanModuleFilename(FName(u"ModuleTestFile"), true));
    ASSERT_NE(Handle, nullptr);
    EXPECT_NE(FPlatformProcess::GetDllExport(Handle, u"FwTestLibraryAnswer"), nullptr);
    FPlatformProcess::FreeDllHandle(Handle);

    // The file carries no module API version this program can read, so it is not up to date.
    EXPECT_EQ(FPlatformProcess::GetDllApiVersion(*Paths.FindRef(FName(u"ModuleTestFile"))), -1);
    EXPECT_FALSE(Manager.IsModuleUpToDate(FName(u"ModuleTestFile")));
}

// Marking this thread as the game thread means its ReadLock takes nothing and returns false, while
// other threads really take the lock; ReadUnlock is always passed what ReadLock returned.
TEST(ModuleManagerLock, OtherThreadsReadTogetherButNeverBesideAWriter) {
    // Make the test thread the game thread, so the lock is taken by the threads below.
    const uint32 OldId = GGameThreadIdentifier;
    const bool bOldKnown = GGameThreadKnown;
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;

    FModulesLock Lock;
    // Two readers on other threads share the lock.
    std::atomic<int> Inside{0};
    std::atomic<int> MaxInside{0};
    std::atomic<bool> bRelease{false};
    auto Reader = [&] {
        const bool bTaken = Lock.ReadLock();
        EXPECT_TRUE(bTaken);
        const int Now = ++Inside;
        // Raises MaxInside to Now unless it already holds as much; a failed compare_exchange_weak
        // reloads Seen and the loop tries again.
        for (int Seen = MaxInside; Seen < Now && !MaxInside.compare_exchange_weak(Seen, Now);) {}
        while (!bRelease) std::this_thread::yield();
        --Inside;
        Lock.ReadUnlock(bTaken);
    };
    // The main thread then waits until both readers are inside at once, which shows the lock is
    // shared; bRelease keeps them there.
    std::thread R1(Reader), R2(Reader);
    while (MaxInside < 2) std::this_thread::yield();
    // The game thread itself reads without waiting even now.
    EXPECT_FALSE(Lock.ReadLock());
    Lock.ReadUnlock(false);

    // A writer waits for both readers, and a reader arriving meanwhile waits for the writer.
    std::atomic<bool> bWriting{false};
    std::thread Writer([&] {
        Lock.WriteLock();
        bWriting = true;
        EXPECT_EQ(Inside.load(), 0);
        // The sleep holds the write lock long enough for the Late reader below to arrive and wait;
        // bWriting goes false before the unlock, so any reader that got in sees false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bWriting = false;
        Lock.WriteUnlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Twenty milliseconds after the writer starts, it must still be blocked by the two readers.
    EXPECT_FALSE(bWriting);
    bRelease = true;
    R1.join();
    R2.join();
    while (!bWriting) std::this_thread::yield();
    std::thread Late([&] {
        const bool bTaken = Lock.ReadLock();
        EXPECT_FALSE(bWriting);
        Lock.ReadUnlock(bTaken);
    });
    Late.join();
    Writer.join();

    GGameThreadIdentifier = OldId;
    GGameThreadKnown = bOldKnown;
}

// Finders on other threads (one of them the loading-screen thread) hold records of their own
// while the game thread adds records and grows the map under them.
TEST(ModuleManagerLock, RecordsFoundOnOtherThreadsSurviveTheMapGrowing) {
    const uint32 OldId = GGameThreadIdentifier;
    const bool bOldKnown = GGameThreadKnown;
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;

    FModuleManager& Manager = FModuleManager::Get();
    const FName First(u"ModuleTestGrowFirst");
    Manager.AddModule(First);
    const int32 FirstOrder = Manager.FindModule(First)->LoadOrder;

    std::atomic<bool> bDone{false};
    std::atomic<int> Mismatches{0};
    // Each finder keeps looking up First while the map grows. First is only added, never loaded,
    // so seeing it loaded or getting a module for it also counts as a mismatch.
    auto Finder = [&](bool bLoadingScreen) {
        // One finder stands as the loading-screen thread while it runs and clears the id before it
        // ends.
        if (bLoadingScreen) LoadingScreenThreadId = FPlatformTLS::GetCurrentThreadId();
        while (!bDone) {
            const FModuleRecordPtr Record = Manager.FindModule(First);
            // Read after the lookup: with a pointer into the map this read would meet freed storage.
            if (!Record.IsValid() || Record->LoadOrder != FirstOrder) ++Mismatches;
            if (Manager.IsModuleLoaded(First) || Manager.GetModule(First).IsValid()) ++Mismatches;
        }
        if (bLoadingScreen) LoadingScreenThreadId = 0;
    };
    std::thread Other(Finder, false);
    std::thread LoadingScreen(Finder, true);
    // Each AddModule takes the next load order: ModuleTestGrow0 gets FirstOrder + 1, so
    // ModuleTestGrow1999 gets FirstOrder + 2000, provided nothing else adds a record meanwhile.
    for (int32 Index = 0; Index < 2000; ++Index) {
        Manager.AddModule(FName(*FString::Printf(u"ModuleTestGrow%d", Index)));
    }
    bDone = true;
    Other.join();
    LoadingScreen.join();
    EXPECT_EQ(Mismatches.load(), 0);
    EXPECT_EQ(Manager.FindModule(FName(u"ModuleTestGrow1999"))->LoadOrder, FirstOrder + 2000);

    GGameThreadIdentifier = OldId;
    GGameThreadKnown = bOldKnown;
}

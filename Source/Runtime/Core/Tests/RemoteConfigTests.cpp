#include "Misc/RemoteConfigIni.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Misc/WorkerThreadPool.h"

#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// The remote configuration keeps process-wide state that is read once (the list of remote
// files), so every scenario runs in a child process of its own. A scenario returns whether all
// its checks held; the first failed check is printed.
namespace RemoteConfigTestsDetail {

#define REMOTE_CHECK(Condition)                                                                     \
    do {                                                                                            \
        if (!(Condition)) {                                                                         \
            std::fprintf(stderr, "check failed, line %d: %s\n", __LINE__, #Condition);               \
            return false;                                                                           \
        }                                                                                           \
    } while (0)

// The user name the remote paths hold: the platform's, with every character it has.
std::string TestUser() {
    std::string Result;
    for (const TCHAR* Char = FPlatformProcess::UserName(false); *Char; ++Char) Result += char(*Char);
    return Result;
}

void RunScenario(bool (*Scenario)()) {
    const bool bPassed = Scenario();
    std::fflush(stderr);
    std::exit(bPassed ? 0 : 1);
}

// A temporary tree with a local configuration folder ("local/") and a remote root ("remote/"),
// and GConfig holding an engine ini whose [RemoteConfiguration] section is Settings.
struct FRemoteSetup {
    FTempFolder Temp;

    explicit FRemoteSetup(const std::string& Settings, bool bLoadEngineIni = true) {
        if (!FCommandLine::IsInitialized()) FCommandLine::Set(u"");
        Temp.MakeFolder("local");
        Temp.MakeFolder("remote");
        std::string Text = "[RemoteConfiguration]\n" + Settings;
        size_t At;
        while ((At = Text.find("$REMOTE")) != std::string::npos) Text.replace(At, 7, Temp.NativePath("remote"));
        Temp.WriteFile("local/Engine.ini", Text);
        GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);
        GEngineIni = Temp("local/Engine.ini");
        if (bLoadEngineIni) GConfig->Find(GEngineIni, false);
    }
    ~FRemoteSetup() {
        delete GConfig;
        GConfig = nullptr;
    }
    FString Local(const char* Name) const { return Temp((std::string("local/") + Name).c_str()); }
    std::string RemoteFile(const char* Name) const { return "remote/" + TestUser() + "/Live/Fencewatch/" + std::string(Name); }
    void WriteRemote(const char* Name, const std::string& Text) const {
        std::system(("mkdir -p '" + Temp.NativePath("remote/" + TestUser() + "/Live/Fencewatch") + "'").c_str());
        Temp.WriteFile(RemoteFile(Name), Text);
    }
};

const char* const ListedSettings = "Enabled=True\nIniToLoad=Game\nIniToLoad=Input\nConfigPathPrefix=$REMOTE\n"
                                   "ConfigPathSuffix=Live\nTimeout=5\n";

// Holds the only thread of a pool busy until released, so work queued behind it waits.
struct FBlockedPool {
    struct FGate : IPoolWork {
        std::atomic<bool> bOpen{false};
        std::atomic<bool> bDone{false};
        void DoWork() override {
            while (!bOpen) std::this_thread::yield();
            bDone = true;
        }
        void Abandon() override { bDone = true; }
    };
    FGate Gate;
    FWorkerThreadPool* Pool = FWorkerThreadPool::Allocate();

    FBlockedPool() {
        // The pool's usual thread stacks, which the remote reads and writes must fit.
        Pool->Create(1);
        GWorkerThreadPool = Pool;
    }
    void Block() {
        Gate.bOpen = false;
        Gate.bDone = false;
        Pool->AddWork(&Gate);
    }
    void Release() { Gate.bOpen = true; }
    ~FBlockedPool() {
        Release();
        Pool->Destroy();
        GWorkerThreadPool = nullptr;
        delete Pool;
    }
};

bool WaitUntilFinished(const FString& Name) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FRemoteConfig::Get().IsFinished(*Name)) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- Scenarios ----

bool ListedFilesMapToTheUsersRemoteFolder() {
    FRemoteSetup Setup("Enabled=True\nIniToLoad=Game\nIniToLoad=Input\nConfigPathPrefix=P:/configs\nConfigPathSuffix=Live\n");
    FRemoteConfig& Remote = FRemoteConfig::Get();
    REMOTE_CHECK(Remote.IsRemoteFile(*Setup.Local("Game.ini")));
    REMOTE_CHECK(Remote.IsRemoteFile(*Setup.Local("gAME.ini")));
    REMOTE_CHECK(Remote.IsRemoteFile(u"Input"));
    REMOTE_CHECK(!Remote.IsRemoteFile(*Setup.Local("Engine.ini")));
    REMOTE_CHECK(Remote.ShouldReadRemoteFile(*Setup.Local("Game.ini")));
    REMOTE_CHECK(Remote.GetRemotePath(*Setup.Local("Engine.ini")) ==
                 FString(("P:/configs/" + TestUser() + "/Live/Fencewatch/Engine.ini").c_str()));
    // Nothing was read: the files are their local selves.
    REMOTE_CHECK(Remote.FindConfig(*Setup.Local("Game.ini")) == nullptr);
    REMOTE_CHECK(Remote.IsUsingLocalIniFile(*Setup.Local("Game.ini"), nullptr));
    return true;
}

bool TheListIsReadOnceTheEngineIniIsLoaded() {
    FRemoteSetup Setup(ListedSettings, false);
    FRemoteConfig& Remote = FRemoteConfig::Get();
    REMOTE_CHECK(!Remote.IsRemoteFile(u"Game.ini"));
    GConfig->Find(GEngineIni, false);
    REMOTE_CHECK(Remote.IsRemoteFile(u"Game.ini"));
    return true;
}

bool DisabledMeansNoRemoteFiles() {
    FRemoteSetup Setup("Enabled=False\nIniToLoad=Game\n");
    REMOTE_CHECK(!FRemoteConfig::Get().IsRemoteFile(u"Game.ini"));
    REMOTE_CHECK(!FRemoteConfig::Get().ShouldReadRemoteFile(u"Game.ini"));
    return true;
}

bool NoListMeansNoRemoteFiles() {
    FRemoteSetup Setup("Enabled=True\n");
    REMOTE_CHECK(!FRemoteConfig::Get().IsRemoteFile(u"Game.ini"));
    return true;
}

bool TheRemoteTextStandsInForTheLocalFile() {
    FRemoteSetup Setup(ListedSettings);
    // UTF-8 with a byte-order mark, as editors save it.
    Setup.WriteRemote("Game.ini", "\xEF\xBB\xBF[Where]\nFrom=Remote\nName=Caf\xC3\xA9\n");
    Setup.Temp.WriteFile("local/Game.ini", "[Where]\nFrom=Local\n");
    Setup.Temp.WriteFile("local/DefaultGame.ini", "[Where]\nLayer=Default\n");
    FRemoteConfig& Remote = FRemoteConfig::Get();
    const FString Game = Setup.Local("Game.ini");

    REMOTE_CHECK(Remote.Read(*Game, u"Game"));
    REMOTE_CHECK(!Remote.ShouldReadRemoteFile(*Game));
    REMOTE_CHECK(Remote.IsLoadPending(*Game));
    // A query of the file completes the read first.
    FString Value;
    GConfig->GetString(u"Where", u"From", Value, GEngineIni);
    REMOTE_CHECK(Remote.IsLoadPending(*Game));
    GConfig->GetString(u"Where", u"From", Value, Game);
    REMOTE_CHECK(!Remote.IsLoadPending(*Game));
    const FRemoteConfigIOInfo* Info = Remote.FindConfig(*Game);
    REMOTE_CHECK(Info && !Info->bReadFailed && Info->bWasProcessed);
    REMOTE_CHECK(Info->DefaultIniFile == FString(u"Game"));
    REMOTE_CHECK(Info->TimeStamp.GetTicks() > 0);

    // The file itself comes from the remote text; its other layers stay local.
    REMOTE_CHECK(!Remote.IsUsingLocalIniFile(*Game, nullptr));
    REMOTE_CHECK(!Remote.IsUsingLocalIniFile(*Game, *Setup.Local("GAME.ini")));
    REMOTE_CHECK(Remote.IsUsingLocalIniFile(*Game, *Setup.Local("DefaultGame.ini")));
    FConfigFile Config;
    Config.SetString(u"Old", u"Key", u"Value");
    ProcessIniContents(Game, Game, &Config, true, false);
    REMOTE_CHECK(Config.GetString(u"Where", u"From", Value) && Value == FString(u"Remote"));
    REMOTE_CHECK(Config.GetString(u"Where", u"Name", Value) && Value == FString(u"Caf\u00E9"));
    REMOTE_CHECK(!Config.Contains(FString(u"Old")));
    ProcessIniContents(Game, Setup.Local("DefaultGame.ini"), &Config, false, true);
    REMOTE_CHECK(Config.GetString(u"Where", u"Layer", Value) && Value == FString(u"Default"));
    REMOTE_CHECK(Config.GetString(u"Where", u"From", Value) && Value == FString(u"Remote"));

    // The local file is kept aside as "<name>_Local.ini".
    Remote.SaveLocalCopy(*Game);
    REMOTE_CHECK(Setup.Temp.ReadFile("local/Game_Local.ini") == "[Where]\nFrom=Local\n");
    return true;
}

bool AMissingRemoteCopyLeavesTheLocalFile() {
    FRemoteSetup Setup(ListedSettings);
    Setup.Temp.WriteFile("local/Game.ini", "[Where]\nFrom=Local\n");
    FRemoteConfig& Remote = FRemoteConfig::Get();
    const FString Game = Setup.Local("Game.ini");
    REMOTE_CHECK(Remote.Read(*Game, u"Game"));
    Remote.FinishRead(*Game);
    REMOTE_CHECK(Remote.FindConfig(*Game)->bReadFailed);
    REMOTE_CHECK(Remote.IsUsingLocalIniFile(*Game, nullptr));
    FConfigFile Config;
    FString Value;
    ProcessIniContents(Game, Game, &Config, true, false);
    REMOTE_CHECK(Config.GetString(u"Where", u"From", Value) && Value == FString(u"Local"));
    Remote.SaveLocalCopy(*Game);
    REMOTE_CHECK(!Setup.Temp.Exists("local/Game_Local.ini"));
    return true;
}

bool AZeroTimeoutGivesUpAtOnceWhileTheReadWaits() {
    FRemoteSetup Setup("Enabled=True\nIniToLoad=Game\nConfigPathPrefix=$REMOTE\nConfigPathSuffix=Live\nTimeout=0\n");
    Setup.WriteRemote("Game.ini", "[Where]\nFrom=Remote\n");
    FBlockedPool Pool;
    FRemoteConfig& Remote = FRemoteConfig::Get();
    const FString Game = Setup.Local("Game.ini");

    Pool.Block();
    REMOTE_CHECK(Remote.Read(*Game, u"Game"));
    REMOTE_CHECK(!Remote.IsFinished(*Game));
    // A second read while the first is still under way is refused.
    REMOTE_CHECK(!FRemoteConfigTaskManager::Get().StartTask(Game, FString(u"elsewhere"), FRemoteConfigIOInfo(), nullptr, true));
    Remote.FinishRead(*Game);
    REMOTE_CHECK(Remote.FindConfig(*Game)->bReadFailed);
    REMOTE_CHECK(!Remote.IsLoadPending(*Game));
    REMOTE_CHECK(Remote.IsUsingLocalIniFile(*Game, nullptr));

    Pool.Release();
    REMOTE_CHECK(WaitUntilFinished(Game));
    return true;
}

bool WritesReachTheRemoteCopyNewestLast() {
    FRemoteSetup Setup(ListedSettings);
    Setup.WriteRemote("Game.ini", "[Where]\nFrom=Remote\n");
    FBlockedPool Pool;
    FRemoteConfig& Remote = FRemoteConfig::Get();
    const FString Game = Setup.Local("Game.ini");

    // A file never read remotely is written locally only.
    REMOTE_CHECK(Remote.Write(*Setup.Local("Input.ini"), FString(u"[A]\nB=C\n")));
    REMOTE_CHECK(!Setup.Temp.Exists(Setup.RemoteFile("Input.ini")));

    REMOTE_CHECK(Remote.Read(*Game, u"Game"));
    Remote.FinishRead(*Game);
    REMOTE_CHECK(!Remote.FindConfig(*Game)->bReadFailed);

    // Writes that arrive while an earlier one waits are carried out after it, the newest last;
    // a text superseded before its turn is skipped.
    Pool.Block();
    REMOTE_CHECK(Remote.Write(*Game, FString(u"[Where]\nFrom=First\n")));
    REMOTE_CHECK(!Remote.Write(*Game, FString(u"[Where]\nFrom=Second\n")));
    REMOTE_CHECK(!Remote.Write(*Game, FString(u"[Where]\nFrom=THIRD\n")));
    REMOTE_CHECK(Remote.FindConfig(*Game)->StartWriteTime > 0.0);
    Pool.Release();
    REMOTE_CHECK(WaitUntilFinished(Game));
    REMOTE_CHECK(Setup.Temp.ReadFile(Setup.RemoteFile("Game.ini")) == "[Where]\nFrom=THIRD\n");
    // Text beyond 7 bits goes out as UTF-16 after its byte-order mark.
    REMOTE_CHECK(Remote.Write(*Game, FString(u"\u00E9")));
    REMOTE_CHECK(WaitUntilFinished(Game));
    REMOTE_CHECK(Setup.Temp.ReadFile(Setup.RemoteFile("Game.ini")) == std::string("\xFF\xFE\xE9\x00", 4));

    // Writing the config file hands its text to the remote copy when asked to.
    FConfigFile Config;
    Config.SetString(u"Where", u"From", u"Written");
    REMOTE_CHECK(Config.Write(Game, true));
    REMOTE_CHECK(WaitUntilFinished(Game));
    const std::string Written = Setup.Temp.ReadFile(Setup.RemoteFile("Game.ini"));
    REMOTE_CHECK(Written.find("From=Written") != std::string::npos);
    REMOTE_CHECK(Setup.Temp.ReadFile("local/Game.ini") == Written);
    Config.SetString(u"Where", u"From", u"LocalOnly");
    REMOTE_CHECK(Config.Write(Game, false));
    REMOTE_CHECK(WaitUntilFinished(Game));
    REMOTE_CHECK(Setup.Temp.ReadFile(Setup.RemoteFile("Game.ini")) == Written);
    return true;
}

bool TheCacheWaitsForTheRemoteCopyOfAGlobalFile() {
    FRemoteSetup Setup(ListedSettings);
    Setup.WriteRemote("Game.ini", "[Where]\nFrom=Remote\n");
    Setup.WriteRemote("Input.ini", "[Keys]\nJump=SpaceBar\n");
    Setup.Temp.WriteFile("local/Game.ini", "[Where]\nFrom=Local\n");
    const FString Game = Setup.Local("Game.ini");
    const FString Input = Setup.Local("Input.ini");
    // The global game and input ini files are these files.
    FCommandLine::Set(*(FString(u"-GAMEINI=") + Game + u" -INPUTINI=" + Input));
    FRemoteConfig& Remote = FRemoteConfig::Get();

    FString FinalName;
    REMOTE_CHECK(!FConfigCacheIni::LoadGlobalIni(FinalName, u"Game", nullptr, false, false, true, *FPaths::GeneratedConfigDir()));
    REMOTE_CHECK(FinalName == Game);
    REMOTE_CHECK(Remote.IsLoadPending(*Game));
    REMOTE_CHECK(GConfig->FindInCache(Game) == nullptr);

    // The first query waits for the read and loads the remote text in place of the local one,
    // keeping the local text aside.
    REMOTE_CHECK(GConfig->GetStr(u"Where", u"From", Game) == FString(u"Remote"));
    REMOTE_CHECK(!Remote.IsLoadPending(*Game));
    REMOTE_CHECK(Setup.Temp.ReadFile("local/Game_Local.ini") == "[Where]\nFrom=Local\n");

    // Later loads find it in the cache; a write of the file reaches the remote copy too.
    REMOTE_CHECK(FConfigCacheIni::LoadGlobalIni(FinalName, u"Game", nullptr, false, false, true, *FPaths::GeneratedConfigDir()));
    GConfig->SetString(u"Where", u"From", u"Changed", Game);
    GConfig->Flush(false, Game);
    REMOTE_CHECK(WaitUntilFinished(Game));
    REMOTE_CHECK(Setup.Temp.ReadFile(Setup.RemoteFile("Game.ini")).find("From=Changed") != std::string::npos);

    // A remote copy serves a file that has no local copy yet.
    REMOTE_CHECK(!FConfigCacheIni::LoadGlobalIni(FinalName, u"Input", nullptr, false, false, true, *FPaths::GeneratedConfigDir()));
    REMOTE_CHECK(GConfig->GetStr(u"Keys", u"Jump", Input) == FString(u"SpaceBar"));
    return true;
}

} // namespace RemoteConfigTestsDetail

using namespace RemoteConfigTestsDetail;

TEST(RemoteConfigDeathTest, WhichFilesAreRemoteAndWhereTheyLive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunScenario(&ListedFilesMapToTheUsersRemoteFolder), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&TheListIsReadOnceTheEngineIniIsLoaded), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&DisabledMeansNoRemoteFiles), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&NoListMeansNoRemoteFiles), testing::ExitedWithCode(0), "");
}

TEST(RemoteConfigDeathTest, ReadsStandInForTheLocalFileUnlessTheyFailOrTimeOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunScenario(&TheRemoteTextStandsInForTheLocalFile), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&AMissingRemoteCopyLeavesTheLocalFile), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&AZeroTimeoutGivesUpAtOnceWhileTheReadWaits), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunScenario(&TheCacheWaitsForTheRemoteCopyOfAGlobalFile), testing::ExitedWithCode(0), "");
}

TEST(RemoteConfigDeathTest, WritesReachTheRemoteCopy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunScenario(&WritesReachTheRemoteCopyNewestLast), testing::ExitedWithCode(0), "");
}

// Engine, game instance and viewport client classes for tests of the game engine's start-up and
// frame: an engine whose browse answers what the test says and remembers where it went, and a
// viewport client that remembers the current world of each of its ticks.
#pragma once

#include "EngineTestFixture.h"
#include "../InMemoryConfigForTests.h"
#include "Misc/CoreGlobals.h"
#include "Misc/OutputDevice.h"
#include "World/URL.h"

#include <functional>

// Keeps every line written to it.
class FLineRecorder : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

class UBrowseTestEngine : public UGameEngine {
    DECLARE_OBJECT_CLASS(UBrowseTestEngine, UGameEngine)
public:
    EBrowseResult::Type Browse(FWorldContext& WorldContext, FURL URL, FString& Error) override;
    // Answers of the coming browses, first first; Success once they run out.
    TArray<EBrowseResult::Type> Answers;
    // Each browse's URL as text.
    TArray<FString> Browsed;
};

class UTickRecordingViewportClient : public UGameViewportClient {
    DECLARE_OBJECT_CLASS(UTickRecordingViewportClient, UGameViewportClient)
public:
    void Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool bCreateNewAudioDevice) override;
    void Tick(float DeltaSeconds) override;
    // The split-screen maximum of the clients made from now on.
    static inline int32 MaxPlayersOfNewClients = 4;
    // The current world at each tick.
    TArray<UWorld*> TickedWorlds;
    // Run once, at the first tick.
    std::function<void()> OnFirstTick;
};

class UConfiguredGameInstance : public UGameInstance {
    DECLARE_OBJECT_CLASS(UConfiguredGameInstance, UGameInstance)
public:
    void Init() override { ++InitCount; }
    int32 InitCount = 0;
};

// A game engine over an in-memory configuration whose game maps name "/Test/Maps/Entry" with
// the options "?Lamp=On" and whose saved player options hold "Name=Saved"; the process is a
// client whose questions answer themselves (unattended) and whose first token is set by the test.
class FGameEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        FURL::StaticExit();
        FURL::StaticInit();

        SavedClient = GIsClient;
        SavedUnattended = GIsUnattended;
        SavedWorld = GWorld;
        SavedEngine = GEngine;
        GIsClient = true;
        GIsUnattended = true;
        FCommandLine::Set(u"");
        Engine = EngineTest::MakeObject<UBrowseTestEngine>();
        GEngine = Engine;
    }
    void TearDown() override {
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
        GIsClient = SavedClient;
        GIsUnattended = SavedUnattended;
        GWorld = SavedWorld;
        bRequestingExit = false;
        FCommandLine::Set(u"");
        FURL::StaticExit();
    }
    // The engine's start-up with the recording viewport client.
    UTickRecordingViewportClient* InitEngine() {
        Engine->GameViewportClientClass = UTickRecordingViewportClient::StaticClass();
        Engine->Init(nullptr);
        return static_cast<UTickRecordingViewportClient*>(Engine->GameViewport);
    }

    FInMemoryConfigForTests Config{u"GameEngineTestEngine.ini",
                                   u"[URL]\nProtocol=vortan\nName=Player\nHost=\nPortal=\nSaveExt=sav\nPort=7777\n"
                                   u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Test/Maps/Entry\nLocalMapOptions=?Lamp=On\n",
                                   u"GameEngineTestGame.ini", u"[DefaultPlayer]\nName=Saved\n"};
    bool SavedClient = false;
    bool SavedUnattended = false;
    UWorld* SavedWorld = nullptr;
    UEngine* SavedEngine = nullptr;
    UBrowseTestEngine* Engine = nullptr;
};

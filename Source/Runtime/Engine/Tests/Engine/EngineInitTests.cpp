// The engine object's start-up: switches, configured default objects, on-screen messages, audio.
#include "EngineTestFixture.h"

#include "../InMemoryConfigForTests.h"
#include "Misc/CommandLine.h"
#include "Misc/LogRedirector.h"
#include "World/WorldSettings.h"

#include <cstdlib>

namespace {

class FEngineInitLog : public FOutputDevice {
public:
    // Registering with the redirector in the constructor and removing in the destructor limits the
    // capture to the test's scope; every line is appended to Lines, so Mentions is a substring
    // search over everything logged.
    FEngineInitLog() { FLogRedirector::Get().AddDevice(this); }
    ~FEngineInitLog() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines += Text; }
    bool Mentions(const TCHAR* Text) const { return Lines.Contains(Text); }
    FString Lines;
};

// Sets the process command line for one test.
class FEngineInitCommandLine {
public:
    // The old command line is kept and put back on destruction, so switches set here do not reach
    // other tests.
    explicit FEngineInitCommandLine(const TCHAR* Line) : Saved(FCommandLine::Get()) { FCommandLine::Set(Line); }
    ~FEngineInitCommandLine() { FCommandLine::Set(*Saved); }

private:
    FString Saved;
};

// The engine object reads its own class's section; the debug-message switch is read from the
// base engine section whatever the engine class.
const TCHAR* const GEngineInitIni = u"[/Script/Engine.GameEngine]\n"
                                    u"WorldSettingsClassName=/Script/Engine.WorldSettings\n"
                                    u"DefaultPhysMaterialName=/Engine/Nowhere/Ground.Ground\n"
                                    u"[/Script/Engine.Engine]\n"
                                    u"bEnableOnScreenDebugMessages=False\n"
                                    u"[Audio]\n"
                                    u"AudioDeviceModuleName=NoSuchAudioModule\n";

} // namespace

using FEngineInitTest = FEngineTest;

// Init reads the in-memory ini. The world settings class resolves to AWorldSettings, while the
// physical material path names nothing, so DefaultPhysMaterial stays null and the log names both
// the path and its key. The base section's False turns off both the messages and their display.
// The audio module cannot load, leaving no device manager and a main handle of uint32(-1).
TEST_F(FEngineInitTest, InitLoadsTheConfiguredObjectsAndReportsTheOnesThatFail) {
    FInMemoryConfigForTests Config(u"EngineInitTestEngine.ini", GEngineInitIni, u"EngineInitTestGame.ini", u"");
    FEngineInitLog Log;
    Engine->Init(nullptr);
    // Flushing first makes queued log lines reach the capture before Mentions is checked.
    FLogRedirector::Get().Flush();

    EXPECT_EQ(Engine->WorldSettingsClass, AWorldSettings::StaticClass());
    EXPECT_EQ(Engine->DefaultPhysMaterial, nullptr);
    EXPECT_TRUE(Log.Mentions(u"/Engine/Nowhere/Ground.Ground"));
    EXPECT_TRUE(Log.Mentions(u"DefaultPhysMaterialName"));
    EXPECT_FALSE(Engine->bEnableOnScreenDebugMessages);
    EXPECT_FALSE(Engine->bEnableOnScreenDebugMessagesDisplay);
    // An audio module that cannot be loaded leaves the engine silent.
    EXPECT_EQ(Engine->GetAudioDeviceManager(), nullptr);
    EXPECT_EQ(Engine->GetMainAudioDeviceHandle(), uint32(-1));
    // Init also binds the travel-failure delegate and fills the stat table.
    EXPECT_TRUE(Engine->OnTravelFailure.IsBound());
    EXPECT_GT(Engine->EngineStatTable.Num(), 0);
    Engine->ReleaseEngineServices();
}

// With no bEnableOnScreenDebugMessages key, Init sets the flag to true even though the test
// cleared it. An empty module name makes StartAudioDevices fail before Init, and Init leaves no
// device manager either.
TEST_F(FEngineInitTest, OnScreenMessagesStayOnWithoutTheKeyAndAudioNeedsAModuleName) {
    FInMemoryConfigForTests Config(u"EngineInitTestEngine.ini", u"[Audio]\nAudioDeviceModuleName=\n", u"EngineInitTestGame.ini", u"");
    Engine->bEnableOnScreenDebugMessages = false;
    EXPECT_FALSE(Engine->StartAudioDevices());
    Engine->Init(nullptr);
    EXPECT_TRUE(Engine->bEnableOnScreenDebugMessages);
    EXPECT_EQ(Engine->GetAudioDeviceManager(), nullptr);
    Engine->ReleaseEngineServices();
}

// Each disable counts up and each enable counts down: two disables and one enable leave 1 with the
// inhibitor held, a second enable reaches 0, and a third stays at 0.
TEST_F(FEngineInitTest, TheScreenSaverStaysOffWhileADisableRequestIsOutstanding) {
    unsetenv("VT-DisallowScreenSaverInhibitor");
    Engine->EnableScreenSaver(false);
    Engine->EnableScreenSaver(false);
    Engine->EnableScreenSaver(true);
    EXPECT_TRUE(Engine->HasScreenSaverInhibitor());
    EXPECT_EQ(Engine->ScreenSaverInhibitorSemaphore, 1);
    Engine->EnableScreenSaver(true);
    EXPECT_EQ(Engine->ScreenSaverInhibitorSemaphore, 0);
    Engine->EnableScreenSaver(true);
    EXPECT_EQ(Engine->ScreenSaverInhibitorSemaphore, 0) << "an enable without a disable does nothing";
    Engine->EnableScreenSaver(false);
    // Release drops the inhibitor while a disable is still outstanding, and the loop's
    // expectations of 0 show it also resets the count.
    Engine->ReleaseEngineServices();
    EXPECT_FALSE(Engine->HasScreenSaverInhibitor());

    // When the environment variable holds any of these words, a disable neither takes an inhibitor
    // nor counts.
    for (const char* TrueWord : {"1", "true", "yes", "on"}) {
        setenv("VT-DisallowScreenSaverInhibitor", TrueWord, 1);
        Engine->EnableScreenSaver(false);
        EXPECT_FALSE(Engine->HasScreenSaverInhibitor()) << TrueWord;
        EXPECT_EQ(Engine->ScreenSaverInhibitorSemaphore, 0) << TrueWord;
    }
    unsetenv("VT-DisallowScreenSaverInhibitor");
}

// -enableailogging after -noailogging leaves AI logging on, and without -nosound sound stays
// allowed. With -nosound, StartAudioDevices refuses to start.
TEST_F(FEngineInitTest, SwitchesTurnSoundAndAILoggingOff) {
    {
        FEngineInitCommandLine Line(u"-noailogging -enableailogging");
        Engine->ParseCommandline();
        EXPECT_FALSE(Engine->bDisableAILogging) << "the later switch wins";
        EXPECT_TRUE(Engine->bSoundAllowed);
    }
    FEngineInitCommandLine Line(u"-nosound -noailogging");
    Engine->ParseCommandline();
    EXPECT_TRUE(Engine->bDisableAILogging);
    EXPECT_FALSE(Engine->bSoundAllowed);
    EXPECT_FALSE(Engine->StartAudioDevices());
}

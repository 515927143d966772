// The engine stats: the STAT command's toggles on a game viewport client, the sound list's
// flags, and what the frame-rate, AI and hitch stats show.
#include "EngineTestFixture.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "Engine/EngineStats.h"
#include "Misc/OutputDevice.h"

class FEngineStatsTest : public FEngineTest {
protected:
    // Each test starts with the engine stats initialized, a new game viewport client serving as
    // both the engine's viewport and the stat viewport client, and no stat names shown; TearDown
    // clears the static name set and client again so nothing carries into other tests.
    void SetUp() override {
        FEngineTest::SetUp();
        Engine->InitializeEngineStats();
        Client = NewObject<UGameViewportClient>(Engine);
        Engine->GameViewport = Client;
        UEngine::SetStatViewportClient(Client);
        UGameViewportClient::SetStatNames({});
    }
    void TearDown() override {
        UGameViewportClient::SetStatNames({});
        UEngine::SetStatViewportClient(nullptr);
        Engine->GameViewport = nullptr;
        FEngineTest::TearDown();
    }
    // Runs "STAT " plus the arguments through Exec and returns whether the engine handled it;
    // Output discards any text.
    bool Stat(const TCHAR* Args) { return Engine->Exec(nullptr, *(FString(u"STAT ") + Args), Output); }
    static bool Shown(const TCHAR* Name) { return UGameViewportClient::HasStatName(FString(Name)); }

    UGameViewportClient* Client = nullptr;
    FNullOutput Output;
};

// Each entry's stat name is STAT_ plus its command name, all in the engine category, in the order
// listed. IsEngineStat matches fps regardless of case, and UnitMax is not an engine stat.
TEST_F(FEngineStatsTest, TheTableHoldsTheEngineStatsInDrawingOrder) {
    TArray<FString> Names;
    for (const FEngineStatEntry& Entry : Engine->EngineStatTable) {
        Names.Add(Entry.CommandNameString);
        EXPECT_EQ(Entry.StatName.ToString(), u"STAT_" + Entry.CommandNameString);
        EXPECT_EQ(Entry.CategoryName, FName(u"STATCAT_Engine"));
    }
    const TArray<FString> Expected = {u"NamedEvents", u"FPS", u"Summary", u"Unit", u"Hitches", u"AI", u"ColorList", u"Levels", u"Sounds", u"Detailed"};
    EXPECT_EQ(Names, Expected);
    EXPECT_TRUE(Engine->IsEngineStat(u"fps"));
    EXPECT_FALSE(Engine->IsEngineStat(u"UnitMax"));
}

// A known name flips whether it is shown, whatever its case: fps shows FPS and FPS hides it again.
TEST_F(FEngineStatsTest, StatFlipsAKnownStatAndAnUnknownOneIsNotHandled) {
    EXPECT_TRUE(Stat(u"fps"));
    EXPECT_TRUE(Shown(u"FPS"));
    EXPECT_TRUE(Stat(u"Summary"));
    EXPECT_TRUE(Shown(u"Summary"));
    EXPECT_TRUE(Stat(u"FPS"));
    EXPECT_FALSE(Shown(u"FPS"));
    // The engine's answer is final: a stat it does not know reaches no other handler.
    EXPECT_FALSE(Stat(u"Unitmax"));
    EXPECT_FALSE(Stat(u"FPSX"));

    // Without a viewport client a stat with a toggle is not handled, one without still is.
    UEngine::SetStatViewportClient(nullptr);
    EXPECT_FALSE(Stat(u"FPS"));
    EXPECT_TRUE(Stat(u"AI"));
    EXPECT_FALSE(Shown(u"AI"));
}

// Detailed flips itself together with FPS and Unit and leaves the non-engine UnitMax alone; with
// -Skip only Detailed itself flips.
TEST_F(FEngineStatsTest, DetailedShowsAndHidesItsStatsAndSkipDoesNothingElse) {
    EXPECT_TRUE(Stat(u"Detailed"));
    EXPECT_TRUE(Shown(u"Detailed") && Shown(u"FPS") && Shown(u"Unit"));
    EXPECT_FALSE(Shown(u"UnitMax")) << "only engine stats are affected";

    EXPECT_TRUE(Stat(u"Detailed"));
    EXPECT_FALSE(Shown(u"Detailed") || Shown(u"FPS") || Shown(u"Unit"));

    EXPECT_TRUE(Stat(u"Detailed -Skip"));
    EXPECT_TRUE(Shown(u"Detailed"));
    EXPECT_FALSE(Shown(u"FPS") || Shown(u"Unit"));

    // Hiding the frame rate while detailed is shown takes detailed down with it, alone.
    EXPECT_TRUE(Stat(u"Detailed"));
    EXPECT_TRUE(Stat(u"Detailed"));
    EXPECT_TRUE(Shown(u"Detailed") && Shown(u"FPS") && Shown(u"Unit"));
    EXPECT_TRUE(Stat(u"FPS"));
    EXPECT_FALSE(Shown(u"FPS") || Shown(u"Detailed"));
    EXPECT_TRUE(Shown(u"Unit"));
}

// Each call is unhandled and toggles the count, from 0 to 1 and back to 0. Marking the name shown
// directly, without a matching count, makes the next call count down, which stops at 0.
TEST_F(FEngineStatsTest, NamedEventsCountRequestsAndAreNotHandled) {
    GCycleStatsShouldEmitNamedEvents = 0;
    EXPECT_FALSE(Stat(u"NamedEvents"));
    EXPECT_EQ(GCycleStatsShouldEmitNamedEvents, 1);
    EXPECT_FALSE(Stat(u"NamedEvents"));
    EXPECT_EQ(GCycleStatsShouldEmitNamedEvents, 0);
    UGameViewportClient::ChangeStatName(u"NamedEvents", true, false);
    EXPECT_FALSE(Stat(u"NamedEvents"));
    EXPECT_EQ(GCycleStatsShouldEmitNamedEvents, 0) << "never below 0";
}

// Sort options ignore case, the empty string and sort=loudest give the same flags, and off gives 0
// whatever else follows. Through Exec, SOUNDS sort=class stores those flags on the viewport client
// and Sounds off zeros them.
TEST_F(FEngineStatsTest, SoundFlagsFollowTheirOptions) {
    struct FCase {
        const TCHAR* Args;
        int32 Flags;
    };
    for (const FCase& Case : {FCase{u"", 32}, FCase{u"sort=CLASS", 4}, FCase{u"sort=distance -debug", 2 | 1},
                              FCase{u"sort=name -longnames", 8 | 64}, FCase{u"sort=waves", 16}, FCase{u"sort=loudest", 32},
                              FCase{u"off sort=class -debug", 0}}) {
        EXPECT_EQ(ParseStatSoundFlags(Case.Args), Case.Flags) << reinterpret_cast<const char*>(Case.Args);
    }
    EXPECT_TRUE(Stat(u"SOUNDS sort=class"));
    EXPECT_EQ(Client->SoundShowFlags, 4);
    EXPECT_TRUE(Stat(u"Sounds off"));
    EXPECT_EQ(Client->SoundShowFlags, 0);
}

// Frame rates of 29.5 and above are green, 20 up to 29.5 yellow, and below 20 red. AI counts of 12
// or fewer are green, 20 and above red, and counts in between blend from green towards red.
TEST(EngineStatDisplay, FrameRateAndAICountColours) {
    const FColor Red(255, 0, 0), Yellow(255, 255, 0), Green(0, 255, 0);
    EXPECT_EQ(FrameRateStatColor(29.5f), Green);
    EXPECT_EQ(FrameRateStatColor(29.4f), Yellow);
    EXPECT_EQ(FrameRateStatColor(20.0f), Yellow);
    EXPECT_EQ(FrameRateStatColor(19.99f), Red);

    EXPECT_EQ(AICountStatColor(12), Green);
    // 13 controllers: 1 - 0.65 = 0.35 of the way from red to green.
    EXPECT_EQ(AICountStatColor(13), FColor(255, 179, 0));
    EXPECT_EQ(AICountStatColor(20), Red);
    EXPECT_EQ(AICountStatColor(50), Red);
}

// Only the 0.31 s gap between the first two frames is listed; the 0.075 s gap after it is not.
// Hitch colours run 0.31 red, 0.25 yellow, 0.2 green, and 4.3 s after the hitch's frame it is no
// longer listed.
TEST(EngineStatDisplay, HitchesAboveTheThresholdAreListedFor42Seconds) {
    FHitchHistory History;
    History.RecordFrame(100.0, 0.075f);
    History.RecordFrame(100.31, 0.075f);
    History.RecordFrame(100.385, 0.075f);
    const TArray<float> Visible = History.VisibleHitches(100.4);
    ASSERT_EQ(Visible.Num(), 1);
    EXPECT_NEAR(Visible[0], 0.31f, 1e-4f);
    EXPECT_EQ(FHitchHistory::HitchColor(Visible[0]), FColor(255, 0, 0));
    EXPECT_EQ(FHitchHistory::HitchColor(0.25f), FColor(255, 255, 0));
    EXPECT_EQ(FHitchHistory::HitchColor(0.2f), FColor(0, 255, 0));
    EXPECT_TRUE(History.VisibleHitches(100.31 + 4.3).IsEmpty());

    // The ring keeps the last 20.
    for (int32 Frame = 1; Frame <= 25; ++Frame) History.RecordFrame(200.0 + Frame * 0.5, 0.075f);
    EXPECT_EQ(History.VisibleHitches(212.5).Num(), 9);
    EXPECT_EQ(History.Count, FHitchHistory::Capacity);
}

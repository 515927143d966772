/*
 * Exercises the game viewport client built by the FViewportClientTest fixture from its in-memory
 * engine configuration. The split-screen layouts are read from that configuration when players are
 * added. Input sent to the client is routed by controller id to the recording controllers of the
 * matching local players. Further tests cover the mouse cursor and focus against the fake
 * viewport's window state, the removal of a player, laying out the players when the first viewport
 * is set, and the process-wide list of stat names.
 */
#include "ViewportTestClasses.h"

#include "HAL/ConsoleManager.h"
#include "Input/InputSettings.h"
#include "Input/Keys.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/NativeClass.h"

// Registers the recording controller class so that SpawnControllerOf can spawn controllers of it,
// which count the keys, axis deltas, motions and flushes they receive.
IMPLEMENT_OBJECT_CLASS(AInputRecordingController, u"/Script/EngineTest", CLF_None) {}

// Each expected rectangle reads as size X, size Y, origin X, origin Y, all as fractions of the
// screen. For example, two players with the Vertical layout each get half the width and the full
// height, and the second starts at x 0.5.
TEST_F(FViewportClientTest, SplitScreenGivesEachPlayerItsShareAndTheRestNone) {
    struct FCase {
        int32 Players;
        const TCHAR* TwoLayout;
        const TCHAR* ThreeLayout;
        TArray<FPlayerScreenRect> Expected;
    };
    const FCase Cases[] = {
        {1, u"Horizontal", u"FavorTop", {{1, 1, 0, 0}}},
        {2, u"Vertical", u"FavorTop", {{0.5f, 1, 0, 0}, {0.5f, 1, 0.5f, 0}}},
        {2, u"Horizontal", u"FavorTop", {{1, 0.5f, 0, 0}, {1, 0.5f, 0, 0.5f}}},
        {3, u"Horizontal", u"FavorBottom", {{0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0}, {1, 0.5f, 0, 0.5f}}},
        // An unknown three-player layout leaves one player on the whole screen.
        {3, u"Horizontal", u"Sideways", {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {4, u"Horizontal", u"FavorTop", {{0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}}},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Players);
        // The layouts go into the configuration before the game is made, so they are in place when
        // each player is added.
        Config.SetString(u"/Script/EngineSettings.GameMapsSettings", u"TwoPlayerSplitscreenLayout", Case.TwoLayout, GEngineIni);
        Config.SetString(u"/Script/EngineSettings.GameMapsSettings", u"ThreePlayerSplitscreenLayout", Case.ThreeLayout, GEngineIni);
        // Every player added lays the players out again.
        MakeClientGame(Case.Players);
        const TArray<ULocalPlayer*>& Players = Client->GetLocalPlayers();
        ASSERT_EQ(Players.Num(), Case.Expected.Num());
        for (int32 Index = 0; Index < Players.Num(); ++Index) {
            EXPECT_EQ(Players[Index]->ScreenSizeFraction.X, Case.Expected[Index].SizeX) << Index;
            EXPECT_EQ(Players[Index]->ScreenSizeFraction.Y, Case.Expected[Index].SizeY) << Index;
            EXPECT_EQ(Players[Index]->ScreenOriginFraction.X, Case.Expected[Index].OriginX) << Index;
            EXPECT_EQ(Players[Index]->ScreenOriginFraction.Y, Case.Expected[Index].OriginY) << Index;
        }
    }
}

// Builds the key table first so that the EKeys values below are known keys. Controller id 1
// reaches the second player and id 0 reaches the first, so the id picks the player by index.
TEST_F(FViewportClientTest, KeysReachTheControllerOfThePlayerReadingTheDevice) {
    EKeys::BuildKeyTable();
    MakeClientGame(2);
    AInputRecordingController* const First = SpawnControllerOf(0);
    AInputRecordingController* const Second = SpawnControllerOf(1);
    ASSERT_TRUE(First && Second);

    EXPECT_TRUE(Client->InputKey(&Viewport, 1, EKeys::SpaceBar, IE_Pressed));
    EXPECT_TRUE(Client->InputAxis(&Viewport, 0, EKeys::MouseX, 2.5f, 0.016f));
    EXPECT_TRUE(Client->InputMotion(&Viewport, 1, FVector(), FVector(), FVector(), FVector()));
    EXPECT_EQ(Second->Keys.Num(), 1);
    EXPECT_EQ(First->Keys.Num(), 0);
    ASSERT_EQ(First->AxisDeltas.Num(), 1);
    EXPECT_EQ(First->AxisDeltas[0], 2.5f);
    EXPECT_EQ(Second->Motions, 1);

    // Nobody reads device 3; an unwanted click is still kept from the window behind.
    EXPECT_FALSE(Client->InputKey(&Viewport, 3, EKeys::SpaceBar, IE_Pressed));
    EXPECT_TRUE(Client->InputKey(&Viewport, 3, EKeys::LeftMouseButton, IE_Pressed));
    // A controller that does not consume the key makes InputKey return false, but the key is still
    // recorded, which is why First's count rises to 1.
    First->bConsumes = false;
    EXPECT_FALSE(Client->InputKey(&Viewport, 0, EKeys::SpaceBar, IE_Released));
    EXPECT_EQ(First->Keys.Num(), 1);
    // Characters are the console's alone.
    EXPECT_FALSE(Client->InputChar(&Viewport, 0, u'a'));
    EXPECT_EQ(First->Keys.Num(), 1);

    // Blocked input is refused before anyone sees it, Alt+Enter included.
    IConsoleVariable* const Resolution = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes");
    ASSERT_NE(Resolution, nullptr);
    const FString SavedResolution = Resolution->GetString();
    Resolution->Set(u"1280x720w", EConsoleSetBy::Console);
    Client->bInputBlocked = true;
    Viewport.bAltDown = true;
    UInputSettings::Get()->bAltEnterTogglesFullscreen = true;
    // While input is blocked, Alt+Enter neither changes the resolution nor reaches the controller.
    EXPECT_FALSE(Client->InputKey(&Viewport, 1, EKeys::Enter, IE_Pressed));
    EXPECT_EQ(Resolution->GetString(), FString(u"1280x720w"));
    EXPECT_EQ(Second->Keys.Num(), 1);
    Client->bInputBlocked = false;
    // Unblocked, Alt+Enter is taken by the client: the "w" suffix becomes "wf", and the second
    // player's key count stays at 1.
    EXPECT_TRUE(Client->InputKey(&Viewport, 1, EKeys::Enter, IE_Pressed));
    EXPECT_EQ(Resolution->GetString(), FString(u"1280x720wf")) << "r.FullScreenMode 1: windowed full screen";
    EXPECT_EQ(Second->Keys.Num(), 1);
    // Released is an ordinary key.
    EXPECT_TRUE(Client->InputKey(&Viewport, 1, EKeys::Enter, IE_Released));
    EXPECT_EQ(Second->Keys.Num(), 2);
    UInputSettings::Get()->bAltEnterTogglesFullscreen = false;
    Client->SetViewport(&Viewport);
    Viewport.bFullscreen = true;
    // With the viewport already full screen, the toggle goes back to windowed and the suffix
    // returns to "w".
    EXPECT_TRUE(Client->ToggleFullscreen());
    EXPECT_EQ(Resolution->GetString(), FString(u"1280x720w"));
    Resolution->Set(*SavedResolution, EConsoleSetBy::Console);

    // Losing focus flushes the input of every player's controller exactly once.
    Client->LostFocus(&Viewport);
    EXPECT_EQ(First->Flushes, 1);
    EXPECT_EQ(Second->Flushes, 1);
}

TEST_F(FViewportClientTest, CursorAndFocusFollowTheViewport) {
    MakeClientGame(1);
    SpawnControllerOf(0);
    Viewport.bHasWindow = true;
    Viewport.WindowRect = FIntRect(100, 100, 900, 700);
    Viewport.ClientOrigin = FIntPoint(100, 130);
    EXPECT_EQ(Client->GetCursor(&Viewport, 10, 10), EMouseCursor::Default) << "without focus";
    Viewport.bHasFocus = true;
    EXPECT_TRUE(Client->IsFocused(&Viewport));
    // With a client origin of (100, 130), y = -5 lies above the client area, so the cursor there
    // stays the default one. In full screen, the same point gets the crosshairs.
    EXPECT_EQ(Client->GetCursor(&Viewport, 10, -5), EMouseCursor::Default) << "on the title bar";
    EXPECT_EQ(Client->GetCursor(&Viewport, 10, 10), EMouseCursor::Crosshairs);
    Viewport.bFullscreen = true;
    EXPECT_EQ(Client->GetCursor(&Viewport, 10, -5), EMouseCursor::Crosshairs);

    struct FFocusCase {
        ERenderFocusRule Rule;
        EFocusCause Cause;
        bool bShows;
    };
    // Each case pairs a focus rule and a cause with whether focus is shown. NonPointer hides focus
    // for the mouse, and NavigationOnly shows it only for navigation.
    const FFocusCase Cases[] = {
        {ERenderFocusRule::Always, EFocusCause::Mouse, true},         {ERenderFocusRule::Never, EFocusCause::Navigation, false},
        {ERenderFocusRule::NonPointer, EFocusCause::Mouse, false},    {ERenderFocusRule::NonPointer, EFocusCause::SetDirectly, true},
        {ERenderFocusRule::NavigationOnly, EFocusCause::SetDirectly, false}, {ERenderFocusRule::NavigationOnly, EFocusCause::Navigation, true},
    };
    for (const FFocusCase& Case : Cases) {
        Client->RenderFocusRule = Case.Rule;
        EXPECT_EQ(Client->QueryShowFocus(Case.Cause), Case.bShows) << int(Case.Rule) << " " << int(Case.Cause);
    }
}

TEST_F(FViewportClientTest, ARemovedPlayerLeavesTheScreenToTheOthers) {
    MakeClientGame(2);
    ULocalPlayer* const Second = Client->GetLocalPlayers()[1];
    // Once the second player is removed, the remaining one takes the whole height again.
    EXPECT_TRUE(Client->RemovePlayer(Second));
    ASSERT_EQ(Client->GetLocalPlayers().Num(), 1);
    EXPECT_EQ(Client->GetLocalPlayers()[0]->ScreenSizeFraction.Y, 1.0f);
    FVector2D Min(0.1f, 0.2f), Max;
    // Min starts at (0.1, 0.2). The call leaves Min.X as it was and sets Max.Y to 0.9.
    Client->GetSubtitleRegion(Min, Max);
    EXPECT_EQ(Max.Y, 0.9f);
    EXPECT_EQ(Min.X, 0.1f);
}

// All sizes are zeroed so that only SetViewport can restore them. The first viewport lays out the
// players, giving the second one half the height; setting another viewport later does not lay them
// out again.
TEST_F(FViewportClientTest, TheFirstViewportLaysThePlayersOut) {
    MakeClientGame(2);
    for (ULocalPlayer* Player : Client->GetLocalPlayers()) Player->ScreenSizeFraction = FVector2D(0, 0);
    Client->SetViewport(&Viewport);
    EXPECT_EQ(Client->GetLocalPlayers()[1]->ScreenSizeFraction.Y, 0.5f);
    Client->GetLocalPlayers()[1]->ScreenSizeFraction = FVector2D(0, 0);
    FViewport Other;
    Client->SetViewport(&Other);
    EXPECT_EQ(Client->GetLocalPlayers()[1]->ScreenSizeFraction.Y, 0.0f);
}

// The stat names are process-wide, so the list is saved and cleared first and then put back. Each
// call returns how many names remain, and the names are matched without regard to case.
TEST(GameViewportClientStats, StatNamesAreKeptOnceWhateverTheirCase) {
    const TArray<FString> Saved = UGameViewportClient::GetStatNames();
    UGameViewportClient::SetStatNames({});
    EXPECT_EQ(UGameViewportClient::ChangeStatName(u"FPS", true, false), 1);
    EXPECT_EQ(UGameViewportClient::ChangeStatName(u"fps", true, false), 1);
    EXPECT_EQ(UGameViewportClient::ChangeStatName(u"Unit", true, false), 2);
    EXPECT_TRUE(UGameViewportClient::HasStatName(u"UNIT"));
    EXPECT_EQ(UGameViewportClient::ChangeStatName(u"Fps", false, false), 1);
    EXPECT_FALSE(UGameViewportClient::HasStatName(u"FPS"));
    // With the third argument true the count drops to 0, although "Other" was never added, so this
    // call empties the list.
    EXPECT_EQ(UGameViewportClient::ChangeStatName(u"Other", false, true), 0);
    UGameViewportClient::SetStatNames(Saved);
}

// The input library's key queries and the events scripts read in widget handlers.
#include "ScriptLibraries/DeroreInputLibrary.h"

#include "EngineObjectSystemForTests.h"
#include "Input/Events.h"

#include <gtest/gtest.h>

namespace {

using InputLib = UDeroreInputLibrary;

// The key table is built before any query, and each classification below is read from it.
TEST(InputLibrary, KeysAreClassifiedByTheKeyTable) {
    StartObjectSystemForEngineTests();
    EKeys::BuildKeyTable();
    EXPECT_TRUE(InputLib::Key_IsKeyboardKey(FKey(u"Tab")));
    EXPECT_FALSE(InputLib::Key_IsKeyboardKey(FKey(u"LeftMouseButton")));
    EXPECT_TRUE(InputLib::Key_IsMouseButton(FKey(u"LeftMouseButton")));
    // A key missing from the table is neither a keyboard key nor a modifier. Its display name
    // falls back to the key name itself.
    EXPECT_FALSE(InputLib::Key_IsKeyboardKey(FKey(u"NoSuchKey")));
    EXPECT_FALSE(InputLib::Key_IsModifierKey(FKey(u"NoSuchKey")));
    EXPECT_EQ(InputLib::Key_GetDisplayName(FKey(u"NoSuchKey")).ToString(), FString(u"NoSuchKey"));
    EXPECT_TRUE(InputLib::EqualEqual_KeyKey(FKey(u"Tab"), FKey(u"Tab")));
}

TEST(InputLibrary, PointerEventsReportButtonsByKey) {
    StartObjectSystemForEngineTests();
    // Two of the nine flags are set; the checks below read them as right shift down and left alt
    // down.
    const FModifierKeysState Modifiers(false, true, false, false, true, false, false, false, false);
    // The pressed-button mask holds only the right button, and the right button is also the
    // effecting button.
    const FPointerEvent Event(FVector2D(10, 20), FVector2D(1, -1), 1u << EMouseButtons::Right, EMouseButtons::Right, 0.0f, Modifiers);
    EXPECT_TRUE(InputLib::PointerEvent_IsMouseButtonDown(Event, FKey(u"RightMouseButton")));
    EXPECT_FALSE(InputLib::PointerEvent_IsMouseButtonDown(Event, FKey(u"LeftMouseButton")));
    // Tab is no mouse button, so it is never reported as a button that is down.
    EXPECT_FALSE(InputLib::PointerEvent_IsMouseButtonDown(Event, FKey(u"Tab")));
    EXPECT_EQ(InputLib::PointerEvent_GetEffectingButton(Event), FKey(u"RightMouseButton"));
    EXPECT_TRUE(InputLib::InputEvent_IsShiftDown(Event));
    EXPECT_TRUE(InputLib::InputEvent_IsRightShiftDown(Event));
    EXPECT_FALSE(InputLib::InputEvent_IsLeftShiftDown(Event));
    EXPECT_TRUE(InputLib::InputEvent_IsLeftAltDown(Event));
    EXPECT_EQ(InputLib::PointerEvent_GetScreenSpacePosition(Event), FVector2D(10, 20));
}

} // namespace

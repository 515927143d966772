// The key table: key identity, kinds and categories, display names, text forms, and the
// key-code mapper over the platform's tables.
#include "Input/KeyCodeMapper.h"
#include "Input/Keys.h"
#include "Windows/WindowsPlatformInput.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "../Engine/EngineTestFixture.h"

#include <gtest/gtest.h>

namespace {
// Every test starts with the key table built. TearDown resets GamepadLabelStyle because it is
// global and the display-name test changes it.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        EKeys::BuildKeyTable();
    }
    void TearDown() override { EKeys::GamepadLabelStyle = EConsoleForGamepadLabels::None; }
};

// The lookup result is dereferenced without a check, so the key must be in the table.
FString CategoryOf(const FKey& Key) { return EKeys::FindKeyInfo(Key)->Category.ToString(); }
} // namespace

// A default FKey equals EKeys::Invalid, answers false to every kind query, and displays as "None".
TEST_F(KeysTest, EmptyKeyIsInvalidAndAnswersFalse) {
    const FKey Empty;
    EXPECT_FALSE(Empty.IsValid());
    EXPECT_FALSE(Empty.IsBindable() || Empty.IsGamepadKey() || Empty.IsMouseButton() || Empty.IsFloatAxis());
    EXPECT_EQ(Empty.GetDisplayName().ToString(), FString(u"None"));
    EXPECT_EQ(Empty, EKeys::Invalid);
}

// A key made from a name that is not registered yet is invalid. Validity is looked up when asked,
// so registering the name later makes the same object valid. The Gamepad flag alone puts it in the
// "Gamepad" category.
TEST_F(KeysTest, UnresolvedKeyTurnsValidOnceRegistered) {
    const FKey Late(u"KeysTest_LateKey");
    EXPECT_FALSE(Late.IsValid());
    FKeyInfo Info(Late, FKeyDisplayText(FText::FromString(FString(u"Late"))), EKeyInfoFlags::Gamepad);
    EKeys::RegisterKey(Info);
    EXPECT_TRUE(Late.IsValid());
    EXPECT_TRUE(Late.IsGamepadKey());
    EXPECT_EQ(CategoryOf(Late), FString(u"Gamepad"));
}

// One row per key, giving its expected kind flags and category. For example, Touch1 is not
// bindable, Tilt is a vector axis under Motion, and RightControl is a modifier.
TEST_F(KeysTest, KindsAndCategoriesFollowTheTable) {
    struct FCase {
        FKey Key;
        bool bBindable, bGamepad, bMouse, bModifier, bFloat, bVector;
        const TCHAR* Category;
    };
    const FCase Cases[] = {
        {EKeys::Touch1, false, false, false, false, false, false, u"Key"},
        {EKeys::PS4_Special, false, false, false, false, false, false, u"Key"},
        {EKeys::MouseX, true, false, true, false, true, false, u"Mouse"},
        {EKeys::Tilt, true, false, false, false, false, true, u"Motion"},
        {EKeys::Gamepad_LeftTriggerAxis, true, true, false, false, true, false, u"Gamepad"},
        {EKeys::RightControl, true, false, false, true, false, false, u"Key"},
        {EKeys::Gesture_Flick, true, false, false, false, false, false, u"Gesture"},
        {EKeys::Global_Back, true, true, false, false, false, false, u"XBoxOne"},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(*Case.Key.ToString()));
        EXPECT_TRUE(Case.Key.IsValid());
        EXPECT_EQ(Case.Key.IsBindable(), Case.bBindable);
        EXPECT_EQ(Case.Key.IsGamepadKey(), Case.bGamepad);
        EXPECT_EQ(Case.Key.IsMouseButton(), Case.bMouse);
        EXPECT_EQ(Case.Key.IsModifierKey(), Case.bModifier);
        EXPECT_EQ(Case.Key.IsFloatAxis(), Case.bFloat);
        EXPECT_EQ(Case.Key.IsVectorAxis(), Case.bVector);
        EXPECT_EQ(CategoryOf(Case.Key), FString(Case.Category));
    }
    // Categories are looked up by name; the "Key" category displays as "Keyboard".
    ASSERT_NE(EKeys::FindCategory(FName(u"Android")), nullptr);
    EXPECT_EQ(EKeys::FindCategory(FName(u"Key"))->DisplayName.ToString(), FString(u"Keyboard"));
}

TEST_F(KeysTest, DisplayNamesAndLiveGamepadLabels) {
    EXPECT_EQ(EKeys::SpaceBar.GetDisplayName().ToString(), FString(u"Space Bar"));
    EXPECT_EQ(EKeys::Tab.GetDisplayName().ToString(), FString(u"Tab"));
    EXPECT_EQ(EKeys::Backslash.GetDisplayName().ToString(), FString(u"\\"));
    EXPECT_TRUE(EKeys::Seven.GetDisplayName().IsCultureInvariant());

    // Gamepad labels are read from the global GamepadLabelStyle when GetDisplayName is called, so
    // the same key object shows different text once the style changes.
    const FKey Bottom = EKeys::Gamepad_FaceButton_Bottom;
    EXPECT_EQ(Bottom.GetDisplayName().ToString(), FString(u"Gamepad Face Button Bottom"));
    EKeys::GamepadLabelStyle = EConsoleForGamepadLabels::PS4;
    EXPECT_EQ(Bottom.GetDisplayName().ToString(), FString(u"Gamepad X"));
    EKeys::GamepadLabelStyle = EConsoleForGamepadLabels::XBoxOne;
    EXPECT_EQ(Bottom.GetDisplayName().ToString(), FString(u"Gamepad A"));
    // Shoulders have no label of their own on that console.
    EXPECT_EQ(EKeys::Gamepad_LeftShoulder.GetDisplayName().ToString(), FString(u"Gamepad Left Shoulder"));
    // A non-gamepad key's label is its own name, "A", even with the XBoxOne style still set.
    EXPECT_EQ(EKeys::GamepadKeyLabel(EKeys::A).ToString(), FString(u"A"));
}

// Import reads the name, stops at the comma and moves the text pointer past the name. Empty text
// succeeds with an invalid key. An unclosed quote fails and leaves the key as it was (Tab).
TEST_F(KeysTest, TextImportAndExport) {
    FKey Key;
    const TCHAR* Text = u"SpaceBar,rest";
    ASSERT_TRUE(Key.ImportTextItem(Text, 0, nullptr, nullptr));
    EXPECT_EQ(Key, EKeys::SpaceBar);
    EXPECT_TRUE(Key.IsValid());
    EXPECT_EQ(FString(Text), FString(u",rest"));

    const TCHAR* Empty = u"";
    ASSERT_TRUE(Key.ImportTextItem(Empty, 0, nullptr, nullptr));
    EXPECT_FALSE(Key.IsValid());

    Key = EKeys::Tab;
    const TCHAR* Unclosed = u"\"Escape";
    EXPECT_FALSE(Key.ImportTextItem(Unclosed, 0, nullptr, nullptr));
    EXPECT_EQ(Key, EKeys::Tab);

    FString Out;
    // Export writes the plain key name, without quotes.
    ASSERT_TRUE(EKeys::Gamepad_LeftX.ExportTextItem(Out, FKey(), nullptr, 0, nullptr));
    EXPECT_EQ(Out, FString(u"Gamepad_LeftX"));
}

// FindKey takes a key code and a character code. A known key code wins over the character. Only
// the low 16 bits of the key code count, so 0x10009 reads as 9, which is Tab. Codes with no entry
// give Invalid.
TEST_F(KeysTest, MapperPrefersVirtualKeysThenCharacters) {
    const FKeyCodeMapper& Mapper = FKeyCodeMapper::Get();
    EXPECT_EQ(Mapper.FindKey(9, 0), EKeys::Tab);
    EXPECT_EQ(Mapper.FindKey(0, 'A'), EKeys::A);
    // The low 16 bits decide.
    EXPECT_EQ(Mapper.FindKey(0x10000 | 9, 0), EKeys::Tab);
    EXPECT_EQ(Mapper.FindKey(9, 'A'), EKeys::Tab);
    EXPECT_EQ(Mapper.FindKey(0xFFFF, 0xFFFE), EKeys::Invalid);
}

TEST_F(KeysTest, EveryVirtualKeyCodeMapsToAValidKey) {
    uint16 Codes[256];
    FString Names[256];
    // Fills at most 256 codes from the platform's key map and returns how many it filled.
    const uint32 Count = FPlatformInput::GetKeyMap(Codes, Names, 256);
    ASSERT_GT(Count, 0u);
    const FKeyCodeMapper& Mapper = FKeyCodeMapper::Get();
    for (uint32 Index = 0; Index < Count; ++Index) {
        SCOPED_TRACE(testing::Message() << Codes[Index]);
        const FKey Key = Mapper.FindKey(Codes[Index], 0);
        EXPECT_TRUE(Key.IsValid());
        EXPECT_TRUE(Key.IsBindable());
    }
}

// Input settings read from the Input ini: mapping records with keys and modifier bits, the
// superseded console key and repeated axis configuration entries.
#include "InputTestFixture.h"

#include <gtest/gtest.h>

// One file as the layered loading leaves it (array entries already combined).
TEST_F(InputTest, SettingsReadMappingsFromTheInputIni) {
    GConfig->Find(GInputIniFile, true)->ParseIniText(FString(
        u"[/Script/Engine.InputSettings]\n"
        u"DoubleClickTime=0.3\n"
        u"bEnableMouseSmoothing=True\n"
        u"ConsoleKey=F1\n"
        u"ConsoleKeys=Tilde\n"
        u"ActionMappings=(ActionName=\"Save\",Key=S,bCtrl=True)\n"
        u"ActionMappings=(ActionName=\"Jump\",Key=SpaceBar)\n"
        u"AxisMappings=(AxisName=\"MoveForward\",Key=W,Scale=-1.0)\n"
        u"AxisConfig=(AxisKeyName=\"MouseX\",AxisProperties=(DeadZone=0.1))\n"
        u"AxisConfig=(AxisKeyName=\"MouseX\",AxisProperties=(Sensitivity=0.5))\n"));
    UInputSettings* Loaded = NewObject<UInputSettings>(GetTransientPackageObject(), UInputSettings::StaticClass());
    Loaded->ActionMappings.Reset();
    Loaded->AxisMappings.Reset();
    Loaded->AxisConfig.Reset();
    Loaded->ConsoleKeys.Reset();
    Loaded->LoadConfig(nullptr, *GInputIniFile);
    Loaded->OnPropertiesInitialized();

    EXPECT_FLOAT_EQ(Loaded->DoubleClickTime, 0.3f);
    EXPECT_TRUE(Loaded->bEnableMouseSmoothing);
    ASSERT_EQ(Loaded->ActionMappings.Num(), 2);
    EXPECT_EQ(Loaded->ActionMappings[0], FInputActionKeyMapping(FName(u"Save"), EKeys::S, false, true));
    EXPECT_TRUE(Loaded->ActionMappings[1].Key.IsValid());
    ASSERT_EQ(Loaded->AxisMappings.Num(), 1);
    EXPECT_EQ(Loaded->AxisMappings[0].Key, EKeys::W);
    EXPECT_EQ(Loaded->AxisMappings[0].Scale, -1.0f);
    // The superseded single key replaces the list; the last entry of a key wins.
    ASSERT_EQ(Loaded->ConsoleKeys.Num(), 1);
    EXPECT_EQ(Loaded->ConsoleKeys[0], EKeys::F1);
    ASSERT_EQ(Loaded->AxisConfig.Num(), 1);
    EXPECT_EQ(Loaded->AxisConfig[0].AxisProperties.Sensitivity, 0.5f);
}

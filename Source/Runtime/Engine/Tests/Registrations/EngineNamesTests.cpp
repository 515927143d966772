// The engine's name table as start-up builds it: its counts by group and text form, that every
// constant holds its own text with no number, and the quality level lookup.
#include "Registrations/EngineNames.h"

#include "Containers/String.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

TEST(EngineNames, TableHoldsEveryConstantOnceWithItsOwnText) {
    ASSERT_EQ(GetNumEngineNameRows(), 227);
    EXPECT_EQ(GetEngineNameRow(227), nullptr);
    EXPECT_EQ(GetEngineNameRow(-1), nullptr);

    std::map<EEngineNameGroup, int32> PerGroup;
    std::set<std::string> Texts;
    int32 WideCopies = 0;
    int32 AnsiCopies = 0;
    for (int32 Index = 0; Index < GetNumEngineNameRows(); ++Index) {
        const FEngineNameRow& Row = *GetEngineNameRow(Index);
        const std::string Label = ToUtf8ForTest(Row.Text);
        EXPECT_TRUE(Texts.insert(Label).second) << Label;
        ++PerGroup[Row.Group];
        (Row.bFromAnsi ? AnsiCopies : WideCopies) += Row.Copies;
        // Built from its text, found in the name table, and never split into a number suffix.
        EXPECT_TRUE(Row.Name->ToString().Equals(Row.Text, ESearchCase::CaseSensitive)) << Label;
        EXPECT_EQ(Row.Name->GetNumber(), 0) << Label;
        EXPECT_EQ(*Row.Name, FName(Row.Text, ENameFindMode::Find)) << Label;
    }
    // The program declares 243 constants from wide text and 22 from 8-bit text; shared
    // declarations repeat a name, one constant here serves every repetition.
    EXPECT_EQ(WideCopies, 243);
    EXPECT_EQ(AnsiCopies, 22);
    EXPECT_EQ(PerGroup[EEngineNameGroup::ScriptEvent], 162);
    EXPECT_EQ(PerGroup[EEngineNameGroup::CollisionProfile], 9);
    EXPECT_EQ(PerGroup[EEngineNameGroup::MatchState], 6);
    EXPECT_EQ(PerGroup[EEngineNameGroup::SubobjectName], 8);
    EXPECT_EQ(PerGroup[EEngineNameGroup::CurveComponent], 7);

    // Sample rows of each kind, by their constants.
    EXPECT_EQ(EngineNames::BlockAll, FName(u"BlockAll"));
    EXPECT_EQ(EngineNames::ClientAdjustPosition, FName(u"ClientAdjustPosition"));
    EXPECT_EQ(EngineNames::EnteringMap, FName(u"EnteringMap"));
    EXPECT_EQ(EngineNames::NavCollision_X, FName(u"NavCollision_X"));
    // A trailing digit without an underscore stays part of the text.
    EXPECT_TRUE(EngineNames::CharacterMesh0.ToString().Equals(u"CharacterMesh0", ESearchCase::CaseSensitive));
    // 8-bit and wide text of the same letters give one name.
    EXPECT_EQ(EngineNames::DeviceType, FName(u"DeviceType"));
    EXPECT_EQ(EngineNames::Number, FName(u"Number"));
    EXPECT_EQ(EngineNames::Game, FName("Game"));
}

TEST(EngineNames, QualityLevelsAreIndexedByNumber) {
    EXPECT_EQ(GetMaterialQualityLevelName(0), FName(u"Low"));
    EXPECT_EQ(GetMaterialQualityLevelName(1), FName(u"High"));
    EXPECT_EQ(GetMaterialQualityLevelName(2), FName(u"Num"));
    EXPECT_EQ(GetMaterialQualityLevelName(3), FName());
    EXPECT_EQ(GetMaterialQualityLevelName(-1), FName());
}

} // namespace

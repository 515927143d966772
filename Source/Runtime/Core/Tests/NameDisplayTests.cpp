// Names checked against forbidden characters, and display labels made from identifiers.
#include "UObject/NameTypes.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace NameDisplayTests {

std::u16string Display(const TCHAR* Identifier, bool bIsBool = false) {
    FString Out(u"left over");
    return std::u16string(*FName::MakeDisplayString(Out, FString(Identifier), bIsBool));
}

TEST(NameDisplayTest, IdentifiersBecomeSpacedCapitalisedLabels) {
    struct FCase {
        const TCHAR* Identifier;
        bool bIsBool;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {u"MyName", false, u"My Name"},
        {u"Vector2D", false, u"Vector 2D"},
        {u"bIsInRange", true, u"Is in Range"},
        // Without the bool flag the leading b is an ordinary letter.
        {u"bIsInRange", false, u"B Is in Range"},
        // Only a b followed by a capital is the bool prefix.
        {u"bounds", true, u"Bounds"},
        {u"SwitchOn", false, u"Switch On"},
        {u"MaxWalkSpeed_Crouched", false, u"Max Walk Speed Crouched"},
        {u"ABCValue", false, u"ABCValue"},
        {u"speed", false, u"Speed"},
        {u"TimeToLive", false, u"Time to Live"},
        {u"bCanBeDamaged", true, u"Can be Damaged"},
        // Articles are matched case-sensitively and must end at a word boundary.
        {u"Inside", false, u"Inside"},
        {u"DrawWithOutline", false, u"Draw with Outline"},
        {u"Offset(Local)", false, u"Offset(Local)"},
        {u"", false, u""},
        {u"b", true, u"B"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Display(Case.Identifier, Case.bIsBool), Case.Expected) << std::u16string(Case.Identifier).size();
    }

    // The output may be the identifier itself.
    FString InPlace(u"bHasWheels");
    EXPECT_EQ(std::u16string(*FName::MakeDisplayString(InPlace, InPlace, true)), u"Has Wheels");
}

TEST(NameDisplayTest, ForbiddenCharactersAreReportedOnceInListOrder) {
    const FString PropertyForbidden(u"\"' ,/.:|&!\n\r\t@#(){}[]=;^%$`");
    FText Reason;
    EXPECT_FALSE(FName::CheckInvalidCharacters(FName(u"My.Name"), PropertyForbidden, &Reason));
    EXPECT_EQ(std::u16string(*Reason.ToString()), u"Name may not contain the following characters: .");
    EXPECT_TRUE(FName::CheckInvalidCharacters(FName(u"MyName"), PropertyForbidden, &Reason));

    // Listed once each, in the order of the forbidden string, whatever the order in the name.
    EXPECT_FALSE(FName::CheckInvalidCharacters(FName(u"a:b.c:d"), FString(u".:.x"), &Reason));
    EXPECT_EQ(std::u16string(*Reason.ToString()), u"Name may not contain the following characters: .:");

    // Case is ignored; the number suffix is part of the text; no reason asked is fine.
    EXPECT_FALSE(FName::CheckInvalidCharacters(FName(u"Actor"), FString(u"C")));
    EXPECT_FALSE(FName::CheckInvalidCharacters(FName(u"Actor_7"), FString(u"7")));
    EXPECT_TRUE(FName::CheckInvalidCharacters(FName(u"Any thing.at/all"), FString()));
}

} // namespace NameDisplayTests

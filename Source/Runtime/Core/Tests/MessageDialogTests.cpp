/*
 * With GIsUnattended set, ShowMessageDialog answers on its own: it writes the message text through
 * WarningOutputDevice and returns a fixed answer for each dialog type. The test swaps in a
 * collecting device, checks one line per call, then checks that a null device still yields an
 * answer and that the default title is Message, restoring the device and the flag in between.
 */
#include "Misc/MessageDialog.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class FCollectingFeedback : public FFeedbackContext {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Text); }
    std::vector<std::u16string> Lines;
};
} // namespace

TEST(MessageDialogTest, UnansweredDialogsLogTheMessageAndGiveTheSafeAnswer) {
    struct FCase {
        EMessageDialogType::Type Type;
        EMessageDialogResult::Type Answer;
    };
    const FCase Cases[] = {
        {EMessageDialogType::Ok, EMessageDialogResult::Ok},
        {EMessageDialogType::YesNo, EMessageDialogResult::No},
        {EMessageDialogType::OkCancel, EMessageDialogResult::Cancel},
        {EMessageDialogType::YesNoCancel, EMessageDialogResult::Cancel},
        {EMessageDialogType::CancelRetryContinue, EMessageDialogResult::Cancel},
        {EMessageDialogType::YesNoYesAllNoAll, EMessageDialogResult::No},
        {EMessageDialogType::YesNoYesAllNoAllCancel, EMessageDialogResult::Yes},
    };
    FCollectingFeedback Feedback;
    const bool bWasUnattended = GIsUnattended;
    GIsUnattended = true;
    FFeedbackContext* const Previous = WarningOutputDevice;
    WarningOutputDevice = &Feedback;
    for (const FCase& Case : Cases) {
        // The text carries % signs, and Lines[0] must match it exactly, so the message is passed
        // on as text and never used as a format.
        EXPECT_EQ(ShowMessageDialog(Case.Type, FText::FromString(FString(u"100% sure? %s"))), Case.Answer) << Case.Type;
    }
    WarningOutputDevice = Previous;
    ASSERT_EQ(Feedback.Lines.size(), std::size(Cases));
    EXPECT_EQ(Feedback.Lines[0], u"100% sure? %s");

    // With no device the message goes nowhere, but the answer still comes.
    WarningOutputDevice = nullptr;
    EXPECT_EQ(ShowMessageDialog(EMessageDialogType::YesNoCancel, FText()), EMessageDialogResult::Cancel);
    WarningOutputDevice = Previous;
    GIsUnattended = bWasUnattended;
    EXPECT_EQ(std::u16string(*GetDefaultMessageTitle().ToString()), u"Message");
}

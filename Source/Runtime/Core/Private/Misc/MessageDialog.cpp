#include "Misc/MessageDialog.h"

#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"

namespace {
EMessageDialogResult::Type UnattendedAnswer(EMessageDialogType::Type Type) {
    switch (Type) {
        case EMessageDialogType::Ok: return EMessageDialogResult::Ok;
        case EMessageDialogType::YesNo:
        case EMessageDialogType::YesNoYesAllNoAll: return EMessageDialogResult::No;
        case EMessageDialogType::OkCancel:
        case EMessageDialogType::YesNoCancel:
        case EMessageDialogType::CancelRetryContinue: return EMessageDialogResult::Cancel;
        default: return EMessageDialogResult::Yes;
    }
}
} // namespace

EMessageDialogResult::Type ShowMessageDialog(EMessageDialogType::Type Type, const FText& Message, const FText* Title) {
    // The modal box itself belongs to the platform's window services, which this build does not
    // have yet: until they exist nobody can be asked, so every dialog takes the unattended road
    // (the message still reaches the warning device). Attended runs will call the platform's
    // message box here with the title or GetDefaultMessageTitle().
    (void)Title;
    if (WarningOutputDevice) WarningOutputDevice->Log(Message.ToString());
    return UnattendedAnswer(Type);
}

const FText& GetDefaultMessageTitle() {
    static const FText Title = CreateLocalizedTextLiteral(u"Message", u"MessageDialog", u"DefaultMessageTitle");
    return Title;
}

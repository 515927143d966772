/*
 * Shows a message box, or, when the process runs unattended, logs the message to the warning
 * device and returns a fixed answer without waiting. ShowLastErrorDialog formats the platform's
 * last error code and its system text, then reports it as fatal when unattended or shows it in an
 * Ok dialog titled System Error.
 */
#include "Misc/MessageDialog.h"

#include "Internationalization/Text.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "Misc/FeedbackContext.h"

namespace {
// Returns No for yes/no types and Cancel where cancelling is offered. Ok is returned for the
// Ok-only type and Yes for any other type.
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
    if (!IsUnattended()) {
        // A null Title uses the shared localized default title.
        const FText& Caption = Title ? *Title : GetDefaultMessageTitle();
        return FPlatformMisc::ShowMessageBox(Type, *Message.ToString(), *Caption.ToString());
    }
    // Nobody is there to answer: the message still reaches the warning device.
    if (WarningOutputDevice) WarningOutputDevice->Log(Message.ToString());
    return UnattendedAnswer(Type);
}

void ShowLastErrorDialog() {
    const uint32 Error = FPlatformMisc::GetLastError();
    TCHAR SystemText[1024];
    FPlatformMisc::FormatSystemError(SystemText, 1024, int32(Error));
    const FString Text = FString::Printf(TEXT("GetLastError : %d\n\n%s"), int32(Error), SystemText);
    if (IsUnattended()) {
        LowLevelFatalError("Runtime/Core/Private/Misc/OutputDevice", 402, TEXT("%s"), *Text);
    }
    const FText Title = FText::CreateLocalizedLiteral(TEXT("System Error"), TEXT("MessageDialog"), TEXT("DefaultSystemErrorTitle"));
    ShowMessageDialog(EMessageDialogType::Ok, FText::FromString(Text), &Title);
}

const FText& GetDefaultMessageTitle() {
    static const FText Title = FText::CreateLocalizedLiteral(u"Message", u"MessageDialog", u"DefaultMessageTitle");
    return Title;
}

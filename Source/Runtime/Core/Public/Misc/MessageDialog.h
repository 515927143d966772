// Modal message dialogs, and what they answer when nobody is there to answer them.
#pragma once

#include "CoreTypes.h"

class FText;

namespace EMessageDialogType {
enum Type : int32 {
    Ok = 0,
    YesNo = 1,
    OkCancel = 2,
    YesNoCancel = 3,
    CancelRetryContinue = 4,
    // The custom dialogs: Yes, No, Yes to All, No to All (and Cancel).
    YesNoYesAllNoAll = 5,
    YesNoYesAllNoAllCancel = 6,
};
}

namespace EMessageDialogResult {
enum Type : int32 {
    No = 0,
    Yes = 1,
    YesAll = 2,
    NoAll = 3,
    Cancel = 4,
    Ok = 5,
    Retry = 6,
    Continue = 7,
};
}

// Shows the message in the platform's modal box (FPlatformMisc::ShowMessageBox) and returns
// the answer; a null title shows the default title. Blocks the caller. Unattended
// (IsUnattended) nothing is shown: the message is logged to WarningOutputDevice (when there is
// one) and the answer is Ok for Ok, No for YesNo and the custom dialog without Cancel, Cancel
// for OkCancel, YesNoCancel and CancelRetryContinue, Yes for anything else.
EMessageDialogResult::Type ShowMessageDialog(EMessageDialogType::Type Type, const FText& Message,
                                             const FText* Title = nullptr);

// Shows "GetLastError : <code>\n\n<system text>" for the calling thread's last system error in
// an Ok box titled "System Error". Unattended, where nobody could read it, it is a fatal error
// instead. Blocks the caller.
void ShowLastErrorDialog();

// "Message" (namespace "MessageDialog", key "DefaultMessageTitle"), made on first use.
const FText& GetDefaultMessageTitle();

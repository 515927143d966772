/*
 * Holds an application's cursor and message handler and makes plain windows; window queries that
 * have no meaning on this platform assert.
 */
#include "GenericPlatform/GenericApplication.h"

#include "Misc/AssertionMacros.h"

// The handler is made here, so MessageHandler holds one before any SetMessageHandler call.
FGenericApplication::FGenericApplication(const TSharedPtr<ICursor>& InCursor)
    : Cursor(InCursor), MessageHandler(MakeShared<FApplicationMessageHandler>()) {}

void FGenericApplication::SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) {
    MessageHandler = InMessageHandler;
}

TSharedRef<FGenericWindow> FGenericApplication::MakeWindow() { return MakeShared<FGenericWindow>(); }

bool FGenericWindow::GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const {
    checkf(false, TEXT("GetFullScreenInfo is not expected to be called on this platform"));
    return false;
}

bool FGenericWindow::GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height) {
    checkf(false, TEXT("GetRestoredDimensions is not expected to be called on this platform"));
    return false;
}

const FGenericWindowDefinition& FGenericWindow::GetDefinition() const {
    // Callers must ask only after a definition is set; check asserts this in builds that keep
    // checks.
    check(Definition.IsValid());
    return *Definition;
}

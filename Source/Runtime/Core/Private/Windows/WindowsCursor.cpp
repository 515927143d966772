// The mouse cursor: system cursors and cursor files per shape, position, visibility, clipping.
#include "Windows/WindowsCursor.h"

#include "Containers/String.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include "Win32User.h"

namespace WindowsCursorLocal {
// The cursor file of the pattern ("%s" is the engine content directory) next to the executable,
// or null when it is missing or unreadable.
HCURSOR LoadCursorFile(const TCHAR* Pattern) {
    // The cursor file path is the executable's base directory with one trailing separator ensured,
    // followed by the pattern with "%s" replaced by the engine content directory.
    FString Path = FPlatformProcess::BaseDir();
    if (!Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("\\"))) Path += TEXT("/");
    FString Relative = Pattern;
    Relative.ReplaceInline(TEXT("%s"), *FPaths::EngineContentDir());
    Path += Relative;
    return LoadCursorFromFileW(*Path);
}
} // namespace WindowsCursorLocal

FWindowsCursor::FWindowsCursor() {
    using namespace WindowsCursorLocal;
    for (int32 Index = 0; Index < EMouseCursor_MAX; ++Index) {
        HCURSOR Handle = nullptr;
        switch (EMouseCursor::Type(Index)) {
            // None keeps a null handle, so selecting it hides the cursor.
            case EMouseCursor::None: break;
            case EMouseCursor::Default: Handle = LoadCursorW(nullptr, IDC_ARROW); break;
            case EMouseCursor::TextEditBeam: Handle = LoadCursorW(nullptr, IDC_IBEAM); break;
            case EMouseCursor::ResizeLeftRight: Handle = LoadCursorW(nullptr, IDC_SIZEWE); break;
            case EMouseCursor::ResizeUpDown: Handle = LoadCursorW(nullptr, IDC_SIZENS); break;
            case EMouseCursor::ResizeSouthEast: Handle = LoadCursorW(nullptr, IDC_SIZENWSE); break;
            case EMouseCursor::ResizeSouthWest: Handle = LoadCursorW(nullptr, IDC_SIZENESW); break;
            case EMouseCursor::CardinalCross: Handle = LoadCursorW(nullptr, IDC_SIZEALL); break;
            case EMouseCursor::Crosshairs: Handle = LoadCursorW(nullptr, IDC_CROSS); break;
            case EMouseCursor::Hand: Handle = LoadCursorW(nullptr, IDC_HAND); break;
            case EMouseCursor::GrabHand:
                Handle = LoadCursorFile(TEXT("%sEditor/Vovir/Cursor/grabhand.cur"));
                // bLoadedFromFile marks handles this object owns; system cursors are shared and
                // are never destroyed here.
                bLoadedFromFile[Index] = Handle != nullptr;
                // A missing grab cursor file falls back to the system hand.
                if (!Handle) Handle = LoadCursorW(nullptr, IDC_HAND);
                break;
            case EMouseCursor::GrabHandClosed:
                Handle = LoadCursorFile(TEXT("%sEditor/Vovir/Cursor/grabhand_closed.cur"));
                bLoadedFromFile[Index] = Handle != nullptr;
                if (!Handle) Handle = LoadCursorW(nullptr, IDC_HAND);
                break;
            case EMouseCursor::SlashedCircle: Handle = LoadCursorW(nullptr, IDC_NO); break;
            case EMouseCursor::EyeDropper:
                Handle = LoadCursorFile(TEXT("%sEditor/Vovir/Icons/eyedropper.cur"));
                // EyeDropper has no fallback, so its handle stays null when the file cannot be
                // loaded.
                bLoadedFromFile[Index] = Handle != nullptr;
                break;
        }
        CursorHandles[Index] = Handle;
    }
    // Selecting Default at the end makes the arrow the active cursor once construction is done.
    SetType(EMouseCursor::Default);
}

FWindowsCursor::~FWindowsCursor() {
    for (int32 Index = 0; Index < EMouseCursor_MAX; ++Index) {
        // Only cursors loaded from files are destroyed.
        if (!bLoadedFromFile[Index]) continue;
        // If the cursor about to be destroyed is the active one, it is cleared first.
        if (::GetCursor() == CursorHandles[Index]) ::SetCursor(nullptr);
        ::DestroyCursor(CursorHandles[Index]);
    }
}

FVector2D FWindowsCursor::GetPosition() const {
    POINT CursorPos{0, 0};
    ::GetCursorPos(&CursorPos);
    // These are screen coordinates; if GetCursorPos fails, the result stays (0, 0).
    return FVector2D(float(CursorPos.x), float(CursorPos.y));
}

void FWindowsCursor::SetPosition(const int32 X, const int32 Y) { ::SetCursorPos(X, Y); }

// InNewCursor indexes CursorHandles directly, so it must be below EMouseCursor_MAX.
void FWindowsCursor::SetType(const EMouseCursor::Type InNewCursor) {
    CurrentType = InNewCursor;
    ::SetCursor(CursorHandles[InNewCursor]);
}

// Reports a fixed 16 by 16 size whatever cursor is active.
void FWindowsCursor::GetSize(int32& Width, int32& Height) const {
    Width = 16;
    Height = 16;
}

void FWindowsCursor::Show(bool bShow) {
    // The system keeps a display counter: one call may not be enough to cross zero.
    if (bShow) {
        // ShowCursor returns the new counter, and the cursor is visible while it is zero or more;
        // each loop runs until that threshold is crossed.
        while (::ShowCursor(TRUE) < 0) {
        }
    } else {
        while (::ShowCursor(FALSE) >= 0) {
        }
    }
}

// A null Bounds releases the clip and lets the cursor move freely.
void FWindowsCursor::Lock(const RECT* const Bounds) { ::ClipCursor(Bounds); }

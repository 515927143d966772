// The mouse cursor of the Windows application: the system cursor (or cursor file) of each shape,
// loaded once, and the pointer's position, visibility and confinement. Game thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/ICursor.h"

#include "Win32Window.h"

class FWindowsCursor : public ICursor {
public:
    // Loads every shape's cursor and shows the arrow.
    FWindowsCursor();
    // Destroys the cursors loaded from files.
    virtual ~FWindowsCursor();

    virtual FVector2D GetPosition() const override;
    virtual void SetPosition(const int32 X, const int32 Y) override;
    virtual void SetType(const EMouseCursor::Type InNewCursor) override;
    virtual EMouseCursor::Type GetType() const override { return CurrentType; }
    // Always 16 x 16.
    virtual void GetSize(int32& Width, int32& Height) const override;
    // Moves the system's display counter until the cursor shows (at least 0) or hides (below 0).
    virtual void Show(bool bShow) override;
    virtual void Lock(const RECT* const Bounds) override;

    // The handle shown for a shape (null: no cursor).
    HCURSOR GetCursorHandle(EMouseCursor::Type Type) const { return CursorHandles[Type]; }

private:
    EMouseCursor::Type CurrentType = EMouseCursor::Default;
    HCURSOR CursorHandles[EMouseCursor_MAX] = {};
    // The shapes whose cursor came from a file; they are this object's to destroy.
    bool bLoadedFromFile[EMouseCursor_MAX] = {};
};

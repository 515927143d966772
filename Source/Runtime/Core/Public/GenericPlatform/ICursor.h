// The platform's mouse cursor: its shape, position, visibility and confinement. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"

struct RECT;

namespace EMouseCursor {
enum Type : int32 {
    None = 0,
    Default,
    TextEditBeam,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeSouthEast,
    ResizeSouthWest,
    CardinalCross,
    Crosshairs,
    Hand,
    GrabHand,
    GrabHandClosed,
    SlashedCircle,
    EyeDropper,
};
}
// The number of shapes.
inline constexpr int32 EMouseCursor_MAX = 14;

class ICursor {
public:
    virtual ~ICursor() = default;
    // Screen pixels.
    virtual FVector2D GetPosition() const = 0;
    virtual void SetPosition(const int32 X, const int32 Y) = 0;
    // Type must be below EMouseCursor_MAX.
    virtual void SetType(const EMouseCursor::Type InNewCursor) = 0;
    virtual EMouseCursor::Type GetType() const = 0;
    virtual void GetSize(int32& Width, int32& Height) const = 0;
    virtual void Show(bool bShow) = 0;
    // Keeps the cursor inside Bounds (screen); null frees it.
    virtual void Lock(const RECT* const Bounds) = 0;
};

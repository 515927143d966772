// FViewport: the surface a viewport client draws into and receives input from, as the client sees
// it. The hosting viewport of the UI layer keeps it up to date (size, mouse, focus, capture,
// window); the client only asks. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"

class FViewport {
public:
    virtual ~FViewport() = default;

    virtual FIntPoint GetSizeXY() const { return SizeXY; }
    // The mouse in viewport pixels.
    virtual int32 GetMouseX() const { return MousePosition.X; }
    virtual int32 GetMouseY() const { return MousePosition.Y; }
    virtual bool HasMouseCapture() const { return bHasMouseCapture; }
    virtual bool HasFocus() const { return bHasFocus; }
    virtual bool IsFullscreen() const { return bFullscreen; }
    // Hosted by the UI framework (every scene viewport is).
    virtual bool IsSlateViewport() const { return bUIHosted; }
    // A viewport that plays a game inside an editor; never set in a game run.
    virtual bool IsPlayInEditorViewport() const { return bPlayInEditor; }
    // The platform window's rectangle in screen pixels, and where the viewport's origin lies on
    // the screen; false when the viewport has no platform window.
    virtual bool GetWindowRect(FIntRect& OutRect, FIntPoint& OutClientOrigin) const {
        OutRect = WindowRect;
        OutClientOrigin = ClientOrigin;
        return bHasWindow;
    }
    // Either Alt key is held, as the hosting UI last saw the modifier keys.
    virtual bool IsAltDown() const { return bAltDown; }

    FIntPoint SizeXY{0, 0};
    FIntPoint MousePosition{-1, -1};
    FIntRect WindowRect;
    FIntPoint ClientOrigin{0, 0};
    bool bHasMouseCapture = false;
    bool bHasFocus = false;
    bool bFullscreen = false;
    bool bUIHosted = true;
    bool bPlayInEditor = false;
    bool bHasWindow = false;
    bool bAltDown = false;
};

// FViewport: the surface a viewport client draws into and receives input from, as the client sees
// it. The hosting viewport of the UI layer keeps it up to date (size, mouse, focus, capture,
// window); the client only asks. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Math/IntPoint.h"
#include "GenericPlatform/WindowMode.h"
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

    // ---- Engine side (Engine/Viewport.cpp) ----
    // Width over height; 1 while either is 0.
    virtual float GetDesiredAspectRatio() const;
    // The engine's display gamma (2.2 when unset or without an engine).
    float GetDisplayGamma() const;
    // ViewRect narrowed, centred from 0, to AspectRatio (corrected by how the desired aspect ratio
    // differs from the actual one); unchanged when it is within 0.01 already. Never below 1 pixel.
    FIntRect CalculateViewExtents(float AspectRatio, const FIntRect& ViewRect) const;
    // "<W>x<H><suffix>" with the suffix "f", "wf", "w" or "wm" of Mode, none for an unknown mode.
    static FString ResolutionText(int32 Width, int32 Height, EWindowMode::Type Mode);
    // Sets "r.SetRes" to ResolutionText with the set-by-code priority (so a value typed at the
    // console stays); the scalability sink applies it.
    static void RequestResolutionChange(int32 Width, int32 Height, EWindowMode::Type Mode);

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

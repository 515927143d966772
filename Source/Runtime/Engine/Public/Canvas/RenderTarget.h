// FRenderTarget: the surface a canvas draws into, as the canvas sees it: its size, its display
// gamma and its colour texture. Viewports and render-target textures provide it. Not owned by
// the canvases that draw into it; it must outlive them.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

class FRHITexture2D;

class FRenderTarget {
public:
    virtual ~FRenderTarget() = default;
    // Pixels.
    virtual FIntPoint GetSizeXY() const = 0;
    virtual float GetDisplayGamma() const { return 2.2f; }
    // The colour target bound for drawing; null while it has no GPU texture.
    virtual FRHITexture2D* GetRenderTargetTexture() const { return nullptr; }
};

// The description of a native window that the UI fills in before it asks the platform
// application for the window; shared between the UI and the window, read by the platform layer.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

// How a window has per-window opacity: 1 means the whole window has one opacity.
namespace EWindowTransparency {
enum Type : int32 { None = 0, PerWindow = 1, PerPixel = 2 };
}

struct FGenericWindowDefinition {
    // Desktop pixels; truncated toward zero when used.
    float XPosition = 0.0f;
    float YPosition = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    int32 TransparencySupport = EWindowTransparency::None;
    // The system draws caption and border; otherwise the UI draws them itself.
    bool HasOSWindowBorder = false;
    bool ShowInTaskbar = true;
    bool IsTopmostWindow = false;
    bool AcceptsInput = true;
    bool ActivateWhenFirstShown = true;
    bool FocusWhenFirstShown = true;
    bool SupportsMinimize = true;
    bool SupportsMaximize = true;
    bool IsModalWindow = false;
    // An ordinary top-level window (also a drop target).
    bool IsRegularWindow = true;
    bool HasSizingFrame = true;
    // The window is resized often: the native window does not shrink with it, up to the
    // expected maximum (-1: none), and a region hides the rest.
    bool SizeWillChangeOften = false;
    int32 ExpectedMaxWidth = -1;
    int32 ExpectedMaxHeight = -1;
    FString Title;
    // 0 to 1.
    float Opacity = 1.0f;
    // Radius of the rounded corners of a borderless window; below 1 the corners are square.
    int32 CornerRadius = 0;
};

// The engine side of FViewport: aspect ratios, display gamma and resolution change requests.
#include "Engine/Viewport.h"

#include "Engine/Engine.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"

#include <algorithm>
#include <cmath>

namespace ViewportDetail {
// Halves go up, also below zero (floor of x + 0.5).
int32 RoundHalfUp(float Value) { return int32(std::floor(Value + 0.5f)); }
} // namespace ViewportDetail

// Gives 1 when either side is zero or negative.
float FViewport::GetDesiredAspectRatio() const {
    const FIntPoint Size = GetSizeXY();
    return Size.X > 0 && Size.Y > 0 ? float(Size.X) / float(Size.Y) : 1.0f;
}

float FViewport::GetDisplayGamma() const {
    if (!GEngine) return 2.2f;
    // A zero gamma counts as unset and is written back as 2.2, so later readers of the engine
    // value also see 2.2.
    if (GEngine->DisplayGamma == 0.0f) GEngine->DisplayGamma = 2.2f;
    return GEngine->DisplayGamma;
}

// Letterboxes or pillarboxes ViewRect to the adjusted ratio and centres the new span. Example: the
// rect (0,0)-(1920,1080) with an adjusted ratio of 2 is wider than 1.78. It gets a height of 960,
// with Min.Y = round(0.5*120) = 60 and Max.Y = 1020.
FIntRect FViewport::CalculateViewExtents(float AspectRatio, const FIntRect& ViewRect) const {
    using ViewportDetail::RoundHalfUp;
    const FIntPoint Size = GetSizeXY();
    // A viewport without a size has nothing to correct against.
    const float Actual = Size.X > 0 && Size.Y > 0 ? float(Size.X) / float(Size.Y) : GetDesiredAspectRatio();
    const float Adjusted = AspectRatio / (GetDesiredAspectRatio() / Actual);
    const int32 Width = ViewRect.Max.X - ViewRect.Min.X;
    const int32 Height = ViewRect.Max.Y - ViewRect.Min.Y;
    // A zero or negative height, or a ratio within 0.01 of the rect's own ratio, returns the rect
    // unchanged.
    if (Height <= 0 || std::fabs(Adjusted - float(Width) / float(Height)) <= 0.01f) return ViewRect;
    FIntRect Result = ViewRect;
    if (Adjusted > float(Width) / float(Height)) {
        // At least one pixel is kept in the shrunk direction.
        const int32 NewHeight = std::max(1, RoundHalfUp(float(Width) / Adjusted));
        Result.Min.Y = RoundHalfUp(0.5f * float(Height - NewHeight));
        Result.Max.Y = Result.Min.Y + NewHeight;
    } else {
        const int32 NewWidth = std::max(1, RoundHalfUp(Adjusted * float(Height)));
        Result.Min.X = RoundHalfUp(0.5f * float(Width - NewWidth));
        Result.Max.X = Result.Min.X + NewWidth;
    }
    return Result;
}

// Builds text such as "1280x720w" for windowed 1280x720. An unlisted mode gets no suffix.
FString FViewport::ResolutionText(int32 Width, int32 Height, EWindowMode::Type Mode) {
    const TCHAR* Suffix = u"";
    switch (Mode) {
    case EWindowMode::Fullscreen: Suffix = u"f"; break;
    case EWindowMode::WindowedFullscreen: Suffix = u"wf"; break;
    case EWindowMode::Windowed: Suffix = u"w"; break;
    case EWindowMode::WindowedMirror: Suffix = u"wm"; break;
    }
    return FString::Printf(u"%dx%d%s", Width, Height, Suffix);
}

// The request only sets r.SetRes with code priority. The scalability sink then parses that text
// and resizes the frame. Nothing happens if the variable is not registered.
void FViewport::RequestResolutionChange(int32 Width, int32 Height, EWindowMode::Type Mode) {
    if (IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes")) {
        Variable->Set(*ResolutionText(Width, Height, Mode), EConsoleSetBy::Code);
    }
}

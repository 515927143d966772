// IWidgetViewport: what a viewport widget hands its input to: the object behind the widget (the
// engine's scene viewport in a game). The widget holds it weakly and calls it on the game thread;
// the defaults leave every event unhandled.
#pragma once

#include "CoreTypes.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Math/IntPoint.h"

class IWidgetViewport {
public:
    virtual ~IWidgetViewport() = default;

    virtual FIntPoint GetViewportSize() const = 0;
    virtual void TickViewport(const FGeometry& AllottedGeometry, double InCurrentTime, float DeltaTime) {}
    virtual FVovirReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {}
    virtual void OnMouseLeave(const FPointerEvent& MouseEvent) {}
    virtual FVovirReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnFocusReceived(const FFocusEvent& InFocusEvent) { return FVovirReply::Unhandled(); }
    virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}
    // Called once the frame's pointer events have all been delivered.
    virtual void FinishPointerInput() {}
    // The window around the widget asks to close.
    virtual void NotifyViewportClosed() {}
};

// SWidget: the base of every widget: the input handlers the UI application routes events to. A
// handler answers with a reply; the default answers leave the event unhandled. Widgets are made
// shared (MakeShared) so that replies and the application can hold them weakly. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Templates/SharedPointer.h"

class SWidget : public TSharedFromThis<SWidget> {
public:
    virtual ~SWidget() = default;

    virtual FVovirReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual FVovirReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FVovirReply::Unhandled(); }
    virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {}
    virtual void OnMouseLeave(const FPointerEvent& MouseEvent) {}
    virtual void OnMouseCaptureLost() {}
    virtual FVovirReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) { return FVovirReply::Unhandled(); }
    virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}
    // The pointer events of this frame have all been delivered.
    virtual void OnFinishedPointerInput() {}
};

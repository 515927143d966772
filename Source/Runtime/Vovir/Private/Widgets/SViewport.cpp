/*
 * Forwards the input events routed to this viewport widget on to its IWidgetViewport. Each handler
 * first pins the weak ViewportInterface into a local shared pointer, then calls the matching
 * viewport method with the same geometry and event. When the viewport is gone, handlers that
 * return a reply answer Unhandled, so the application goes on as if no widget had taken the event,
 * and handlers without a reply do nothing.
 */
#include "Widgets/SViewport.h"

FVovirReply SViewport::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) {
    // The pinned pointer keeps the viewport alive for the whole call, even if its last owner lets
    // go of it while the key is being handled.
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnKeyDown(MyGeometry, InKeyEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnKeyUp(MyGeometry, InKeyEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnKeyChar(MyGeometry, InCharacterEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    // The viewport's reply is returned unchanged, so any capture, lock or focus request it carries
    // is acted on by the application.
    return Viewport ? Viewport->OnMouseButtonDown(MyGeometry, MouseEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnMouseButtonUp(MyGeometry, MouseEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnMouseButtonDoubleClick(MyGeometry, MouseEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnMouseMove(MyGeometry, MouseEvent) : FVovirReply::Unhandled();
}

FVovirReply SViewport::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnMouseWheel(MyGeometry, MouseEvent) : FVovirReply::Unhandled();
}

void SViewport::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {
    // Enter and leave have no reply to fall back on, so without a viewport they are simply
    // dropped.
    if (const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin()) Viewport->OnMouseEnter(MyGeometry, MouseEvent);
}

void SViewport::OnMouseLeave(const FPointerEvent& MouseEvent) {
    if (const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin()) Viewport->OnMouseLeave(MouseEvent);
}

// The geometry is not passed on: the viewport's focus handler takes only the event.
FVovirReply SViewport::OnFocusReceived(const FGeometry&, const FFocusEvent& InFocusEvent) {
    const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin();
    return Viewport ? Viewport->OnFocusReceived(InFocusEvent) : FVovirReply::Unhandled();
}

void SViewport::OnFocusLost(const FFocusEvent& InFocusEvent) {
    if (const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin()) Viewport->OnFocusLost(InFocusEvent);
}

void SViewport::OnFinishedPointerInput() {
    // The widget's end-of-frame hook maps to the viewport's differently named FinishPointerInput.
    if (const TSharedPtr<IWidgetViewport> Viewport = ViewportInterface.Pin()) Viewport->FinishPointerInput();
}

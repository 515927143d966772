// SViewport: the widget that shows a viewport (the game's view in a game window) and forwards its
// input to the viewport's IWidgetViewport, held weakly: once the viewport is gone the widget
// leaves every event unhandled. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Widgets/IWidgetViewport.h"
#include "Widgets/SWidget.h"

class SViewport : public SWidget {
public:
    void SetViewportInterface(const TSharedRef<IWidgetViewport>& InViewportInterface) { ViewportInterface = InViewportInterface; }
    TWeakPtr<IWidgetViewport> GetViewportInterface() const { return ViewportInterface; }

    FVovirReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
    FVovirReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
    FVovirReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
    FVovirReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FVovirReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseLeave(const FPointerEvent& MouseEvent) override;
    FVovirReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;
    void OnFocusLost(const FFocusEvent& InFocusEvent) override;
    void OnFinishedPointerInput() override;

private:
    TWeakPtr<IWidgetViewport> ViewportInterface;
};

// FGameViewportFrame: the frame the game is shown in: the game window of the platform layer when
// the run has a display, or no window at all in a headless run (the game still plays; nothing is
// shown). The game engine makes it with the game window and hands it to the game viewport client;
// the window's messages reach the client through the platform application. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Engine/Viewport.h"
#include "GenericPlatform/WindowMode.h"
#include "Templates/SharedPointer.h"

class FGenericWindow;

class FGameViewportFrame : public FViewport {
public:
    // Window may be null (headless).
    explicit FGameViewportFrame(const TSharedPtr<FGenericWindow>& InWindow) : Window(InWindow) {}

    // The game window; null in a headless run or once the platform layer has destroyed it.
    TSharedPtr<FGenericWindow> GetWindow() const { return Window.Pin(); }
    bool HasWindow() const { return Window.IsValid(); }

    // Gives the frame the system resolution: the window takes the mode first (a full-screen window
    // is sized by its display), then a windowed window keeps its place and takes the client size
    // Width x Height. A headless frame only records the values. Sizes below 1 keep the old size.
    void ResizeFrame(int32 Width, int32 Height, EWindowMode::Type Mode);

    int32 GetSizeX() const { return SizeX; }
    int32 GetSizeY() const { return SizeY; }
    EWindowMode::Type GetWindowMode() const { return WindowMode; }

private:
    TWeakPtr<FGenericWindow> Window;
    int32 SizeX = 0;
    int32 SizeY = 0;
    EWindowMode::Type WindowMode = EWindowMode::Windowed;
};

/*
 * Draws one frame of the game viewport: the local players' 3D views, black fill around them, each
 * player's HUD, then overlays such as safe frames, transition text and the console. Draw builds
 * one rectangle per local player from ComputeProjection and passes the list to RenderScene. It
 * then reuses two cached UCanvas objects. CanvasObject is re-initialised to each player's view
 * size while SceneCanvas is translated to that view's corner. DebugCanvasObject covers the whole
 * viewport for PostRender and the console.
 */
#include "Engine/GameViewportClient.h"

#include "Actors/PlayerController.h"
#include "Canvas/Canvas.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/CanvasObject.h"
#include "Canvas/CanvasTextItem.h"
#include "Canvas/RenderTarget.h"
#include "Containers/Map.h"
#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "HAL/ConsoleManager.h"
#include "Math/Matrix.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
// Borders wider than this would eat into the picture rather than hide edge artefacts.
constexpr int32 MaxBlackBorder = 10;

// Reads r.BlackBorders on every call and clamps it to 0..10, so a missing variable or a negative
// value gives no border and 25 gives 10.
int32 BlackBorderPixels() {
    const IConsoleVariable* const Borders = FConsoleManager::Get().FindConsoleVariable(u"r.BlackBorders");
    return FMath::Clamp(Borders ? Borders->GetInt() : 0, 0, MaxBlackBorder);
}

void DrawBlackTile(FCanvas& Canvas, float X, float Y, float SizeX, float SizeY) {
    Canvas.DrawTile(X, Y, SizeX, SizeY, 0.0f, 0.0f, 1.0f, 1.0f, FLinearColor(0, 0, 0, 1), nullptr, false);
}

int32 RectWidth(const FIntRect& Rect) { return Rect.Max.X - Rect.Min.X; }
int32 RectHeight(const FIntRect& Rect) { return Rect.Max.Y - Rect.Min.Y; }

// Identity axes with (X, Y, 0) as the translation row, moving later canvas drawing by X and Y
// pixels.
FMatrix TranslationMatrix(float X, float Y) {
    return FMatrix(FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(X, Y, 0));
}
} // namespace

// A static cache keyed by name. The first call for a name finds the object in the transient
// package, or creates it and adds it to the root set so garbage collection keeps it; later calls
// return the cached pointer without searching.
UCanvas* UGameViewportClient::CanvasObjectNamed(FName Name) {
    static TMap<FName, UCanvas*> Cache;
    if (UCanvas** const Found = Cache.Find(Name)) return *Found;
    UCanvas* Canvas = static_cast<UCanvas*>(StaticFindObject(UCanvas::StaticClass(), GetTransientPackageObject(), *Name.ToString()));
    if (!Canvas) {
        Canvas = NewNamedObject<UCanvas>(GetTransientPackageObject(), Name);
        Canvas->AddToRoot();
    }
    Cache.Add(Name, Canvas);
    return Canvas;
}

void UGameViewportClient::Draw(FViewport* InViewport, FCanvas* SceneCanvas, FCanvas* DebugCanvas) {
    if (!InViewport || !SceneCanvas) return;
    UWorld* const World = GetWorld();
    const FIntPoint Size = InViewport->GetSizeXY();

    // Both objects persist across frames; their DrawContext is reassigned here each frame to the
    // canvases passed in.
    UCanvas* const CanvasObject = CanvasObjectNamed(FName(u"CanvasObject"));
    CanvasObject->DrawContext = SceneCanvas;
    UCanvas* const DebugCanvasObject = CanvasObjectNamed(FName(u"DebugCanvasObject"));
    // Without a debug canvas the overlays share the scene canvas.
    FCanvas* const OverlayCanvas = DebugCanvas ? DebugCanvas : SceneCanvas;
    DebugCanvasObject->DrawContext = OverlayCanvas;
    // DebugCanvasObject spans the full viewport, while CanvasObject is sized per view in the HUD
    // loop.
    DebugCanvasObject->Init(Size.X, Size.Y, nullptr);

    // One view per local player that has a share of the screen and a controller.
    TArray<FPlayerView> Views;
    for (ULocalPlayer* Player : GetLocalPlayers()) {
        FLocalPlayerProjection Projection;
        // Null players and players whose projection fails get no view, and so no scene and no HUD.
        if (!Player || !Player->ComputeProjection(InViewport, eSSP_FULL, Projection)) continue;
        // A player the layout left no room for has no view.
        if (RectWidth(Projection.ViewRect) <= 0 || RectHeight(Projection.ViewRect) <= 0) continue;
        Views.Add({Player, Projection.ViewRect, Projection.ViewOrigin});
    }
    // Level streaming is updated before rendering, even when there are no views.
    if (World) World->UpdateLevelStreaming();
    if (!bSuppressWorldRendering && Views.Num()) RenderScene(*SceneCanvas, Views);

    // Black out what no view covers: only the margins when the views tile their bounding box.
    FIntRect Box(Size.X, Size.Y, 0, 0);
    int64 ViewArea = 0;
    for (const FPlayerView& View : Views) {
        Box.Min.X = FMath::Min(Box.Min.X, View.ViewRect.Min.X);
        Box.Min.Y = FMath::Min(Box.Min.Y, View.ViewRect.Min.Y);
        Box.Max.X = FMath::Max(Box.Max.X, View.ViewRect.Max.X);
        Box.Max.Y = FMath::Max(Box.Max.Y, View.ViewRect.Max.Y);
        // Summed in 64 bits so the per-view products and their total cannot overflow int32.
        ViewArea += int64(RectWidth(View.ViewRect)) * RectHeight(View.ViewRect);
    }
    const int32 Border = BlackBorderPixels();
    // With exactly one view, the box shrinks by Border on each side and the area is made to match
    // it, so the margin test below passes. For example, a 1280x720 view with Border 4 gives a box
    // from (4,4) to (1276,716).
    if (Views.Num() == 1 && Border > 0) {
        Box = FIntRect(Box.Min.X + Border, Box.Min.Y + Border, Box.Max.X - Border, Box.Max.Y - Border);
        ViewArea = int64(RectWidth(Box)) * RectHeight(Box);
    }
    // Equal areas are how tiling is detected: two side-by-side 640x720 views in a 1280x720
    // viewport sum to 921600, the box's own area, so the four margin tiles are drawn, here each of
    // zero size.
    if (Views.Num() && ViewArea == int64(RectWidth(Box)) * RectHeight(Box) && !bSuppressWorldRendering) {
        DrawBlackTile(*SceneCanvas, 0, 0, float(Box.Min.X), float(Size.Y));
        DrawBlackTile(*SceneCanvas, float(Box.Max.X), 0, float(Size.X - Box.Max.X), float(Size.Y));
        DrawBlackTile(*SceneCanvas, 0, 0, float(Size.X), float(Box.Min.Y));
        DrawBlackTile(*SceneCanvas, 0, float(Box.Max.Y), float(Size.X), float(Size.Y - Box.Max.Y));
    } else {
        DrawBlackTile(*SceneCanvas, 0, 0, float(Size.X), float(Size.Y));
    }

    // Each HUD draws in its player's view, through a canvas origin moved to the view's corner.
    if (World) {
        // Visits the world's player controllers and keeps those owned by a local player with a
        // view; if several views share a controller, the last one wins.
        for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
            auto* const Controller = static_cast<APlayerController*>(*It);
            const FPlayerView* View = nullptr;
            for (const FPlayerView& Candidate : Views) {
                if (Candidate.Player->PlayerController == Controller) View = &Candidate;
            }
            if (!View) continue;
            CanvasObject->Init(RectWidth(View->ViewRect), RectHeight(View->ViewRect), nullptr);
            const FMatrix Origin = TranslationMatrix(float(View->ViewRect.Min.X), float(View->ViewRect.Min.Y));
            // Pushed and popped once per controller, so one view's offset never carries into the
            // next.
            SceneCanvas->PushTransformOnBase(Origin);
            DrawPlayerHUD(*Controller, *CanvasObject, *DebugCanvasObject);
            // Both DrawContext pointers are reset after each HUD, so the next HUD starts on the
            // scene and overlay canvases.
            CanvasObject->DrawContext = SceneCanvas;
            DebugCanvasObject->DrawContext = OverlayCanvas;
            SceneCanvas->PopTransform();
        }
    }

    // Overlays follow all HUDs on the full-viewport debug canvas, and the console is drawn last.
    PostRender(DebugCanvasObject);
    if (ViewportConsole) DrawConsole(*DebugCanvasObject);
}

void UGameViewportClient::PostRender(UCanvas* Canvas) {
    if (bDrawSafeFrames) DrawTitleSafeArea(Canvas);
    DrawTransition(Canvas);
}

void UGameViewportClient::DrawTitleSafeArea(UCanvas* Canvas) {
    Canvas->SetDrawColor(255, 0, 0, 255);
    // Each frame is centred. With FractionX 0.9 and ClipX 1000, the box starts at x 50 and is 900
    // wide; the max frame is red and the recommended frame yellow.
    auto DrawFrame = [Canvas](float FractionX, float FractionY, const FLinearColor& Color) {
        FCanvasBoxItem Box(FVector2D((1.0f - FractionX) * Canvas->ClipX * 0.5f, (1.0f - FractionY) * Canvas->ClipY * 0.5f),
                           FVector2D(Canvas->ClipX * FractionX, Canvas->ClipY * FractionY));
        Box.SetColor(Color);
        Canvas->DrawItem(Box);
    };
    DrawFrame(SafeFrameMaxFractionX, SafeFrameMaxFractionY, FLinearColor(1, 0, 0, 1));
    DrawFrame(SafeFrameRecommendedFractionX, SafeFrameRecommendedFractionY, FLinearColor(1, 1, 0, 1));
}

void UGameViewportClient::DrawTransition(UCanvas* Canvas) {
    // Nothing is drawn when transition text is hidden or there is no engine; transition types not
    // listed below draw nothing.
    if (bHideTransitionText || !GEngine) return;
    switch (GEngine->TransitionType) {
    case TT_Paused: DrawTransitionMessage(Canvas, u"PAUSED"); break;
    case TT_Loading: DrawTransitionMessage(Canvas, u"LOADING"); break;
    case TT_Saving: DrawTransitionMessage(Canvas, u"SAVING"); break;
    case TT_Connecting: DrawTransitionMessage(Canvas, u"CONNECTING"); break;
    case TT_Precaching: DrawTransitionMessage(Canvas, u"PRECACHING"); break;
    case TT_WaitingToConnect: DrawTransitionMessage(Canvas, u"Waiting to connect..."); break;
    default: break;
    }
}

void UGameViewportClient::DrawTransitionMessage(UCanvas* Canvas, const FString& Message) {
    // Without TransitionFont the message cannot be measured, so nothing is drawn.
    if (!TransitionFont) return;
    float Width = 0.0f, Height = 0.0f;
    Canvas->StrLen(TransitionFont, Message, Width, Height);
    // Centred horizontally, with its vertical middle at 66% of the clip height. For example, ClipX
    // 800 and a 100-wide message give x 350.
    FCanvasTextItem Text(FVector2D((Canvas->ClipX - Width) * 0.5f, Canvas->ClipY * 0.66f - Height * 0.5f), Message, TransitionFont,
                         FLinearColor(0, 0, 1, 1));
    Text.ShadowColor = FLinearColor(0, 0, 0, 1);
    Text.ShadowOffset = FVector2D(1, 1);
    Canvas->DrawItem(Text);
}

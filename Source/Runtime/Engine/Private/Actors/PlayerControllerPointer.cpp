/*
 * Maps between the player's screen and the world, and turns mouse and touch positions into events
 * on components. The view comes from the local player's projection over its viewport.
 * DeprojectThroughView turns a pixel into normalized coordinates and unprojects two depths to
 * build a ray, and ProjectWorldLocationToScreen does the reverse. Hit queries trace along that ray
 * out to HitResultTraceDistance. DispatchClick and DispatchTouch raise click and touch events on
 * the hit component, while UpdateCursorAndTouchOver, run from the input frame, keeps
 * HoveredPrimitive and the per-finger TouchedPrimitives in step and switches over-states when the
 * component under the cursor or a finger changes.
 */
#include "Actors/PlayerController.h"

#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "Input/PlayerInput.h"
#include "Math/Matrix.h"
#include "World/World.h"

namespace {

// Every cursor and finger trace carries this tag, so traces can be told apart in debugging.
const FName& ClickableTraceTag() {
    // The name is built once, on first use.
    static const FName Tag(u"ClickableTrace");
    return Tag;
}

// Clip-space depths of two points on the ray under a screen point: the near plane (1 with the
// reversed depth the projection uses) and one further in, to take the direction from.
constexpr float NearPlaneDepth = 1.0f;
constexpr float FartherDepth = 0.01f;

// The viewport the controller's local player is shown in, or null.
const FViewport* PlayerViewport(const ULocalPlayer* LocalPlayer) {
    if (!LocalPlayer || !LocalPlayer->ViewportClient) return nullptr;
    return LocalPlayer->ViewportClient->GetViewport();
}

// The view the player sees this frame, in viewport pixels; false without one.
bool ComputePlayerView(const APlayerController& Controller, FLocalPlayerProjection& OutView) {
    ULocalPlayer* LocalPlayer = Controller.GetLocalPlayer();
    const FViewport* Viewport = PlayerViewport(LocalPlayer);
    // An empty view rectangle gives false, which keeps the normalized-coordinate math below from
    // dividing by zero.
    if (!Viewport || !LocalPlayer->ComputeProjection(Viewport, eSSP_FULL, OutView)) return false;
    const FIntRect& Rect = OutView.ConstrainedViewRect;
    return Rect.Max.X > Rect.Min.X && Rect.Max.Y > Rect.Min.Y;
}

FVector UnprojectClipPoint(const FMatrix& InverseViewProjection, float NdcX, float NdcY, float Depth) {
    const FVector4 Point = InverseViewProjection.TransformFVector4(FVector4(NdcX, NdcY, Depth, 1.0f));
    // Dividing by W undoes the perspective divide and yields a point in view-relative space.
    return FVector(Point.X / Point.W, Point.Y / Point.W, Point.Z / Point.W);
}

void DeprojectThroughView(const FLocalPlayerProjection& View, const FVector2D& ScreenPoint, FVector& OutOrigin, FVector& OutDirection) {
    const FIntRect& Rect = View.ConstrainedViewRect;
    // Pixels map to -1..1 with Y flipped. For example, in a 1920x1080 rectangle at the origin,
    // (960, 0) gives NdcX 0 and NdcY 1, the top center.
    const float NdcX = (ScreenPoint.X - float(Rect.Min.X)) / float(Rect.Max.X - Rect.Min.X) * 2.0f - 1.0f;
    const float NdcY = 1.0f - (ScreenPoint.Y - float(Rect.Min.Y)) / float(Rect.Max.Y - Rect.Min.Y) * 2.0f;
    // The rotation and projection only: the view origin is added back afterwards, which keeps
    // precision far from the world's origin.
    const FMatrix InverseViewProjection = (View.ViewRotationMatrix * View.ProjectionMatrix).Inverse();
    const FVector Near = UnprojectClipPoint(InverseViewProjection, NdcX, NdcY, NearPlaneDepth);
    const FVector Farther = UnprojectClipPoint(InverseViewProjection, NdcX, NdcY, FartherDepth);
    OutOrigin = View.ViewOrigin + Near;
    // The direction points from the near-plane point deeper into the scene, and the ray starts on
    // the near plane, not at the eye.
    OutDirection = (Farther - Near).SafeNormal();
}

// The HUD's input-consuming hit boxes come with the HUD actor; until then no screen point is
// taken by the HUD and every click and touch reaches the world.
bool HUDTakesScreenPoint(const APlayerController&, const FVector2D&, EInputEvent) { return false; }

// The hit's component as a primitive, or null when there is none.
UPrimitiveComponent* HitPrimitive(const FHitResult& Hit) { return Hit.GetComponent<UPrimitiveComponent>(); }

} // namespace

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const {
    const FViewport* Viewport = PlayerViewport(GetLocalPlayer());
    // The viewport reports a negative position while the mouse is outside it.
    if (!Viewport || Viewport->GetMouseX() < 0 || Viewport->GetMouseY() < 0) return false;
    LocationX = float(Viewport->GetMouseX());
    LocationY = float(Viewport->GetMouseY());
    return true;
}

void APlayerController::GetViewportSize(int32& SizeX, int32& SizeY) const {
    // Both sizes stay 0 when there is no viewport.
    SizeX = 0;
    SizeY = 0;
    if (const FViewport* Viewport = PlayerViewport(GetLocalPlayer())) {
        SizeX = Viewport->GetSizeXY().X;
        SizeY = Viewport->GetSizeXY().Y;
    }
}

bool APlayerController::DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const {
    FLocalPlayerProjection View;
    if (!ComputePlayerView(*this, View)) return false;
    DeprojectThroughView(View, FVector2D(ScreenX, ScreenY), WorldLocation, WorldDirection);
    return true;
}

bool APlayerController::DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const {
    float MouseX = 0.0f;
    float MouseY = 0.0f;
    // Fails when the mouse is outside the viewport or there is no usable view.
    return GetMousePosition(MouseX, MouseY) && DeprojectScreenPositionToWorld(MouseX, MouseY, WorldLocation, WorldDirection);
}

bool APlayerController::ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation) const {
    FLocalPlayerProjection View;
    if (!ComputePlayerView(*this, View)) return false;
    // The location is taken relative to the view origin, matching the origin-free matrix used in
    // DeprojectThroughView.
    const FVector4 Clip = (View.ViewRotationMatrix * View.ProjectionMatrix).TransformFVector4(FVector4(WorldLocation - View.ViewOrigin, 1.0f));
    // A non-positive W means the point is at or behind the eye plane and has no screen position.
    if (Clip.W <= 0.0f) return false;
    const FIntRect& Rect = View.ConstrainedViewRect;
    const float NdcX = Clip.X / Clip.W;
    const float NdcY = Clip.Y / Clip.W;
    // This is the inverse of the mapping in DeprojectThroughView: NdcX 0 in a 1920-wide rectangle
    // gives X 960.
    ScreenLocation.X = float(Rect.Min.X) + (NdcX + 1.0f) * 0.5f * float(Rect.Max.X - Rect.Min.X);
    ScreenLocation.Y = float(Rect.Min.Y) + (1.0f - NdcY) * 0.5f * float(Rect.Max.Y - Rect.Min.Y);
    return true;
}

bool APlayerController::HitAtScreenByChannel(const FVector2D& ScreenPosition, ECollisionChannel Channel, bool bTraceComplex,
                                             FHitResult& HitResult) const {
    if (HUDTakesScreenPoint(*this, ScreenPosition, IE_Pressed)) return false;
    const UWorld* World = GetWorld();
    FVector Origin;
    FVector Direction;
    if (!World || !DeprojectScreenPositionToWorld(ScreenPosition.X, ScreenPosition.Y, Origin, Direction)) return false;
    // The trace runs from the near-plane origin out to HitResultTraceDistance along the ray, and
    // carries the clickable-trace tag.
    return World->LineTraceSingle(HitResult, Origin, Origin + Direction * HitResultTraceDistance, Channel,
                                  FTraceQueryParams(ClickableTraceTag(), bTraceComplex), FTraceResponseParams::Default());
}

bool APlayerController::HitAtScreenForObjects(const FVector2D& ScreenPosition, const TArray<ECollisionChannel>& ObjectTypes,
                                              bool bTraceComplex, FHitResult& HitResult) const {
    if (HUDTakesScreenPoint(*this, ScreenPosition, IE_Pressed)) return false;
    const UWorld* World = GetWorld();
    FVector Origin;
    FVector Direction;
    if (!World || !DeprojectScreenPositionToWorld(ScreenPosition.X, ScreenPosition.Y, Origin, Direction)) return false;
    FTraceObjectParams Objects;
    // Each listed channel is queried as an object type.
    for (ECollisionChannel Channel : ObjectTypes) Objects.AddObjectTypesToQuery(Channel);
    return World->LineTraceSingleForObjects(HitResult, Origin, Origin + Direction * HitResultTraceDistance,
                                            FTraceQueryParams(ClickableTraceTag(), bTraceComplex), Objects);
}

bool APlayerController::GetHitResultUnderCursor(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const {
    FVector2D Mouse;
    const bool bHit = GetMousePosition(Mouse.X, Mouse.Y) && HitAtScreenByChannel(Mouse, TraceChannel, bTraceComplex, HitResult);
    // On a miss the result is reset, so callers never read a stale hit.
    if (!bHit) HitResult = FHitResult();
    return bHit;
}

bool APlayerController::GetHitResultUnderCursorForObjects(const TArray<ECollisionChannel>& ObjectTypes, bool bTraceComplex,
                                                          FHitResult& HitResult) const {
    FVector2D Mouse;
    const bool bHit = GetMousePosition(Mouse.X, Mouse.Y) && HitAtScreenForObjects(Mouse, ObjectTypes, bTraceComplex, HitResult);
    if (!bHit) HitResult = FHitResult();
    return bHit;
}

bool APlayerController::GetHitResultUnderFinger(ETouchIndex::Type FingerIndex, ECollisionChannel TraceChannel, bool bTraceComplex,
                                                FHitResult& HitResult) const {
    bool bHit = false;
    // Only fingers 0 to 10 that are currently down, meaning Z is non-zero, are traced.
    if (PlayerInput && uint32(FingerIndex) < 11u) {
        const FVector& Touch = PlayerInput->Touches[FingerIndex];
        if (Touch.Z != 0.0f) bHit = HitAtScreenByChannel(FVector2D(Touch.X, Touch.Y), TraceChannel, bTraceComplex, HitResult);
    }
    if (!bHit) HitResult = FHitResult();
    return bHit;
}

bool APlayerController::DispatchClick(const FKey& Key, EInputEvent EventType) {
    FVector2D Mouse;
    // Once click events are on, the key is the left mouse button and the cursor is in the
    // viewport, the method returns true even if nothing was clicked, which makes InputKey report
    // the key as taken.
    if (!bEnableClickEvents || Key != EKeys::LeftMouseButton || !GetMousePosition(Mouse.X, Mouse.Y)) return false;
    UPrimitiveComponent* Clicked = nullptr;
    if (bEnableMouseOverEvents) {
        // With mouse-over events on, the click uses the component hovered at the last update
        // instead of tracing again.
        Clicked = static_cast<UPrimitiveComponent*>(HoveredPrimitive.Get());
    } else {
        FHitResult Hit;
        if (HitAtScreenByChannel(Mouse, ECollisionChannel(CurrentClickTraceChannel), true, Hit)) Clicked = HitPrimitive(Hit);
    }
    if (Clicked && !HUDTakesScreenPoint(*this, Mouse, EventType)) {
        // A double click raises Clicked just as a press does; other event types raise nothing.
        if (EventType == IE_Pressed || EventType == IE_DoubleClick) {
            Clicked->RaiseClicked();
        } else if (EventType == IE_Released) {
            Clicked->RaiseReleased();
        }
    }
    return true;
}

void APlayerController::DispatchTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation) {
    // Only finger handles 0 to 10 are tracked.
    if ((!bEnableTouchEvents && !bEnableTouchOverEvents) || Handle >= 11u) return;
    const uint8 Finger = uint8(Handle);
    FHitResult Hit;
    UPrimitiveComponent* New = HitAtScreenByChannel(TouchLocation, ECollisionChannel(CurrentClickTraceChannel), true, Hit) ? HitPrimitive(Hit) : nullptr;
    UPrimitiveComponent* Previous = static_cast<UPrimitiveComponent*>(TouchedPrimitives[Finger].Get());
    // The HUD gets a chance only on begin and end; moved touches are not handled here, since
    // over-states for moving fingers come from UpdateCursorAndTouchOver.
    if ((Type == ETouchType::Began || Type == ETouchType::Ended) &&
        HUDTakesScreenPoint(*this, TouchLocation, Type == ETouchType::Began ? IE_Pressed : IE_Released)) {
        New = nullptr;
    }
    if (Type == ETouchType::Began) {
        if (bEnableTouchEvents && New) New->RaiseTouchBegin(Finger);
        if (bEnableTouchOverEvents) {
            UPrimitiveComponent::SwitchTouchOver(Finger, Previous, New);
            TouchedPrimitives[Finger] = New;
        }
    } else if (Type == ETouchType::Ended) {
        if (bEnableTouchEvents && New) New->RaiseTouchEnd(Finger);
        if (bEnableTouchOverEvents) {
            // When a finger ends over a different component than the one it was over, that earlier
            // component is switched off first. The component under the finger is then switched off
            // too, and the finger's slot is cleared.
            if (Previous && Previous != New) UPrimitiveComponent::SwitchTouchOver(Finger, Previous, New);
            UPrimitiveComponent::SwitchTouchOver(Finger, New, nullptr);
            TouchedPrimitives[Finger] = nullptr;
        }
    }
}

void APlayerController::UpdateCursorAndTouchOver() {
    const ECollisionChannel Channel = ECollisionChannel(CurrentClickTraceChannel);
    if (bEnableMouseOverEvents) {
        FHitResult Hit;
        UPrimitiveComponent* New = GetHitResultUnderCursor(Channel, true, Hit) ? HitPrimitive(Hit) : nullptr;
        // The cursor's over-state moves from the last hovered component to the one under the
        // cursor now, which may be null.
        UPrimitiveComponent::SwitchCursorOver(static_cast<UPrimitiveComponent*>(HoveredPrimitive.Get()), New);
        HoveredPrimitive = New;
    }
    if (bEnableTouchOverEvents) {
        // All 11 fingers are checked every frame. A finger that is not down gives no hit, so its
        // over-state switches to null and its slot is cleared.
        for (uint8 Finger = 0; Finger < 11; ++Finger) {
            FHitResult Hit;
            UPrimitiveComponent* New = GetHitResultUnderFinger(ETouchIndex::Type(Finger), Channel, true, Hit) ? HitPrimitive(Hit) : nullptr;
            UPrimitiveComponent::SwitchTouchOver(Finger, static_cast<UPrimitiveComponent*>(TouchedPrimitives[Finger].Get()), New);
            TouchedPrimitives[Finger] = New;
        }
    }
}

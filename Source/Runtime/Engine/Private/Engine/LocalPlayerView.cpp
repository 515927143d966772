// The view a local player sees each frame, and the register of locked debug views.
#include "Engine/LocalPlayer.h"

#include "Actors/Controller.h"
#include "Camera/CameraTypes.h"
#include "Camera/PlayerCameraManager.h"
#include "Containers/Map.h"
#include "Engine/Viewport.h"
#include "HAL/PlatformMisc.h"
#include "Math/MathUtility.h"
#include "Misc/CString.h"
#include "UObject/UObjectArray.h"

#include <cmath>

// The near clipping plane ("r.SetNearClipPlane"); the far plane lies at infinity (depth runs from
// 1 at the near plane down to 0 far away, which keeps precision where distances are large).
extern float GNearClippingPlane;

namespace {


// A saved camera place: six numbers plus a field of view, which stays at 90 unless it is taken
// from the player's camera.
struct FStoredView {
    FVector Location = FVector::ZeroVector;
    float FOV = 90.0f;
    FRotator Rotation;
};

// A default entry, with bLocked false, stands for a player without a lock.
struct FLockedViewEntry {
    FStoredView View;
    bool bLocked = false;
};

// Process-wide register of per-player view locks and of named views. Locks are keyed by the
// player's address. The registry listens for object deletion only while it holds at least one
// lock.
class FLockedViewRegistry final : public FUObjectArray::FUObjectDeleteListener {
public:
    static FLockedViewRegistry& Get() {
        static FLockedViewRegistry Registry;
        return Registry;
    }
    // Removing the listener keeps the global object array from holding a pointer to the destroyed
    // registry.
    ~FLockedViewRegistry() override { StopListening(); }

    // Keeps the last player's entry in a one-slot cache, so repeated calls for the same player, as
    // each frame makes, skip the map. The returned reference is the cache itself and changes with
    // the next call for another player.
    const FLockedViewEntry& Lookup(const void* Player) {
        if (Player != CachedPlayer) {
            const FLockedViewEntry* Found = PlayerLocks.Find(Player);
            CachedPlayer = Player;
            CachedEntry = Found ? *Found : FLockedViewEntry();
        }
        return CachedEntry;
    }

    // Locking a player that is already locked replaces its view; the cache is updated so the next
    // Lookup sees the new lock without a map search.
    void Lock(const ULocalPlayer* Player, const FStoredView& View) {
        if (PlayerLocks.Num() == 0) StartListening();
        FLockedViewEntry Entry{View, true};
        PlayerLocks.Add(Player, Entry);
        CachedPlayer = Player;
        CachedEntry = Entry;
    }

    // The cache is set to an unlocked entry rather than emptied, so a following Lookup for the
    // same player still skips the map. Listening stops once the last lock goes.
    void Unlock(const void* Player) {
        CachedPlayer = Player;
        CachedEntry = FLockedViewEntry();
        PlayerLocks.Remove(Player);
        if (PlayerLocks.Num() == 0) StopListening();
    }

    // A deleted player takes its lock with it, so a new object at the same address starts free.
    void OnObjectDeleted(const UObjectBase* Object, int32) override {
        // The check keeps deletions of unrelated objects from touching the cache or the listener.
        if (PlayerLocks.Find(Object)) Unlock(Object);
    }

    // Named views outlive locks and deleted players; this code only adds or replaces them.
    TMap<FName, FStoredView> NamedViews;

private:
    // bListening keeps the registry from being added twice to the global delete listeners, or
    // removed when it is not among them.
    void StartListening() {
        if (!bListening) GUObjectArray.AddDeleteListener(this);
        bListening = true;
    }
    void StopListening() {
        if (bListening) GUObjectArray.RemoveDeleteListener(this);
        bListening = false;
    }

    TMap<const void*, FLockedViewEntry> PlayerLocks;
    const void* CachedPlayer = nullptr;
    FLockedViewEntry CachedEntry;
    bool bListening = false;
};

// Where the player looks now, as a mono view without a lock.
FStoredView CurrentViewOf(const ULocalPlayer* Player) {
    // With no controller the view stays at the zero location with a 90-degree FOV.
    FStoredView View;
    if (const AController* Controller = Player->GetController()) {
        if (const APlayerCameraManager* Camera = Controller->GetViewCameraManager()) View.FOV = Camera->GetFOVAngle();
        Controller->GetPlayerViewPoint(View.Location, View.Rotation);
    }
    return View;
}

// Writes location, then pitch, yaw and roll. The FOV is left out, so a view read back from these
// numbers gets 90 degrees.
FString ViewNumbers(const FStoredView& View) {
    return FString::Printf(u"%f %f %f %f %f %f", View.Location.X, View.Location.Y, View.Location.Z, View.Rotation.Pitch,
                           View.Rotation.Yaw, View.Rotation.Roll);
}

// Reads six arguments starting at First, in the order ViewNumbers writes them; the caller must
// supply at least First + 6 entries.
FStoredView ViewFromNumbers(const TArray<FString>& Args, int32 First) {
    FStoredView View;
    View.Location = FVector(FCString::Atof(*Args[First]), FCString::Atof(*Args[First + 1]), FCString::Atof(*Args[First + 2]));
    View.Rotation = FRotator(FCString::Atof(*Args[First + 3]), FCString::Atof(*Args[First + 4]), FCString::Atof(*Args[First + 5]));
    return View;
}

// The largest centred rectangle of Rect with AspectRatio (width / height).
FIntRect ConstrainToAspectRatio(const FIntRect& Rect, float AspectRatio) {
    const int32 Width = Rect.Max.X - Rect.Min.X;
    const int32 Height = Rect.Max.Y - Rect.Min.Y;
    // A NaN or non-positive ratio, or an empty height, returns Rect unchanged. Example: 1920x1080
    // at 4:3 is wider than wanted, so the width becomes 1440 and the result is (240, 0, 1680,
    // 1080).
    if (!(AspectRatio > 0.0f) || Height <= 0) return Rect;
    const float RectRatio = float(Width) / float(Height);
    if (RectRatio > AspectRatio) {
        const int32 NewWidth = int32(float(Height) * AspectRatio);
        const int32 X = Rect.Min.X + (Width - NewWidth) / 2;
        return FIntRect(X, Rect.Min.Y, X + NewWidth, Rect.Max.Y);
    }
    const int32 NewHeight = int32(float(Width) / AspectRatio);
    const int32 Y = Rect.Min.Y + (Height - NewHeight) / 2;
    return FIntRect(Rect.Min.X, Y, Rect.Max.X, Y + NewHeight);
}

// Orthographic views map the near plane to depth 1 and the far plane to 0, matching the reversed
// depth of perspective views. Perspective views keep the horizontal field of view for
// MaintainXFOV, or for MajorAxisFOV when the view is wider than tall; otherwise they keep the
// vertical one.
FMatrix ProjectionFor(const FMinimalViewInfo& View, EAspectRatioAxisConstraint Constraint, float Width, float Height) {
    FMatrix Projection;
    const float ViewRatio = Width / Height;
    if (View.ProjectionMode == ECameraProjection_Orthographic) {
        const float HalfWidth = View.OrthoWidth * 0.5f;
        const float HalfHeight = HalfWidth / ViewRatio;
        const float Depth = View.OrthoFarClipPlane - View.OrthoNearClipPlane;
        Projection.M[0][0] = 1.0f / HalfWidth;
        Projection.M[1][1] = 1.0f / HalfHeight;
        // With no positive depth range, every point gets depth 1.
        Projection.M[2][2] = Depth > 0.0f ? -1.0f / Depth : 0.0f;
        Projection.M[3][2] = Depth > 0.0f ? View.OrthoFarClipPlane / Depth : 1.0f;
        Projection.M[3][3] = 1.0f;
        return Projection;
    }
    // Half the FOV in radians; the 0.001-degree floor keeps the tangent from being zero.
    const float TanHalfX = std::tan(FMath::Max(0.001f, View.FOV) * (PI / 360.0f));
    bool bKeepX = Constraint == AspectRatio_MaintainXFOV;
    if (Constraint == AspectRatio_MajorAxisFOV) bKeepX = Width > Height;
    // The camera's horizontal field of view holds for its own aspect ratio; keeping the vertical
    // one instead widens or narrows the horizontal to the view's shape.
    const float CameraRatio = View.bConstrainAspectRatio || !(View.AspectRatio > 0.0f) ? ViewRatio : View.AspectRatio;
    float XScale = 1.0f / TanHalfX;
    float YScale = XScale * ViewRatio;
    // Example: FOV 90 on a 4:3 view with a 16:9 camera gives YScale = 1.778 and XScale = 1.778 /
    // 1.333 = 1.333, a horizontal field of about 74 degrees instead of 90.
    if (!bKeepX) {
        YScale = CameraRatio / TanHalfX;
        XScale = YScale / ViewRatio;
    }
    Projection.M[0][0] = XScale;
    Projection.M[1][1] = YScale;
    // M[2][3] carries view depth into w and M[3][2] puts the near-plane distance in z, which gives
    // the reversed, infinite-far depth described at GNearClippingPlane.
    Projection.M[2][3] = 1.0f;
    Projection.M[3][2] = GNearClippingPlane;
    return Projection;
}

} // namespace

// ---- Locked views ----

bool LockedViews::Find(const ULocalPlayer* Player, FVector& OutLocation, FRotator& OutRotation, float& OutFOV) {
    // Returns false and leaves the outputs untouched when the player has no lock.
    const FLockedViewEntry& Entry = FLockedViewRegistry::Get().Lookup(Player);
    if (!Entry.bLocked) return false;
    OutLocation = Entry.View.Location;
    OutRotation = Entry.View.Rotation;
    OutFOV = Entry.View.FOV;
    return true;
}

void LockedViews::UnlockPlayer(const ULocalPlayer* Player) { FLockedViewRegistry::Get().Unlock(Player); }

// Arguments by count: none toggles the lock on the current view. One is a name: the player is
// locked to its stored view or, if the name is new, the current view is saved under it. Six give a
// place. Seven give a name and a place, saved under the name. "?" and any other count do nothing.
void LockedViews::ApplyLockViewCommand(ULocalPlayer* Player, const TArray<FString>& Args) {
    FLockedViewRegistry& Registry = FLockedViewRegistry::Get();
    FStoredView View;
    switch (Args.Num()) {
    case 0:
        if (Registry.Lookup(Player).bLocked) {
            Registry.Unlock(Player);
            return;
        }
        View = CurrentViewOf(Player);
        break;
    case 1: {
        if (Args[0] == u"?") return;
        const FName Name(*Args[0]);
        if (const FStoredView* Named = Registry.NamedViews.Find(Name)) {
            View = *Named;
        } else {
            View = CurrentViewOf(Player);
            Registry.NamedViews.Add(Name, View);
        }
        break;
    }
    case 6:
        View = ViewFromNumbers(Args, 0);
        break;
    case 7:
        View = ViewFromNumbers(Args, 1);
        Registry.NamedViews.Add(FName(*Args[0]), View);
        break;
    default:
        return;
    }
    Registry.Lock(Player, View);
    // The place goes to the clipboard so that it can be pasted after "r.LockView" later.
    FPlatformMisc::ClipboardCopy(*ViewNumbers(View));
}

// Writes each named view as its name and six numbers, joined by ";" and a newline. Since
// r.LockView splits on ";" and then on whitespace, pasting the text after it restores every name.
FString LockedViews::CopyNamedViews() {
    FString Text;
    for (const auto& Pair : FLockedViewRegistry::Get().NamedViews) {
        Text += FString::Printf(u"%s%s %s", Text.IsEmpty() ? u"" : u";\n", *Pair.Key.ToString(), *ViewNumbers(Pair.Value));
    }
    return Text;
}

// ---- The player's view ----

void ULocalPlayer::ResolveViewPoint(FMinimalViewInfo& InOutView, EStereoscopicPass) const {
    // A lock replaces only location, rotation and FOV, leaving the rest of the view as the caller
    // passed it.
    if (LockedViews::Find(this, InOutView.Location, InOutView.Rotation, InOutView.FOV)) return;
    if (!Controller) return;
    if (const APlayerCameraManager* Camera = Controller->GetViewCameraManager()) {
        // The camera's full view is copied first for its other settings; the controller's
        // viewpoint then replaces its location and rotation.
        InOutView = Camera->CameraCache.POV;
        InOutView.FOV = Camera->GetFOVAngle();
    }
    Controller->GetPlayerViewPoint(InOutView.Location, InOutView.Rotation);
    // Stereo devices come with the head-mounted display support; a mono view keeps its FOV.
}

bool ULocalPlayer::ComputeProjection(const FViewport* Viewport, EStereoscopicPass StereoPass, FLocalPlayerProjection& Out) {
    if (!Viewport || !Controller) return false;
    const FIntPoint Size = Viewport->GetSizeXY();
    if (Size.X == 0 || Size.Y == 0) return false;

    // Example: a 1920x1080 viewport with origin fraction (0.5, 0) and size fraction (0.5, 1) gives
    // the right half, (960, 0, 1920, 1080).
    const int32 X = int32(float(Size.X) * ScreenOriginFraction.X);
    const int32 Y = int32(float(Size.Y) * ScreenOriginFraction.Y);
    const int32 W = int32(float(Size.X) * ScreenSizeFraction.X);
    const int32 H = int32(float(Size.Y) * ScreenSizeFraction.Y);
    Out.ViewRect = FIntRect(X, Y, X + W, Y + H);
    Out.ConstrainedViewRect = Out.ViewRect;

    FMinimalViewInfo View;
    ResolveViewPoint(View, StereoPass);

    const APlayerCameraManager* Camera = Controller->GetViewCameraManager();
    // Example: a 45-degree view against a 90-degree default gives 0.5. The default is 90 when
    // there is no camera manager, and the 0.01 floor avoids dividing by zero.
    LODDistanceFactor = View.FOV / FMath::Max(0.01f, Camera ? Camera->DefaultFOV : 90.0f);

    Out.ViewOrigin = View.Location;
    // After the inverse rotation, this moves the rotated X axis into depth (z), Y into screen x
    // and Z into screen y.
    static const FMatrix ViewAxes(FVector4(0, 0, 1, 0), FVector4(1, 0, 0, 0), FVector4(0, 1, 0, 0), FVector4(0, 0, 0, 1));
    Out.ViewRotationMatrix = FMatrix::FromRotator(View.Rotation).Inverse() * ViewAxes;

    // Only constrained cameras get bars; the projection then uses the inner rectangle's shape, not
    // the full share of the screen.
    if (View.bConstrainAspectRatio) Out.ConstrainedViewRect = ConstrainToAspectRatio(Out.ViewRect, View.AspectRatio);
    const int32 ProjectedWidth = Out.ConstrainedViewRect.Max.X - Out.ConstrainedViewRect.Min.X;
    const int32 ProjectedHeight = Out.ConstrainedViewRect.Max.Y - Out.ConstrainedViewRect.Min.Y;
    if (ProjectedWidth <= 0 || ProjectedHeight <= 0) {
        // An empty share of the screen has no shape to project into; the caller skips it.
        Out.ProjectionMatrix = FMatrix::Identity;
        return true;
    }
    Out.ProjectionMatrix = ProjectionFor(View, AspectRatioAxisConstraint, float(ProjectedWidth), float(ProjectedHeight));
    return true;
}

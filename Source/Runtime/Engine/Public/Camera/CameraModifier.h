// UCameraModifier: one effect a player camera manager layers on the view its view target produced.
// The manager keeps its modifiers ordered by Priority (lower first) and runs them every frame;
// a modifier that answers true ends the pass. Owned by (outer) its camera manager. Game thread.
#pragma once

#include "CoreTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class AActor;
class APlayerCameraManager;
struct FMinimalViewInfo;
struct FRotator;

class UCameraModifier : public UObject {
    DECLARE_OBJECT_CLASS(UCameraModifier, UObject)
public:
    // The manager took this modifier into its list.
    virtual void AddedToCamera(APlayerCameraManager* Camera) { CameraOwner = Camera; }
    // Changes the view; true stops the modifiers after this one.
    virtual bool ModifyView(float DeltaTime, FMinimalViewInfo& InOutPOV) { return false; }
    // May change the player's view rotation input before it is applied; true stops the pass.
    virtual bool ProcessViewRotation(AActor* ViewTarget, float DeltaTime, FRotator& InOutViewRotation,
                                     FRotator& InOutDeltaRotation) {
        return false;
    }
    virtual bool IsDisabled() const { return bDisabled; }
    void DisableModifier() { bDisabled = true; }
    void EnableModifier() { bDisabled = false; }

    // Lower values run first.
    uint8 Priority = 127;
    // Refused by a manager that already lists a modifier of the same priority.
    uint32 bExclusive : 1 = 0;
    uint32 bDisabled : 1 = 0;
    // Not owned.
    APlayerCameraManager* CameraOwner = nullptr;
};

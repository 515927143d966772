// AVolume: a brush actor whose brush component is an invisible region: the shape that blocks,
// triggers or changes what is inside it. The kinds here block everything (ABlockingVolume), block
// the camera (ACameraBlockingVolume) or change how sound is heard inside (AAudioVolume, kept by
// the world in a list ordered by priority). Game thread only.
#pragma once

#include "Actors/Brush.h"
#include "Audio/AudioDevice.h"

class AVolume : public ABrush {
    DECLARE_OBJECT_CLASS(AVolume, ABrush)
public:
    explicit AVolume(const FObjectInitializer& Initializer);

    bool IsFixedBrush() const override { return false; }
    bool ActsAsVolume() const override { return true; }

    // Whether Point lies within SphereRadius of the brush's collision; OutDistanceToPoint, when
    // given, gets the distance (0 inside). False when the brush has no body.
    bool EncompassesPoint(const FVector& Point, float SphereRadius = 0.0f, float* OutDistanceToPoint = nullptr) const;
};

// Blocks every movement; pawn and vehicle navigation treat it as a wall.
class ABlockingVolume : public AVolume {
    DECLARE_OBJECT_CLASS(ABlockingVolume, AVolume)
public:
    explicit ABlockingVolume(const FObjectInitializer& Initializer);
};

// Blocks only the camera channel (the camera's collision probe).
class ACameraBlockingVolume : public AVolume {
    DECLARE_OBJECT_CLASS(ACameraBlockingVolume, AVolume)
public:
    explicit ACameraBlockingVolume(const FObjectInitializer& Initializer);
};

class AAudioVolume : public AVolume {
    DECLARE_OBJECT_CLASS(AAudioVolume, AVolume)
public:
    // No collision, though the brush keeps a physics state for containment tests; yellow.
    explicit AAudioVolume(const FObjectInitializer& Initializer);

    // Joins the world's audio-volume list before the first volume of strictly lower priority, so
    // equal priorities keep their registration order; nothing when already listed.
    void AfterAllComponentsRegistered() override;
    // Leaves the list.
    void AfterAllComponentsUnregistered() override;

    float Priority = 0.0f;
    uint32 bEnabled : 1 = 1;  // replicated
    FReverbSettings Settings;
    FInteriorSettings AmbientZoneSettings;
    // The next volume of the world's list; not owned.
    AAudioVolume* NextLowerPriorityVolume = nullptr;
};

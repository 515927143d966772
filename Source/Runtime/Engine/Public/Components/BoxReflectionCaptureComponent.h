// A reflection capture used within its scaled unit box, fading in over BoxTransitionDistance
// inside the faces. Game thread only.
#pragma once

#include "Components/ReflectionCaptureComponent.h"

class UBoxComponent;

class UBoxReflectionCaptureComponent : public UReflectionCaptureComponent {
    DECLARE_OBJECT_CLASS(UBoxReflectionCaptureComponent, UReflectionCaptureComponent)
public:

    // The half diagonal of the world-scaled box grown by the transition distance.
    float GetInfluenceBoundingRadius() const override;
    EReflectionCaptureShape GetShape() const override { return EReflectionCaptureShape::Box; }
    // The inner (full-strength) box preview shrinks by the transition distance.
    void UpdatePreviewShape() override;

    // World units.
    float BoxTransitionDistance = 100.0f;
    // Set by the placing actor, else null.
    UBoxComponent* PreviewInfluenceBox = nullptr;
    UBoxComponent* PreviewCaptureBox = nullptr;
};

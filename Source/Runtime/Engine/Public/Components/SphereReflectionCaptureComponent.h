// A reflection capture used within a sphere. Game thread only.
#pragma once

#include "Components/ReflectionCaptureComponent.h"

class USphereComponent;

class USphereReflectionCaptureComponent : public UReflectionCaptureComponent {
    DECLARE_OBJECT_CLASS(USphereReflectionCaptureComponent, UReflectionCaptureComponent)
public:

    float GetInfluenceBoundingRadius() const override { return InfluenceRadius; }
    EReflectionCaptureShape GetShape() const override { return EReflectionCaptureShape::Sphere; }
    void UpdatePreviewShape() override;

    float InfluenceRadius = 3000.0f;
    // Stored for the capture's users; nothing here reads it.
    float CaptureDistanceScale = 0.0f;
    // Shows the influence radius; set by the placing actor, else null.
    USphereComponent* PreviewInfluenceRadius = nullptr;
};

// A reflection capture of a plane (the component's X axis is its normal); its influence reaches
// InfluenceRadiusScale times the plane's half diagonal. Game thread only.
#pragma once

#include "Components/ReflectionCaptureComponent.h"

class UBoxComponent;
class USphereComponent;

class UPlaneReflectionCaptureComponent : public UReflectionCaptureComponent {
    DECLARE_OBJECT_CLASS(UPlaneReflectionCaptureComponent, UReflectionCaptureComponent)
public:

    float GetInfluenceBoundingRadius() const override;
    EReflectionCaptureShape GetShape() const override { return EReflectionCaptureShape::Plane; }
    void UpdatePreviewShape() override;

    float InfluenceRadiusScale = 2.0f;
    // Set by the placing actor, else null.
    USphereComponent* PreviewInfluenceRadius = nullptr;
    UBoxComponent* PreviewCaptureBox = nullptr;
};

// UReflectionCaptureComponent: a placed point whose surroundings the renderer captures into a
// cubemap for specular reflections within an influence shape (the kinds: sphere, box, plane).
// Captures wait in two process-wide queues until the engine hands them to the world's render
// scene (ProcessPendingCaptures). Game thread only; the render proxy belongs to the scene.
#pragma once

#include "Components/ReflectionCaptureData.h"
#include "Components/SceneComponent.h"
#include "Math/Matrix.h"
#include "Math/Plane.h"
#include "Math/Vector4.h"
#include "Templates/SharedPointer.h"

class UReflectionCaptureComponent;

// The influence shape a proxy reports.
enum class EReflectionCaptureShape : uint8 { Sphere = 0, Box = 1, Plane = 2, Num = 3 };

// The scene's copy of one capture.
struct FReflectionCaptureRenderProxy {
    explicit FReflectionCaptureRenderProxy(const UReflectionCaptureComponent& InComponent);
    // Position = M's origin; BoxTransform = M's inverse; the plane through Position facing M's X
    // axis; BoxScales = the lengths of M's axes; ReflectionXAxisAndYScale = M's -Y axis
    // normalised times the Y scale, with Y scale / Z scale fourth.
    void SetTransform(const FMatrix& Transform);

    const UReflectionCaptureComponent* Component = nullptr;
    // Placed by the scene; -1 until then.
    int32 PackedIndex = -1;
    EReflectionCaptureShape Shape = EReflectionCaptureShape::Num;
    FVector Position;
    float InfluenceRadius = 0.0f;
    float Brightness = 0.0f;
    // Case-insensitive CRC of the component's path.
    uint32 Guid = 0;
    FMatrix BoxTransform;
    FVector BoxScales;
    float BoxTransitionDistance = 0.0f;
    FPlane ReflectionPlane;
    FVector4 ReflectionXAxisAndYScale;
};

class UReflectionCaptureComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UReflectionCaptureComponent, USceneComponent)
public:
    // Static: captures are baked where they stand.
    explicit UReflectionCaptureComponent(const FObjectInitializer& Initializer);
    ~UReflectionCaptureComponent() override;

    // A new state; anything but a class default waits in the on-load queue for its capture.
    void OnPropertiesInitialized() override;
    void AfterDuplicate(bool bDuplicateForPIE) override;
    // Leaves both queues.
    void BeginDestroy() override;
    void CreateRenderState_Concurrent() override;
    // Not while a capture is pending: the new place is captured then.
    void SendRenderTransform() override;
    void DestroyRenderState_Concurrent() override;

    // Preview shapes follow the influence.
    virtual void UpdatePreviewShape() {}
    // The radius within which the capture is used. The abstract base reports a fatal error.
    virtual float GetInfluenceBoundingRadius() const;
    virtual EReflectionCaptureShape GetShape() const { return EReflectionCaptureShape::Num; }
    // The scene's proxy; owned by the scene that asked.
    FReflectionCaptureRenderProxy* CreateSceneProxy() const { return new FReflectionCaptureRenderProxy(*this); }

    // A visible capture drops its data, takes a new state and waits for a new capture.
    void MarkCaptureDirty();
    // Installs NewData (owned from now on; may be null) and deletes the old data.
    void ReplaceFullData(FReflectionCaptureFullData* NewData);
    // Hands the world's queued captures (those of no owner or an owner in World) to its scene;
    // nothing without a scene. Captures of other worlds stay queued.
    static void ProcessPendingCaptures(UWorld* InWorld);

    // Process-wide queues, without duplicates; game thread only.
    static TArray<UReflectionCaptureComponent*> PendingReflectionCaptures;
    static TArray<UReflectionCaptureComponent*> PendingReflectionCapturesOnLoad;

    float Brightness = 1.0f;
    bool bNeedsCapture = false;
    bool bNeedsDataSave = false;
    // One captured state; part of both cache keys.
    FGuid StateId;
    // Owned.
    FReflectionCaptureFullData* FullData = nullptr;
    TSharedPtr<FReflectionCaptureEncodedData, ESPMode::ThreadSafe> EncodedData;
    // Written by the scene while the capture is in it.
    FReflectionCaptureRenderProxy* RenderProxy = nullptr;

private:
    void LeaveQueues();
};

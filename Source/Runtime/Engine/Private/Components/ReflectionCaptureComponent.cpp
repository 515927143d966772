// The reflection capture component, its three kinds and the proxy the scene keeps of it.
#include "Components/ReflectionCaptureComponent.h"

#include "Actors/Actor.h"
#include "Components/BoxComponent.h"
#include "Components/BoxReflectionCaptureComponent.h"
#include "Components/PlaneReflectionCaptureComponent.h"
#include "Components/SphereComponent.h"
#include "Components/SphereReflectionCaptureComponent.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Crc.h"
#include "Rendering/SceneInterface.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// The base class is registered as abstract; each of the three kinds adds the properties of its own
// influence shape.
IMPLEMENT_OBJECT_CLASS(UReflectionCaptureComponent, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"Brightness", &UReflectionCaptureComponent::Brightness);
    Builder.Property(u"StateId", &UReflectionCaptureComponent::StateId);
}
IMPLEMENT_OBJECT_CLASS(USphereReflectionCaptureComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"InfluenceRadius", &USphereReflectionCaptureComponent::InfluenceRadius);
    Builder.Property(u"CaptureDistanceScale", &USphereReflectionCaptureComponent::CaptureDistanceScale);
}
IMPLEMENT_OBJECT_CLASS(UBoxReflectionCaptureComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"BoxTransitionDistance", &UBoxReflectionCaptureComponent::BoxTransitionDistance);
}
IMPLEMENT_OBJECT_CLASS(UPlaneReflectionCaptureComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"InfluenceRadiusScale", &UPlaneReflectionCaptureComponent::InfluenceRadiusScale);
}

// Shared by every capture component and holding raw pointers. One queue holds captures marked
// dirty and the other holds captures created or loaded; ProcessPendingCaptures drains both per
// world. A component must leave both before it is destroyed.
TArray<UReflectionCaptureComponent*> UReflectionCaptureComponent::PendingReflectionCaptures;
TArray<UReflectionCaptureComponent*> UReflectionCaptureComponent::PendingReflectionCapturesOnLoad;

// ---- Proxy ----

FReflectionCaptureRenderProxy::FReflectionCaptureRenderProxy(const UReflectionCaptureComponent& InComponent)
    : Component(&InComponent),
      Shape(InComponent.GetShape()),
      InfluenceRadius(InComponent.GetInfluenceBoundingRadius()),
      Brightness(InComponent.Brightness),
      Guid(FCrc::StringCrcNoCase(*InComponent.GetPathString())) {
    // Only the box kind has a transition distance, chosen by the shape the component reports.
    if (Shape == EReflectionCaptureShape::Box) {
        BoxTransitionDistance = static_cast<const UBoxReflectionCaptureComponent&>(InComponent).BoxTransitionDistance;
    }
    SetTransform(InComponent.GetComponentTransform().ToMatrixWithScale());
}

void FReflectionCaptureRenderProxy::SetTransform(const FMatrix& Transform) {
    Position = Transform.GetOrigin();
    // The inverse carries world positions into the capture's own unit box, and the row lengths
    // recover the per-axis scale. Scale (1, 200, 100) gives BoxScales (1, 200, 100) and a Y/Z
    // ratio of 2 in W.
    BoxTransform = Transform.Inverse();
    const FVector PlaneNormal = Transform.TransformVector(FVector(1.0f, 0.0f, 0.0f)).SafeNormal(1.e-8f);
    // The reflection plane passes through the capture origin and faces along its local X axis.
    ReflectionPlane = FPlane(Position, PlaneNormal);
    BoxScales = FVector(Transform.GetRow(0).Size(), Transform.GetRow(1).Size(), Transform.GetRow(2).Size());
    const FVector XAxis = Transform.TransformVector(FVector(0.0f, -1.0f, 0.0f)).SafeNormal() * BoxScales.Y;
    ReflectionXAxisAndYScale = FVector4(XAxis, BoxScales.Y / BoxScales.Z);
}

// ---- Component ----

UReflectionCaptureComponent::UReflectionCaptureComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    Mobility = EComponentMobility::Static;
}

// FullData is owned by the component and freed with it.
UReflectionCaptureComponent::~UReflectionCaptureComponent() { delete FullData; }

void UReflectionCaptureComponent::OnPropertiesInitialized() {
    USceneComponent::OnPropertiesInitialized();
    StateId = FGuid::NewGuid();
    // The class default object gets an id but is never queued. Every other instance waits for a
    // capture, and AddUnique keeps it from being queued twice.
    if (HasAnyFlags(RF_ClassDefaultObject)) return;
    PendingReflectionCapturesOnLoad.AddUnique(this);
    bNeedsCapture = true;
}

void UReflectionCaptureComponent::AfterDuplicate(bool bDuplicateForPIE) {
    USceneComponent::AfterDuplicate(bDuplicateForPIE);
    // Copies made outside play-in-editor get a state id of their own instead of sharing the
    // original's; PIE copies keep it.
    if (!bDuplicateForPIE) StateId = FGuid::NewGuid();
}

void UReflectionCaptureComponent::LeaveQueues() {
    PendingReflectionCaptures.Remove(this);
    PendingReflectionCapturesOnLoad.Remove(this);
}

void UReflectionCaptureComponent::BeginDestroy() {
    // A queued capture must never reach the scene once its component is going.
    LeaveQueues();
    // Frees the owned full data before the base teardown.
    ReplaceFullData(nullptr);
    EncodedData.Reset();
    USceneComponent::BeginDestroy();
}

float UReflectionCaptureComponent::GetInfluenceBoundingRadius() const {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"UReflectionCaptureComponent::GetInfluenceBoundingRadius");
}

void UReflectionCaptureComponent::CreateRenderState_Concurrent() {
    USceneComponent::CreateRenderState_Concurrent();
    UpdatePreviewShape();
    // Invisible captures, and worlds without a render scene, get no scene entry.
    if (bVisible && World && World->Scene) World->Scene->AddReflectionCapture(this);
}

void UReflectionCaptureComponent::SendRenderTransform() {
    // A capture still waiting for its first capture has nothing in the scene to move, so only the
    // base transform update runs.
    if (!bNeedsCapture) {
        UpdatePreviewShape();
        if (bVisible && World && World->Scene) World->Scene->UpdateReflectionCaptureTransform(this);
    }
    USceneComponent::SendRenderTransform();
}

void UReflectionCaptureComponent::DestroyRenderState_Concurrent() {
    USceneComponent::DestroyRenderState_Concurrent();
    if (World && World->Scene) World->Scene->RemoveReflectionCapture(this);
}

void UReflectionCaptureComponent::MarkCaptureDirty() {
    // Hidden captures are not re-captured. Otherwise the old data is dropped, a new state id marks
    // the change, and the capture is queued and flagged for saving.
    if (!bVisible) return;
    ReplaceFullData(nullptr);
    StateId = FGuid::NewGuid();
    bNeedsDataSave = true;
    PendingReflectionCaptures.AddUnique(this);
    bNeedsCapture = true;
}

void UReflectionCaptureComponent::ReplaceFullData(FReflectionCaptureFullData* NewData) {
    // Passing the current pointer keeps it; any other value frees the old data first. The
    // component then owns whatever it is given.
    if (FullData != NewData) delete FullData;
    FullData = NewData;
}

void UReflectionCaptureComponent::ProcessPendingCaptures(UWorld* InWorld) {
    if (!InWorld || !InWorld->Scene) return;
    TArray<UReflectionCaptureComponent*> Captures;
    for (TArray<UReflectionCaptureComponent*>* Queue : {&PendingReflectionCaptures, &PendingReflectionCapturesOnLoad}) {
        // Walking backward lets RemoveAt take entries without skipping the next one.
        for (int32 Index = Queue->Num() - 1; Index >= 0; --Index) {
            UReflectionCaptureComponent* Capture = (*Queue)[Index];
            const AActor* CaptureOwner = Capture->GetOwner();
            // Captures whose owner is in another world stay queued for that world; captures
            // without an owner are taken by whichever world processes first.
            if (CaptureOwner && CaptureOwner->GetWorld() != InWorld) continue;
            Queue->RemoveAt(Index);
            // AddUnique merges a component that sits in both queues into one entry, so the scene
            // gets a single batch with no repeats.
            Captures.AddUnique(Capture);
        }
    }
    if (!Captures.IsEmpty()) InWorld->Scene->AllocateReflectionCaptures(Captures);
}

// ---- Kinds ----

void USphereReflectionCaptureComponent::UpdatePreviewShape() {
    if (PreviewInfluenceRadius) PreviewInfluenceRadius->SphereRadius = InfluenceRadius;
}

float UBoxReflectionCaptureComponent::GetInfluenceBoundingRadius() const {
    const FVector Scale = GetComponentScale();
    const float T = BoxTransitionDistance;
    // Each scale axis grows by the transition distance: scale (100, 100, 100) with distance 10
    // gives the length of (110, 110, 110), about 190.5.
    return FVector(Scale.X + T, Scale.Y + T, Scale.Z + T).Size();
}

void UBoxReflectionCaptureComponent::UpdatePreviewShape() {
    if (!PreviewCaptureBox) return;
    const FVector Scale = GetComponentScale();
    const float T = BoxTransitionDistance;
    // The preview is the inner box in unit space: scale 100 with distance 10 gives an extent of
    // 0.9 on that axis.
    PreviewCaptureBox->BoxExtent = FVector((Scale.X - T) / Scale.X, (Scale.Y - T) / Scale.Y, (Scale.Z - T) / Scale.Z);
}

float UPlaneReflectionCaptureComponent::GetInfluenceBoundingRadius() const {
    const FVector Scale = GetComponentScale();
    // Only the Y and Z scale count: Y 300 and Z 400 with InfluenceRadiusScale 1 give 500.
    return FMath::Sqrt(Scale.Y * Scale.Y + Scale.Z * Scale.Z) * InfluenceRadiusScale;
}

void UPlaneReflectionCaptureComponent::UpdatePreviewShape() {
    if (PreviewInfluenceRadius) PreviewInfluenceRadius->SphereRadius = GetInfluenceBoundingRadius();
}

/*
 * Gives a component its geometry, materials, collision body, sockets, light-map size and bounds
 * from a shared UStaticMesh asset, with per-component overrides layered on top. SetStaticMesh is
 * the path for changing the mesh: it rebuilds render state, physics state and bounds in that
 * order, and replication goes through it too. Bounds join the render mesh's bounds with its simple
 * collision through UnionBounds, then apply BoundsScale. Every method that reads StaticMesh checks
 * it for null first and then returns an empty, zero or null result, or defers to UMeshComponent.
 */
#include "Components/StaticMeshComponent.h"

#include "Actors/Actor.h"
#include "Components/SkinnedMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Math/Box.h"
#include "Misc/ConfigCacheIni.h"
#include "Physics/BodySetup.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UStaticMeshComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ForcedLodModel", &UStaticMeshComponent::ForcedLodModel);
    Builder.Property(u"PreviousLODLevel", &UStaticMeshComponent::PreviousLODLevel);
    Builder.Property(u"bOverrideMinLOD", FW_BIT_FIELD(UStaticMeshComponent, bOverrideMinLOD));
    Builder.Property(u"MinLOD", &UStaticMeshComponent::MinLOD);
    Builder.Property(u"StaticMesh", &UStaticMeshComponent::StaticMesh);
    Builder.Property(u"bOverrideWireframeColor", FW_BIT_FIELD(UStaticMeshComponent, bOverrideWireframeColor));
    Builder.Property(u"WireframeColorOverride", &UStaticMeshComponent::WireframeColorOverride);
    Builder.Property(u"bIgnoreInstanceForTextureStreaming", FW_BIT_FIELD(UStaticMeshComponent, bIgnoreInstanceForTextureStreaming));
    Builder.Property(u"bOverrideLightMapRes", FW_BIT_FIELD(UStaticMeshComponent, bOverrideLightMapRes));
    Builder.Property(u"OverriddenLightMapRes", &UStaticMeshComponent::OverriddenLightMapRes);
    Builder.Property(u"StreamingDistanceMultiplier", &UStaticMeshComponent::StreamingDistanceMultiplier);
    Builder.Property(u"SubDivisionStepSize", &UStaticMeshComponent::SubDivisionStepSize);
    Builder.Property(u"bUseSubDivisions", FW_BIT_FIELD(UStaticMeshComponent, bUseSubDivisions));
    Builder.Property(u"IrrelevantLights", &UStaticMeshComponent::IrrelevantLights);
}

namespace StaticMeshComponentDetail {

// Light maps smaller than this cannot hold a texel of padding around each chart.
constexpr int32 MinLightMapRes = 4;

// Box union of the two; the sphere is the tighter of the union box's half-diagonal and the
// sphere around both spheres from the new centre.
FBoxSphereBounds UnionBounds(const FBoxSphereBounds& A, const FBoxSphereBounds& B) {
    // Example: unit-extent boxes at the origin and at (4,0,0), spheres 1.732, give a box centred
    // at (2,0,0) with extent (3,1,1); its half-diagonal 3.317 beats 2 + 1.732 = 3.732, so 3.317 is
    // kept.
    FBox Box(A.Origin - A.BoxExtent, A.Origin + A.BoxExtent);
    Box += B.Origin - B.BoxExtent;
    Box += B.Origin + B.BoxExtent;
    const FVector Origin = Box.GetCenter();
    const FVector Extent = Box.GetExtent();
    const float SphereRadius = FMath::Max((A.Origin - Origin).Size() + A.SphereRadius, (B.Origin - Origin).Size() + B.SphereRadius);
    return FBoxSphereBounds(Origin, Extent, FMath::Min(Extent.Size(), SphereRadius));
}

int32 ConfiguredDefaultLightMapRes() {
    // Stays 0 when there is no config object, and ComputeLightMapSize then reports 0 by 0.
    int32 Resolution = 0;
    if (GConfig) GConfig->GetInt(u"DevOptions.StaticLighting", u"DefaultStaticMeshLightingRes", Resolution, GGlowmillIniFile);
    return Resolution;
}

} // namespace StaticMeshComponentDetail

UStaticMeshComponent::UStaticMeshComponent(const FObjectInitializer& Initializer) : UMeshComponent(Initializer) {
    SetCollisionProfileName(FName(u"BlockAllDynamic"));
    bHasCustomNavigableGeometry = EHasCustomNavigableGeometry::Yes;
    BodyInstance.bAutoWeld = true;
}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh) {
    // Returns true only when the mesh is actually swapped; passing the current mesh changes
    // nothing.
    if (NewMesh == StaticMesh) return false;
    const AActor* Owner = GetOwner();
    // A static placement is baked into lighting and navigation; swapping its mesh in play would
    // leave both wrong.
    if (Owner && !Owner->bInUserConstructionScript && IsRegistered() && Mobility == EComponentMobility::Static) {
        // The warning goes to the PIE message log with the component's path, and the mesh is left
        // as it was.
        FMessageLog Log(FName(u"PIE"));
        Log.Warning(FText::Format(FText::CreateLocalizedLiteral(u"Calling SetStaticMesh on '{0}' but Mobility is Static.",
                                                                u"StaticMeshComponent", u"SetMeshOnStatic"),
                                  FText::FromString(GetPathString())));
        return false;
    }
    StaticMesh = NewMesh;
    // Render state, physics (whose body setup comes from the mesh) and bounds (computed from the
    // mesh and its collision) all read StaticMesh, so it is assigned before any of them is
    // rebuilt.
    FlagRenderStateDirty();
    RecreatePhysicsState();
    RefreshBounds();
    return true;
}

void UStaticMeshComponent::OnRep_StaticMesh(UStaticMesh* OldStaticMesh) {
    if (StaticMesh == OldStaticMesh) return;
    // Replication stored the new mesh directly; take it out so the setter sees a change.
    UStaticMesh* NewMesh = StaticMesh;
    StaticMesh = nullptr;
    SetStaticMesh(NewMesh);
}

void UStaticMeshComponent::SetForcedLodModel(int32 NewForcedLodModel) {
    if (ForcedLodModel == NewForcedLodModel) return;
    ForcedLodModel = NewForcedLodModel;
    FlagRenderStateDirty();
}

void UStaticMeshComponent::GetLocalBounds(FVector& Min, FVector& Max) const {
    // With no mesh, Min and Max keep whatever the caller passed in.
    if (!StaticMesh) return;
    const FBoxSphereBounds MeshBounds = StaticMesh->GetBounds();
    Min = MeshBounds.Origin - MeshBounds.BoxExtent;
    Max = MeshBounds.Origin + MeshBounds.BoxExtent;
}

void UStaticMeshComponent::ComputeLightMapSize(int32& InOutWidth, int32& InOutHeight) const {
    // Precedence: no mesh gives 0 by 0; an enabled, nonzero override wins; an enabled override of
    // 0 keeps the caller's incoming size; otherwise the mesh's LightMapResolution is used.
    if (!StaticMesh) {
        InOutWidth = InOutHeight = 0;
        return;
    }
    if (bOverrideLightMapRes) {
        if (OverriddenLightMapRes != 0) InOutWidth = InOutHeight = OverriddenLightMapRes;
    } else {
        InOutWidth = InOutHeight = StaticMesh->LightMapResolution;
    }
    // A width still at 0 takes the configured default. Example: override off, mesh resolution 0
    // and config 64 give 64 by 64.
    if (InOutWidth == 0) InOutWidth = InOutHeight = StaticMeshComponentDetail::ConfiguredDefaultLightMapRes();
}

void UStaticMeshComponent::PostLoad() {
    UMeshComponent::PostLoad();
    if (StaticMesh) StaticMesh->PostLoadIfNeeded();
    // Raises a loaded override below 4 up to MinLightMapRes whether or not bOverrideLightMapRes is
    // set, so an override of 0 also becomes 4.
    OverriddenLightMapRes = FMath::Max(OverriddenLightMapRes, StaticMeshComponentDetail::MinLightMapRes);
}

void UStaticMeshComponent::OnRegister() {
    // Per-LOD light and shadow maps no longer line up once the mesh's LOD count differs from the
    // stored LOD data, so they are dropped before the base class registers; an empty LODData, or a
    // mesh whose LODs share static lighting, keeps them.
    if (StaticMesh && StaticMesh->bHasRenderData && !StaticMesh->bLODsShareStaticLighting && LODData.Num() > 0 &&
        LODData.Num() != StaticMesh->GetNumLODs()) {
        for (FStaticMeshComponentLODInfo& LOD : LODData) {
            LOD.LightMap.Reset();
            LOD.ShadowMap.Reset();
        }
    }
    UMeshComponent::OnRegister();
}

FBoxSphereBounds UStaticMeshComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // Without a mesh the bounds collapse to a point at the component's location.
    if (!StaticMesh) return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(), 0.0f);
    FBoxSphereBounds Result = StaticMesh->GetBounds().TransformBy(LocalToWorld);
    // Simple collision may reach past the render mesh; the bounds must cover what can be hit.
    if (const UBodySetup* Setup = StaticMesh->BodySetup) {
        const FBox CollisionBox = Setup->AggGeom.CalcAABB(LocalToWorld);
        if (CollisionBox.IsValid) {
            const FVector Extent = CollisionBox.GetExtent();
            Result = StaticMeshComponentDetail::UnionBounds(Result, FBoxSphereBounds(CollisionBox.GetCenter(), Extent, Extent.Size()));
        }
    }
    // Applied after the collision union, so the collision part grows too; extent and radius scale
    // about the unchanged origin.
    Result.BoxExtent *= BoundsScale;
    Result.SphereRadius *= BoundsScale;
    return Result;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const {
    // Only a non-null entry overrides a slot; a null or out-of-range override falls back to the
    // mesh's material for that index.
    if (OverrideMaterials.IsValidIndex(ElementIndex) && OverrideMaterials[ElementIndex]) return OverrideMaterials[ElementIndex];
    return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

// Counts the mesh's materials only; override entries past that count are not included.
int32 UStaticMeshComponent::GetNumMaterials() const { return StaticMesh ? StaticMesh->Materials.Num() : 0; }

UBodySetup* UStaticMeshComponent::GetBodySetup() { return StaticMesh ? StaticMesh->BodySetup : nullptr; }

bool UStaticMeshComponent::HasUsableCollisionBody() const {
    const UBodySetup* Setup = StaticMesh ? StaticMesh->BodySetup : nullptr;
    // Complex-as-simple tracing counts as usable collision even when there are no simple shapes.
    return Setup && (Setup->AggGeom.GetElementCount() > 0 || Setup->CollisionTraceFlag == CTF_UseComplexAsSimple);
}

FTransform UStaticMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const {
    // A None name, no mesh, an unknown socket or a failed socket transform all fall back to
    // UMeshComponent's version.
    if (!InSocketName.IsNone() && StaticMesh) {
        FTransform SocketWorld;
        const UStaticMeshSocket* Socket = StaticMesh->FindSocket(InSocketName);
        if (Socket && Socket->GetSocketTransform(SocketWorld, this)) {
            // RTS_Actor needs an owner and returns the world transform without one; every other
            // space except RTS_Component also gets the world transform.
            switch (TransformSpace) {
                case RTS_Actor: {
                    const AActor* Actor = GetOwner();
                    return Actor ? SocketWorld.GetRelativeTransform(Actor->GetTransform()) : SocketWorld;
                }
                case RTS_Component: return SocketWorld.GetRelativeTransform(GetComponentTransform());
                default: return SocketWorld;
            }
        }
    }
    return UMeshComponent::GetSocketTransform(InSocketName, TransformSpace);
}

bool UStaticMeshComponent::DoesSocketExist(FName InSocketName) const { return StaticMesh && StaticMesh->FindSocket(InSocketName); }

bool UStaticMeshComponent::HasSockets() const { return StaticMesh && StaticMesh->Sockets.Num() > 0; }

void UStaticMeshComponent::ListSupportedSockets(TArray<FComponentSocketDescription>& OutSockets) const {
    // Appends to OutSockets without clearing it and skips null socket entries.
    if (!StaticMesh) return;
    for (const UStaticMeshSocket* Socket : StaticMesh->Sockets) {
        if (Socket) OutSockets.Add(FComponentSocketDescription{Socket->SocketName, EComponentSocketType::Socket});
    }
}

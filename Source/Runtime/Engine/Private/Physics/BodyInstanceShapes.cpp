// Changing a live body's shapes without re-creating its actors: rescaling, materials, moved
// triangle-mesh vertices, and welding other bodies' shapes onto its actors. Everything runs under
// the write locks of the body's scenes. Shapes shared by the synchronous and asynchronous actors
// are never changed in place (both actors read them while stepping): a changed copy replaces them.
#include "Physics/BodyInstance.h"

#include "Components/PrimitiveComponent.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Math/MathUtility.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "PhysXConversions.h"
#include "PxPhysics.h"
#include "PxScene.h"

#include <cmath>

namespace {

// A change counts only when some component moves by more than this; if every component of the new
// scale is within it of Scale3D, UpdateBodyScale returns false without touching any shape.
constexpr float ScaleChangeTolerance = 0.0001f;
// Scale components closer to zero than this would collapse a shape.
constexpr float MinScaleComponent = 0.1f;

// How strictly the body's shapes limit the scale. Spheres need one factor for all three axes, and
// capsules need one factor for X and Y. UpdateBodyScale picks the strictest mode among all shapes.
enum class EScaleMode : uint8 { NonUniform = 0, UniformXY = 1, Uniform = 2 };

// Returns the sign of the largest signed value, not of the largest magnitude. For example, (-5, 2)
// has largest value 2, so the result is +1.
float SignOfLargest(float A, float B) { return FMath::Max(A, B) >= 0.0f ? 1.0f : -1.0f; }
float SignOfLargest(float A, float B, float C) { return FMath::Max(A, FMath::Max(B, C)) >= 0.0f ? 1.0f : -1.0f; }

// Output is the scale stored back as Scale3D. Absolute multiplies sizes such as radii and extents.
// Signed multiplies local positions, so a negative ratio mirrors a shape's offset.
struct FScaleRatios {
    FVector Output, Absolute, Signed;
};

// Ratios are new over old per component. UniformXY example: N=(2,-3,5), O=(1,1,1) gives NewXY = 3
// × sign of max(2,-3) = 3, so Output=(3,3,5) and Absolute=(3,3,5). Uniform example: N=(2,3,-4)
// gives min magnitude 2, and the largest value 3 is positive, so Output=(2,2,2) and every ratio is
// 2.
FScaleRatios ComputeScaleRatios(EScaleMode Mode, const FVector& N, const FVector& O) {
    FScaleRatios R;
    switch (Mode) {
    case EScaleMode::NonUniform:
        R.Output = N;
        R.Absolute = FVector(FMath::Abs(N.X) / FMath::Abs(O.X), FMath::Abs(N.Y) / FMath::Abs(O.Y), FMath::Abs(N.Z) / FMath::Abs(O.Z));
        R.Signed = FVector(N.X / O.X, N.Y / O.Y, N.Z / O.Z);
        break;
    case EScaleMode::UniformXY: {
        const float NewXY = FMath::Max(FMath::Abs(N.X), FMath::Abs(N.Y)) * SignOfLargest(N.X, N.Y);
        const float OldXY = FMath::Max(FMath::Abs(O.X), FMath::Abs(O.Y)) * SignOfLargest(O.X, O.Y);
        R.Output = FVector(NewXY, NewXY, N.Z);
        const float AbsXY = FMath::Abs(NewXY) / FMath::Abs(OldXY);
        R.Absolute = FVector(AbsXY, AbsXY, FMath::Abs(N.Z) / FMath::Abs(O.Z));
        R.Signed = FVector(NewXY / OldXY, NewXY / OldXY, N.Z / O.Z);
        break;
    }
    case EScaleMode::Uniform: {
        const float NewMin = FMath::Min(FMath::Abs(N.X), FMath::Min(FMath::Abs(N.Y), FMath::Abs(N.Z))) * SignOfLargest(N.X, N.Y, N.Z);
        const float OldMin = FMath::Min(FMath::Abs(O.X), FMath::Min(FMath::Abs(O.Y), FMath::Abs(O.Z))) * SignOfLargest(O.X, O.Y, O.Z);
        R.Output = FVector(NewMin, NewMin, NewMin);
        const float Abs = FMath::Abs(NewMin) / FMath::Abs(OldMin);
        R.Absolute = FVector(Abs, Abs, Abs);
        R.Signed = FVector(NewMin / OldMin, NewMin / OldMin, NewMin / OldMin);
        break;
    }
    }
    return R;
}

// Multiplies component by component, mixing a physics vector with an engine vector.
physx::PxVec3 Mul(const physx::PxVec3& A, const FVector& B) { return physx::PxVec3(A.x * B.X, A.y * B.Y, A.z * B.Z); }

// A zero-length quaternion yields a default-constructed one instead of dividing by zero.
physx::PxQuat Normalized(const physx::PxQuat& Q) {
    const float Length = std::sqrt(Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w);
    return Length > 0.0f ? physx::PxQuat(Q.x / Length, Q.y / Length, Q.z / Length, Q.w / Length) : physx::PxQuat();
}

// Accepts only finite values, a rotation whose squared length is within 0.0001 of 1, and scale
// components between 0.000001 and 1000000. Callers pass absolute scales, so a negative component
// fails the lower bound.
bool IsMeshScaleValid(const physx::PxMeshScale& Scale) {
    const physx::PxVec3& S = Scale.scale;
    const physx::PxQuat& Q = Scale.rotation;
    if (!S.isFinite() || !std::isfinite(Q.x) || !std::isfinite(Q.y) || !std::isfinite(Q.z) || !std::isfinite(Q.w)) return false;
    if (FMath::Abs(Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w - 1.0f) > 0.0001f) return false;
    const float Largest = FMath::Max(S.x, FMath::Max(S.y, S.z));
    const float Smallest = FMath::Min(S.x, FMath::Min(S.y, S.z));
    return Largest <= 1000000.0f && Smallest >= 0.000001f;
}

// The body's name in reports: its owner's path, and the bone its setup stands for.
FString BodyDebugName(const FBodyInstance& Body) {
    // A body without an owning component is reported as None.
    FString Name = Body.OwningComponent != nullptr ? Body.OwningComponent->GetPathString() : FString(u"None");
    const UBodySetup* Setup = Body.GetBodySetup();
    if (Setup != nullptr && !Setup->BoneName.IsNone()) Name += FString(u" Bone: ") + Setup->BoneName.ToString();
    return Name;
}

// Posts a warning to the PIE message log naming the rejected scale and the body. The shape it
// concerns is left as it was.
void ReportInvalidScale(const FBodyInstance& Body, const FVector& Scale) {
    FMessageLog Log(FName(u"PIE"));
    Log.Warning(FText::Format(FText::CreateLocalizedLiteral(u"Scale ''{0}'' is not valid on object '{1}'.", u"BodyInstance", u"PhysicsInvalidScale"),
                              FText::FromString(FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", Scale.X, Scale.Y, Scale.Z)),
                              FText::FromString(BodyDebugName(Body))));
}

// Applies Change to the shape, or, for a shape the two actors share, to a copy that then
// replaces it on both (the copy carries every setting of the original).
template <typename TChange> void ChangeShape(FBodyInstance& Body, physx::PxShape& Shape, TChange&& Change) {
    // An actor that owns its shapes alone is changed directly; no copy is made.
    if (!Body.bSharesShapes) {
        Change(Shape);
        return;
    }
    TArray<physx::PxMaterial*> Materials;
    // The copy is created with the original's material list in the same order, so material indices
    // keep their meaning.
    for (physx::PxU16 Index = 0; Index < Shape.getNbMaterials(); ++Index) Materials.Add(Shape.getMaterial(Index));
    // The copy is created non-exclusive so that it can be attached to both actors.
    physx::PxShape* Clone = GPhysXSDK->createShape(Shape.getGeometry(), Materials.GetData(), physx::PxU16(Materials.Num()), false, Shape.getFlags());
    // If creating the copy fails, Change never runs and the shared shape keeps its old state.
    if (Clone == nullptr) return;
    Clone->setLocalPose(Shape.getLocalPose());
    Clone->setContactOffset(Shape.getContactOffset());
    Clone->setSimulationFilterData(Shape.getSimulationFilterData());
    Clone->setQueryFilterData(Shape.getQueryFilterData());
    Clone->userData = Shape.userData;
    Change(*Clone);
    // Each actor drops the shared shape before taking the copy, so no actor holds both. A null
    // actor is skipped.
    for (physx::PxRigidActor* Actor : {Body.SyncActor, Body.AsyncActor}) {
        if (Actor == nullptr) continue;
        Actor->detachShape(Shape, false);
        Actor->attachShape(*Clone);
    }
    Clone->release();  // the actors hold it now
}

} // namespace

// ---- Scale ----

bool FBodyInstance::UpdateBodyScale(const FVector& InScale) {
    // A body with no physics actors has no shapes to rescale and reports no change.
    if (!HasPhysicsBody()) return false;
    if (FMath::Abs(InScale.X - Scale3D.X) <= ScaleChangeTolerance && FMath::Abs(InScale.Y - Scale3D.Y) <= ScaleChangeTolerance &&
        FMath::Abs(InScale.Z - Scale3D.Z) <= ScaleChangeTolerance)
        return false;
    // A component shrinking through zero turns to -0.1, growing through it to 0.1, so a body
    // never collapses and a mirror shows as a sign.
    const auto Adjust = [](float New, float Old) {
        if (FMath::Abs(New) >= MinScaleComponent || New == Old) return New;
        return New < Old ? -MinScaleComponent : MinScaleComponent;
    };
    const FVector NewScale(Adjust(InScale.X, Scale3D.X), Adjust(InScale.Y, Scale3D.Y), Adjust(InScale.Z, Scale3D.Z));
    // Old components below 0.1 are taken as 0.1, so ratios never divide by zero or by a tiny
    // value.
    const auto Reference = [](float Old) { return Old < MinScaleComponent ? MinScaleComponent : Old; };
    const FVector OldScale(Reference(Scale3D.X), Reference(Scale3D.Y), Reference(Scale3D.Z));
    UBodySetup* BodySetup = GetBodySetup();

    bool bUpdated = false;
    FVector OutputScale = Scale3D;
    // Shapes are gathered and changed under the scenes' write locks, so no simulation step reads a
    // half-changed set.
    RunUnderSceneWriteLocks([&] {
        TArray<physx::PxShape*> Shapes;
        GetAllShapes(Shapes);
        // Any sphere forces Uniform. A capsule forces UniformXY only if no sphere has been seen,
        // and a later sphere still raises it to Uniform.
        EScaleMode Mode = EScaleMode::NonUniform;
        for (physx::PxShape* Shape : Shapes) {
            if (Shape->getGeometryType() == physx::PxGeometryType::eSPHERE) Mode = EScaleMode::Uniform;
            else if (Shape->getGeometryType() == physx::PxGeometryType::eCAPSULE && Mode == EScaleMode::NonUniform) Mode = EScaleMode::UniformXY;
        }
        const FScaleRatios Ratios = ComputeScaleRatios(Mode, NewScale, OldScale);
        OutputScale = Ratios.Output;
        // The total scale meshes are cooked against: old scale times the signed ratio, which in
        // NonUniform mode is the new scale.
        const FVector MeshScale(OldScale.X * Ratios.Signed.X, OldScale.Y * Ratios.Signed.Y, OldScale.Z * Ratios.Signed.Z);
        // An odd number of negative components mirrors the body. For example, (-1,1,1) is
        // mirrored, while (-1,-1,1) is not because the product is positive.
        const bool bMirrored = MeshScale.X * MeshScale.Y * MeshScale.Z < 0.0f;
        // Meshes receive only magnitudes; a mirror is expressed by swapping in the mirrored mesh
        // instead.
        const physx::PxVec3 AbsMeshScale(FMath::Abs(MeshScale.X), FMath::Abs(MeshScale.Y), FMath::Abs(MeshScale.Z));

        for (physx::PxShape* Shape : Shapes) {
            physx::PxTransform Pose = Shape->getLocalPose();
            // The pose's rotation is renormalized before it is written back, so rounding in the
            // stored quaternion is not carried on.
            Pose.q = Normalized(Pose.q);
            physx::PxGeometry Geometry = Shape->getGeometry();
            bool bValid = false;
            switch (Geometry.getType()) {
            case physx::PxGeometryType::eSPHERE:
                // Any sphere puts the mode in Uniform, where all three signed ratios are equal, so
                // scaling the whole offset by X is exact.
                Pose.p = Pose.p * Ratios.Signed.X;
                Geometry.Radius *= Ratios.Absolute.X;
                bValid = Pose.p.isFinite() && std::isfinite(Geometry.Radius) && Geometry.Radius > 0.0f;
                break;
            case physx::PxGeometryType::eCAPSULE:
                Pose.p = Mul(Pose.p, Ratios.Signed);
                // The radius follows X, which equals Y in both UniformXY and Uniform; the half
                // height follows Z.
                Geometry.Radius *= Ratios.Absolute.X;
                Geometry.HalfHeight *= Ratios.Absolute.Z;
                bValid = Pose.p.isFinite() && std::isfinite(Geometry.Radius) && std::isfinite(Geometry.HalfHeight) && Geometry.Radius > 0.0f &&
                         Geometry.HalfHeight > 0.0f;
                break;
            case physx::PxGeometryType::eBOX:
                Pose.p = Mul(Pose.p, Ratios.Signed);
                Geometry.HalfExtents = Mul(Geometry.HalfExtents, Ratios.Absolute);
                bValid = Pose.p.isFinite() && Geometry.HalfExtents.isFinite() && Geometry.HalfExtents.x > 0.0f &&
                         Geometry.HalfExtents.y > 0.0f && Geometry.HalfExtents.z > 0.0f;
                break;
            case physx::PxGeometryType::eCONVEXMESH: {
                // Only hulls made from this setup's elements can be swapped for their mirror;
                // a shape holding a mirrored hull is not found and stays as it is.
                const FKConvexElem* Element = nullptr;
                if (BodySetup != nullptr)
                    for (const FKConvexElem& Each : BodySetup->AggGeom.ConvexElems)
                        if (Each.ConvexMesh == Geometry.ConvexMesh) Element = &Each;
                // A hull not found among the setup's elements is skipped without a warning.
                if (Element == nullptr) continue;
                Geometry.ConvexMesh = bMirrored ? Element->MirroredConvexMesh : Element->ConvexMesh;
                Geometry.Scale.scale = AbsMeshScale;
                bValid = Geometry.ConvexMesh != nullptr && IsMeshScaleValid(Geometry.Scale);
                break;
            }
            case physx::PxGeometryType::eTRIANGLEMESH:
                // A setup with neither a triangle mesh nor its mirror leaves the shape alone.
                if (BodySetup == nullptr || (BodySetup->TriangleMesh == nullptr && BodySetup->MirroredTriangleMesh == nullptr)) continue;
                Geometry.TriangleMesh = bMirrored ? BodySetup->MirroredTriangleMesh : BodySetup->TriangleMesh;
                Geometry.Scale.scale = AbsMeshScale;
                bValid = Geometry.TriangleMesh != nullptr && IsMeshScaleValid(Geometry.Scale);
                break;
            // Geometry types not listed here are never rescaled.
            default: continue;
            }
            // A rejected shape keeps its old geometry while the loop goes on with the others, so
            // some shapes can change even when others fail.
            if (!bValid) {
                ReportInvalidScale(*this, NewScale);
                continue;
            }
            // Geometry and pose are written together through ChangeShape, so shared shapes are
            // replaced with a single copy.
            ChangeShape(*this, *Shape, [&](physx::PxShape& Target) {
                Target.setGeometry(Geometry);
                Target.setLocalPose(Pose);
            });
            bUpdated = true;
        }
    });
    // If no shape changed, Scale3D keeps its old value and the mass is not recomputed.
    if (!bUpdated) return false;
    // The stored scale is the mode-adjusted output, such as (2,2,2) for a sphere body asked for
    // (2,3,4). It is not the requested scale.
    Scale3D = OutputScale;
    if (bUpdateMassWhenScaleChanges) RecomputeMass();
    return true;
}

// ---- Materials ----

UPhysicalMaterial* FBodyInstance::GetSimpleShapeMaterial() const {
    // Lookup order is this body's override, then the owning component's body instance override,
    // then the setup's material, then the engine default.
    if (PhysMaterialOverride != nullptr) return PhysMaterialOverride;
    if (OwningComponent != nullptr && OwningComponent->BodyInstance.PhysMaterialOverride != nullptr)
        return OwningComponent->BodyInstance.PhysMaterialOverride;
    const UBodySetup* BodySetup = GetBodySetup();
    if (BodySetup != nullptr && BodySetup->PhysMaterial != nullptr) return BodySetup->PhysMaterial;
    // Render materials carry no physical material yet, so the owner's slot 0 adds nothing.
    return UPhysicalMaterial::GetDefaultPhysicalMaterial();
}

// Produces one entry per material slot of the owner, all set to the default physical material.
// Without an owner the list is left empty.
void FBodyInstance::GetComplexShapeMaterials(TArray<UPhysicalMaterial*>& OutMaterials) const {
    OutMaterials.Empty();
    if (OwningComponent == nullptr) return;
    // Every slot's render material would name its physical material; none does yet.
    for (int32 Slot = 0; Slot < OwningComponent->GetNumMaterials(); ++Slot) OutMaterials.Add(UPhysicalMaterial::GetDefaultPhysicalMaterial());
}

// Materials are resolved before taking the locks, so only the shape writes run while the locks are
// held.
void FBodyInstance::ReapplyMaterials() {
    physx::PxMaterial* SimpleMaterial = GetSimpleShapeMaterial()->GetEngineMaterial();
    TArray<UPhysicalMaterial*> ComplexMaterials;
    GetComplexShapeMaterials(ComplexMaterials);
    RunUnderSceneWriteLocks([&] {
        TArray<physx::PxShape*> Shapes;
        GetAllShapes(Shapes);
        for (physx::PxShape* Shape : Shapes)
            ChangeShape(*this, *Shape, [&](physx::PxShape& Target) {
                // Passing bSharesShapes tells the helper whether the target shape is shared
                // between the actors.
                ApplyMaterialToShape_AssumesLocked(Target, SimpleMaterial, ComplexMaterials, bSharesShapes);
            });
    });
}

// ---- Deforming triangle mesh ----

void FBodyInstance::RefreshTriangleMeshVertices(const TArray<FVector>& NewPositions) {
    // The setup's mesh is moved first, so the geometry written back afterwards refers to the
    // updated vertices.
    UBodySetup* BodySetup = GetBodySetup();
    RunUnderSceneWriteLocks([&] {
        if (BodySetup != nullptr) BodySetup->UpdateTriangleMeshVertices(NewPositions);
        TArray<physx::PxShape*> Shapes;
        GetAllShapes(Shapes);
        // Writing the geometry back makes the physics engine rebuild its view of the mesh.
        for (physx::PxShape* Shape : Shapes)
            if (Shape->getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH)
                ChangeShape(*this, *Shape, [](physx::PxShape& Target) { Target.setGeometry(physx::PxGeometry(Target.getGeometry())); });
    });
}

// ---- Welding ----

bool FBodyInstance::Weld(FBodyInstance* Child, const FTransform& ChildTransform) {
    // A null child, or a child without a setup, returns false with nothing changed.
    UBodySetup* ChildSetup = Child != nullptr ? Child->GetBodySetup() : nullptr;
    if (ChildSetup == nullptr) return false;
    // This body's transform carries its current scale, so the child's placement is expressed in
    // this body's scaled local space.
    FTransform Mine = GetWorldTransform();
    Mine.SetScale3D(Scale3D);
    const FTransform Relative = ChildTransform.GetRelativeTransform(Mine);
    // The child's user data must name the child, because the welded shapes point at it and UnWeld
    // finds them through it.
    if (Child->EngineUserData.Kind != FPhysicsUserData::BodyInstance) Child->EngineUserData = FPhysicsUserData{FPhysicsUserData::BodyInstance, Child};

    RunUnderSceneWriteLocks([&] {
        physx::PxMaterial* SimpleMaterial = GetSimpleShapeMaterial()->GetEngineMaterial();
        TArray<UPhysicalMaterial*> ComplexMaterials;
        GetComplexShapeMaterials(ComplexMaterials);
        const UBodySetup* MySetup = GetBodySetup();
        const bool bComplexAsSimple = MySetup != nullptr && MySetup->CollisionTraceFlag == CTF_UseComplexAsSimple;
        FShapeCreationData ShapeData;
        BuildShapeFilterData(ShapeData);
        BuildShapeFlags(ShapeData, ECollisionEnabled(CollisionEnabled), bComplexAsSimple);
        TArray<physx::PxShape*> NewShapes;
        // The child's setup creates new shapes on each actor this body has, and NewShapes collects
        // the shapes from both actors.
        for (physx::PxRigidActor* Actor : {SyncActor, AsyncActor})
            if (Actor != nullptr)
                ChildSetup->AttachShapesToActor(this, *Actor, 0, Scale3D, SimpleMaterial, ComplexMaterials, ShapeData, Relative, &NewShapes, false);
        // The shapes live on this body's actor but answer for the child's settings.
        for (physx::PxShape* Shape : NewShapes) Shape->userData = &Child->EngineUserData;
        // Materials, filtering, mass and damping are refreshed to include the new shapes. The
        // child's own actors are released last, after its shapes have been built onto this body.
        ReapplyMaterials();
        UpdatePhysicsFilterData(true);
        RecomputeMass();
        ApplyDamping();
        Child->ReleaseEngineActors();
    });
    return true;
}

// Removes every shape on either actor whose user data resolves to Child. A null child does
// nothing.
void FBodyInstance::UnWeld(FBodyInstance* Child) {
    if (Child == nullptr) return;
    bool bDetached = false;
    RunUnderSceneWriteLocks([&] {
        for (physx::PxRigidActor* Actor : {SyncActor, AsyncActor}) {
            if (Actor == nullptr) continue;
            TArray<physx::PxShape*> Shapes;
            // The shapes are copied into an array first, so detaching them does not disturb the
            // loop.
            Shapes.AddUninitialized(int32(Actor->getNbShapes()));
            Actor->getShapes(Shapes.GetData(), uint32(Shapes.Num()));
            for (physx::PxShape* Shape : Shapes) {
                if (FPhysicsUserData::GetBodyInstance(Shape->userData) != Child) continue;
                // User data is cleared before the shape is detached, so the detached shape no
                // longer points at the child.
                Shape->userData = nullptr;
                Actor->detachShape(*Shape, true);
                bDetached = true;
            }
        }
    });
    // Materials, filtering, mass and damping are refreshed only when at least one shape left.
    if (bDetached) RefreshAfterShapeChange();
}

// Recomputes everything that depends on the shape set, in the same order Weld uses after
// attaching.
void FBodyInstance::RefreshAfterShapeChange() {
    ReapplyMaterials();
    UpdatePhysicsFilterData(true);
    RecomputeMass();
    ApplyDamping();
}

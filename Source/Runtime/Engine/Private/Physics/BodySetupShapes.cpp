// Turning a body setup's geometry into physics-engine shapes on one actor.
#include "HAL/ConsoleManager.h"

#include "PhysicsConsoleValues.h"
#include "Math/MathUtility.h"
#include "Physics/BodyInstance.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "PhysXConversions.h"
#include "PxPhysics.h"

#include <cmath>

namespace {

// PxVec3 math in these helpers works per component, so Mul is a component-wise product, not a dot
// or cross product.
physx::PxVec3 Abs(const physx::PxVec3& V) { return {std::fabs(V.x), std::fabs(V.y), std::fabs(V.z)}; }
float MinComponent(const physx::PxVec3& V) { return FMath::Min3(V.x, V.y, V.z); }
float MaxComponent(const physx::PxVec3& V) { return FMath::Max3(V.x, V.y, V.z); }
physx::PxVec3 Mul(const physx::PxVec3& A, const physx::PxVec3& B) { return {A.x * B.x, A.y * B.y, A.z * B.z}; }
// Rejects zero, negative, NaN and infinite sizes, so an element that fails this test gets no shape
// at all.
bool IsFinitePositive(float Value) { return std::isfinite(Value) && Value > 0.0f; }
// Accepts a quaternion whose squared length lies within 0.01 of 1; e.g. (0,0,0,1.004) passes with
// squared length about 1.008.
bool IsUnitRotation(const physx::PxQuat& Q) { return std::fabs(Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w - 1.0f) <= 0.01f; }

// A scale whose every component is (nearly) zero would make empty shapes: it becomes 0.1.
physx::PxVec3 NonZeroScale(const FVector& Scale) {
    if (std::fabs(Scale.X) < 0.0001f && std::fabs(Scale.Y) < 0.0001f && std::fabs(Scale.Z) < 0.0001f) return {0.1f, 0.1f, 0.1f};
    return ToPx(Scale);
}

// One attachment: the derived scales and the element-by-element shape building.
class FShapeAttachHelper {
public:
    // Derives every scale once per attachment. Example: BodyScale (-2,-3,-1) with relative scale
    // (1,0.5,1) gives Scale3D (-2,-3,-1), MinScaleAbs 1 and MinScale -1, then MinScaleAbs 0.5 and
    // Scale3DAbs (2,1.5,1). With BodyScale (2,-3,1), MinScale stays +1.
    FShapeAttachHelper(const UBodySetup& InSetup, physx::PxRigidActor& InActor, int32 InSceneType,
                       const FVector& BodyScale, physx::PxMaterial* InSimpleMaterial, const TArray<UPhysicalMaterial*>& InComplexMaterials,
                       const FShapeCreationData& InShapeData, const FTransform& RelativeTM, TArray<physx::PxShape*>* InNewShapes,
                       bool bInShapeSharing)
        : Setup(InSetup), Actor(InActor), SceneType(InSceneType), SimpleMaterial(InSimpleMaterial),
          ComplexMaterials(InComplexMaterials), ShapeData(InShapeData), NewShapes(InNewShapes), bShapeSharing(bInShapeSharing) {
        Scale3D = NonZeroScale(BodyScale);
        Scale3DAbs = Abs(Scale3D);
        MinScaleAbs = MinComponent(Scale3DAbs);
        // MinScale is negative only when all three components are, which flips sphere centres
        // through the origin.
        MinScale = MaxComponent(Scale3D) < 0.0f ? -MinScaleAbs : MinScaleAbs;
        if (std::fabs(MinScale) < 1e-8f) MinScale = MinScaleAbs = 0.1f;
        const physx::PxVec3 RelativeScale = Abs(NonZeroScale(RelativeTM.GetScale3D()));
        const float MinRelative = MinComponent(RelativeScale);
        // MinScaleAbs takes in the smallest relative scale but MinScale does not; sphere centres
        // get the relative scale through RelativePosition instead.
        MinScaleAbs *= MinRelative < 1e-8f ? 0.1f : MinRelative;
        Scale3DAbs = Mul(Scale3DAbs, RelativeScale);
        Relative = ToPx(RelativeTM);
        RelativeScale3D = ToPx(RelativeTM.GetScale3D());
        // Console values are read once here, so the helper never sees later changes to them.
        ContactOffsetFactor = PhysicsConsoleFloat(u"p.ContactOffsetFactor", 0.01f);
        MaxContactOffset = PhysicsConsoleFloat(u"p.MaxContactOffset", 1.0f);
        // An odd number of negative components mirrors the body, and the mirrored meshes are then
        // chosen for convex and triangle shapes.
        bMirrored = Scale3D.x * Scale3D.y * Scale3D.z < 0.0f;
        // Mirroring is undone by the X-negated meshes; the remaining sign flips pair up into
        // a half turn about the axis whose scale stayed positive.
        if (Scale3D.y <= 0.0f && Scale3D.z <= 0.0f) Compensation = physx::PxQuat(PI, physx::PxVec3(1, 0, 0));
        else if (Scale3D.y <= 0.0f) Compensation = physx::PxQuat(PI, physx::PxVec3(0, 0, 1));
        else if (Scale3D.z <= 0.0f) Compensation = physx::PxQuat(PI, physx::PxVec3(0, 1, 0));
    }

    // Radius uses the smallest absolute scale so that non-uniform scale keeps spheres round; e.g.
    // radius 10 under scale (2,3,4) becomes 20, with contact offset min(1, 0.2) = 0.2.
    void AddSpheres() {
        for (const FKSphereElem& Sphere : Setup.AggGeom.SphereElems) {
            const float Radius = Sphere.Radius * MinScaleAbs;
            if (!IsFinitePositive(Radius)) continue;
            // Spheres carry no rotation, only the placed centre times MinScale.
            const physx::PxTransform Pose(RelativePosition(Sphere.Center) * MinScale);
            AttachShape(physx::PxSphereGeometry(Radius), Pose, FMath::Min(MaxContactOffset, Radius * ContactOffsetFactor), SimpleFlags);
        }
    }

    void AddBoxes() {
        for (const FKBoxElem& Box : Setup.AggGeom.BoxElems) {
            // Box sizes are full extents and are halved here; e.g. X 100 under an absolute scale
            // of 2 gives a half extent of 100.
            const physx::PxVec3 Half = Mul(physx::PxVec3(Box.X, Box.Y, Box.Z) * 0.5f, Scale3DAbs);
            if (!IsFinitePositive(Half.x) || !IsFinitePositive(Half.y) || !IsFinitePositive(Half.z)) continue;
            const physx::PxQuat Orientation(Box.Orientation.X, Box.Orientation.Y, Box.Orientation.Z, Box.Orientation.W);
            const physx::PxTransform Pose(Mul(RelativePosition(Box.Center), Scale3D), Relative.q * Orientation);
            // Elements with a non-finite pose or scale, or a rotation far from unit length, get no
            // shape.
            if (!Pose.p.isFinite() || !Pose.q.isFinite() || !RelativeScale3D.isFinite() || !IsUnitRotation(Pose.q)) continue;
            // The contact offset follows the thinnest side: half extents (100,50,10) with factor
            // 0.01 give 0.1.
            AttachShape(physx::PxBoxGeometry(Half.x, Half.y, Half.z), Pose, FMath::Min(MaxContactOffset, ContactOffsetFactor * MinComponent(Half)),
                        SimpleFlags);
        }
    }

    void AddCapsules() {
        // Turns the element's Z axis into the physics engine's capsule axis, X.
        const physx::PxQuat ZToX(0.70710677f, 0.0f, 0.70710677f, std::cos(PI / 2.0f));
        for (const FKSphylElem& Sphyl : Setup.AggGeom.SphylElems) {
            // The radius follows the larger of the X and Y scales and is at least 0.1.
            float Radius = FMath::Max(Sphyl.Radius * FMath::Max(Scale3DAbs.x, Scale3DAbs.y), 0.1f);
            // Length holds only the cylinder part, so both caps (2 * Radius) are added before
            // scaling by Z and halving.
            const float HalfLength = (2.0f * Sphyl.Radius + Sphyl.Length) * Scale3DAbs.z * 0.5f;
            // Capping the radius at the half length keeps the capsule within its scaled length.
            // Radius 10 and Length 40 with Z scale 1 give radius 10 and HalfHeight 20. With Z
            // scale 0.2, HalfLength is 6, the radius 6, and HalfHeight is raised from 0 to 0.1.
            Radius = FMath::Min(Radius, HalfLength);
            const float HalfHeight = FMath::Max(HalfLength - Radius, 0.1f);
            if (!IsFinitePositive(Radius) || !IsFinitePositive(HalfHeight)) continue;
            const physx::PxQuat Orientation(Sphyl.Orientation.X, Sphyl.Orientation.Y, Sphyl.Orientation.Z, Sphyl.Orientation.W);
            // The axis turn is applied first and the element orientation after it, so the capsule
            // lies along the element's Z.
            const physx::PxTransform Pose(Mul(RelativePosition(Sphyl.Center), Scale3D), Orientation * ZToX);
            AttachShape(physx::PxCapsuleGeometry(Radius, HalfHeight), Pose, FMath::Min(MaxContactOffset, Radius * ContactOffsetFactor),
                        SimpleFlags);
        }
    }

    void AddConvexElements() {
        for (const FKConvexElem& Convex : Setup.AggGeom.ConvexElems) {
            // A missing unmirrored mesh skips the element even when the mirrored one would be
            // used.
            if (Convex.ConvexMesh == nullptr) continue;
            physx::PxConvexMesh* Mesh = bMirrored ? Convex.MirroredConvexMesh : Convex.ConvexMesh;
            if (Mesh == nullptr || !IsFiniteWithScale(Convex.Transform)) continue;
            const physx::PxTransform Element = ToPx(Convex.Transform);
            if (!IsUnitRotation(Element.q)) continue;
            // Element and body scales combine by absolute value; mirroring comes from the mesh
            // choice and Compensation, not from a negative mesh scale.
            const physx::PxVec3 MeshScale = Mul(Abs(ToPx(Convex.Transform.GetScale3D())), Scale3DAbs);
            if (!IsMeshScaleUsable(MeshScale)) continue;
            const physx::PxQuat ElementRotation = Relative.q * Element.q;
            const physx::PxVec3 ElementPosition = RelativePosition(ToEngine(Element.p));
            // Compensation is applied last, outside the element rotation.
            const physx::PxTransform Pose(Mul(ElementPosition, Scale3D), Compensation * ElementRotation);
            const physx::PxBounds3 Bounds = Mesh->getLocalBounds();
            // The contact offset comes from the mesh's local bounds before MeshScale is applied.
            const float MinHalfExtent = MinComponent((Bounds.maximum - Bounds.minimum) * 0.5f);
            AttachShape(physx::PxConvexMeshGeometry(Mesh, physx::PxMeshScale(MeshScale)), Pose,
                        FMath::Min(MaxContactOffset, ContactOffsetFactor * MinHalfExtent), SimpleFlags);
        }
    }

    void AddTriangleMesh() {
        // A setup has a single triangle mesh; it gets no element transform, only Compensation, and
        // the full MaxContactOffset.
        physx::PxTriangleMesh* Mesh = bMirrored ? Setup.MirroredTriangleMesh : Setup.TriangleMesh;
        if (Mesh == nullptr || !IsMeshScaleUsable(Scale3DAbs)) return;
        // The physics engine's triangle meshes are two-sided already, so bDoubleSidedGeometry
        // needs no flag of its own here.
        AttachShape(physx::PxTriangleMeshGeometry(Mesh, physx::PxMeshScale(Scale3DAbs)), physx::PxTransform(Compensation), MaxContactOffset,
                    ComplexFlags);
    }

private:
    // These are used only at creation; AttachShape then replaces them with the flags from
    // ShapeData. The complex set has no simulation bit.
    static constexpr uint8 SimpleFlags = physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE | physx::PxShapeFlag::eVISUALIZATION;
    static constexpr uint8 ComplexFlags = physx::PxShapeFlag::eSCENE_QUERY_SHAPE | physx::PxShapeFlag::eVISUALIZATION;

    // An element centre placed by the relative transform (scaled, rotated, translated).
    physx::PxVec3 RelativePosition(const FVector& Centre) const { return Relative.q.rotate(Mul(ToPx(Centre), RelativeScale3D)) + Relative.p; }

    // Each axis must lie in [0.000001, 1000000]; e.g. (2, 0.0000001, 1) is refused and the mesh
    // gets no shape.
    static bool IsMeshScaleUsable(const physx::PxVec3& Scale) {
        return Scale.isFinite() && MaxComponent(Scale) <= 1000000.0f && MinComponent(Scale) >= 0.000001f;
    }

    // The default physical material is fetched only because createShape needs one; the real
    // materials are applied further down. An exclusive shape (no sharing) is attached before it is
    // configured and is released if attaching fails. A shared shape is configured first and
    // attached at the end.
    void AttachShape(const physx::PxGeometry& Geometry, const physx::PxTransform& Pose, float ContactOffset, uint8 InitialFlags) {
        physx::PxMaterial* InitialMaterial = UPhysicalMaterial::GetDefaultPhysicalMaterial()->GetEngineMaterial();
        if (InitialMaterial == nullptr) return;
        // The exclusive flag is the inverse of bShapeSharing.
        physx::PxShape* Shape = GPhysXSDK->createShape(Geometry, &InitialMaterial, 1, !bShapeSharing, InitialFlags);
        if (Shape == nullptr) return;
        if (!bShapeSharing && !Actor.attachShape(*Shape)) {
            Shape->release();
            return;
        }
        Shape->setLocalPose(Pose);
        // The shape enters NewShapes before its contact offset, filters and flags are set.
        if (NewShapes != nullptr) NewShapes->Add(Shape);
        Shape->setContactOffset(ContactOffset);
        const bool bTriangleMesh = Geometry.getType() == physx::PxGeometryType::eTRIANGLEMESH;
        // Triangle meshes take the complex query filter and every other geometry the simple one.
        Shape->setQueryFilterData(bTriangleMesh ? ShapeData.QueryComplexFilterData : ShapeData.QuerySimpleFilterData);
        // Shared shapes use the sync scene flags; the others use them only for SceneType 0.
        const uint8 SceneFlags = bShapeSharing || SceneType == 0 ? ShapeData.SyncShapeFlags : ShapeData.AsyncShapeFlags;
        Shape->setFlags(SceneFlags | (bTriangleMesh ? ShapeData.ComplexShapeFlags : ShapeData.SimpleShapeFlags));
        Shape->setSimulationFilterData(ShapeData.SimFilterData);
        FBodyInstance::ApplyMaterialToShape_AssumesLocked(*Shape, SimpleMaterial, ComplexMaterials, bShapeSharing);
        if (bShapeSharing) {
            // The actor takes its own reference, so releasing the creation reference leaves the
            // actor holding the shape.
            Actor.attachShape(*Shape);
            Shape->release();
        }
    }

    // Held by reference, so the helper must not outlive the setup, material array or shape data
    // passed to it.
    const UBodySetup& Setup;
    physx::PxRigidActor& Actor;
    int32 SceneType;
    physx::PxMaterial* SimpleMaterial;
    const TArray<UPhysicalMaterial*>& ComplexMaterials;
    const FShapeCreationData& ShapeData;
    TArray<physx::PxShape*>* NewShapes;
    bool bShapeSharing;
    // Scale3D keeps its signs; Scale3DAbs is the absolute body scale times the absolute relative
    // scale; RelativeScale3D is the raw relative scale.
    physx::PxVec3 Scale3D, Scale3DAbs, RelativeScale3D;
    float MinScale = 1.0f, MinScaleAbs = 1.0f;
    physx::PxTransform Relative;
    float ContactOffsetFactor = 0.01f, MaxContactOffset = 1.0f;
    bool bMirrored = false;
    physx::PxQuat Compensation;

};

} // namespace

// Does nothing without the physics SDK. Simple elements are built unless the setup traces complex
// as simple, and the triangle mesh is built unless it traces simple as complex, so any other flag
// value builds both.
void UBodySetup::AttachShapesToActor(FBodyInstance* Body, physx::PxRigidActor& Actor, int32 SceneType, const FVector& BodyScale,
                                     physx::PxMaterial* SimpleMaterial, const TArray<UPhysicalMaterial*>& ComplexMaterials,
                                     const FShapeCreationData& ShapeData, const FTransform& RelativeTM, TArray<physx::PxShape*>* NewShapes,
                                     bool bShapeSharing) {
    if (GPhysXSDK == nullptr) return;
    // Meshes must be loaded before the helper reads the mesh pointers.
    LoadPhysicsMeshes();
    FShapeAttachHelper Helper(*this, Actor, SceneType, BodyScale, SimpleMaterial, ComplexMaterials, ShapeData, RelativeTM, NewShapes,
                              bShapeSharing);
    if (CollisionTraceFlag != CTF_UseComplexAsSimple) {
        Helper.AddSpheres();
        Helper.AddBoxes();
        Helper.AddCapsules();
        Helper.AddConvexElements();
    }
    if (CollisionTraceFlag != CTF_UseSimpleAsComplex) Helper.AddTriangleMesh();
    // Shapes are attached even when Body is null; only the rigid-body flags below need it.
    if (Body == nullptr) return;
    if (physx::PxRigidDynamic* RigidBody = Body->GetRigidBody()) {
        // Each of these three flags is set or cleared to match its bit in ShapeData.SyncBodyFlags,
        // whatever the actor had before.
        for (physx::PxRigidBodyFlag::Enum Flag : {physx::PxRigidBodyFlag::eKINEMATIC, physx::PxRigidBodyFlag::eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES,
                                                  physx::PxRigidBodyFlag::eENABLE_CCD})
            RigidBody->setRigidBodyFlag(Flag, (ShapeData.SyncBodyFlags & Flag) != 0);
    }
}

// A triangle mesh with a non-empty complex list gets one engine material per usable entry: null
// entries fall back to the default material and entries with no engine material are dropped, so
// the count can be smaller than the list. Every other shape gets SimpleMaterial, or keeps its
// current materials when that is null.
void FBodyInstance::ApplyMaterialToShape_AssumesLocked(physx::PxShape& Shape, physx::PxMaterial* SimpleMaterial,
                                                       const TArray<UPhysicalMaterial*>& ComplexMaterials, bool bSharedShape) {
    (void)bSharedShape;
    if (Shape.getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH && ComplexMaterials.Num() > 0) {
        TArray<physx::PxMaterial*> Materials;
        for (UPhysicalMaterial* Material : ComplexMaterials) {
            physx::PxMaterial* EngineMaterial = (Material != nullptr ? Material : UPhysicalMaterial::GetDefaultPhysicalMaterial())->GetEngineMaterial();
            if (EngineMaterial != nullptr) Materials.Add(EngineMaterial);
        }
        Shape.setMaterials(Materials.GetData(), physx::PxU16(Materials.Num()));
        return;
    }
    if (SimpleMaterial != nullptr) Shape.setMaterials(&SimpleMaterial, 1);
}

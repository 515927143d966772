// Shapes, rigid actors and their Bullet bodies, mass properties, and the Bullet hooks that
// give each shape its own material and filtering inside a multi-shape actor.
#include "PxInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>

namespace physx {

// Spheres and capsules are their margin. A box keeps its margin inside but rounds its edges
// and corners by it, and hulls grow by theirs: both are kept small against the caller's typical
// size (Bullet's default would round a box's corners by 4 % of that size).
static constexpr btScalar HullMargin = 0.004f;

// Returns the actor's own frame in Bullet units. A static body sits at the actor pose. A dynamic
// body sits at its centre of mass, so the centre-of-mass offset is undone. Example: a centre of
// mass at local (0,1,0) with the body at world (0,1,0) and no rotation gives an actor frame at the
// world origin.
btTransform ActorFrameBt(const PxRigidActor& Actor) {
    const btTransform& Body = Actor.Object->getWorldTransform();
    if (Actor.Type == PxActorType::eRIGID_STATIC) return Body;
    return Body * ToBt(Actor.CenterOfMass, Actor.Physics->LengthScale).inverse();
}

// A shape's world transform is the actor frame times its local pose. It also includes the extra
// offset that only height fields carry, so the result matches the child transform
// RebuildCollisionShape gives the compound.
btTransform ShapeWorldBt(const PxRigidActor& Actor, const PxShape& Shape) {
    btTransform World = ActorFrameBt(Actor) * ToBt(Shape.LocalPose, Shape.LengthScale);
    return Shape.BulletOffset ? World * *Shape.BulletOffset : World;
}

// Builds the attributes the scene's filter shader receives. Any actor that is not static is cast
// to PxRigidDynamic, and the kinematic bit is added when that body flag is set.
PxFilterObjectAttributes ActorAttributes(const PxRigidActor& Actor) {
    if (Actor.Type == PxActorType::eRIGID_STATIC) return PxFilterObjectFlag::eRIGID_STATIC;
    const auto& Dynamic = static_cast<const PxRigidDynamic&>(Actor);
    return PxFilterObjectFlag::eRIGID_DYNAMIC | ((Dynamic.BodyFlags & PxRigidBodyFlag::eKINEMATIC) ? PxFilterObjectFlag::eKINEMATIC : 0);
}

// Maps a Bullet child index to one of the actor's shapes. With no shapes it returns null. With one
// shape, or an index outside the list, it returns the first shape. Example: with three shapes,
// index 5 yields Shapes[0].
PxShape* ShapeOfPart(const PxRigidActor& Actor, int ChildIndex) {
    if (Actor.Shapes.empty()) return nullptr;
    if (Actor.Shapes.size() == 1 || ChildIndex < 0 || ChildIndex >= int(Actor.Shapes.size())) return Actor.Shapes[0];
    return Actor.Shapes[ChildIndex];
}

// --- Bullet shapes ---------------------------------------------------------------------------

static btVector3 ScaledPoint(const PxVec3& V, const PxMeshScale& Scale, PxReal LengthScale) {
    // Applies the mesh scale along the axes of Scale.rotation. The point is rotated into that
    // frame, each axis is multiplied by its factor, the point is rotated back, and the result is
    // converted to Bullet length units.
    const PxVec3 InScaleFrame = Scale.rotation.rotate(V);
    const PxVec3 Scaled(InScaleFrame.x * Scale.scale.x, InScaleFrame.y * Scale.scale.y, InScaleFrame.z * Scale.scale.z);
    return ToBt(Scale.rotation.rotateInv(Scaled), LengthScale);
}

// Creates the Bullet shape for the shape's geometry, with every length multiplied by the length
// scale. The shape records itself as the Bullet shape's user pointer. Unsupported geometry types
// return false and leave BulletShape and BulletOffset as they were.
bool BuildBulletShape(PxShape& Shape) {
    const PxGeometry& G = Shape.Geometry;
    const PxReal S = Shape.LengthScale;
    btCollisionShape* Made = nullptr;
    switch (G.Type) {
    case PxGeometryType::eSPHERE: Made = new btSphereShape(G.Radius * S); break;
    case PxGeometryType::eBOX: {
        // The margin must stay below every half extent.
        const btVector3 Half = ToBt(G.HalfExtents, S);
        auto* Box = new btBoxShape(Half);
        // Example: half extents (0.003, 1, 1) have their smallest axis at 0.003, so the margin is
        // min(0.004, 0.0015) = 0.0015.
        Box->setMargin(std::min(HullMargin, Half[Half.minAxis()] * 0.5f));
        Made = Box;
        break;
    }
    // The capsule lies along X. Bullet takes the radius and the full length of the cylinder part,
    // hence twice the half height.
    case PxGeometryType::eCAPSULE: Made = new btCapsuleShapeX(G.Radius * S, 2 * G.HalfHeight * S); break;
    // The plane's normal is +X through the local origin, so the shape's local pose alone places
    // and orients the plane.
    case PxGeometryType::ePLANE: Made = new btStaticPlaneShape(btVector3(1, 0, 0), 0); break;
    case PxGeometryType::eCONVEXMESH: {
        auto* Hull = new btConvexHullShape();
        // Passing false skips the bounds update for each point. The single recalcLocalAabb call
        // below does it once all points are in.
        for (const PxVec3& V : G.ConvexMesh->Vertices) Hull->addPoint(ScaledPoint(V, G.Scale, S), false);
        Hull->recalcLocalAabb();
        Hull->setMargin(HullMargin);
        Made = Hull;
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
        // The mesh's tree is shared by every shape of it; each shape scales it to its size.
        Made = new btScaledBvhTriangleMeshShape(G.TriangleMesh->Shape,
                                                btVector3(G.Scale.scale.x * S, G.Scale.scale.y * S, G.Scale.scale.z * S));
        break;
    case PxGeometryType::eHEIGHTFIELD: {
        PxHeightField& Field = *G.HeightField;
        // Heights are laid out with Z up: columns run along X and rows along Y. The height scale
        // passed here is 1 because the real scales go in through setLocalScaling. Bullet reads the
        // heights in place from Field.Heights.
        auto* Terrain = new btHeightfieldTerrainShape(int(Field.Columns), int(Field.Rows), Field.Heights.data(), 1.0f,
                                                      Field.MinHeight, Field.MaxHeight, 2, PHY_FLOAT, false);
        // Each grid step and height is stretched by its geometry scale and by the length scale.
        const btVector3 Scaling(G.ColumnScale * S, G.RowScale * S, G.HeightScale * S);
        Terrain->setLocalScaling(Scaling);
        // Bullet centres the field on its bounds; the stand-in's field starts at its pose.
        Shape.BulletOffset = new btTransform(btQuaternion::getIdentity(),
                                             btVector3((Field.Columns - 1) * 0.5f * Scaling.x(), (Field.Rows - 1) * 0.5f * Scaling.y(),
                                                       (Field.MinHeight + Field.MaxHeight) * 0.5f * Scaling.z()));
        Made = Terrain;
        break;
    }
    default: return false;
    }
    // ShapeOfWrapper and ChildPairWanted read this user pointer to get from a Bullet child back to
    // the PxShape.
    Made->setUserPointer(&Shape);
    Shape.BulletShape = Made;
    return true;
}

// Frees both Bullet objects and clears the pointers, so a later BuildBulletShape or
// DestroyBulletShape finds nothing stale. BulletOffset is non-null only for height fields.
void DestroyBulletShape(PxShape& Shape) {
    delete Shape.BulletShape;
    delete Shape.BulletOffset;
    Shape.BulletShape = nullptr;
    Shape.BulletOffset = nullptr;
}

// --- Shapes ----------------------------------------------------------------------------------

static bool TriggerFlagsValid(PxU8 Flags) {
    // A shape may carry neither flag or one of them, but not both trigger and simulation at once.
    return (Flags & (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE)) !=
           (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
}

// Checks run in order: geometry, materials, flags, then trigger geometry. Any failure reports an
// error and returns null without allocating. The shape takes its length scale from this PxPhysics
// and a contact offset of 2 % of Scale.length; for example, Scale.length 100 gives 2.
PxShape* PxPhysics::createShape(const PxGeometry& Geometry, PxMaterial* const* Materials, PxU16 MaterialCount, bool bExclusive,
                                PxU8 Flags) {
    if (!Geometry.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createShape: invalid geometry (type %u)", unsigned(Geometry.Type));
        return nullptr;
    }
    // Rejects a null array, a zero count, or any null entry anywhere among the first MaterialCount
    // pointers.
    if (!Materials || MaterialCount == 0 || std::find(Materials, Materials + MaterialCount, nullptr) != Materials + MaterialCount) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createShape: every shape needs its materials");
        return nullptr;
    }
    if (!TriggerFlagsValid(Flags)) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createShape: a shape cannot be both a trigger and a simulation shape");
        return nullptr;
    }
    if ((Flags & PxShapeFlag::eTRIGGER_SHAPE) && !Geometry.isConvexKind()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createShape: a trigger shape must be a sphere, box, capsule or convex mesh");
        return nullptr;
    }
    PxShape* Shape = new PxShape();
    Shape->Geometry = Geometry;
    // Only the material pointers are copied; the shape does not take ownership of the materials.
    Shape->Materials.assign(Materials, Materials + MaterialCount);
    Shape->bExclusive = bExclusive;
    Shape->Flags = Flags;
    Shape->LengthScale = LengthScale;
    Shape->ContactOffset = 0.02f * Scale.length;
    BuildBulletShape(*Shape);
    return Shape;
}

// Wraps the single material in a one-element array so that the same checks apply.
PxShape* PxPhysics::createShape(const PxGeometry& Geometry, PxMaterial& Material, bool bExclusive) {
    PxMaterial* Materials[] = {&Material};
    return createShape(Geometry, Materials, 1, bExclusive);
}

// A shape is freed only after it has been released and is attached to no actor. Release and the
// last detach may happen in either order.
static void DeleteShapeIfUnused(PxShape* Shape) {
    if (Shape->bReleased && Shape->AttachCount == 0) {
        DestroyBulletShape(*Shape);
        delete Shape;
    }
}

// If the shape is still attached, freeing waits for its last detach or for the destruction of the
// last actor holding it.
void PxShape::release() {
    bReleased = true;
    DeleteShapeIfUnused(this);
}

void PxShape::setFlags(PxU8 InFlags) {
    // Uses the same rules as createShape. An invalid mask is refused as a whole and the old flags
    // stay.
    if (!TriggerFlagsValid(InFlags) || ((InFlags & PxShapeFlag::eTRIGGER_SHAPE) && !Geometry.isConvexKind())) {
        FW_PX_ERROR(eINVALID_PARAMETER, "setFlags: a trigger shape must be a sphere, box, capsule or convex mesh and no simulation shape");
        return;
    }
    Flags = InFlags;
}

// Builds the new mask and sends it through setFlags, so a single flag change cannot bypass the
// trigger checks.
void PxShape::setFlag(PxShapeFlag::Enum Flag, bool bValue) { setFlags(bValue ? PxU8(Flags | Flag) : PxU8(Flags & ~Flag)); }

void PxShape::setLocalPose(const PxTransform& Pose) {
    if (FW_PX_REFUSE_NONFINITE(Pose.isValid(), "pose")) return;
    LocalPose = Pose;
    // The compound holds a copy of each child transform, so the actor recorded in Actor must
    // rebuild. RebuildCollisionShape clears bShapesDirty again.
    if (Actor) Actor->bShapesDirty = true, Actor->RebuildCollisionShape();
}

void PxShape::setGeometry(const PxGeometry& NewGeometry) {
    // Only the same geometry type is accepted. Switching type could add a mesh, plane or height
    // field to a simulated dynamic body, which attachShape refuses.
    if (!NewGeometry.isValid() || NewGeometry.Type != Geometry.Type) {
        FW_PX_ERROR(eINVALID_PARAMETER, "setGeometry: invalid geometry or another kind (type %u)", unsigned(NewGeometry.Type));
        return;
    }
    // Exclusive shapes, and shared shapes that are not attached, may change geometry.
    if (!bExclusive && AttachCount > 0) {
        FW_PX_ERROR(eINVALID_OPERATION, "setGeometry: a shared shape cannot change while attached");
        return;
    }
    // The actor's compound refers to the old Bullet shape until it is rebuilt over the new one.
    btCollisionShape* OldShape = BulletShape;
    btTransform* OldOffset = BulletOffset;
    BulletShape = nullptr;
    BulletOffset = nullptr;
    Geometry = NewGeometry;
    BuildBulletShape(*this);
    if (Actor) Actor->bShapesDirty = true, Actor->RebuildCollisionShape();
    // The old Bullet objects are freed only after the rebuild, once the body no longer points at
    // them.
    delete OldShape;
    delete OldOffset;
}

void PxShape::setContactOffset(PxReal Offset) {
    // Only the stored value changes; the Bullet shape is not touched here.
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Offset) && Offset >= 0, "contact offset")) return;
    ContactOffset = Offset;
}

// Replaces the whole list. No rebuild is needed because CombineMaterials reads the materials when
// each contact is added.
void PxShape::setMaterials(PxMaterial* const* InMaterials, PxU16 Count) {
    if (!InMaterials || Count == 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "setMaterials: a shape needs at least one material");
        return;
    }
    Materials.assign(InMaterials, InMaterials + Count);
}

// --- Actors ----------------------------------------------------------------------------------

static btRigidBody* MakeBody(PxRigidActor& Actor, const PxTransform& Pose) {
    // The body starts with zero mass, no motion state and no collision shape;
    // RebuildCollisionShape gives it a shape afterwards. The custom-material flag makes Bullet
    // call CombineMaterials for this body's contacts.
    btRigidBody::btRigidBodyConstructionInfo Info(0, nullptr, nullptr);
    Info.m_startWorldTransform = ToBt(Pose, Actor.Physics->LengthScale);
    auto* Body = new btRigidBody(Info);
    Body->setUserPointer(&Actor);
    Body->setCollisionFlags(Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    Actor.Object = Body;
    return Body;
}

// With no shapes yet, RebuildCollisionShape installs an empty compound, so the body always has a
// collision shape.
PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& Pose) {
    if (!Pose.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createRigidStatic: the pose is not finite or its rotation not unit");
        return nullptr;
    }
    auto* Actor = new PxRigidStatic();
    Actor->Physics = this;
    MakeBody(*Actor, Pose);
    Actor->RebuildCollisionShape();
    return Actor;
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& Pose) {
    if (!Pose.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createRigidDynamic: the pose is not finite or its rotation not unit");
        return nullptr;
    }
    auto* Actor = new PxRigidDynamic();
    Actor->Physics = this;
    btRigidBody* Body = MakeBody(*Actor, Pose);
    // Mass, sleep threshold and damping are pushed to Bullet only after MakeBody has set Object.
    // Re-setting AngularDamping sends both damping values to Bullet.
    Actor->ApplyMassToBody();
    // Example: Scale.speed 10 gives a threshold of 5e-3, which setSleepThreshold turns into a
    // speed of 0.1 in caller units.
    Actor->setSleepThreshold(5e-5f * Scale.speed * Scale.speed);
    Actor->setAngularDamping(Actor->AngularDamping);
    // A deactivation time of zero starts the body with a full wake counter.
    Body->setDeactivationTime(0);
    Actor->RebuildCollisionShape();
    return Actor;
}

// Each shape loses one attachment and forgets this actor. A shared shape survives until it is
// released and detached everywhere else. A lone shape used directly is not inside Compound, so
// deleting Compound does not free it.
PxRigidActor::~PxRigidActor() {
    for (PxShape* Shape : Shapes) {
        Shape->AttachCount--;
        if (Shape->Actor == this) Shape->Actor = nullptr;
        // An exclusive shape lives and dies with its actor.
        if (Shape->bExclusive) Shape->bReleased = true;
        DeleteShapeIfUnused(Shape);
    }
    delete Object;
    delete Compound;
}

PxRigidDynamic* PxRigidActor::isRigidDynamic() { return Type == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic*>(this) : nullptr; }
PxRigidStatic* PxRigidActor::isRigidStatic() { return Type == PxActorType::eRIGID_STATIC ? static_cast<PxRigidStatic*>(this) : nullptr; }

void PxRigidActor::release() {
    // The body leaves the scene's world before it is deleted, so the world never keeps a dangling
    // pointer.
    if (Scene) Scene->removeActor(*this);
    delete this;
}

// If there is exactly one shape, with no offset and an identity local pose, and the actor is
// static or has an identity centre of mass, that shape's Bullet shape is used directly. Otherwise
// a fresh compound places each child at the inverse centre of mass times its local pose and its
// offset. Zero shapes give an empty compound.
void PxRigidActor::RebuildCollisionShape() {
    const PxReal S = Physics->LengthScale;
    const bool bMassFrame = Type == PxActorType::eRIGID_DYNAMIC;
    const btTransform ToMassFrame = bMassFrame ? ToBt(CenterOfMass, S).inverse() : btTransform::getIdentity();
    btCollisionShape* Chosen = nullptr;
    // The old compound stays alive until the body has switched to the new shape.
    btCollisionShape* OldCompound = Compound;
    Compound = nullptr;
    const bool bDirect = Shapes.size() == 1 && !Shapes[0]->BulletOffset && ToBt(Shapes[0]->LocalPose, S) == btTransform::getIdentity() &&
                         ToMassFrame == btTransform::getIdentity();
    if (bDirect) {
        Chosen = Shapes[0]->BulletShape;
    } else {
        // Past 8 children the compound builds its own tree for child lookups.
        auto* Children = new btCompoundShape(Shapes.size() > 8, int(Shapes.size()));
        for (PxShape* Shape : Shapes) {
            btTransform Child = ToMassFrame * ToBt(Shape->LocalPose, S);
            if (Shape->BulletOffset) Child = Child * *Shape->BulletOffset;
            Children->addChildShape(Child, Shape->BulletShape);
        }
        Compound = Children;
        Chosen = Children;
    }
    Object->setCollisionShape(Chosen);
    // Cached pairs still hold algorithms built for the old shape. They are dropped, and the bounds
    // are refreshed, but only for a body that is in a world.
    if (Scene && Object->getBroadphaseHandle()) {
        btDiscreteDynamicsWorld& World = Scene->World->World;
        World.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(Object->getBroadphaseHandle(), World.getDispatcher());
        World.updateSingleAabb(Object);
    }
    delete OldCompound;
    bShapesDirty = false;
}

bool PxRigidActor::attachShape(PxShape& Shape) {
    // An exclusive shape may belong to only one actor at a time; a shared shape may be attached
    // any number of times.
    if (Shape.bExclusive && Shape.AttachCount > 0) {
        FW_PX_ERROR(eINVALID_OPERATION, "attachShape: an exclusive shape is attached to another actor already");
        return false;
    }
    if (Shape.Geometry.Type == PxGeometryType::eTRIANGLEMESH || Shape.Geometry.Type == PxGeometryType::ePLANE ||
        Shape.Geometry.Type == PxGeometryType::eHEIGHTFIELD) {
        // Bullet simulates these only on bodies that do not move by forces.
        if (Type == PxActorType::eRIGID_DYNAMIC && !(static_cast<PxRigidDynamic*>(this)->BodyFlags & PxRigidBodyFlag::eKINEMATIC) &&
            (Shape.Flags & PxShapeFlag::eSIMULATION_SHAPE)) {
            FW_PX_ERROR(eINVALID_OPERATION, "attachShape: triangle-mesh, plane and height-field shapes simulate only on static or kinematic actors");
            return false;
        }
    }
    Shapes.push_back(&Shape);
    Shape.AttachCount++;
    Shape.Actor = this;
    RebuildCollisionShape();
    return true;
}

void PxRigidActor::detachShape(PxShape& Shape, bool bWakeOnLostTouch) {
    // Detaching a shape that is not on this actor does nothing.
    auto Found = std::find(Shapes.begin(), Shapes.end(), &Shape);
    if (Found == Shapes.end()) return;
    Shapes.erase(Found);
    Shape.AttachCount--;
    if (Shape.Actor == this) Shape.Actor = nullptr;
    RebuildCollisionShape();
    if (Scene) {
        // Every cached touch in the world is cleared, not only those of this shape, along with
        // this shape's trigger pairs.
        Scene->World->Touches.clear();
        Scene->ForgetTriggerPairsOf(&Shape, nullptr);
    }
    if (bWakeOnLostTouch && Type == PxActorType::eRIGID_DYNAMIC) Object->activate(true);
    // Detaching an exclusive shape releases it, and since it now has no attachments, the next call
    // frees it.
    if (Shape.bExclusive) Shape.bReleased = true;
    DeleteShapeIfUnused(&Shape);
}

PxU32 PxRigidActor::getShapes(PxShape** Buffer, PxU32 BufferSize, PxU32 StartIndex) const {
    PxU32 Written = 0;
    // Copies at most BufferSize shapes starting at StartIndex and returns how many were written. A
    // StartIndex past the end yields 0.
    for (PxU32 Index = StartIndex; Index < Shapes.size() && Written < BufferSize; ++Index) Buffer[Written++] = Shapes[Index];
    return Written;
}

// Reports the actor frame, not the Bullet body, which for dynamic actors sits at the centre of
// mass.
PxTransform PxRigidActor::getGlobalPose() const { return FromBt(ActorFrameBt(*this), Physics->LengthScale); }

void PxRigidActor::setGlobalPose(const PxTransform& NewPose, bool bAutowake) {
    if (FW_PX_REFUSE_NONFINITE(NewPose.isValid(), "pose")) return;
    const PxReal S = Physics->LengthScale;
    btTransform Body = ToBt(NewPose, S);
    // For a dynamic actor the body goes to the new pose times the centre-of-mass offset, which is
    // the inverse of ActorFrameBt.
    if (Type == PxActorType::eRIGID_DYNAMIC) Body = Body * ToBt(CenterOfMass, S);
    Object->setWorldTransform(Body);
    // Setting the interpolation transform as well keeps interpolated poses from blending back from
    // the old position.
    Object->setInterpolationWorldTransform(Body);
    if (Scene) Scene->World->World.updateSingleAabb(Object);
    if (bAutowake && Type == PxActorType::eRIGID_DYNAMIC) static_cast<PxRigidDynamic*>(this)->wakeUp();
}

// Scales the Bullet bounds, margins included, about their centre. Example: min (0,0,0), max
// (2,2,2) and Inflation 1.5 give -0.5 to 2.5 on each axis; Inflation 1 returns Bullet's bounds
// unchanged.
PxBounds3 PxRigidActor::getWorldBounds(PxReal Inflation) const {
    btVector3 Min, Max;
    Object->getCollisionShape()->getAabb(Object->getWorldTransform(), Min, Max);
    const btVector3 Centre = (Min + Max) * 0.5f, Half = (Max - Min) * 0.5f * Inflation;
    return PxBounds3{FromBt(Centre - Half, Physics->LengthScale), FromBt(Centre + Half, Physics->LengthScale)};
}

// --- Dynamic actors --------------------------------------------------------------------------

PxRigidDynamic::PxRigidDynamic() : PxRigidActor(PxConcreteType::eRIGID_DYNAMIC) { Type = PxActorType::eRIGID_DYNAMIC; }
PxRigidDynamic::~PxRigidDynamic() = default;

// Object always holds the btRigidBody that MakeBody created.
btRigidBody* PxRigidDynamic::Body() const { return static_cast<btRigidBody*>(Object); }

// Pushes the mass, inertia and gravity settings to Bullet. Inertia is mass times length squared,
// so it is multiplied by S squared; for example, S = 100 turns an inertia of 1 into 10000.
// Kinematic bodies get zero mass, the kinematic flag, and never deactivate.
void PxRigidDynamic::ApplyMassToBody() {
    const PxReal S = Physics->LengthScale;
    btRigidBody* B = Body();
    if (BodyFlags & PxRigidBodyFlag::eKINEMATIC) {
        // Bullet's solver treats a kinematic body as one of infinite mass.
        B->setMassProps(0, btVector3(0, 0, 0));
        B->setCollisionFlags((B->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
        B->setActivationState(DISABLE_DEACTIVATION);
    } else {
        B->setCollisionFlags(B->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        B->setMassProps(Mass, btVector3(Inertia.x, Inertia.y, Inertia.z) * (S * S));
        // Leaving kinematic mode clears DISABLE_DEACTIVATION so the body can sleep again. Other
        // activation states are kept.
        if (B->getActivationState() == DISABLE_DEACTIVATION) B->forceActivationState(ACTIVE_TAG);
    }
    B->updateInertiaTensor();
    // BT_DISABLE_WORLD_GRAVITY keeps the world from overwriting the zero gravity when the body is
    // added. Scene gravity is applied only when the actor is in a scene.
    if (bGravityDisabled || (BodyFlags & PxRigidBodyFlag::eKINEMATIC)) {
        B->setFlags(B->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        B->setGravity(btVector3(0, 0, 0));
    } else {
        B->setFlags(B->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (Scene) B->setGravity(ToBt(Scene->Gravity, S));
    }
}

void PxRigidDynamic::setMass(PxReal Value) {
    // Zero, negative and non-finite masses are refused.
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value > 0, "mass")) return;
    Mass = Value;
    ApplyMassToBody();
}

void PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& Value) {
    // Zero components are accepted; each is converted to Bullet units along with the rest.
    if (FW_PX_REFUSE_NONFINITE(Value.isFinite() && Value.x >= 0 && Value.y >= 0 && Value.z >= 0, "inertia")) return;
    Inertia = Value;
    ApplyMassToBody();
}

void PxRigidDynamic::setCMassLocalPose(const PxTransform& Pose) {
    if (FW_PX_REFUSE_NONFINITE(Pose.isValid(), "centre-of-mass pose")) return;
    // The actor frame is read before CenterOfMass changes, since ActorFrameBt depends on it. The
    // body then moves to the new centre while the actor frame stays put, and the rebuild offsets
    // the shapes so they keep their world place.
    const btTransform Frame = ActorFrameBt(*this);
    CenterOfMass = Pose;
    const btTransform Body = Frame * ToBt(CenterOfMass, Physics->LengthScale);
    Object->setWorldTransform(Body);
    Object->setInterpolationWorldTransform(Body);
    RebuildCollisionShape();
}

void PxRigidDynamic::setLinearDamping(PxReal Value) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0, "damping")) return;
    LinearDamping = Value;
    // The caller's damping slows by 1 / (1 + d dt) a step; Bullet's keeps (1 - b)^dt: b = 1 - e^-d
    // matches both for short steps.
    Body()->setDamping(1 - std::exp(-LinearDamping), 1 - std::exp(-AngularDamping));
}

void PxRigidDynamic::setAngularDamping(PxReal Value) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0, "damping")) return;
    AngularDamping = Value;
    // Bullet sets both dampings at once. Example: d = 1 gives a Bullet damping of 1 - e^-1, about
    // 0.632.
    Body()->setDamping(1 - std::exp(-LinearDamping), 1 - std::exp(-AngularDamping));
}

// Linear velocity passes through the length scale; angular velocity in radians per second has no
// length and is converted as a direction only.
PxVec3 PxRigidDynamic::getLinearVelocity() const { return FromBt(Body()->getLinearVelocity(), Physics->LengthScale); }
PxVec3 PxRigidDynamic::getAngularVelocity() const { return FromBtDir(Body()->getAngularVelocity()); }

void PxRigidDynamic::setLinearVelocity(const PxVec3& Velocity, bool bAutowake) {
    if (FW_PX_REFUSE_NONFINITE(Velocity.isFinite(), "velocity")) return;
    Body()->setLinearVelocity(ToBt(Velocity, Physics->LengthScale));
    // A zero velocity never wakes the body.
    if (bAutowake && Velocity.magnitudeSquared() > 0) wakeUp();
}

void PxRigidDynamic::setAngularVelocity(const PxVec3& Velocity, bool bAutowake) {
    if (FW_PX_REFUSE_NONFINITE(Velocity.isFinite(), "angular velocity")) return;
    Body()->setAngularVelocity(ToBtDir(Velocity));
    if (bAutowake && Velocity.magnitudeSquared() > 0) wakeUp();
}

void PxRigidDynamic::setMaxAngularVelocity(PxReal Value) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Value) && Value >= 0, "maximum angular velocity")) return;
    // The value is only stored here; it is not passed to Bullet.
    MaxAngularVelocity = Value;
}

void PxRigidDynamic::setMaxDepenetrationVelocity(PxReal Value) {
    // NaN fails the comparison, so NaN is refused along with zero and negative values.
    if (FW_PX_REFUSE_NONFINITE(Value > 0, "maximum depenetration velocity")) return;
    MaxDepenetrationVelocity = Value;
}

// eFORCE and eIMPULSE act at the centre of mass. eVELOCITY_CHANGE adds directly to the velocity.
// eACCELERATION multiplies by Mass first; for example, (0, 9.8, 0) on a 2 kg body becomes a force
// of 19.6.
void PxRigidDynamic::addForce(const PxVec3& Force, PxForceMode::Enum Mode, bool bAutowake) {
    if (FW_PX_REFUSE_NONFINITE(Force.isFinite(), "force")) return;
    if (BodyFlags & PxRigidBodyFlag::eKINEMATIC) {
        FW_PX_ERROR(eINVALID_OPERATION, "addForce: forces do not act on kinematic actors");
        return;
    }
    btRigidBody* B = Body();
    const btVector3 F = ToBt(Force, Physics->LengthScale);
    switch (Mode) {
    case PxForceMode::eFORCE: B->applyCentralForce(F); break;
    case PxForceMode::eIMPULSE: B->applyCentralImpulse(F); break;
    case PxForceMode::eVELOCITY_CHANGE: B->setLinearVelocity(B->getLinearVelocity() + F); break;
    case PxForceMode::eACCELERATION: B->applyCentralForce(F * Mass); break;
    }
    if (bAutowake) wakeUp();
}

void PxRigidDynamic::addTorque(const PxVec3& Torque, PxForceMode::Enum Mode, bool bAutowake) {
    if (FW_PX_REFUSE_NONFINITE(Torque.isFinite(), "torque")) return;
    if (BodyFlags & PxRigidBodyFlag::eKINEMATIC) {
        FW_PX_ERROR(eINVALID_OPERATION, "addTorque: torques do not act on kinematic actors");
        return;
    }
    btRigidBody* B = Body();
    const PxReal S = Physics->LengthScale;
    const btVector3 T = ToBtDir(Torque);
    switch (Mode) {
    // Torque is force times length, which is mass times length squared per second squared, so the
    // torque and the impulse scale by S squared. eVELOCITY_CHANGE is an angular velocity and stays
    // unscaled.
    case PxForceMode::eFORCE: B->applyTorque(T * (S * S)); break;
    case PxForceMode::eIMPULSE: B->applyTorqueImpulse(T * (S * S)); break;
    case PxForceMode::eVELOCITY_CHANGE: B->setAngularVelocity(B->getAngularVelocity() + T); break;
    // eACCELERATION is multiplied by the world inertia tensor, rebuilt by inverting Bullet's
    // inverse tensor, which is already in Bullet units.
    case PxForceMode::eACCELERATION: B->applyTorque(B->getInvInertiaTensorWorld().inverse() * T); break;
    }
    if (bAutowake) wakeUp();
}

// Bullet's clearForces zeroes the accumulated force and torque together.
void PxRigidDynamic::clearForce() { Body()->clearForces(); }
void PxRigidDynamic::clearTorque() { Body()->clearForces(); }

void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum Flag, bool bValue) {
    const PxU8 Old = BodyFlags;
    BodyFlags = bValue ? PxU8(BodyFlags | Flag) : PxU8(BodyFlags & ~Flag);
    // Only a change of the kinematic bit triggers the checks and the world re-entry below. Leaving
    // kinematic mode is refused, with the old flags restored, if any simulation shape is a
    // triangle mesh, plane or height field.
    if ((Old ^ BodyFlags) & PxRigidBodyFlag::eKINEMATIC) {
        for (PxShape* Shape : Shapes) {
            const auto Kind = Shape->Geometry.Type;
            if (!bValue && (Shape->Flags & PxShapeFlag::eSIMULATION_SHAPE) &&
                (Kind == PxGeometryType::eTRIANGLEMESH || Kind == PxGeometryType::ePLANE || Kind == PxGeometryType::eHEIGHTFIELD)) {
                FW_PX_ERROR(eINVALID_OPERATION, "setRigidBodyFlag: an actor with a triangle-mesh, plane or height-field shape must stay kinematic");
                BodyFlags = Old;
                return;
            }
        }
        // Any pending kinematic target is dropped on either switch.
        bHasKinematicTarget = false;
        // The broadphase files kinematic and moving bodies apart: re-enter the world.
        if (Scene) Scene->World->World.removeRigidBody(Body());
        ApplyMassToBody();
        if (Scene) Scene->World->World.addRigidBody(Body());
        // A body that becomes simulated is woken; wakeUp ignores kinematic bodies anyway.
        if (!bValue) wakeUp();
    }
    if (Flag == PxRigidBodyFlag::eENABLE_CCD) {
        btVector3 Centre;
        btScalar Radius = 0;
        Object->getCollisionShape()->getBoundingSphere(Centre, Radius);
        // CCD uses half the collision shape's bounding-sphere radius as both the motion threshold
        // and the swept radius. Example: radius 2 gives 1 for both, and clearing the flag sets
        // both to 0.
        Body()->setCcdMotionThreshold(bValue ? Radius * 0.5f : 0);
        Body()->setCcdSweptSphereRadius(bValue ? Radius * 0.5f : 0);
    }
}

void PxRigidDynamic::setGravityDisabled(bool bDisabled) {
    bGravityDisabled = bDisabled;
    ApplyMassToBody();
}

// Only kinematic actors accept a target. It is kept with a flag that getKinematicTarget reports.
void PxRigidDynamic::setKinematicTarget(const PxTransform& Target) {
    if (FW_PX_REFUSE_NONFINITE(Target.isValid(), "kinematic target")) return;
    if (!(BodyFlags & PxRigidBodyFlag::eKINEMATIC)) {
        FW_PX_ERROR(eINVALID_OPERATION, "setKinematicTarget: the actor is not kinematic");
        return;
    }
    KinematicTarget = Target;
    bHasKinematicTarget = true;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& Out) const {
    if (!bHasKinematicTarget) return false;
    Out = KinematicTarget;
    return true;
}

void PxRigidDynamic::setSleepThreshold(PxReal Threshold) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Threshold) && Threshold >= 0, "sleep threshold")) return;
    SleepThreshold = Threshold;
    // Bullet compares speeds: a mass-normalised energy E is a speed of sqrt(2E), and an angular
    // speed is taken over the typical object size.
    const PxReal Speed = std::sqrt(2 * Threshold);
    // Example: a threshold of 5e-3 gives sqrt(0.01) = 0.1. In Bullet units that is 0.1 times
    // LengthScale for both the linear and the angular limit.
    Body()->setSleepingThresholds(Speed * Physics->LengthScale, Speed * Physics->LengthScale);
}

// Bullet counts the seconds a body has been slow (its deactivation time) and lets it sleep past
// gDeactivationTime, which the stand-in sets to the wake counter's reset value; the wake counter
// is what is left of that time.
static constexpr PxReal WakeCounterReset = 0.4f;

// A positive value wakes the body and backdates its slow time, so that WakeCounterReset minus that
// time equals Seconds. For example, 0.1 sets a deactivation time of 0.3. Zero on an awake body
// marks the whole time as used.
void PxRigidDynamic::setWakeCounter(PxReal Seconds) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Seconds) && Seconds >= 0, "wake counter")) return;
    if (Seconds > 0) {
        Body()->activate(true);
        Body()->setDeactivationTime(WakeCounterReset - Seconds);
    } else if (!isSleeping()) {
        Body()->setDeactivationTime(WakeCounterReset);
    }
}

PxReal PxRigidDynamic::getWakeCounter() const {
    if (isSleeping()) return 0;
    return std::max(0.0f, WakeCounterReset - Body()->getDeactivationTime());
}

bool PxRigidDynamic::isSleeping() const {
    const int State = Body()->getActivationState();
    return State == ISLAND_SLEEPING || State == DISABLE_SIMULATION;
}

// Kinematic bodies are skipped; ApplyMassToBody keeps them permanently active.
void PxRigidDynamic::wakeUp() {
    if (BodyFlags & PxRigidBodyFlag::eKINEMATIC) return;
    Body()->activate(true);
    Body()->setDeactivationTime(0);
}

// Velocities and pending forces are zeroed before the body is forced asleep, so it does not drift
// once it wakes.
void PxRigidDynamic::putToSleep() {
    if (BodyFlags & PxRigidBodyFlag::eKINEMATIC) return;
    Body()->setLinearVelocity(btVector3(0, 0, 0));
    Body()->setAngularVelocity(btVector3(0, 0, 0));
    Body()->clearForces();
    Body()->forceActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 Position, PxU32 Velocity) {
    // Position counts must be 1 to 255 and velocity counts 0 to 255. Anything else leaves both
    // counts unchanged.
    if (Position < 1 || Position > 255 || Velocity > 255) {
        FW_PX_ERROR(eINVALID_PARAMETER, "setSolverIterationCounts: position 1-255, velocity 0-255");
        return;
    }
    PositionIterations = Position;
    VelocityIterations = Velocity;
}

// --- Mass properties -------------------------------------------------------------------------

namespace {
// One shape's contribution before density is applied. ShapeMass works in the shape's own unscaled
// geometry units.
struct FMassPart {
    PxReal Volume;
    PxVec3 Centre;  // in the actor frame
    PxVec3 Inertia; // per unit mass, about Centre, in the actor frame's axes (shape rotations ignored)
};

// Fills Out for spheres, boxes, capsules and convex meshes, and returns false for other types so
// they add no mass. Example box: half extents (1,1,1) give volume 8 and unit inertia of (4 + 4) /
// 12, about 0.667, on each axis.
bool ShapeMass(const PxShape& Shape, FMassPart& Out) {
    const PxGeometry& G = Shape.Geometry;
    const PxVec3 Offset = Shape.LocalPose.p;
    switch (G.Type) {
    case PxGeometryType::eSPHERE: {
        const PxReal R = G.Radius;
        Out = {4.18879020f * R * R * R, Offset, PxVec3(0.4f * R * R)};
        return true;
    }
    case PxGeometryType::eBOX: {
        const PxVec3 E = G.HalfExtents * 2.0f;
        Out = {E.x * E.y * E.z, Offset,
               PxVec3((E.y * E.y + E.z * E.z) / 12, (E.x * E.x + E.z * E.z) / 12, (E.x * E.x + E.y * E.y) / 12)};
        return true;
    }
    case PxGeometryType::eCAPSULE: {
        // Cylinder along X plus two half-spheres, each part about the common centre.
        const PxReal R = G.Radius, H = 2 * G.HalfHeight;
        const PxReal Cyl = 3.14159265f * R * R * H, Caps = 4.18879020f * R * R * R, V = Cyl + Caps;
        const PxReal Ix = (Cyl * 0.5f * R * R + Caps * 0.4f * R * R) / V;
        // The cross-axis moment adds the cylinder's term to the two half-spheres. Their H squared
        // and H times R terms come from each cap's centroid lying beyond the end of the cylinder.
        const PxReal Iy = (Cyl * (R * R / 4 + H * H / 12) + Caps * (0.4f * R * R + H * H / 4 + 3 * H * R / 8)) / V;
        Out = {V, Offset, PxVec3(Ix, Iy, Iy)};
        return true;
    }
    case PxGeometryType::eCONVEXMESH: {
        const PxConvexMesh& Mesh = *G.ConvexMesh;
        const PxVec3 S = G.Scale.scale;
        const PxReal Det = std::fabs(S.x * S.y * S.z);
        const PxVec3 C(Mesh.CenterOfMass.x * S.x, Mesh.CenterOfMass.y * S.y, Mesh.CenterOfMass.z * S.z);
        // Unit inertia scales with the squares of the two other axes' scales.
        const PxVec3 I = Mesh.UnitInertia;
        // Moments are turned into per-axis second moments, each second moment is scaled by the
        // square of its axis scale, and the moments are rebuilt. Example: I = (2,2,2) with scale
        // (2,1,1) gives Sxx = Syy = Szz = 1, then X2 = 4, and finally (2, 5, 5).
        const PxReal Sxx = (I.y + I.z - I.x) * 0.5f, Syy = (I.x + I.z - I.y) * 0.5f, Szz = (I.x + I.y - I.z) * 0.5f;
        const PxReal X2 = Sxx * S.x * S.x, Y2 = Syy * S.y * S.y, Z2 = Szz * S.z * S.z;
        // Volume scales by the absolute product of the three scale factors. The centroid is
        // rotated by the local pose rotation and offset by its position; the mesh scale rotation
        // is not applied here. A zero volume returns false.
        Out = {Mesh.Volume * Det, Offset + Shape.LocalPose.q.rotate(C), PxVec3(Y2 + Z2, X2 + Z2, X2 + Y2)};
        return Out.Volume > 0;
    }
    default: return false;
    }
}
} // namespace

// Sums the simulation shapes that have mass, sets the centre of mass at their volume-weighted
// centroid, and moves each part's inertia there. Example: unit boxes at x = 0 and x = 2 give a
// centre at x = 1, and each adds 1 to its Y and Z moments. Returns false and changes nothing when
// there is no volume.
bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic& Body, PxReal Density) {
    if (FW_PX_REFUSE_NONFINITE(PxIsFinite(Density) && Density > 0, "density")) return false;
    std::vector<FMassPart> Parts;
    PxReal Volume = 0;
    PxVec3 Centre;
    for (const PxShape* Shape : Body.Shapes) {
        FMassPart Part;
        if (!(Shape->Flags & PxShapeFlag::eSIMULATION_SHAPE) || !ShapeMass(*Shape, Part)) continue;
        Parts.push_back(Part);
        Volume += Part.Volume;
        Centre += Part.Centre * Part.Volume;
    }
    if (Volume <= 0) {
        FW_PX_ERROR(eINVALID_OPERATION, "updateMassAndInertia: the actor has no simulation shape with volume");
        return false;
    }
    Centre = Centre * (1.0f / Volume);
    PxVec3 Inertia;
    for (const FMassPart& Part : Parts) {
        // Parallel axes: each part's inertia moved to the common centre.
        const PxVec3 D = Part.Centre - Centre;
        const PxVec3 Moved(Part.Inertia.x + D.y * D.y + D.z * D.z, Part.Inertia.y + D.x * D.x + D.z * D.z,
                           Part.Inertia.z + D.x * D.x + D.y * D.y);
        Inertia += Moved * (Part.Volume * Density);
    }
    Body.Mass = Volume * Density;
    Body.Inertia = Inertia;
    // setCMassLocalPose moves the body and rebuilds the shapes, but only ApplyMassToBody sends
    // Mass and Inertia to Bullet.
    Body.setCMassLocalPose(PxTransform(Centre));
    Body.ApplyMassToBody();
    return true;
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidDynamic& Body, const PxVec3& Point) {
    const btRigidBody* B = Body.Body();
    // The point is taken relative to the Bullet body origin, which for a dynamic actor is its
    // centre of mass.
    const btVector3 Relative = ToBt(Point, Body.Physics->LengthScale) - B->getCenterOfMassPosition();
    return FromBt(B->getVelocityInLocalPoint(Relative), Body.Physics->LengthScale);
}

// --- Bullet hooks ----------------------------------------------------------------------------

static const PxShape* ShapeOfWrapper(const btCollisionObjectWrapper* Wrapper, int Index) {
    // A Bullet shape built by BuildBulletShape carries its PxShape directly. Otherwise the actor's
    // user pointer is used and Index is treated as a child index.
    if (const void* Own = Wrapper->getCollisionShape()->getUserPointer()) return static_cast<const PxShape*>(Own);
    // A triangle of a mesh or field: the wrapper holds a temporary triangle shape.
    const auto* Actor = static_cast<const PxRigidActor*>(Wrapper->getCollisionObject()->getUserPointer());
    return Actor ? ShapeOfPart(*Actor, Actor->Shapes.size() == 1 ? 0 : Index) : nullptr;
}

// Per-triangle materials apply only to triangle meshes with several materials and a valid
// triangle. An out-of-range material index, or any other case, falls back to the first material.
static const PxMaterial* MaterialAt(const PxShape* Shape, int Triangle) {
    if (!Shape || Shape->Materials.empty()) return nullptr;
    if (Shape->Materials.size() > 1 && Shape->Geometry.Type == PxGeometryType::eTRIANGLEMESH && Triangle >= 0) {
        const PxU16 Index = Shape->Geometry.TriangleMesh->getTriangleMaterialIndex(PxU32(Triangle));
        if (Index < Shape->Materials.size()) return Shape->Materials[Index];
    }
    return Shape->Materials[0];
}

static PxReal Combine(PxCombineMode::Enum Mode, PxReal A, PxReal B) {
    switch (Mode) {
    case PxCombineMode::eMIN: return std::min(A, B);
    case PxCombineMode::eMULTIPLY: return A * B;
    case PxCombineMode::eMAX: return std::max(A, B);
    // eAVERAGE and any mode not listed above both average the two values.
    default: return (A + B) * 0.5f;
    }
}

// The higher combine mode of the two materials wins, by enum value, for friction and for
// restitution separately. Only dynamic friction is combined. If either material is missing, the
// contact keeps Bullet's own values.
static bool CombineMaterials(btManifoldPoint& Point, const btCollisionObjectWrapper* Wrapper0, int, int Index0,
                             const btCollisionObjectWrapper* Wrapper1, int, int Index1) {
    const PxMaterial* M0 = MaterialAt(ShapeOfWrapper(Wrapper0, Index0), Index0);
    const PxMaterial* M1 = MaterialAt(ShapeOfWrapper(Wrapper1, Index1), Index1);
    if (!M0 || !M1) return false;
    const auto Friction = PxCombineMode::Enum(std::max(M0->getFrictionCombineMode(), M1->getFrictionCombineMode()));
    const auto Bounce = PxCombineMode::Enum(std::max(M0->getRestitutionCombineMode(), M1->getRestitutionCombineMode()));
    Point.m_combinedFriction = Combine(Friction, M0->getDynamicFriction(), M1->getDynamicFriction());
    Point.m_combinedRestitution = Combine(Bounce, M0->getRestitution(), M1->getRestitution());
    return true;
}

// Shapes of a multi-shape actor reach Bullet as one compound; this decides each pair of parts.
static bool ChildPairWanted(const btCollisionShape* Shape0, const btCollisionShape* Shape1) {
    const auto* A = static_cast<const PxShape*>(Shape0->getUserPointer());
    const auto* B = static_cast<const PxShape*>(Shape1->getUserPointer());
    // A child that is not a simulation shape, such as a trigger, never makes contact pairs.
    if ((A && !(A->Flags & PxShapeFlag::eSIMULATION_SHAPE)) || (B && !(B->Flags & PxShapeFlag::eSIMULATION_SHAPE))) return false;
    // A pair is kept without filtering when either child has no PxShape, no actor, or the first
    // actor has no scene.
    if (!A || !B || !A->Actor || !B->Actor || !A->Actor->Scene) return true;
    const PxScene& Scene = *A->Actor->Scene;
    PxPairFlags Flags = 0;
    const PxFilterFlags Result = Scene.FilterShader(ActorAttributes(*A->Actor), A->SimulationFilter, ActorAttributes(*B->Actor),
                                                    B->SimulationFilter, Flags, Scene.FilterShaderData.data(),
                                                    PxU32(Scene.FilterShaderData.size()));
    // The pair flags the shader writes are not used here; only kill or suppress drops the pair.
    return (Result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
}

// These are process-wide Bullet globals, so they affect every Bullet world in the process. Setting
// gDeactivationTime here ties Bullet's sleep timing to the wake counter.
void InstallBulletHooks() {
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ChildPairWanted;
    gDeactivationTime = WakeCounterReset;
}

} // namespace physx

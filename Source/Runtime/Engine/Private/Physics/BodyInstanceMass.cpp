// Mass, damping and the other dynamic properties a body pushes to its rigid dynamic.
#include "Math/MathUtility.h"
#include "Physics/BodyInstance.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsSettings.h"
#include "PxPhysics.h"
#include "PxScene.h"

#include <cmath>

namespace {

// The physics engine's densities are per cubic centimetre in kilograms; materials give grams.
constexpr float MinEngineDensity = 9e-8f;

// Converts a material's density, read as grams per cubic centimetre, into the engine's kilograms
// per cubic centimetre, using 1 when no material is set. A density of 1 gives 0.001. Any result
// below MinEngineDensity is raised to it, including results from zero or negative densities, so
// the mass update never receives a non-positive density.
float EngineDensityOf(const UPhysicalMaterial* Material) {
    return FMath::Max((Material != nullptr ? Material->Density : 1.0f) * 0.001f, MinEngineDensity);
}

} // namespace

// The per-body override takes precedence over the body setup's material; with neither, the result
// is null and callers use their own defaults.
UPhysicalMaterial* FBodyInstance::GetSimplePhysicalMaterial() const {
    if (PhysMaterialOverride != nullptr) return PhysMaterialOverride;
    const UBodySetup* BodySetup = GetBodySetup();
    return BodySetup != nullptr ? BodySetup->PhysMaterial : nullptr;
}

// Only shapes flagged for simulation contribute volume to the mass; shapes without that flag are
// not counted.
int32 FBodyInstance::CountSimulationShapes(const physx::PxRigidActor& Actor) {
    int32 Count = 0;
    for (const physx::PxShape* Shape : Actor.Shapes)
        if (Shape->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE) ++Count;
    return Count;
}

// Derives mass and inertia from the simulation shapes' volume and material density, then adjusts
// them by override or exponent and scale. Runs only on a rigid dynamic, under the write lock.
void FBodyInstance::RecomputeMass() {
    const UPhysicalMaterial* Material = GetSimplePhysicalMaterial();
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            // With no simulation shape there is no volume to derive mass from, so the body's
            // current mass properties are left as they are.
            if (CountSimulationShapes(Body) < 1) return;
            // If the engine's mass update fails, the body keeps its previous mass, inertia and
            // centre of mass.
            if (!physx::PxRigidBodyExt::updateMassAndInertia(Body, EngineDensityOf(Material))) return;
            const float BaseMass = Body.getMass();
            float Mass;
            if (bOverrideMass) {
                Mass = FMath::Max(MassInKg, 0.001f);
            } else {
                // Without an override, mass is the density-derived mass raised to the material's
                // exponent and scaled by MassScale. The exponent is 0.75 with no material and is
                // clamped to 0.0001..1; the scale is clamped to 0.01..100. For example, a base of
                // 100 kg with exponent 0.75 and scale 1 gives 31.62 kg, which is stored back into
                // MassInKg.
                const float Exponent = FMath::Clamp(Material != nullptr ? Material->RaiseMassToPower : 0.75f, 0.0001f, 1.0f);
                Mass = std::pow(BaseMass, Exponent) * FMath::Clamp(MassScale, 0.01f, 100.0f);
                MassInKg = Mass;
            }
            // Inertia is scaled by the same ratio as mass so that the mass distribution keeps its
            // shape; in the example above the ratio is 0.3162. A zero base mass leaves the inertia
            // unscaled.
            const float Ratio = BaseMass > 0.0f ? Mass / BaseMass : 1.0f;
            const physx::PxVec3 Inertia = Body.getMassSpaceInertiaTensor();
            Body.setMassSpaceInertiaTensor(physx::PxVec3(Inertia.x * Ratio, Inertia.y * Ratio, Inertia.z * Ratio));
            Body.setMass(Mass);
            // The nudge is added after updateMassAndInertia has reset the centre of mass. Because
            // each recompute starts from a freshly computed centre, the offset does not
            // accumulate.
            if (COMNudge.X != 0.0f || COMNudge.Y != 0.0f || COMNudge.Z != 0.0f) {
                physx::PxTransform CenterOfMass = Body.getCMassLocalPose();
                CenterOfMass.p = CenterOfMass.p + physx::PxVec3(COMNudge.X, COMNudge.Y, COMNudge.Z);
                Body.setCMassLocalPose(CenterOfMass);
            }
        },
        true);
}

// The new scale takes effect at once by rerunning the full mass computation.
void FBodyInstance::SetMassScale(float InMassScale) {
    MassScale = InMassScale;
    RecomputeMass();
}

void FBodyInstance::ApplyDamping() {
    RunOnRigidDynamic(
        [&](physx::PxRigidDynamic& Body) {
            Body.setLinearDamping(LinearDamping);
            Body.setAngularDamping(AngularDamping);
        },
        true);
}

// The limit is stored in degrees per second but given to the engine in radians. With
// bAddToCurrent, 90 deg/s added to a current 1.5708 rad/s sets 3.1416 rad/s in the engine and
// stores 180. Without a rigid dynamic, the given value is still stored.
void FBodyInstance::SetMaxAngularVelocity(float DegreesPerSecond, bool bAddToCurrent) {
    RunOnRigidDynamic(
        [&](physx::PxRigidDynamic& Body) {
            float Radians = FMath::DegreesToRadians(DegreesPerSecond);
            if (bAddToCurrent) {
                const float Current = Body.getMaxAngularVelocity();
                DegreesPerSecond += FMath::RadiansToDegrees(Current);
                Radians += Current;
            }
            Body.setMaxAngularVelocity(Radians);
        },
        true);
    MaxAngularVelocity = DegreesPerSecond;
}

// Pushes every stored dynamic setting onto the body in sequence; does nothing when there is no
// rigid dynamic.
void FBodyInstance::ApplyDynamicSettings_AssumesLocked() {
    physx::PxRigidDynamic* Body = GetRigidDynamic();
    if (Body == nullptr) return;
    RecomputeMass();
    ApplyDamping();
    // Passing false reapplies the stored limit as-is instead of adding it to the engine's current
    // value.
    SetMaxAngularVelocity(MaxAngularVelocity, false);
    // Unless the body overrides it, the project-wide limit is copied in, so each call picks up the
    // current setting.
    if (!bOverrideMaxDepenetrationVelocity) MaxDepenetrationVelocity = UPhysicsSettings::Get()->MaxDepenetrationVelocity;
    // Zero means no limit, so the largest finite float is passed instead.
    Body->setMaxDepenetrationVelocity(MaxDepenetrationVelocity == 0.0f ? 3.4028235e38f : MaxDepenetrationVelocity);
    // Only simulating bodies receive their spawn velocity, and setting it wakes the body.
    if (bSimulatePhysics) Body->setLinearVelocity(physx::PxVec3(SpawnVelocity.X, SpawnVelocity.Y, SpawnVelocity.Z), true);
    // Sensitive bodies use a twentieth of the engine's sleep threshold, so they stay awake at
    // lower speeds.
    if (SleepFamily == uint8(ESleepFamily::Sensitive)) Body->setSleepThreshold(Body->getSleepThreshold() * 0.05f);
    // Both iteration counts are clamped to 1..255; for example 0 becomes 1 and 300 becomes 255.
    Body->setSolverIterationCounts(physx::PxU32(FMath::Clamp(PositionSolverIterationCount, 1, 255)),
                                   physx::PxU32(FMath::Clamp(VelocitySolverIterationCount, 1, 255)));
    // Waking or sleeping below is skipped for a body that is in no scene, and also for a kinematic
    // body.
    if (Body->getScene() == nullptr) return;
    // Degree-of-freedom locks are rebuilt here once movement and locks are built.
    if (Body->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) return;
    if (bStartAwake || bWakeOnCreate) Body->wakeUp();
    else Body->putToSleep();
}

float FBodyInstance::GetMass() const {
    float Mass = 0.0f;
    // Reads 0 when there is no rigid body.
    RunOnRigidBody([&](physx::PxRigidDynamic& Body) { Mass = Body.getMass(); }, false);
    return Mass;
}

FVector FBodyInstance::GetInertiaTensor() const {
    FVector Inertia(0, 0, 0);
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            const physx::PxVec3 Tensor = Body.getMassSpaceInertiaTensor();
            Inertia = FVector(Tensor.x, Tensor.y, Tensor.z);
        },
        false);
    return Inertia;
}

FVector FBodyInstance::GetCentreOfMass() const {
    FVector Centre(0, 0, 0);
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            // The world position is the global pose applied to the local centre-of-mass offset;
            // the result stays zero when there is no body.
            const physx::PxVec3 World = Body.getGlobalPose().transform(Body.getCMassLocalPose().p);
            Centre = FVector(World.x, World.y, World.z);
        },
        false);
    return Centre;
}

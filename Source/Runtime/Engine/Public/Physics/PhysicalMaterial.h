// UPhysicalMaterial: friction, restitution and density of a surface, and the physics-engine
// material made from them on first use. Game thread only; the engine material is handed to the
// deferred-release list when the object is destroyed, since a running step may still use it.
#pragma once

#include "Physics/BodyInstance.h"
#include "UObject/Object.h"

namespace physx {
class PxMaterial;
} // namespace physx

// How two touching materials' values combine; the larger mode of the two wins.
enum EFrictionCombineMode : uint8 { FrictionCombine_Average = 0, FrictionCombine_Min = 1, FrictionCombine_Multiply = 2, FrictionCombine_Max = 3 };

class UPhysicalMaterial : public UObject {
    DECLARE_OBJECT_CLASS(UPhysicalMaterial, UObject)
public:
    float Friction = 0.7f;
    uint8 FrictionCombineMode = FrictionCombine_Average;
    bool bOverrideFrictionCombineMode = false;
    float Restitution = 0.3f;
    uint8 RestitutionCombineMode = FrictionCombine_Average;
    bool bOverrideRestitutionCombineMode = false;
    float Density = 1.0f;  // grams per cubic centimetre
    float RaiseMassToPower = 0.75f;
    float DestructibleDamageThresholdScale = 1.0f;
    uint8 SurfaceType = 0;
    float TireFrictionScale = 1.0f;

    void FinishDestroy() override;

    // The physics-engine material, made on first call; null while the physics engine is not
    // started. Owned by this object.
    physx::PxMaterial* GetEngineMaterial();
    // The material used where no other applies (the class's default object).
    static UPhysicalMaterial* GetDefaultPhysicalMaterial();
    // Pushes the current values into the engine material, when it exists.
    void UpdateEngineMaterial();

private:
    physx::PxMaterial* EngineMaterial = nullptr;
    FPhysicsUserData EngineUserData{FPhysicsUserData::PhysicalMaterial, this};
};

/*
 * Registers the physical material's properties and keeps one physics-engine material in step with
 * them. GetEngineMaterial creates that material on first use, and UpdateEngineMaterial copies the
 * friction, restitution and combine modes onto it. FinishDestroy passes it to the pending-kill
 * list and does not release it here.
 */
#include "Physics/PhysicalMaterial.h"

#include "Physics/PhysicsEngine.h"
#include "Physics/PhysicsSettings.h"
#include "PxPhysics.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "Vehicles/PhysXVehicleManager.h"

IMPLEMENT_OBJECT_CLASS(UPhysicalMaterial, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Friction", &UPhysicalMaterial::Friction);
    Builder.Property(u"FrictionCombineMode", &UPhysicalMaterial::FrictionCombineMode);
    Builder.Property(u"bOverrideFrictionCombineMode", &UPhysicalMaterial::bOverrideFrictionCombineMode);
    Builder.Property(u"Restitution", &UPhysicalMaterial::Restitution);
    Builder.Property(u"RestitutionCombineMode", &UPhysicalMaterial::RestitutionCombineMode);
    Builder.Property(u"bOverrideRestitutionCombineMode", &UPhysicalMaterial::bOverrideRestitutionCombineMode);
    Builder.Property(u"Density", &UPhysicalMaterial::Density);
    Builder.Property(u"RaiseMassToPower", &UPhysicalMaterial::RaiseMassToPower);
    Builder.Property(u"DestructibleDamageThresholdScale", &UPhysicalMaterial::DestructibleDamageThresholdScale);
    Builder.Property(u"SurfaceType", &UPhysicalMaterial::SurfaceType);
    Builder.Property(u"TireFrictionScale", &UPhysicalMaterial::TireFrictionScale);
}

void UPhysicalMaterial::FinishDestroy() {
    if (EngineMaterial != nullptr) {
        GPhysXPendingKillMaterial.Add(EngineMaterial);
        // userData is cleared so the queued material no longer points into this object.
        EngineMaterial->userData = nullptr;
        EngineMaterial = nullptr;
    }
    Super::FinishDestroy();
}

UPhysicalMaterial* UPhysicalMaterial::GetDefaultPhysicalMaterial() { return StaticClass()->GetDefaultObject<UPhysicalMaterial>(); }

physx::PxMaterial* UPhysicalMaterial::GetEngineMaterial() {
    if (EngineMaterial == nullptr && GPhysXSDK != nullptr) {
        // Friction is used as both static and dynamic friction, and the new material gets its
        // combine modes at once.
        EngineMaterial = GPhysXSDK->createMaterial(Friction, Friction, Restitution);
        EngineMaterial->userData = &EngineUserData;
        UpdateEngineMaterial();
    }
    return EngineMaterial;
}

void UPhysicalMaterial::UpdateEngineMaterial() {
    if (EngineMaterial == nullptr) return;
    // Vehicles' tire friction per surface is derived from the materials.
    FPhysXVehicleManager::RequestFrictionTableRebuild();
    const UPhysicsSettings* Settings = UPhysicsSettings::Get();
    EngineMaterial->setStaticFriction(Friction);
    EngineMaterial->setDynamicFriction(Friction);
    // Each combine mode comes from this material only when its override flag is set, and otherwise
    // from the project's physics settings.
    EngineMaterial->setFrictionCombineMode(
        physx::PxCombineMode::Enum(bOverrideFrictionCombineMode ? FrictionCombineMode : Settings->FrictionCombineMode));
    EngineMaterial->setRestitution(Restitution);
    EngineMaterial->setRestitutionCombineMode(
        physx::PxCombineMode::Enum(bOverrideRestitutionCombineMode ? RestitutionCombineMode : Settings->RestitutionCombineMode));
}

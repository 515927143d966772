/*
 * Registers tire type objects in a process-wide slot list whose index becomes each tire's
 * TireTypeID, reusing slots freed by destroyed tires. Creating or destroying a non-default tire
 * requests a friction table rebuild from the vehicle manager. A single rooted default tire type is
 * created on first use.
 */
#include "Vehicles/TireType.h"

#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "Vehicles/PhysXVehicleManager.h"

IMPLEMENT_OBJECT_CLASS(UDataAsset, u"/Script/Engine", CLF_None) {}

IMPLEMENT_OBJECT_CLASS(UTireType, u"/Script/Engine", CLF_None) {
    Builder.Property(u"FrictionScale", &UTireType::FrictionScale);
}

namespace {
TArray<FWeakObjectPtr>& TireTypeRegistry() {
    // A function-local static, so the list exists before any tire type registers during startup.
    static TArray<FWeakObjectPtr> Registry;
    return Registry;
}
} // namespace

const TArray<FWeakObjectPtr>& UTireType::GetAllTireTypes() { return TireTypeRegistry(); }

UTireType* UTireType::GetDefaultTireType() {
    static UTireType* Default = [] {
        UTireType* Made = NewObject<UTireType>(GetTransientPackageObject());
        // Rooted so garbage collection never frees the shared default.
        Made->AddToRoot();
        return Made;
    }();
    return Default;
}

void UTireType::OnPropertiesInitialized() {
    if (!HasAnyFlags(RF_ClassDefaultObject)) {
        TArray<FWeakObjectPtr>& Registry = TireTypeRegistry();
        int32 Free = INDEX_NONE;
        for (int32 Index = 0; Index < Registry.Num() && Free == INDEX_NONE; ++Index)
            if (Registry[Index].Get(true) == nullptr) Free = Index;
        if (Free == INDEX_NONE) Free = Registry.Add(FWeakObjectPtr());
        Registry[Free] = this;
        TireTypeID = Free;
        FPhysXVehicleManager::RequestFrictionTableRebuild();
    }
    Super::OnPropertiesInitialized();
}

void UTireType::BeginDestroy() {
    if (!HasAnyFlags(RF_ClassDefaultObject) && TireTypeRegistry().IsValidIndex(TireTypeID)) {
        // The slot is emptied, not removed, so other tires keep their IDs and friction columns.
        TireTypeRegistry()[TireTypeID].Reset();
        FPhysXVehicleManager::RequestFrictionTableRebuild();
    }
    Super::BeginDestroy();
}

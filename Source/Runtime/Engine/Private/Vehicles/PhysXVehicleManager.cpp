/*
 * Keeps the wheeled vehicles of one physics scene and runs their step: each vehicle prepares, one
 * batched suspension raycast covers every wheel, each vehicle steps, and then one library update
 * writes wheel results into buffers the manager owns. Three parallel arrays share one index:
 * component weak pointers, library vehicles and per-vehicle wheel result buffers. Every add,
 * remove or swap touches all three in the same way. A tire-by-surface friction table is shared by
 * all managers through file globals. It is rebuilt at the next step after any rebuild request.
 */
#include "Vehicles/PhysXVehicleManager.h"

#include "Physics/BodyInstance.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "PxVehicle.h"
#include "Vehicles/TireType.h"
#include "Vehicles/WheeledVehicleMovementComponent.h"

#include <algorithm>

namespace {
// The physics-engine materials that get friction entries: surface type i is material i.
constexpr uint32 MaxFrictionTableMaterials = 128;

// Shared by every manager; rows are physics materials and columns are tire type registry slots.
physx::PxVehicleDrivableSurfaceToTireFrictionPairs* GFrictionTable = nullptr;
// Set by RequestFrictionTableRebuild and cleared by StepVehicles just before it rebuilds, so many
// requests within one frame cost a single rebuild.
bool GFrictionTableRebuildRequested = false;

// Suspension rays skip the vehicle's own shapes (same owner index in word 0) and hit what
// blocks the ray's channel (word 3's top byte) among the shape's blocking channels (word 1).
physx::PxQueryHitType::Enum SuspensionRayPreFilter(physx::PxFilterData QueryData, physx::PxFilterData ShapeData, const void*, physx::PxU32,
                                                   physx::PxU32&) {
    if (ShapeData.word0 == QueryData.word0) return physx::PxQueryHitType::eNONE;
    // The channel sits in the top byte of word 3; for example word3 0x05000000 gives channel 5,
    // which hits only if bit 5 of the shape's word 1 is set.
    const uint32 Channel = QueryData.word3 >> 24;
    // The range check keeps the shift below 32, where a 32-bit shift would be undefined.
    return Channel < 32 && (ShapeData.word1 & (1u << Channel)) != 0 ? physx::PxQueryHitType::eBLOCK : physx::PxQueryHitType::eNONE;
}
} // namespace

FPhysXVehicleManager::FPhysXVehicleManager(physx::PxScene* InScene) : Scene(InScene) {
    // Up is +Z and forward is +X for the vehicle library; this setting is global to the library,
    // not per scene.
    physx::PxVehicleSetBasisVectors(physx::PxVec3(0, 0, 1), physx::PxVec3(1, 0, 0));
}

FPhysXVehicleManager::~FPhysXVehicleManager() {
    RecordedVehicle = nullptr;
    // Removing from the back keeps the remaining indices unchanged, so the three arrays stay
    // aligned while they shrink.
    while (Vehicles.Num() > 0) {
        const int32 Last = Vehicles.Num() - 1;
        // A component may already be gone; its library vehicle and results are still ours.
        if (physx::PxVehicleWheels* Library = LibraryVehicles[Last]) static_cast<physx::PxVehicleDrive4W*>(Library)->free();
        delete[] WheelStates[Last].Results;
        Vehicles.RemoveAt(Last);
        LibraryVehicles.RemoveAt(Last);
        WheelStates.RemoveAt(Last);
    }
    if (SuspensionBatchQuery) SuspensionBatchQuery->release();
}

UWheeledVehicleMovementComponent* FPhysXVehicleManager::GetVehicle(int32 Index) const {
    // A destroyed component gives null, so callers must skip null entries rather than assume one
    // per index.
    return Vehicles.IsValidIndex(Index) ? static_cast<UWheeledVehicleMovementComponent*>(Vehicles[Index].Get()) : nullptr;
}

int32 FPhysXVehicleManager::IndexOf(const UWheeledVehicleMovementComponent* Vehicle) const {
    for (int32 Index = 0; Index < Vehicles.Num(); ++Index)
        if (Vehicles[Index].EqualsObject(Vehicle)) return Index;
    return INDEX_NONE;
}

const physx::PxWheelQueryResult* FPhysXVehicleManager::GetWheelQueryResults(const UWheeledVehicleMovementComponent* Vehicle) const {
    const int32 Index = IndexOf(Vehicle);
    // The pointer stays valid until the vehicle is unregistered, and it holds Count entries, one
    // per wheel.
    return Index == INDEX_NONE ? nullptr : WheelStates[Index].Results;
}

void FPhysXVehicleManager::RegisterVehicle(UWheeledVehicleMovementComponent* Vehicle) {
    // Rejects null, a component without a library vehicle, and duplicates, so each library vehicle
    // appears at most once.
    if (!Vehicle || !Vehicle->PhysicsVehicle || IndexOf(Vehicle) != INDEX_NONE) return;
    Vehicles.Add(FWeakObjectPtr(Vehicle));
    LibraryVehicles.Add(Vehicle->PhysicsVehicle);
    FWheelState State;
    State.Count = Vehicle->PhysicsVehicle->getNbWheels();
    // One query result per wheel, filled later by PxVehicleUpdates through UpdateAllVehicles.
    State.Results = new physx::PxWheelQueryResult[State.Count];
    WheelStates.Add(State);
    RebuildSuspensionQuery();
}

void FPhysXVehicleManager::RebuildSuspensionQuery() {
    int32 Rays = 0;
    // One ray per wheel over all vehicles; two four-wheel vehicles need 8 rays.
    for (physx::PxVehicleWheels* Library : LibraryVehicles) Rays += int32(Library->getNbWheels());
    // The result buffers only grow, so they can hold more entries than the current ray count.
    if (Rays > RaycastResults.Num()) {
        RaycastResults.SetNum(Rays);
        RaycastHits.SetNum(Rays);
    }
    // The old query points into the same buffers, which SetNum may just have moved, so it is
    // released and made again.
    if (SuspensionBatchQuery) SuspensionBatchQuery->release();
    physx::PxBatchQueryDesc Desc{uint32(Rays)};
    Desc.queryMemory.userRaycastResultBuffer = RaycastResults.GetData();
    Desc.queryMemory.userRaycastTouchBuffer = RaycastHits.GetData();
    Desc.queryMemory.raycastTouchBufferSize = uint32(RaycastHits.Num());
    Desc.preFilterShader = &SuspensionRayPreFilter;
    SuspensionBatchQuery = physx::PxCreateBatchQuery(*Scene, Desc);
}

// Captures the library vehicle before removal so it can be freed after the arrays are made
// consistent.
void FPhysXVehicleManager::UnregisterVehicle(UWheeledVehicleMovementComponent* Vehicle) {
    const int32 Index = IndexOf(Vehicle);
    if (Index == INDEX_NONE) return;
    physx::PxVehicleWheels* Library = LibraryVehicles[Index];
    Vehicles.RemoveAt(Index);
    LibraryVehicles.RemoveAt(Index);
    delete[] WheelStates[Index].Results;
    WheelStates.RemoveAt(Index);
    // Clearing the recorded pointer first means it never points at a freed vehicle.
    if (Library == RecordedVehicle) RecordedVehicle = nullptr;
    // This program builds only four-wheel drives.
    static_cast<physx::PxVehicleDrive4W*>(Library)->free();
}

void FPhysXVehicleManager::PrepareVehicles(float DeltaTime) {
    for (int32 Index = 0; Index < Vehicles.Num(); ++Index)
        if (UWheeledVehicleMovementComponent* Vehicle = GetVehicle(Index)) Vehicle->PrepareStep(DeltaTime);
}

void FPhysXVehicleManager::StepVehicles(float DeltaTime) {
    // With no vehicles even a pending friction rebuild waits, because the flag is only read below.
    if (Vehicles.Num() == 0) return;
    if (GFrictionTableRebuildRequested) {
        GFrictionTableRebuildRequested = false;
        RebuildFrictionTable();
    }
    {
        // The read lock covers only the raycasts; it is released before the components step, which
        // may take their own locks.
        physx::PxSceneReadLock Lock(*Scene);
        physx::PxVehicleSuspensionRaycasts(SuspensionBatchQuery, uint32(LibraryVehicles.Num()), LibraryVehicles.GetData(),
                                           uint32(RaycastResults.Num()), RaycastResults.GetData());
    }
    // Steps in reverse index order.
    for (int32 Index = Vehicles.Num() - 1; Index >= 0; --Index)
        if (UWheeledVehicleMovementComponent* Vehicle = GetVehicle(Index)) Vehicle->StepVehicle(DeltaTime);
    // Telemetry recording is not kept by this vehicle library: the recorded vehicle (first in
    // the lists) is updated with the others.
    UpdateAllVehicles(DeltaTime);
}

void FPhysXVehicleManager::UpdateAllVehicles(float DeltaTime) {
    // A write lock, because PxVehicleUpdates moves the chassis actors in the scene.
    physx::PxSceneWriteLock Lock(*Scene);
    TArray<physx::PxVehicleWheelQueryResult> Results;
    Results.SetNum(WheelStates.Num());
    for (int32 Index = 0; Index < WheelStates.Num(); ++Index) {
        // Each entry points at the manager-owned array, so the update writes straight into the
        // buffers that GetWheelQueryResults hands out.
        Results[Index].wheelQueryResults = WheelStates[Index].Results;
        Results[Index].nbWheelQueryResults = WheelStates[Index].Count;
    }
    physx::PxVehicleUpdates(DeltaTime, Scene->getGravity(), GFrictionTable, uint32(LibraryVehicles.Num()), LibraryVehicles.GetData(),
                            Results.GetData());
}

void FPhysXVehicleManager::SetRecordedVehicle(UWheeledVehicleMovementComponent* Vehicle, bool bRecord) {
    if (!Vehicle || !Vehicle->PhysicsVehicle) return;
    physx::PxVehicleWheels* Library = Vehicle->PhysicsVehicle;
    // Turning recording off only clears it when this vehicle is the recorded one; the list order
    // is left as it is.
    if (!bRecord) {
        if (Library == RecordedVehicle) RecordedVehicle = nullptr;
        return;
    }
    const int32 Index = IndexOf(Vehicle);
    if (Index == INDEX_NONE) return;
    RecordedVehicle = Library;
    // Moves the recorded vehicle to index 0 by swapping all three arrays together, so the parallel
    // index is kept.
    if (Index != 0) {
        Vehicles.Swap(0, Index);
        LibraryVehicles.Swap(0, Index);
        WheelStates.Swap(0, Index);
    }
}

void FPhysXVehicleManager::RequestFrictionTableRebuild() { GFrictionTableRebuildRequested = true; }
bool FPhysXVehicleManager::IsFrictionTableRebuildRequested() { return GFrictionTableRebuildRequested; }
physx::PxVehicleDrivableSurfaceToTireFrictionPairs* FPhysXVehicleManager::GetFrictionTable() { return GFrictionTable; }

void FPhysXVehicleManager::RebuildFrictionTable() {
    if (!GPhysXSDK) return;
    TArray<physx::PxMaterial*> Materials;
    // At most the first 128 materials get entries; with 200 materials, materials 128 to 199 have
    // no row.
    Materials.SetNum(int32(std::min(GPhysXSDK->getNbMaterials(), MaxFrictionTableMaterials)));
    GPhysXSDK->getMaterials(Materials.GetData(), uint32(Materials.Num()));
    const TArray<FWeakObjectPtr>& TireTypes = UTireType::GetAllTireTypes();
    TArray<physx::PxVehicleDrivableSurfaceType> SurfaceTypes;
    SurfaceTypes.SetNum(Materials.Num());
    for (int32 Index = 0; Index < Materials.Num(); ++Index) SurfaceTypes[Index].mType = uint32(Index);
    // The old table is released before a new one is allocated at the current sizes.
    if (GFrictionTable) GFrictionTable->release();
    // Registry slots whose tire type is gone still take a column, so a tire's TireTypeID stays its
    // column index.
    GFrictionTable = physx::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(uint32(TireTypes.Num()), uint32(Materials.Num()));
    GFrictionTable->setup(uint32(TireTypes.Num()), uint32(Materials.Num()), const_cast<const physx::PxMaterial**>(Materials.GetData()),
                          SurfaceTypes.GetData());
    for (int32 Material = 0; Material < Materials.Num(); ++Material) {
        const auto* UserData = static_cast<const FPhysicsUserData*>(Materials[Material]->userData);
        // Materials whose user data is not a physical material use the tire scale alone.
        const UPhysicalMaterial* Physical = UserData && UserData->Kind == FPhysicsUserData::PhysicalMaterial
                                                ? static_cast<const UPhysicalMaterial*>(UserData->Payload)
                                                : nullptr;
        for (int32 Tire = 0; Tire < TireTypes.Num(); ++Tire) {
            const UTireType* TireType = static_cast<const UTireType*>(TireTypes[Tire].Get());
            const float TireScale = TireType ? TireType->FrictionScale : 1.0f;
            // Friction is the tire scale times the material scale, so a tire at 1.2 on a material
            // at 0.5 gets 0.6; a missing tire type counts as 1.0.
            GFrictionTable->setTypePairFriction(uint32(Material), uint32(Tire), Physical ? TireScale * Physical->TireFrictionScale : TireScale);
        }
    }
}

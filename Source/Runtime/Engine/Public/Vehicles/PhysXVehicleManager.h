// FPhysXVehicleManager: steps every wheeled vehicle of one physics scene together. It belongs to
// the synchronous scene of a world's physics (FPhysScene creates and deletes it), keeps the
// registered vehicles with their physics-engine vehicles and per-wheel query results, casts all
// suspension rays in one batch per step, lets each vehicle process its inputs and advance, then
// runs the vehicle update with the process's tire friction table. Game thread only; ray casts
// hold the scene's read lock, updates its write lock.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "PxBatchQuery.h"
#include "UObject/WeakObjectPtr.h"

namespace physx {
class PxVehicleWheels;
class PxVehicleDrivableSurfaceToTireFrictionPairs;
struct PxWheelQueryResult;
struct PxVehicleWheelQueryResult;
} // namespace physx

class UWheeledVehicleMovementComponent;

class FPhysXVehicleManager {
public:
    // Serves Scene (not owned); sets the vehicles' up (Z) and forward (X) axes.
    explicit FPhysXVehicleManager(physx::PxScene* InScene);
    // Unregisters (and frees the physics-engine vehicles of) every vehicle still registered.
    ~FPhysXVehicleManager();
    FPhysXVehicleManager(const FPhysXVehicleManager&) = delete;
    FPhysXVehicleManager& operator=(const FPhysXVehicleManager&) = delete;

    // Adds a vehicle whose physics-engine vehicle exists; the manager then owns that vehicle.
    void RegisterVehicle(UWheeledVehicleMovementComponent* Vehicle);
    // Removes the vehicle and frees its physics-engine vehicle.
    void UnregisterVehicle(UWheeledVehicleMovementComponent* Vehicle);
    // Each vehicle's input processing, in registration order; once per frame before the step.
    void PrepareVehicles(float DeltaTime);
    // Ray casts, each vehicle's step (last registered first) and the vehicle update; once per
    // frame or per sub-step. Nothing happens without vehicles.
    void StepVehicles(float DeltaTime);
    // Moves a registered vehicle to the front of the lists (bRecord) or stops naming it recorded.
    void SetRecordedVehicle(UWheeledVehicleMovementComponent* Vehicle, bool bRecord);

    physx::PxScene* GetScene() const { return Scene; }
    int32 GetNumVehicles() const { return Vehicles.Num(); }
    UWheeledVehicleMovementComponent* GetVehicle(int32 Index) const;
    // The wheel query results of a registered vehicle (one per wheel), or null.
    const physx::PxWheelQueryResult* GetWheelQueryResults(const UWheeledVehicleMovementComponent* Vehicle) const;
    // Entries of the suspension ray result buffers (they grow with registrations, never shrink).
    int32 GetRaycastBufferSize() const { return RaycastResults.Num(); }

    // The process's friction table (null before the first rebuild); rebuilt at the next step
    // after a request (tire types and physical materials ask).
    static void RequestFrictionTableRebuild();
    static bool IsFrictionTableRebuildRequested();
    static void RebuildFrictionTable();
    static physx::PxVehicleDrivableSurfaceToTireFrictionPairs* GetFrictionTable();

private:
    struct FWheelState {
        physx::PxWheelQueryResult* Results = nullptr;
        uint32 Count = 0;
    };
    void RebuildSuspensionQuery();
    int32 IndexOf(const UWheeledVehicleMovementComponent* Vehicle) const;
    void UpdateAllVehicles(float DeltaTime);

    physx::PxScene* Scene = nullptr;
    TArray<FWeakObjectPtr> Vehicles;
    TArray<physx::PxVehicleWheels*> LibraryVehicles;
    TArray<FWheelState> WheelStates;
    TArray<physx::PxRaycastQueryResult> RaycastResults;
    TArray<physx::PxQueryHit> RaycastHits;
    physx::PxBatchQuery* SuspensionBatchQuery = nullptr;
    physx::PxVehicleWheels* RecordedVehicle = nullptr;
};

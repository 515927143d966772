// UAvoidanceManager: the per-world registry of moving agents for local velocity-obstacle
// avoidance. Agents (movement components implementing IRVOAvoidanceInterface) register for a UID,
// publish an entry each frame and ask for a velocity that keeps clear of the others. Entries age
// on a timer and their UIDs are recycled once dead. Game thread only; the outer is the UWorld.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Plane.h"
#include "Math/Vector.h"
#include "Misc/Exec.h"
#include "Tick/TimerManager.h"
#include "UObject/Object.h"

class IRVOAvoidanceInterface;
class UAvoidanceManager;

// One agent as the manager last saw it.
struct FNavAvoidanceData {
    FVector Center;
    // Z is always 0: avoidance happens in the plane.
    FVector Velocity;
    float RemainingTimeToLive = 0.0f;
    // Already multiplied by the manager's ArtificialRadiusExpansion.
    float Radius = 0.0f;
    float HalfHeight = 0.0f;
    // 0..1
    float Weight = 0.0f;
    // World time until which this agent's own velocity counts in full for others.
    float OverrideWeightTime = 0.0f;
    int32 GroupMask = 0;
    int32 GroupsToAvoid = 0;
    int32 GroupsToIgnore = 0;
    float TestRadius2D = 0.0f;

    FNavAvoidanceData() = default;
    // The entry of Agent as Manager builds it (fresh time to live, no weight override).
    FNavAvoidanceData(const UAvoidanceManager* Manager, IRVOAvoidanceInterface* Agent);
};

class UAvoidanceManager : public UObject, public FRegisteredExec {
    DECLARE_OBJECT_CLASS(UAvoidanceManager, UObject)
public:
    explicit UAvoidanceManager(const FObjectInitializer& Initializer);
    ~UAvoidanceManager() override;

    // A recycled UID when there is one, else the number of entries.
    int32 GetNewAvoidanceUID();
    int32 GetObjectCount() const { return AvoidanceObjects.Num(); }

    // Gives Component a UID and Weight, starts the ageing timer and publishes its first entry.
    // False for null or a component without IRVOAvoidanceInterface.
    bool RegisterMovementComponent(UObject* Component, float AvoidanceWeight);
    // Publishes Component's current entry, keeping the weight override of its previous one.
    void UpdateRVO(UObject* Component);

    // Velocity (units per second) for Agent that keeps clear of the live entries for DeltaTime;
    // Agent's own velocity when nothing is in the way, zero when no direction tried is clear.
    FVector GetAvoidanceVelocity(const FNavAvoidanceData& Agent, float DeltaTime);
    FVector GetAvoidanceVelocityIgnoringUID(const FNavAvoidanceData& Agent, float DeltaTime, int32 IgnoreThisUID);
    // Looks DeltaTimeToPredict ahead, ignoring Component's own entry; zero without the interface.
    FVector GetAvoidanceVelocityForComponent(UObject* Component);

    // For DurationSeconds from now, others blending with UID's entry take its velocity in full.
    void OverrideToMaxWeight(int32 UID, float DurationSeconds);

    // Arms the one-shot ageing timer on the world unless it is pending (or the outer is no world).
    void RequestUpdateTimer();
    // Ages every entry by half its life; entries reaching 0 stay in the map, their UIDs recycled.
    void RemoveOutdatedObjects();

    // No console command belongs to the manager.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // ---- Settings (engine configuration, the class's section) ----
    float DefaultTimeToLive = 1.5f;
    // Read by the agents, not by the manager.
    float LockTimeAfterAvoid = 0.2f;
    float LockTimeAfterClean = 0.01f;
    float DeltaTimeToPredict = 0.5f;
    float ArtificialRadiusExpansion = 1.5f;
    float TestHeightDifference = 500.0f;

    TMap<int32, FNavAvoidanceData> AvoidanceObjects;
    // Recycled UIDs, handed out last first.
    TArray<int32> NewKeys;

private:
    // The two sides of one velocity obstacle, both normals facing into the cone.
    struct FPlanePair {
        FPlane First;
        FPlane Second;
    };
    FVector AvoidCones(const FNavAvoidanceData& Agent, float DeltaTime, const int32* IgnoreThisUID);
    FVector ClipAgainstCones(FVector Point);
    UWorld* GetOuterWorld() const;

    FTimerHandle HandleRemoveOutdatedObjects;
    // Scratch, kept to save allocations between queries.
    TArray<FPlanePair> AllPlanes;
    bool bRequestedUpdateTimer = false;
};

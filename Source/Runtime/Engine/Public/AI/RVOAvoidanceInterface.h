// IRVOAvoidanceInterface: what a movement component tells the world's avoidance manager about
// itself so other agents can steer around it. Implemented next to the component's class (the
// manager finds it by cast); every value is read on the game thread, in world units.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class IRVOAvoidanceInterface {
public:
    virtual ~IRVOAvoidanceInterface() = default;

    // The small integer the manager handed out at registration.
    virtual void SetRVOAvoidanceUID(int32 UID) = 0;
    virtual int32 GetRVOAvoidanceUID() = 0;
    // 0 gives way to everyone, 1 to no one.
    virtual void SetRVOAvoidanceWeight(float Weight) = 0;
    virtual float GetRVOAvoidanceWeight() = 0;

    virtual FVector GetRVOAvoidanceOrigin() = 0;
    virtual float GetRVOAvoidanceRadius() = 0;
    virtual float GetRVOAvoidanceHeight() = 0;
    // Agents further away than this (in the plane) are not looked at.
    virtual float GetRVOAvoidanceConsiderationRadius() = 0;
    virtual FVector GetVelocityForRVOConsideration() = 0;

    virtual int32 GetAvoidanceGroupMask() = 0;
    virtual int32 GetGroupsToAvoidMask() = 0;
    virtual int32 GetGroupsToIgnoreMask() = 0;
};

// FOverlapInfo: one entry of a component's overlap list, shared by scene components (whose
// movement scopes collect overlaps) and primitive components (which keep and notify them).
#pragma once

#include "Collision/HitResult.h"

class UPrimitiveComponent;

// One overlap: the other component (Component) and its body (Item, -1 for the whole component)
// in the hit, and whether a sweep found it.
struct FOverlapInfo {
    FOverlapInfo() = default;
    // Not from a sweep; a default hit naming the component, its owner and the body index.
    explicit FOverlapInfo(UPrimitiveComponent* InComponent, int32 InBodyIndex = -1);
    explicit FOverlapInfo(const FHitResult& InSweepResult) : bFromSweep(true), OverlapInfo(InSweepResult) {}

    UPrimitiveComponent* GetComponent() const;
    int32 GetBodyIndex() const { return OverlapInfo.Item; }
    // Same component (weak-pointer equality) and same body index.
    bool operator==(const FOverlapInfo& Other) const {
        return OverlapInfo.Component == Other.OverlapInfo.Component && OverlapInfo.Item == Other.OverlapInfo.Item;
    }

    bool bFromSweep = false;
    FHitResult OverlapInfo;
};

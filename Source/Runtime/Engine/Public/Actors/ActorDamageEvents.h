// The damage events an actor takes besides the plain one: a point hit with its shot direction,
// and a radial blast with its falloff and the components it reached. An event reports its kind
// through GetTypeID, so the actor can tell them apart behind a plain-event reference.
#pragma once

#include "Actors/Actor.h"
#include "Collision/HitResult.h"
#include "Math/Vector.h"

struct FPointDamageEvent : FDamageEvent {
    static constexpr int32 ClassID = 1;
    FPointDamageEvent() = default;
    FPointDamageEvent(float InDamage, const FHitResult& InHitInfo, const FVector& InShotDirection, UClass* InDamageTypeClass)
        : FDamageEvent(InDamageTypeClass), Damage(InDamage), ShotDirection(InShotDirection), HitInfo(InHitInfo) {}
    int32 GetTypeID() const override { return ClassID; }

    float Damage = 0.0f;
    FVector ShotDirection = FVector(0.0f, 0.0f, 0.0f);
    FHitResult HitInfo;
};

// How radial damage falls off between its inner and outer radius.
struct FRadialDamageParams {
    // 1 within the inner radius, 0 at or beyond the outer one; in between 1 - (d - inner) / (outer
    // - inner) raised to DamageFalloff (a falloff of 0 keeps full damage up to the outer radius).
    float FalloffScaleAt(float Distance) const;

    float BaseDamage = 0.0f;
    float MinimumDamage = 0.0f;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float DamageFalloff = 1.0f;
};

struct FRadialDamageEvent : FDamageEvent {
    static constexpr int32 ClassID = 2;
    int32 GetTypeID() const override { return ClassID; }

    FRadialDamageParams Params;
    FVector Origin = FVector(0.0f, 0.0f, 0.0f);
    // The components the blast reached, each with where it struck them.
    TArray<FHitResult> ComponentHits;
};

// The ballistic solver: a launch velocity of a given speed whose arc reaches a target, optionally
// checked for obstacles by sweeping a sphere along eight samples of the arc.
#include "Kismet/GameplayStatics.h"

#include "Collision/CollisionQueryParams.h"
#include "Math/Quat.h"
#include "Registrations/EngineEnums.h"
#include "World/World.h"

#include <cmath>

namespace {

// One of the two arcs through the target: its squared horizontal speed and launch angle tangent.
struct FProjectileArc {
    float HorizontalSpeedSquared;
    float Tangent;
};

FVector ArcVelocity(const FProjectileArc& Arc, const FVector& DirXY, float SpeedSquared) {
    const float Sign = Arc.Tangent > 0.0f ? 1.0f : (Arc.Tangent < 0.0f ? -1.0f : 0.0f);
    return DirXY * std::sqrt(Arc.HorizontalSpeedSquared) + FVector(0.0f, 0.0f, 1.0f) * (std::sqrt(SpeedSquared - Arc.HorizontalSpeedSquared) * Sign);
}

}  // namespace

bool UGameplayStatics::SuggestProjectileVelocity(const UObject* WorldContextObject, FVector& TossVelocity, const FVector& StartLocation,
                                                 const FVector& EndLocation, float TossSpeed, bool bFavorHighArc, float CollisionRadius,
                                                 float OverrideGravityZ, ESuggestProjVelocityTraceOption TraceOption,
                                                 const FTraceResponseParams& ResponseParams, const TArray<AActor*>& ActorsToIgnore) {
    UWorld* World = WorldOf(WorldContextObject);
    const FVector Delta = EndLocation - StartLocation;
    const FVector FlatDelta(Delta.X, Delta.Y, 0.0f);
    const float FlatSizeSquared = FlatDelta.SizeSquared();
    const FVector DirXY = FlatSizeSquared < 1e-8f ? FVector::ZeroVector : FlatDelta * (1.0f / std::sqrt(FlatSizeSquared));
    const float DeltaXY = std::sqrt(Delta.X * Delta.X + Delta.Y * Delta.Y);
    const float DeltaZ = Delta.Z;

    const float GravityZ = OverrideGravityZ != 0.0f ? OverrideGravityZ : (World ? World->GetGravityZ() : 0.0f);
    const float SpeedSquared = TossSpeed * TossSpeed;
    const float G = -GravityZ;
    const float Discriminant = SpeedSquared * SpeedSquared - G * (G * DeltaXY * DeltaXY + 2.0f * DeltaZ * SpeedSquared);
    // Written so that NaN fails too: no arc of this speed reaches the target.
    if (!(Discriminant >= 0.0f)) return false;

    const float Root = std::sqrt(Discriminant);
    const float TanA = (SpeedSquared - Root) / (G * DeltaXY);
    const float TanB = (SpeedSquared + Root) / (G * DeltaXY);
    const FProjectileArc ArcA{SpeedSquared / (TanA * TanA + 1.0f), TanA};
    const FProjectileArc ArcB{SpeedSquared / (TanB * TanB + 1.0f), TanB};
    // The flatter arc moves faster horizontally.
    const FProjectileArc& LowArc = ArcA.HorizontalSpeedSquared >= ArcB.HorizontalSpeedSquared ? ArcA : ArcB;
    const FProjectileArc& HighArc = ArcA.HorizontalSpeedSquared >= ArcB.HorizontalSpeedSquared ? ArcB : ArcA;
    const FProjectileArc* Candidates[2] = {bFavorHighArc ? &HighArc : &LowArc, bFavorHighArc ? &LowArc : &HighArc};

    if (TraceOption == ESuggestProjVelocityTraceOption::DoNotTrace) {
        TossVelocity = ArcVelocity(*Candidates[0], DirXY, SpeedSquared);
        return true;
    }
    if (!World) return false;

    FTraceQueryParams QueryParams(FName(u"SuggestProjVelTrace"), true);
    QueryParams.IgnoreActorsComponents(ActorsToIgnore);
    const FTraceShape Sphere = FTraceShape::MakeSphere(CollisionRadius);
    constexpr int32 NumSegments = 8;
    for (const FProjectileArc* Arc : Candidates) {
        const FVector Velocity = ArcVelocity(*Arc, DirXY, SpeedSquared);
        const float HorizontalSpeed = std::sqrt(Arc->HorizontalSpeedSquared);
        bool bBlocked = false;
        FVector SegmentStart = StartLocation;
        for (int32 Step = 1; Step <= NumSegments && !bBlocked; ++Step) {
            // Samples lie CollisionRadius below the path, so the swept sphere's top follows it.
            const float Time = (float(Step) / float(NumSegments)) * DeltaXY / HorizontalSpeed;
            const FVector SegmentEnd = StartLocation + Velocity * Time + FVector(0.0f, 0.0f, 0.5f * GravityZ * Time * Time - CollisionRadius);
            // Past the apex the arc only falls towards the target: nothing more is checked.
            if (TraceOption == ESuggestProjVelocityTraceOption::OnlyTraceWhileAsceding && SegmentEnd.Z < SegmentStart.Z) break;
            bBlocked = World->SweepTest(SegmentStart, SegmentEnd, FQuat::Identity, ECC_WorldDynamic, Sphere, QueryParams, ResponseParams);
            SegmentStart = SegmentEnd;
        }
        if (!bBlocked) {
            TossVelocity = Velocity;
            return true;
        }
    }
    return false;
}

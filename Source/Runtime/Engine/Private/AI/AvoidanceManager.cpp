/*
 * Tracks agents that implement IRVOAvoidanceInterface by integer UID and steers each one around
 * the others using velocity-obstacle cones. Registration hands out a UID, reusing expired ones,
 * and stores a snapshot. UpdateRVO refreshes that snapshot and its time to live. A one-shot world
 * timer, re-armed every half DefaultTimeToLive, ages the entries and frees the UIDs of those that
 * run out. AvoidCones fills the shared AllPlanes array with one cone per relevant neighbour and
 * then tries turned copies of the desired move. ClipAgainstCones reads AllPlanes, so it only makes
 * sense after AvoidCones has filled it.
 */
#include "AI/AvoidanceManager.h"

#include "AI/RVOAvoidanceInterface.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "World/World.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS(UAvoidanceManager, u"/Script/Engine", CLF_Config) {
    Builder.Property(u"DefaultTimeToLive", &UAvoidanceManager::DefaultTimeToLive, CPF_Config);
    Builder.Property(u"LockTimeAfterAvoid", &UAvoidanceManager::LockTimeAfterAvoid, CPF_Config);
    Builder.Property(u"LockTimeAfterClean", &UAvoidanceManager::LockTimeAfterClean, CPF_Config);
    Builder.Property(u"DeltaTimeToPredict", &UAvoidanceManager::DeltaTimeToPredict, CPF_Config);
    Builder.Property(u"ArtificialRadiusExpansion", &UAvoidanceManager::ArtificialRadiusExpansion, CPF_Config);
    Builder.Property(u"TestHeightDifference", &UAvoidanceManager::TestHeightDifference, CPF_Config);
    Builder.Function<&UAvoidanceManager::GetNewAvoidanceUID>(u"GetNewAvoidanceUID", FNF_Public);
    Builder.Function<&UAvoidanceManager::GetObjectCount>(u"GetObjectCount", FNF_Public);
}

namespace {

// The directions tried, on either side of the desired one, nearest first: 23, 40, 55 and 85
// degrees. Wider turns are not tried; an agent boxed in that tightly stops instead.
constexpr float AvoidanceOffsets[] = {0.40142572f, 0.69813168f, 0.95993108f, 1.48352981f};

// Favours candidates that keep both the heading and the speed of the desired move.
float ScoreCandidate(const FVector& Desired, const FVector& Candidate) {
    // For Desired (10,0,0), an unclipped candidate turned 23 degrees scores about 92*100 = 9200.
    // The same turn clipped to half length scores about 46*25 = 1150. A candidate pointing more
    // than 90 degrees away scores below zero.
    return FVector::DotProduct(Desired, Candidate) * Candidate.SizeSquared();
}

float Size2D(const FVector& V) { return std::sqrt(V.X * V.X + V.Y * V.Y); }

} // namespace

// Builds the stored snapshot of one agent. The velocity is flattened to the horizontal plane, the
// radius is inflated by ArtificialRadiusExpansion and the weight is clamped to [0, 1]. The time to
// live starts at the full DefaultTimeToLive. An OverrideWeightTime of 0 means no right of way is
// claimed.
FNavAvoidanceData::FNavAvoidanceData(const UAvoidanceManager* Manager, IRVOAvoidanceInterface* Agent) {
    Center = Agent->GetRVOAvoidanceOrigin();
    Velocity = Agent->GetVelocityForRVOConsideration();
    Velocity.Z = 0.0f;
    RemainingTimeToLive = Manager->DefaultTimeToLive;
    Radius = Agent->GetRVOAvoidanceRadius() * Manager->ArtificialRadiusExpansion;
    HalfHeight = Agent->GetRVOAvoidanceHeight();
    Weight = FMath::Clamp(Agent->GetRVOAvoidanceWeight(), 0.0f, 1.0f);
    OverrideWeightTime = 0.0f;
    GroupMask = Agent->GetAvoidanceGroupMask();
    GroupsToAvoid = Agent->GetGroupsToAvoidMask();
    GroupsToIgnore = Agent->GetGroupsToIgnoreMask();
    TestRadius2D = Agent->GetRVOAvoidanceConsiderationRadius();
}

UAvoidanceManager::UAvoidanceManager(const FObjectInitializer& Initializer) : UObject(Initializer) {}

UAvoidanceManager::~UAvoidanceManager() = default;

UWorld* UAvoidanceManager::GetOuterWorld() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA<UWorld>() ? static_cast<UWorld*>(Outer) : nullptr;
}

// The most recently freed UID is reused first. Otherwise the table's size is returned: entries
// under 0, 1 and 2 give 3. Expired entries are zeroed rather than removed, so they still count.
int32 UAvoidanceManager::GetNewAvoidanceUID() {
    if (NewKeys.Num() > 0) return NewKeys.Pop(false);
    return AvoidanceObjects.Num();
}

// Objects without the interface are refused with false. The UID and weight are set on the agent
// before UpdateRVO, which keys the new entry by that UID.
bool UAvoidanceManager::RegisterMovementComponent(UObject* Component, float AvoidanceWeight) {
    IRVOAvoidanceInterface* Agent = dynamic_cast<IRVOAvoidanceInterface*>(Component);
    if (!Agent) return false;
    Agent->SetRVOAvoidanceUID(GetNewAvoidanceUID());
    Agent->SetRVOAvoidanceWeight(AvoidanceWeight);
    RequestUpdateTimer();
    UpdateRVO(Component);
    return true;
}

// Rebuilding the entry also restores its full time to live. Add replaces any entry already stored
// under the UID.
void UAvoidanceManager::UpdateRVO(UObject* Component) {
    IRVOAvoidanceInterface* Agent = dynamic_cast<IRVOAvoidanceInterface*>(Component);
    if (!Agent) return;
    FNavAvoidanceData Entry(this, Agent);
    const int32 UID = Agent->GetRVOAvoidanceUID();
    // An avoidance decision made earlier outlives the refresh of the agent's position.
    if (const FNavAvoidanceData* Previous = AvoidanceObjects.Find(UID)) Entry.OverrideWeightTime = Previous->OverrideWeightTime;
    AvoidanceObjects.Add(UID, Entry);
}

FVector UAvoidanceManager::GetAvoidanceVelocity(const FNavAvoidanceData& Agent, float DeltaTime) {
    return AvoidCones(Agent, DeltaTime, nullptr);
}

FVector UAvoidanceManager::GetAvoidanceVelocityIgnoringUID(const FNavAvoidanceData& Agent, float DeltaTime,
                                                           int32 IgnoreThisUID) {
    return AvoidCones(Agent, DeltaTime, &IgnoreThisUID);
}

// Works from a fresh snapshot rather than the stored entry. It ignores the component's own UID so
// the agent does not steer around itself, and it looks ahead by DeltaTimeToPredict.
FVector UAvoidanceManager::GetAvoidanceVelocityForComponent(UObject* Component) {
    IRVOAvoidanceInterface* Agent = dynamic_cast<IRVOAvoidanceInterface*>(Component);
    if (!Agent) return FVector::ZeroVector;
    const FNavAvoidanceData Entry(this, Agent);
    return GetAvoidanceVelocityIgnoringUID(Entry, DeltaTimeToPredict, Agent->GetRVOAvoidanceUID());
}

// Until the stored time, other agents treat this agent's velocity as fixed instead of sharing the
// swerve with it. An unknown UID or a missing world changes nothing.
void UAvoidanceManager::OverrideToMaxWeight(int32 UID, float DurationSeconds) {
    FNavAvoidanceData* Entry = AvoidanceObjects.Find(UID);
    UWorld* World = GetOuterWorld();
    if (Entry && World) Entry->OverrideWeightTime = World->GetTimeSeconds() + DurationSeconds;
}

void UAvoidanceManager::RequestUpdateTimer() {
    UWorld* World = GetOuterWorld();
    // bRequestedUpdateTimer keeps at most one timer pending. Without a world the flag stays clear,
    // so a later call can still start the timer.
    if (bRequestedUpdateTimer || !World) return;
    bRequestedUpdateTimer = true;
    World->ResolveTimerManager().SetTimer(HandleRemoveOutdatedObjects,
                                          FTimerDelegate::CreateUObject(this, &UAvoidanceManager::RemoveOutdatedObjects),
                                          DefaultTimeToLive * 0.5f, false);
}

// The request flag is cleared first so the re-request at the end can arm the one-shot timer again.
// Each pass takes half of DefaultTimeToLive off every live entry. With a value of 1.5 the step is
// 0.75, so an entry that is not refreshed goes 1.5, then 0.75, then is zeroed and its UID is
// queued for reuse. Zeroed entries are skipped, so each UID is queued once. When nothing is alive,
// the timer stops until RequestUpdateTimer runs again.
void UAvoidanceManager::RemoveOutdatedObjects() {
    bRequestedUpdateTimer = false;
    const float Step = DefaultTimeToLive * 0.5f;
    bool bAnyAlive = false;
    for (auto& Pair : AvoidanceObjects) {
        FNavAvoidanceData& Entry = Pair.Value;
        if (Entry.RemainingTimeToLive > Step) {
            Entry.RemainingTimeToLive -= Step;
            bAnyAlive = true;
        } else if (Entry.RemainingTimeToLive > 0.0f) {
            Entry.RemainingTimeToLive = 0.0f;
            NewKeys.AddUnique(Pair.Key);
        }
    }
    if (bAnyAlive) RequestUpdateTimer();
}

bool UAvoidanceManager::Exec(UWorld*, const TCHAR*, FOutputDevice&) { return false; }

FVector UAvoidanceManager::AvoidCones(const FNavAvoidanceData& Agent, float DeltaTime, const int32* IgnoreThisUID) {
    // A non-positive time step would break the division at the end. A move under 0.01 units, or a
    // missing world, leaves nothing to steer, so the velocity is returned unchanged.
    if (DeltaTime <= 0.0f) return Agent.Velocity;
    const FVector Desired = Agent.Velocity * DeltaTime;
    UWorld* World = GetOuterWorld();
    if (Size2D(Desired) < 0.01f || !World) return Agent.Velocity;

    const float Now = World->GetTimeSeconds();
    // Crossing a horizontal edge with this vertical vector gives a horizontal normal. Its length
    // does not matter because the normals are normalized.
    const FVector Up(0.0f, 0.0f, 100.0f);
    AllPlanes.Reset();
    bool bClean = true;
    for (const auto& Pair : AvoidanceObjects) {
        const FNavAvoidanceData& Other = Pair.Value;
        if (IgnoreThisUID && Pair.Key == *IgnoreThisUID) continue;
        if (Other.RemainingTimeToLive <= 0.0f) continue;
        // A neighbour counts only if it is in a group this agent avoids and in none it ignores. It
        // must also be within TestRadius2D horizontally (compared squared), within
        // TestHeightDifference vertically, and ahead of the desired move.
        if ((Other.GroupMask & Agent.GroupsToAvoid) == 0 || (Other.GroupMask & Agent.GroupsToIgnore) != 0) continue;
        const FVector Between = Other.Center - Agent.Center;
        if (Between.X * Between.X + Between.Y * Between.Y > Agent.TestRadius2D * Agent.TestRadius2D) continue;
        if (FMath::Abs(Between.Z) > TestHeightDifference) continue;
        if (FVector::DotProduct(Desired, Between) <= 0.0f) continue;

        // The other agent's velocity is the cone's apex; one coming at us shares the swerve,
        // split by weight, unless it has just claimed right of way.
        FVector Apex = Other.Velocity;
        // This is true when the other agent's horizontal velocity points partly toward this agent,
        // since Between runs from this agent to the other.
        const bool bComingAtUs = Other.Velocity.X * Between.X + Other.Velocity.Y * Between.Y < 0.0f;
        if (Now >= Other.OverrideWeightTime && bComingAtUs) {
            // Weights of 0.5 each give Blend 0.5, putting the apex midway between the two
            // velocities. Agent.Weight 1 with Other.Weight 0 gives 0, an apex at this agent's own
            // velocity; the reverse gives 1, the other agent's velocity.
            const float Blend = (1.0f - Agent.Weight + Other.Weight) * 0.5f;
            Apex = Agent.Velocity * (1.0f - Blend) + Other.Velocity * Blend;
        }
        Apex *= DeltaTime;

        const FVector Toward(Between.X, Between.Y, 0.0f);
        if (Toward.IsZero()) continue;
        const FVector Unit = Toward.SafeNormal();
        const float CombinedRadius = Agent.Radius + Other.Radius;
        // The two edges run from the apex toward the other agent, pushed sideways by the combined
        // radius on each side.
        const FVector Perpendicular(-Unit.Y, Unit.X, 0.0f);
        const FVector SideA = Toward + Perpendicular * CombinedRadius;
        const FVector SideB = Toward - Perpendicular * CombinedRadius;
        const FVector NormalA = FVector::CrossProduct(SideA, Up).SafeNormal(1e-8f);
        const FVector NormalB = FVector::CrossProduct(Up, SideB).SafeNormal(1e-8f);
        // Both planes pass through the apex. The cross-product order turns both normals inward, so
        // a point with a positive PlaneDot against both planes lies inside the cone.
        const FPlanePair Cone{FPlane(NormalA, FVector::DotProduct(NormalA, Apex)),
                              FPlane(NormalB, FVector::DotProduct(NormalB, Apex))};
        AllPlanes.Add(Cone);
        if (Cone.First.PlaneDot(Desired) > 0.0f && Cone.Second.PlaneDot(Desired) > 0.0f) bClean = false;
    }
    if (bClean) return Agent.Velocity;

    const float Length = Size2D(Desired);
    const float CosHeading = FMath::Clamp(Desired.X / Length, -1.0f, 1.0f);
    // The heading comes from acos, with its sign taken from Y so the full circle is covered. For
    // example, Desired (0,-5) gives acos(0) = pi/2, which is negated to -pi/2. The clamp keeps
    // rounding from pushing the ratio past plus or minus 1.
    const float Heading = Desired.Y < 0.0f ? -std::acos(CosHeading) : std::acos(CosHeading);
    FVector Best = FVector::ZeroVector;
    // Only a positive score can win. If every candidate is blocked or points backwards, Best stays
    // zero and the agent stops.
    float BestScore = 0.0f;
    for (const float Offset : AvoidanceOffsets) {
        for (const float Angle : {Heading - Offset, Heading + Offset}) {
            const FVector Candidate(std::cos(Angle) * Length, std::sin(Angle) * Length, 0.0f);
            // Clipping only scales a candidate by fractions in [0, 1), which multiplies a positive
            // score by their cube. So a candidate whose unclipped score is no better than the best
            // cannot win, and it is skipped without clipping.
            if (ScoreCandidate(Desired, Candidate) <= BestScore) continue;
            const FVector Clipped = ClipAgainstCones(Candidate);
            const float Score = ScoreCandidate(Desired, Clipped);
            if (Score > BestScore) {
                BestScore = Score;
                Best = Clipped;
            }
        }
    }
    return Best / DeltaTime;
}

// Finds the first cone that strictly contains Point, shortens Point to where the segment from the
// origin enters that cone, and drops the cone. Each pass removes one cone, so the loop ends after
// at most as many passes as there are cones.
FVector UAvoidanceManager::ClipAgainstCones(FVector Point) {
    // Every candidate is clipped against every cone: the clipping drops cones from a copy, never
    // from the list the next candidate reads.
    TArray<FPlanePair> Cones = AllPlanes;
    for (;;) {
        int32 Inside = INDEX_NONE;
        for (int32 Index = 0; Index < Cones.Num(); ++Index) {
            if (Cones[Index].First.PlaneDot(Point) > 0.0f && Cones[Index].Second.PlaneDot(Point) > 0.0f) {
                Inside = Index;
                break;
            }
        }
        if (Inside == INDEX_NONE) return Point;
        const FPlanePair& Cone = Cones[Inside];
        const bool bOriginBehindFirst = Cone.First.PlaneDot(FVector::ZeroVector) <= 0.0f;
        const bool bOriginBehindSecond = Cone.Second.PlaneDot(FVector::ZeroVector) <= 0.0f;
        // The origin is in front of both planes, so it is itself inside the cone and no shortened
        // move can escape. The agent stops.
        if (!bOriginBehindFirst && !bOriginBehindSecond) return FVector::ZeroVector;
        // The origin lies outside and Point inside: pull Point back to where the segment from
        // the origin enters the cone.
        const auto Crossing = [&Point](const FPlane& Plane) { return Plane.W / FVector::DotProduct(Plane, Point); };
        // Crossing gives the fraction t at which t times Point lies on the plane: N·Point = 8 with
        // W = 2 gives 0.25. When the origin is behind both planes, the segment is inside only past
        // the later crossing, hence the larger fraction. When it is behind one plane, only that
        // plane is crossed.
        float Fraction = 0.0f;
        if (bOriginBehindFirst && bOriginBehindSecond) {
            Fraction = FMath::Max(Crossing(Cone.First), Crossing(Cone.Second));
        } else {
            Fraction = bOriginBehindFirst ? Crossing(Cone.First) : Crossing(Cone.Second);
        }
        Point = Point * Fraction;
        Cones.RemoveAtSwap(Inside);
    }
}

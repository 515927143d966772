// The ballistic solver's arithmetic for fixed cases (no world: the gravity is given).
#include "../Engine/EngineTestFixture.h"
#include "Collision/CollisionQueryParams.h"
#include "Kismet/GameplayStatics.h"

namespace {

// Asks for a launch from the origin with no world context, zero collision radius and a gravity
// override of -980; by default no trace is made, so no world is needed.
bool SuggestWithoutWorld(FVector& Velocity, const FVector& End, float Speed, bool bHighArc,
                         ESuggestProjVelocityTraceOption Trace = ESuggestProjVelocityTraceOption::DoNotTrace) {
    return UGameplayStatics::SuggestProjectileVelocity(nullptr, Velocity, FVector(0, 0, 0), End, Speed, bHighArc, 0.0f, -980.0f, Trace,
                                                       FTraceResponseParams::Default(), TArray<AActor*>());
}

// For 1000 units at speed 1000 and g = 980, tan θ = (v² ∓ √(v⁴ − g²x²)) / (g x) gives 0.817 and
// 1.224, about 39.3° and 50.7°. The low arc is therefore (1000 cos θ, 0, 1000 sin θ) = (774.27, 0,
// 632.85), and the high arc swaps the two components.
TEST(GameplayStaticsProjectileTest, FixedArcs) {
    const struct {
        FVector End;
        float Speed;
        bool bHighArc;
        FVector Expected;
    } Cases[] = {
        {FVector(1000, 0, 0), 1000.0f, false, FVector(774.27f, 0, 632.85f)},
        {FVector(1000, 0, 0), 1000.0f, true, FVector(632.85f, 0, 774.27f)},
        // Straight up: both arcs are vertical.
        {FVector(0, 0, 100), 500.0f, false, FVector(0, 0, 500.0f)},
        // The horizontal direction is the target's, whatever its axis.
        {FVector(0, -1000, 0), 1000.0f, false, FVector(0, -774.27f, 632.85f)},
    };
    for (const auto& Case : Cases) {
        // Seeded with a value no case expects, so a result that was never written fails the
        // checks.
        FVector Velocity(-1, -1, -1);
        ASSERT_TRUE(SuggestWithoutWorld(Velocity, Case.End, Case.Speed, Case.bHighArc)) << int32(&Case - Cases);
        EXPECT_NEAR(Velocity.X, Case.Expected.X, 0.05f) << int32(&Case - Cases);
        EXPECT_NEAR(Velocity.Y, Case.Expected.Y, 0.05f);
        EXPECT_NEAR(Velocity.Z, Case.Expected.Z, 0.05f);
        EXPECT_NEAR(Velocity.Size(), Case.Speed, 0.05f);
    }
}

TEST(GameplayStaticsProjectileTest, UnreachableTargetsAndTracesWithoutAWorldLeaveTheVelocity) {
    FVector Velocity(1, 2, 3);
    // At speed 10, v⁴ = 10⁴ is far below g²x² ≈ 9.6 × 10¹¹, so no arc reaches the target.
    EXPECT_FALSE(SuggestWithoutWorld(Velocity, FVector(1000, 0, 0), 10.0f, false));
    EXPECT_FALSE(SuggestWithoutWorld(Velocity, FVector(1000, 0, 0), 1000.0f, false, ESuggestProjVelocityTraceOption::TraceFullPath));
    EXPECT_EQ(Velocity, FVector(1, 2, 3));
}

}  // namespace

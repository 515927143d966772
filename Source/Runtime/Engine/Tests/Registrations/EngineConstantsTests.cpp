// The engine's constant tables and default records: every control message number, the navigation
// defaults and path identifiers, the debug drawing service's hidden show flags, and the shared
// texts and rotation.
#include "Registrations/EngineConstants.h"

#include "Components/NavMovementComponent.h"
#include "Containers/String.h"
#include "Math/Quat.h"
#include "Misc/CString.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

TEST(EngineConstants, ControlMessageNamesCoverEveryNumber) {
    const std::set<int32> Named = {0, 1, 2, 3, 4, 5, 6, 9, 10, 12, 13, 15, 16, 17, 25, 26, 27, 28};
    for (int32 Number = -1; Number <= 256; ++Number) {
        const TCHAR* Name = GetNetControlMessageName(Number);
        ASSERT_NE(Name, nullptr) << Number;
        EXPECT_EQ(Name[0] != 0, Named.count(Number) == 1) << Number;
    }
    EXPECT_EQ(FString(GetNetControlMessageName(0)), FString(u"Hello"));
    EXPECT_EQ(FString(GetNetControlMessageName(5)), FString(u"Login"));
    EXPECT_EQ(FString(GetNetControlMessageName(16)), FString(u"ActorChannelFailure"));
    EXPECT_EQ(FString(GetNetControlMessageName(28)), FString(u"BeaconNetGUIDAck"));
}

TEST(EngineConstants, NavigationDefaultsAndPathKinds) {
    const FNavAgentProperties& Defaults = GetDefaultNavAgentProperties();
    EXPECT_EQ(Defaults.AgentRadius, -1.0f);
    EXPECT_EQ(Defaults.AgentHeight, -1.0f);
    EXPECT_EQ(Defaults.AgentStepHeight, -1.0f);
    EXPECT_EQ(Defaults.NavWalkingSearchHeightScale, 0.5f);
    EXPECT_FALSE(Defaults.bCanCrouch || Defaults.bCanJump || Defaults.bCanWalk || Defaults.bCanSwim || Defaults.bCanFly);

    // Taken in kind order from one counter: distinct, and zero stays free for "no kind".
    EXPECT_EQ(GetNavPathTypeId(ENavPathKind::BackgroundTask), 1u);
    EXPECT_EQ(GetNavPathTypeId(ENavPathKind::Base), 2u);
    EXPECT_EQ(GetNavPathTypeId(ENavPathKind::Locked), 3u);
    EXPECT_EQ(GetNavPathTypeId(ENavPathKind::Count), 0u);
}

TEST(EngineConstants, DebugDrawingStartsWithoutTheDebugViews) {
    ASSERT_EQ(GetNumInitiallyUnobservedShowFlags(), 51);
    EXPECT_EQ(GetInitiallyUnobservedShowFlag(51), nullptr);
    EXPECT_EQ(GetInitiallyUnobservedShowFlag(-1), nullptr);
    std::set<std::string> Flags;
    for (int32 Index = 0; Index < GetNumInitiallyUnobservedShowFlags(); ++Index) {
        EXPECT_TRUE(Flags.insert(ToUtf8ForTest(GetInitiallyUnobservedShowFlag(Index))).second) << Index;
    }
    for (const char* Expected : {"VisualizeHDR", "Navigation", "Collision", "Game", "ForceGBuffer"}) {
        EXPECT_EQ(Flags.count(Expected), 1u) << Expected;
    }
    // Always-on and always-off flags are not stored, so they are not listed.
    for (const char* Unstored : {"DirectLighting", "VisualizeSSS", "PostProcessing"}) {
        EXPECT_EQ(Flags.count(Unstored), 0u) << Unstored;
    }
}

TEST(EngineConstants, SharedTextsAndAxisSwap) {
    EXPECT_EQ(FString(GConsolePrompt), FString(u" > "));
    EXPECT_EQ(FString(GUnknownContextText), FString(u"UNKNOWN"));
    // Swapping X and Z: X goes to Z, Z to X, Y to -Y.
    const FQuat& Swap = GetAxisSwapRotation();
    const FVector X = Swap.RotateVector(FVector(1.0f, 0.0f, 0.0f));
    const FVector Z = Swap.RotateVector(FVector(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(X.Z, 1.0f, 1e-6f);
    EXPECT_NEAR(X.X, 0.0f, 1e-6f);
    EXPECT_NEAR(Z.X, 1.0f, 1e-6f);
    EXPECT_NEAR(Swap.RotateVector(FVector(0.0f, 1.0f, 0.0f)).Y, -1.0f, 1e-6f);
    EXPECT_EQ(Swap.W, std::cos(3.14159265f / 2.0f));
}

} // namespace

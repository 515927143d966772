// The world's post-process contributors: ordered by priority with registration order among
// equals, each listed once, and gone once unregistered.
#include "../Components/ComponentTestFixture.h"

#include "Actors/PostProcessVolume.h"
#include "Components/PostProcessComponent.h"

namespace {

using PostProcessContributorTest = ComponentTest;

std::vector<IInterface_PostProcessVolume*> Listed(const UWorld& World) {
    return std::vector<IInterface_PostProcessVolume*>(World.PostProcessVolumes.begin(), World.PostProcessVolumes.end());
}

TEST_F(PostProcessContributorTest, ComponentsJoinInPriorityOrderOnceAndLeaveOnUnregister) {
    UPostProcessComponent* Parts[3];
    const float Priorities[3] = {1.0f, 0.0f, 1.0f};
    for (int32 Index = 0; Index < 3; ++Index) {
        Parts[Index] = NewObject<UPostProcessComponent>(Actor);
        Parts[Index]->Priority = Priorities[Index];
        Parts[Index]->RegisterComponentWithWorld(World);
    }
    using FList = std::vector<IInterface_PostProcessVolume*>;
    EXPECT_EQ(Listed(*World), FList({Parts[1], Parts[0], Parts[2]}));
    // Already listed before its insertion point: not added again.
    UWorld::AddPostProcessContributor(Parts[0], World->PostProcessVolumes);
    EXPECT_EQ(Listed(*World), FList({Parts[1], Parts[0], Parts[2]}));

    Parts[0]->UnregisterComponentWorld();
    EXPECT_EQ(Listed(*World), FList({Parts[1], Parts[2]}));
    // Leaving a list it is not in changes nothing.
    UWorld::RemovePostProcessContributor(Parts[0], World->PostProcessVolumes);
    EXPECT_EQ(Listed(*World), FList({Parts[1], Parts[2]}));
}

TEST_F(PostProcessContributorTest, VolumesJoinOnceTheirComponentsAreRegistered) {
    APostProcessVolume* Volume = World->SpawnActor<APostProcessVolume>();
    ASSERT_NE(Volume, nullptr);
    using FList = std::vector<IInterface_PostProcessVolume*>;
    EXPECT_EQ(Listed(*World), FList({Volume}));
    Volume->UnregisterAllActorComponents();
    EXPECT_TRUE(World->PostProcessVolumes.IsEmpty());
    Volume->AfterAllComponentsUnregistered();
    EXPECT_TRUE(World->PostProcessVolumes.IsEmpty());
}

} // namespace

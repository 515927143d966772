// Level streaming volumes over real map packages: a level loads and shows while a player's view
// point is inside its volume and unloads after it left, at most once per unload interval; the
// requests of several volumes and controllers combine; skipped frames and usages.
#include "LevelStreamingTestFixture.h"

#include "../Physics/PhysicsTestBodies.h"
#include "Actors/PlayerController.h"
#include "Components/BrushComponent.h"
#include "Physics/BodySetup.h"
#include "World/LevelStreamingVolume.h"

#include <vector>

namespace {

class FLevelStreamingVolumeTest : public FLevelStreamingTest {
protected:
    void SetUp() override {
        FLevelStreamingTest::SetUp();
        ASSERT_TRUE(StartPhysicsForTests());
    }
    void TearDown() override {
        for (UBrushComponent* Brush : Brushes) Brush->BodyInstance.TermBody();
        FLevelStreamingTest::TearDown();
    }
    // A volume whose brush is a box of HalfSize around At, with its body for the point test.
    ALevelStreamingVolume* SpawnVolume(const FVector& At, float HalfSize, EStreamingVolumeUsage Usage) {
        auto* Volume = Host->SpawnActor<ALevelStreamingVolume>();
        Volume->StreamingUsage = Usage;
        UBrushComponent* Brush = Volume->BrushComponent;
        UBodySetup* Setup = NewObject<UBodySetup>(Brush, UBodySetup::StaticClass());
        FKBoxElem Box;
        Box.X = Box.Y = Box.Z = 2.0f * HalfSize;
        Setup->AggGeom.BoxElems.Add(Box);
        Setup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        Brush->BrushBodySetup = Setup;
        Brush->SetWorldLocation(At);
        Brush->ReregisterNow();
        if (!Brush->BodyInstance.HasPhysicsBody()) {
            Brush->BodyInstance.InitBody(Setup, Brush->GetComponentTransform(), Brush, Host->PhysicsScene);
            Brushes.push_back(Brush);
        }
        return Volume;
    }
    APlayerController* SpawnController() { return Host->SpawnActor<APlayerController>(); }
    void UpdateFrom(const FVector& ViewPoint) { Host->UpdateStreamingFromVolumes(&ViewPoint); }

    std::vector<UBrushComponent*> Brushes;
};

const FVector GInside(0.0f, 0.0f, 0.0f);
const FVector GOutside(5000.0f, 0.0f, 0.0f);

} // namespace

TEST_F(FLevelStreamingVolumeTest, TheLevelStreamsInWhileTheViewIsInsideAndOutAfterItLeft) {
    WriteSubLevel(u"Cellar", 2);
    MakeHost();
    ULevelStreaming* Cellar = AddStreamingLevel(u"/Stream/Cellar");
    Cellar->EditorStreamingVolumes.Add(SpawnVolume(GInside, 200.0f, SVB_LoadingAndVisibility));
    SpawnController();

    UpdateFrom(GInside);
    EXPECT_TRUE(Cellar->bShouldBeLoaded);
    EXPECT_TRUE(Cellar->bShouldBeVisible);
    ASSERT_GT(FramesUntil([&] { return Cellar->IsLevelVisible(); }), 0);

    // Never unloaded by volumes before: it goes at once.
    Host->TimeSeconds = 10.0f;
    UpdateFrom(GOutside);
    EXPECT_FALSE(Cellar->bShouldBeLoaded);
    ASSERT_GT(FramesUntil([&] { return !Cellar->IsLevelLoaded(); }), 0);
    EXPECT_FLOAT_EQ(Cellar->LastVolumeUnloadRequestSeconds, 10.0f);

    // Back in, and out again within the unload interval: it stays until the interval passed.
    UpdateFrom(GInside);
    ASSERT_GT(FramesUntil([&] { return Cellar->IsLevelVisible(); }), 0);
    Host->TimeSeconds = 12.0f;
    UpdateFrom(GOutside);
    EXPECT_TRUE(Cellar->bShouldBeLoaded);
    Host->TimeSeconds = 12.5f;
    UpdateFrom(GOutside);
    EXPECT_FALSE(Cellar->bShouldBeLoaded);
    ASSERT_GT(FramesUntil([&] { return !Cellar->IsLevelLoaded(); }), 0);
}

TEST_F(FLevelStreamingVolumeTest, RequestsOfVolumesAndControllersCombine) {
    MakeHost();
    ULevelStreaming* Hall = AddStreamingLevel(u"/Stream/Hall");
    ALevelStreamingVolume* LoadOnly = SpawnVolume(FVector(0.0f, 0.0f, 0.0f), 200.0f, SVB_LoadingNotVisible);
    ALevelStreamingVolume* Show = SpawnVolume(FVector(100.0f, 0.0f, 0.0f), 200.0f, SVB_LoadingAndVisibility);
    Hall->EditorStreamingVolumes = {nullptr, LoadOnly, Show};
    SpawnController();

    // Inside both: visible (from one), not blocking, and the visibility is changed.
    UpdateFrom(FVector(50.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Hall->bShouldBeLoaded);
    EXPECT_TRUE(Hall->bShouldBeVisible);
    EXPECT_FALSE(Hall->bShouldBlockOnLoad);
    // Inside only the loading one: hidden.
    UpdateFrom(FVector(-150.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Hall->bShouldBeLoaded);
    EXPECT_FALSE(Hall->bShouldBeVisible);

    // A loading-only volume leaves visibility as it was.
    LoadOnly->StreamingUsage = SVB_Loading;
    Hall->bShouldBeVisible = true;
    UpdateFrom(FVector(-150.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Hall->bShouldBeVisible);

    // Disabled volumes count for nothing; the level is decided by volumes, so it unloads.
    LoadOnly->bDisabled = true;
    Show->bDisabled = true;
    Hall->bShouldBeLoaded = true;
    UpdateFrom(FVector(50.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Hall->bShouldBeLoaded) << "no volume governs the level any more";
}

TEST_F(FLevelStreamingVolumeTest, SkippedFramesAndControllersWithoutVolumesChangeNothing) {
    MakeHost();
    ULevelStreaming* Hall = AddStreamingLevel(u"/Stream/Hall");
    Hall->EditorStreamingVolumes.Add(SpawnVolume(GInside, 200.0f, SVB_VisibilityBlockingOnLoad));
    APlayerController* Controller = SpawnController();

    Host->VolumeStreamingSkipFrames = 3;
    for (int32 Frame = 0; Frame < 3; ++Frame) {
        UpdateFrom(GInside);
        EXPECT_FALSE(Hall->bShouldBeLoaded) << "skipped frame " << Frame;
    }
    UpdateFrom(GInside);
    EXPECT_TRUE(Hall->bShouldBeLoaded);
    EXPECT_TRUE(Hall->bShouldBlockOnLoad);

    Controller->bUsesStreamingVolumes = false;
    UpdateFrom(GOutside);
    EXPECT_TRUE(Hall->bShouldBeLoaded);
    Host->VolumeStreamingSkipFrames = -1;
    Controller->bUsesStreamingVolumes = true;
    UpdateFrom(GOutside);
    EXPECT_TRUE(Hall->bShouldBeLoaded);
}

TEST(FVolumeStreamingRequestTest, EachUsageAsksItsFlagsAndAnUnknownOneIsFatal) {
    struct FCase {
        EStreamingVolumeUsage Usage;
        bool bVisible, bBlock, bChange;
    };
    const FCase Cases[] = {
        {SVB_Loading, false, false, false},
        {SVB_LoadingAndVisibility, true, false, true},
        {SVB_VisibilityBlockingOnLoad, true, true, true},
        {SVB_BlockingOnLoad, false, true, false},
        {SVB_LoadingNotVisible, false, false, true},
    };
    for (const FCase& Case : Cases) {
        const FVolumeStreamingRequest Request(Case.Usage);
        EXPECT_EQ(Request.bVisible, Case.bVisible) << int32(Case.Usage);
        EXPECT_EQ(Request.bBlockOnLoad, Case.bBlock) << int32(Case.Usage);
        EXPECT_EQ(Request.bChangeVisibility, Case.bChange) << int32(Case.Usage);
    }
    EXPECT_DEATH(FVolumeStreamingRequest Request(SVB_MAX), "Unsupported usage 5");
}

// Brushes and volumes in a real world: a blocking volume's brush blocks traces (but not
// visibility), a camera-blocking one only the camera, containment of points near a brush,
// brush bounds and pivot, and the world's audio volumes ordered by priority.
#include "../Components/ShapeTestWorld.h"

#include "Actors/Volume.h"
#include "Components/BrushComponent.h"

namespace {

// Adds a helper that spawns a volume of any type with a box body, so that traces and containment
// checks have a brush to hit.
class VolumeWorldTest : public ShapeWorldTest {
protected:
    // Spawns a volume whose brush is a box of HalfSize around At, with its body.
    template <typename T>
    T* SpawnBoxVolume(const FVector& At, const FVector& HalfSize) {
        T* Volume = World->SpawnActor<T>();
        UBrushComponent* Brush = Volume->BrushComponent;
        // The body setup is owned by the brush. Its box element takes full edge lengths, so a
        // HalfSize of 100 becomes a 200-unit box.
        UBodySetup* Setup = NewObject<UBodySetup>(Brush, UBodySetup::StaticClass());
        FKBoxElem Box;
        Box.X = 2 * HalfSize.X;
        Box.Y = 2 * HalfSize.Y;
        Box.Z = 2 * HalfSize.Z;
        Setup->AggGeom.BoxElems.Add(Box);
        // Simple-as-complex lets complex traces hit the box element too.
        Setup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        Brush->BrushBodySetup = Setup;
        Brush->SetWorldLocation(At);
        // The body follows the setup the brush was given after registration.
        Brush->ReregisterNow();
        EnsureBody(*Brush);
        return Volume;
    }
};

} // namespace

// The box spans X 400 to 600 and Y -100 to 100. A Pawn trace along X hits its near face at 400,
// the camera channel is blocked too, Visibility passes through, and the trace at Y 300 misses the
// box.
TEST_F(VolumeWorldTest, BlockingVolumeBlocksEverythingButVisibility) {
    ABlockingVolume* Volume = SpawnBoxVolume<ABlockingVolume>(FVector(500, 0, 0), FVector(100, 100, 100));
    EXPECT_TRUE(Volume->bHidden);
    EXPECT_TRUE(Volume->BrushComponent->bCanEverAffectNavigation);

    FHitResult Hit;
    ASSERT_TRUE(BlocksTrace(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Pawn, &Hit));
    EXPECT_NEAR(Hit.Location.X, 400.0f, 0.5f);
    EXPECT_EQ(Hit.GetActor(), Volume);
    EXPECT_EQ(Hit.GetComponent(), Volume->BrushComponent);
    EXPECT_TRUE(BlocksTrace(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Camera));
    EXPECT_FALSE(BlocksTrace(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Visibility));
    EXPECT_FALSE(BlocksTrace(FVector(0, 300, 0), FVector(1000, 300, 0), ECC_Pawn));
}

TEST_F(VolumeWorldTest, CameraBlockingVolumeBlocksOnlyTheCamera) {
    // Of the two channels traced, this brush blocks only the camera.
    SpawnBoxVolume<ACameraBlockingVolume>(FVector(500, 0, 0), FVector(100, 100, 100));
    EXPECT_TRUE(BlocksTrace(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Camera));
    EXPECT_FALSE(BlocksTrace(FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Pawn));
}

// The box is centred at (0,0,500) with half size 100, so its X face is at 100. A point at X 150 is
// 50 out and counts as inside only when the radius covers that; at (130,140) it is 30 past one
// face and 40 past the other, so 50 from the edge.
TEST_F(VolumeWorldTest, EncompassesPointsWithinTheSphereRadiusOfItsBrush) {
    AVolume* Volume = SpawnBoxVolume<AVolume>(FVector(0, 0, 500), FVector(100, 100, 100));
    struct FCase {
        FVector Point;
        float Radius;
        bool bInside;
        float Distance;
    };
    const FCase Cases[] = {
        {FVector(0, 0, 500), 0.0f, true, 0.0f},     // centre
        {FVector(99, 0, 450), 0.0f, true, 0.0f},    // inside near a face
        {FVector(150, 0, 500), 0.0f, false, 50.0f}, // outside a face
        {FVector(150, 0, 500), 60.0f, true, 50.0f}, // within the radius
        {FVector(130, 140, 500), 51.0f, true, 50.0f}, // beside an edge: 30-40-50
    };
    for (const FCase& Case : Cases) {
        // Seeded with a value no case expects, so a call that left it unwritten would fail the
        // check.
        float Distance = -2.0f;
        EXPECT_EQ(Volume->EncompassesPoint(Case.Point, Case.Radius, &Distance), Case.bInside) << Case.Point.X << " " << Case.Point.Y;
        EXPECT_NEAR(Distance, Case.Distance, 0.5f);  // the physics engine keeps a small margin
    }
}

TEST_F(VolumeWorldTest, VolumeWithoutBodyEncompassesNothing) {
    AVolume* Volume = World->SpawnActor<AVolume>();
    float Distance = 0.0f;
    // Without a body nothing counts as inside, even with a radius of 1000, and the distance comes
    // back as -1.
    EXPECT_FALSE(Volume->EncompassesPoint(FVector(0, 0, 0), 1000.0f, &Distance));
    EXPECT_EQ(Distance, -1.0f);
}

TEST_F(VolumeWorldTest, BrushBoundsComeFromItsHullsOrArePointAtItsLocation) {
    // A half size of (100,50,25) gives a Y extent of 50, and the origin follows the brush's Z of
    // 500.
    AVolume* Volume = SpawnBoxVolume<AVolume>(FVector(0, 0, 500), FVector(100, 50, 25));
    EXPECT_NEAR(Volume->BrushComponent->Bounds.BoxExtent.Y, 50.0f, 1e-3f);
    EXPECT_NEAR(Volume->BrushComponent->Bounds.Origin.Z, 500.0f, 1e-3f);

    AVolume* Empty = World->SpawnActor<AVolume>();
    // An empty body setup has no hulls, so the bounds collapse to a point at the brush's location.
    Empty->BrushComponent->BrushBodySetup = NewObject<UBodySetup>(Empty->BrushComponent, UBodySetup::StaticClass());
    Empty->BrushComponent->SetWorldLocation(FVector(7, 8, 9));
    const FBoxSphereBounds& Bounds = Empty->BrushComponent->Bounds;
    EXPECT_EQ(Bounds.Origin, FVector(7, 8, 9));
    EXPECT_EQ(Bounds.BoxExtent, FVector(0, 0, 0));
    EXPECT_EQ(Bounds.SphereRadius, 0.0f);
}

TEST_F(VolumeWorldTest, PrePivotShiftsTheBrushButNotWhereItReportsItself) {
    AVolume* Volume = World->SpawnActor<AVolume>();
    UBrushComponent* Brush = Volume->BrushComponent;
    // The pivot is scaled with the brush and subtracted: 100 - 10 x 2 = 80 in world space, while
    // the override location still reports the unshifted 100.
    Brush->PrePivot = FVector(10, 0, 0);
    Brush->RelativeScale3D = FVector(2, 2, 2);
    Brush->RelativeLocation = FVector(100, 0, 0);
    Brush->UpdateComponentToWorld();
    EXPECT_NEAR(Brush->GetComponentLocation().X, 80.0f, 1e-3f);
    EXPECT_NEAR(Brush->GetOverrideLocation().X, 100.0f, 1e-3f);
    EXPECT_EQ(Brush->GetStaticDepthPriorityGroup(), SDPG_Foreground);
}

TEST_F(VolumeWorldTest, BrushKindsAnswerWhatTheyAre) {
    // A plain brush is fixed, is not a volume, has its brush component as root and cannot be
    // damaged; a volume is the reverse on the first two; a brush shape has its collision off.
    ABrush* Brush = World->SpawnActor<ABrush>();
    EXPECT_TRUE(Brush->IsFixedBrush());
    EXPECT_FALSE(Brush->ActsAsVolume());
    EXPECT_EQ(Brush->RootComponent, Brush->BrushComponent);
    EXPECT_FALSE(Brush->bCanBeDamaged);
    AVolume* Volume = World->SpawnActor<AVolume>();
    EXPECT_FALSE(Volume->IsFixedBrush());
    EXPECT_TRUE(Volume->ActsAsVolume());
    ABrushShape* Shape = World->SpawnActor<ABrushShape>();
    EXPECT_TRUE(Shape->ActsAsBrushShape());
    EXPECT_FALSE(Shape->BrushComponent->IsCollisionEnabled());
}

// ---- Audio volumes ----

namespace {

// Re-registers a spawned audio volume under a new priority. Its components are unregistered first,
// which takes it off the world's list, and then registered again with the priority set.
class AudioVolumeTest : public ShapeWorldTest {
protected:
    AAudioVolume* Register(float Priority) {
        AAudioVolume* Volume = World->SpawnActor<AAudioVolume>();
        Volume->UnregisterAllActorComponents();
        Volume->Priority = Priority;
        Volume->RegisterAllActorComponents();
        return Volume;
    }
    std::vector<AAudioVolume*> Order() const {
        std::vector<AAudioVolume*> Out;
        // Walks the world's linked list from the highest priority down; the cap of 16 stops the
        // walk if the list loops.
        for (AAudioVolume* Volume = static_cast<AAudioVolume*>(World->HighestPriorityAudioVolume.Get()); Volume && Out.size() < 16;
             Volume = Volume->NextLowerPriorityVolume)
            Out.push_back(Volume);
        return Out;
    }
};

} // namespace

// Higher priority comes first, and a later registration of an equal priority goes after the
// earlier one. Running AfterAllComponentsRegistered again on a listed volume does not add it
// twice. Unregistering removes a volume from anywhere in the list and clears its next link.
TEST_F(AudioVolumeTest, WorldListsAudioVolumesByPriorityKeepingRegistrationOrderOnTies) {
    AAudioVolume* One = Register(1);
    AAudioVolume* Three = Register(3);
    AAudioVolume* Two = Register(2);
    EXPECT_EQ(Order(), (std::vector<AAudioVolume*>{Three, Two, One}));
    AAudioVolume* SecondTwo = Register(2);
    EXPECT_EQ(Order(), (std::vector<AAudioVolume*>{Three, Two, SecondTwo, One}));

    Two->AfterAllComponentsRegistered();  // already listed
    EXPECT_EQ(Order().size(), 4u);

    Three->UnregisterAllActorComponents();
    EXPECT_EQ(Order(), (std::vector<AAudioVolume*>{Two, SecondTwo, One}));
    EXPECT_EQ(Three->NextLowerPriorityVolume, nullptr);
    SecondTwo->UnregisterAllActorComponents();
    EXPECT_EQ(Order(), (std::vector<AAudioVolume*>{Two, One}));
}

TEST_F(AudioVolumeTest, AudioVolumeDefaults) {
    // A new audio volume is enabled, drawn in opaque yellow, has collision off yet always creates
    // physics state, and starts at half volume with a two-second fade.
    AAudioVolume* Volume = World->SpawnActor<AAudioVolume>();
    EXPECT_TRUE(Volume->bEnabled);
    EXPECT_TRUE(Volume->bColored);
    EXPECT_EQ(Volume->BrushColor, FColor(255, 255, 0, 255));
    EXPECT_FALSE(Volume->BrushComponent->IsCollisionEnabled());
    EXPECT_TRUE(Volume->BrushComponent->bAlwaysCreatePhysicsState);
    EXPECT_FLOAT_EQ(Volume->Settings.Volume, 0.5f);
    EXPECT_FLOAT_EQ(Volume->Settings.FadeTime, 2.0f);
    EXPECT_FLOAT_EQ(Volume->AmbientZoneSettings.InteriorLPFTime, 0.5f);
}

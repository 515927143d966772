// Spline mesh component: bending mesh vertices at fixed parameters (straight defaults, a curved
// rolled and scaled segment, boundaries, the other forward axes), the smoothed roll ramp,
// bounds that include the curve's bulge, bent collision triangles and the collision cache key.
#include "StaticMeshTestFixture.h"

#include "Components/SplineMeshComponent.h"

#include <cmath>

using StaticMeshTest::ExpectMeshVectorNear;

namespace {

constexpr float SplineMeshHalfPi = 1.5707964f;

} // namespace

class SplineMeshComponentTest : public ComponentTest {
protected:
    USplineMeshComponent* MakeSplineMesh(UStaticMesh* Mesh = StaticMeshTest::MakeMesh()) {
        USplineMeshComponent* Component = NewObject<USplineMeshComponent>(Actor, USplineMeshComponent::StaticClass());
        Component->StaticMesh = Mesh;
        return Component;
    }
};

TEST_F(SplineMeshComponentTest, DefaultsStretchTheMeshExtentOverTheSegment) {
    USplineMeshComponent* Component = MakeSplineMesh();
    EXPECT_EQ(Component->Mobility, EComponentMobility::Static);
    // The box spans x in [-50, 50]; the segment runs from (0, 0, 0) to (100, 0, 0).
    struct FCase {
        FVector Vertex, Bent;
    } Cases[] = {
        {FVector(-50, 25, 100), FVector(0, 25, 100)},
        {FVector(50, -25, 0), FVector(100, -25, 0)},
        {FVector(0, 10, 20), FVector(50, 10, 20)},
    };
    for (const FCase& Case : Cases) ExpectMeshVectorNear(Component->BendMeshVertex(Case.Vertex), Case.Bent);

    // Boundaries replace the mesh's extent: [0, 200] puts x = 50 a quarter of the way along.
    Component->SetBoundaryMin(0.0f);
    Component->SetBoundaryMax(200.0f);
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(50, 0, 5)), FVector(25, 0, 5));
    // Boundaries closer than 1e-8 count as unset.
    Component->SetBoundaryMax(1e-9f);
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(50, 0, 5)), FVector(100, 0, 5));
}

TEST_F(SplineMeshComponentTest, CurvedRolledScaledSegmentBendsAPointAtFixedParameters) {
    USplineMeshComponent* Component = MakeSplineMesh();
    Component->SetStartAndEnd(FVector(0, 0, 0), FVector(100, 0, 0), FVector(100, 100, 0), FVector(0, 100, 0));
    Component->SetEndRoll(SplineMeshHalfPi);
    Component->SetEndScale(FVector2D(2, 2));
    Component->SetBoundaryMin(0.0f);
    Component->SetBoundaryMax(100.0f);
    // Alpha 0.5: curve point (62.5, 37.5, 0), direction along (1, 1, 0), roll 45 degrees, scale
    // 1.5, so the mesh's Y axis lies along (-0.5, 0.5, -0.7071).
    ExpectMeshVectorNear(Component->SplineMeshHermitePosition(0.5f), FVector(62.5f, 37.5f, 0));
    ExpectMeshVectorNear(Component->SplineMeshHermiteDirection(0.5f), FVector(0.70710677f, 0.70710677f, 0), 1e-6f);
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(50, 10, 0)), FVector(55, 45, -10.6066f));

    // An offset moves the slice along the unrolled cross axes.
    Component->SetEndRoll(0.0f);
    Component->SetEndScale(FVector2D(1, 1));
    Component->SetStartOffset(FVector2D(0, 20));
    Component->SetEndOffset(FVector2D(0, 20));
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(50, 0, 0)), FVector(62.5f, 37.5f, 20));
}

TEST_F(SplineMeshComponentTest, OtherForwardAxesMapOntoTheCurve) {
    USplineMeshComponent* Component = MakeSplineMesh();
    // Forward Z: the box's z in [0, 100] runs along the segment; its x lies along the slice's
    // sideways vector, its y along up.
    Component->SetForwardAxis(ESplineMeshAxis::Z);
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(30, 20, 25)), FVector(25, 30, 20));
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(0, 0, 100)), FVector(100, 0, 0));
    Component->SetForwardAxis(ESplineMeshAxis::Y);
    // Forward Y: y in [-25, 25]; the mesh's X lies along the slice's Y vector (up), Z along X.
    ExpectMeshVectorNear(Component->BendMeshVertex(FVector(30, 0, 40)), FVector(50, 40, 30));
}

TEST_F(SplineMeshComponentTest, SmoothedRollEasesInAndHoldsOutsideTheSegment) {
    USplineMeshComponent* Component = MakeSplineMesh();
    Component->SetEndRoll(SplineMeshHalfPi);
    struct FCase {
        bool bSmooth;
        float Alpha, RollFraction, ForwardPosition;
    } Cases[] = {
        {false, 0.25f, 0.25f, 25.0f},
        {true, 0.25f, 0.15625f, 25.0f},
        {true, 0.5f, 0.5f, 50.0f},
        {true, -0.5f, 0.0f, -50.0f},  // the curve goes on, the roll stays at the start value
        {true, 1.5f, 1.0f, 150.0f},
    };
    for (const FCase& Case : Cases) {
        Component->bSmoothInterpRollScale = Case.bSmooth;
        const FTransform Slice = Component->ComputeSliceTransform(Case.Alpha);
        const float Roll = Case.RollFraction * SplineMeshHalfPi;
        ExpectMeshVectorNear(Slice.GetRotation().RotateVector(FVector(0, 1, 0)), FVector(0, std::cos(Roll), -std::sin(Roll)), 1e-5f);
        ExpectMeshVectorNear(Slice.GetTranslation(), FVector(Case.ForwardPosition, 0, 0));
    }
}

TEST_F(SplineMeshComponentTest, BoundsCoverTheBulgeOfACurvedSegment) {
    USplineMeshComponent* Component = MakeSplineMesh();
    FBoxSphereBounds Bounds = Component->ComputeBounds(FTransform(FQuat::Identity, FVector(0, 0, 10)));
    ExpectMeshVectorNear(Bounds.Origin, FVector(50, 0, 60));
    ExpectMeshVectorNear(Bounds.BoxExtent, FVector(50, 25, 50));

    // Both ends point across X, so the end slices alone give no Y extent; the middle of the
    // curve reaches y = 75, and its cross-section 25 further. With equal and opposite tangents
    // the Y derivative is linear (no t^2 term), which must not hide its extreme.
    struct FCase {
        FVector EndTangent;
        float MaxY;
    } Cases[] = {{FVector(0, -300, 0), 100.0f}, {FVector(0, -200, 0), 0.0f}};
    for (const FCase& Case : Cases) {
        Component->SetStartAndEnd(FVector(0, 0, 0), FVector(0, 300, 0), FVector(100, 0, 0), Case.EndTangent);
        Bounds = Component->ComputeBounds(FTransform::Identity);
        float PeakY = 0.0f;
        for (int32 Step = 0; Step <= 100; ++Step) {
            PeakY = FMath::Max(PeakY, Component->SplineMeshHermitePosition(float(Step) / 100.0f).Y);
        }
        EXPECT_GE(Bounds.Origin.Y + Bounds.BoxExtent.Y, PeakY) << Case.EndTangent.Y;
        if (Case.MaxY > 0.0f) EXPECT_NEAR(Bounds.Origin.Y + Bounds.BoxExtent.Y, Case.MaxY, 1e-2f);
    }

    USplineMeshComponent* Empty = MakeSplineMesh(nullptr);
    Bounds = Empty->ComputeBounds(FTransform(FQuat::Identity, FVector(5, 5, 5)));
    EXPECT_EQ(Bounds.Origin, FVector(0, 0, 0));
    EXPECT_EQ(Bounds.SphereRadius, 0.0f);
}

TEST_F(SplineMeshComponentTest, CollisionTrianglesAreBentAndKeyedByTheBend) {
    UStaticMesh* Mesh = StaticMeshTest::MakeMesh();
    Mesh->CollisionTriangles.Vertices = {FVector(-50, 0, 0), FVector(50, 0, 0), FVector(0, 25, 100)};
    Mesh->CollisionTriangles.Indices = {0, 1, 2};
    USplineMeshComponent* Component = MakeSplineMesh(Mesh);
    Component->SetEndPosition(FVector(0, 100, 0));
    Component->SetStartTangent(FVector(0, 100, 0));
    Component->SetEndTangent(FVector(0, 100, 0));
    ICollisionDataProvider::FTriMeshData Triangles;
    ASSERT_TRUE(Component->GetCollisionDataProvider().GetPhysicsTriMeshData(Triangles, true));
    ASSERT_EQ(Triangles.Vertices.Num(), 3);
    ExpectMeshVectorNear(Triangles.Vertices[1], FVector(0, 100, 0));
    // Running along +Y, the mesh's Y axis points to -X.
    ExpectMeshVectorNear(Triangles.Vertices[2], FVector(-25, 50, 100));

    // No body setup of its own yet: the mesh id stays as it is.
    FString Key = u"mesh";
    Component->AppendCollisionCacheKey(Key);
    EXPECT_EQ(Key, FString(u"mesh"));

    USplineMeshComponent* AtDefaults = MakeSplineMesh(Mesh);
    AtDefaults->BodySetup = NewObject<UBodySetup>(AtDefaults, UBodySetup::StaticClass());
    AtDefaults->CachedMeshBodySetupGuid = AtDefaults->BodySetup->SetupGuid;
    Key = FString();
    AtDefaults->AppendCollisionCacheKey(Key);
    EXPECT_EQ(Key, FString(u"(X=0.000 Y=0.000 Z=0.000,X=100.000 Y=0.000 Z=0.000,X=1.000 Y=1.000,0.000000,)_"
                           u"(X=100.000 Y=0.000 Z=0.000,X=100.000 Y=0.000 Z=0.000,X=1.000 Y=1.000,0.000000,)__0_X"));
    AtDefaults->SetStartRoll(0.5f);
    FString Rolled;
    AtDefaults->AppendCollisionCacheKey(Rolled);
    EXPECT_NE(Rolled, Key);

    // A body setup without shapes or triangles is no collision body.
    EXPECT_EQ(AtDefaults->GetBodySetup(), nullptr);
    AtDefaults->BodySetup->AggGeom.SphereElems.AddDefaulted();
    EXPECT_EQ(AtDefaults->GetBodySetup(), AtDefaults->BodySetup);
}

TEST_F(SplineMeshComponentTest, UpDirectionIsStoredNormalised) {
    USplineMeshComponent* Component = MakeSplineMesh();
    Component->SetSplineUpDir(FVector(0, 0, 5));
    EXPECT_EQ(Component->GetSplineUpDir(), FVector(0, 0, 1));
    Component->SetSplineUpDir(FVector(0, 0, 0));
    EXPECT_EQ(Component->GetSplineUpDir(), FVector(0, 0, 0));
}

// A small hand-made static mesh for the static and spline mesh component tests: a box from
// (-50, -25, 0) to (50, 25, 100), three LODs, two material slots, a "top" socket at (0, 0, 100)
// turned 90 degrees in yaw, and (on request) a collision box 300 long in X.
#pragma once

#include "ComponentTestFixture.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Physics/BodySetup.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

namespace StaticMeshTest {

inline UStaticMesh* MakeMesh(bool bWithLongCollisionBox = false) {
    UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackageObject(), UStaticMesh::StaticClass());
    Mesh->AddToRoot();
    Mesh->bHasRenderData = true;
    Mesh->ExtendedBounds = FBoxSphereBounds(FVector(0, 0, 50), FVector(50, 25, 50), 75.0f);
    Mesh->NumLODs = 3;
    Mesh->Materials.Add(nullptr);
    Mesh->Materials.Add(nullptr);
    UStaticMeshSocket* Top = NewObject<UStaticMeshSocket>(Mesh, UStaticMeshSocket::StaticClass());
    Top->SocketName = FName(u"top");
    Top->RelativeLocation = FVector(0, 0, 100);
    Top->RelativeRotation = FRotator(0, 90, 0);
    Mesh->Sockets.Add(Top);
    if (bWithLongCollisionBox) {
        UBodySetup* Setup = NewObject<UBodySetup>(Mesh, UBodySetup::StaticClass());
        FKBoxElem Box;
        Box.X = 300.0f;
        Box.Y = 10.0f;
        Box.Z = 10.0f;
        Setup->AggGeom.BoxElems.Add(Box);
        Mesh->BodySetup = Setup;
    }
    return Mesh;
}

inline void ExpectMeshVectorNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

} // namespace StaticMeshTest

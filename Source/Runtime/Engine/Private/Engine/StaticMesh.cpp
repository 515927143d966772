/*
 * Declares the reflected properties of static meshes and their sockets. It also places a socket's
 * relative transform under a mesh component's world transform, finds sockets by name, and hands
 * the stored collision triangles to physics as a copy.
 */
#include "Engine/StaticMesh.h"

#include "Components/StaticMeshComponent.h"
#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/ArrayProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UStaticMeshSocket, u"/Script/Engine", CLF_None) {
    Builder.Property(u"SocketName", &UStaticMeshSocket::SocketName);
    Builder.Property(u"RelativeLocation", &UStaticMeshSocket::RelativeLocation);
    Builder.Property(u"RelativeRotation", &UStaticMeshSocket::RelativeRotation);
    Builder.Property(u"RelativeScale", &UStaticMeshSocket::RelativeScale);
}

IMPLEMENT_OBJECT_CLASS(UStaticMesh, u"/Script/Engine", CLF_None) {
    Builder.Property(u"LightMapResolution", &UStaticMesh::LightMapResolution);
    Builder.Property(u"LightMapCoordinateIndex", &UStaticMesh::LightMapCoordinateIndex);
    Builder.Property(u"BodySetup", &UStaticMesh::BodySetup);
    Builder.Property(u"Sockets", &UStaticMesh::Sockets);
}

// Returns false only for a null component. Example: a component at (10,0,0) with scale 2 and no
// rotation, and a socket at (1,0,0), give a socket location of (12,0,0) with scale 2.
bool UStaticMeshSocket::GetSocketTransform(FTransform& OutTransform, const UStaticMeshComponent* MeshComponent) const {
    if (!MeshComponent) return false;
    const FTransform& Parent = MeshComponent->GetComponentTransform();
    const FTransform Local(RelativeRotation.Quaternion(), RelativeLocation, RelativeScale);
    // Local placed under the component: its scale and rotation first, then the component's.
    const FVector Translation = Parent.GetRotation().RotateVector(Parent.GetScale3D() * Local.GetTranslation()) + Parent.GetTranslation();
    OutTransform = FTransform(Parent.GetRotation() * Local.GetRotation(), Translation, Parent.GetScale3D() * Local.GetScale3D());
    return true;
}

UStaticMeshSocket* UStaticMesh::FindSocket(FName InSocketName) const {
    // Null entries are skipped and the first match wins, so with duplicate names the earliest
    // socket is returned.
    for (UStaticMeshSocket* Socket : Sockets) {
        if (Socket && Socket->SocketName == InSocketName) return Socket;
    }
    return nullptr;
}

bool UStaticMesh::GetPhysicsTriMeshData(FTriMeshData& Out, bool bUseAllTriangles) const {
    // With no indices, Out is left untouched and false is returned.
    if (CollisionTriangles.Indices.Num() == 0) return false;
    Out = CollisionTriangles;
    return true;
}

// USkeleton: the bone tree animations are authored against, shared by the meshes that animate
// with it. Keeps for each such mesh a link-up record mapping bone indices between the two trees
// (by bone name). Game thread only.
#pragma once

#include "Animation/ReferenceSkeleton.h"
#include "Misc/Guid.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class USkeletalMesh;

// A named alternative reference pose that retargeting uses.
struct FReferencePose {
    FName PoseName;
    TArray<FTransform> ReferencePose;
};

// Index maps between the skeleton and one mesh; -1 where a bone has no counterpart.
struct FSkeletonToMeshLinkup {
    FWeakObjectPtr Mesh;
    TArray<int32> SkeletonToMeshTable;
    TArray<int32> MeshToSkeletonTable;
};

class USkeleton : public UObject {
    DECLARE_OBJECT_CLASS(USkeleton, UObject)
public:
    explicit USkeleton(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // The link-up entry of Mesh, built on first request (and rebuilt when its entry went stale).
    int32 LinkupIndexForMesh(const USkeletalMesh* Mesh);
    // The named retarget pose; the skeleton's own reference pose for the none name or an unknown name.
    const TArray<FTransform>& PoseForRetargetSource(FName RetargetSource) const;

    FReferenceSkeleton ReferenceSkeleton;
    FGuid IdentityGuid;
    TMap<FName, FReferencePose> RetargetPoses;
    TArray<FSkeletonToMeshLinkup> LinkupCache;
};

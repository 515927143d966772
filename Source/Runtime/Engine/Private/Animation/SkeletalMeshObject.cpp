/*
 * Holds the per-LOD screen-size thresholds of one skeletal mesh and picks a LOD from the current
 * screen size; Update only records what the last update asked for.
 */
#include "Animation/SkeletalMeshObject.h"

FSkeletalMeshObject::FSkeletalMeshObject(const USkeletalMesh& InMesh, bool bInCPUSkinned)
    : NumLODs(InMesh.Resource.LODModels.Num()), bCPUSkinned(bInCPUSkinned) {
    // LODs with no LOD info keep a threshold of 0.
    LODScreenSizes.Init(0.0f, NumLODs);
    for (int32 LOD = 0; LOD < NumLODs && LOD < InMesh.LODInfo.Num(); ++LOD) LODScreenSizes[LOD] = InMesh.LODInfo[LOD].ScreenSize;
}

void FSkeletalMeshObject::UpdateFromScreenSize(float InScreenSize) {
    ScreenSizeFactor = InScreenSize;
    SuggestedLOD = 0;
    // The highest LOD whose threshold is at least the screen size wins. For example, thresholds
    // [0, 0.5, 0.2] at 0.3 give LOD 1, because 0.3 exceeds 0.2 but not 0.5.
    for (int32 LOD = NumLODs - 1; LOD > 0; --LOD) {
        if (InScreenSize <= LODScreenSizes[LOD]) {
            SuggestedLOD = LOD;
            break;
        }
    }
}

void FSkeletalMeshObject::Update(int32 LODIndex, const USkinnedMeshComponent& Component, const TArray<FActiveVertexAnim>& ActiveVertexAnims) {
    ++UpdateCount;
    LastUpdatedLOD = LODIndex;
    LastNumVertexAnims = ActiveVertexAnims.Num();
}

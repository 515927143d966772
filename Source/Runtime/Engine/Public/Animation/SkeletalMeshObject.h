// FSkeletalMeshObject: the render-side object that skins one component's mesh. The component
// creates it with its render state, feeds it the chosen LOD and the active morph targets each
// frame and reads back the LOD the object suggests from the mesh's screen size. Created and
// updated on the game thread; the rendering thread only reads what Update handed over.
#pragma once

#include "Animation/SkeletalMesh.h"

class USkinnedMeshComponent;

class FSkeletalMeshObject {
public:
    FSkeletalMeshObject(const USkeletalMesh& InMesh, bool bInCPUSkinned);

    int32 GetNumLODs() const { return NumLODs; }
    bool IsCPUSkinned() const { return bCPUSkinned; }
    // Picks the LOD for a screen size (bounding-sphere diameter over view width): the last LOD
    // whose ScreenSize is at least InScreenSize, else LOD 0.
    void UpdateFromScreenSize(float InScreenSize);
    int32 GetSuggestedLOD() const { return SuggestedLOD; }
    float GetScreenSizeFactor() const { return ScreenSizeFactor; }
    void Update(int32 LODIndex, const USkinnedMeshComponent& Component, const TArray<FActiveVertexAnim>& ActiveVertexAnims);
    bool HasBeenUpdatedAtLeastOnce() const { return bUpdatedOnce; }
    void MarkUpdated() { bUpdatedOnce = true; }
    bool IsReleased() const { return bReleased; }
    void ReleaseResources() { bReleased = true; }

    int32 UpdateCount = 0;
    int32 LastUpdatedLOD = -1;
    int32 LastNumVertexAnims = 0;
    bool bHasMorphTargets = false;

private:
    TArray<float> LODScreenSizes;
    int32 NumLODs = 0;
    int32 SuggestedLOD = 0;
    float ScreenSizeFactor = 0.0f;
    bool bCPUSkinned = false;
    bool bUpdatedOnce = false;
    bool bReleased = false;
};

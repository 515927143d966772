// Physics-engine stand-in: batched ray casts. A batch belongs to one scene and writes each ray's
// nearest blocking hit into the caller's result buffer; a pre-filter shader decides from the
// ray's and the shape's query filter data what each ray sees. Casts run under the scene's read
// lock held by the caller.
#pragma once

#include "PxScene.h"

namespace physx {

// What a shape is to one ray of the batch (eNONE: skipped; eBLOCK: hit).
using PxBatchQueryPreFilterShader = PxQueryHitType::Enum (*)(PxFilterData QueryFilterData, PxFilterData ObjectFilterData,
                                                             const void* ConstantBlock, PxU32 ConstantBlockSize, PxU32& HitFlags);

struct PxRaycastQueryResult {
    PxQueryHit block;
    bool hasBlock = false;
    PxQueryHit* touches = nullptr;
    PxU32 nbTouches = 0;
};

struct PxBatchQueryMemory {
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxQueryHit* userRaycastTouchBuffer = nullptr;
    PxU32 raycastTouchBufferSize = 0;
};

struct PxBatchQueryDesc {
    explicit PxBatchQueryDesc(PxU32 MaxRaycasts) : maxRaycasts(MaxRaycasts) {}
    PxU32 maxRaycasts;
    PxBatchQueryMemory queryMemory;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
};

class PxBatchQuery {
public:
    void release();
    PxScene& getScene() const { return *Scene; }
    const PxBatchQueryDesc& getDesc() const { return Desc; }
    // Casts at once into result slot Index of the result buffer (nothing beyond maxRaycasts);
    // without a pre-filter every shape blocks.
    void raycast(PxU32 Index, const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, const PxFilterData& FilterData);

    PxScene* Scene = nullptr;
    PxBatchQueryDesc Desc{0};
};

// Null (with an error) without a result buffer.
PxBatchQuery* PxCreateBatchQuery(PxScene& Scene, const PxBatchQueryDesc& Desc);

} // namespace physx

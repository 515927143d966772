// The physics-level collision queries: filter data and callback, scene locks, hit buffers and
// the merge of the synchronous and asynchronous scenes' answers.
#include "Collision/WorldCollision.h"

#include "CollisionConversion.h"
#include "Physics/PhysScene.h"
#include "PxScene.h"
#include "World/World.h"

#include <algorithm>

using namespace physx;

namespace {

// Segments no longer than this are rejected by FSegment, so every query with Start and End closer
// than this returns false or an empty list without asking any scene.
constexpr float MinTraceLength = 1e-4f;
// Hit buffers live on the query's stack; the synchronous scene leaves room for the
// asynchronous one's touches and a block.
constexpr PxU32 HitBufferSize = 512;
// Synchronous touches are capped below HitBufferSize so that its block and the asynchronous
// scene's hits still fit in the same buffer behind them.
constexpr PxU32 SyncTouchCapacity = 496;
// Overlap queries use their own buffer, split between the scenes in the same way.
constexpr PxU32 OverlapBufferSize = 1024;
constexpr PxU32 SyncOverlapTouchCapacity = 992;

// Every query filter starts from these flags (see QueryFilter); ePREFILTER makes each scene call
// FTraceFilterCallback::preFilter for every candidate shape.
constexpr PxU32 StaticAndDynamic = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;

// The scenes a query asks, each read-locked for the query's life.
class FQueryScenes {
public:
    // Locks Sync and then Async; the destructor unlocks them in reverse order. With no world or no
    // physics scene both pointers stay null, and IsValid then fails the query.
    FQueryScenes(const UWorld* World, bool bQueryAsyncScene) {
        FPhysScene* Physics = World ? World->PhysicsScene : nullptr;
        if (!Physics) return;
        Sync = Physics->GetPhysicsEngineScene(PST_Sync);
        if (bQueryAsyncScene && Physics->HasAsyncScene()) Async = Physics->GetPhysicsEngineScene(PST_Async);
        if (Sync) Sync->lockRead(__FILE__, __LINE__);
        if (Async) Async->lockRead(__FILE__, __LINE__);
    }
    // Tied to the object's scope, so the read locks cover every scene call the query makes,
    // including the conversion of hits that follows.
    ~FQueryScenes() {
        if (Async) Async->unlockRead();
        if (Sync) Sync->unlockRead();
    }
    // Copying is deleted because each copy's destructor would unlock the same scenes again.
    FQueryScenes(const FQueryScenes&) = delete;
    FQueryScenes& operator=(const FQueryScenes&) = delete;
    // Only the synchronous scene decides validity; Async may stay null while the query goes on.
    bool IsValid() const { return Sync != nullptr; }
    PxScene* Sync = nullptr;
    PxScene* Async = nullptr;
};

// The segment of a line or sweep; invalid when it is not longer than MinTraceLength.
struct FSegment {
    // Dir is assigned only when the length passes, so callers check IsValid before using it.
    FSegment(const FVector& Start, const FVector& End) {
        const FVector Delta = End - Start;
        Length = Delta.Size();
        if (Length > MinTraceLength) Dir = ToPx(Delta * (1.0f / Length));
    }
    bool IsValid() const { return Length > MinTraceLength; }
    float Length = 0;
    PxVec3 Dir;
};

// Appends one scene's touches and block at Used in a buffer of Capacity; a block that finds the
// buffer full takes the last touch's place. Returns the new count.
PxU32 AppendSceneHits(PxQueryHit* Buffer, PxU32 Used, PxU32 Capacity, const PxHitBuffer& SceneHits) {
    // Touches are not copied here because the scene's PxHitBuffer was built over Buffer + Used and
    // has already written them in place; only the count moves. Example: Used 10, 5 touches and a
    // block: the block lands at 15 and 16 is returned.
    Used += SceneHits.nbTouches;
    if (SceneHits.hasBlock) {
        if (Used < Capacity) Buffer[Used++] = SceneHits.block;
        else Buffer[Capacity - 1] = SceneHits.block;
    }
    return Used;
}

// The shared body of the two line-or-sweep single queries: each scene's nearest block, the
// asynchronous one replacing the synchronous one only when strictly nearer.
template <typename FQuery>
bool NearestBlock(const FQueryScenes& Scenes, FQuery&& Query, PxQueryHit& OutBlock) {
    // One hit buffer serves both scenes; the synchronous block is copied out before the
    // asynchronous query overwrites it.
    PxHitBuffer Hits;
    bool bFound = false;
    if (Query(*Scenes.Sync, Hits) && Hits.hasBlock) {
        OutBlock = Hits.block;
        bFound = true;
    }
    // On equal distances the synchronous block stays.
    if (Scenes.Async && Query(*Scenes.Async, Hits) && Hits.hasBlock && (!bFound || Hits.block.distance < OutBlock.distance)) {
        OutBlock = Hits.block;
        bFound = true;
    }
    return bFound;
}

// Test queries: the asynchronous scene only when the synchronous one found no block.
template <typename FQuery>
bool AnyBlock(const FQueryScenes& Scenes, FQuery&& Query) {
    PxHitBuffer Hits;
    // Short-circuits: the asynchronous scene is never asked once the synchronous one has blocked.
    if (Query(*Scenes.Sync, Hits) && Hits.hasBlock) return true;
    return Scenes.Async && Query(*Scenes.Async, Hits) && Hits.hasBlock;
}

// The multi form: up to SyncTouchCapacity touches and a block from the synchronous scene, then
// the asynchronous scene over what is left of the way into the rest of the buffer. Returns the
// hit count; the blocks' distances come back (PX_MAX_F32 without one).
template <typename FQuery>
PxU32 GatherMultiHits(const FQueryScenes& Scenes, float Length, PxQueryHit* Buffer, FQuery&& Query, float& OutSyncBlock,
                      float& OutAsyncBlock) {
    // PX_MAX_F32 marks a missing block; callers test their block distances against it.
    OutSyncBlock = OutAsyncBlock = PX_MAX_F32;
    // The asynchronous scene's hits are appended straight after the synchronous ones, without
    // clearing the synchronous hits first.
    PxHitBuffer SyncHits(Buffer, SyncTouchCapacity);
    Query(*Scenes.Sync, Length, SyncHits);
    PxU32 Used = AppendSceneHits(Buffer, 0, HitBufferSize, SyncHits);
    if (SyncHits.hasBlock) OutSyncBlock = SyncHits.block.distance;
    // The asynchronous scene is swept only up to the synchronous block. Example: Length 1000 and a
    // synchronous block at 400 query the asynchronous scene over 400; a synchronous block at 0
    // skips it.
    const float Remaining = SyncHits.hasBlock ? SyncHits.block.distance : Length;
    // Skipped too when the synchronous hits already fill the whole buffer.
    if (Scenes.Async && Remaining > 1e-8f && Used < HitBufferSize) {
        PxHitBuffer AsyncHits(Buffer + Used, HitBufferSize - Used);
        Query(*Scenes.Async, Remaining, AsyncHits);
        Used = AppendSceneHits(Buffer, Used, HitBufferSize, AsyncHits);
        if (AsyncHits.hasBlock) OutAsyncBlock = AsyncHits.block.distance;
    }
    return Used;
}

// Stable, so hits with equal time keep their buffer order.
void SortHits(TArray<FHitResult>& Hits) { std::stable_sort(Hits.GetData(), Hits.GetData() + Hits.Num(), &FHitResult::CompareHitsByTime); }

// The caller's extra flags are added to StaticAndDynamic, never replacing it.
PxQueryFilterData QueryFilter(const PxFilterData& Data, PxU32 ExtraFlags) {
    PxQueryFilterData Filter;
    Filter.data = Data;
    Filter.flags = StaticAndDynamic | ExtraFlags;
    return Filter;
}

// Sweeps and overlaps with a geometry that is not a convex kind return false or an empty list.
bool IsSweepable(const PxGeometry& Geometry) { return Geometry.isConvexKind(); }

} // namespace

// ---- Filter data, filter callback and geometry ----------------------------------------------------

PxFilterData CreateQueryFilterData(uint8 Channel, bool bTraceComplex, const FCollisionResponseContainer& Responses,
                                   const FTraceObjectParams& ObjectParams, bool bMultiTrace) {
    // The low two bits of word3 carry this value; preFilter rejects any shape whose word3 shares
    // none of those bits with the query.
    const uint32 Kind = bTraceComplex ? 2u : 1u;
    // Object queries: word0 0, word1 the object type mask, and bit 24 of word3 set only for multi
    // traces, which QueryResponseToShape later reads to choose touch over block.
    if (ObjectParams.IsValid()) return PxFilterData(0, ObjectParams.ObjectTypesMask, 0, ((bMultiTrace ? 1u : 0u) << 24) | Kind);
    uint32 BlockMask = 0, OverlapMask = 0;
    // Channel queries gather one bit per channel. Example: Block on channels 0 and 2 and Overlap
    // on 1 give BlockMask 5 and OverlapMask 2.
    for (int32 Index = 0; Index < NumCollisionChannels; ++Index) {
        if (Responses.EnumArray[Index] == ECR_Block) BlockMask |= 1u << Index;
        else if (Responses.EnumArray[Index] == ECR_Overlap) OverlapMask |= 1u << Index;
    }
    // word0 1 marks a channel query; the channel sits in the top byte of word3, above Kind.
    return PxFilterData(1, BlockMask, OverlapMask, (uint32(Channel) << 24) | Kind);
}

PxQueryHitType::Enum QueryResponseToShape(const PxFilterData& Query, const PxFilterData& Shape) {
    // The shape's own channel is taken from the top byte of its word3, laid out as in
    // CreateQueryFilterData.
    const uint32 ObjectBit = 1u << (Shape.word3 >> 24);
    if (Query.word0 == 0) {
        if (!(ObjectBit & Query.word1)) return PxQueryHitType::eNONE;
        // For object queries, word3 below 2^24 means bit 24 is clear, so single traces block and
        // multi traces get touches.
        return Query.word3 < 0x1000000u ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
    }
    const uint32 ChannelBit = 1u << (Query.word3 >> 24);
    // The shape's response to the query channel and the query's response to the shape's channel
    // are each worked out, and the smaller of the two values is cast straight to a hit type.
    const uint32 ShapeResponse = (ChannelBit & Shape.word1) ? ECR_Block : (ChannelBit & Shape.word2) ? ECR_Overlap : ECR_Ignore;
    const uint32 QueryResponse = (ObjectBit & Query.word1) ? ECR_Block : (ObjectBit & Query.word2) ? ECR_Overlap : ECR_Ignore;
    return PxQueryHitType::Enum(std::min(ShapeResponse, QueryResponse));
}

bool IsBlockingResponse(const PxFilterData& Query, const PxFilterData& Shape) {
    // Object queries count any non-none response as blocking, so multi-trace touches are still
    // reported as blocking hits.
    if (Query.word0 == 0) return QueryResponseToShape(Query, Shape) != PxQueryHitType::eNONE;
    // Queries on this channel never block.
    if ((Query.word3 >> 24) == ECC_OverlapAll_Deprecated) return false;
    return QueryResponseToShape(Query, Shape) == PxQueryHitType::eBLOCK;
}

// Checks run in order: ignored component ids (matched against the shape's word0), then the shared
// kind bits, then the overlap-all channel, which touches everything, and only then the channel
// responses.
PxQueryHitType::Enum FTraceFilterCallback::preFilter(const PxFilterData& QueryData, const PxShape* Shape, const PxRigidActor*) {
    const PxFilterData ShapeData = Shape->getQueryFilterData();
    PxQueryHitType::Enum Result = PxQueryHitType::eNONE;
    if (IgnoredComponentIds.Num() > 0 && IgnoredComponentIds.Contains(ShapeData.word0)) {
        Result = PxQueryHitType::eNONE;
    } else if (!(QueryData.word3 & ShapeData.word3 & 3u)) {
        Result = PxQueryHitType::eNONE;
    } else if (QueryData.word0 != 0 && (QueryData.word3 >> 24) == ECC_OverlapAll_Deprecated) {
        Result = PxQueryHitType::eTOUCH;
    } else {
        Result = QueryResponseToShape(QueryData, ShapeData);
    }
    // Test and single queries set bDropTouches, so only blocks reach the scene's result.
    if (Result == PxQueryHitType::eTOUCH && bDropTouches) Result = PxQueryHitType::eNONE;
    // postFilter reads this back, so it reports the result of the shape that was last prefiltered.
    LastPreFilterResult = Result;
    return Result;
}

// Called only where the query adds ePOSTFILTER.
PxQueryHitType::Enum FTraceFilterCallback::postFilter(const PxFilterData&, const PxQueryHit& Hit) {
    // A distance of zero or less is a hit already overlapping at the start of the sweep.
    if (bDropInitialOverlaps && Hit.distance <= 0) return PxQueryHitType::eNONE;
    // A block at the start is turned into a touch, so it cannot stand as the sweep's blocking hit
    // at zero distance.
    if (LastPreFilterResult == PxQueryHitType::eBLOCK && Hit.distance <= 0) return PxQueryHitType::eTOUCH;
    return LastPreFilterResult;
}

// OutRotation is identity unless a box or capsule is built. A box with no extent above MinExtent,
// and any line, fall through to a zero-radius sphere.
PxGeometry MakePhysicsGeometry(const FTraceShape& Shape, const FQuat& Rotation, FQuat& OutRotation) {
    OutRotation = FQuat::Identity;
    switch (Shape.ShapeKind) {
    case ETraceShapeKind::Box:
        if (Shape.Data[0] > FTraceShape::MinExtent || Shape.Data[1] > FTraceShape::MinExtent || Shape.Data[2] > FTraceShape::MinExtent) {
            OutRotation = Rotation;
            return PxBoxGeometry(Shape.Data[0], Shape.Data[1], Shape.Data[2]);
        }
        break;
    case ETraceShapeKind::Sphere:
        // Spheres are built for any radius, with no MinExtent check.
        return PxSphereGeometry(Shape.Data[0]);
    case ETraceShapeKind::Capsule:
        if (Shape.Data[0] > FTraceShape::MinExtent) {
            // The capsule is composed with a fixed quarter turn about the Y axis. Its half-height
            // is Data[1] minus the radius, at least 1: radius 30 with Data[1] 90 gives 60, and
            // Data[1] 20 gives 1.
            OutRotation = Rotation * FQuat(0, 0.7071068f, 0, 0.7071068f);
            return PxCapsuleGeometry(Shape.Data[0], std::max(Shape.Data[1] - Shape.Data[0], 1.0f));
        }
        break;
    case ETraceShapeKind::Line:
        break;
    }
    return PxSphereGeometry(0);
}

// ---- Line queries ---------------------------------------------------------------------------------

bool RaycastTest(const UWorld* World, const FVector& Start, const FVector& End, uint8 Channel, const FTraceQueryParams& Params,
                 const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams) {
    // The segment is built before the scenes are locked, but it is not checked until after.
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid()) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    Filter.bDropTouches = true;
    const PxQueryFilterData Data =
        QueryFilter(CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, false), PxQueryFlag::eANY_HIT);
    // With eANY_HIT and touches dropped, a scene stops at the first block it finds.
    return AnyBlock(Scenes, [&](PxScene& Scene, PxHitBuffer& Hits) { return Scene.raycast(ToPx(Start), Segment.Dir, Segment.Length, Hits, Data, &Filter); });
}

bool RaycastSingle(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End, uint8 Channel,
                   const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams) {
    OutHit.Init(Start, End);
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid()) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    Filter.bDropTouches = true;
    const PxFilterData FilterData = CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, false);
    // No eANY_HIT here, so each scene returns its nearest block, and NearestBlock then picks
    // between them.
    const PxQueryFilterData Data = QueryFilter(FilterData, 0);
    PxQueryHit Block;
    if (!NearestBlock(Scenes, [&](PxScene& Scene, PxHitBuffer& Hits) { return Scene.raycast(ToPx(Start), Segment.Dir, Segment.Length, Hits, Data, &Filter); },
                      Block))
        return false;
    // No query geometry is passed, and the pose is Start with identity rotation.
    ConvertLocationHitToHitResult(Block, OutHit, Segment.Length, FilterData, Start, End, nullptr, PxTransform(ToPx(Start)),
                                  Params.bWantFaceIndex, Params.bWantPhysicalMaterial);
    return true;
}

bool RaycastMulti(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, uint8 Channel,
                  const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams) {
    OutHits.Reset();
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid()) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    // Multi traces keep touches and set the multi flag in the filter data.
    const PxFilterData FilterData = CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, true);
    const PxQueryFilterData Data = QueryFilter(FilterData, 0);
    // Built on the stack; GatherMultiHits fills it and returns how many entries are used.
    PxQueryHit Buffer[HitBufferSize];
    float SyncBlock, AsyncBlock;
    PxU32 Count = GatherMultiHits(
        Scenes, Segment.Length, Buffer,
        [&](PxScene& Scene, float Length, PxHitBuffer& Hits) { return Scene.raycast(ToPx(Start), Segment.Dir, Length, Hits, Data, &Filter); },
        SyncBlock, AsyncBlock);
    // With only one scene the block, if any, is already last, having been appended after the
    // touches.
    bool bBlock = SyncBlock != PX_MAX_F32;
    if (Scenes.Async && (bBlock || AsyncBlock != PX_MAX_F32)) {
        // The block nearer of the two ends the list (the synchronous one when the asynchronous
        // scene found none nearer); everything not nearer than it goes.
        if (AsyncBlock == PX_MAX_F32 || AsyncBlock > SyncBlock) {
            // The synchronous block is found by its distance and swapped to the end. Otherwise the
            // asynchronous block, appended last by AppendSceneHits, is already there.
            for (PxU32 Index = 0; Index < Count; ++Index) {
                if (Buffer[Index].distance == SyncBlock) {
                    std::swap(Buffer[Index], Buffer[Count - 1]);
                    break;
                }
            }
        }
        const PxQueryHit Last = Buffer[Count - 1];
        PxU32 Kept = Count - 1;
        for (PxU32 Index = 0; Index < Kept;) {
            // Compacts by swapping in from the end, so order is lost until SortHits. Example: a
            // synchronous block at 50 and an asynchronous block at 30 leave only hits nearer than
            // 30, followed by the block at 30.
            if (Buffer[Index].distance >= Last.distance) Buffer[Index] = Buffer[--Kept];
            else ++Index;
        }
        Buffer[Kept] = Last;
        Count = Kept + 1;
        // Reached only when a block exists, so the result is true.
        bBlock = true;
    }
    OutHits.Reserve(Count);
    const PxTransform Pose(ToPx(Start));
    for (PxU32 Index = 0; Index < Count; ++Index) {
        // AddDefaulted returns the new element's index; each hit is converted in place.
        FHitResult& Hit = OutHits[OutHits.AddDefaulted()];
        ConvertLocationHitToHitResult(Buffer[Index], Hit, Segment.Length, FilterData, Start, End, nullptr, Pose, Params.bWantFaceIndex,
                                      Params.bWantPhysicalMaterial);
    }
    SortHits(OutHits);
    return bBlock;
}

// ---- Sweeps -------------------------------------------------------------------------------------

bool GeomSweepTest(const UWorld* World, const PxGeometry& Geometry, const FQuat& Rotation, const FVector& Start, const FVector& End,
                   uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                   const FTraceObjectParams& ObjectParams) {
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid() || !IsSweepable(Geometry)) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    Filter.bDropTouches = true;
    // Initial overlaps are dropped by postFilter, which needs the ePOSTFILTER flag below.
    Filter.bDropInitialOverlaps = !Params.bReportInitialOverlaps;
    const PxQueryFilterData Data = QueryFilter(
        CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, false),
        PxQueryFlag::ePOSTFILTER | PxQueryFlag::eANY_HIT);
    // The sweep pose carries the caller's rotation, unlike the line queries.
    const PxTransform Pose(ToPx(Start), ToPx(Rotation));
    return AnyBlock(Scenes, [&](PxScene& Scene, PxHitBuffer& Hits) { return Scene.sweep(Geometry, Pose, Segment.Dir, Segment.Length, Hits, Data, &Filter); });
}

bool GeomSweepSingle(const UWorld* World, const PxGeometry& Geometry, const FQuat& Rotation, FHitResult& OutHit, const FVector& Start,
                     const FVector& End, uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                     const FTraceObjectParams& ObjectParams) {
    OutHit.Init(Start, End);
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid() || !IsSweepable(Geometry)) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    Filter.bDropTouches = true;
    Filter.bDropInitialOverlaps = !Params.bReportInitialOverlaps;
    const PxFilterData FilterData = CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, false);
    // No ePOSTFILTER here, so bDropInitialOverlaps set above has no effect on this query's hits.
    const PxQueryFilterData Data = QueryFilter(FilterData, 0);
    const PxTransform Pose(ToPx(Start), ToPx(Rotation));
    PxQueryHit Block;
    if (!NearestBlock(Scenes, [&](PxScene& Scene, PxHitBuffer& Hits) { return Scene.sweep(Geometry, Pose, Segment.Dir, Segment.Length, Hits, Data, &Filter); },
                      Block))
        return false;
    // The geometry and its pose go into the conversion so that sweep hits can be finished with the
    // query shape's data; face indices are never asked for.
    ConvertLocationHitToHitResult(Block, OutHit, Segment.Length, FilterData, Start, End, &Geometry, Pose, false, Params.bWantPhysicalMaterial);
    return true;
}

bool GeomSweepMulti(const UWorld* World, const PxGeometry& Geometry, const FQuat& Rotation, TArray<FHitResult>& OutHits, const FVector& Start,
                    const FVector& End, uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                    const FTraceObjectParams& ObjectParams) {
    OutHits.Reset();
    const FSegment Segment(Start, End);
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !Segment.IsValid() || !IsSweepable(Geometry)) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    // Touches are kept and initial overlaps are dropped unless reported; ePOSTFILTER below makes
    // postFilter run.
    Filter.bDropInitialOverlaps = !Params.bReportInitialOverlaps;
    const PxFilterData FilterData = CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, true);
    const PxQueryFilterData Data = QueryFilter(FilterData, PxQueryFlag::ePOSTFILTER);
    const PxTransform Pose(ToPx(Start), ToPx(Rotation));
    PxQueryHit Buffer[HitBufferSize];
    float SyncBlock, AsyncBlock;
    const PxU32 Count = GatherMultiHits(
        Scenes, Segment.Length, Buffer,
        [&](PxScene& Scene, float Length, PxHitBuffer& Hits) { return Scene.sweep(Geometry, Pose, Segment.Dir, Length, Hits, Data, &Filter); },
        SyncBlock, AsyncBlock);
    // The nearer of the two block distances; PX_MAX_F32 when neither scene blocked.
    const float Bound = std::min(SyncBlock, AsyncBlock);
    bool bBlock = Bound != PX_MAX_F32;
    OutHits.Reserve(Count);
    for (PxU32 Index = 0; Index < Count; ++Index) {
        // Drops hits beyond the nearer block, such as synchronous touches beyond an asynchronous
        // block, but keeps every block at exactly Bound.
        if (Buffer[Index].distance > Bound) continue;
        FHitResult& Hit = OutHits[OutHits.AddDefaulted()];
        ConvertLocationHitToHitResult(Buffer[Index], Hit, Segment.Length, FilterData, Start, End, &Geometry, Pose, false,
                                      Params.bWantPhysicalMaterial);
        // A kept hit can still report blocking with no scene block, for instance an initial
        // overlap that postFilter turned into a touch.
        bBlock |= Hit.bBlockingHit;
    }
    SortHits(OutHits);
    return bBlock;
}

// ---- Overlaps -----------------------------------------------------------------------------------

namespace {

// The component and body of an overlapped shape; the same component and body index once in the
// list, blocking when either was.
bool ConvertOverlapHits(const PxQueryHit* Hits, PxU32 Count, const PxFilterData& QueryFilter, TArray<FOverlapResult>& OutOverlaps) {
    // A shape whose component and body index are already in the list adds no entry; a blocking one
    // replaces a non-blocking entry. The lookup scans the whole list for each hit.
    OutOverlaps.Reserve(Count);
    bool bBlock = false;
    for (PxU32 Index = 0; Index < Count; ++Index) {
        FHitResult Owner;
        FillHitOwnerFields(Hits[Index], Owner, false);
        FOverlapResult Overlap;
        Overlap.Actor = Owner.Actor;
        Overlap.Component = Owner.Component;
        // Body index comes from the hit, so one component can appear once per body.
        Overlap.BodyIndex = MultiBodyOverlapIndex(Hits[Index]);
        Overlap.bBlockingHit = IsBlockingResponse(QueryFilter, Hits[Index].shape->getQueryFilterData());
        bBlock |= Overlap.bBlockingHit;
        FOverlapResult* Same = nullptr;
        for (FOverlapResult& Existing : OutOverlaps) {
            if (Existing.Component == Overlap.Component && Existing.BodyIndex == Overlap.BodyIndex) {
                Same = &Existing;
                break;
            }
        }
        if (!Same) OutOverlaps.Add(Overlap);
        else if (!Same->bBlockingHit && Overlap.bBlockingHit) *Same = Overlap;
    }
    return bBlock;
}

} // namespace

bool GeomOverlapTest(const UWorld* World, const PxGeometry& Geometry, const PxTransform& Pose, uint8 Channel, const FTraceQueryParams& Params,
                     const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams) {
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    if (!Scenes.IsValid() || !IsSweepable(Geometry)) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    Filter.bDropTouches = true;
    const PxQueryFilterData Data = QueryFilter(
        CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, true),
        PxQueryFlag::eANY_HIT | PxQueryFlag::eNO_BLOCK);
    // Touches are dropped before the test and blocks reported as touches, so any touch left is
    // a blocking overlap.
    auto Blocks = [&](PxScene& Scene) {
        // One slot is enough because eANY_HIT stops at the first hit.
        PxQueryHit Touch;
        PxHitBuffer Hits(&Touch, 1);
        return Scene.overlap(Geometry, Pose, Hits, Data, &Filter);
    };
    // The asynchronous scene is asked only when the synchronous one found nothing.
    return Blocks(*Scenes.Sync) || (Scenes.Async && Blocks(*Scenes.Async));
}

bool GeomOverlapMulti(const UWorld* World, const PxGeometry& Geometry, const PxTransform& Pose, TArray<FOverlapResult>& OutOverlaps,
                      uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                      const FTraceObjectParams& ObjectParams) {
    FQueryScenes Scenes(World, Params.bQueryAsyncScene);
    // OutOverlaps is cleared only after these checks, so an early return leaves it as the caller
    // passed it.
    if (!Scenes.IsValid() || !IsSweepable(Geometry)) return false;
    FTraceFilterCallback Filter(Params.IgnoredComponentIds);
    const PxFilterData FilterData = CreateQueryFilterData(Channel, Params.bTraceComplex, ResponseParams.CollisionResponse, ObjectParams, true);
    // eNO_BLOCK reports every hit as a touch, so both scenes return full touch lists and blocking
    // is decided later by IsBlockingResponse.
    const PxQueryFilterData Data = QueryFilter(FilterData, PxQueryFlag::eNO_BLOCK);
    OutOverlaps.Reset();
    PxQueryHit Buffer[OverlapBufferSize];
    // The synchronous scene gets SyncOverlapTouchCapacity slots and the asynchronous one the rest,
    // at the same pose.
    PxHitBuffer SyncHits(Buffer, SyncOverlapTouchCapacity);
    Scenes.Sync->overlap(Geometry, Pose, SyncHits, Data, &Filter);
    PxU32 Used = AppendSceneHits(Buffer, 0, OverlapBufferSize, SyncHits);
    if (Scenes.Async) {
        PxHitBuffer AsyncHits(Buffer + Used, OverlapBufferSize - Used);
        Scenes.Async->overlap(Geometry, Pose, AsyncHits, Data, &Filter);
        Used = AppendSceneHits(Buffer, Used, OverlapBufferSize, AsyncHits);
    }
    // Returns true when any overlapped shape blocks under the query filter.
    return ConvertOverlapHits(Buffer, Used, FilterData, OutOverlaps);
}

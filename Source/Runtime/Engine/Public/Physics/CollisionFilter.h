// Collision filtering: the four filter-data words a body writes on each of its shapes, and the
// pair filter every physics scene runs for each new pair of shapes. Both are plain functions
// over their inputs; the pair filter runs on the physics stepping threads, only reads, and
// allocates nothing.
#pragma once

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "CoreTypes.h"
#include "PxScene.h"

// Flags in the low 24 bits of word 3 of a shape's filter data (the top 8 bits hold its
// collision channel).
enum class EFilterDataFlags : uint32 {
    SimpleCollision = 1,
    ComplexCollision = 2,
    ContinuousCollision = 4,
    ContactNotify = 8,
    StaticShape = 16,
    ModifyContacts = 32,
};

// Collision responses as stored per channel; the weaker response is the smaller value.
enum ECollisionResponseValue : uint8 { ECR_IgnoreValue = 0, ECR_OverlapValue = 1, ECR_BlockValue = 2 };

// Channel 7 (destructible pieces): kinematic pairs on it still collide.
constexpr uint32 DestructibleCollisionChannel = 7;

inline uint32 GetFilterChannel(const physx::PxFilterData& Data) { return Data.word3 >> 24; }

// Mask with bit c set for each channel c whose response is Response.
uint32 ChannelMaskWithResponse(const uint8 (&Responses)[32], uint8 Response);

// What a body's settings come to for filtering (the body instance works these out).
struct FBodyFilterSettings {
    uint32 RootBodyIndex = 0;         // the body whose physics actor holds the shape
    uint32 OwnerObjectIndex = 0;      // object index of the owner component, 0 without one
    uint32 SkeletalObjectIndex = 0;   // for bone bodies, their skeletal mesh component's object index
    uint8 ObjectType = 0;             // the body's collision channel
    uint8 Responses[32] = {};         // one response per channel
    bool bStatic = false;
    bool bUseCCD = false;
    bool bNotifyRigidBodyCollision = false;
    bool bSimpleAsComplex = false;    // simple shapes answer complex queries too
    bool bComplexAsSimple = false;    // the triangle mesh answers simple queries too
};

struct FShapeFilterWords {
    physx::PxFilterData Simulation;
    physx::PxFilterData SimpleQuery;   // for sphere, box, capsule and convex shapes
    physx::PxFilterData ComplexQuery;  // for triangle-mesh shapes
};

FShapeFilterWords BuildShapeFilterWords(const FBodyFilterSettings& Settings);

// Two body indices of one component whose bodies never collide, kept smaller first so that
// the order they are given in does not matter.
struct FRigidBodyIndexPair {
    int32 Indices[2];
    FRigidBodyIndexPair(int32 A, int32 B) : Indices{A < B ? A : B, A < B ? B : A} {}
    bool operator==(const FRigidBodyIndexPair& Other) const { return Indices[0] == Other.Indices[0] && Indices[1] == Other.Indices[1]; }
    friend uint32 GetTypeHash(const FRigidBodyIndexPair& Pair) { return uint32(Pair.Indices[0] + Pair.Indices[1] * 23); }
};

// A physics scene's no-collision tables, by owner component identifier (shape word 2).
using FNoCollisionTables = TMap<uint32, TSet<FRigidBodyIndexPair>>;

// Decides a new pair of shapes: keep (0) with its pair flags, kill (1) or suppress (2).
// Tables may be null (no table applies).
physx::PxFilterFlags PhysicsSimulationFilter(physx::PxFilterObjectAttributes Attributes0, physx::PxFilterData Data0,
                                             physx::PxFilterObjectAttributes Attributes1, physx::PxFilterData Data1,
                                             physx::PxPairFlags& PairFlags, const FNoCollisionTables* Tables);

// The same as a physics-engine filter shader: its constant block is the 8-byte address of the
// FPhysScene whose no-collision tables apply (or no block).
physx::PxFilterFlags PhysicsSimulationFilterShader(physx::PxFilterObjectAttributes Attributes0, physx::PxFilterData Data0,
                                                   physx::PxFilterObjectAttributes Attributes1, physx::PxFilterData Data1,
                                                   physx::PxPairFlags& PairFlags, const void* ConstantBlock, physx::PxU32 ConstantBlockSize);

/*
 * Packs a body's collision settings into the physics engine's four-word filter data, then decides
 * for each shape pair whether the simulation makes contacts. BuildShapeFilterWords puts the block
 * mask in word1 of every word set, and the object type and flags in word3. Simulation words put
 * body indices in word0 and word2; query words put the owner index there and the overlap mask.
 * PhysicsSimulationFilterShader is the engine-facing entry: it recovers the scene from the
 * constant block and passes its no-collision tables to PhysicsSimulationFilter, which reads those
 * same words back.
 */
#include "Physics/CollisionFilter.h"

#include "Physics/PhysScene.h"

#include <cstring>

using namespace physx;

namespace {
constexpr uint32 Flag(EFilterDataFlags Value) { return uint32(Value); }

bool IsKinematic(PxFilterObjectAttributes Attributes) { return PxFilterObjectIsKinematic(Attributes); }
bool IsStatic(PxFilterObjectAttributes Attributes) { return PxGetFilterObjectType(Attributes) == PxFilterObjectFlag::eRIGID_STATIC; }
// Tests the bit for the other side's channel in Blocker's block mask, with the channel taken
// modulo 32; e.g. channel 3 tests bit 3 (value 8).
bool Blocks(const PxFilterData& Blocker, const PxFilterData& Other) { return (Blocker.word1 & (1u << (GetFilterChannel(Other) & 31))) != 0; }
// A flag set on either side applies to the pair.
bool Wants(const PxFilterData& A, const PxFilterData& B, EFilterDataFlags Value) { return ((A.word3 | B.word3) & Flag(Value)) != 0; }
} // namespace

// Bit N is set when channel N has the given response; e.g. Block on channels 0 and 5 only gives
// 0x21.
uint32 ChannelMaskWithResponse(const uint8 (&Responses)[32], uint8 Response) {
    uint32 Mask = 0;
    for (uint32 Channel = 0; Channel < 32; ++Channel)
        if (Responses[Channel] == Response) Mask |= 1u << Channel;
    return Mask;
}

FShapeFilterWords BuildShapeFilterWords(const FBodyFilterSettings& Settings) {
    const uint32 BlockMask = ChannelMaskWithResponse(Settings.Responses, ECR_BlockValue);
    const uint32 OverlapMask = ChannelMaskWithResponse(Settings.Responses, ECR_OverlapValue);
    uint32 BodyFlags = 0;
    // Static bodies never ask for continuous collision.
    if (Settings.bUseCCD && !Settings.bStatic) BodyFlags |= Flag(EFilterDataFlags::ContinuousCollision);
    if (Settings.bNotifyRigidBodyCollision) BodyFlags |= Flag(EFilterDataFlags::ContactNotify);
    if (Settings.bStatic) BodyFlags |= Flag(EFilterDataFlags::StaticShape);
    const uint32 Word3 = uint32(Settings.ObjectType) << 24 | BodyFlags;
    uint32 Simple = Flag(EFilterDataFlags::SimpleCollision), Complex = Flag(EFilterDataFlags::ComplexCollision);
    // Each shape is tagged with the query kinds it answers: simple shapes also answer complex
    // queries when traced simple-as-complex, and complex shapes answer simple queries when traced
    // complex-as-simple.
    if (Settings.bSimpleAsComplex) Simple |= Flag(EFilterDataFlags::ComplexCollision);
    if (Settings.bComplexAsSimple) Complex |= Flag(EFilterDataFlags::SimpleCollision);
    FShapeFilterWords Words;
    // Only the low 16 bits of the root body index are kept. word2 holds the skeletal object index
    // that groups bodies for the no-collision tables.
    Words.Simulation = PxFilterData(Settings.RootBodyIndex & 0xFFFF, BlockMask, Settings.SkeletalObjectIndex, Word3);
    Words.SimpleQuery = PxFilterData(Settings.OwnerObjectIndex, BlockMask, OverlapMask, Word3 | Simple);
    Words.ComplexQuery = PxFilterData(Settings.OwnerObjectIndex, BlockMask, OverlapMask, Word3 | Complex);
    return Words;
}

PxFilterFlags PhysicsSimulationFilter(PxFilterObjectAttributes Attributes0, PxFilterData Data0, PxFilterObjectAttributes Attributes1,
                                      PxFilterData Data1, PxPairFlags& PairFlags, const FNoCollisionTables* Tables) {
    const bool bBothKinematic = IsKinematic(Attributes0) && IsKinematic(Attributes1);
    // Two kinematic bodies never collide unless one of them is on the destructible channel.
    if (bBothKinematic && GetFilterChannel(Data0) != DestructibleCollisionChannel && GetFilterChannel(Data1) != DestructibleCollisionChannel)
        return PxFilterFlag::eKILL;
    if ((IsKinematic(Attributes0) || IsKinematic(Attributes1)) && (IsStatic(Attributes0) || IsStatic(Attributes1)))
        return PxFilterFlag::eSUPPRESS;
    // Bodies of one component (the bones of a skeletal mesh) may be listed as never colliding.
    if (Tables && Data0.word2 != 0 && Data0.word2 == Data1.word2) {
        if (const TSet<FRigidBodyIndexPair>* Table = Tables->Find(Data0.word2))
            if (Table->Contains(FRigidBodyIndexPair(int32(Data0.word0), int32(Data1.word0)))) return PxFilterFlag::eKILL;
    }
    // Only mutual blocking makes contacts; overlaps are never physics contacts.
    if (!Blocks(Data0, Data1) || !Blocks(Data1, Data0)) return PxFilterFlag::eSUPPRESS;
    // Pair flags are written only when the pair is kept.
    PairFlags = PxPairFlag::eCONTACT_DEFAULT;
    if (!bBothKinematic && Wants(Data0, Data1, EFilterDataFlags::ContinuousCollision)) PairFlags |= PxPairFlag::eDETECT_CCD_CONTACT;
    if (Wants(Data0, Data1, EFilterDataFlags::ContactNotify))
        PairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    if (Wants(Data0, Data1, EFilterDataFlags::ModifyContacts)) PairFlags |= PxPairFlag::eMODIFY_CONTACTS;
    return PxFilterFlag::eDEFAULT;
}

PxFilterFlags PhysicsSimulationFilterShader(PxFilterObjectAttributes Attributes0, PxFilterData Data0, PxFilterObjectAttributes Attributes1,
                                            PxFilterData Data1, PxPairFlags& PairFlags, const void* ConstantBlock, PxU32 ConstantBlockSize) {
    const FPhysScene* Scene = nullptr;
    // The constant block must hold exactly one scene pointer; any other size runs the filter
    // without no-collision tables.
    if (ConstantBlock && ConstantBlockSize == sizeof(Scene)) memcpy(&Scene, ConstantBlock, sizeof(Scene));
    return PhysicsSimulationFilter(Attributes0, Data0, Attributes1, Data1, PairFlags, Scene ? &Scene->GetNoCollisionTables() : nullptr);
}

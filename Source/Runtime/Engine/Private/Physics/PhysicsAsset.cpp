/*
 * Holds a physics asset's bodies and constraints and answers lookups on them: bone name to body
 * index, bodies under a bone, constraints touching a body, and a world bounding box. BoundsBodies
 * and BodyIndexByBone are caches built from BodySetup by the two Rebuild methods. PostLoad fills
 * them when they come in empty, and FindBodyIndex reads only the map, so after BodySetup is edited
 * the matching rebuild must run. Disabled collision pairs are written by hand in
 * SerializeToArchive after the base class has handled the registered properties. CalcAABB needs a
 * skeleton object to turn bone names into indices and world transforms.
 */
#include "Physics/PhysicsAsset.h"

#include "Math/MathUtility.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicsConstraintTemplate.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

IMPLEMENT_OBJECT_CLASS(UPhysicsAsset, u"/Script/Engine", CLF_None) {
    Builder.Property(u"BodySetup", &UPhysicsAsset::BodySetup);
    Builder.Property(u"BoundsBodies", &UPhysicsAsset::BoundsBodies);
    Builder.Property(u"ConstraintSetup", &UPhysicsAsset::ConstraintSetup);
}

namespace {

constexpr float UniformScaleTolerance = 0.0001f;

// Two-sided tolerance: (1, 1, 1.00005) counts as uniform and (1, 1, 1.001) does not. Only X-Y and
// Y-Z are compared, so X and Z may differ by up to twice the tolerance.
bool IsUniformScale(const FVector& S) { return FMath::Abs(S.X - S.Y) < UniformScaleTolerance && FMath::Abs(S.Y - S.Z) < UniformScaleTolerance; }

} // namespace

UPhysicsAsset::UPhysicsAsset(const FObjectInitializer& Initializer) : UObject(Initializer) {}

void UPhysicsAsset::PostLoad() {
    UObject::PostLoad();
    // An empty list is read as never built, so an asset whose bodies all opt out of bounds
    // rebuilds it to empty again on each load.
    if (BoundsBodies.Num() == 0) RebuildBoundsBodies();
    // BodyIndexByBone is not among the registered properties above, so it has to be built from
    // BodySetup here before FindBodyIndex can find anything.
    if (BodySetup.Num() > 0 && BodyIndexByBone.Num() == 0) RebuildBodyIndexByBone();
}

void UPhysicsAsset::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    // Count, then per pair its two indices and the value as a 32-bit boolean.
    int32 Count = DisabledCollisionPairs.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // Loading replaces the whole map. A short or failed read stops at the first error and
        // keeps the pairs read so far.
        DisabledCollisionPairs.Empty();
        for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) {
            FBodyIndexPair Pair;
            bool bValue = false;
            Ar << Pair.Indices[0] << Pair.Indices[1] << bValue;
            if (Ar.IsError()) break;
            // A pair repeated in the stream keeps its last value.
            if (bool* Existing = DisabledCollisionPairs.Find(Pair)) *Existing = bValue;
            else DisabledCollisionPairs.Add(Pair, bValue);
        }
        return;
    }
    // Saving writes pairs in the map's iteration order; Count was already written above from the
    // same map.
    for (auto& Entry : DisabledCollisionPairs) Ar << Entry.Key.Indices[0] << Entry.Key.Indices[1] << Entry.Value;
}

FString UPhysicsAsset::GetDescriptionText() const { return FString::Printf(u"%d Bodies, %d Constraints", BodySetup.Num(), ConstraintSetup.Num()); }

void UPhysicsAsset::CollectAssetTags(TArray<FAssetRegistryTag>& OutTags) {
    FAssetRegistryTag Bodies;
    Bodies.Name = FName(u"Bodies");
    Bodies.Value = FString::Printf(u"%d", BodySetup.Num());
    Bodies.Type = FAssetRegistryTag::TT_Numerical;
    OutTags.Add(Bodies);
    FAssetRegistryTag Constraints;
    Constraints.Name = FName(u"Constraints");
    Constraints.Value = FString::Printf(u"%d", ConstraintSetup.Num());
    Constraints.Type = FAssetRegistryTag::TT_Numerical;
    OutTags.Add(Constraints);
    UObject::CollectAssetTags(OutTags);
}

// When two bodies name the same bone the higher index wins: bodies 2 and 5 on one bone map it to
// 5. Null entries are skipped.
void UPhysicsAsset::RebuildBodyIndexByBone() {
    BodyIndexByBone.Empty();
    for (int32 Index = 0; Index < BodySetup.Num(); ++Index) {
        if (BodySetup[Index] == nullptr) continue;
        const FName Bone = BodySetup[Index]->BoneName;
        if (int32* Existing = BodyIndexByBone.Find(Bone)) *Existing = Index;
        else BodyIndexByBone.Add(Bone, Index);
    }
}

int32 UPhysicsAsset::FindBodyIndex(FName BoneName) const {
    const int32* Found = BodyIndexByBone.Find(BoneName);
    // -1 means no body uses that bone, or the map has not been built yet.
    return Found != nullptr ? *Found : -1;
}

// Assumes the skeleton gives every bone a higher index than its parent, so only bones indexed
// above Base walk their parent chain. For example, with Base 3, a body on bone 7 whose parents are
// 5 then 3 is collected, while bone 2 is skipped without a walk. Out is appended to, not cleared,
// and the base bone's own body joins only with bIncludeParent.
void UPhysicsAsset::CollectBodiesBelowBone(TArray<int32>& Out, FName BoneName, const IPhysicsAssetSkeleton& Skeleton, bool bIncludeParent) const {
    const int32 Base = Skeleton.FindBoneIndex(BoneName);
    for (int32 Index = 0; Index < BodySetup.Num(); ++Index) {
        const UBodySetup* Body = BodySetup[Index];
        if (Body == nullptr || Body->BoneName.IsNone()) continue;
        const int32 Bone = Skeleton.FindBoneIndex(Body->BoneName);
        if (bIncludeParent && Bone == Base) {
            Out.Add(Index);
            continue;
        }
        if (Bone <= Base) continue;
        for (int32 Parent = Skeleton.GetParentIndex(Bone); Parent != -1; Parent = Skeleton.GetParentIndex(Parent)) {
            if (Parent != Base) continue;
            Out.Add(Index);
            break;
        }
    }
}

void UPhysicsAsset::FindConstraintsOfBody(int32 BodyIndex, TArray<int32>& Out) const {
    // Out is cleared first, so an invalid index or a null body yields an empty list. Bodies are
    // matched by bone name against either end of each constraint's default instance.
    Out.Empty();
    if (!BodySetup.IsValidIndex(BodyIndex) || BodySetup[BodyIndex] == nullptr) return;
    const FName Bone = BodySetup[BodyIndex]->BoneName;
    for (int32 Index = 0; Index < ConstraintSetup.Num(); ++Index) {
        const UPhysicsConstraintTemplate* Constraint = ConstraintSetup[Index];
        if (Constraint == nullptr) continue;
        if (Constraint->DefaultInstance.ConstraintBone1 == Bone || Constraint->DefaultInstance.ConstraintBone2 == Bone) Out.Add(Index);
    }
}

// Stores indices into BodySetup, not pointers, so it must be rebuilt when bodies are added,
// removed or reordered, or when bConsiderForBounds changes.
void UPhysicsAsset::RebuildBoundsBodies() {
    BoundsBodies.Empty();
    for (int32 Index = 0; Index < BodySetup.Num(); ++Index)
        if (BodySetup[Index] != nullptr && BodySetup[Index]->bConsiderForBounds) BoundsBodies.Add(Index);
}

// A null skeleton gives a default box. Non-uniform LocalToWorld scale, or no body yielding a valid
// box, gives the zero-size box at the transform's translation.
FBox UPhysicsAsset::CalcAABB(const IPhysicsAssetSkeleton* Skeleton, bool bConsiderAllBodies, const FTransform& LocalToWorld) const {
    if (Skeleton == nullptr) return FBox();
    if (IsUniformScale(LocalToWorld.GetScale3D())) {
        TArray<int32> Candidates;
        if (bConsiderAllBodies) {
            for (int32 Index = 0; Index < BodySetup.Num(); ++Index) Candidates.Add(Index);
        } else {
            Candidates = BoundsBodies;
        }
        FBox Result;
        for (int32 Index : Candidates) {
            // Every candidate is checked again here, so bConsiderAllBodies still drops bodies
            // whose bConsiderForBounds is off.
            if (!BodySetup.IsValidIndex(Index) || BodySetup[Index] == nullptr || !BodySetup[Index]->bConsiderForBounds) continue;
            const UBodySetup& Body = *BodySetup[Index];
            const int32 Bone = Skeleton->FindBoneIndex(Body.BoneName);
            FTransform BoneTransform;
            // A body whose bone is missing, or has no world transform, adds nothing.
            if (Bone == -1 || !Skeleton->GetBoneWorldTransform(Bone, LocalToWorld, BoneTransform)) continue;
            const FVector S = BoneTransform.GetScale3D();
            // A near-flattened bone is skipped: scale (0.01, 0.1, 0.1) has product 0.0001, which
            // is at the threshold.
            if (FMath::Abs(S.X * S.Y * S.Z) <= 0.0001f) continue;
            const FBox Box = Body.AggGeom.CalcAABB(BoneTransform);
            if (!Box.IsValid) continue;
            // The first valid box is copied. Later boxes grow Result by their two corners, which
            // covers each whole box because both are axis-aligned.
            if (!Result.IsValid) {
                Result = Box;
            } else {
                Result += Box.Min;
                Result += Box.Max;
            }
        }
        if (Result.IsValid) return Result;
    }
    const FVector At = LocalToWorld.GetTranslation();
    return FBox(At, At);
}

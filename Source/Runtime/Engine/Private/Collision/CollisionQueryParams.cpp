/*
 * Keeps the ids of the components a query ignores in a small list that stays inline until it
 * outgrows InlineCount entries, then moves entirely to a heap array, so GetData always sees one
 * contiguous run. FTraceQueryParams fills the list from actors' primitive components. Each
 * parameter kind has a shared Default instance, built once as a function-local static.
 */
#include "Collision/CollisionQueryParams.h"

#include "Actors/Actor.h"
#include "Components/ActorComponent.h"
#include "Registrations/EngineClasses.h"

// Copies the count and the heap array, but only the inline slots in use; once Count exceeds
// InlineCount the ids live in Heap, so copying Heap carries them.
FIgnoredComponentIds& FIgnoredComponentIds::operator=(const FIgnoredComponentIds& Other) {
    if (this == &Other) return *this;
    Count = Other.Count;
    Heap = Other.Heap;
    for (int32 Index = 0; Index < Count && Index < InlineCount; ++Index) Inline[Index] = Other.Inline[Index];
    return *this;
}

bool FIgnoredComponentIds::Contains(uint32 Id) const {
    const uint32* Ids = GetData();
    for (int32 Index = 0; Index < Count; ++Index)
        if (Ids[Index] == Id) return true;
    return false;
}

// Duplicates are dropped through a linear Contains, so each add costs a scan of the whole list.
void FIgnoredComponentIds::AddUnique(uint32 Id) {
    if (Contains(Id)) return;
    if (Count < InlineCount) {
        Inline[Count++] = Id;
        return;
    }
    // Past the inline room every id moves to the heap, so GetData stays one contiguous list.
    if (Count == InlineCount) {
        Heap.Reset();
        for (int32 Index = 0; Index < InlineCount; ++Index) Heap.Add(Inline[Index]);
    }
    Heap.Add(Id);
    ++Count;
}

// A null actor adds no ids and leaves QueryOwnerTag at its default.
FTraceQueryParams::FTraceQueryParams(FName Tag, bool bInTraceComplex, const AActor* IgnoreActor)
    : QueryTag(Tag), bTraceComplex(bInTraceComplex) {
    IgnoreActorComponents(IgnoreActor);
    if (IgnoreActor) QueryOwnerTag = IgnoreActor->GetFName();
}

void FTraceQueryParams::AddIgnoredComponent(const UActorComponent* Component) {
    if (Component) IgnoredComponentIds.AddUnique(uint32(Component->GetUniqueID()));
}

void FTraceQueryParams::IgnoreActorComponents(const AActor* Actor) {
    if (!Actor) return;
    // The class is looked up once per process; only primitive components are ignored.
    static UClass* const PrimitiveClass = FindEngineClass(u"UPrimitiveComponent");
    for (UActorComponent* Component : Actor->GetComponentsByClass(PrimitiveClass)) AddIgnoredComponent(Component);
}

void FTraceQueryParams::IgnoreActorsComponents(const TArray<AActor*>& Actors) {
    for (const AActor* Actor : Actors) IgnoreActorComponents(Actor);
}

void FTraceQueryParams::IgnoreWeakActorsComponents(const TArray<FWeakObjectPtr>& Actors) {
    // Expired weak pointers yield null, which IgnoreActorComponents skips.
    for (const FWeakObjectPtr& Actor : Actors) IgnoreActorComponents(static_cast<const AActor*>(Actor.Get()));
}

const FTraceQueryParams& FTraceQueryParams::Default() {
    static const FTraceQueryParams Params(FName(u"DefaultComponentQueryParam"));
    return Params;
}

const FTraceResponseParams& FTraceResponseParams::Default() {
    static const FTraceResponseParams Params(ECR_Block);
    return Params;
}

const FTraceObjectParams& FTraceObjectParams::Default() {
    static const FTraceObjectParams Params;
    return Params;
}

// Lines always count as nearly zero. A box needs all three extents at or below MinExtent, while
// spheres and capsules test only Data[0], so a capsule with a tiny first value counts as nearly
// zero whatever its other extents are.
bool FTraceShape::IsNearlyZero() const {
    switch (ShapeKind) {
    case ETraceShapeKind::Box: return Data[0] <= MinExtent && Data[1] <= MinExtent && Data[2] <= MinExtent;
    case ETraceShapeKind::Sphere:
    case ETraceShapeKind::Capsule: return Data[0] <= MinExtent;
    case ETraceShapeKind::Line: break;
    }
    return true;
}

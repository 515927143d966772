// The records a world collision query is asked with: options (FTraceQueryParams), the query's
// response per channel (FTraceResponseParams), the object types wanted (FTraceObjectParams) and
// the shape swept or tested (FTraceShape). Built by callers on the stack; any thread.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Math/Vector.h"
#include "Physics/CollisionResponse.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class UActorComponent;

// Unique ids of components a query never hits. The first 24 live in the record itself, so the
// common short lists cost no allocation.
class FIgnoredComponentIds {
public:
    static constexpr int32 InlineCount = 24;
    FIgnoredComponentIds() = default;
    FIgnoredComponentIds(const FIgnoredComponentIds& Other) { *this = Other; }
    FIgnoredComponentIds& operator=(const FIgnoredComponentIds& Other);

    int32 Num() const { return Count; }
    const uint32* GetData() const { return Count <= InlineCount ? Inline : Heap.GetData(); }
    bool Contains(uint32 Id) const;
    // Adds Id when it is not there yet.
    void AddUnique(uint32 Id);
    void Reset() { Count = 0; Heap.Empty(); }

private:
    uint32 Inline[InlineCount];
    TArray<uint32> Heap;  // all ids once there are more than InlineCount
    int32 Count = 0;
};

struct FTraceQueryParams {
    FName QueryTag;
    FName QueryOwnerTag;
    bool bQueryAsyncScene = false;
    bool bTraceComplex = false;
    bool bReportInitialOverlaps = true;
    bool bWantFaceIndex = false;  // line traces only
    bool bWantPhysicalMaterial = false;
    FIgnoredComponentIds IgnoredComponentIds;

    FTraceQueryParams() = default;
    // Ignores the primitive components of IgnoreActor and takes its name as the owner tag.
    explicit FTraceQueryParams(FName Tag, bool bInTraceComplex = false, const AActor* IgnoreActor = nullptr);

    // Null entries, components that are not primitive components and ids already present are
    // skipped.
    void IgnoreActorComponents(const AActor* Actor);
    void IgnoreActorsComponents(const TArray<AActor*>& Actors);
    void IgnoreWeakActorsComponents(const TArray<FWeakObjectPtr>& Actors);
    void AddIgnoredComponent(const UActorComponent* Component);
    void AddIgnoredComponentId(uint32 UniqueId) { IgnoredComponentIds.AddUnique(UniqueId); }

    // Tagged "DefaultComponentQueryParam".
    static const FTraceQueryParams& Default();
};

struct FTraceResponseParams {
    FCollisionResponseContainer CollisionResponse;  // every channel blocks
    FTraceResponseParams() = default;
    explicit FTraceResponseParams(ECollisionResponse Response) : CollisionResponse(Response) {}
    explicit FTraceResponseParams(const FCollisionResponseContainer& Responses) : CollisionResponse(Responses) {}
    static const FTraceResponseParams& Default();  // all block
};

// The object types a preset asks for: every object type, the static ones, or the rest.
enum class EObjectTypeMaskPreset : uint8 { AllTypes = 0, StaticTypes = 1, DynamicTypes = 2 };

struct FTraceObjectParams {
    uint32 ObjectTypesMask = 0;  // bit n: objects of channel n; zero makes a channel query
    FTraceObjectParams() = default;
    explicit FTraceObjectParams(uint32 Mask) : ObjectTypesMask(Mask) {}
    // A copy of the collision profile's object-type masks as they stand now.
    explicit FTraceObjectParams(EObjectTypeMaskPreset Preset);
    void AddObjectTypesToQuery(ECollisionChannel Channel) { ObjectTypesMask |= 1u << Channel; }
    bool IsValid() const { return ObjectTypesMask != 0; }
    static const FTraceObjectParams& Default();
};

enum class ETraceShapeKind : uint8 { Line = 0, Box = 1, Sphere = 2, Capsule = 3 };

struct FTraceShape {
    ETraceShapeKind ShapeKind = ETraceShapeKind::Line;
    // Box: half extents X, Y, Z; sphere: radius; capsule: radius and half height.
    float Data[3] = {0, 0, 0};

    static constexpr float MinExtent = 1e-4f;
    static FTraceShape MakeBox(const FVector& HalfExtent) { return {ETraceShapeKind::Box, {HalfExtent.X, HalfExtent.Y, HalfExtent.Z}}; }
    static FTraceShape MakeSphere(float Radius) { return {ETraceShapeKind::Sphere, {Radius, 0, 0}}; }
    static FTraceShape MakeCapsule(float Radius, float HalfHeight) { return {ETraceShapeKind::Capsule, {Radius, HalfHeight, 0}}; }
    bool IsLine() const { return ShapeKind == ETraceShapeKind::Line; }
    // A line, a box with no half extent above MinExtent, or a sphere or capsule whose radius is
    // not above it: the world traces such a shape as a line.
    bool IsNearlyZero() const;
};

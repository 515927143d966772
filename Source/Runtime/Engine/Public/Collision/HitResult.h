// The answers of the world's collision queries: one hit of a trace or sweep (FHitResult) and one
// overlapped component (FOverlapResult). Plain values; the object references are weak, so a
// result may outlive what it names. The hit's network form packs its vectors
// (FVector_NetQuantize, FVector_NetQuantizeNormal).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class FArchive;
class UObject;
class UPackageMap;
class UPhysicalMaterial;
class UPrimitiveComponent;

// A position sent in whole units, at most 20 bits per component.
struct FVector_NetQuantize : FVector {
    FVector_NetQuantize() : FVector(0, 0, 0) {}
    FVector_NetQuantize(const FVector& V) : FVector(V) {}
    // Writes or reads the packed form; false when writing had to clamp (or the value was not
    // finite and went as the zero vector). Reading always succeeds.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

// A direction with components in [-1, 1], 16 bits each.
struct FVector_NetQuantizeNormal : FVector {
    FVector_NetQuantizeNormal() : FVector(0, 0, 0) {}
    FVector_NetQuantizeNormal(const FVector& V) : FVector(V) {}
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

struct FHitResult {
    uint8 bBlockingHit : 1;
    uint8 bStartPenetrating : 1;  // the sweep started inside the struck shape
    float Time;                   // fraction of the trace, 0 at its start
    FVector_NetQuantize Location;     // the moving shape (or ray point) at Time
    FVector_NetQuantize ImpactPoint;  // contact point on the struck shape
    FVector_NetQuantizeNormal Normal;        // contact normal
    FVector_NetQuantizeNormal ImpactNormal;  // the struck surface's normal (push-out direction when penetrating)
    FVector_NetQuantize TraceStart;
    FVector_NetQuantize TraceEnd;
    float PenetrationDepth;  // along ImpactNormal, for initial overlaps; 0 otherwise
    int32 Item;              // body index within the struck component, -1 without one
    FWeakObjectPtr PhysMaterial;
    FWeakObjectPtr Actor;
    FWeakObjectPtr Component;
    FName BoneName;
    int32 FaceIndex;  // source-mesh triangle, or -1

    // Every field zero or none, Time 1.
    FHitResult() { Init(); }
    // Every field zero (Time, Item and FaceIndex too), the location and normal twice over.
    FHitResult(AActor* InActor, UObject* InComponent, const FVector& HitLocation, const FVector& HitNormal);
    void Init();
    void Init(const FVector& Start, const FVector& End) { Init(); TraceStart = Start; TraceEnd = End; }

    // The referenced objects while they live (typed on use, so callers include the class).
    template <typename T = AActor> T* GetActor() const { return static_cast<T*>(Actor.Get()); }
    template <typename T = UPrimitiveComponent> T* GetComponent() const { return static_cast<T*>(Component.Get()); }
    template <typename T = UPhysicalMaterial> T* GetPhysMaterial() const { return static_cast<T*>(PhysMaterial.Get()); }

    // The network form: always true; bOutSuccess false when a vector or normal was clamped.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);

    // Ascending Time; at equal Time a non-blocking hit first.
    static bool CompareHitsByTime(const FHitResult& A, const FHitResult& B) {
        return A.Time < B.Time || (A.Time == B.Time && !A.bBlockingHit && B.bBlockingHit);
    }
};

struct FOverlapResult {
    FWeakObjectPtr Actor;
    FWeakObjectPtr Component;
    int32 BodyIndex = -1;  // within the component, or -1
    uint8 bBlockingHit : 1 = false;

    template <typename T = AActor> T* GetActor() const { return static_cast<T*>(Actor.Get()); }
    template <typename T = UPrimitiveComponent> T* GetComponent() const { return static_cast<T*>(Component.Get()); }
};

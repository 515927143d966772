// Debug drawing into a world: wire shapes, points and text recorded in the world's two line
// batches until a renderer draws them. A shape drawn persistent or with a positive life time goes
// to the persistent batch (kept until its time runs out, or until flushed when persistent); every
// other shape to the per-frame batch, which the world empties at the start of its next frame.
// Nothing is recorded on a dedicated server or without a world. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class AActor;
class UWorld;
struct FPlane;
struct FTransform;
struct FVector2D;
struct FDebugFloatHistory;

struct FBatchedDebugLine {
    FVector Start;
    FVector End;
    FColor Color;
    float Thickness = 0.0f;
    // Seconds left; -1 (or any value <= 0 in the persistent batch) lasts until flushed.
    float RemainingLifeTime = 0.0f;
    uint8 DepthPriority = 0;
};

struct FBatchedDebugPoint {
    FVector Position;
    FColor Color;
    float Size = 0.0f;
    float RemainingLifeTime = 0.0f;
    uint8 DepthPriority = 0;
};

struct FBatchedDebugString {
    FVector Location;
    FString Text;
    // Null: Location is a world position; otherwise it is relative to this actor.
    AActor* BaseActor = nullptr;
    FColor Color;
    float Duration = 0.0f;
};

// One batch of recorded debug shapes.
class FDebugLineBatch {
public:
    // Ages the shapes by DeltaSeconds and drops those whose time ran out; shapes without a
    // positive life time stay.
    void AgeAndExpire(float DeltaSeconds);
    void Flush() {
        Lines.Reset();
        Points.Reset();
    }

    TArray<FBatchedDebugLine> Lines;
    TArray<FBatchedDebugPoint> Points;
};

// The world's debug batches; created and owned by the world.
struct FWorldDebugBatches {
    FDebugLineBatch PerFrame;
    FDebugLineBatch Persistent;
    TArray<FBatchedDebugString> Strings;

    // The start of a world frame: last frame's one-frame shapes go, timed ones age.
    void BeginFrame(float DeltaSeconds);
};

// The script colour rules: the gamma rule raises R, G, B to 1/2.2 and truncates; the sRGB rule
// clamps, encodes and rounds to the nearest byte.
FColor DebugColorGamma(const FLinearColor& Color);
FColor DebugColorSRGB(const FLinearColor& Color);

// The world operations. LifeTime <= 0 draws for one frame unless bPersistent.
void DrawDebugLine(const UWorld* World, const FVector& Start, const FVector& End, const FColor& Color, bool bPersistent = false,
                   float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void DrawDebugPoint(const UWorld* World, const FVector& Position, float Size, const FColor& Color, bool bPersistent = false,
                    float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugDirectionalArrow(const UWorld* World, const FVector& Start, const FVector& End, float ArrowSize, const FColor& Color,
                               bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FColor& Color, bool bPersistent = false,
                  float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugBox(const UWorld* World, const FVector& Center, const FVector& Extent, const FQuat& Rotation, const FColor& Color,
                  bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugSphere(const UWorld* World, const FVector& Center, float Radius, int32 Segments, const FColor& Color,
                     bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugCapsule(const UWorld* World, const FVector& Center, float HalfHeight, float Radius, const FQuat& Rotation,
                      const FColor& Color, bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugCylinder(const UWorld* World, const FVector& Start, const FVector& End, float Radius, int32 Segments, const FColor& Color,
                       bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
// The half angles are radians.
void DrawDebugCone(const UWorld* World, const FVector& Origin, const FVector& Direction, float Length, float AngleWidth,
                   float AngleHeight, int32 NumSides, const FColor& Color, bool bPersistent = false, float LifeTime = -1.0f,
                   uint8 DepthPriority = 0);
// Red X, green Y and blue Z axes of length Scale.
void DrawDebugCoordinateSystem(const UWorld* World, const FVector& Location, const FRotator& Rotation, float Scale,
                               bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
// The unit cube from (-1, -1, 0) to (1, 1, 1) placed by the transform with its scale.
void DrawDebugFrustum(const UWorld* World, const FTransform& FrustumToWorld, const FColor& Color, bool bPersistent = false,
                      float LifeTime = -1.0f, uint8 DepthPriority = 0);
// The outline of a square of Size on Plane around Location projected onto it.
void DrawDebugSolidPlane(const UWorld* World, const FPlane& Plane, const FVector& Location, float Size, const FColor& Color,
                         bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
// A box at the camera and a cone of its field of view (degrees).
void DrawDebugCamera(const UWorld* World, const FVector& Location, const FRotator& Rotation, float FOVDeg, float Scale,
                     const FColor& Color, bool bPersistent = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
// The history's samples as a polyline in a DrawSize rectangle in the transform's X-Z plane.
void DrawDebugFloatHistory(const UWorld* World, const FDebugFloatHistory& History, const FTransform& DrawTransform,
                           const FVector2D& DrawSize, const FColor& Color, bool bPersistent = false, float LifeTime = -1.0f,
                           uint8 DepthPriority = 0);
void DrawDebugString(const UWorld* World, const FVector& TextLocation, const FString& Text, AActor* TestBaseActor, const FColor& Color,
                     float Duration);
void FlushDebugStrings(const UWorld* World);
void FlushPersistentDebugLines(const UWorld* World);

// The world's batches; null without a world or before the world made them.
FWorldDebugBatches* GetWorldDebugBatches(const UWorld* World);

// Collision traces and overlaps for scripts: every variant converts its filter to a collision
// channel or an object mask, runs one world query and, when asked, records the trace in the
// world's debug batches.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Actors/Actor.h"
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "Math/Matrix.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "World/World.h"

namespace {

using FActorList = UDeroreSystemLibrary::FActorList;

// Red marks the trace up to its blocking hit, the whole trace when nothing blocks, and every
// blocking impact point.
const FColor TraceColor(255, 0, 0, 255);
// Green marks the part of the trace past the blocking hit and the impact points of hits that do
// not block.
const FColor TraceHitColor(0, 255, 0, 255);
// Size handed to DrawDebugPoint for every impact point, the same for single and multi traces.
constexpr float TraceImpactPointSize = 16.0f;
// Lifetime used only for EDrawDebugTrace::ForDuration; DrawTrace passes 0 for every other drawing
// mode.
constexpr float TraceDrawSeconds = 5.0f;

// One script trace: the shape, how it is filtered, and what the call asked for.
struct FScriptTrace {
    // Turned into the FName the query parameters carry; a shape's single and multi variants each
    // use one tag across all filter kinds.
    const TCHAR* Tag;
    // Line, sphere, box or capsule; the draw code reads Data[0] for a sphere, Data[0..2] as a
    // box's half size, and Data[0] and Data[1] for a capsule.
    FTraceShape Shape;
    // Passed to every sweep and used to draw boxes; line queries never receive it, and capsules
    // are always drawn unrotated.
    FQuat Rotation = FQuat::Identity;
    // Object mask when bByObjects, else the channel.
    bool bByObjects = false;
    // Read only when bByObjects is false; ChannelTrace always overwrites this default.
    ECollisionChannel Channel = ECC_WorldStatic;
    // Zero means an empty filter, and RunObjectTrace then skips the query.
    uint32 ObjectMask = 0;
};

// The swept shape from A to B.
void DrawSweep(const UWorld* World, const FScriptTrace& Trace, const FVector& A, const FVector& B, const FColor& Color, bool bPersistent,
               float Life) {
    // Only the four listed kinds draw anything; the Line case is a single segment from A to B.
    switch (Trace.Shape.ShapeKind) {
    case ETraceShapeKind::Line: DrawDebugLine(World, A, B, Color, bPersistent, Life); break;
    case ETraceShapeKind::Sphere: {
        // A capsule around both ends, its axis along the sweep.
        const FVector Axis = B - A;
        // MakeFromZ turns the sweep direction into the capsule's long axis; when A equals B the
        // axis is zero and has no direction, so the capsule stays upright.
        const FQuat Rotation = Axis.IsZero() ? FQuat::Identity : FQuat(FMatrix::MakeFromZ(Axis));
        // The half height covers half the sweep plus one radius, so the round caps reach past both
        // ends. For A to B of 100 units with radius 10, the capsule sits at the midpoint with half
        // height 60 and radius 10, enclosing the sphere at each end.
        DrawDebugCapsule(World, (A + B) * 0.5f, Axis.Size() * 0.5f + Trace.Shape.Data[0], Trace.Shape.Data[0], Rotation, Color, bPersistent,
                         Life);
        break;
    }
    case ETraceShapeKind::Box: {
        // Half extents are taken from Data[0..2] in the box's local frame.
        const FVector Half(Trace.Shape.Data[0], Trace.Shape.Data[1], Trace.Shape.Data[2]);
        DrawDebugBox(World, A, Half, Trace.Rotation, Color, bPersistent, Life);
        // Each of the 8 corners is joined to its copy on the far box, so the swept volume shows as
        // the two end boxes plus the edges between them.
        for (int32 Corner = 0; Corner < 8; ++Corner) {
            // Bits 0, 1 and 2 of Corner choose the sign on X, Y and Z: Corner 5, binary 101, is
            // (+X, -Y, +Z), and Corner 0 is the all-negative corner.
            const FVector Local((Corner & 1) ? Half.X : -Half.X, (Corner & 2) ? Half.Y : -Half.Y, (Corner & 4) ? Half.Z : -Half.Z);
            // Rotating the local corner by the trace rotation keeps the connecting lines on the
            // corners of the rotated end boxes.
            const FVector Offset = Trace.Rotation.RotateVector(Local);
            DrawDebugLine(World, A + Offset, B + Offset, Color, bPersistent, Life);
        }
        DrawDebugBox(World, B, Half, Trace.Rotation, Color, bPersistent, Life);
        break;
    }
    case ETraceShapeKind::Capsule:
        // Capsules are drawn at both ends with identity rotation whatever Trace.Rotation holds,
        // then joined through their centers by one line.
        DrawDebugCapsule(World, A, Trace.Shape.Data[1], Trace.Shape.Data[0], FQuat::Identity, Color, bPersistent, Life);
        DrawDebugCapsule(World, B, Trace.Shape.Data[1], Trace.Shape.Data[0], FQuat::Identity, Color, bPersistent, Life);
        DrawDebugLine(World, A, B, Color, bPersistent, Life);
        break;
    }
}

// Red up to Split, green after it: the split is the impact point for lines and the swept
// shape's stop for the others.
void DrawSplitTrace(const UWorld* World, const FScriptTrace& Trace, const FVector& Start, const FVector& End, const FHitResult* Blocking,
                    bool bPersistent, float Life) {
    // No blocking hit: the whole sweep from Start to End is drawn in red.
    if (!Blocking) {
        DrawSweep(World, Trace, Start, End, TraceColor, bPersistent, Life);
        return;
    }
    // For a line the impact point lies on the segment; for a sweep Location is where the shape
    // stopped, which is where the stop shape belongs.
    const FVector Split = Trace.Shape.IsLine() ? FVector(Blocking->ImpactPoint) : FVector(Blocking->Location);
    // Capsules have their own path because the generic split below would draw a capsule at Split
    // in both colors.
    if (Trace.Shape.ShapeKind == ETraceShapeKind::Capsule) {
        // The stop gets its capsule once, in red; the green part is the rest of the way.
        DrawSweep(World, Trace, Start, Split, TraceColor, bPersistent, Life);
        // The green capsule goes at End only; the red sweep just drawn already placed one at
        // Split.
        DrawDebugCapsule(World, End, Trace.Shape.Data[1], Trace.Shape.Data[0], FQuat::Identity, TraceHitColor, bPersistent, Life);
        DrawDebugLine(World, Split, End, TraceHitColor, bPersistent, Life);
        return;
    }
    // Every other shape is drawn as two sweeps, so a box gets one box at Split in red and another
    // in green, and a sphere gets two capsules meeting there.
    DrawSweep(World, Trace, Start, Split, TraceColor, bPersistent, Life);
    DrawSweep(World, Trace, Split, End, TraceHitColor, bPersistent, Life);
}

// Single or Multi must be non-null; RunTrace passes exactly one of them, and Multi is dereferenced
// whenever Single is null.
void DrawTrace(const UWorld* World, const FScriptTrace& Trace, EDrawDebugTrace DrawType, const FVector& Start, const FVector& End,
               bool bResult, const FHitResult* Single, const TArray<FHitResult>* Multi) {
    // With None nothing is drawn and the function returns before reading either hit output.
    if (DrawType == EDrawDebugTrace::None) return;
    // Persistent draws with life 0, ForDuration draws for TraceDrawSeconds, and any other mode
    // draws non-persistent with life 0.
    const bool bPersistent = DrawType == EDrawDebugTrace::Persistent;
    const float Life = DrawType == EDrawDebugTrace::ForDuration ? TraceDrawSeconds : 0.0f;
    if (Single) {
        // The split is used only when the query returned true and the hit blocks; otherwise the
        // trace is red end to end and no point is drawn.
        const bool bBlocked = bResult && Single->bBlockingHit;
        DrawSplitTrace(World, Trace, Start, End, bBlocked ? Single : nullptr, bPersistent, Life);
        // The point marks the impact itself, which for sweeps can lie away from Split, the shape's
        // stop position.
        if (bBlocked) DrawDebugPoint(World, Single->ImpactPoint, TraceImpactPointSize, TraceColor, bPersistent, Life);
        return;
    }
    // The last hit in the array is the one checked for blocking; an empty array gives null, so the
    // trace is drawn red all the way to End.
    const FHitResult* Last = Multi->Num() > 0 ? &Multi->Last() : nullptr;
    DrawSplitTrace(World, Trace, Start, End, bResult && Last && Last->bBlockingHit ? Last : nullptr, bPersistent, Life);
    // Every hit gets a point, red when it blocks and green otherwise, even when the trace itself
    // was drawn without a split.
    for (const FHitResult& Hit : *Multi) {
        DrawDebugPoint(World, Hit.ImpactPoint, TraceImpactPointSize, Hit.bBlockingHit ? TraceColor : TraceHitColor, bPersistent, Life);
    }
}

// The actor a context stands for: itself, or the first actor among its outers.
const AActor* ContextActor(const UObject* Context) {
    // Walks the outer chain from Context upward; a null context or a chain with no actor in it
    // returns null.
    for (const UObject* Object = Context; Object; Object = Object->GetOuter()) {
        // IsA has already checked the class, so the static cast is to the object's actual type.
        if (Object->IsA(AActor::StaticClass())) return static_cast<const AActor*>(Object);
    }
    return nullptr;
}

bool RunTrace(UObject* WorldContextObject, const FScriptTrace& Trace, const FVector& Start, const FVector& End, bool bTraceComplex,
              const FActorList& ActorsToIgnore, EDrawDebugTrace DrawType, bool bIgnoreSelf, FHitResult* OutHit, TArray<FHitResult>* OutHits) {
    // The tag names are made once: they are compared on every query that draws by tag.
    FTraceQueryParams Params(FName(Trace.Tag), bTraceComplex);
    Params.bQueryAsyncScene = true;
    Params.bWantPhysicalMaterial = true;
    // The caller's ignore list is always applied; the self actor is added on top only when asked.
    Params.IgnoreActorsComponents(ActorsToIgnore);
    if (bIgnoreSelf) {
        // A context with no actor among its outers adds nothing to the ignore set.
        if (const AActor* Self = ContextActor(WorldContextObject)) Params.IgnoreActorComponents(Self);
    }
    UWorld* World = UDeroreSystemLibrary::WorldOfContext(WorldContextObject);
    // Without a world the function returns false before querying or drawing, leaving OutHit or
    // OutHits as the caller passed them.
    if (!World) return false;

    const FTraceObjectParams Objects(Trace.ObjectMask);
    // Channel queries take the default response set; object queries take the mask instead.
    const FTraceResponseParams& Responses = FTraceResponseParams::Default();
    bool bResult = false;
    // Shape kind picks line or sweep, a non-null OutHit picks single over multi, and bByObjects
    // picks the object mask over the channel, giving eight possible queries.
    if (Trace.Shape.IsLine()) {
        if (OutHit) {
            bResult = Trace.bByObjects ? World->LineTraceSingleForObjects(*OutHit, Start, End, Params, Objects)
                                       : World->LineTraceSingle(*OutHit, Start, End, Trace.Channel, Params, Responses);
        } else {
            bResult = Trace.bByObjects ? World->LineTraceMultiForObjects(*OutHits, Start, End, Params, Objects)
                                       : World->LineTraceMulti(*OutHits, Start, End, Trace.Channel, Params, Responses);
        }
    } else if (OutHit) {
        // Sweeps take Trace.Rotation and Trace.Shape, which the line queries do without.
        bResult = Trace.bByObjects ? World->SweepSingleForObjects(*OutHit, Start, End, Trace.Rotation, Objects, Trace.Shape, Params)
                                   : World->SweepSingle(*OutHit, Start, End, Trace.Rotation, Trace.Channel, Trace.Shape, Params, Responses);
    } else {
        bResult = Trace.bByObjects ? World->SweepMultiForObjects(*OutHits, Start, End, Trace.Rotation, Objects, Trace.Shape, Params)
                                   : World->SweepMulti(*OutHits, Start, End, Trace.Rotation, Trace.Channel, Trace.Shape, Params, Responses);
    }
    // Drawing follows every query that reached the world, hit or not, and reads the same outputs
    // the caller receives.
    DrawTrace(World, Trace, DrawType, Start, End, bResult, OutHit, OutHits);
    return bResult;
}

FScriptTrace ChannelTrace(const TCHAR* Tag, const FTraceShape& Shape, ECollisionChannel Channel, const FQuat& Rotation = FQuat::Identity) {
    // Aggregate initialization fills Tag, Shape and Rotation in declaration order; bByObjects
    // stays false, so RunTrace takes the channel path.
    FScriptTrace Trace{Tag, Shape, Rotation};
    Trace.Channel = Channel;
    return Trace;
}

FScriptTrace TraceTypeTrace(const TCHAR* Tag, const FTraceShape& Shape, ETraceTypeQuery TraceType, const FQuat& Rotation = FQuat::Identity) {
    // The collision profile maps the trace type's index to a channel; true selects trace types
    // here, where MaskOfObjectTypes passes false for object types.
    return ChannelTrace(Tag, Shape, UCollisionProfile::Get()->ConvertToCollisionChannel(true, int32(TraceType)), Rotation);
}

// Only channels that are object types count: a trace channel in the list admits nothing.
uint32 MaskOfChannels(const UDeroreSystemLibrary::FChannels& Channels) {
    uint32 Mask = 0;
    // Each channel sets the bit at its value, with % 32 keeping the shift below the width of
    // uint32: channel 3 sets 0x8, and a channel listed twice sets the same bit again.
    for (ECollisionChannel Channel : Channels) Mask |= 1u << (uint32(Channel) % 32u);
    // Intersecting with the all-object-types mask drops the bits of channels that are not object
    // types. For a list holding one object type and one trace channel, only the object type's bit
    // survives; a list of trace channels alone gives 0.
    return Mask & FTraceObjectParams(EObjectTypeMaskPreset::AllTypes).ObjectTypesMask;
}

uint32 MaskOfObjectTypes(const UDeroreSystemLibrary::FObjectTypes& Types) {
    uint32 Mask = 0;
    // Each object type is first mapped to its channel by the collision profile and then set as a
    // bit the same way; unlike MaskOfChannels, the result is not intersected with any preset.
    for (EObjectTypeQuery Type : Types) Mask |= 1u << (uint32(UCollisionProfile::Get()->ConvertToCollisionChannel(false, int32(Type))) % 32u);
    return Mask;
}

FScriptTrace ObjectTrace(const TCHAR* Tag, const FTraceShape& Shape, uint32 Mask, const FQuat& Rotation = FQuat::Identity) {
    FScriptTrace Trace{Tag, Shape, Rotation};
    // bByObjects sends RunTrace to the object-mask queries, which never read Channel.
    Trace.bByObjects = true;
    Trace.ObjectMask = Mask;
    return Trace;
}

// Object-type and channel-list traces: an empty list queries nothing and leaves the outputs alone.
bool RunObjectTrace(UObject* Context, const FScriptTrace& Trace, const FVector& Start, const FVector& End, bool bTraceComplex,
                    const FActorList& Ignore, EDrawDebugTrace DrawType, bool bIgnoreSelf, FHitResult* OutHit, TArray<FHitResult>* OutHits) {
    // A zero mask also comes from a channel list holding only trace channels; then no query runs
    // and nothing is drawn.
    if (Trace.ObjectMask == 0) return false;
    return RunTrace(Context, Trace, Start, End, bTraceComplex, Ignore, DrawType, bIgnoreSelf, OutHit, OutHits);
}

// Default-constructed shape shared by every line variant; RunTrace relies on IsLine being true for
// it to choose line queries.
const FTraceShape LineShape;

} // namespace

// ---- By trace type ----

bool UDeroreSystemLibrary::LineTraceSingle_NEW(UObject* Context, const FVector Start, const FVector End, ETraceTypeQuery TraceChannel,
                                               bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit,
                                               bool bIgnoreSelf) {
    // Single variants pass OutHit and a null multi output; RunTrace chooses the single queries
    // because OutHit is non-null.
    return RunTrace(Context, TraceTypeTrace(u"LineTraceSingle", LineShape, TraceChannel), Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf,
                    &OutHit, nullptr);
}
bool UDeroreSystemLibrary::LineTraceMulti_NEW(UObject* Context, const FVector Start, const FVector End, ETraceTypeQuery TraceChannel,
                                              bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits,
                                              bool bIgnoreSelf) {
    // Multi variants pass OutHits only, so drawing splits at the last hit when that hit blocks.
    return RunTrace(Context, TraceTypeTrace(u"LineTraceMulti", LineShape, TraceChannel), Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf,
                    nullptr, &OutHits);
}
bool UDeroreSystemLibrary::SphereTraceSingle_NEW(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                 ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                 EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunTrace(Context, TraceTypeTrace(u"SphereTraceSingle", FTraceShape::MakeSphere(Radius), TraceChannel), Start, End, bTraceComplex,
                    Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::SphereTraceMulti_NEW(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunTrace(Context, TraceTypeTrace(u"SphereTraceMulti", FTraceShape::MakeSphere(Radius), TraceChannel), Start, End, bTraceComplex,
                    Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::CapsuleTraceSingle_NEW(UObject* Context, const FVector Start, const FVector End, float Radius, float HalfHeight,
                                                  ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                  EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    // Radius and HalfHeight go into one capsule shape that both the sweep and its drawing use.
    return RunTrace(Context, TraceTypeTrace(u"CapsuleTraceSingle", FTraceShape::MakeCapsule(Radius, HalfHeight), TraceChannel), Start, End,
                    bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::CapsuleTraceMulti_NEW(UObject* Context, const FVector Start, const FVector End, float Radius, float HalfHeight,
                                                 ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                 EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunTrace(Context, TraceTypeTrace(u"CapsuleTraceMulti", FTraceShape::MakeCapsule(Radius, HalfHeight), TraceChannel), Start, End,
                    bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::BoxTraceSingle(UObject* Context, const FVector Start, const FVector End, const FVector HalfSize,
                                          const FRotator Orientation, ETraceTypeQuery TraceChannel, bool bTraceComplex,
                                          const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    // The rotator is turned into a quaternion once, and that serves both the box sweep and the
    // drawn boxes and corner lines.
    return RunTrace(Context, TraceTypeTrace(u"BoxTraceSingle", FTraceShape::MakeBox(HalfSize), TraceChannel, Orientation.Quaternion()), Start,
                    End, bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::BoxTraceMulti(UObject* Context, const FVector Start, const FVector End, const FVector HalfSize,
                                         const FRotator Orientation, ETraceTypeQuery TraceChannel, bool bTraceComplex,
                                         const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunTrace(Context, TraceTypeTrace(u"BoxTraceMulti", FTraceShape::MakeBox(HalfSize), TraceChannel, Orientation.Quaternion()), Start,
                    End, bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}

// ---- By channel ----

bool UDeroreSystemLibrary::LineTraceSingle_DEPRECATED(UObject* Context, const FVector Start, const FVector End, ECollisionChannel TraceChannel,
                                                      bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw,
                                                      FHitResult& OutHit, bool bIgnoreSelf) {
    // Channel variants pass the channel straight through without the collision profile and reuse
    // the trace-type tags, so the tag does not tell the two apart.
    return RunTrace(Context, ChannelTrace(u"LineTraceSingle", LineShape, TraceChannel), Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf,
                    &OutHit, nullptr);
}
bool UDeroreSystemLibrary::LineTraceMulti_DEPRECATED(UObject* Context, const FVector Start, const FVector End, ECollisionChannel TraceChannel,
                                                     bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw,
                                                     TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunTrace(Context, ChannelTrace(u"LineTraceMulti", LineShape, TraceChannel), Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf,
                    nullptr, &OutHits);
}
bool UDeroreSystemLibrary::SphereTraceSingle_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                        ECollisionChannel TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                        EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunTrace(Context, ChannelTrace(u"SphereTraceSingle", FTraceShape::MakeSphere(Radius), TraceChannel), Start, End, bTraceComplex,
                    Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::SphereTraceMulti_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                       ECollisionChannel TraceChannel, bool bTraceComplex, const FActorList& Ignore,
                                                       EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunTrace(Context, ChannelTrace(u"SphereTraceMulti", FTraceShape::MakeSphere(Radius), TraceChannel), Start, End, bTraceComplex,
                    Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::CapsuleTraceSingle_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                         float HalfHeight, ECollisionChannel TraceChannel, bool bTraceComplex,
                                                         const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunTrace(Context, ChannelTrace(u"CapsuleTraceSingle", FTraceShape::MakeCapsule(Radius, HalfHeight), TraceChannel), Start, End,
                    bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::CapsuleTraceMulti_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                        float HalfHeight, ECollisionChannel TraceChannel, bool bTraceComplex,
                                                        const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits,
                                                        bool bIgnoreSelf) {
    return RunTrace(Context, ChannelTrace(u"CapsuleTraceMulti", FTraceShape::MakeCapsule(Radius, HalfHeight), TraceChannel), Start, End,
                    bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}

// ---- By object types ----

bool UDeroreSystemLibrary::LineTraceSingleForObjects(UObject* Context, const FVector Start, const FVector End, const FObjectTypes& Types,
                                                     bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit,
                                                     bool bIgnoreSelf) {
    // Object-type variants build their mask with MaskOfObjectTypes; an empty Types list yields 0
    // and makes RunObjectTrace return false.
    return RunObjectTrace(Context, ObjectTrace(u"LineTraceSingle", LineShape, MaskOfObjectTypes(Types)), Start, End, bTraceComplex, Ignore,
                          Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::LineTraceMultiForObjects(UObject* Context, const FVector Start, const FVector End, const FObjectTypes& Types,
                                                    bool bTraceComplex, const FActorList& Ignore, EDrawDebugTrace Draw,
                                                    TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"LineTraceMulti", LineShape, MaskOfObjectTypes(Types)), Start, End, bTraceComplex, Ignore,
                          Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::SphereTraceSingleForObjects(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                       const FObjectTypes& Types, bool bTraceComplex, const FActorList& Ignore,
                                                       EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"SphereTraceSingle", FTraceShape::MakeSphere(Radius), MaskOfObjectTypes(Types)), Start, End,
                          bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::SphereTraceMultiForObjects(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                      const FObjectTypes& Types, bool bTraceComplex, const FActorList& Ignore,
                                                      EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"SphereTraceMulti", FTraceShape::MakeSphere(Radius), MaskOfObjectTypes(Types)), Start, End,
                          bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::CapsuleTraceSingleForObjects(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                        float HalfHeight, const FObjectTypes& Types, bool bTraceComplex,
                                                        const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"CapsuleTraceSingle", FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfObjectTypes(Types)),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::CapsuleTraceMultiForObjects(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                       float HalfHeight, const FObjectTypes& Types, bool bTraceComplex,
                                                       const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits,
                                                       bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"CapsuleTraceMulti", FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfObjectTypes(Types)),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::BoxTraceSingleForObjects(UObject* Context, const FVector Start, const FVector End, const FVector HalfSize,
                                                    const FRotator Orientation, const FObjectTypes& Types, bool bTraceComplex,
                                                    const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunObjectTrace(Context,
                          ObjectTrace(u"BoxTraceSingle", FTraceShape::MakeBox(HalfSize), MaskOfObjectTypes(Types), Orientation.Quaternion()),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::BoxTraceMultiForObjects(UObject* Context, const FVector Start, const FVector End, const FVector HalfSize,
                                                   const FRotator Orientation, const FObjectTypes& Types, bool bTraceComplex,
                                                   const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits,
                                                   bool bIgnoreSelf) {
    return RunObjectTrace(Context,
                          ObjectTrace(u"BoxTraceMulti", FTraceShape::MakeBox(HalfSize), MaskOfObjectTypes(Types), Orientation.Quaternion()),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}

// ---- By channel list ----

bool UDeroreSystemLibrary::LineTraceSingleByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End,
                                                              const FChannels& Channels, bool bTraceComplex, const FActorList& Ignore,
                                                              EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    // Channel-list variants build their mask with MaskOfChannels, so only the listed channels that
    // are object types take part.
    return RunObjectTrace(Context, ObjectTrace(u"LineTraceSingle", LineShape, MaskOfChannels(Channels)), Start, End, bTraceComplex, Ignore,
                          Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::LineTraceMultiByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End,
                                                             const FChannels& Channels, bool bTraceComplex, const FActorList& Ignore,
                                                             EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"LineTraceMulti", LineShape, MaskOfChannels(Channels)), Start, End, bTraceComplex, Ignore,
                          Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::SphereTraceSingleByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                                const FChannels& Channels, bool bTraceComplex, const FActorList& Ignore,
                                                                EDrawDebugTrace Draw, FHitResult& OutHit, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"SphereTraceSingle", FTraceShape::MakeSphere(Radius), MaskOfChannels(Channels)), Start, End,
                          bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::SphereTraceMultiByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                               const FChannels& Channels, bool bTraceComplex, const FActorList& Ignore,
                                                               EDrawDebugTrace Draw, TArray<FHitResult>& OutHits, bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"SphereTraceMulti", FTraceShape::MakeSphere(Radius), MaskOfChannels(Channels)), Start, End,
                          bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}
bool UDeroreSystemLibrary::CapsuleTraceSingleByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                                 float HalfHeight, const FChannels& Channels, bool bTraceComplex,
                                                                 const FActorList& Ignore, EDrawDebugTrace Draw, FHitResult& OutHit,
                                                                 bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"CapsuleTraceSingle", FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfChannels(Channels)),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, &OutHit, nullptr);
}
bool UDeroreSystemLibrary::CapsuleTraceMultiByObject_DEPRECATED(UObject* Context, const FVector Start, const FVector End, float Radius,
                                                                float HalfHeight, const FChannels& Channels, bool bTraceComplex,
                                                                const FActorList& Ignore, EDrawDebugTrace Draw, TArray<FHitResult>& OutHits,
                                                                bool bIgnoreSelf) {
    return RunObjectTrace(Context, ObjectTrace(u"CapsuleTraceMulti", FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfChannels(Channels)),
                          Start, End, bTraceComplex, Ignore, Draw, bIgnoreSelf, nullptr, &OutHits);
}

// ---- Overlaps ----

namespace {

using FComponentList = UDeroreSystemLibrary::FComponentList;

// The collision profile's object-type masks as they stand: trace channels are never object types.
uint32 MaskOfFilter(EOverlapFilterOption Filter) {
    // Any filter value other than the two named ones falls through to all object types.
    switch (Filter) {
    case OverlapFilter_DynamicOnly: return FTraceObjectParams(EObjectTypeMaskPreset::DynamicTypes).ObjectTypesMask;
    case OverlapFilter_StaticOnly: return FTraceObjectParams(EObjectTypeMaskPreset::StaticTypes).ObjectTypesMask;
    default: return FTraceObjectParams(EObjectTypeMaskPreset::AllTypes).ObjectTypesMask;
    }
}

// Appends the live components that pass the class filter; duplicates the world reports stay.
bool CollectOverlaps(const TArray<FOverlapResult>& Overlaps, UClass* ComponentClassFilter, FComponentList& OutComponents) {
    for (const FOverlapResult& Overlap : Overlaps) {
        UPrimitiveComponent* Component = Overlap.GetComponent();
        // Results with no component, or with one pending kill, are dropped before the class test.
        if (!Component || Component->IsPendingKill()) continue;
        // A null class filter admits every remaining component.
        if (!ComponentClassFilter || Component->IsA(ComponentClassFilter)) OutComponents.Add(Component);
    }
    // The count includes anything OutComponents held before; both callers empty it first, so here
    // true means at least one component passed.
    return OutComponents.Num() > 0;
}

bool ShapeOverlap(UObject* Context, const TCHAR* Tag, const FVector& Position, const FTraceShape& Shape, uint32 Mask, UClass* ClassFilter,
                  const FActorList& Ignore, FComponentList& OutComponents) {
    // Emptied before the world lookup, so even a false return for a missing world leaves the
    // output empty, unlike the traces, which leave theirs as passed.
    OutComponents.Empty();
    // Overlaps always query simple collision; no complex flag is exposed to scripts.
    FTraceQueryParams Params(FName(Tag), false);
    Params.bQueryAsyncScene = true;
    // Only the given actors are ignored; overlaps have no self-ignore option.
    Params.IgnoreActorsComponents(Ignore);
    UWorld* World = UDeroreSystemLibrary::WorldOfContext(Context);
    if (!World) return false;
    TArray<FOverlapResult> Overlaps;
    // The shape is always placed with identity rotation, so a box overlap is axis-aligned. A zero
    // mask is not screened out here as it is for traces; the query runs with it.
    World->OverlapMulti(Overlaps, Position, FQuat::Identity, FTraceObjectParams(Mask), Shape, Params);
    return CollectOverlaps(Overlaps, ClassFilter, OutComponents);
}

bool ComponentOverlap(UPrimitiveComponent* Component, const FTransform& Transform, uint32 Mask, UClass* ClassFilter, const FActorList& Ignore,
                      FComponentList& OutComponents) {
    // Cleared up front like ShapeOverlap, so any false return leaves the output empty.
    OutComponents.Empty();
    FTraceQueryParams Params(FName(u"ComponentOverlapComponents"), false);
    Params.IgnoreActorsComponents(Ignore);
    // A null component gives no world, so the call returns false with an emptied output.
    UWorld* World = Component ? Component->GetWorld() : nullptr;
    if (!World) return false;
    TArray<FOverlapResult> Overlaps;
    // The component's own shape is placed at the transform's translation and rotation; the
    // transform's scale is not passed.
    World->ComponentOverlapMultiOwnChannel(Overlaps, Component, Transform.GetTranslation(), Transform.GetRotation(), Params,
                                           FTraceObjectParams(Mask));
    return CollectOverlaps(Overlaps, ClassFilter, OutComponents);
}

bool ActorsOf(bool bFound, const FComponentList& Components, UClass* ActorClassFilter, FActorList& OutActors) {
    (void)bFound;
    // The actor list is rebuilt from Components whatever the component query returned, and the
    // result is whether any actor came through the filter.
    UDeroreSystemLibrary::GetActorListFromComponentList(Components, ActorClassFilter, OutActors);
    return OutActors.Num() > 0;
}

} // namespace

bool UDeroreSystemLibrary::BoxOverlapComponents_NEW(UObject* Context, const FVector BoxPos, FVector Extent, const FObjectTypes& Types,
                                                    UClass* ClassFilter, const FActorList& Ignore, FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"BoxOverlapComponents", BoxPos, FTraceShape::MakeBox(Extent), MaskOfObjectTypes(Types), ClassFilter, Ignore,
                        OutComponents);
}
bool UDeroreSystemLibrary::SphereOverlapComponents_NEW(UObject* Context, const FVector SpherePos, float SphereRadius, const FObjectTypes& Types,
                                                       UClass* ClassFilter, const FActorList& Ignore, FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"SphereOverlapComponents", SpherePos, FTraceShape::MakeSphere(SphereRadius), MaskOfObjectTypes(Types),
                        ClassFilter, Ignore, OutComponents);
}
bool UDeroreSystemLibrary::CapsuleOverlapComponents_NEW(UObject* Context, const FVector CapsulePos, float Radius, float HalfHeight,
                                                        const FObjectTypes& Types, UClass* ClassFilter, const FActorList& Ignore,
                                                        FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"CapsuleOverlapComponents", CapsulePos, FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfObjectTypes(Types),
                        ClassFilter, Ignore, OutComponents);
}
bool UDeroreSystemLibrary::ComponentOverlapComponents_NEW(UPrimitiveComponent* Component, const FTransform& Transform, const FObjectTypes& Types,
                                                          UClass* ClassFilter, const FActorList& Ignore, FComponentList& OutComponents) {
    // The component variants take no world context: the world comes from the component itself.
    return ComponentOverlap(Component, Transform, MaskOfObjectTypes(Types), ClassFilter, Ignore, OutComponents);
}
bool UDeroreSystemLibrary::BoxOverlapComponents_DEPRECATED(UObject* Context, const FVector BoxPos, FVector Extent, EOverlapFilterOption Filter,
                                                           UClass* ClassFilter, const FActorList& Ignore, FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"BoxOverlapComponents", BoxPos, FTraceShape::MakeBox(Extent), MaskOfFilter(Filter), ClassFilter, Ignore,
                        OutComponents);
}
bool UDeroreSystemLibrary::SphereOverlapComponents_DEPRECATED(UObject* Context, const FVector SpherePos, float SphereRadius,
                                                              EOverlapFilterOption Filter, UClass* ClassFilter, const FActorList& Ignore,
                                                              FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"SphereOverlapComponents", SpherePos, FTraceShape::MakeSphere(SphereRadius), MaskOfFilter(Filter),
                        ClassFilter, Ignore, OutComponents);
}
bool UDeroreSystemLibrary::CapsuleOverlapComponents_DEPRECATED(UObject* Context, const FVector CapsulePos, float Radius, float HalfHeight,
                                                               EOverlapFilterOption Filter, UClass* ClassFilter, const FActorList& Ignore,
                                                               FComponentList& OutComponents) {
    return ShapeOverlap(Context, u"CapsuleOverlapComponents", CapsulePos, FTraceShape::MakeCapsule(Radius, HalfHeight), MaskOfFilter(Filter),
                        ClassFilter, Ignore, OutComponents);
}
bool UDeroreSystemLibrary::ComponentOverlapComponents_DEPRECATED(UPrimitiveComponent* Component, const FTransform& Transform,
                                                                 EOverlapFilterOption Filter, UClass* ClassFilter, const FActorList& Ignore,
                                                                 FComponentList& OutComponents) {
    return ComponentOverlap(Component, Transform, MaskOfFilter(Filter), ClassFilter, Ignore, OutComponents);
}

bool UDeroreSystemLibrary::BoxOverlapActors_NEW(UObject* Context, const FVector BoxPos, FVector BoxExtent, const FObjectTypes& Types,
                                                UClass* ActorClassFilter, const FActorList& Ignore, FActorList& OutActors) {
    FComponentList Components;
    // The component query gets a null class filter so every live component reaches ActorsOf, where
    // ActorClassFilter is applied to the owning actors instead.
    return ActorsOf(BoxOverlapComponents_NEW(Context, BoxPos, BoxExtent, Types, nullptr, Ignore, Components), Components, ActorClassFilter,
                    OutActors);
}
bool UDeroreSystemLibrary::SphereOverlapActors_NEW(UObject* Context, const FVector SpherePos, float SphereRadius, const FObjectTypes& Types,
                                                   UClass* ActorClassFilter, const FActorList& Ignore, FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(SphereOverlapComponents_NEW(Context, SpherePos, SphereRadius, Types, nullptr, Ignore, Components), Components,
                    ActorClassFilter, OutActors);
}
bool UDeroreSystemLibrary::CapsuleOverlapActors_NEW(UObject* Context, const FVector CapsulePos, float Radius, float HalfHeight,
                                                    const FObjectTypes& Types, UClass* ActorClassFilter, const FActorList& Ignore,
                                                    FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(CapsuleOverlapComponents_NEW(Context, CapsulePos, Radius, HalfHeight, Types, nullptr, Ignore, Components), Components,
                    ActorClassFilter, OutActors);
}
bool UDeroreSystemLibrary::ComponentOverlapActors_NEW(UPrimitiveComponent* Component, const FTransform& Transform, const FObjectTypes& Types,
                                                      UClass* ActorClassFilter, const FActorList& Ignore, FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(ComponentOverlapComponents_NEW(Component, Transform, Types, nullptr, Ignore, Components), Components, ActorClassFilter,
                    OutActors);
}
// The deprecated actor overlaps differ only in taking EOverlapFilterOption, which MaskOfFilter
// turns into a preset object mask.
bool UDeroreSystemLibrary::BoxOverlapActors_DEPRECATED(UObject* Context, const FVector BoxPos, FVector BoxExtent, EOverlapFilterOption Filter,
                                                       UClass* ActorClassFilter, const FActorList& Ignore, FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(BoxOverlapComponents_DEPRECATED(Context, BoxPos, BoxExtent, Filter, nullptr, Ignore, Components), Components,
                    ActorClassFilter, OutActors);
}
bool UDeroreSystemLibrary::SphereOverlapActors_DEPRECATED(UObject* Context, const FVector SpherePos, float SphereRadius,
                                                          EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& Ignore,
                                                          FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(SphereOverlapComponents_DEPRECATED(Context, SpherePos, SphereRadius, Filter, nullptr, Ignore, Components), Components,
                    ActorClassFilter, OutActors);
}
bool UDeroreSystemLibrary::CapsuleOverlapActors_DEPRECATED(UObject* Context, const FVector CapsulePos, float Radius, float HalfHeight,
                                                           EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& Ignore,
                                                           FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(CapsuleOverlapComponents_DEPRECATED(Context, CapsulePos, Radius, HalfHeight, Filter, nullptr, Ignore, Components),
                    Components, ActorClassFilter, OutActors);
}
bool UDeroreSystemLibrary::ComponentOverlapActors_DEPRECATED(UPrimitiveComponent* Component, const FTransform& Transform,
                                                             EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& Ignore,
                                                             FActorList& OutActors) {
    FComponentList Components;
    return ActorsOf(ComponentOverlapComponents_DEPRECATED(Component, Transform, Filter, nullptr, Ignore, Components), Components,
                    ActorClassFilter, OutActors);
}

void UDeroreSystemLibrary::GetActorListFromComponentList(const FComponentList& ComponentList, UClass* ActorClassFilter, FActorList& OutActorList) {
    // Emptied first, so the output holds only actors drawn from this component list.
    OutActorList.Empty();
    for (UPrimitiveComponent* Component : ComponentList) {
        AActor* Owner = Component ? Component->GetOwner() : nullptr;
        // Null components, components without an owner and owners failing the class filter are
        // skipped; a null filter admits every owner.
        if (!Owner || (ActorClassFilter && !Owner->IsA(ActorClassFilter))) continue;
        // Contains keeps each actor once in first-seen order, at the cost of a linear search per
        // component: components owned by A, B, A give the list A, B.
        if (!OutActorList.Contains(Owner)) OutActorList.Add(Owner);
    }
}

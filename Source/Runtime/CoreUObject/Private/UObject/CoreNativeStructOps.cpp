// The native operations of the object system's core structs. Each table is TNativeStructOps of
// the Core type itself, so sizes, alignments, construction, network forms, serialisers and text
// forms come from that type; the traits below only switch its capabilities on. The static
// asserts hold each type to the layout its reflected struct declares, so a change to a Core
// type that would move a reflected member fails to build instead of corrupting values.
#include "Math/Box.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Math/OrientedBox.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/RandomStream.h"
#include "Math/Rotator.h"
#include "Math/Sphere.h"
#include "Math/Transform.h"
#include "Math/TwoVectors.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeStructOps.h"

#include <cstddef>

namespace CoreNativeStructOps {

// Capability sets shared by several core structs.
struct FZeroValue : TStructOpsTypeTraitsBase {
    enum { WithNoInitConstructor = true, WithZeroConstructor = true, WithCopy = false };
};
struct FPlainZeroValue : TStructOpsTypeTraitsBase {
    enum { WithNoInitConstructor = true, WithZeroConstructor = true, WithIsPlainOldData = true };
};
struct FPlainZeroNetValue : TStructOpsTypeTraitsBase {
    enum { WithNoInitConstructor = true, WithZeroConstructor = true, WithIsPlainOldData = true, WithNetSerializer = true };
};
struct FZeroValueWithoutHint : TStructOpsTypeTraitsBase {
    enum { WithZeroConstructor = true, WithCopy = false };
};
// Tick-count types: their own eight-byte serialiser, copy, equality and text form.
struct FTickValue : TStructOpsTypeTraitsBase {
    enum {
        WithZeroConstructor = true,
        WithSerializer = true,
        WithIdenticalViaEquality = true,
        WithExportTextItem = true,
    };
};

} // namespace CoreNativeStructOps

template <> struct TStructOpsTypeTraits<FVector> : CoreNativeStructOps::FPlainZeroNetValue {};
template <> struct TStructOpsTypeTraits<FVector2D> : CoreNativeStructOps::FPlainZeroNetValue {};
template <> struct TStructOpsTypeTraits<FPlane> : CoreNativeStructOps::FPlainZeroNetValue {};
template <> struct TStructOpsTypeTraits<FRotator> : CoreNativeStructOps::FPlainZeroNetValue {};
template <> struct TStructOpsTypeTraits<FQuat> : TStructOpsTypeTraitsBase {
    enum { WithNoInitConstructor = true, WithIsPlainOldData = true, WithNetSerializer = true };
    // The reflected default is the identity rotation; a default-constructed FQuat is all zeros.
    static FQuat DefaultValue() { return FQuat(0.0f, 0.0f, 0.0f, 1.0f); }
};
template <> struct TStructOpsTypeTraits<FTransform> : TStructOpsTypeTraitsBase {
    enum { WithIsPlainOldData = true };
};
template <> struct TStructOpsTypeTraits<FMatrix> : CoreNativeStructOps::FPlainZeroValue {};
template <> struct TStructOpsTypeTraits<FBox> : CoreNativeStructOps::FPlainZeroValue {};
template <> struct TStructOpsTypeTraits<FLinearColor> : CoreNativeStructOps::FPlainZeroValue {};
template <> struct TStructOpsTypeTraits<FColor> : CoreNativeStructOps::FPlainZeroValue {};
template <> struct TStructOpsTypeTraits<FVector4> : CoreNativeStructOps::FZeroValue {};
template <> struct TStructOpsTypeTraits<FBoxSphereBounds> : CoreNativeStructOps::FZeroValue {};
template <> struct TStructOpsTypeTraits<FSphere> : CoreNativeStructOps::FZeroValue {};
template <> struct TStructOpsTypeTraits<FIntPoint> : CoreNativeStructOps::FZeroValue {};
template <> struct TStructOpsTypeTraits<FRandomStream> : CoreNativeStructOps::FZeroValue {};
template <> struct TStructOpsTypeTraits<FIntRect> : CoreNativeStructOps::FZeroValueWithoutHint {};
template <> struct TStructOpsTypeTraits<FTwoVectors> : CoreNativeStructOps::FZeroValueWithoutHint {};
template <> struct TStructOpsTypeTraits<FOrientedBox> : TStructOpsTypeTraitsBase {
    enum { WithCopy = false };
};
template <> struct TStructOpsTypeTraits<FGuid> : TStructOpsTypeTraitsBase {
    enum { WithZeroConstructor = true, WithCopy = false, WithExportTextItem = true, WithImportTextItem = true };
};
template <> struct TStructOpsTypeTraits<FDateTime> : CoreNativeStructOps::FTickValue {
    enum { WithImportTextItem = true };
};
template <> struct TStructOpsTypeTraits<FTimespan> : CoreNativeStructOps::FTickValue {};

// The layouts the reflected core structs declare.
template <typename T, size_t Size, size_t Alignment>
constexpr bool HasReflectedLayout = sizeof(T) == Size && alignof(T) == Alignment;
static_assert(HasReflectedLayout<FVector, 12, 4> && HasReflectedLayout<FVector2D, 8, 4>);
static_assert(HasReflectedLayout<FVector4, 16, 16> && HasReflectedLayout<FPlane, 16, 16>);
static_assert(HasReflectedLayout<FRotator, 12, 4> && HasReflectedLayout<FQuat, 16, 16>);
static_assert(HasReflectedLayout<FTransform, 48, 16> && HasReflectedLayout<FMatrix, 64, 16>);
static_assert(HasReflectedLayout<FBox, 28, 4> && offsetof(FBox, IsValid) == 24);
static_assert(HasReflectedLayout<FBoxSphereBounds, 28, 4> && HasReflectedLayout<FSphere, 16, 4>);
static_assert(HasReflectedLayout<FOrientedBox, 60, 4> && offsetof(FOrientedBox, ExtentX) == 48);
static_assert(HasReflectedLayout<FIntPoint, 8, 4> && HasReflectedLayout<FIntRect, 16, 4>);
static_assert(HasReflectedLayout<FRandomStream, 8, 4> && offsetof(FRandomStream, Seed) == 4);
static_assert(HasReflectedLayout<FTwoVectors, 24, 4>);
static_assert(HasReflectedLayout<FLinearColor, 16, 4> && HasReflectedLayout<FColor, 4, 4> && offsetof(FColor, A) == 3);
static_assert(HasReflectedLayout<FGuid, 16, 4> && HasReflectedLayout<FDateTime, 8, 8> && HasReflectedLayout<FTimespan, 8, 8>);

namespace CoreNativeStructOps {

struct FCoreStructRow {
    const TCHAR* Name;
    FNativeStructOps* (*Make)();
};

template <typename T>
FNativeStructOps* Make() {
    return new TNativeStructOps<T>();
}

// One row per core struct: its reflected name and its Core type. The registry owns and may
// replace each object, so types with identical answers still get one object each.
const FCoreStructRow CoreStructs[] = {
    {u"Vector", &Make<FVector>},
    {u"Vector2D", &Make<FVector2D>},
    {u"Vector4", &Make<FVector4>},
    {u"Plane", &Make<FPlane>},
    {u"Rotator", &Make<FRotator>},
    {u"Quat", &Make<FQuat>},
    {u"Transform", &Make<FTransform>},
    {u"Matrix", &Make<FMatrix>},
    {u"Box", &Make<FBox>},
    {u"BoxSphereBounds", &Make<FBoxSphereBounds>},
    {u"OrientedBox", &Make<FOrientedBox>},
    {u"Sphere", &Make<FSphere>},
    {u"IntPoint", &Make<FIntPoint>},
    {u"RandomStream", &Make<FRandomStream>},
    {u"IntRect", &Make<FIntRect>},
    {u"TwoVectors", &Make<FTwoVectors>},
    {u"LinearColor", &Make<FLinearColor>},
    {u"Color", &Make<FColor>},
    {u"Guid", &Make<FGuid>},
    {u"DateTime", &Make<FDateTime>},
    {u"Timespan", &Make<FTimespan>},
};

} // namespace CoreNativeStructOps

void RegisterCoreNativeStructOps() {
    // Once per process: registering again would destroy operations that built structs hold.
    static bool bRegistered = false;
    if (bRegistered) return;
    bRegistered = true;
    for (const CoreNativeStructOps::FCoreStructRow& Row : CoreNativeStructOps::CoreStructs) {
        DeferNativeStructOps(FName(Row.Name), Row.Make());
    }
}

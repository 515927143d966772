// The object system's own reflected types, as its registration code passes them: tables of the
// structs and their members, the enumerations' names, and the builders that make the objects.
#include "UObject/CoreUObjectReflection.h"

#include "Math/Box.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/FloatRange.h"
#include "Math/IntPoint.h"
#include "Math/InterpCurvePoint.h"
#include "Math/Matrix.h"
#include "Math/OrientedBox.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/RandomStream.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/TwoVectors.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Misc/Guid.h"
#include "Misc/StringAssetReference.h"
#include "UObject/ArrayProperty.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Enum.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectHash.h"

namespace CoreUObjectReflection {

// Outer of every enum and struct built here, and the package that the deferred enum registrations
// name.
constexpr const TCHAR* GPackageName = u"/Script/CoreUObject";
// Used for every struct object and for the ExecuteUbergraph function built here.
constexpr EObjectFlags GTypeObjectFlags = EObjectFlags(0x45); // public, native, transient

// ---- Enumerations ----
// Forms 1 and 2 list short names (the builder makes "EAxis::X" and the "_MAX" entry); form 0
// lists the stored names, count entry included.

#define FW_CORE_ENUM(EnumName, Form, ...)                                                      \
    UEnum* Build_##EnumName() {                                                               \
        BuildCoreUObjectPackage();                                                            \
        static UEnum* Cache = nullptr;                                                        \
        return BuildNativeEnum(Cache, GPackageName, TEXT(#EnumName), Form, {__VA_ARGS__});    \
    }

// Each builder first calls BuildCoreUObjectPackage, which builds all the structs, and then passes
// its own static cache to BuildNativeEnum. When a struct member asks for EInterpCurveMode while
// the package is being built, that call finds the package cache already set and does not re-enter
// the struct build. EInterpCurveMode and EPixelFormat use form 0, so their lists end with their
// own "_MAX" name.
FW_CORE_ENUM(EAxis, 1, u"None", u"X", u"Y", u"Z")
FW_CORE_ENUM(EInterpCurveMode, 0, u"CIM_Linear", u"CIM_CurveAuto", u"CIM_Constant", u"CIM_CurveUser", u"CIM_CurveBreak",
             u"CIM_CurveAutoClamped", u"CIM_MAX")
FW_CORE_ENUM(ELogTimes, 1, u"None", u"UTC", u"SinceGStartTime")
FW_CORE_ENUM(EMouseCursor, 1, u"None", u"Default", u"TextEditBeam", u"ResizeLeftRight", u"ResizeUpDown", u"ResizeSouthEast",
             u"ResizeSouthWest", u"CardinalCross", u"Crosshairs", u"Hand", u"GrabHand", u"GrabHandClosed", u"SlashedCircle",
             u"EyeDropper")
FW_CORE_ENUM(EPixelFormat, 0, u"PF_Unknown", u"PF_A32B32G32R32F", u"PF_B8G8R8A8", u"PF_G8", u"PF_G16", u"PF_DXT1", u"PF_DXT3",
             u"PF_DXT5", u"PF_UYVY", u"PF_FloatRGB", u"PF_FloatRGBA", u"PF_DepthStencil", u"PF_ShadowDepth", u"PF_R32_FLOAT",
             u"PF_G16R16", u"PF_G16R16F", u"PF_G16R16F_FILTER", u"PF_G32R32F", u"PF_A2B10G10R10", u"PF_A16B16G16R16", u"PF_D24",
             u"PF_R16F", u"PF_R16F_FILTER", u"PF_BC5", u"PF_V8U8", u"PF_A1", u"PF_FloatR11G11B10", u"PF_A8", u"PF_R32_UINT",
             u"PF_R32_SINT", u"PF_PVRTC2", u"PF_PVRTC4", u"PF_R16_UINT", u"PF_R16_SINT", u"PF_R16G16B16A16_UINT",
             u"PF_R16G16B16A16_SINT", u"PF_R5G6B5_UNORM", u"PF_R8G8B8A8", u"PF_A8R8G8B8", u"PF_BC4", u"PF_R8G8", u"PF_ATC_RGB",
             u"PF_ATC_RGBA_E", u"PF_ATC_RGBA_I", u"PF_X24_G8", u"PF_ETC1", u"PF_ETC2_RGB", u"PF_ETC2_RGBA",
             u"PF_R32G32B32A32_UINT", u"PF_R16G16_UINT", u"PF_ASTC_4x4", u"PF_ASTC_6x6", u"PF_ASTC_8x8", u"PF_ASTC_10x10",
             u"PF_ASTC_12x12", u"PF_BC6H", u"PF_BC7", u"PF_MAX")
FW_CORE_ENUM(ERangeBoundTypes, 1, u"Exclusive", u"Inclusive", u"Open")
FW_CORE_ENUM(ESearchCase, 1, u"CaseSensitive", u"IgnoreCase")
FW_CORE_ENUM(ESearchDir, 1, u"FromStart", u"FromEnd")
FW_CORE_ENUM(EUnit, 2, u"Micrometers", u"Millimeters", u"Centimeters", u"Meters", u"Kilometers", u"Inches", u"Feet", u"Yards",
             u"Miles", u"Lightyears", u"Degrees", u"Radians", u"MetersPerSecond", u"KilometersPerHour", u"MilesPerHour",
             u"Celsius", u"Farenheit", u"Kelvin", u"Micrograms", u"Milligrams", u"Grams", u"Kilograms", u"MetricTons",
             u"Ounces", u"Pounds", u"Stones", u"Newtons", u"PoundsForce", u"KilogramsForce", u"Hertz", u"Kilohertz",
             u"Megahertz", u"Gigahertz", u"RevolutionsPerMinute", u"Bytes", u"Kilobytes", u"Megabytes", u"Gigabytes",
             u"Terabytes", u"Lumens", u"Milliseconds", u"Seconds", u"Minutes", u"Hours", u"Days", u"Months", u"Years",
             u"Unspecified")

#undef FW_CORE_ENUM

// ---- Structs ----

enum class EMemberKind : uint8 { Float, Int, Byte, Str, Struct, StructArray };

// Property flag sets of the members, as the registration code passes them.
constexpr uint64 FlagsA = 0x8001041000205ull;
// Used by the interp curve points' scalar and byte members; FlagsA above is used by the plain
// number members of the math structs.
constexpr uint64 FlagsB = 0x8001040000205ull;
// Used only by the four Guid members.
constexpr uint64 FlagsC = 0x8001041000201ull;
// Used by the range bounds and the interval members.
constexpr uint64 FlagsD = 0x8001040000201ull;
// Used only by Box::IsValid and RandomStream::Seed.
constexpr uint64 FlagsE = 0x8001040000200ull;
// Used by the struct-typed members of the math structs, such as the Vector members of Box and the
// Plane rows of Matrix.
constexpr uint64 FlagsF = 0x1000005ull;
// Used by the struct-typed OutVal and tangent members of the interp curve points.
constexpr uint64 FlagsG = 0x5ull;
// Used by the two bounds of FloatRange and Int32Range.
constexpr uint64 FlagsH = 0x1ull;
// Used by the Points array of each interp curve.
constexpr uint64 FlagsI = 0x205ull;
constexpr uint64 FlagsJ = 0x0ull; // the element property of an array member
// Used only by StringAssetReference::AssetLongPathname.
constexpr uint64 FlagsK = 0x8000000000205ull;

// One reflected struct: Size, Alignment and StructFlags are copied unchanged onto the
// UScriptStruct. Super names another row, which FindStructIndex resolves, and null means no super.
struct FStructDesc {
    const TCHAR* Name;
    int32 Size;
    int32 Alignment;
    uint32 StructFlags;
    const TCHAR* Super;
};

// In build order: a struct's super and member structs come before it.
const FStructDesc GStructs[] = {
    {u"Guid", 16, 4, 0x38, nullptr},
    {u"Vector", 12, 4, 0x38, nullptr},
    {u"Vector4", 16, 16, 0x38, nullptr},
    {u"Vector2D", 8, 4, 0x38, nullptr},
    {u"TwoVectors", 24, 4, 0x38, nullptr},
    {u"Plane", 16, 16, 0x38, u"Vector"},
    {u"Rotator", 12, 4, 0x38, nullptr},
    {u"Quat", 16, 16, 0x38, nullptr},
    {u"PackedNormal", 4, 1, 0x38, nullptr},
    {u"IntPoint", 8, 4, 0x38, nullptr},
    {u"IntVector", 12, 4, 0x38, nullptr},
    {u"Color", 4, 4, 0x38, nullptr},
    {u"LinearColor", 16, 4, 0x38, nullptr},
    {u"Box", 28, 4, 0x38, nullptr},
    {u"BoxSphereBounds", 28, 4, 0x8, nullptr},
    {u"OrientedBox", 60, 4, 0x38, nullptr},
    {u"Matrix", 64, 16, 0x38, nullptr},
    {u"InterpCurvePointFloat", 20, 4, 0x8, nullptr},
    {u"InterpCurveFloat", 16, 8, 0x8, nullptr},
    {u"InterpCurvePointVector2D", 32, 4, 0x8, nullptr},
    {u"InterpCurveVector2D", 16, 8, 0x8, nullptr},
    {u"InterpCurvePointVector", 44, 4, 0x8, nullptr},
    {u"InterpCurveVector", 16, 8, 0x8, nullptr},
    {u"InterpCurvePointTwoVectors", 80, 4, 0x8, nullptr},
    {u"InterpCurveTwoVectors", 16, 8, 0x8, nullptr},
    {u"InterpCurvePointLinearColor", 56, 4, 0x8, nullptr},
    {u"InterpCurveLinearColor", 16, 8, 0x8, nullptr},
    {u"Transform", 48, 16, 0x8, nullptr},
    {u"RandomStream", 8, 4, 0x8, nullptr},
    {u"DateTime", 8, 8, 0x38, nullptr},
    {u"Timespan", 8, 8, 0x38, nullptr},
    {u"StringAssetReference", 16, 8, 0x8, nullptr},
    {u"StringClassReference", 16, 8, 0x8, u"StringAssetReference"},
    {u"FallbackStruct", 1, 1, 0x8, nullptr},
    {u"FloatRangeBound", 8, 4, 0x8, nullptr},
    {u"FloatRange", 16, 4, 0x8, nullptr},
    {u"Int32RangeBound", 8, 4, 0x8, nullptr},
    {u"Int32Range", 16, 4, 0x8, nullptr},
    {u"FloatInterval", 8, 4, 0x8, nullptr},
    {u"Int32Interval", 8, 4, 0x8, nullptr},
};
// Sizes GStructCache, so the cache always has one slot per row.
constexpr int32 GNumStructs = int32(sizeof(GStructs) / sizeof(GStructs[0]));
// Adding or removing a row must also update this count, or the build fails.
static_assert(GNumStructs == 40, "the object system describes forty structs");

// One reflected property. Owner is matched by string against FStructDesc::Name, and Offset is the
// byte offset inside the owner's storage.
struct FMemberDesc {
    const TCHAR* Owner;
    const TCHAR* Name;
    EMemberKind Kind;
    int32 Offset;
    uint64 Flags;
    // The struct of a struct or array member; the enumeration of a byte member (or null).
    const TCHAR* Type;
};

// Layouts of the reflected structs that have no C++ type of their own in the modules below.
struct FPackedNormalLayout {
    // Four bytes at offsets 0 to 3, matching the 4-byte, 1-aligned PackedNormal row.
    uint8 X, Y, Z, W;
};
struct FIntVectorLayout {
    // Three int32 at offsets 0, 4 and 8, matching the 12-byte IntVector row.
    int32 X, Y, Z;
};
struct FInterpCurveLayout {
    // Only the offset of Points is taken from this type, so the element type of the TArray does
    // not affect the reflected curves.
    TArray<uint8> Points;
};
struct FInt32RangeBoundLayout {
    // Type sits at offset 0 and int32 alignment puts Value at 4 after three padding bytes, giving
    // the 8-byte, 4-aligned Int32RangeBound row.
    uint8 Type;
    int32 Value;
};
struct FInt32RangeLayout {
    // Two 8-byte bounds at offsets 0 and 8 make the 16-byte Int32Range.
    FInt32RangeBoundLayout LowerBound, UpperBound;
};
struct FFloatIntervalLayout {
    // Min at 0 and Max at 4 give the 8-byte FloatInterval row.
    float Min, Max;
};
struct FInt32IntervalLayout {
    // Laid out like FFloatIntervalLayout, with int32 in place of float.
    int32 Min, Max;
};

// The byte offset of Member in TOwner, taken from the C++ type so that it cannot drift. (A member
// pointer rather than offsetof: some owners, such as FPlane, are not standard-layout.) The
// storage is never constructed or read; only addresses inside it are formed.
template <typename TOwner, typename TMember>
int32 MemberOffset(TMember TOwner::*Member) {
    // One buffer per instantiation, aligned like TOwner, so the member addresses formed in it have
    // the same offsets as in a real object.
    alignas(TOwner) static unsigned char Storage[sizeof(TOwner)];
    const TOwner* Owner = reinterpret_cast<const TOwner*>(Storage);
    // The member's address minus the buffer's start is its offset; for FBox::IsValid this gives
    // 24, the value the layout asserts require.
    return int32(reinterpret_cast<const unsigned char*>(&(Owner->*Member)) - Storage);
}

// The reflected matrix is four planes, the rows of FMatrix::M.
int32 MatrixRowOffset(int32 Row) { return MemberOffset(&FMatrix::M) + Row * int32(sizeof(FMatrix::M[0])); }

// TEXT(#Member) makes the reflected property name the C++ member name, so renaming a C++ member
// renames the property. The Matrix rows are written out by hand because their reflected names are
// not FMatrix members.
#define FW_MEMBER(Owner, CppType, Member, Kind, Flags, Type) \
    { Owner, TEXT(#Member), EMemberKind::Kind, MemberOffset(&CppType::Member), Flags, Type }

// Grouped by owner, each owner's members in declaration order. Made on first use: the offsets are
// computed, and the table may be needed by registrations that run before main.
const TArray<FMemberDesc>& Members() {
    // The local static is built on the first call, so every offset is computed before any struct
    // reads the table.
    static const TArray<FMemberDesc> Table = {
        FW_MEMBER(u"Guid", FGuid, A, Int, FlagsC, nullptr),
        FW_MEMBER(u"Guid", FGuid, B, Int, FlagsC, nullptr),
        FW_MEMBER(u"Guid", FGuid, C, Int, FlagsC, nullptr),
        FW_MEMBER(u"Guid", FGuid, D, Int, FlagsC, nullptr),
        FW_MEMBER(u"Vector", FVector, X, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector", FVector, Y, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector", FVector, Z, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector4", FVector4, X, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector4", FVector4, Y, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector4", FVector4, Z, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector4", FVector4, W, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector2D", FVector2D, X, Float, FlagsA, nullptr),
        FW_MEMBER(u"Vector2D", FVector2D, Y, Float, FlagsA, nullptr),
        FW_MEMBER(u"TwoVectors", FTwoVectors, v1, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"TwoVectors", FTwoVectors, v2, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"Plane", FPlane, W, Float, FlagsA, nullptr),
        FW_MEMBER(u"Rotator", FRotator, Pitch, Float, FlagsA, nullptr),
        FW_MEMBER(u"Rotator", FRotator, Yaw, Float, FlagsA, nullptr),
        FW_MEMBER(u"Rotator", FRotator, Roll, Float, FlagsA, nullptr),
        FW_MEMBER(u"Quat", FQuat, X, Float, FlagsA, nullptr),
        FW_MEMBER(u"Quat", FQuat, Y, Float, FlagsA, nullptr),
        FW_MEMBER(u"Quat", FQuat, Z, Float, FlagsA, nullptr),
        FW_MEMBER(u"Quat", FQuat, W, Float, FlagsA, nullptr),
        FW_MEMBER(u"PackedNormal", FPackedNormalLayout, X, Byte, FlagsA, nullptr),
        FW_MEMBER(u"PackedNormal", FPackedNormalLayout, Y, Byte, FlagsA, nullptr),
        FW_MEMBER(u"PackedNormal", FPackedNormalLayout, Z, Byte, FlagsA, nullptr),
        FW_MEMBER(u"PackedNormal", FPackedNormalLayout, W, Byte, FlagsA, nullptr),
        FW_MEMBER(u"IntPoint", FIntPoint, X, Int, FlagsA, nullptr),
        FW_MEMBER(u"IntPoint", FIntPoint, Y, Int, FlagsA, nullptr),
        FW_MEMBER(u"IntVector", FIntVectorLayout, X, Int, FlagsA, nullptr),
        FW_MEMBER(u"IntVector", FIntVectorLayout, Y, Int, FlagsA, nullptr),
        FW_MEMBER(u"IntVector", FIntVectorLayout, Z, Int, FlagsA, nullptr),
        FW_MEMBER(u"Color", FColor, B, Byte, FlagsA, nullptr),
        FW_MEMBER(u"Color", FColor, G, Byte, FlagsA, nullptr),
        FW_MEMBER(u"Color", FColor, R, Byte, FlagsA, nullptr),
        FW_MEMBER(u"Color", FColor, A, Byte, FlagsA, nullptr),
        FW_MEMBER(u"LinearColor", FLinearColor, R, Float, FlagsA, nullptr),
        FW_MEMBER(u"LinearColor", FLinearColor, G, Float, FlagsA, nullptr),
        FW_MEMBER(u"LinearColor", FLinearColor, B, Float, FlagsA, nullptr),
        FW_MEMBER(u"LinearColor", FLinearColor, A, Float, FlagsA, nullptr),
        FW_MEMBER(u"Box", FBox, Min, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"Box", FBox, Max, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"Box", FBox, IsValid, Byte, FlagsE, nullptr),
        FW_MEMBER(u"BoxSphereBounds", FBoxSphereBounds, Origin, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"BoxSphereBounds", FBoxSphereBounds, BoxExtent, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"BoxSphereBounds", FBoxSphereBounds, SphereRadius, Float, FlagsA, nullptr),
        FW_MEMBER(u"OrientedBox", FOrientedBox, Center, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"OrientedBox", FOrientedBox, AxisX, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"OrientedBox", FOrientedBox, AxisY, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"OrientedBox", FOrientedBox, AxisZ, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"OrientedBox", FOrientedBox, ExtentX, Float, FlagsA, nullptr),
        FW_MEMBER(u"OrientedBox", FOrientedBox, ExtentY, Float, FlagsA, nullptr),
        FW_MEMBER(u"OrientedBox", FOrientedBox, ExtentZ, Float, FlagsA, nullptr),
        {u"Matrix", u"XPlane", EMemberKind::Struct, MatrixRowOffset(0), FlagsF, u"Plane"},
        {u"Matrix", u"YPlane", EMemberKind::Struct, MatrixRowOffset(1), FlagsF, u"Plane"},
        {u"Matrix", u"ZPlane", EMemberKind::Struct, MatrixRowOffset(2), FlagsF, u"Plane"},
        {u"Matrix", u"WPlane", EMemberKind::Struct, MatrixRowOffset(3), FlagsF, u"Plane"},
        FW_MEMBER(u"InterpCurvePointFloat", FInterpCurvePointFloat, InVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointFloat", FInterpCurvePointFloat, OutVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointFloat", FInterpCurvePointFloat, ArriveTangent, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointFloat", FInterpCurvePointFloat, LeaveTangent, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointFloat", FInterpCurvePointFloat, InterpMode, Byte, FlagsB, u"EInterpCurveMode"),
        FW_MEMBER(u"InterpCurveFloat", FInterpCurveLayout, Points, StructArray, FlagsI, u"InterpCurvePointFloat"),
        FW_MEMBER(u"InterpCurvePointVector2D", FInterpCurvePointVector2D, InVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointVector2D", FInterpCurvePointVector2D, OutVal, Struct, FlagsG, u"Vector2D"),
        FW_MEMBER(u"InterpCurvePointVector2D", FInterpCurvePointVector2D, ArriveTangent, Struct, FlagsG, u"Vector2D"),
        FW_MEMBER(u"InterpCurvePointVector2D", FInterpCurvePointVector2D, LeaveTangent, Struct, FlagsG, u"Vector2D"),
        FW_MEMBER(u"InterpCurvePointVector2D", FInterpCurvePointVector2D, InterpMode, Byte, FlagsB, u"EInterpCurveMode"),
        FW_MEMBER(u"InterpCurveVector2D", FInterpCurveLayout, Points, StructArray, FlagsI, u"InterpCurvePointVector2D"),
        FW_MEMBER(u"InterpCurvePointVector", FInterpCurvePointVector, InVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointVector", FInterpCurvePointVector, OutVal, Struct, FlagsG, u"Vector"),
        FW_MEMBER(u"InterpCurvePointVector", FInterpCurvePointVector, ArriveTangent, Struct, FlagsG, u"Vector"),
        FW_MEMBER(u"InterpCurvePointVector", FInterpCurvePointVector, LeaveTangent, Struct, FlagsG, u"Vector"),
        FW_MEMBER(u"InterpCurvePointVector", FInterpCurvePointVector, InterpMode, Byte, FlagsB, u"EInterpCurveMode"),
        FW_MEMBER(u"InterpCurveVector", FInterpCurveLayout, Points, StructArray, FlagsI, u"InterpCurvePointVector"),
        FW_MEMBER(u"InterpCurvePointTwoVectors", FInterpCurvePointTwoVectors, InVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointTwoVectors", FInterpCurvePointTwoVectors, OutVal, Struct, FlagsG, u"TwoVectors"),
        FW_MEMBER(u"InterpCurvePointTwoVectors", FInterpCurvePointTwoVectors, ArriveTangent, Struct, FlagsG, u"TwoVectors"),
        FW_MEMBER(u"InterpCurvePointTwoVectors", FInterpCurvePointTwoVectors, LeaveTangent, Struct, FlagsG, u"TwoVectors"),
        FW_MEMBER(u"InterpCurvePointTwoVectors", FInterpCurvePointTwoVectors, InterpMode, Byte, FlagsB, u"EInterpCurveMode"),
        FW_MEMBER(u"InterpCurveTwoVectors", FInterpCurveLayout, Points, StructArray, FlagsI, u"InterpCurvePointTwoVectors"),
        FW_MEMBER(u"InterpCurvePointLinearColor", FInterpCurvePointLinearColor, InVal, Float, FlagsB, nullptr),
        FW_MEMBER(u"InterpCurvePointLinearColor", FInterpCurvePointLinearColor, OutVal, Struct, FlagsG, u"LinearColor"),
        FW_MEMBER(u"InterpCurvePointLinearColor", FInterpCurvePointLinearColor, ArriveTangent, Struct, FlagsG, u"LinearColor"),
        FW_MEMBER(u"InterpCurvePointLinearColor", FInterpCurvePointLinearColor, LeaveTangent, Struct, FlagsG, u"LinearColor"),
        FW_MEMBER(u"InterpCurvePointLinearColor", FInterpCurvePointLinearColor, InterpMode, Byte, FlagsB, u"EInterpCurveMode"),
        FW_MEMBER(u"InterpCurveLinearColor", FInterpCurveLayout, Points, StructArray, FlagsI, u"InterpCurvePointLinearColor"),
        FW_MEMBER(u"Transform", FTransform, Rotation, Struct, FlagsF, u"Quat"),
        FW_MEMBER(u"Transform", FTransform, Translation, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"Transform", FTransform, Scale3D, Struct, FlagsF, u"Vector"),
        FW_MEMBER(u"RandomStream", FRandomStream, InitialSeed, Int, FlagsA, nullptr),
        FW_MEMBER(u"RandomStream", FRandomStream, Seed, Int, FlagsE, nullptr),
        FW_MEMBER(u"StringAssetReference", FStringAssetReference, AssetLongPathname, Str, FlagsK, nullptr),
        FW_MEMBER(u"FloatRangeBound", FFloatRangeBound, Type, Byte, FlagsD, u"ERangeBoundTypes"),
        FW_MEMBER(u"FloatRangeBound", FFloatRangeBound, Value, Float, FlagsD, nullptr),
        FW_MEMBER(u"FloatRange", FFloatRange, LowerBound, Struct, FlagsH, u"FloatRangeBound"),
        FW_MEMBER(u"FloatRange", FFloatRange, UpperBound, Struct, FlagsH, u"FloatRangeBound"),
        FW_MEMBER(u"Int32RangeBound", FInt32RangeBoundLayout, Type, Byte, FlagsD, u"ERangeBoundTypes"),
        FW_MEMBER(u"Int32RangeBound", FInt32RangeBoundLayout, Value, Int, FlagsD, nullptr),
        FW_MEMBER(u"Int32Range", FInt32RangeLayout, LowerBound, Struct, FlagsH, u"Int32RangeBound"),
        FW_MEMBER(u"Int32Range", FInt32RangeLayout, UpperBound, Struct, FlagsH, u"Int32RangeBound"),
        FW_MEMBER(u"FloatInterval", FFloatIntervalLayout, Min, Float, FlagsD, nullptr),
        FW_MEMBER(u"FloatInterval", FFloatIntervalLayout, Max, Float, FlagsD, nullptr),
        FW_MEMBER(u"Int32Interval", FInt32IntervalLayout, Min, Int, FlagsD, nullptr),
        FW_MEMBER(u"Int32Interval", FInt32IntervalLayout, Max, Int, FlagsD, nullptr),
    };
    // Every caller scans this whole table, matching rows by owner name.
    return Table;
}

#undef FW_MEMBER

// Indexed like GStructs. A slot is filled as soon as its object exists, before its super is set or
// its members are built.
UScriptStruct* GStructCache[GNumStructs] = {};

// Linear scan with a case-sensitive exact match. An unknown name returns INDEX_NONE, which fails
// the range check in BuildStructAt when passed there.
int32 FindStructIndex(const TCHAR* Name) {
    for (int32 Index = 0; Index < GNumStructs; ++Index) {
        if (FCString::Strcmp(GStructs[Index].Name, Name) == 0) return Index;
    }
    return INDEX_NONE;
}

// A null Type gives a byte property with no enumeration, as Box::IsValid and the PackedNormal and
// Color members have. Only these two enums appear on byte members, and any other name stops in
// checkf.
UEnum* FindEnumOfMember(const TCHAR* Name) {
    if (Name == nullptr) return nullptr;
    if (FCString::Strcmp(Name, u"EInterpCurveMode") == 0) return Build_EInterpCurveMode();
    if (FCString::Strcmp(Name, u"ERangeBoundTypes") == 0) return Build_ERangeBoundTypes();
    checkf(false, u"No core enumeration %s", Name);
    return nullptr;
}

// Declared ahead because MakeMember builds the structs of its struct and array members, which in
// turn call MakeMember.
UScriptStruct* BuildStructAt(int32 Index);

// One member property with the struct as outer; it goes to the head of the struct's fields.
void MakeMember(UStruct* Owner, const FMemberDesc& Member) {
    // Reflected properties are named by the table's text, not by the C++ type.
    const FName Name(Member.Name);
    switch (Member.Kind) {
    case EMemberKind::Float:
        new UFloatProperty(EC_CppProperty, UFloatProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags);
        break;
    case EMemberKind::Int:
        new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags);
        break;
    case EMemberKind::Byte:
        new UByteProperty(EC_CppProperty, UByteProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags,
                          FindEnumOfMember(Member.Type));
        break;
    case EMemberKind::Str:
        new UStrProperty(EC_CppProperty, UStrProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags);
        break;
    // The member's struct is built or taken from the cache before the property that points to it;
    // GStructs is ordered so that it normally already exists.
    case EMemberKind::Struct:
        new UStructProperty(EC_CppProperty, UStructProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags,
                            BuildStructAt(FindStructIndex(Member.Type)));
        break;
    case EMemberKind::StructArray: {
        // The array property takes the member's offset and flags; its element is a struct property
        // with the array as outer.
        UArrayProperty* Array =
            new UArrayProperty(EC_CppProperty, UArrayProperty::StaticClass(), Name, Owner, Member.Offset, Member.Flags);
        // The element shares the member's name and sits at offset 0 within each array element,
        // with FlagsJ.
        new UStructProperty(EC_CppProperty, UStructProperty::StaticClass(), Name, Array, 0, FlagsJ,
                            BuildStructAt(FindStructIndex(Member.Type)));
        break;
    }
    }
}

// Index must be a valid row; a name missing from GStructs gives INDEX_NONE and stops here.
UScriptStruct* BuildStructAt(int32 Index) {
    check(Index >= 0 && Index < GNumStructs);
    // The package is built first even when the cache is checked afterwards. On the very first call
    // this builds all forty structs, so for BuildStructAt(5), Plane, the check below already finds
    // slot 5 filled.
    UPackage* Package = BuildCoreUObjectPackage();
    if (GStructCache[Index] != nullptr) return GStructCache[Index];
    const FStructDesc& Desc = GStructs[Index];
    // The super is built first; for Plane this builds Vector at row 1, whose X, Y and Z then come
    // to Plane through the super.
    UScriptStruct* Super = Desc.Super ? BuildStructAt(FindStructIndex(Desc.Super)) : nullptr;
    UScriptStruct* Struct = NewObject<UScriptStruct>(Package, UScriptStruct::StaticClass(), FName(Desc.Name), GTypeObjectFlags);
    // Cached before anything else is set up, so a second request for this struct during its own
    // member build gets this object instead of a duplicate.
    GStructCache[Index] = Struct;
    Struct->SetSuper(Super);
    Struct->StructSize = Desc.Size;
    Struct->StructAlignment = Desc.Alignment;
    Struct->StructFlags = Desc.StructFlags;
    // No operations are passed: those registered under the struct's name bind here.
    Struct->PrepareNativeStructOps();
    // Each property goes to the head of the field list: last member first.
    const TArray<FMemberDesc>& Table = Members();
    for (int32 MemberIndex = Table.Num() - 1; MemberIndex >= 0; --MemberIndex) {
        // Plane owns only W in the table, so it gets a single member of its own.
        if (FCString::Strcmp(Table[MemberIndex].Owner, Desc.Name) == 0) MakeMember(Struct, Table[MemberIndex]);
    }
    // Called only after every member has been added, so linking sees the complete field list.
    Struct->LinkProperties(false);
    return Struct;
}

// Queued at static initialisation, in this order.
struct FCoreEnumRegistrations {
    // Runs during static initialisation of this file and only queues the getters; no enum is built
    // until the deferred registration calls them.
    FCoreEnumRegistrations() {
        for (FDeferredEnumGetter Getter : {&StaticEnum_EAxis, &StaticEnum_EInterpCurveMode, &StaticEnum_ELogTimes,
                                           &StaticEnum_EMouseCursor, &StaticEnum_EPixelFormat, &StaticEnum_ERangeBoundTypes,
                                           &StaticEnum_ESearchCase, &StaticEnum_ESearchDir, &StaticEnum_EUnit}) {
            // The getters are queued in the order of the list, each under the CoreUObject package
            // name.
            AddDeferredEnumRegistration(Getter, GPackageName);
        }
    }
};
// Its construction is what queues the registrations; the object itself is never used.
FCoreEnumRegistrations GCoreEnumRegistrations;

} // namespace CoreUObjectReflection

// These getters only forward to the builders, so the first call to any of them also builds the
// package and all structs.
UEnum* StaticEnum_EAxis() { return CoreUObjectReflection::Build_EAxis(); }
UEnum* StaticEnum_EInterpCurveMode() { return CoreUObjectReflection::Build_EInterpCurveMode(); }
UEnum* StaticEnum_ELogTimes() { return CoreUObjectReflection::Build_ELogTimes(); }
UEnum* StaticEnum_EMouseCursor() { return CoreUObjectReflection::Build_EMouseCursor(); }
UEnum* StaticEnum_EPixelFormat() { return CoreUObjectReflection::Build_EPixelFormat(); }
UEnum* StaticEnum_ERangeBoundTypes() { return CoreUObjectReflection::Build_ERangeBoundTypes(); }
UEnum* StaticEnum_ESearchCase() { return CoreUObjectReflection::Build_ESearchCase(); }
UEnum* StaticEnum_ESearchDir() { return CoreUObjectReflection::Build_ESearchDir(); }
UEnum* StaticEnum_EUnit() { return CoreUObjectReflection::Build_EUnit(); }

// Finds or makes the package, sets its flags and Guid, publishes the cache, then builds every
// struct in GStructs order. Later calls return at the cache check.
UPackage* BuildCoreUObjectPackage() {
    static UPackage* Cache = nullptr;
    if (Cache != nullptr) return Cache;
    // Found by name with a null outer, so a package created earlier under the same name is reused.
    UObject* Found = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(CoreUObjectReflection::GPackageName));
    // The registered classes name the package during start-up; a build before that makes it.
    UPackage* Package = Found ? static_cast<UPackage*>(Found) : CreatePackageObject(nullptr, CoreUObjectReflection::GPackageName);
    Package->SetPackageFlags(0x10);
    Package->Guid = FGuid(0x2FC35742u, 0x5E5AE4ABu, 0u, 0u);
    // Set before the structs are built: their builders ask for the package and get it here.
    Cache = Package;
    // Each BuildStructAt call here re-enters this function and returns at the cache check, because
    // the cache was set just above.
    for (int32 Index = 0; Index < CoreUObjectReflection::GNumStructs; ++Index) CoreUObjectReflection::BuildStructAt(Index);
    return Package;
}

// An unknown name returns null here, unlike BuildStructAt, which stops on a bad index.
UScriptStruct* BuildReflectedCoreStruct(const TCHAR* StructName) {
    const int32 Index = CoreUObjectReflection::FindStructIndex(StructName);
    return Index == INDEX_NONE ? nullptr : CoreUObjectReflection::BuildStructAt(Index);
}

UFunction* BuildObjectExecuteUbergraph() {
    static UFunction* Cache = nullptr;
    // Built once; later calls return the same function object.
    if (Cache != nullptr) return Cache;
    // The function's outer is UObject's native class.
    UClass* ObjectClass = UObject::BuildNativeClass();
    UFunction* Function = NewObject<UFunction>(ObjectClass, UFunction::StaticClass(), FName(u"ExecuteUbergraph"),
                                               CoreUObjectReflection::GTypeObjectFlags);
    // Cached before the parameter is added, so a re-entrant request during the build gets this
    // object.
    Cache = Function;
    Function->FunctionFlags = 0x8020800;
    Function->ReplicationOffset = 0xFFFF;
    // Four bytes: the single int32 parameter at offset 0.
    Function->StructSize = 4;
    // The entry offset that calls redirected to an event graph pass.
    new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), FName(u"EntryPoint"), Function, 0, 0x8001040000280ull);
    // Bound before its properties are linked.
    Function->Bind();
    Function->LinkProperties(false);
    return Function;
}

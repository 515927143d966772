// UDeroreMathLibrary: the math natives scripts call on single values, vectors, rotators,
// transforms, colours, random numbers, dates and point sets. All static and stateless; the
// only shared state touched is the process-wide random source. Bad input gives the fallback
// stated beside each native (after a warning where one is named), never a stop. Game thread.
//
// [SECTION] index: scalar natives; interpolation and easing; vectors and 2D vectors; rotators;
// transforms; colours; random numbers and streams; dates and timespans; geometry.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "Math/Plane.h"
#include "Math/RandomStream.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"

// A forward declaration is enough here because every UClass in this header is passed or returned
// only as a pointer (the class comparisons, SelectClass and ClassIsChildOf).
class UClass;

// The easing functions are kept as one X-macro list: each name is handed to the macro given as
// Each, so the enumerators and any other per-name table expanded from it share one order.
// EEasingFunc_MAX stands last, so a new easing function goes before it and it stays the final
// entry of every expansion.
#define FW_EASING_FUNCS(Each)                                                                                    \
    Each(Linear) Each(Step) Each(SinusoidalIn) Each(SinusoidalOut) Each(SinusoidalInOut) Each(EaseIn) Each(EaseOut) \
        Each(EaseInOut) Each(ExpoIn) Each(ExpoOut) Each(ExpoInOut) Each(CircularIn) Each(CircularOut)              \
            Each(CircularInOut) Each(EEasingFunc_MAX)
namespace EEasingFunc {
// The enumerators come from expanding the list with FW_SCRIPT_ENUMERATOR, so they are declared in
// the list's order. The namespace lets callers write EEasingFunc::EaseIn while the unscoped enum
// still converts to its uint8 base, which cannot hold more than 256 values.
enum Type : uint8 { FW_EASING_FUNCS(FW_SCRIPT_ENUMERATOR) };
}
DECLARE_SCRIPT_ENUM(EEasingFunc::Type)

class UDeroreMathLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreMathLibrary, UBlueprintFunctionLibrary)

public:
    // ---- [SECTION] Scalar natives: bytes wrap modulo 256, ints wrap at 32 bits ----
    static uint8 Add_ByteByte(uint8 A, uint8 B);
    // Wraps: 10 - 20 gives 246, which is -10 + 256.
    static uint8 Subtract_ByteByte(uint8 A, uint8 B);
    // Wraps: 16 * 16 = 256 gives 0, and 20 * 20 = 400 gives 144.
    static uint8 Multiply_ByteByte(uint8 A, uint8 B);
    // 0 for B = 0.
    static uint8 Divide_ByteByte(uint8 A, uint8 B);
    static uint8 Percent_ByteByte(uint8 A, uint8 B);
    // Wraps at 32 bits: 2147483647 + 1 gives -2147483648.
    static int32 Add_IntInt(int32 A, int32 B);
    // Wraps the other way: -2147483648 - 1 gives 2147483647.
    static int32 Subtract_IntInt(int32 A, int32 B);
    // 65536 * 65536 is 2^32, which wraps to 0.
    static int32 Multiply_IntInt(int32 A, int32 B);
    // Truncated toward zero; 0 for B = 0. The smallest int divided by -1 gives the smallest int.
    static int32 Divide_IntInt(int32 A, int32 B);
    // Sign of A; 0 for B = 0 and for the smallest int modulo -1.
    static int32 Percent_IntInt(int32 A, int32 B);
    static int32 And_IntInt(int32 A, int32 B);
    static int32 Or_IntInt(int32 A, int32 B);
    static int32 Xor_IntInt(int32 A, int32 B);
    static int32 Abs_Int(int32 A);
    // The float result holds every integer exactly only up to 2^24 (16,777,216); from there on,
    // odd products such as 16,777,217 * 1 have no float of their own.
    static float Multiply_IntFloat(int32 A, float B);
    static float Add_FloatFloat(float A, float B);
    static float Subtract_FloatFloat(float A, float B);
    static float Multiply_FloatFloat(float A, float B);
    // 0 for a zero or not-a-number B.
    static float Divide_FloatFloat(float A, float B);
    static float Percent_FloatFloat(float A, float B);
    // Remainder = fmodf; result the truncated quotient. Both 0 for a zero divisor.
    static int32 FMod(float Dividend, float Divisor, float& Remainder);
    static float MultiplyMultiply_FloatFloat(float Base, float Exp);
    // The float result cannot hold squares above about 3.4e38: an input of 2e19 has a square of
    // 4e38, beyond the largest finite float.
    static float Square(float A);
    static float Abs(float A);
    static float Exp(float A);
    static float Loge(float A);
    // 0 for 0 (silently) and for negative or not-a-number input (with a warning).
    static float Sqrt(float A);
    static float GetPI();
    static float MultiplyByPi(float Value);
    static float Sin(float A);
    static float Cos(float A);
    static float Tan(float A);
    static float Atan(float A);
    // Input clamped into [-1, 1] (not-a-number becomes -1).
    static float Asin(float A);
    static float Acos(float A);
    static float Atan2(float A, float B);
    static float DegSin(float A);
    static float DegCos(float A);
    static float DegTan(float A);
    static float DegAsin(float A);
    static float DegAcos(float A);
    static float DegAtan(float A);
    static float DegAtan2(float A, float B);
    // 180 gives pi, about 3.14159, and RadiansToDegrees maps it back.
    static float DegreesToRadians(float A);
    static float RadiansToDegrees(float A);
    // Rounding natives are defined for magnitudes below 2^30.
    static int32 FTrunc(float A);
    // Toward negative infinity: -1.5 gives -2, where FTrunc gives -1.
    static int32 FFloor(float A);
    // Toward positive infinity: -1.5 gives -1 and 1.2 gives 2.
    static int32 FCeil(float A);
    // Halves round toward positive infinity.
    static int32 Round(float A);
    static float Fraction(float A);
    static float GridSnap_Float(float Location, float GridSize);
    static float SignOfFloat(float A);
    static int32 SignOfInteger(int32 A);
    static int32 Max(int32 A, int32 B);
    static int32 Min(int32 A, int32 B);
    static float FMax(float A, float B);
    static float FMin(float A, float B);
    static int32 Clamp(int32 Value, int32 Min, int32 Max);
    // Not-a-number gives Min.
    static float FClamp(float Value, float Min, float Max);
    // Degrees; the result lies in (-180, 180].
    static float ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees);
    static bool InRange_FloatFloat(float Value, float Min, float Max, bool InclusiveMin, bool InclusiveMax);
    static bool EqualEqual_ByteByte(uint8 A, uint8 B);
    static bool NotEqual_ByteByte(uint8 A, uint8 B);
    static bool Less_ByteByte(uint8 A, uint8 B);
    static bool LessEqual_ByteByte(uint8 A, uint8 B);
    static bool Greater_ByteByte(uint8 A, uint8 B);
    static bool GreaterEqual_ByteByte(uint8 A, uint8 B);
    static bool EqualEqual_IntInt(int32 A, int32 B);
    static bool NotEqual_IntInt(int32 A, int32 B);
    static bool Less_IntInt(int32 A, int32 B);
    static bool LessEqual_IntInt(int32 A, int32 B);
    static bool Greater_IntInt(int32 A, int32 B);
    static bool GreaterEqual_IntInt(int32 A, int32 B);
    static bool EqualEqual_FloatFloat(float A, float B);
    static bool NotEqual_FloatFloat(float A, float B);
    static bool Less_FloatFloat(float A, float B);
    static bool LessEqual_FloatFloat(float A, float B);
    static bool Greater_FloatFloat(float A, float B);
    static bool GreaterEqual_FloatFloat(float A, float B);
    // Strictly less than the tolerance.
    static bool NearlyEqual_FloatFloat(float A, float B, float ErrorTolerance);
    static bool EqualEqual_BoolBool(bool A, bool B);
    static bool NotEqual_BoolBool(bool A, bool B);
    static bool EqualEqual_NameName(FName A, FName B);
    static bool NotEqual_NameName(FName A, FName B);
    static bool EqualEqual_ObjectObject(UObject* A, UObject* B);
    static bool NotEqual_ObjectObject(UObject* A, UObject* B);
    static bool EqualEqual_ClassClass(UClass* A, UClass* B);
    static bool NotEqual_ClassClass(UClass* A, UClass* B);
    static bool BooleanAND(bool A, bool B);
    static bool BooleanOR(bool A, bool B);
    static bool BooleanXOR(bool A, bool B);
    static bool Not_PreBool(bool A);
    static uint8 Conv_BoolToByte(bool InBool);
    static int32 Conv_BoolToInt(bool InBool);
    static float Conv_BoolToFloat(bool InBool);
    static int32 Conv_ByteToInt(uint8 InByte);
    static float Conv_ByteToFloat(uint8 InByte);
    static uint8 Conv_IntToByte(int32 InInt);
    static bool Conv_IntToBool(int32 InInt);
    // The float result cannot hold every int32: above 2^24 (16,777,216) it keeps only 24
    // significant bits, so 16,777,217 cannot come back unchanged.
    static float Conv_IntToFloat(int32 InInt);
    static float SelectFloat(float A, float B, bool bPickA);
    static int32 SelectInt(int32 A, int32 B, bool bPickA);
    static FString SelectString(const FString& A, const FString& B, bool bPickA);
    static FVector SelectVector(FVector A, FVector B, bool bPickA);
    static FRotator SelectRotator(FRotator A, FRotator B, bool bPickA);
    static FLinearColor SelectColor(FLinearColor A, FLinearColor B, bool bPickA);
    static FTransform SelectTransform(const FTransform& A, const FTransform& B, bool bPickA);
    static UObject* SelectObject(UObject* A, UObject* B, bool bSelectA);
    static UClass* SelectClass(UClass* A, UClass* B, bool bSelectA);
    // False when either class is null.
    static bool ClassIsChildOf(UClass* TestClass, UClass* ParentClass);
    // Empty arrays give index -1 and value 0; among equal extremes the first index wins.
    static void MaxOfIntArray(const TArray<int32>& IntArray, int32& IndexOfMaxValue, int32& MaxValue);
    // The same empty and tie rules as MaxOfIntArray: [5, 2, 2] gives index 1 and value 2.
    static void MinOfIntArray(const TArray<int32>& IntArray, int32& IndexOfMinValue, int32& MinValue);
    static void MaxOfFloatArray(const TArray<float>& FloatArray, int32& IndexOfMaxValue, float& MaxValue);
    static void MinOfFloatArray(const TArray<float>& FloatArray, int32& IndexOfMinValue, float& MinValue);
    static void MaxOfByteArray(const TArray<uint8>& ByteArray, int32& IndexOfMaxValue, uint8& MaxValue);
    static void MinOfByteArray(const TArray<uint8>& ByteArray, int32& IndexOfMinValue, uint8& MinValue);

    // ---- [SECTION] Interpolation and easing ----
    static float Lerp(float A, float B, float Alpha);
    static float InverseLerp(float A, float B, float Value);
    static float MapRange(float Value, float InRangeA, float InRangeB, float OutRangeA, float OutRangeB);
    static float NormalizeToRange(float Value, float RangeMin, float RangeMax);
    static float FInterpEaseInOut(float A, float B, float Alpha, float Exponent);
    static float MakePulsatingValue(float InCurrentTime, float InPulsesPerSecond, float InPhase);
    static float FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed);
    static float FInterpTo_Constant(float Current, float Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo(FVector Current, FVector Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpTo_Constant(FVector Current, FVector Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo(FVector2D Current, FVector2D Target, float DeltaTime, float InterpSpeed);
    static FVector2D Vector2DInterpTo_Constant(FVector2D Current, FVector2D Target, float DeltaTime, float InterpSpeed);
    static FLinearColor CInterpTo(FLinearColor Current, FLinearColor Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpTo(FRotator Current, FRotator Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpTo_Constant(FRotator Current, FRotator Target, float DeltaTime, float InterpSpeed);
    static FTransform TInterpTo(const FTransform& Current, const FTransform& Target, float DeltaTime, float InterpSpeed);
    static FVector VLerp(FVector A, FVector B, float Alpha);
    static FLinearColor LinearColorLerp(FLinearColor A, FLinearColor B, float Alpha);
    static FLinearColor LinearColorLerpUsingHSV(FLinearColor A, FLinearColor B, float Alpha);
    static FRotator RLerp(FRotator A, FRotator B, float Alpha, bool bShortestPath);
    static FTransform TLerp(const FTransform& A, const FTransform& B, float Alpha);
    // The eased alpha of every easing native: clamped into [0, 1] except for Linear.
    static float EaseAlpha(float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps);
    // Moves from A toward B by the alpha EaseAlpha gives for the same EasingFunc, BlendExp and
    // Steps. With Linear an Alpha above 1 is not clamped, so the result can overshoot B; every
    // other function clamps Alpha first.
    static float Ease(float A, float B, float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps);
    // The vector form of Ease; one eased alpha serves all three components, so they stay in step.
    static FVector VEase(FVector A, FVector B, float Alpha, EEasingFunc::Type EasingFunc, float BlendExp, int32 Steps);
    static FRotator REase(FRotator A, FRotator B, float Alpha, bool bShortestPath, EEasingFunc::Type EasingFunc,
                          float BlendExp, int32 Steps);
    static FTransform TEase(const FTransform& A, const FTransform& B, float Alpha, EEasingFunc::Type EasingFunc,
                            float BlendExp, int32 Steps);

    // ---- [SECTION] Vectors and 2D vectors ----
    static FVector MakeVector(float X, float Y, float Z);
    static void BreakVector(FVector InVec, float& X, float& Y, float& Z);
    static FVector Add_VectorVector(FVector A, FVector B);
    static FVector Subtract_VectorVector(FVector A, FVector B);
    static FVector Multiply_VectorVector(FVector A, FVector B);
    static FVector Add_VectorFloat(FVector A, float B);
    static FVector Subtract_VectorFloat(FVector A, float B);
    static FVector Multiply_VectorFloat(FVector A, float B);
    // Zero vector for a zero divisor (any zero component for the vector form).
    static FVector Divide_VectorFloat(FVector A, float B);
    // One zero component zeroes the whole result: (2, 4, 6) / (1, 0, 2) gives (0, 0, 0), not (2,
    // 0, 3).
    static FVector Divide_VectorVector(FVector A, FVector B);
    static FVector NegateVector(FVector A);
    static float Dot_VectorVector(FVector A, FVector B);
    static FVector Cross_VectorVector(FVector A, FVector B);
    static float VSize(FVector A);
    static float VSizeSquared(FVector A);
    // Unchanged at squared length exactly 1; zero below 1e-8.
    static FVector Normal(FVector A);
    static float GetMaxElement(FVector A);
    static float GetMinElement(FVector A);
    static FVector ClampVectorSize(FVector A, float Min, float Max);
    static FVector GetDirectionVector(FVector From, FVector To);
    static FVector MirrorVectorByNormal(FVector InVect, FVector InNormal);
    static FVector ProjectVectorOnToVector(FVector V, FVector Target);
    static FVector ProjectVectorOnToPlane(FVector V, FVector PlaneNormal);
    static FVector ProjectPointOnToPlane(FVector Point, FVector PlaneBase, FVector PlaneNormal);
    // AngleDeg is in degrees, unlike the radian half angle that RandomUnitVectorInCone takes.
    static FVector RotateAngleAxis(FVector InVect, float AngleDeg, FVector Axis);
    static bool EqualEqual_VectorVector(FVector A, FVector B, float ErrorTolerance);
    static bool NotEqual_VectorVector(FVector A, FVector B, float ErrorTolerance);
    static FVector Conv_FloatToVector(float InFloat);
    static FVector2D Conv_VectorToVector2D(FVector InVector);
    // FVector2D has only two components, so a trip through Conv_VectorToVector2D and back keeps
    // the original height only when it is passed again as Z.
    static FVector Conv_Vector2DToVector(FVector2D InVector2D, float Z);
    static FLinearColor Conv_VectorToLinearColor(FVector InVec);
    static FVector Conv_LinearColorToVector(FLinearColor InLinearColor);
    static FRotator Conv_VectorToRotator(FVector InVec);
    static FTransform Conv_VectorToTransform(FVector InLocation);
    static FVector GreaterGreater_VectorRotator(FVector A, FRotator B);
    static FVector LessLess_VectorRotator(FVector A, FRotator B);
    static FVector2D MakeVector2D(float X, float Y);
    static void BreakVector2D(FVector2D InVec, float& X, float& Y);
    static FVector2D Add_Vector2DVector2D(FVector2D A, FVector2D B);
    static FVector2D Subtract_Vector2DVector2D(FVector2D A, FVector2D B);
    static FVector2D Add_Vector2DFloat(FVector2D A, float B);
    static FVector2D Subtract_Vector2DFloat(FVector2D A, float B);
    static FVector2D Multiply_Vector2DFloat(FVector2D A, float B);
    static FVector2D Divide_Vector2DFloat(FVector2D A, float B);
    static float DotProduct2D(FVector2D A, FVector2D B);
    static float CrossProduct2D(FVector2D A, FVector2D B);
    static float VSize2D(FVector2D A);
    static float VSize2DSquared(FVector2D A);
    static FVector2D Normal2D(FVector2D A);

    // ---- [SECTION] Rotators ----
    static FRotator MakeRot(float Pitch, float Yaw, float Roll);
    static void BreakRot(FRotator InRot, float& Pitch, float& Yaw, float& Roll);
    // A applied first, then B.
    static FRotator ComposeRotators(FRotator A, FRotator B);
    // The inverse rotation, not the componentwise negation.
    static FRotator NegateRotator(FRotator A);
    static FRotator Multiply_RotatorFloat(FRotator A, float B);
    static FRotator NormalizedDeltaRotator(FRotator A, FRotator B);
    static bool EqualEqual_RotatorRotator(FRotator A, FRotator B, float ErrorTolerance);
    static bool NotEqual_RotatorRotator(FRotator A, FRotator B, float ErrorTolerance);
    static FVector Conv_RotatorToVector(FRotator InRot);
    static FVector GetForwardVector(FRotator InRot);
    static FVector GetRightVector(FRotator InRot);
    static FVector GetUpVector(FRotator InRot);
    static void GetAxes(FRotator A, FVector& X, FVector& Y, FVector& Z);
    static void BreakRotIntoAxes(const FRotator& InRot, FVector& X, FVector& Y, FVector& Z);
    static FRotator MakeRotFromX(const FVector& X);
    static FRotator MakeRotFromY(const FVector& Y);
    static FRotator MakeRotFromZ(const FVector& Z);
    static FRotator MakeRotFromXY(const FVector& X, const FVector& Y);
    static FRotator MakeRotFromXZ(const FVector& X, const FVector& Z);
    static FRotator MakeRotFromYX(const FVector& Y, const FVector& X);
    static FRotator MakeRotFromYZ(const FVector& Y, const FVector& Z);
    static FRotator MakeRotFromZX(const FVector& Z, const FVector& X);
    static FRotator MakeRotFromZY(const FVector& Z, const FVector& Y);
    static FRotator MakeRotationFromAxes(FVector Forward, FVector Right, FVector Up);
    static FRotator FindLookAtRotation(const FVector& Start, const FVector& Target);
    static FRotator RotatorFromAxisAndAngle(FVector Axis, float Angle);

    // ---- [SECTION] Transforms ----
    static FTransform MakeTransform(FVector Location, FRotator Rotation, FVector Scale);
    static void BreakTransform(const FTransform& InTransform, FVector& Location, FRotator& Rotation, FVector& Scale);
    // A applied first, then B.
    static FTransform ComposeTransforms(const FTransform& A, const FTransform& B);
    // A zero component of the local scale gives 0 in the result's scale.
    static FTransform ConvertTransformToRelative(const FTransform& WorldTransform, const FTransform& LocalTransform);
    static FVector TransformLocation(const FTransform& T, FVector Location);
    static FVector TransformDirection(const FTransform& T, FVector Direction);
    static FVector InverseTransformLocation(const FTransform& T, FVector Location);
    static FVector InverseTransformDirection(const FTransform& T, FVector Direction);

    // ---- [SECTION] Colours ----
    static FLinearColor MakeColor(float R, float G, float B, float A);
    static void BreakColor(FLinearColor InColor, float& R, float& G, float& B, float& A);
    static FLinearColor Conv_FloatToLinearColor(float InFloat);
    // Bytes become floats here. This cannot restore what the truncation in Conv_LinearColorToColor
    // below drops: 0.5 gives 0.5^(1/2.2) × 255 ≈ 186.08, stored as 186, and 0.501 (≈ 186.26) lands
    // on the same 186.
    static FLinearColor Conv_ColorToLinearColor(FColor InColor);
    // Truncates (not rounds) after the 1/2.2 power; channels clamped into [0, 255].
    static FColor Conv_LinearColorToColor(FLinearColor InLinearColor);
    static FLinearColor Multiply_LinearColorFloat(FLinearColor A, float B);
    static FLinearColor Multiply_LinearColorLinearColor(FLinearColor A, FLinearColor B);
    // Hue in degrees.
    static FLinearColor HSVToRGB(float H, float S, float V, float A);
    static void HSVToRGB_Vector(FLinearColor HSV, FLinearColor& RGB);
    static void RGBToHSV(FLinearColor InColor, float& H, float& S, float& V, float& A);
    static void RGBToHSV_Vector(FLinearColor RGB, FLinearColor& HSV);

    // ---- [SECTION] Random numbers: the process-wide source and random streams ----
    static bool RandomBool();
    // [0, 1], both ends included.
    static float RandomFloat();
    static float RandomFloatInRange(float Min, float Max);
    // 0 for Max <= 0, without drawing.
    static int32 RandomInteger(int32 Max);
    static int32 RandomIntegerInRange(int32 Min, int32 Max);
    static FRotator RandomRotator(bool bRoll);
    static FVector RandomUnitVector();
    // ConeHalfAngle in radians.
    static FVector RandomUnitVectorInCone(FVector ConeDir, float ConeHalfAngle);
    static FVector RandomPointInBoundingBox(const FVector& Origin, const FVector& BoxExtent);
    // Stream draws differ from the process-wide source at the top end: RandomFloat can return 1,
    // RandomFloatFromStream never does. So moving code from one source to the other can change how
    // the edge values come out.
    static FRandomStream MakeRandomStream(int32 InitialSeed);
    static void BreakRandomStream(const FRandomStream& InRandomStream, int32& InitialSeed);
    static void SeedRandomStream(FRandomStream& Stream);
    static void SetRandomStreamSeed(FRandomStream& Stream, int32 NewSeed);
    static void ResetRandomStream(const FRandomStream& Stream);
    // [0, 1): never 1.
    static float RandomFloatFromStream(const FRandomStream& Stream);
    static float RandomFloatInRangeFromStream(float Min, float Max, const FRandomStream& Stream);
    static bool RandomBoolFromStream(const FRandomStream& Stream);
    // 0 without advancing the stream for Max <= 0.
    static int32 RandomIntegerFromStream(int32 Max, const FRandomStream& Stream);
    static int32 RandomIntegerInRangeFromStream(int32 Min, int32 Max, const FRandomStream& Stream);
    static FRotator RandomRotatorFromStream(bool bRoll, const FRandomStream& Stream);
    static FVector RandomUnitVectorFromStream(const FRandomStream& Stream);

    // ---- [SECTION] Dates and timespans (ticks of 100 ns) ----
    static FDateTime Now();
    static FDateTime UtcNow();
    static FDateTime Today();
    static FDateTime DateTimeMinValue();
    static FDateTime DateTimeMaxValue();
    static FDateTime GetDate(FDateTime A);
    static FTimespan GetTimeOfDay(FDateTime A);
    static int32 GetYear(FDateTime A);
    static int32 GetMonth(FDateTime A);
    static int32 GetDay(FDateTime A);
    static int32 GetDayOfYear(FDateTime A);
    static int32 GetHour(FDateTime A);
    static int32 GetHour12(FDateTime A);
    static int32 GetMinute(FDateTime A);
    static int32 GetSecond(FDateTime A);
    static int32 GetMillisecond(FDateTime A);
    static bool IsMorning(FDateTime A);
    static bool IsAfternoon(FDateTime A);
    static FDateTime Add_DateTimeTimespan(FDateTime A, FTimespan B);
    static FDateTime Subtract_DateTimeTimespan(FDateTime A, FTimespan B);
    static FTimespan Subtract_DateTimeDateTime(FDateTime A, FDateTime B);
    static bool EqualEqual_DateTimeDateTime(const FDateTime& A, const FDateTime& B);
    static bool NotEqual_DateTimeDateTime(const FDateTime& A, const FDateTime& B);
    static bool Less_DateTimeDateTime(FDateTime A, FDateTime B);
    static bool LessEqual_DateTimeDateTime(FDateTime A, FDateTime B);
    static bool Greater_DateTimeDateTime(FDateTime A, FDateTime B);
    static bool GreaterEqual_DateTimeDateTime(FDateTime A, FDateTime B);
    static bool IsLeapYear(int32 Year);
    static int32 DaysInYear(int32 Year);
    // 0 for a month outside 1 to 12.
    static int32 DaysInMonth(int32 Year, int32 Month);
    // One day is 864,000,000,000 ticks (86,400 s at 10,000,000 ticks per second). Days is single
    // precision, so an input near 1 day resolves only to steps of 2^-23 days, about 0.01 s.
    static FTimespan FromDays(float Days);
    static FTimespan FromHours(float Hours);
    static FTimespan FromMinutes(float Minutes);
    // One second is 10,000,000 ticks, so 0.5 gives 5,000,000. A float input of 1000 s moves in
    // steps of 2^-14 s, about 610 ticks, so finer parts are lost before conversion.
    static FTimespan FromSeconds(float Seconds);
    // One millisecond is 10,000 ticks.
    static FTimespan FromMilliseconds(float Milliseconds);
    static FTimespan TimespanZeroValue();
    static FTimespan TimespanMinValue();
    static FTimespan TimespanMaxValue();
    static int32 GetDays(FTimespan A);
    // Negative spans give non-positive parts.
    static int32 GetHours(FTimespan A);
    // Taken together with GetHours, a span of -90 minutes gives -1 hours and -30 minutes; both
    // parts carry the sign.
    static int32 GetMinutes(FTimespan A);
    static int32 GetSeconds(FTimespan A);
    static int32 GetMilliseconds(FTimespan A);
    static FTimespan GetDuration(FTimespan A);
    static float GetTotalDays(FTimespan A);
    static float GetTotalHours(FTimespan A);
    static float GetTotalMinutes(FTimespan A);
    static float GetTotalSeconds(FTimespan A);
    static float GetTotalMilliseconds(FTimespan A);
    static FTimespan Add_TimespanTimespan(FTimespan A, FTimespan B);
    static FTimespan Subtract_TimespanTimespan(FTimespan A, FTimespan B);
    // Single precision: spans beyond 2^24 ticks lose their low digits.
    static FTimespan Multiply_TimespanFloat(FTimespan A, float Scalar);
    // 0 for a zero B.
    static float TimespanRatio(FTimespan A, FTimespan B);
    static bool EqualEqual_TimespanTimespan(const FTimespan& A, const FTimespan& B);
    static bool NotEqual_TimespanTimespan(const FTimespan& A, const FTimespan& B);
    static bool Less_TimespanTimespan(FTimespan A, FTimespan B);
    static bool LessEqual_TimespanTimespan(FTimespan A, FTimespan B);
    static bool Greater_TimespanTimespan(FTimespan A, FTimespan B);
    static bool GreaterEqual_TimespanTimespan(FTimespan A, FTimespan B);

    // ---- [SECTION] Geometry ----
    // Zero vector for an empty array.
    static FVector GetVectorArrayAverage(const TArray<FVector>& Vectors);
    static bool PointsAreCoplanar(const TArray<FVector>& Points, float Tolerance);
    // False with T = -1 for a segment parallel to the plane; false, T as computed, for an
    // intersection outside the segment. Intersection is zero whenever false.
    static bool LinePlaneIntersection(const FVector& LineStart, const FVector& LineEnd, const FPlane& APlane, float& T,
                                      FVector& Intersection);
    // A worked case under the rules stated above: the segment from (0, 0, 0) to (0, 0, 10) against
    // the plane through (0, 0, 5) with normal (0, 0, 1) gives true, T = 0.5 and Intersection (0,
    // 0, 5). Moving the plane to z = 20 gives false, T = 2 and a zero Intersection.
    static bool LinePlaneIntersection_OriginNormal(const FVector& LineStart, const FVector& LineEnd, FVector PlaneOrigin,
                                                   FVector PlaneNormal, float& T, FVector& Intersection);
    // Indices of the convex hull of Points on the XY plane, counter-clockwise from the point of
    // smallest X; empty when the march does not close.
    static void ConvexHull2D(const TArray<FVector>& Points, TArray<int32>& OutIndices);
    // Writes nothing for no vertices; a hull of fewer than three points gives zero side lengths
    // and the plane frame's rotation. Debug drawing needs a world and is left to that service.
    static void MinimumAreaRectangle(UObject* WorldContextObject, const TArray<FVector>& InVerts,
                                     const FVector& SampleSurfaceNormal, FVector& OutRectCenter, FRotator& OutRectRotation,
                                     float& OutSideLengthX, float& OutSideLengthY, bool bDebugDraw);
};

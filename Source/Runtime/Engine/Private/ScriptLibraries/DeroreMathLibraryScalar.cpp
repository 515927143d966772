/*
 * Implements the scalar part of the script math library: byte and integer arithmetic, guarded
 * division and modulo, float math and trig in radians and degrees, rounding, clamping,
 * comparisons, conversions, selects and array extremum searches. Division or modulo by zero
 * reports through ReportScriptLibraryWarning and returns zero instead of trapping. Signed integer
 * arithmetic runs through uint32, so overflow wraps. The detail namespace clamps trig inputs and
 * provides one scan shared by all six array min/max functions.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "HAL/PlatformMath.h"
#include "ScriptLibraries/ScriptAngles.h"
#include "UObject/Class.h"

#include <cmath>

namespace DeroreMathScalarDetail {

// 0.017453292 and 57.295776: the script's own degree factors, kept apart from the core's.
constexpr float DegToRad = 0.017453292f;
constexpr float RadToDeg = 57.295776f;

// Pins A to [-1, 1] so asin and acos stay in their domain: 1.2 becomes 1. A NaN fails the first
// test and becomes -1.
float ClampUnit(float A) { return A >= -1.0f ? (A < 1.0f ? A : 1.0f) : -1.0f; }

template <typename T>
void ScanExtreme(const TArray<T>& Values, bool bMax, int32& OutIndex, T& OutValue) {
    // An empty array leaves index -1 and value zero. The first element seeds the result. The
    // strict comparison keeps the earliest index on ties: the max of [3, 7, 7] is at index 1.
    OutIndex = -1;
    OutValue = T(0);
    for (int32 Index = 0; Index < Values.Num(); ++Index) {
        if (Index == 0 || (bMax ? Values[Index] > OutValue : Values[Index] < OutValue)) {
            OutIndex = Index;
            OutValue = Values[Index];
        }
    }
}

} // namespace DeroreMathScalarDetail

using namespace DeroreMathScalarDetail;

// The sum is computed in int and truncated to 8 bits, so 200 + 100 gives 44. Subtraction and
// multiplication wrap the same way.
uint8 UDeroreMathLibrary::Add_ByteByte(uint8 A, uint8 B) { return uint8(A + B); }
uint8 UDeroreMathLibrary::Subtract_ByteByte(uint8 A, uint8 B) { return uint8(A - B); }
uint8 UDeroreMathLibrary::Multiply_ByteByte(uint8 A, uint8 B) { return uint8(A * B); }
uint8 UDeroreMathLibrary::Divide_ByteByte(uint8 A, uint8 B) {
    // Any nonzero divisor gives a quotient that fits in a byte, so only zero needs a guard.
    if (B == 0) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_ByteByte");
        return 0;
    }
    return uint8(A / B);
}
uint8 UDeroreMathLibrary::Percent_ByteByte(uint8 A, uint8 B) {
    if (B == 0) {
        ReportScriptLibraryWarning(u"Modulo by zero");
        return 0;
    }
    return uint8(A % B);
}
// Working in uint32 wraps without signed overflow: 2147483647 + 1 gives -2147483648.
int32 UDeroreMathLibrary::Add_IntInt(int32 A, int32 B) { return int32(uint32(A) + uint32(B)); }
int32 UDeroreMathLibrary::Subtract_IntInt(int32 A, int32 B) { return int32(uint32(A) - uint32(B)); }
int32 UDeroreMathLibrary::Multiply_IntInt(int32 A, int32 B) { return int32(uint32(A) * uint32(B)); }
int32 UDeroreMathLibrary::Divide_IntInt(int32 A, int32 B) {
    if (B == 0) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_IntInt");
        return 0;
    }
    // The processor traps on the one unrepresentable quotient; wrapping gives A itself.
    if (B == -1) return int32(0u - uint32(A));
    return A / B;
}
int32 UDeroreMathLibrary::Percent_IntInt(int32 A, int32 B) {
    if (B == 0) {
        ReportScriptLibraryWarning(u"Modulo by zero");
        return 0;
    }
    // Any value modulo -1 is 0. Answering directly also avoids the processor trap on -2147483648 %
    // -1.
    if (B == -1) return 0;
    return A % B;
}
int32 UDeroreMathLibrary::And_IntInt(int32 A, int32 B) { return A & B; }
int32 UDeroreMathLibrary::Or_IntInt(int32 A, int32 B) { return A | B; }
int32 UDeroreMathLibrary::Xor_IntInt(int32 A, int32 B) { return A ^ B; }
// Negation goes through uint32, so -2147483648, which has no positive counterpart, comes back
// unchanged.
int32 UDeroreMathLibrary::Abs_Int(int32 A) { return A < 0 ? int32(0u - uint32(A)) : A; }
float UDeroreMathLibrary::Multiply_IntFloat(int32 A, float B) { return float(A) * B; }
float UDeroreMathLibrary::Add_FloatFloat(float A, float B) { return A + B; }
float UDeroreMathLibrary::Subtract_FloatFloat(float A, float B) { return A - B; }
float UDeroreMathLibrary::Multiply_FloatFloat(float A, float B) { return A * B; }
float UDeroreMathLibrary::Divide_FloatFloat(float A, float B) {
    // The test catches both signs of zero, and also a NaN divisor, since NaN fails B == B. An
    // infinite divisor goes through.
    if (!(B != 0.0f) || B != B) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_FloatFloat");
        return 0.0f;
    }
    return A / B;
}
float UDeroreMathLibrary::Percent_FloatFloat(float A, float B) {
    if (!(B != 0.0f) || B != B) {
        ReportScriptLibraryWarning(u"Modulo by zero");
        return 0.0f;
    }
    // fmod keeps the dividend's sign: -5.5 and 2 give -1.5.
    return std::fmod(A, B);
}
int32 UDeroreMathLibrary::FMod(float Dividend, float Divisor, float& Remainder) {
    if (!(Divisor != 0.0f) || Divisor != Divisor) {
        ReportScriptLibraryWarning(u"Attempted modulo 0 - returning 0.");
        Remainder = 0.0f;
        return 0;
    }
    // The remainder keeps the dividend's sign and the quotient is truncated. For example, 7.5 and
    // 2 give remainder 1.5 and return 3, while -7.5 and 2 give -1.5 and return -3.
    Remainder = std::fmod(Dividend, Divisor);
    return FTrunc(Dividend / Divisor);
}
float UDeroreMathLibrary::MultiplyMultiply_FloatFloat(float Base, float Exp) { return std::pow(Base, Exp); }
float UDeroreMathLibrary::Square(float A) { return A * A; }
float UDeroreMathLibrary::Abs(float A) { return std::fabs(A); }
float UDeroreMathLibrary::Exp(float A) { return std::exp(A); }
float UDeroreMathLibrary::Loge(float A) { return std::log(A); }
float UDeroreMathLibrary::Sqrt(float A) {
    // A NaN fails both tests, so it warns and returns 0, like a negative input.
    if (A > 0.0f) return std::sqrt(A);
    if (A == 0.0f) return 0.0f;
    ReportScriptLibraryWarning(u"Attempt to take Sqrt() of negative number - returning 0.");
    return 0.0f;
}
float UDeroreMathLibrary::GetPI() { return 3.1415927f; }
float UDeroreMathLibrary::MultiplyByPi(float Value) { return Value * 3.1415927f; }
float UDeroreMathLibrary::Sin(float A) { return std::sin(A); }
float UDeroreMathLibrary::Cos(float A) { return std::cos(A); }
float UDeroreMathLibrary::Tan(float A) { return std::tan(A); }
float UDeroreMathLibrary::Atan(float A) { return std::atan(A); }
float UDeroreMathLibrary::Asin(float A) { return std::asin(ClampUnit(A)); }
float UDeroreMathLibrary::Acos(float A) { return std::acos(ClampUnit(A)); }
// The first argument is the Y-like term: Atan2(1, 0) gives half of pi.
float UDeroreMathLibrary::Atan2(float A, float B) { return std::atan2(A, B); }
float UDeroreMathLibrary::DegSin(float A) { return std::sin(A * DegToRad); }
float UDeroreMathLibrary::DegCos(float A) { return std::cos(A * DegToRad); }
float UDeroreMathLibrary::DegTan(float A) { return std::tan(A * DegToRad); }
float UDeroreMathLibrary::DegAsin(float A) { return std::asin(ClampUnit(A)) * RadToDeg; }
float UDeroreMathLibrary::DegAcos(float A) { return std::acos(ClampUnit(A)) * RadToDeg; }
float UDeroreMathLibrary::DegAtan(float A) { return std::atan(A) * RadToDeg; }
float UDeroreMathLibrary::DegAtan2(float A, float B) { return std::atan2(A, B) * RadToDeg; }
float UDeroreMathLibrary::DegreesToRadians(float A) { return A * DegToRad; }
float UDeroreMathLibrary::RadiansToDegrees(float A) { return A * RadToDeg; }
int32 UDeroreMathLibrary::FTrunc(float A) { return FPlatformMath::TruncToInt(A); }
int32 UDeroreMathLibrary::FFloor(float A) { return FPlatformMath::FloorToInt(A); }
int32 UDeroreMathLibrary::FCeil(float A) { return FPlatformMath::CeilToInt(A); }
int32 UDeroreMathLibrary::Round(float A) { return FPlatformMath::RoundToInt(A); }
// The sign follows A, because truncation goes toward zero: -1.25 gives -0.25.
float UDeroreMathLibrary::Fraction(float A) { return A - float(FTrunc(A)); }
float UDeroreMathLibrary::GridSnap_Float(float Location, float GridSize) {
    if (GridSize == 0.0f) return Location;
    // Rounds to the nearest multiple, with halves going up. Location 7 with GridSize 5 gives
    // floor(1.9) * 5 = 5, and 7.5 gives floor(2) * 5 = 10. A zero GridSize returns Location
    // unchanged.
    return float(FFloor((Location + GridSize / 2.0f) / GridSize)) * GridSize;
}
float UDeroreMathLibrary::SignOfFloat(float A) { return A > 0.0f ? 1.0f : (A == 0.0f ? 0.0f : -1.0f); }
int32 UDeroreMathLibrary::SignOfInteger(int32 A) { return A > 0 ? 1 : (A == 0 ? 0 : -1); }
int32 UDeroreMathLibrary::Max(int32 A, int32 B) { return A < B ? B : A; }
int32 UDeroreMathLibrary::Min(int32 A, int32 B) { return B < A ? B : A; }
// If either input is NaN the comparison fails and B is returned. FMin behaves the same way.
float UDeroreMathLibrary::FMax(float A, float B) { return A >= B ? A : B; }
float UDeroreMathLibrary::FMin(float A, float B) { return A > B ? B : A; }
// When Min exceeds Max, values below Min give Min and every other value gives Max.
int32 UDeroreMathLibrary::Clamp(int32 Value, int32 Min, int32 Max) { return Value < Min ? Min : (Value < Max ? Value : Max); }
float UDeroreMathLibrary::FClamp(float Value, float Min, float Max) {
    // Written so that a NaN Value fails the test and returns Min.
    if (!(Value >= Min)) return Min;
    return Value >= Max ? Max : Value;
}
float UDeroreMathLibrary::ClampAngle(float AngleDegrees, float MinAngleDegrees, float MaxAngleDegrees) {
    // Half is half the width of the arc from MinAngleDegrees to MaxAngleDegrees, and Centre is its
    // midpoint. An angle whose normalized offset from Centre lies beyond Half on either side snaps
    // to the nearer end before the final normalization.
    const float Half = ScriptWrapDegrees(MaxAngleDegrees - MinAngleDegrees) / 2.0f;
    const float Centre = ScriptWrapDegrees(MinAngleDegrees + Half);
    const float Offset = ScriptNormalizeDegrees(AngleDegrees - Centre);
    if (Offset > Half) {
        AngleDegrees = Centre + Half;
    } else if (Offset < -Half) {
        AngleDegrees = Centre - Half;
    }
    return ScriptNormalizeDegrees(AngleDegrees);
}
bool UDeroreMathLibrary::InRange_FloatFloat(float Value, float Min, float Max, bool InclusiveMin, bool InclusiveMax) {
    // Each bound is inclusive or exclusive according to its own flag, so Value equal to Min passes
    // only when InclusiveMin is set.
    return (InclusiveMin ? Value >= Min : Value > Min) && (InclusiveMax ? Value <= Max : Value < Max);
}
bool UDeroreMathLibrary::EqualEqual_ByteByte(uint8 A, uint8 B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_ByteByte(uint8 A, uint8 B) { return A != B; }
bool UDeroreMathLibrary::Less_ByteByte(uint8 A, uint8 B) { return A < B; }
bool UDeroreMathLibrary::LessEqual_ByteByte(uint8 A, uint8 B) { return A <= B; }
bool UDeroreMathLibrary::Greater_ByteByte(uint8 A, uint8 B) { return A > B; }
bool UDeroreMathLibrary::GreaterEqual_ByteByte(uint8 A, uint8 B) { return A >= B; }
bool UDeroreMathLibrary::EqualEqual_IntInt(int32 A, int32 B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_IntInt(int32 A, int32 B) { return A != B; }
bool UDeroreMathLibrary::Less_IntInt(int32 A, int32 B) { return A < B; }
bool UDeroreMathLibrary::LessEqual_IntInt(int32 A, int32 B) { return A <= B; }
bool UDeroreMathLibrary::Greater_IntInt(int32 A, int32 B) { return A > B; }
bool UDeroreMathLibrary::GreaterEqual_IntInt(int32 A, int32 B) { return A >= B; }
bool UDeroreMathLibrary::EqualEqual_FloatFloat(float A, float B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_FloatFloat(float A, float B) { return A != B; }
bool UDeroreMathLibrary::Less_FloatFloat(float A, float B) { return A < B; }
bool UDeroreMathLibrary::LessEqual_FloatFloat(float A, float B) { return A <= B; }
bool UDeroreMathLibrary::Greater_FloatFloat(float A, float B) { return A > B; }
bool UDeroreMathLibrary::GreaterEqual_FloatFloat(float A, float B) { return A >= B; }
bool UDeroreMathLibrary::NearlyEqual_FloatFloat(float A, float B, float ErrorTolerance) {
    // The comparison is strict, so a zero ErrorTolerance never reports equality, even for
    // identical values.
    return std::fabs(A - B) < ErrorTolerance;
}
bool UDeroreMathLibrary::EqualEqual_BoolBool(bool A, bool B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_BoolBool(bool A, bool B) { return A != B; }
bool UDeroreMathLibrary::EqualEqual_NameName(FName A, FName B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_NameName(FName A, FName B) { return A != B; }
bool UDeroreMathLibrary::EqualEqual_ObjectObject(UObject* A, UObject* B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_ObjectObject(UObject* A, UObject* B) { return A != B; }
bool UDeroreMathLibrary::EqualEqual_ClassClass(UClass* A, UClass* B) { return A == B; }
bool UDeroreMathLibrary::NotEqual_ClassClass(UClass* A, UClass* B) { return A != B; }
bool UDeroreMathLibrary::BooleanAND(bool A, bool B) { return A && B; }
bool UDeroreMathLibrary::BooleanOR(bool A, bool B) { return A || B; }
bool UDeroreMathLibrary::BooleanXOR(bool A, bool B) { return A != B; }
bool UDeroreMathLibrary::Not_PreBool(bool A) { return !A; }
uint8 UDeroreMathLibrary::Conv_BoolToByte(bool InBool) { return InBool ? 1 : 0; }
int32 UDeroreMathLibrary::Conv_BoolToInt(bool InBool) { return InBool ? 1 : 0; }
float UDeroreMathLibrary::Conv_BoolToFloat(bool InBool) { return InBool ? 1.0f : 0.0f; }
int32 UDeroreMathLibrary::Conv_ByteToInt(uint8 InByte) { return InByte; }
float UDeroreMathLibrary::Conv_ByteToFloat(uint8 InByte) { return float(InByte); }
// Keeps only the low 8 bits: 300 gives 44 and -1 gives 255.
uint8 UDeroreMathLibrary::Conv_IntToByte(int32 InInt) { return uint8(uint32(InInt) & 0xFFu); }
bool UDeroreMathLibrary::Conv_IntToBool(int32 InInt) { return InInt != 0; }
float UDeroreMathLibrary::Conv_IntToFloat(int32 InInt) { return float(InInt); }
float UDeroreMathLibrary::SelectFloat(float A, float B, bool bPickA) { return bPickA ? A : B; }
int32 UDeroreMathLibrary::SelectInt(int32 A, int32 B, bool bPickA) { return bPickA ? A : B; }
FString UDeroreMathLibrary::SelectString(const FString& A, const FString& B, bool bPickA) { return bPickA ? A : B; }
FVector UDeroreMathLibrary::SelectVector(FVector A, FVector B, bool bPickA) { return bPickA ? A : B; }
FRotator UDeroreMathLibrary::SelectRotator(FRotator A, FRotator B, bool bPickA) { return bPickA ? A : B; }
FLinearColor UDeroreMathLibrary::SelectColor(FLinearColor A, FLinearColor B, bool bPickA) { return bPickA ? A : B; }
FTransform UDeroreMathLibrary::SelectTransform(const FTransform& A, const FTransform& B, bool bPickA) { return bPickA ? A : B; }
UObject* UDeroreMathLibrary::SelectObject(UObject* A, UObject* B, bool bSelectA) { return bSelectA ? A : B; }
UClass* UDeroreMathLibrary::SelectClass(UClass* A, UClass* B, bool bSelectA) { return bSelectA ? A : B; }
bool UDeroreMathLibrary::ClassIsChildOf(UClass* TestClass, UClass* ParentClass) {
    // A null class on either side gives false without calling IsChildOf.
    return TestClass != nullptr && ParentClass != nullptr && TestClass->IsChildOf(ParentClass);
}
void UDeroreMathLibrary::MaxOfIntArray(const TArray<int32>& IntArray, int32& IndexOfMaxValue, int32& MaxValue) {
    ScanExtreme(IntArray, true, IndexOfMaxValue, MaxValue);
}
void UDeroreMathLibrary::MinOfIntArray(const TArray<int32>& IntArray, int32& IndexOfMinValue, int32& MinValue) {
    ScanExtreme(IntArray, false, IndexOfMinValue, MinValue);
}
void UDeroreMathLibrary::MaxOfFloatArray(const TArray<float>& FloatArray, int32& IndexOfMaxValue, float& MaxValue) {
    ScanExtreme(FloatArray, true, IndexOfMaxValue, MaxValue);
}
void UDeroreMathLibrary::MinOfFloatArray(const TArray<float>& FloatArray, int32& IndexOfMinValue, float& MinValue) {
    ScanExtreme(FloatArray, false, IndexOfMinValue, MinValue);
}
void UDeroreMathLibrary::MaxOfByteArray(const TArray<uint8>& ByteArray, int32& IndexOfMaxValue, uint8& MaxValue) {
    ScanExtreme(ByteArray, true, IndexOfMaxValue, MaxValue);
}
void UDeroreMathLibrary::MinOfByteArray(const TArray<uint8>& ByteArray, int32& IndexOfMinValue, uint8& MinValue) {
    ScanExtreme(ByteArray, false, IndexOfMinValue, MinValue);
}

/*
 * Implements the vector, 2D vector, rotator, transform and color parts of the script math library.
 * Normalization mostly goes through SafeNormal, which returns zero for near-zero input instead of
 * dividing. Rotators built from one or two axes share FromOneAxis and FromTwoAxes, which complete
 * a right-handed frame and read it back through FMatrix::Rotator. Transform helpers work directly
 * on rotation, translation and per-axis scale, applying scale, then rotation, then translation.
 * The inverse helpers divide scale back out with SafeDivide, so a zero scale gives zero.
 */
#include "ScriptLibraries/DeroreMathLibrary.h"

#include "HAL/PlatformMath.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "ScriptLibraries/ScriptAngles.h"

#include <cmath>

namespace DeroreMathVectorDetail {

// The script's safe normal: exact at squared length 1, a one-step inverse square root
// estimate above 1e-8, zero below.
FVector SafeNormal(const FVector& V) {
    const float SizeSquared = V.SizeSquared();
    if (SizeSquared == 1.0f) return V;
    if (SizeSquared < 1e-8f) return FVector(0.0f, 0.0f, 0.0f);
    return V * FPlatformMath::InvSqrt(SizeSquared);
}
FRotator RotatorFromRows(const FVector& X, const FVector& Y, const FVector& Z) {
    // X, Y and Z fill the first three matrix rows with a zero fourth row, and FMatrix::Rotator
    // reads the angles back from those rows.
    return FMatrix(X, Y, Z, FVector(0.0f, 0.0f, 0.0f)).Rotator();
}
FVector AuxiliaryAxis(const FVector& Primary) {
    // World up serves as the helper axis unless Primary is nearly vertical, in which case world X
    // is used, so crossing it with a unit Primary stays well away from zero.
    return std::fabs(Primary.Z) < 0.9999f ? FVector(0.0f, 0.0f, 1.0f) : FVector(1.0f, 0.0f, 0.0f);
}
// The three axes in X, Y, Z order, each given by where its slot lies: Axis[0] is X.
FRotator FromAxes(FVector Axes[3]) { return RotatorFromRows(Axes[0], Axes[1], Axes[2]); }

// Builds a right-handed frame from a primary axis (slot P) and a secondary axis (slot S).
FRotator FromTwoAxes(int32 P, const FVector& Primary, int32 S, const FVector& Secondary) {
    FVector Axes[3];
    const FVector NP = SafeNormal(Primary);
    FVector NS = SafeNormal(Secondary);
    // When the two axes are parallel or opposite to within 1e-8, Secondary is replaced by the
    // auxiliary axis so that a third axis can still be formed.
    if (std::fabs(std::fabs(FVector::DotProduct(NP, NS)) - 1.0f) <= 1e-8f) NS = AuxiliaryAxis(NP);
    // The slot numbers 0, 1 and 2 sum to 3, so the remaining slot is 3 - P - S.
    const int32 Third = 3 - P - S;
    Axes[P] = NP;
    // If S follows P cyclically (X then Y, Y then Z, Z then X), the third axis is Primary x
    // Secondary; otherwise it is Secondary x Primary. For P 0 and S 1 this gives Z = X x Y and
    // then Y = Z x X. Primary keeps its direction, and Secondary is rebuilt to be exactly
    // orthogonal to it.
    if ((P + 1) % 3 == S) {
        Axes[Third] = SafeNormal(FVector::CrossProduct(NP, NS));
        Axes[S] = FVector::CrossProduct(Axes[Third], NP);
    } else {
        Axes[Third] = SafeNormal(FVector::CrossProduct(NS, NP));
        Axes[S] = FVector::CrossProduct(NP, Axes[Third]);
    }
    return FromAxes(Axes);
}
FRotator FromOneAxis(int32 P, const FVector& Primary) {
    const FVector N = SafeNormal(Primary);
    const FVector Aux = AuxiliaryAxis(N);
    FVector Axes[3];
    Axes[P] = N;
    // Each branch orders its cross products so the frame is right-handed. With N = (1,0,0) and Aux
    // = (0,0,1), Y = Aux x N = (0,1,0) and Z = N x Y = (0,0,1), which is the identity frame.
    if (P == 0) {
        Axes[1] = SafeNormal(FVector::CrossProduct(Aux, N));
        Axes[2] = FVector::CrossProduct(N, Axes[1]);
    } else if (P == 1) {
        Axes[0] = SafeNormal(FVector::CrossProduct(N, Aux));
        Axes[2] = FVector::CrossProduct(Axes[0], N);
    } else {
        // A vertical Z primary switches Aux to world X. N = (0,0,1) gives Y = N x Aux = (0,1,0)
        // and X = Y x N = (1,0,0).
        Axes[1] = SafeNormal(FVector::CrossProduct(N, Aux));
        Axes[0] = FVector::CrossProduct(Axes[1], N);
    }
    return FromAxes(Axes);
}

} // namespace DeroreMathVectorDetail

using namespace DeroreMathVectorDetail;

FVector UDeroreMathLibrary::MakeVector(float X, float Y, float Z) { return FVector(X, Y, Z); }
void UDeroreMathLibrary::BreakVector(FVector InVec, float& X, float& Y, float& Z) {
    X = InVec.X;
    Y = InVec.Y;
    Z = InVec.Z;
}
FVector UDeroreMathLibrary::Add_VectorVector(FVector A, FVector B) { return A + B; }
FVector UDeroreMathLibrary::Subtract_VectorVector(FVector A, FVector B) { return A - B; }
FVector UDeroreMathLibrary::Multiply_VectorVector(FVector A, FVector B) { return A * B; }
FVector UDeroreMathLibrary::Add_VectorFloat(FVector A, float B) { return FVector(A.X + B, A.Y + B, A.Z + B); }
FVector UDeroreMathLibrary::Subtract_VectorFloat(FVector A, float B) { return FVector(A.X - B, A.Y - B, A.Z - B); }
FVector UDeroreMathLibrary::Multiply_VectorFloat(FVector A, float B) { return A * B; }
FVector UDeroreMathLibrary::Divide_VectorFloat(FVector A, float B) {
    if (B == 0.0f) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_VectorFloat");
        return FVector(0.0f, 0.0f, 0.0f);
    }
    // Multiplies by the reciprocal once instead of dividing each component.
    return A * (1.0f / B);
}
FVector UDeroreMathLibrary::Divide_VectorVector(FVector A, FVector B) {
    // A zero in any component zeroes the whole result, not only that component.
    if (B.X == 0.0f || B.Y == 0.0f || B.Z == 0.0f) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_VectorVector");
        return FVector(0.0f, 0.0f, 0.0f);
    }
    return A / B;
}
FVector UDeroreMathLibrary::NegateVector(FVector A) { return -A; }
float UDeroreMathLibrary::Dot_VectorVector(FVector A, FVector B) { return FVector::DotProduct(A, B); }
FVector UDeroreMathLibrary::Cross_VectorVector(FVector A, FVector B) { return FVector::CrossProduct(A, B); }
float UDeroreMathLibrary::VSize(FVector A) { return A.Size(); }
float UDeroreMathLibrary::VSizeSquared(FVector A) { return A.SizeSquared(); }
FVector UDeroreMathLibrary::Normal(FVector A) { return SafeNormal(A); }
float UDeroreMathLibrary::GetMaxElement(FVector A) { return FMax(FMax(A.X, A.Y), A.Z); }
float UDeroreMathLibrary::GetMinElement(FVector A) { return FMin(FMin(A.X, A.Y), A.Z); }
FVector UDeroreMathLibrary::ClampVectorSize(FVector A, float Min, float Max) {
    const float Length = A.Size();
    // A near-zero vector has no direction and comes back as zero even when Min is positive.
    // Otherwise the length is clamped and reapplied: (3,4,0) with Max 2 has length 5 and becomes
    // (1.2,1.6,0).
    const FVector Direction = Length > 1e-8f ? A / Length : FVector(0.0f, 0.0f, 0.0f);
    const float Size = Length < Min ? Min : (Length >= Max ? Max : Length);
    return Direction * Size;
}
FVector UDeroreMathLibrary::GetDirectionVector(FVector From, FVector To) { return SafeNormal(To - From); }
FVector UDeroreMathLibrary::MirrorVectorByNormal(FVector InVect, FVector InNormal) {
    const FVector N = SafeNormal(InNormal);
    // Reflects across the plane of the normalized normal: (1,-1,0) against (0,1,0) has dot -1 and
    // becomes (1,1,0).
    return InVect - N * (2.0f * FVector::DotProduct(InVect, N));
}
FVector UDeroreMathLibrary::ProjectVectorOnToVector(FVector V, FVector Target) {
    const float SizeSquared = Target.SizeSquared();
    // Scales Target by dot(V, Target) / |Target|^2, so Target need not be unit length: (2,3,0)
    // onto (2,0,0) gives 4 / 4 * Target = (2,0,0).
    if (SizeSquared > 1e-8f) return Target * (FVector::DotProduct(V, Target) / SizeSquared);
    ReportScriptLibraryWarning(u"Divide by zero: ProjectVectorOnToVector with zero Target vector");
    return FVector(0.0f, 0.0f, 0.0f);
}
FVector UDeroreMathLibrary::ProjectVectorOnToPlane(FVector V, FVector PlaneNormal) {
    // PlaneNormal is used as given, without normalizing, so the result is the projection onto the
    // plane only when the normal has unit length. ProjectPointOnToPlane below relies on the same
    // condition.
    return V - PlaneNormal * FVector::DotProduct(V, PlaneNormal);
}
FVector UDeroreMathLibrary::ProjectPointOnToPlane(FVector Point, FVector PlaneBase, FVector PlaneNormal) {
    return Point - PlaneNormal * FVector::DotProduct(Point - PlaneBase, PlaneNormal);
}
FVector UDeroreMathLibrary::RotateAngleAxis(FVector InVect, float AngleDeg, FVector Axis) {
    // The axis is normalized first, so callers may pass any length. A near-zero axis becomes the
    // zero vector.
    return InVect.RotateAngleAxis(AngleDeg, SafeNormal(Axis));
}
bool UDeroreMathLibrary::EqualEqual_VectorVector(FVector A, FVector B, float ErrorTolerance) {
    // The tolerance is inclusive for each component, unlike NearlyEqual_FloatFloat.
    // NotEqual_VectorVector is the exact negation of this test.
    return std::fabs(A.X - B.X) <= ErrorTolerance && std::fabs(A.Y - B.Y) <= ErrorTolerance &&
           std::fabs(A.Z - B.Z) <= ErrorTolerance;
}
bool UDeroreMathLibrary::NotEqual_VectorVector(FVector A, FVector B, float ErrorTolerance) {
    return std::fabs(A.X - B.X) > ErrorTolerance || std::fabs(A.Y - B.Y) > ErrorTolerance ||
           std::fabs(A.Z - B.Z) > ErrorTolerance;
}
FVector UDeroreMathLibrary::Conv_FloatToVector(float InFloat) { return FVector(InFloat); }
FVector2D UDeroreMathLibrary::Conv_VectorToVector2D(FVector InVector) { return FVector2D(InVector.X, InVector.Y); }
FVector UDeroreMathLibrary::Conv_Vector2DToVector(FVector2D InVector2D, float Z) { return FVector(InVector2D.X, InVector2D.Y, Z); }
FLinearColor UDeroreMathLibrary::Conv_VectorToLinearColor(FVector InVec) { return FLinearColor(InVec.X, InVec.Y, InVec.Z, 1.0f); }
FVector UDeroreMathLibrary::Conv_LinearColorToVector(FLinearColor InLinearColor) {
    return FVector(InLinearColor.R, InLinearColor.G, InLinearColor.B);
}
FRotator UDeroreMathLibrary::Conv_VectorToRotator(FVector InVec) {
    constexpr float InvPi = 0.31830987f;
    // Yaw comes from the XY heading and Pitch from Z against the horizontal length; Roll is always
    // 0. For example, (1,1,0) gives Yaw 45 and Pitch 0, and (0,0,1) gives Pitch 90.
    const float Yaw = std::atan2(InVec.Y, InVec.X) * 180.0f * InvPi;
    const float Pitch = std::atan2(InVec.Z, std::sqrt(InVec.X * InVec.X + InVec.Y * InVec.Y)) * 180.0f * InvPi;
    return FRotator(Pitch, Yaw, 0.0f);
}
FTransform UDeroreMathLibrary::Conv_VectorToTransform(FVector InLocation) {
    return FTransform(FQuat(0.0f, 0.0f, 0.0f, 1.0f), InLocation);
}
FVector UDeroreMathLibrary::GreaterGreater_VectorRotator(FVector A, FRotator B) { return B.RotateVector(A); }
FVector UDeroreMathLibrary::LessLess_VectorRotator(FVector A, FRotator B) { return B.UnrotateVector(A); }
FVector2D UDeroreMathLibrary::MakeVector2D(float X, float Y) { return FVector2D(X, Y); }
void UDeroreMathLibrary::BreakVector2D(FVector2D InVec, float& X, float& Y) {
    X = InVec.X;
    Y = InVec.Y;
}
FVector2D UDeroreMathLibrary::Add_Vector2DVector2D(FVector2D A, FVector2D B) { return A + B; }
FVector2D UDeroreMathLibrary::Subtract_Vector2DVector2D(FVector2D A, FVector2D B) { return A - B; }
FVector2D UDeroreMathLibrary::Add_Vector2DFloat(FVector2D A, float B) { return FVector2D(A.X + B, A.Y + B); }
FVector2D UDeroreMathLibrary::Subtract_Vector2DFloat(FVector2D A, float B) { return FVector2D(A.X - B, A.Y - B); }
FVector2D UDeroreMathLibrary::Multiply_Vector2DFloat(FVector2D A, float B) { return A * B; }
FVector2D UDeroreMathLibrary::Divide_Vector2DFloat(FVector2D A, float B) {
    if (B == 0.0f) {
        ReportScriptLibraryWarning(u"Divide by zero: Divide_Vector2DFloat");
        return FVector2D(0.0f, 0.0f);
    }
    return A * (1.0f / B);
}
float UDeroreMathLibrary::DotProduct2D(FVector2D A, FVector2D B) { return A.X * B.X + A.Y * B.Y; }
float UDeroreMathLibrary::CrossProduct2D(FVector2D A, FVector2D B) { return A.X * B.Y - A.Y * B.X; }
float UDeroreMathLibrary::VSize2D(FVector2D A) { return std::sqrt(A.X * A.X + A.Y * A.Y); }
float UDeroreMathLibrary::VSize2DSquared(FVector2D A) { return A.X * A.X + A.Y * A.Y; }
FVector2D UDeroreMathLibrary::Normal2D(FVector2D A) {
    const float SizeSquared = A.X * A.X + A.Y * A.Y;
    if (SizeSquared > 1e-8f) return A * FPlatformMath::InvSqrt(SizeSquared);
    return FVector2D(0.0f, 0.0f);
}

FRotator UDeroreMathLibrary::MakeRot(float Pitch, float Yaw, float Roll) { return FRotator(Pitch, Yaw, Roll); }
void UDeroreMathLibrary::BreakRot(FRotator InRot, float& Pitch, float& Yaw, float& Roll) {
    Pitch = InRot.Pitch;
    Yaw = InRot.Yaw;
    Roll = InRot.Roll;
}
// The quaternion product B * A applies A first, then B.
FRotator UDeroreMathLibrary::ComposeRotators(FRotator A, FRotator B) { return (B.Quaternion() * A.Quaternion()).Rotator(); }
FRotator UDeroreMathLibrary::NegateRotator(FRotator A) { return A.Quaternion().Inverse().Rotator(); }
FRotator UDeroreMathLibrary::Multiply_RotatorFloat(FRotator A, float B) { return A * B; }
FRotator UDeroreMathLibrary::NormalizedDeltaRotator(FRotator A, FRotator B) {
    const FRotator Delta = A - B;
    // Each component of the raw difference passes through ScriptNormalizeDegrees on its own. The
    // rotator equality tests below compare these normalized components against the tolerance.
    return FRotator(ScriptNormalizeDegrees(Delta.Pitch), ScriptNormalizeDegrees(Delta.Yaw), ScriptNormalizeDegrees(Delta.Roll));
}
bool UDeroreMathLibrary::EqualEqual_RotatorRotator(FRotator A, FRotator B, float ErrorTolerance) {
    const FRotator D = NormalizedDeltaRotator(A, B);
    return std::fabs(D.Pitch) <= ErrorTolerance && std::fabs(D.Yaw) <= ErrorTolerance && std::fabs(D.Roll) <= ErrorTolerance;
}
bool UDeroreMathLibrary::NotEqual_RotatorRotator(FRotator A, FRotator B, float ErrorTolerance) {
    return !EqualEqual_RotatorRotator(A, B, ErrorTolerance);
}
FVector UDeroreMathLibrary::Conv_RotatorToVector(FRotator InRot) { return InRot.ToDirection(); }
FVector UDeroreMathLibrary::GetForwardVector(FRotator InRot) { return InRot.RotateVector(FVector(1.0f, 0.0f, 0.0f)); }
FVector UDeroreMathLibrary::GetRightVector(FRotator InRot) { return InRot.RotateVector(FVector(0.0f, 1.0f, 0.0f)); }
FVector UDeroreMathLibrary::GetUpVector(FRotator InRot) { return InRot.RotateVector(FVector(0.0f, 0.0f, 1.0f)); }
void UDeroreMathLibrary::GetAxes(FRotator A, FVector& X, FVector& Y, FVector& Z) {
    float Rows[3][3];
    // GetRotationRows fills the rotation matrix, and each row is copied out as one axis.
    A.GetRotationRows(Rows);
    X = FVector(Rows[0][0], Rows[0][1], Rows[0][2]);
    Y = FVector(Rows[1][0], Rows[1][1], Rows[1][2]);
    Z = FVector(Rows[2][0], Rows[2][1], Rows[2][2]);
}
void UDeroreMathLibrary::BreakRotIntoAxes(const FRotator& InRot, FVector& X, FVector& Y, FVector& Z) { GetAxes(InRot, X, Y, Z); }
FRotator UDeroreMathLibrary::MakeRotFromX(const FVector& X) { return FromOneAxis(0, X); }
FRotator UDeroreMathLibrary::MakeRotFromY(const FVector& Y) { return FromOneAxis(1, Y); }
FRotator UDeroreMathLibrary::MakeRotFromZ(const FVector& Z) { return FromOneAxis(2, Z); }
FRotator UDeroreMathLibrary::MakeRotFromXY(const FVector& X, const FVector& Y) { return FromTwoAxes(0, X, 1, Y); }
FRotator UDeroreMathLibrary::MakeRotFromXZ(const FVector& X, const FVector& Z) { return FromTwoAxes(0, X, 2, Z); }
FRotator UDeroreMathLibrary::MakeRotFromYX(const FVector& Y, const FVector& X) { return FromTwoAxes(1, Y, 0, X); }
FRotator UDeroreMathLibrary::MakeRotFromYZ(const FVector& Y, const FVector& Z) { return FromTwoAxes(1, Y, 2, Z); }
FRotator UDeroreMathLibrary::MakeRotFromZX(const FVector& Z, const FVector& X) { return FromTwoAxes(2, Z, 0, X); }
FRotator UDeroreMathLibrary::MakeRotFromZY(const FVector& Z, const FVector& Y) { return FromTwoAxes(2, Z, 1, Y); }
FRotator UDeroreMathLibrary::MakeRotationFromAxes(FVector Forward, FVector Right, FVector Up) {
    // Each axis is normalized only if its squared length exceeds 1e-8; shorter ones pass through
    // unchanged. The three axes are not made orthogonal.
    auto NormalIfLong = [](const FVector& V) { return V.SizeSquared() > 1e-8f ? V * (1.0f / V.Size()) : V; };
    return RotatorFromRows(NormalIfLong(Forward), NormalIfLong(Right), NormalIfLong(Up));
}
FRotator UDeroreMathLibrary::FindLookAtRotation(const FVector& Start, const FVector& Target) { return MakeRotFromX(Target - Start); }
FRotator UDeroreMathLibrary::RotatorFromAxisAndAngle(FVector Axis, float Angle) {
    const FVector N = SafeNormal(Axis);
    // Angle is in degrees, and half of it in radians builds the quaternion: axis (0,0,1) with 90
    // gives (0, 0, 0.707, 0.707).
    const float Half = Angle * 0.017453292f / 2.0f;
    const float S = std::sin(Half);
    return FQuat(N.X * S, N.Y * S, N.Z * S, std::cos(Half)).Rotator();
}

FTransform UDeroreMathLibrary::MakeTransform(FVector Location, FRotator Rotation, FVector Scale) {
    return FTransform(Rotation.Quaternion(), Location, Scale);
}
void UDeroreMathLibrary::BreakTransform(const FTransform& InTransform, FVector& Location, FRotator& Rotation, FVector& Scale) {
    Location = InTransform.GetTranslation();
    Rotation = InTransform.GetRotation().Rotator();
    Scale = InTransform.GetScale3D();
}
FTransform UDeroreMathLibrary::ComposeTransforms(const FTransform& A, const FTransform& B) {
    const FQuat QB = B.GetRotation();
    // B is applied after A. A's translation is scaled by B's scale, rotated by B's rotation and
    // offset by B's translation. The rotations combine as QB * QA and the scales multiply
    // componentwise.
    const FVector Translation = QB.RotateVector(B.GetScale3D() * A.GetTranslation()) + B.GetTranslation();
    return FTransform(QB * A.GetRotation(), Translation, A.GetScale3D() * B.GetScale3D());
}
namespace DeroreMathVectorDetail {
// Componentwise A / B with 0 where B is 0: a degenerate scale never yields infinity.
FVector SafeDivide(const FVector& A, const FVector& B) {
    return FVector(B.X == 0.0f ? 0.0f : A.X / B.X, B.Y == 0.0f ? 0.0f : A.Y / B.Y, B.Z == 0.0f ? 0.0f : A.Z / B.Z);
}
} // namespace DeroreMathVectorDetail
FTransform UDeroreMathLibrary::ConvertTransformToRelative(const FTransform& WorldTransform, const FTransform& LocalTransform) {
    // Scale is World over Local for each component, and rotation is World times the inverse of
    // Local. The translation subtracts Local's translation after rotating it by that rotation and
    // scaling it by that scale.
    const FVector Scale = SafeDivide(WorldTransform.GetScale3D(), LocalTransform.GetScale3D());
    const FQuat Rotation = WorldTransform.GetRotation() * LocalTransform.GetRotation().Inverse();
    const FVector Translation = WorldTransform.GetTranslation() - Scale * Rotation.RotateVector(LocalTransform.GetTranslation());
    return FTransform(Rotation, Translation, Scale);
}
FVector UDeroreMathLibrary::TransformLocation(const FTransform& T, FVector Location) {
    // The order is scale, then rotate, then translate.
    return T.GetRotation().RotateVector(T.GetScale3D() * Location) + T.GetTranslation();
}
// Only rotation is applied; neither scale nor translation affects the direction here.
FVector UDeroreMathLibrary::TransformDirection(const FTransform& T, FVector Direction) { return T.GetRotation().RotateVector(Direction); }
FVector UDeroreMathLibrary::InverseTransformLocation(const FTransform& T, FVector Location) {
    // Reverses TransformLocation step by step: subtract the translation, inverse-rotate, then
    // divide by scale. Zero-scale axes give 0.
    return SafeDivide(T.GetRotation().Inverse().RotateVector(Location - T.GetTranslation()), T.GetScale3D());
}
FVector UDeroreMathLibrary::InverseTransformDirection(const FTransform& T, FVector Direction) {
    return T.GetRotation().Inverse().RotateVector(Direction);
}

FLinearColor UDeroreMathLibrary::MakeColor(float R, float G, float B, float A) { return FLinearColor(R, G, B, A); }
void UDeroreMathLibrary::BreakColor(FLinearColor InColor, float& R, float& G, float& B, float& A) {
    R = InColor.R;
    G = InColor.G;
    B = InColor.B;
    A = InColor.A;
}
FLinearColor UDeroreMathLibrary::Conv_FloatToLinearColor(float InFloat) { return FLinearColor(InFloat, InFloat, InFloat, 1.0f); }
FLinearColor UDeroreMathLibrary::Conv_ColorToLinearColor(FColor InColor) { return FLinearColor(InColor); }
FColor UDeroreMathLibrary::Conv_LinearColorToColor(FLinearColor InLinearColor) {
    auto ToByte = [](float Value) {
        const int32 Truncated = FPlatformMath::TruncToInt(Value);
        // Truncates and clamps to 0..255, so 255.9 gives 255 and -3 gives 0.
        return uint8(Truncated < 0 ? 0 : (Truncated > 255 ? 255 : Truncated));
    };
    // Positive R, G and B are raised to a fixed power before scaling to 0..255, while zero and
    // negative channels give 0. Alpha is scaled linearly.
    auto Channel = [&](float C) { return ToByte(C > 0.0f ? std::pow(C, 0.45454544f) * 255.0f : 0.0f); };
    return FColor(Channel(InLinearColor.R), Channel(InLinearColor.G), Channel(InLinearColor.B), ToByte(InLinearColor.A * 255.0f));
}
FLinearColor UDeroreMathLibrary::Multiply_LinearColorFloat(FLinearColor A, float B) { return A * B; }
FLinearColor UDeroreMathLibrary::Multiply_LinearColorLinearColor(FLinearColor A, FLinearColor B) {
    return FLinearColor(A.R * B.R, A.G * B.G, A.B * B.B, A.A * B.A);
}
FLinearColor UDeroreMathLibrary::HSVToRGB(float H, float S, float V, float A) {
    // Hue is split into sectors, with F as the position inside one: H 90 gives Hue 1.5, sector 1
    // and F 0.5. P, Q and T are the low, falling and rising channel levels that the switch places.
    const float Hue = H * 0.016666668f;
    const int32 Sector = FPlatformMath::FloorToInt(Hue);
    const float F = Hue - float(Sector);
    const float P = V * (1.0f - S);
    const float Q = V * (1.0f - F * S);
    const float T = V * (1.0f - (1.0f - F) * S);
    // The double modulo folds any sector into 0..5, including negative ones: H -30 gives Hue -0.5
    // and sector -1, which maps to the default case.
    switch (((Sector % 6) + 6) % 6) {
    case 0: return FLinearColor(V, T, P, A);
    case 1: return FLinearColor(Q, V, P, A);
    case 2: return FLinearColor(P, V, T, A);
    case 3: return FLinearColor(P, Q, V, A);
    case 4: return FLinearColor(T, P, V, A);
    default: return FLinearColor(V, P, Q, A);
    }
}
// The HSV value travels packed in a color: R holds H, G holds S, B holds V and A holds alpha.
void UDeroreMathLibrary::HSVToRGB_Vector(FLinearColor HSV, FLinearColor& RGB) { RGB = HSVToRGB(HSV.R, HSV.G, HSV.B, HSV.A); }
void UDeroreMathLibrary::RGBToHSV(FLinearColor InColor, float& H, float& S, float& V, float& A) {
    const float Max = FMax(FMax(InColor.R, InColor.G), InColor.B);
    const float Min = FMin(FMin(InColor.R, InColor.G), InColor.B);
    const float Delta = Max - Min;
    H = 0.0f;
    // A grey input, with all channels equal, has no hue and keeps H at 0.
    if (Max != Min) {
        if (Max == InColor.R) {
            // Adding 360 before fmod keeps red-dominant hues non-negative: (1, 0, 0.5) gives -30 +
            // 360 = 330.
            H = std::fmod((InColor.G - InColor.B) / Delta * 60.0f + 360.0f, 360.0f);
        } else if (Max == InColor.G) {
            H = (InColor.B - InColor.R) / Delta * 60.0f + 120.0f;
        } else {
            H = (InColor.R - InColor.G) / Delta * 60.0f + 240.0f;
        }
    }
    // Black gives saturation 0 instead of dividing by a zero Max.
    S = Max != 0.0f ? Delta / Max : 0.0f;
    V = Max;
    A = InColor.A;
}
void UDeroreMathLibrary::RGBToHSV_Vector(FLinearColor RGB, FLinearColor& HSV) { RGBToHSV(RGB, HSV.R, HSV.G, HSV.B, HSV.A); }

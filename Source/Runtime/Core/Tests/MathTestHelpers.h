// Printers and tolerance checks shared by the math tests.
#pragma once

#include "Math/Color.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

inline void PrintTo(const FVector& V, std::ostream* Os) { *Os << "(" << V.X << ", " << V.Y << ", " << V.Z << ")"; }
inline void PrintTo(const FVector2D& V, std::ostream* Os) { *Os << "(" << V.X << ", " << V.Y << ")"; }
inline void PrintTo(const FRotator& R, std::ostream* Os) { *Os << "(P " << R.Pitch << ", Y " << R.Yaw << ", R " << R.Roll << ")"; }
inline void PrintTo(const FQuat& Q, std::ostream* Os) { *Os << "(" << Q.X << ", " << Q.Y << ", " << Q.Z << ", " << Q.W << ")"; }
inline void PrintTo(const FLinearColor& C, std::ostream* Os) { *Os << "(" << C.R << ", " << C.G << ", " << C.B << ", " << C.A << ")"; }
inline void PrintTo(const FColor& C, std::ostream* Os) {
    *Os << "(R " << int(C.R) << ", G " << int(C.G) << ", B " << int(C.B) << ", A " << int(C.A) << ")";
}
inline void PrintTo(const FMatrix& M, std::ostream* Os) {
    for (int Row = 0; Row < 4; ++Row) *Os << "[" << M.M[Row][0] << " " << M.M[Row][1] << " " << M.M[Row][2] << " " << M.M[Row][3] << "]";
}

namespace MathTest {

inline uint32_t Bits(float F) {
    uint32_t B;
    std::memcpy(&B, &F, 4);
    return B;
}

// Same bits in every component (tells -0 from +0).
inline bool BitEqual(const FVector& A, const FVector& B) { return Bits(A.X) == Bits(B.X) && Bits(A.Y) == Bits(B.Y) && Bits(A.Z) == Bits(B.Z); }
inline bool BitEqual(const FQuat& A, const FQuat& B) {
    return Bits(A.X) == Bits(B.X) && Bits(A.Y) == Bits(B.Y) && Bits(A.Z) == Bits(B.Z) && Bits(A.W) == Bits(B.W);
}

inline ::testing::AssertionResult Near(const FVector& A, const FVector& B, float Tolerance) {
    if (A.Equals(B, Tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(A) << " vs " << ::testing::PrintToString(B) << " (tolerance " << Tolerance
                                         << ")";
}
inline ::testing::AssertionResult Near(const FQuat& A, const FQuat& B, float Tolerance) {
    if (A.Equals(B, Tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(A) << " vs " << ::testing::PrintToString(B) << " (tolerance " << Tolerance
                                         << ")";
}
// The same rotation: Q or -Q.
inline ::testing::AssertionResult SameRotation(const FQuat& A, const FQuat& B, float Tolerance) {
    if (A.Equals(B, Tolerance) || A.Equals(-B, Tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(A) << " vs +/-" << ::testing::PrintToString(B);
}
inline ::testing::AssertionResult Near(const FRotator& A, const FRotator& B, float Tolerance) {
    if (FMath::Abs(A.Pitch - B.Pitch) <= Tolerance && FMath::Abs(A.Yaw - B.Yaw) <= Tolerance && FMath::Abs(A.Roll - B.Roll) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(A) << " vs " << ::testing::PrintToString(B);
}
inline ::testing::AssertionResult Near(const FMatrix& A, const FMatrix& B, float Tolerance) {
    if (A.Equals(B, Tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(A) << "\n vs " << ::testing::PrintToString(B);
}

// A small deterministic generator for test inputs (independent of the engine's Rand).
struct FTestRandom {
    uint32_t State;
    explicit FTestRandom(uint32_t Seed) : State(Seed) {}
    float Next() {
        State = State * 1664525u + 1013904223u;
        return float(State >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float Lo, float Hi) { return Lo + (Hi - Lo) * Next(); }
    FVector Vector(float Extent) { return FVector(Range(-Extent, Extent), Range(-Extent, Extent), Range(-Extent, Extent)); }
    FRotator Rotator() { return FRotator(Range(-180.0f, 180.0f), Range(-180.0f, 180.0f), Range(-180.0f, 180.0f)); }
    FVector UnitVector() {
        for (;;) {
            const FVector V = Vector(1.0f);
            const float S = V.SizeSquared();
            if (S > 0.01f && S <= 1.0f) return V * (1.0f / std::sqrt(S));
        }
    }
};

} // namespace MathTest

// FMatrix: a 4 x 4 single-precision matrix, row-major (M[row][column], 64 bytes). Rows 0 to 2
// are the images of the X, Y and Z axes and row 3 the origin; points and directions are row
// vectors multiplied on the left: p' = (p, 1) x M, d' = (d, 0) x M. A pure rotation has
// column 3 = (0, 0, 0, 1). A plain value type.
#pragma once

#include "CoreTypes.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"
#include "Math/VectorRegister.h"

struct FQuat;

struct alignas(16) FMatrix {
    float M[4][4] = {};

    // The identity matrix.
    static const FMatrix Identity;

    constexpr FMatrix() = default;
    // The four rows.
    constexpr FMatrix(const FVector4& InX, const FVector4& InY, const FVector4& InZ, const FVector4& InW)
        : M{{InX.X, InX.Y, InX.Z, InX.W}, {InY.X, InY.Y, InY.Z, InY.W}, {InZ.X, InZ.Y, InZ.Z, InZ.W}, {InW.X, InW.Y, InW.Z, InW.W}} {}
    // Axis rows with column 3 = 0, and the origin row (Origin, 1).
    constexpr FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InOrigin)
        : M{{InX.X, InX.Y, InX.Z, 0.0f}, {InY.X, InY.Y, InY.Z, 0.0f}, {InZ.X, InZ.Y, InZ.Z, 0.0f}, {InOrigin.X, InOrigin.Y, InOrigin.Z, 1.0f}} {}

    // This x Other: apply this matrix first, then Other. Each element sums its four products in
    // column order.
    FORCEINLINE FMatrix operator*(const FMatrix& Other) const {
        FMatrix Result;
        const VectorRegister B0 = VectorLoad(Other.M[0]);
        const VectorRegister B1 = VectorLoad(Other.M[1]);
        const VectorRegister B2 = VectorLoad(Other.M[2]);
        const VectorRegister B3 = VectorLoad(Other.M[3]);
        for (int32 Row = 0; Row < 4; ++Row) {
            const VectorRegister A = VectorLoad(M[Row]);
            VectorRegister R = VectorMultiply(VectorReplicate(A, 0), B0);
            R = VectorAdd(R, VectorMultiply(VectorReplicate(A, 1), B1));
            R = VectorAdd(R, VectorMultiply(VectorReplicate(A, 2), B2));
            R = VectorAdd(R, VectorMultiply(VectorReplicate(A, 3), B3));
            VectorStore(R, Result.M[Row]);
        }
        return Result;
    }
    bool operator==(const FMatrix& Other) const;
    bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
    // Every element within Tolerance.
    bool Equals(const FMatrix& Other, float Tolerance = KINDA_SMALL_NUMBER) const;

    // P.X x row 0 + P.Y x row 1 + P.Z x row 2 + P.W x row 3, summed in that order.
    FORCEINLINE FVector4 TransformFVector4(const FVector4& P) const {
        VectorRegister R = VectorMultiply(VectorSetFloat1(P.X), VectorLoad(M[0]));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(P.Y), VectorLoad(M[1])));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(P.Z), VectorLoad(M[2])));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(P.W), VectorLoad(M[3])));
        FVector4 Result;
        VectorStore(R, &Result.X);
        return Result;
    }
    // A point: (V, 1) x M, the fourth component dropped; each component summed in row order.
    FORCEINLINE FVector TransformPosition(const FVector& V) const {
        VectorRegister R = VectorMultiply(VectorSetFloat1(V.X), VectorLoad(M[0]));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(V.Y), VectorLoad(M[1])));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(V.Z), VectorLoad(M[2])));
        R = VectorAdd(R, VectorLoad(M[3]));
        FVector Result;
        VectorStoreFloat3(R, &Result.X);
        return Result;
    }
    // A direction: (V, 0) x M, the origin ignored.
    FORCEINLINE FVector TransformVector(const FVector& V) const {
        VectorRegister R = VectorMultiply(VectorSetFloat1(V.X), VectorLoad(M[0]));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(V.Y), VectorLoad(M[1])));
        R = VectorAdd(R, VectorMultiply(VectorSetFloat1(V.Z), VectorLoad(M[2])));
        FVector Result;
        VectorStoreFloat3(R, &Result.X);
        return Result;
    }
    FORCEINLINE FVector GetRow(int32 Row) const { return FVector(M[Row][0], M[Row][1], M[Row][2]); }
    FORCEINLINE FVector GetOrigin() const { return FVector(M[3][0], M[3][1], M[3][2]); }

    // The 4 x 4 determinant, by expansion along column 0 over the 2 x 2 minors of columns 2, 3.
    float Determinant() const;
    // The inverse; the identity when every element of the upper 3 x 3 is below 1e-8 in
    // magnitude or when the determinant is 0 or not a number.
    FMatrix Inverse() const;
    // Divides rows 0 to 2 by their lengths (a true square root and division) and returns the
    // lengths; a row whose squared length is not above Tolerance is left unchanged and reports
    // 0. Row 3 and column 3 are never touched.
    FVector ExtractAndRemoveScale(float Tolerance = SMALL_NUMBER);

    // Rotation matrices whose named axis points along the (normalised) argument; the other axes
    // are built from +Z, or from +X when the argument is within 0.9999 of vertical. A zero
    // argument gives zero axis rows. Origin zero, column 3 = (0, 0, 0, 1).
    static FMatrix MakeFromX(const FVector& XAxis);
    static FMatrix MakeFromY(const FVector& YAxis);
    static FMatrix MakeFromZ(const FVector& ZAxis);
    // The first-named axis along the first argument exactly (bit for bit its SafeNormal); the
    // second-named axis in the plane of both arguments. Parallel arguments fall back to +Z (or
    // +X) as the secondary direction.
    static FMatrix MakeFromXY(const FVector& XAxis, const FVector& YAxis);
    static FMatrix MakeFromXZ(const FVector& XAxis, const FVector& ZAxis);
    static FMatrix MakeFromYX(const FVector& YAxis, const FVector& XAxis);
    static FMatrix MakeFromYZ(const FVector& YAxis, const FVector& ZAxis);
    static FMatrix MakeFromZX(const FVector& ZAxis, const FVector& XAxis);
    static FMatrix MakeFromZY(const FVector& ZAxis, const FVector& YAxis);

    // The rotation matrix of a rotator (zero origin).
    static FORCEINLINE FMatrix FromRotator(const FRotator& Rot) {
        float R[3][3];
        Rot.GetRotationRows(R);
        return FMatrix(FVector(R[0][0], R[0][1], R[0][2]), FVector(R[1][0], R[1][1], R[1][2]),
                       FVector(R[2][0], R[2][1], R[2][2]), FVector::ZeroVector);
    }
    // The rotation matrix of a unit quaternion (not normalised first; zero origin).
    static FMatrix FromQuat(const FQuat& Q);
    // The rotator of the rotation in the upper 3 x 3 (Pitch and Yaw from row 0, Roll from rows 1
    // and 2); not wrapped further.
    FRotator Rotator() const;
};

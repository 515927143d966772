// FQuatRotationMatrix: the rotation matrix of a quaternion, for code that wants the axes of a
// stored rotation as matrix rows. The quaternion is taken as it is: only a unit-length one gives
// a pure rotation. A plain value type; no allocation, division or square root.
#pragma once

#include "Math/Matrix.h"
#include "Math/Quat.h"

struct FQuatRotationMatrix : public FMatrix {
    // Row 0 is the image of the X axis, row 1 of Y, row 2 of Z; row 3 is (0, 0, 0, 1). Each
    // element is formed from the doubled products in the order written, so results are exact
    // to the bit on every build.
    explicit FQuatRotationMatrix(const FQuat& Q) {
        const float X2 = Q.X + Q.X;
        const float Y2 = Q.Y + Q.Y;
        const float Z2 = Q.Z + Q.Z;
        const float XX = Q.X * X2;
        const float XY = Q.X * Y2;
        const float XZ = Q.X * Z2;
        const float YY = Q.Y * Y2;
        const float YZ = Q.Y * Z2;
        const float ZZ = Q.Z * Z2;
        const float WX = Q.W * X2;
        const float WY = Q.W * Y2;
        const float WZ = Q.W * Z2;

        M[0][0] = 1.0f - (YY + ZZ);
        M[0][1] = XY + WZ;
        M[0][2] = XZ - WY;
        M[0][3] = 0.0f;

        M[1][0] = XY - WZ;
        M[1][1] = 1.0f - (XX + ZZ);
        M[1][2] = YZ + WX;
        M[1][3] = 0.0f;

        M[2][0] = XZ + WY;
        M[2][1] = YZ - WX;
        M[2][2] = 1.0f - (XX + YY);
        M[2][3] = 0.0f;

        M[3][0] = 0.0f;
        M[3][1] = 0.0f;
        M[3][2] = 0.0f;
        M[3][3] = 1.0f;
    }
};

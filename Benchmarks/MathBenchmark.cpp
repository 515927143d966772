// The math library's hot operations against a plain-struct baseline written the obvious way
// with the standard library's functions (std::sqrt, std::sin, std::cos, std::atan2, ...). Both
// sides run over the same batch of inputs in the same benchmark, timed batch by batch, and the
// counters report nanoseconds per operation for each and speedup = baseline / engine (above 1:
// the engine is faster).
#include "Math/MathUtility.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

// Inputs per timed pass. It must stay a power of two, because the (I + 1) & (Batch - 1) wrap in
// the multiply benchmarks depends on it: 1023 + 1 = 1024, and 1024 & 1023 = 0.
constexpr int Batch = 1024;

// ---- The baseline: plain structs and the standard library ----

struct PVec {
    // As<> reinterprets engine vectors as PVec after checking only that the sizes match, so these
    // three floats must keep the engine's member order.
    float X, Y, Z;
};
struct PQuat {
    float X, Y, Z, W;
};
struct PRot {
    float Pitch, Yaw, Roll;
};
struct PMat {
    // Row-major with row vectors: TransformPosition reads row 3 as the translation.
    float M[4][4];
};

constexpr float PDegToRad = 3.14159265f / 180.0f;

inline PVec BaselineNormalize(const PVec& V) {
    // Squared length. Below 1e-8 the zero vector is returned instead of dividing by a near-zero
    // length; for example, (1e-5, 0, 0) has S = 1e-10 and gives (0, 0, 0).
    const float S = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
    if (S < 1e-8f) return PVec{0, 0, 0};
    const float Inv = 1.0f / std::sqrt(S);
    return PVec{V.X * Inv, V.Y * Inv, V.Z * Inv};
}

// Fills the 3 x 3 rotation rows from angles in degrees. A zero rotator gives the identity. Yaw 90
// (SY = 1, CY = 0) makes row 0 equal to (0, 1, 0).
inline void BaselineRotationRows(const PRot& R, float M[3][3]) {
    const float P = R.Pitch * PDegToRad, Y = R.Yaw * PDegToRad, Ro = R.Roll * PDegToRad;
    const float SP = std::sin(P), CP = std::cos(P), SY = std::sin(Y), CY = std::cos(Y), SR = std::sin(Ro), CR = std::cos(Ro);
    M[0][0] = CP * CY;
    M[0][1] = CP * SY;
    M[0][2] = SP;
    M[1][0] = SR * SP * CY - CR * SY;
    M[1][1] = SR * SP * SY + CR * CY;
    M[1][2] = -SR * CP;
    M[2][0] = -(CR * SP * CY + SR * SY);
    M[2][1] = CY * SR - CR * SP * SY;
    M[2][2] = CR * CP;
}

// Row vector times matrix: component j is the sum of V_i * M[i][j]. So (1, 0, 0) under yaw 90
// comes out as row 0, which is (0, 1, 0).
inline PVec BaselineRotate(const PRot& R, const PVec& V) {
    float M[3][3];
    BaselineRotationRows(R, M);
    return PVec{V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0], V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
                V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]};
}

inline PQuat BaselineRotatorToQuat(const PRot& R) {
    // Degrees to radians, halved, because each quaternion component is built from the sines and
    // cosines of half-angles.
    const float H = PDegToRad * 0.5f;
    const float SP = std::sin(R.Pitch * H), CP = std::cos(R.Pitch * H), SY = std::sin(R.Yaw * H), CY = std::cos(R.Yaw * H);
    const float SR = std::sin(R.Roll * H), CR = std::cos(R.Roll * H);
    // Components in X, Y, Z, W order; the zero rotator gives (0, 0, 0, 1).
    return PQuat{CR * SP * SY - SR * CP * CY, -CR * SP * CY - SR * CP * SY, CR * CP * SY - SR * SP * CY, CR * CP * CY + SR * SP * SY};
}

// fmod keeps the sign of A, so negative results are shifted up first; the result lies in (-180,
// 180]. For example, -190 becomes 170, 190 becomes -170, and -180 ends at 180.
inline float BaselineNormalizeAxis(float A) {
    A = std::fmod(A, 360.0f);
    if (A < 0) A += 360.0f;
    if (A > 180.0f) A -= 360.0f;
    return A;
}

inline PRot BaselineQuatToRotator(const PQuat& Q) {
    const float RadToDeg = 180.0f / 3.14159265f;
    // Test is half the sine of pitch. Past ±0.4999995 the pitch is within a hair of ±90 degrees,
    // where the general roll formula breaks down. In that case pitch is fixed and roll is derived
    // from yaw and atan2(X, W).
    const float Test = Q.Z * Q.X - Q.W * Q.Y;
    const float YawY = 2.0f * (Q.W * Q.Z + Q.X * Q.Y), YawX = 1.0f - 2.0f * (Q.Y * Q.Y + Q.Z * Q.Z);
    PRot R;
    if (Test < -0.4999995f) {
        R.Pitch = -90.0f;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        R.Roll = -R.Yaw - 2.0f * std::atan2(Q.X, Q.W) * RadToDeg;
    } else if (Test > 0.4999995f) {
        R.Pitch = 90.0f;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        R.Roll = R.Yaw - 2.0f * std::atan2(Q.X, Q.W) * RadToDeg;
    } else {
        // Inside the thresholds, 2 * Test lies strictly within (-1, 1), so asin stays in its
        // domain.
        R.Pitch = std::asin(2.0f * Test) * RadToDeg;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        R.Roll = std::atan2(-2.0f * (Q.W * Q.X + Q.Y * Q.Z), 1.0f - 2.0f * (Q.X * Q.X + Q.Y * Q.Y)) * RadToDeg;
    }
    // The same contract as the engine's: every angle wrapped into (-180, 180].
    R.Pitch = BaselineNormalizeAxis(R.Pitch);
    R.Yaw = BaselineNormalizeAxis(R.Yaw);
    R.Roll = BaselineNormalizeAxis(R.Roll);
    return R;
}

inline PQuat BaselineQuatMultiply(const PQuat& A, const PQuat& B) {
    // Product A * B in X, Y, Z, W layout; W is A.W * B.W minus the dot product of the vector
    // parts.
    return PQuat{A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
                 A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z};
}

// v' = v + w t + q x t with t = 2 (q x v): the usual fifteen-multiplication form.
inline PVec BaselineQuatRotate(const PQuat& Q, const PVec& V) {
    // T = 2 (q × v), computed once and reused for both cross terms of the result.
    const PVec T{2.0f * (Q.Y * V.Z - Q.Z * V.Y), 2.0f * (Q.Z * V.X - Q.X * V.Z), 2.0f * (Q.X * V.Y - Q.Y * V.X)};
    return PVec{V.X + Q.W * T.X + (Q.Y * T.Z - Q.Z * T.Y), V.Y + Q.W * T.Y + (Q.Z * T.X - Q.X * T.Z),
                V.Z + Q.W * T.Z + (Q.X * T.Y - Q.Y * T.X)};
}

inline PMat BaselineMatrixMultiply(const PMat& A, const PMat& B) {
    PMat R;
    for (int I = 0; I < 4; ++I) {
        for (int J = 0; J < 4; ++J) {
            R.M[I][J] = A.M[I][0] * B.M[0][J] + A.M[I][1] * B.M[1][J] + A.M[I][2] * B.M[2][J] + A.M[I][3] * B.M[3][J];
        }
    }
    return R;
}

// The textbook adjugate over the twelve 2 x 2 minors, divided by the determinant.
inline PMat BaselineMatrixInverse(const PMat& In) {
    // A reference to In.M, so the minors below read the input without copying it.
    const float(&A)[4][4] = In.M;
    // S0..S5 are the 2 x 2 minors of rows 0 and 1, and C0..C5 those of rows 2 and 3. Det pairs
    // them in a Laplace expansion along those two row pairs.
    const float S0 = A[0][0] * A[1][1] - A[1][0] * A[0][1], S1 = A[0][0] * A[1][2] - A[1][0] * A[0][2];
    const float S2 = A[0][0] * A[1][3] - A[1][0] * A[0][3], S3 = A[0][1] * A[1][2] - A[1][1] * A[0][2];
    const float S4 = A[0][1] * A[1][3] - A[1][1] * A[0][3], S5 = A[0][2] * A[1][3] - A[1][2] * A[0][3];
    const float C5 = A[2][2] * A[3][3] - A[3][2] * A[2][3], C4 = A[2][1] * A[3][3] - A[3][1] * A[2][3];
    const float C3 = A[2][1] * A[3][2] - A[3][1] * A[2][2], C2 = A[2][0] * A[3][3] - A[3][0] * A[2][3];
    const float C1 = A[2][0] * A[3][2] - A[3][0] * A[2][2], C0 = A[2][0] * A[3][1] - A[3][0] * A[2][1];
    const float Det = S0 * C5 - S1 * C4 + S2 * C3 + S3 * C2 - S4 * C1 + S5 * C0;
    PMat R{};
    // Only an exactly zero determinant returns the identity; a nearly singular matrix is still
    // divided through.
    if (Det == 0.0f) {
        for (int I = 0; I < 4; ++I) R.M[I][I] = 1;
        return R;
    }
    const float Inv = 1.0f / Det;
    float(&B)[4][4] = R.M;
    B[0][0] = (A[1][1] * C5 - A[1][2] * C4 + A[1][3] * C3) * Inv;
    B[0][1] = (-A[0][1] * C5 + A[0][2] * C4 - A[0][3] * C3) * Inv;
    B[0][2] = (A[3][1] * S5 - A[3][2] * S4 + A[3][3] * S3) * Inv;
    B[0][3] = (-A[2][1] * S5 + A[2][2] * S4 - A[2][3] * S3) * Inv;
    B[1][0] = (-A[1][0] * C5 + A[1][2] * C2 - A[1][3] * C1) * Inv;
    B[1][1] = (A[0][0] * C5 - A[0][2] * C2 + A[0][3] * C1) * Inv;
    B[1][2] = (-A[3][0] * S5 + A[3][2] * S2 - A[3][3] * S1) * Inv;
    B[1][3] = (A[2][0] * S5 - A[2][2] * S2 + A[2][3] * S1) * Inv;
    B[2][0] = (A[1][0] * C4 - A[1][1] * C2 + A[1][3] * C0) * Inv;
    B[2][1] = (-A[0][0] * C4 + A[0][1] * C2 - A[0][3] * C0) * Inv;
    B[2][2] = (A[3][0] * S4 - A[3][1] * S2 + A[3][3] * S0) * Inv;
    B[2][3] = (-A[2][0] * S4 + A[2][1] * S2 - A[2][3] * S0) * Inv;
    B[3][0] = (-A[1][0] * C3 + A[1][1] * C1 - A[1][2] * C0) * Inv;
    B[3][1] = (A[0][0] * C3 - A[0][1] * C1 + A[0][2] * C0) * Inv;
    B[3][2] = (-A[3][0] * S3 + A[3][1] * S1 - A[3][2] * S0) * Inv;
    B[3][3] = (A[2][0] * S3 - A[2][1] * S1 + A[2][2] * S0) * Inv;
    return R;
}

// Treats V as a point: row 3 is added as the translation after the 3 x 3 part.
inline PVec BaselineTransformPosition(const PMat& M, const PVec& V) {
    return PVec{V.X * M.M[0][0] + V.Y * M.M[1][0] + V.Z * M.M[2][0] + M.M[3][0], V.X * M.M[0][1] + V.Y * M.M[1][1] + V.Z * M.M[2][1] + M.M[3][1],
                V.X * M.M[0][2] + V.Y * M.M[1][2] + V.Z * M.M[2][2] + M.M[3][2]};
}

// ---- Inputs ----

struct FInputs {
    // Floats lie in [-10, 10) and Angles in [-pi, pi); BM_SinCos chooses between them by argument.
    std::vector<float> Floats;
    std::vector<float> Angles;
    std::vector<FVector> Vectors;
    std::vector<FRotator> Rotators;
    std::vector<FQuat> Quats;
    std::vector<FMatrix> Matrices;

    FInputs() {
        // Fixed seed, so every run and every benchmark sees the same inputs; the uint32 arithmetic
        // wraps modulo 2^32.
        uint32 State = 12345;
        const auto Next = [&State](float Lo, float Hi) {
            State = State * 1664525u + 1013904223u;
            // The top 24 bits times 2^-24 give a value in [0, 1), scaled into [Lo, Hi). For
            // example, State >> 8 = 8388608 gives 0.5, the midpoint.
            return Lo + (Hi - Lo) * float(State >> 8) * (1.0f / 16777216.0f);
        };
        for (int I = 0; I < Batch; ++I) {
            Floats.push_back(Next(-10, 10));
            Angles.push_back(Next(-3.1415926f, 3.1415926f));
            Vectors.emplace_back(Next(-100, 100), Next(-100, 100), Next(-100, 100));
            Rotators.emplace_back(Next(-180, 180), Next(-180, 180), Next(-180, 180));
            // Each quaternion comes from the rotator just pushed, so Quats[I] and Rotators[I]
            // describe the same input.
            Quats.push_back(Rotators.back().Quaternion());
            FMatrix M = FMatrix::FromRotator(Rotators.back());
            // Every entry of the upper 3 x 3 is scaled by a random factor in [0.5, 2), and a
            // random translation row is set. The matrices are therefore general, not pure
            // rotations.
            for (int Row = 0; Row < 3; ++Row)
                for (int C = 0; C < 3; ++C) M.M[Row][C] *= Next(0.5f, 2.0f);
            M.M[3][0] = Next(-100, 100);
            M.M[3][1] = Next(-100, 100);
            M.M[3][2] = Next(-100, 100);
            Matrices.push_back(M);
        }
    }
};

// A function-local static: built on the first call, then shared by every benchmark in the process.
const FInputs& Inputs() {
    static const FInputs Instance;
    return Instance;
}

template <typename T, typename U>
const U& As(const T& Value) {
    // Only the sizes are compared; the member order and meaning of T and U are assumed to match.
    static_assert(sizeof(T) == sizeof(U));
    return reinterpret_cast<const U&>(Value);
}

// Runs Engine and Baseline over the batch on each iteration, timing each side separately. The
// machine is shared, so the counters use each side's fastest batch: interference only ever adds
// time, and the minimum of many batches is what the code itself costs.
template <typename EngineFn, typename BaselineFn>
void Compare(benchmark::State& State, EngineFn Engine, BaselineFn Baseline) {
    // Starting at 1e300 means the first batch always becomes the minimum.
    double EngineNs = 1e300, BaselineNs = 1e300;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        for (int I = 0; I < Batch; ++I) Engine(I);
        // Makes the stores to the output arrays count as visible before End is read, so the loop
        // cannot be dropped or moved past the clock read.
        benchmark::ClobberMemory();
        FClock::time_point End = FClock::now();
        EngineNs = std::min(EngineNs, std::chrono::duration<double, std::nano>(End - Start).count());
        Start = FClock::now();
        for (int I = 0; I < Batch; ++I) Baseline(I);
        benchmark::ClobberMemory();
        End = FClock::now();
        BaselineNs = std::min(BaselineNs, std::chrono::duration<double, std::nano>(End - Start).count());
    }
    // For example, a fastest engine batch of 2048 ns gives 2048 / 1024 = 2 ns per operation.
    State.counters["engine_ns"] = EngineNs / Batch;
    State.counters["baseline_ns"] = BaselineNs / Batch;
    State.counters["speedup"] = BaselineNs / EngineNs;
}

void BM_VectorNormalize(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FVector> Out(Batch);
    std::vector<PVec> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Vectors[I].SafeNormal(); },
        [&](int I) { POut[I] = BaselineNormalize(As<FVector, PVec>(In.Vectors[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_VectorNormalize);

// Argument 0: angles in [-pi, pi] (rotator angles, needing no range reduction); argument 1:
// angles in [-10, 10] (about two thirds need it).
void BM_SinCos(benchmark::State& State) {
    const FInputs& In = Inputs();
    // Argument 0 selects In.Angles and argument 1 selects In.Floats.
    const std::vector<float>& Angles = State.range(0) == 0 ? In.Angles : In.Floats;
    std::vector<float> S(Batch), C(Batch);
    Compare(
        State, [&](int I) { FMath::SinCos(Angles[I], S[I], C[I]); },
        [&](int I) {
            S[I] = std::sin(Angles[I]);
            C[I] = std::cos(Angles[I]);
        });
    benchmark::DoNotOptimize(S.data());
    benchmark::DoNotOptimize(C.data());
}
BENCHMARK(BM_SinCos)->Arg(0)->Arg(1);

// Four angles per call through the four-wide kernel (as the rotator conversions use it).
void BM_SinCosFourWide(benchmark::State& State) {
    const FInputs& In = Inputs();
    const std::vector<float>& Angles = State.range(0) == 0 ? In.Angles : In.Floats;
    std::vector<float> S(Batch), C(Batch);
    Compare(
        State,
        [&](int I) {
            // Only indices divisible by 4 do work, each loading Angles[I..I+3]. The 256 calls
            // cover all 1024 angles, the last reading 1020..1023. engine_ns still divides by
            // Batch, so it is per angle.
            if (I & 3) return;
            VectorRegister Sin, Cos;
            VectorSinCos(VectorLoad(&Angles[I]), Sin, Cos);
            VectorStore(Sin, &S[I]);
            VectorStore(Cos, &C[I]);
        },
        [&](int I) {
            S[I] = std::sin(Angles[I]);
            C[I] = std::cos(Angles[I]);
        });
    benchmark::DoNotOptimize(S.data());
    benchmark::DoNotOptimize(C.data());
}
BENCHMARK(BM_SinCosFourWide)->Arg(0)->Arg(1);

void BM_RotatorRotateVector(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FVector> Out(Batch);
    std::vector<PVec> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Rotators[I].RotateVector(In.Vectors[I]); },
        [&](int I) { POut[I] = BaselineRotate(As<FRotator, PRot>(In.Rotators[I]), As<FVector, PVec>(In.Vectors[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_RotatorRotateVector);

void BM_RotatorToQuat(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FQuat> Out(Batch);
    std::vector<PQuat> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Rotators[I].Quaternion(); },
        [&](int I) { POut[I] = BaselineRotatorToQuat(As<FRotator, PRot>(In.Rotators[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_RotatorToQuat);

void BM_QuatToRotator(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FRotator> Out(Batch);
    std::vector<PRot> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Quats[I].Rotator(); }, [&](int I) { POut[I] = BaselineQuatToRotator(As<FQuat, PQuat>(In.Quats[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_QuatToRotator);

void BM_QuatMultiply(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FQuat> Out(Batch);
    std::vector<PQuat> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Quats[I] * In.Quats[(I + 1) & (Batch - 1)]; },
        [&](int I) { POut[I] = BaselineQuatMultiply(As<FQuat, PQuat>(In.Quats[I]), As<FQuat, PQuat>(In.Quats[(I + 1) & (Batch - 1)])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_QuatMultiply);

void BM_QuatRotateVector(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FVector> Out(Batch);
    std::vector<PVec> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Quats[I].RotateVector(In.Vectors[I]); },
        [&](int I) { POut[I] = BaselineQuatRotate(As<FQuat, PQuat>(In.Quats[I]), As<FVector, PVec>(In.Vectors[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_QuatRotateVector);

void BM_MatrixMultiply(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FMatrix> Out(Batch);
    std::vector<PMat> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Matrices[I] * In.Matrices[(I + 1) & (Batch - 1)]; },
        [&](int I) { POut[I] = BaselineMatrixMultiply(As<FMatrix, PMat>(In.Matrices[I]), As<FMatrix, PMat>(In.Matrices[(I + 1) & (Batch - 1)])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FMatrix> Out(Batch);
    std::vector<PMat> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Matrices[I].Inverse(); },
        [&](int I) { POut[I] = BaselineMatrixInverse(As<FMatrix, PMat>(In.Matrices[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_MatrixInverse);

void BM_MatrixTransformPosition(benchmark::State& State) {
    const FInputs& In = Inputs();
    std::vector<FVector> Out(Batch);
    std::vector<PVec> POut(Batch);
    Compare(
        State, [&](int I) { Out[I] = In.Matrices[I].TransformPosition(In.Vectors[I]); },
        [&](int I) { POut[I] = BaselineTransformPosition(As<FMatrix, PMat>(In.Matrices[I]), As<FVector, PVec>(In.Vectors[I])); });
    benchmark::DoNotOptimize(Out.data());
    benchmark::DoNotOptimize(POut.data());
}
BENCHMARK(BM_MatrixTransformPosition);

} // namespace

BENCHMARK_MAIN();

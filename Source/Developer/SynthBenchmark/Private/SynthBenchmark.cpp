#include "SynthBenchmark.h"

#include "HAL/PlatformMath.h"
#include "HAL/PlatformTime.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FSynthBenchmark, SynthBenchmark);

// Kernel results are summed here so that the compiler cannot drop the work; it is never read.
float GSynthBenchmarkSink = 0.0f;

namespace SynthBenchmark {

// The reference machine's time per run; the kernel sizes below belong to these times.
constexpr float RayIntersectReferenceTime = 0.02561f;
constexpr float FractalReferenceTime = 0.0286f;
constexpr float ProcessorConfidence = 90.0f;

// An out-of-line empty call that the optimiser cannot see through, so that no kernel work is
// moved across a clock reading.
[[gnu::noinline]] void SynthBenchmarkFence() { asm volatile("" ::: "memory"); }

// Readings carry a large offset; taking the difference in double keeps short runs exact.
double SynthBenchmarkClock() {
    SynthBenchmarkFence();
    const double Now = FPlatformTime::Seconds();
    SynthBenchmarkFence();
    return Now;
}

// A seeded linear congruential stream: the same seed draws the same numbers on every machine,
// which keeps the ray kernel's work identical everywhere.
struct FSynthRandomStream {
    int32 InitialSeed;
    int32 Seed;

    explicit FSynthRandomStream(int32 InSeed) : InitialSeed(InSeed), Seed(InSeed) {}

    float GetFraction() {
        Seed = int32(uint32(Seed) * 196314165u + 907633515u);
        // Exponent of 1.0 with the seed's low 23 bits as mantissa: a float in [1, 2).
        const uint32 Bits = 0x3F800000u | (uint32(Seed) & 0x007FFFFFu);
        float Result;
        __builtin_memcpy(&Result, &Bits, sizeof(Result));
        return Result - 1.0f;
    }

    void GetUnitVector(float (&Out)[3]) {
        float X, Y, Z, LengthSquared;
        do {
            X = GetFraction() * 2.0f - 1.0f;
            Y = GetFraction() * 2.0f - 1.0f;
            Z = GetFraction() * 2.0f - 1.0f;
            LengthSquared = X * X + Y * Y + Z * Z;
        } while (LengthSquared > 1.0f || LengthSquared < 0.0001f);
        float Reciprocal = FPlatformMath::InvSqrt(LengthSquared);
        Reciprocal = 0.5f * Reciprocal * (3.0f - LengthSquared * Reciprocal * Reciprocal);
        Out[0] = X * Reciprocal;
        Out[1] = Y * Reciprocal;
        Out[2] = Z * Reciprocal;
    }
};

inline void SynthCross(const float (&A)[3], const float (&B)[3], float (&Out)[3]) {
    Out[0] = A[1] * B[2] - A[2] * B[1];
    Out[1] = A[2] * B[0] - A[0] * B[2];
    Out[2] = A[0] * B[1] - A[1] * B[0];
}

inline float SynthDot(const float (&A)[3], const float (&B)[3]) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

struct FSynthTiming {
    float TotalTime;
    float TimePerRun;
};

FSynthTiming TimeKernel(float WorkScale, float (*Kernel)()) {
    const int32 RunCount = FPlatformMath::Max(int32(WorkScale), 1);
    float Total = 0.0f;
    for (int32 Run = 0; Run < RunCount; ++Run) {
        const double Start = SynthBenchmarkClock();
        GSynthBenchmarkSink += Kernel();
        const double End = SynthBenchmarkClock();
        Total += float(End - Start);
    }
    return {Total, Total / float(RunCount)};
}

void MeasureProcessorStat(FSynthBenchmarkStat& Stat, const TCHAR* Description, float ReferenceTime, float WorkScale,
                          float (*Kernel)()) {
    Stat = FSynthBenchmarkStat{Description, -1.0f, -1.0f, ReferenceTime, TEXT("s/Run"), 0.0f};
    const FSynthTiming Timing = TimeKernel(WorkScale, Kernel);
    Stat.TotalTime = Timing.TotalTime;
    Stat.TimePerRun = Timing.TimePerRun;
    Stat.Confidence = ProcessorConfidence;
}

} // namespace SynthBenchmark

float FSynthBenchmark::RayIntersectKernel() {
    using namespace SynthBenchmark;
    FSynthRandomStream Stream(0x1234);
    // The triangle (0.1, 0.2, 2.3), (-2.1, 0.2, 0.3), (2.1, 0.2, 0.3) as a vertex and two edges.
    const float V0[3] = {0.1f, 0.2f, 2.3f};
    const float E1[3] = {-2.1999998f, 0.0f, -2.0f};
    const float E2[3] = {1.9999999f, 0.0f, -2.0f};
    int32 Hits = 0;
    for (int32 Ray = 0; Ray < 200000; ++Ray) {
        float A[3], B[3];
        Stream.GetUnitVector(A);
        Stream.GetUnitVector(B);
        const float Origin[3] = {A[0] * 3.0f, A[1] * 3.0f, A[2] * 3.0f};
        const float Direction[3] = {B[0] * 3.0f - Origin[0], B[1] * 3.0f - Origin[1], B[2] * 3.0f - Origin[2]};

        // Divides only once a hit is certain; back faces (det below the epsilon) miss.
        float P[3];
        SynthCross(Direction, E2, P);
        const float Det = SynthDot(E1, P);
        if (Det < 0.00001f) continue;
        const float T[3] = {Origin[0] - V0[0], Origin[1] - V0[1], Origin[2] - V0[2]};
        const float U = SynthDot(T, P);
        if (U < 0.0f || U > Det) continue;
        float Q[3];
        SynthCross(T, E1, Q);
        const float V = SynthDot(Direction, Q);
        if (V < 0.0f || U + V > Det) continue;
        const float Distance = SynthDot(E2, Q) / Det;
        if (Distance < 0.0f) continue;
        ++Hits;
    }
    return float(Hits) * 0.000005f;
}

float FSynthBenchmark::FractalKernel() {
    int32 IterationSum = 0;
    for (int32 Y = 0; Y < 256; ++Y) {
        for (int32 X = 0; X < 256; ++X) {
            float Re = float(X) / 256.0f * 2.0f - 1.0f;
            float Im = float(Y) / 256.0f * 2.0f - 1.0f;
            int32 Iterations = 0;
            while (Iterations < 300) {
                const float NextRe = Re * Re - Im * Im - 0.73f;
                const float NextIm = 2.0f * Re * Im + 0.176f;
                Re = NextRe;
                Im = NextIm;
                ++Iterations;
                if (Re * Re + Im * Im > 1600.0f) break;
            }
            IterationSum += Iterations;
        }
    }
    return float(IterationSum) * (1.0f / 65536.0f);
}

void FSynthBenchmark::Run(FSynthBenchmarkResults& InOut, bool bGPUBenchmark, float WorkScale) {
    using namespace SynthBenchmark;
    // Without the graphics tests the processor kernels run once: the caller asked for a quick
    // rating, not for the longer graphics-sized measurement.
    if (!bGPUBenchmark) WorkScale = 1.0f;
    MeasureProcessorStat(InOut.Stats[0], TEXT("RayIntersect"), RayIntersectReferenceTime, WorkScale, &RayIntersectKernel);
    MeasureProcessorStat(InOut.Stats[1], TEXT("Fractal"), FractalReferenceTime, WorkScale, &FractalKernel);
    if (bGPUBenchmark) {
        // The graphics kernels belong to the module "Renderer"; while no renderer module is
        // registered nothing answers and the five graphics stats stay as the caller left them.
        FModuleManager::LoadModuleIfNeeded(FName(TEXT("Renderer")));
    }
}

// The synthetic benchmark: times two fixed processor kernels and, on request, the renderer's
// graphics kernels, and returns the measured times with the reference machine's times. It
// keeps no state; callers interpret the results.
#pragma once

#include "Modules/SynthBenchmarkInterface.h"

class FSynthBenchmark : public ISynthBenchmark {
public:
    void Run(FSynthBenchmarkResults& InOut, bool bGPUBenchmark, float WorkScale) override;

    // The processor kernels, exposed for measuring them one at a time. Each returns a value
    // derived from all of its work.
    // The fraction of 200000 random rays that hit one fixed triangle.
    static float RayIntersectKernel();
    // The mean iteration count of a 256 x 256 escape-time fractal.
    static float FractalKernel();
};

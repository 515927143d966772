// Per-frame dynamic vertex data against the obvious alternative, each side in the same run, over
// the null back end (buffers in CPU memory, so the figures are the CPU cost of the bookkeeping).
//
// Frame1000Meshes: one frame's worth of dynamic geometry, 1000 meshes of 256 bytes each, written
// and then made ready to draw. "Engine" takes each mesh's space from the global dynamic vertex
// buffer and commits once; "OwnBuffers" creates, locks, fills and unlocks a vertex buffer per
// mesh and frees them at the end of the frame. Counter: nanoseconds per mesh.
#include "GlobalDynamicBuffers.h"
#include "NullRHI.h"

#include "BenchmarkRatios.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32 NumMeshes = 1000;
constexpr uint32 MeshBytes = 256;

struct FNullRHIScope {
    FNullRHIScope() {
        GDynamicRHI = new FNullDrvRHI();
        GDynamicRHI->Init();
        FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    }
};

void SetPerMeshCounter(benchmark::State& State) {
    State.counters["ns/mesh"] = benchmark::Counter(double(State.iterations()) * NumMeshes,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Frame1000Meshes_Engine(benchmark::State& State) {
    static FNullRHIScope RHI;
    FGlobalDynamicVertexBuffer Allocator;
    for (auto _ : State) {
        for (int32 Mesh = 0; Mesh < NumMeshes; ++Mesh) {
            const FDynamicVertexAllocation Allocation = Allocator.Allocate(MeshBytes);
            std::memset(Allocation.Buffer, Mesh, MeshBytes);
        }
        Allocator.Commit();
    }
    SetPerMeshCounter(State);
}

void Frame1000Meshes_OwnBuffers(benchmark::State& State) {
    static FNullRHIScope RHI;
    std::vector<FVertexBufferRHIRef> Buffers;
    Buffers.reserve(NumMeshes);
    for (auto _ : State) {
        for (int32 Mesh = 0; Mesh < NumMeshes; ++Mesh) {
            FRHIResourceCreateInfo CreateInfo;
            FVertexBufferRHIRef Buffer = RHICreateVertexBuffer(MeshBytes, BUF_Volatile, CreateInfo);
            std::memset(RHILockVertexBuffer(Buffer.GetReference(), 0, MeshBytes, RLM_WriteOnly), Mesh, MeshBytes);
            RHIUnlockVertexBuffer(Buffer.GetReference());
            Buffers.push_back(std::move(Buffer));
        }
        Buffers.clear();
        FRHIResource::FlushPendingDeletes();
    }
    SetPerMeshCounter(State);
}

} // namespace

BENCHMARK(Frame1000Meshes_Engine)->Name("Frame1000Meshes/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame1000Meshes_OwnBuffers)->Name("Frame1000Meshes/OwnBuffers")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Engine", "OwnBuffers", ERatioTime::Fastest); }

// The memory writer against memcpy into a std::vector, in the same run: 64 MB of bulk bytes
// written in blocks, into a fresh array each pass (growth included) and into one reused array
// (steady state). Each pair is "<Case>/Engine" and "<Case>/Std"; bytes per second are reported
// per run and the summary prints Engine/Std time ratios (below 1 means the writer is faster).
#include "Serialization/MemoryWriter.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes per pass, a whole multiple of both block sizes, so each pass writes
// exactly this much: 1,024 Serialize calls with 64 KiB blocks and 65,536 with 1 KiB blocks.
constexpr int64 TotalBytes = 64 << 20;

// Keeps one filled source array per size in a function-local static map, filled on first request
// before any timed loop starts, so the fill never counts. Each byte is its index times 31
// truncated to eight bits: index 9 gives 279, stored as 23.
const std::vector<uint8>& Block(int64 Size) {
    static std::map<int64, std::vector<uint8>> Blocks;
    std::vector<uint8>& Bytes = Blocks[Size];
    if (Bytes.empty()) {
        Bytes.resize(size_t(Size));
        for (size_t Index = 0; Index < Bytes.size(); ++Index) Bytes[Index] = uint8(Index * 31);
    }
    return Bytes;
}

// Grows with resize and then copies into the new tail; resize value-initialises the new bytes
// before memcpy overwrites them, so the Std side pays that zeroing as well as any reallocation.
void AppendStd(std::vector<uint8>& Out, const uint8* Data, size_t Size) {
    const size_t Offset = Out.size();
    Out.resize(Offset + Size);
    std::memcpy(Out.data() + Offset, Data, Size);
}

// A new array and writer are made each pass, so the growth from empty to 64 MB and the final
// release are both inside the timed loop.
void FreshEngine(benchmark::State& State) {
    const std::vector<uint8>& Data = Block(State.range(0));
    for (auto _ : State) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        for (int64 Written = 0; Written < TotalBytes; Written += int64(Data.size())) {
            // Serialize takes a mutable pointer, so the shared block is passed through const_cast.
            Writer.Serialize(const_cast<uint8*>(Data.data()), int64(Data.size()));
        }
        // Keeps the written buffer observable so the writes cannot be optimised away.
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * TotalBytes);
}

void FreshStd(benchmark::State& State) {
    const std::vector<uint8>& Data = Block(State.range(0));
    for (auto _ : State) {
        std::vector<uint8> Bytes;
        for (int64 Written = 0; Written < TotalBytes; Written += int64(Data.size())) AppendStd(Bytes, Data.data(), Data.size());
        benchmark::DoNotOptimize(Bytes.data());
    }
    State.SetBytesProcessed(State.iterations() * TotalBytes);
}

// The array lives outside the loop and is emptied at the start of each pass; its Std counterpart's
// clear keeps capacity, so after the first pass that side does no growth.
void ReusedEngine(benchmark::State& State) {
    const std::vector<uint8>& Data = Block(State.range(0));
    TArray<uint8> Bytes;
    for (auto _ : State) {
        Bytes.Reset();
        FMemoryWriter Writer(Bytes);
        for (int64 Written = 0; Written < TotalBytes; Written += int64(Data.size())) {
            Writer.Serialize(const_cast<uint8*>(Data.data()), int64(Data.size()));
        }
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * TotalBytes);
}

void ReusedStd(benchmark::State& State) {
    const std::vector<uint8>& Data = Block(State.range(0));
    std::vector<uint8> Bytes;
    for (auto _ : State) {
        Bytes.clear();
        for (int64 Written = 0; Written < TotalBytes; Written += int64(Data.size())) AppendStd(Bytes, Data.data(), Data.size());
        benchmark::DoNotOptimize(Bytes.data());
    }
    State.SetBytesProcessed(State.iterations() * TotalBytes);
}

} // namespace

// Arg is the block size, read back as range(0) by Block; the "/Engine" and "/Std" suffixes are
// what the ratio summary pairs on.
BENCHMARK(FreshEngine)->Name("WriteFresh64MB_64KBlocks/Engine")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(FreshStd)->Name("WriteFresh64MB_64KBlocks/Std")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedEngine)->Name("WriteReused64MB_64KBlocks/Engine")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedStd)->Name("WriteReused64MB_64KBlocks/Std")->Arg(65536)->Unit(benchmark::kMillisecond);
// The 1 KiB case exists only in reused form and measures per-call cost: 65,536 calls per pass
// instead of 1,024.
BENCHMARK(ReusedEngine)->Name("WriteReused64MB_1KBlocks/Engine")->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedStd)->Name("WriteReused64MB_1KBlocks/Std")->Arg(1024)->Unit(benchmark::kMillisecond);

// Uses the default pick, the last run of each benchmark.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, "Engine", "Std");
}

// The memory writer against memcpy into a std::vector, in the same run: 64 MB of bulk bytes
// written in blocks, into a fresh array each pass (growth included) and into one reused array
// (steady state). Each pair is "<Case>/Engine" and "<Case>/Std"; bytes per second are reported
// per run and the summary prints Engine/Std time ratios (below 1 means the writer is faster).
#include "Serialization/MemoryWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int64 TotalBytes = 64 << 20;

const std::vector<uint8>& Block(int64 Size) {
    static std::map<int64, std::vector<uint8>> Blocks;
    std::vector<uint8>& Bytes = Blocks[Size];
    if (Bytes.empty()) {
        Bytes.resize(size_t(Size));
        for (size_t Index = 0; Index < Bytes.size(); ++Index) Bytes[Index] = uint8(Index * 31);
    }
    return Bytes;
}

void AppendStd(std::vector<uint8>& Out, const uint8* Data, size_t Size) {
    const size_t Offset = Out.size();
    Out.resize(Offset + Size);
    std::memcpy(Out.data() + Offset, Data, Size);
}

void FreshEngine(benchmark::State& State) {
    const std::vector<uint8>& Data = Block(State.range(0));
    for (auto _ : State) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        for (int64 Written = 0; Written < TotalBytes; Written += int64(Data.size())) {
            Writer.Serialize(const_cast<uint8*>(Data.data()), int64(Data.size()));
        }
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

// Remembers each run's real time so that the pairs can be compared after the run.
class FRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& Item : Runs) Times[Item.benchmark_name()] = Item.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

BENCHMARK(FreshEngine)->Name("WriteFresh64MB_64KBlocks/Engine")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(FreshStd)->Name("WriteFresh64MB_64KBlocks/Std")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedEngine)->Name("WriteReused64MB_64KBlocks/Engine")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedStd)->Name("WriteReused64MB_64KBlocks/Std")->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedEngine)->Name("WriteReused64MB_1KBlocks/Engine")->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(ReusedStd)->Name("WriteReused64MB_1KBlocks/Std")->Arg(1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nEngine/Std time ratios:\n");
    for (const auto& [Name, Time] : Reporter.Times) {
        const std::string::size_type At = Name.find("/Engine");
        if (At == std::string::npos) continue;
        std::string StdName = Name;
        StdName.replace(At, 7, "/Std");
        const auto Std = Reporter.Times.find(StdName);
        if (Std == Reporter.Times.end() || Std->second <= 0) continue;
        std::printf("  %-34s %.3f\n", Name.substr(0, At).c_str(), Time / Std->second);
    }
    return 0;
}

// 10,000 small reads through the asynchronous IO system (all queued at once, then waited for)
// against the same reads done serially by the caller through one open handle of the same
// platform file chain (the read cache over the physical layer, as start-up stacks it). The file
// sits in the page cache after the first pass, so the figures compare the IO system's own cost
// per request with the read itself. Pairs are "<Case>/Async" and "<Case>/Serial"; the summary
// prints Async/Serial time ratios (at most 1 means the queued reads complete as fast).
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFilemanager.h"
#include "Serialization/AsyncIOSystemBase.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32 NumReads = 10000;
constexpr int64 ReadSize = 4096;
constexpr int64 FileSize = NumReads * ReadSize;

struct FAsyncBenchmarkFile {
    FAsyncBenchmarkFile() {
        char Template[] = "/tmp/fw-asyncbench-XXXXXX";
        const int File = ::mkstemp(Template);
        Path = Template;
        std::vector<char> Chunk(1 << 20);
        for (size_t Index = 0; Index < Chunk.size(); ++Index) Chunk[Index] = char(Index * 131 + 7);
        for (int64 Written = 0; Written < FileSize; Written += int64(Chunk.size())) {
            [[maybe_unused]] const ssize_t Result = ::write(File, Chunk.data(), Chunk.size());
        }
        ::close(File);
        EnginePath = FString(Path.c_str());

        // The chain as start-up stacks it without switches, before the IO system takes its top.
        FPlatformFileManager& Manager = FPlatformFileManager::Get();
        IPlatformFile* Cache = Manager.FindPlatformFile(u"CachedReadFile");
        if (Cache && Cache->Initialize(&Manager.GetPlatformFile(), u"")) Manager.SetPlatformFile(*Cache);
        System = FAsyncIOSystemBase::Get();

        Sequential.resize(NumReads);
        for (int32 Index = 0; Index < NumReads; ++Index) Sequential[Index] = Index * ReadSize;
        Shuffled = Sequential;
        std::shuffle(Shuffled.begin(), Shuffled.end(), std::mt19937(1234));
        Buffer.resize(size_t(FileSize));
    }
    ~FAsyncBenchmarkFile() {
        FAsyncIOSystemBase::Shutdown();
        ::unlink(Path.c_str());
    }

    std::string Path;
    FString EnginePath;
    FIOSystem* System = nullptr;
    std::vector<int64> Sequential;
    std::vector<int64> Shuffled;
    std::vector<uint8> Buffer;
};

FAsyncBenchmarkFile& BenchmarkFile() {
    static FAsyncBenchmarkFile File;
    return File;
}

const std::vector<int64>& Offsets(FAsyncBenchmarkFile& File, bool bShuffled) { return bShuffled ? File.Shuffled : File.Sequential; }

template <bool bShuffled>
void Async(benchmark::State& State) {
    FAsyncBenchmarkFile& File = BenchmarkFile();
    const std::vector<int64>& Order = Offsets(File, bShuffled);
    for (auto _ : State) {
        volatile int32 Counter = 0;
        for (const int64 Offset : Order) File.System->QueueRead(File.EnginePath, Offset, ReadSize, File.Buffer.data() + Offset, &Counter, 1);
        // Sleeping, not spinning: on a loaded machine a spinning caller takes time slices from
        // the IO thread it waits for.
        while (Counter != 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    State.SetItemsProcessed(State.iterations() * NumReads);
}

template <bool bShuffled>
void Serial(benchmark::State& State) {
    FAsyncBenchmarkFile& File = BenchmarkFile();
    const std::vector<int64>& Order = Offsets(File, bShuffled);
    IFileHandle* Handle = FPlatformFileManager::Get().GetPlatformFile().OpenRead(*File.EnginePath);
    for (auto _ : State) {
        for (const int64 Offset : Order) {
            if (!Handle->Seek(Offset) || !Handle->Read(File.Buffer.data() + Offset, ReadSize)) State.SkipWithError("read failed");
        }
    }
    delete Handle;
    State.SetItemsProcessed(State.iterations() * NumReads);
}

} // namespace

BENCHMARK(Async<false>)->Name("Reads10K_4K_Sequential/Async")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Serial<false>)->Name("Reads10K_4K_Sequential/Serial")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Async<true>)->Name("Reads10K_4K_Shuffled/Async")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Serial<true>)->Name("Reads10K_4K_Shuffled/Serial")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Async", "Serial", ERatioTime::Fastest); }

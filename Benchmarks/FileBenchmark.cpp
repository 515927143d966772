// Reading a 64 MB file front to back through the platform file chain (the read cache over the
// physical layer, as start-up stacks it) and through the file manager's reader archive, against
// plain read() calls of the same request size in the same run. The file sits in the page cache
// after the first pass, so the figures compare the layers' own cost, not the disk's.
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Serialization/Archive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

constexpr int64 GFileSize = 64ll * 1024 * 1024;

// The test file, written once and removed at exit.
struct FBenchmarkFile {
    FBenchmarkFile() {
        char Template[] = "/tmp/fw-filebench-XXXXXX";
        const int File = ::mkstemp(Template);
        Path = Template;
        std::vector<char> Chunk(1 << 20);
        for (size_t Index = 0; Index < Chunk.size(); ++Index) Chunk[Index] = char(Index * 131 + 7);
        for (int64 Written = 0; Written < GFileSize; Written += int64(Chunk.size())) {
            [[maybe_unused]] const ssize_t Result = ::write(File, Chunk.data(), Chunk.size());
        }
        ::close(File);
        EnginePath = FString(Path.c_str());

        // The chain as start-up stacks it without switches: the read cache over the physical layer.
        FPlatformFileManager& Manager = FPlatformFileManager::Get();
        IPlatformFile* Cache = Manager.FindPlatformFile(u"CachedReadFile");
        if (Cache && Cache->Initialize(&Manager.GetPlatformFile(), u"")) Manager.SetPlatformFile(*Cache);
    }
    ~FBenchmarkFile() { ::unlink(Path.c_str()); }

    std::string Path;
    FString EnginePath;
};

const FBenchmarkFile& BenchmarkFile() {
    static FBenchmarkFile File;
    return File;
}

double Seconds(FClock::time_point Start) { return std::chrono::duration<double>(FClock::now() - Start).count(); }

int64 ReadPlain(const std::string& Path, std::vector<uint8>& Buffer) {
    const int File = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    int64 Total = 0;
    for (ssize_t Read; (Read = ::read(File, Buffer.data(), Buffer.size())) > 0;) Total += Read;
    ::close(File);
    return Total;
}

int64 ReadThroughChain(const FString& Path, std::vector<uint8>& Buffer) {
    IFileHandle* Handle = FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path);
    int64 Total = 0;
    const int64 Size = Handle->Size();
    while (Total < Size) {
        const int64 Count = Size - Total < int64(Buffer.size()) ? Size - Total : int64(Buffer.size());
        if (!Handle->Read(Buffer.data(), Count)) break;
        Total += Count;
    }
    delete Handle;
    return Total;
}

int64 ReadThroughArchive(const FString& Path, std::vector<uint8>& Buffer) {
    FArchive* Archive = GetFileManager().CreateFileReader(*Path);
    const int64 Size = Archive->TotalSize();
    int64 Total = 0;
    while (Total < Size && !Archive->IsError()) {
        const int64 Count = Size - Total < int64(Buffer.size()) ? Size - Total : int64(Buffer.size());
        Archive->Serialize(Buffer.data(), Count);
        Total += Count;
    }
    delete Archive;
    return Total;
}

// One pass of each way per iteration, so that all three meet the same machine state.
void BM_ReadWholeFile(benchmark::State& State) {
    const FBenchmarkFile& File = BenchmarkFile();
    std::vector<uint8> Buffer(size_t(State.range(0)));
    double PlainSeconds = 0.0, ChainSeconds = 0.0, ArchiveSeconds = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        benchmark::DoNotOptimize(ReadPlain(File.Path, Buffer));
        PlainSeconds += Seconds(Start);
        Start = FClock::now();
        benchmark::DoNotOptimize(ReadThroughChain(File.EnginePath, Buffer));
        ChainSeconds += Seconds(Start);
        Start = FClock::now();
        benchmark::DoNotOptimize(ReadThroughArchive(File.EnginePath, Buffer));
        ArchiveSeconds += Seconds(Start);
    }
    const double Megabytes = double(GFileSize) * double(State.iterations()) / 1e6;
    State.counters["plain_MBps"] = Megabytes / PlainSeconds;
    State.counters["chain_MBps"] = Megabytes / ChainSeconds;
    State.counters["archive_MBps"] = Megabytes / ArchiveSeconds;
    // Bandwidth relative to plain read(): 1.0 is as fast, above 1.0 faster.
    State.counters["chain_ratio"] = PlainSeconds / ChainSeconds;
    State.counters["archive_ratio"] = PlainSeconds / ArchiveSeconds;
}
BENCHMARK(BM_ReadWholeFile)->Arg(1 << 20)->Arg(64 << 10)->Arg(4 << 10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

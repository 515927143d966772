// A 4 MB package-sized file read front to back in 16-byte values, the way a loader pulls
// records, through the asynchronous file reader archive (read-ahead windows served by the IO
// thread) against the file manager's synchronous reader archive. Pairs are "<Case>/Async" and
// "<Case>/Sync"; the summary prints Async/Sync time ratios.
#include "HAL/FileManager.h"
#include "Serialization/AsyncFileReaderArchive.h"
#include "Serialization/AsyncIOSystemBase.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64 PackageBenchFileSize = 4 << 20;
constexpr int64 PackageBenchValueSize = 16;

struct FPackageBenchFile {
    FPackageBenchFile() {
        char Template[] = "/tmp/fw-packagebench-XXXXXX";
        const int File = ::mkstemp(Template);
        Path = Template;
        std::vector<char> Bytes(static_cast<size_t>(PackageBenchFileSize));
        for (size_t Index = 0; Index < Bytes.size(); ++Index) Bytes[Index] = char(Index * 131 + 7);
        [[maybe_unused]] const ssize_t Result = ::write(File, Bytes.data(), Bytes.size());
        ::close(File);
        EnginePath = FString(Path.c_str());
        FAsyncIOSystemBase::Get();
    }
    ~FPackageBenchFile() {
        FAsyncIOSystemBase::Shutdown();
        ::unlink(Path.c_str());
    }
    std::string Path;
    FString EnginePath;
};

FPackageBenchFile& BenchFile() {
    static FPackageBenchFile File;
    return File;
}

void ReadWholeFile(FArchive& Ar, benchmark::State& State) {
    uint8 Value[PackageBenchValueSize];
    uint64 Sum = 0;
    for (int64 Pos = 0; Pos < PackageBenchFileSize; Pos += PackageBenchValueSize) {
        Ar.Serialize(Value, PackageBenchValueSize);
        Sum += Value[0];
    }
    benchmark::DoNotOptimize(Sum);
    if (Ar.IsError()) State.SkipWithError("read failed");
}

void Async(benchmark::State& State) {
    for (auto _ : State) {
        FAsyncFileReaderArchive Reader(*BenchFile().EnginePath);
        ReadWholeFile(Reader, State);
    }
    State.SetBytesProcessed(State.iterations() * PackageBenchFileSize);
}

void Sync(benchmark::State& State) {
    for (auto _ : State) {
        FArchive* Reader = GetFileManager().CreateFileReader(*BenchFile().EnginePath);
        ReadWholeFile(*Reader, State);
        delete Reader;
    }
    State.SetBytesProcessed(State.iterations() * PackageBenchFileSize);
}

} // namespace

BENCHMARK(Async)->Name("Read4MB_16B/Async")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sync)->Name("Read4MB_16B/Sync")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Async", "Sync", ERatioTime::Fastest); }

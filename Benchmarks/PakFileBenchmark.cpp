// Reading every file of a 64 MB pak archive through the pak layer against plain read() of the
// archive's bytes, and the compressed files of an archive through the layer against zlib's own
// inflate of the same blocks from memory, in the same run. The archives sit in the page cache
// after the first pass, so the figures compare the layer's own cost.
#include "GenericPlatform/GenericPlatformFile.h"
#include "IPlatformFilePak.h"
#include "Misc/WorkerThreadPool.h"
#include "PakFileWriter.h"
#include "Windows/WindowsPlatformFile.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

constexpr int32 GStoredFiles = 64;
constexpr int32 GStoredFileSize = 1 << 20;
constexpr int32 GPackedFiles = 16;
constexpr int32 GPackedFileSize = 1 << 20;
constexpr uint32 GBlockSize = 65536;

double Seconds(FClock::time_point Start) { return std::chrono::duration<double>(FClock::now() - Start).count(); }

// Text-like bytes that deflate to about a third.
std::vector<uint8> CompressibleBytes(size_t Size, uint32 Seed) {
    static const char* const Words[] = {"warden ", "house ", "door ", "key ", "lamp ", "radio ", "chair ", "trap ",
                                        "window ", "garden ", "kitchen ", "stairs "};
    std::vector<uint8> Bytes;
    Bytes.reserve(Size);
    uint32 State = Seed * 2654435761u + 1;
    while (Bytes.size() < Size) {
        State = State * 1664525u + 1013904223u;
        for (const char* Char = Words[(State >> 16) % 12]; *Char && Bytes.size() < Size; ++Char) Bytes.push_back(uint8(*Char));
    }
    return Bytes;
}

struct FBenchmarkPaks {
    FBenchmarkPaks() {
        char Template[] = "/tmp/fw-pakbench-XXXXXX";
        Folder = ::mkdtemp(Template);
        MountPoint = FString((Folder + "/Content/").c_str());

        FPakFileWriter Stored(MountPoint);
        std::vector<uint8> Bytes(GStoredFileSize);
        for (int32 File = 0; File < GStoredFiles; ++File) {
            for (int32 Index = 0; Index < GStoredFileSize; ++Index) Bytes[size_t(Index)] = uint8(Index * 131 + File);
            const FString Name = FString::Printf(u"Stored/File%02d.bin", File);
            Stored.AddFile(Name, Bytes.data(), GStoredFileSize);
            StoredNames.push_back(MountPoint + Name);
        }
        StoredPath = Folder + "/stored.pak";
        Stored.WriteToFile(*FString(StoredPath.c_str()));

        FPakFileWriter Packed(MountPoint);
        Packed.SetCompressionBlockSize(GBlockSize);
        for (int32 File = 0; File < GPackedFiles; ++File) {
            const std::vector<uint8> Plain = CompressibleBytes(GPackedFileSize, uint32(File));
            const FString Name = FString::Printf(u"Packed/File%02d.bin", File);
            Packed.AddFile(Name, Plain.data(), GPackedFileSize, CompressZlib);
            PackedNames.push_back(MountPoint + Name);
            // The same blocks, compressed the way the writer does, for the baseline.
            for (size_t Start = 0; Start < Plain.size(); Start += GBlockSize) {
                uLongf Length = compressBound(GBlockSize);
                std::vector<uint8> Block(Length);
                compress(Block.data(), &Length, Plain.data() + Start, GBlockSize);
                Block.resize(Length);
                Blocks.push_back(std::move(Block));
            }
        }
        Packed.WriteToFile(*FString((Folder + "/packed.pak").c_str()));

        Layer.Initialize(&GetPhysicalPlatformFile(), u"");
        Layer.Mount(*FString(StoredPath.c_str()), 0);
        Layer.Mount(*FString((Folder + "/packed.pak").c_str()), 0);

        // Block inflates overlap the next block's read on the pool, as in the engine; with
        // FW_PAKBENCH_NOPOOL set every block is inflated on the reading thread.
        if (!GWorkerThreadPool && !std::getenv("FW_PAKBENCH_NOPOOL")) {
            GWorkerThreadPool = FWorkerThreadPool::Allocate();
            GWorkerThreadPool->Create(2);
        }
    }
    ~FBenchmarkPaks() { std::system(("rm -rf '" + Folder + "'").c_str()); }

    std::string Folder;
    FString MountPoint;
    std::string StoredPath;
    std::vector<FString> StoredNames;
    std::vector<FString> PackedNames;
    std::vector<std::vector<uint8>> Blocks;
    FPakFileLayer Layer;
};

FBenchmarkPaks& BenchmarkPaks() {
    static FBenchmarkPaks Paks;
    return Paks;
}

int64 ReadPlain(const std::string& Path, std::vector<uint8>& Buffer) {
    const int File = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    int64 Total = 0;
    for (ssize_t Read; (Read = ::read(File, Buffer.data(), Buffer.size())) > 0;) Total += Read;
    ::close(File);
    return Total;
}

int64 ReadThroughLayer(FPakFileLayer& Layer, const std::vector<FString>& Names, std::vector<uint8>& Buffer) {
    int64 Total = 0;
    for (const FString& Name : Names) {
        IFileHandle* Handle = Layer.OpenRead(*Name);
        if (!Handle) continue;
        const int64 Size = Handle->Size();
        if (Size <= int64(Buffer.size()) && Handle->Read(Buffer.data(), Size)) Total += Size;
        delete Handle;
    }
    return Total;
}

int64 InflateDirectly(const std::vector<std::vector<uint8>>& Blocks, std::vector<uint8>& Buffer) {
    int64 Total = 0;
    for (const std::vector<uint8>& Block : Blocks) {
        uLongf Length = GBlockSize;
        uncompress(Buffer.data() + (Total % GPackedFileSize), &Length, Block.data(), uLong(Block.size()));
        Total += int64(Length);
    }
    return Total;
}

// Every stored file through the layer (one whole-file read each) against read() of the archive
// in 1 MiB requests.
void BM_PakStoredFiles(benchmark::State& State) {
    FBenchmarkPaks& Paks = BenchmarkPaks();
    std::vector<uint8> Buffer(GStoredFileSize);
    double PlainSeconds = 0.0, PakSeconds = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        benchmark::DoNotOptimize(ReadPlain(Paks.StoredPath, Buffer));
        PlainSeconds += Seconds(Start);
        Start = FClock::now();
        benchmark::DoNotOptimize(ReadThroughLayer(Paks.Layer, Paks.StoredNames, Buffer));
        PakSeconds += Seconds(Start);
    }
    const double Megabytes = double(GStoredFiles) * GStoredFileSize * double(State.iterations()) / 1e6;
    State.counters["plain_MBps"] = Megabytes / PlainSeconds;
    State.counters["pak_MBps"] = Megabytes / PakSeconds;
    // Bandwidth relative to plain read(): 1.0 is as fast.
    State.counters["pak_ratio"] = PlainSeconds / PakSeconds;
}
BENCHMARK(BM_PakStoredFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every compressed file through the layer against zlib inflating the same blocks from memory.
void BM_PakCompressedFiles(benchmark::State& State) {
    FBenchmarkPaks& Paks = BenchmarkPaks();
    std::vector<uint8> Buffer(GPackedFileSize);
    double ZlibSeconds = 0.0, PakSeconds = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        benchmark::DoNotOptimize(InflateDirectly(Paks.Blocks, Buffer));
        ZlibSeconds += Seconds(Start);
        Start = FClock::now();
        benchmark::DoNotOptimize(ReadThroughLayer(Paks.Layer, Paks.PackedNames, Buffer));
        PakSeconds += Seconds(Start);
    }
    const double Megabytes = double(GPackedFiles) * GPackedFileSize * double(State.iterations()) / 1e6;
    State.counters["zlib_MBps"] = Megabytes / ZlibSeconds;
    State.counters["pak_MBps"] = Megabytes / PakSeconds;
    State.counters["pak_ratio"] = ZlibSeconds / PakSeconds;
}
BENCHMARK(BM_PakCompressedFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace


BENCHMARK_MAIN();

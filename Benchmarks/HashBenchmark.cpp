// SHA-1 and MD5 throughput against the engine's CRC-32, the cheap checksum a caller would use
// instead when tampering is not a concern. The counters give each rate in MB/s and how many
// times slower the digest is than the checksum.
#include "Misc/Crc.h"
#include "Misc/SecureHash.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

std::vector<uint8> MakeData(int64 Size) {
    std::vector<uint8> Data(static_cast<SIZE_T>(Size));
    for (SIZE_T Index = 0; Index < Data.size(); ++Index) Data[Index] = uint8(Index * 131 + 7);
    return Data;
}

template <typename HashType>
void RunAgainstCrc(benchmark::State& State, HashType Hash) {
    const std::vector<uint8> Data = MakeData(State.range(0));
    const int32 Length = int32(Data.size());
    double HashNs = 0.0;
    double CrcNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        Hash(Data.data(), Length);
        HashNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        benchmark::DoNotOptimize(FCrc::MemoryCrc32Reflected(Data.data(), Length));
        CrcNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Bytes = double(Length) * double(State.iterations());
    State.counters["hash_MBps"] = Bytes / HashNs * 1000.0;
    State.counters["crc_MBps"] = Bytes / CrcNs * 1000.0;
    State.counters["slowdown_vs_crc"] = HashNs / CrcNs;
}

void BM_Sha1(benchmark::State& State) {
    RunAgainstCrc(State, [](const uint8* Data, int32 Length) {
        uint8 Digest[20];
        FSHA1::HashBuffer(Data, uint64(Length), Digest);
        benchmark::DoNotOptimize(Digest);
    });
}
BENCHMARK(BM_Sha1)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Md5(benchmark::State& State) {
    RunAgainstCrc(State, [](const uint8* Data, int32 Length) {
        FMD5 Md5;
        Md5.Update(Data, Length);
        uint8 Digest[16];
        Md5.Final(Digest);
        benchmark::DoNotOptimize(Digest);
    });
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(4096)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();

// The slicing-by-8 block CRC against the byte-at-a-time table CRC it replaces.
#include "Misc/Crc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

// Each of the 256 entries is its index shifted right bit by bit eight times, XORing in the
// constant whenever the dropped bit was set.
struct FByteTable {
    uint32 Entries[256];
    FByteTable() {
        for (uint32 Index = 0; Index < 256; ++Index) {
            uint32 Crc = Index;
            for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 1) ? (Crc >> 1) ^ 0xEDB88320u : Crc >> 1;
            Entries[Index] = Crc;
        }
    }
};

uint32 ByteAtATimeCrc(const uint8* Data, int32 Length) {
    // Built on the first call, which falls inside the first timed byte-wise pass, and reused after
    // that.
    static const FByteTable Table;
    uint32 Crc = ~0u;
    // Each byte picks an entry by the low byte of the running value XOR the data. A zero length
    // returns the complement of the start, 0.
    for (int32 Index = 0; Index < Length; ++Index) Crc = Table.Entries[(Crc ^ Data[Index]) & 0xFF] ^ (Crc >> 8);
    return ~Crc;
}

void BM_MemoryCrc32Reflected(benchmark::State& State) {
    std::vector<uint8> Data(SIZE_T(State.range(0)));
    // Fills bytes with Index*31 truncated, so index 9 gives 279-256 = 23.
    for (SIZE_T Index = 0; Index < Data.size(); ++Index) Data[Index] = uint8(Index * 31);
    const int32 Length = int32(Data.size());
    double SlicedNs = 0.0;
    double ByteNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        benchmark::DoNotOptimize(FCrc::MemoryCrc32Reflected(Data.data(), Length));
        SlicedNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        benchmark::DoNotOptimize(ByteAtATimeCrc(Data.data(), Length));
        ByteNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    // Bytes per nanosecond times 1000 is MB/s: 4096 bytes in 1000 ns is 4096 MB/s.
    State.counters["sliced_MBps"] = double(Length) * double(State.iterations()) / SlicedNs * 1000.0;
    State.counters["bytewise_MBps"] = double(Length) * double(State.iterations()) / ByteNs * 1000.0;
    // Above 1 means the sliced CRC is faster.
    State.counters["speedup"] = ByteNs / SlicedNs;
}
BENCHMARK(BM_MemoryCrc32Reflected)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Only times a fixed key, with no byte-wise counterpart.
void BM_StringCrcNoCase(benchmark::State& State) {
    const TCHAR* Key = u"/Script/Engine.RendererSettings";
    for (auto _ : State) benchmark::DoNotOptimize(FCrc::StringCrcNoCase(Key));
}
BENCHMARK(BM_StringCrcNoCase);

} // namespace

BENCHMARK_MAIN();

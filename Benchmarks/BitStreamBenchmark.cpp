// The bit writer against the byte-oriented memory writer, in the same run, writing the same
// values: single bytes on a byte boundary and one bit off it, 64-byte blocks one bit off,
// bounded integers (maximum 256, 8 bits each) against plain bytes, and flags packed one per bit
// against one per byte. Each pair is "<Case>/Bit" and "<Case>/Byte"; the summary prints Bit/Byte
// time ratios (below 1 means the bit writer is faster).
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryWriter.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// 1,048,576 values per pass, which for single bytes is 1 MiB of output.
constexpr int64 ValueCount = 1 << 20;

// With bOffset set, one bit goes out before the bytes.
template <bool bOffset>
void BytesBit(benchmark::State& State) {
    FBitWriter Writer(0, true);
    for (auto _ : State) {
        Writer.Reset();
        // The leading bit starts every later byte at bit 1, so each byte spans two output bytes.
        if (bOffset) Writer.WriteBit(true);
        for (int64 Index = 0; Index < ValueCount; ++Index) {
            uint8 Value = uint8(Index);
            Writer << Value;
        }
        benchmark::DoNotOptimize(Writer.GetData());
    }
    State.SetBytesProcessed(State.iterations() * ValueCount);
}

// The only byte baseline for single values. It is registered three times: against the aligned, the
// one-bit-off and the bounded bit cases.
void BytesByte(benchmark::State& State) {
    TArray<uint8> Bytes;
    for (auto _ : State) {
        Bytes.Reset();
        FMemoryWriter Writer(Bytes);
        for (int64 Index = 0; Index < ValueCount; ++Index) {
            uint8 Value = uint8(Index);
            Writer << Value;
        }
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * ValueCount);
}

void BlocksBit(benchmark::State& State) {
    uint8 Block[64];
    for (int32 Index = 0; Index < 64; ++Index) Block[Index] = uint8(Index * 37);
    FBitWriter Writer(0, true);
    for (auto _ : State) {
        Writer.Reset();
        // One bit first, so each 64-byte block starts one bit into a byte.
        Writer.WriteBit(true);
        // 1,048,576 / 64 gives 16,384 block writes per pass.
        for (int64 Written = 0; Written < ValueCount; Written += 64) Writer.Serialize(Block, 64);
        benchmark::DoNotOptimize(Writer.GetData());
    }
    State.SetBytesProcessed(State.iterations() * ValueCount);
}

void BlocksByte(benchmark::State& State) {
    uint8 Block[64];
    for (int32 Index = 0; Index < 64; ++Index) Block[Index] = uint8(Index * 37);
    TArray<uint8> Bytes;
    for (auto _ : State) {
        Bytes.Reset();
        FMemoryWriter Writer(Bytes);
        for (int64 Written = 0; Written < ValueCount; Written += 64) Writer.Serialize(Block, 64);
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetBytesProcessed(State.iterations() * ValueCount);
}

void BoundedBit(benchmark::State& State) {
    FBitWriter Writer(0, true);
    for (auto _ : State) {
        Writer.Reset();
        // Index & 255 keeps every value in 0..255, below the maximum of 256, so each write takes
        // the full range the header's 8 bits describe. Throughput is reported as items, not bytes.
        for (int64 Index = 0; Index < ValueCount; ++Index) Writer.WriteInt(uint32(Index & 255), 256);
        benchmark::DoNotOptimize(Writer.GetData());
    }
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

void FlagsBit(benchmark::State& State) {
    FBitWriter Writer(0, true);
    for (auto _ : State) {
        Writer.Reset();
        // (Index & 3) == 1 sets every fourth flag (indices 1, 5, 9, …). The 1M flags fill 128 KiB
        // packed, against 1 MiB written one per byte.
        for (int64 Index = 0; Index < ValueCount; ++Index) Writer.WriteBit((Index & 3) == 1);
        benchmark::DoNotOptimize(Writer.GetData());
    }
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

void FlagsByte(benchmark::State& State) {
    TArray<uint8> Bytes;
    for (auto _ : State) {
        Bytes.Reset();
        FMemoryWriter Writer(Bytes);
        for (int64 Index = 0; Index < ValueCount; ++Index) {
            uint8 Flag = (Index & 3) == 1;
            Writer << Flag;
        }
        benchmark::DoNotOptimize(Bytes.GetData());
    }
    State.SetItemsProcessed(State.iterations() * ValueCount);
}

} // namespace

BENCHMARK(BytesBit<false>)->Name("Bytes1M_Aligned/Bit")->Unit(benchmark::kMillisecond);
BENCHMARK(BytesByte)->Name("Bytes1M_Aligned/Byte")->Unit(benchmark::kMillisecond);
BENCHMARK(BytesBit<true>)->Name("Bytes1M_OneBitOff/Bit")->Unit(benchmark::kMillisecond);
BENCHMARK(BytesByte)->Name("Bytes1M_OneBitOff/Byte")->Unit(benchmark::kMillisecond);
BENCHMARK(BlocksBit)->Name("Blocks1MB_64B_OneBitOff/Bit")->Unit(benchmark::kMillisecond);
BENCHMARK(BlocksByte)->Name("Blocks1MB_64B_OneBitOff/Byte")->Unit(benchmark::kMillisecond);
BENCHMARK(BoundedBit)->Name("Bounded1M_Max256/Bit")->Unit(benchmark::kMillisecond);
// The bounded values all fit in a byte, so plain byte writes are the comparison. The items/bytes
// difference in reported throughput does not affect the ratio, which uses real time.
BENCHMARK(BytesByte)->Name("Bounded1M_Max256/Byte")->Unit(benchmark::kMillisecond);
BENCHMARK(FlagsBit)->Name("Flags1M/Bit")->Unit(benchmark::kMillisecond);
BENCHMARK(FlagsByte)->Name("Flags1M/Byte")->Unit(benchmark::kMillisecond);

// Uses the default pick, the last run of each benchmark.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, "Bit", "Byte");
}

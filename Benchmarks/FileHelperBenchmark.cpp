// Decoding a loaded text file (an ini-sized UTF-8 text with a few non-ASCII characters) with
// FFileHelper::BufferToString against ICU's UTF-8 conversion into a buffer of the same size,
// timed in the same loop. Both make one allocation for the text.
#include "Containers/String.h"
#include "Misc/FileHelper.h"

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

std::string MakeIniText() {
    std::string Text;
    for (int Section = 0; Section < 40; ++Section) {
        Text += "[/Script/Engine.Section" + std::to_string(Section) + "]\r\n";
        for (int Key = 0; Key < 12; ++Key) {
            Text += "Key" + std::to_string(Key) + "=Value number " + std::to_string(Key) + " caf\xC3\xA9\r\n";
        }
    }
    return Text;
}

void BM_DecodeUtf8Text(benchmark::State& State) {
    const std::string Text = MakeIniText();
    const uint8* Bytes = reinterpret_cast<const uint8*>(Text.data());
    const int32 Size = int32(Text.size());

    double HelperNs = 0.0;
    double IcuNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        {
            FString Decoded;
            FFileHelper::BufferToString(Decoded, Bytes, Size);
            benchmark::DoNotOptimize(Decoded.Len());
        }
        HelperNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        {
            std::vector<UChar> Decoded(size_t(Size) + 1);
            int32_t Length = 0;
            UErrorCode Status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(Decoded.data(), int32_t(Decoded.size()), &Length, Text.data(), Size, u'?', nullptr,
                                 &Status);
            benchmark::DoNotOptimize(Length);
        }
        IcuNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Iterations = double(State.iterations());
    State.counters["helper_ns"] = HelperNs / Iterations;
    State.counters["icu_ns"] = IcuNs / Iterations;
    State.counters["helper_over_icu"] = HelperNs / IcuNs;
}
BENCHMARK(BM_DecodeUtf8Text);

} // namespace

BENCHMARK_MAIN();

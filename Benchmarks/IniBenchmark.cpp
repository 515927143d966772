// Reading a 1 MB ini text into a config file (parse mode, and merge mode on top of the same
// file) against the obvious alternative: splitting the text into lines with the standard
// library and filing the pairs in an unordered_map of vectors, without the ini format's
// quoting, comments, braces, operators or name table.
#include "Containers/String.h"
#include "Misc/ConfigCacheIni.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

// About 1 MB of typical ini text: sections of plain, quoted, array and struct-like values,
// with comments.
std::u16string MakeIniText(bool bMergeOperators) {
    std::u16string Text;
    for (int32 SectionIndex = 0; Text.size() < (1u << 20); ++SectionIndex) {
        Text += u"; section " + std::u16string(1, u'0' + SectionIndex % 10) + u"\r\n";
        const std::string Section = "[/Script/Engine.Settings" + std::to_string(SectionIndex) + "]\r\n";
        Text += std::u16string(Section.begin(), Section.end());
        for (int32 Key = 0; Key < 20; ++Key) {
            std::string Line;
            switch (Key % 4) {
            case 0: Line = "bEnabledFeature" + std::to_string(Key) + "=True"; break;
            case 1: Line = "ScreenPercentage" + std::to_string(Key) + "=100.000000 // tuned"; break;
            case 2: Line = std::string(bMergeOperators ? "+" : "") + "Paths=\"../../../Content/Maps/House" + std::to_string(Key) + "\""; break;
            default: Line = "Struct" + std::to_string(Key) + "=(Name=\"Warden\",Speed=3.5,Offset=(X=1,Y=2,Z=3))"; break;
            }
            Text += std::u16string(Line.begin(), Line.end()) + u"\r\n";
        }
        Text += u"\r\n";
    }
    return Text;
}

struct FStdIni {
    std::unordered_map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> Sections;
};

void StdParse(const std::u16string& Text, FStdIni& Out) {
    std::vector<std::pair<std::u16string, std::u16string>>* Current = nullptr;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == std::u16string::npos) End = Text.size();
        std::u16string_view Line(Text.data() + Start, End - Start);
        Start = End + 1;
        while (!Line.empty() && (Line.back() == u' ' || Line.back() == u'\t')) Line.remove_suffix(1);
        if (Line.empty() || Line[0] == u';') continue;
        if (Line.front() == u'[' && Line.back() == u']') {
            Current = &Out.Sections[std::u16string(Line.substr(1, Line.size() - 2))];
            continue;
        }
        const size_t Equals = Line.find(u'=');
        if (!Current || Equals == std::u16string_view::npos) continue;
        Current->emplace_back(std::u16string(Line.substr(0, Equals)), std::u16string(Line.substr(Equals + 1)));
    }
}

void RunReadBenchmark(benchmark::State& State, bool bMerge) {
    const std::u16string Raw = MakeIniText(bMerge);
    const FString Text(Raw.c_str());
    FConfigFile Base;
    if (bMerge) Base.ParseIniText(FString(MakeIniText(false).c_str()));
    // MB of the ini file on disk, which is 8-bit text: one byte per character.
    const double Bytes = double(Raw.size());
    double EngineNs = 0.0;
    double StdNs = 0.0;
    for (auto _ : State) {
        FConfigFile File;
        if (bMerge) File = Base;
        FClock::time_point Begin = FClock::now();
        if (bMerge) {
            File.MergeIniText(Text);
        } else {
            File.ParseIniText(Text);
        }
        EngineNs += std::chrono::duration<double, std::nano>(FClock::now() - Begin).count();
        benchmark::DoNotOptimize(File.Num());

        FStdIni Std;
        Begin = FClock::now();
        StdParse(Raw, Std);
        StdNs += std::chrono::duration<double, std::nano>(FClock::now() - Begin).count();
        benchmark::DoNotOptimize(Std.Sections.size());
    }
    const double Iterations = double(State.iterations());
    State.counters["engine_MBps"] = Bytes * Iterations / EngineNs * 1000.0;
    State.counters["std_MBps"] = Bytes * Iterations / StdNs * 1000.0;
    State.counters["engine_over_std_time"] = EngineNs / StdNs;
}

void BM_IniParse1MB(benchmark::State& State) { RunReadBenchmark(State, false); }
void BM_IniMerge1MB(benchmark::State& State) { RunReadBenchmark(State, true); }
BENCHMARK(BM_IniParse1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniMerge1MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

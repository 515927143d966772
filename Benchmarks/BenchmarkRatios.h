// The ratio summary every benchmark program prints after its runs: benchmarks come in pairs
// named "<Case>/<Engine side>" and "<Case>/<Other side>" (for example "Append10M/Engine" and
// "Append10M/Std"), and the summary lists, per case, the engine side's real time divided by the
// other side's (below 1 means the engine is faster). Header-only; each program includes it once.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Which time of a benchmark stands for it when it ran more than once.
enum class ERatioTime {
    // The last run (one run per benchmark without --benchmark_repetitions).
    Last,
    // The fastest run: on a shared machine the minimum is the steadiest figure.
    Fastest,
    // The median of the repetitions when they were asked for, else the last run.
    Median,
};

// Remembers each benchmark's real time, by the benchmark's name without aggregate suffixes, while
// printing the runs as the console reporter does.
class FRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit FRatioReporter(ERatioTime InPick = ERatioTime::Last) : Pick(InPick) {}

    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& Item : Runs) {
            const std::string Name = Item.run_name.str();
            const double Time = Item.GetAdjustedRealTime();
            if (Item.run_type == Run::RT_Aggregate) {
                if (Pick == ERatioTime::Median && Item.aggregate_name == "median") Times[Name] = Time;
                continue;
            }
            const auto Found = Times.find(Name);
            if (Pick == ERatioTime::Fastest && Found != Times.end() && Found->second <= Time) continue;
            Times[Name] = Time;
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    // Prints Title, then one line per case that has both sides: the case's name (the benchmark's
    // name without "/<EngineSide>") and the time ratio.
    void PrintRatios(const char* Title, const char* EngineSide, const char* OtherSide) const {
        const std::string EngineSegment = std::string("/") + EngineSide;
        const std::string OtherSegment = std::string("/") + OtherSide;
        size_t Width = 0;
        std::vector<std::pair<std::string, double>> Lines;
        for (const auto& [Name, Time] : Times) {
            const std::string::size_type At = FindSegment(Name, EngineSegment);
            if (At == std::string::npos) continue;
            std::string OtherName = Name;
            OtherName.replace(At, EngineSegment.size(), OtherSegment);
            const auto Other = Times.find(OtherName);
            if (Other == Times.end() || Other->second <= 0) continue;
            std::string Case = Name;
            Case.erase(At, EngineSegment.size());
            if (Case.size() > Width) Width = Case.size();
            Lines.emplace_back(Case, Time / Other->second);
        }
        std::printf("\n%s\n", Title);
        for (const auto& [Case, Ratio] : Lines) std::printf("  %-*s %.3f\n", int(Width), Case.c_str(), Ratio);
    }

    std::map<std::string, double> Times;

private:
    // Where Segment stands as a whole name part ("/Bit" is not found in "/Bits").
    static std::string::size_type FindSegment(const std::string& Name, const std::string& Segment) {
        for (std::string::size_type At = Name.find(Segment); At != std::string::npos; At = Name.find(Segment, At + 1)) {
            const std::string::size_type End = At + Segment.size();
            if (End == Name.size() || Name[End] == '/') return At;
        }
        return std::string::npos;
    }

    ERatioTime Pick;
};

// The whole main of a benchmark program with a ratio summary: runs what the command line
// selects, then prints "<EngineSide>/<OtherSide> time ratios:".
inline int RunBenchmarksWithRatios(int argc, char** argv, const char* EngineSide, const char* OtherSide,
                                   ERatioTime Pick = ERatioTime::Last) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FRatioReporter Reporter(Pick);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    const std::string Title = std::string(EngineSide) + "/" + OtherSide + " time ratios:";
    Reporter.PrintRatios(Title.c_str(), EngineSide, OtherSide);
    return 0;
}

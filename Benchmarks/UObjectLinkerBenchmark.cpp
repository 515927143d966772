// Finding an export of a loaded package by name and class, the lookup import resolution makes
// for every import: the linker's 256-bucket export hash against a linear scan of the export
// table. A package of 20000 exports is written once and read by a loading linker. Pairs are
// "<Case>/Hash" and "<Case>/Scan"; the summary prints Hash/Scan time ratios.
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "UObject/LinkerLoad.h"

#include "../Source/Runtime/CoreUObject/Tests/TestPackageWriter.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

constexpr int32 LinkerBenchExports = 20000;

struct FLinkerBenchPackage {
    FLinkerBenchPackage() {
        PackageWriterTest::FTestPackage Writer;
        const int32 ScriptPackage = Writer.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Script/Bench");
        const int32 Class = Writer.AddImport(u"/Script/CoreUObject", u"Class", ScriptPackage, u"Thing");
        for (int32 i = 0; i < LinkerBenchExports; ++i) Writer.AddExport(Class, 0, *FString::Printf(u"Export%d", i));
        const TArray<uint8> Bytes = Writer.Build();

        char Template[] = "/tmp/fw-linkerbench-XXXXXX";
        const int File = ::mkstemp(Template);
        [[maybe_unused]] const ssize_t Written = ::write(File, Bytes.GetData(), size_t(Bytes.Num()));
        ::close(File);
        Path = Template;
        Linker = FLinkerLoad::CreateLinker(nullptr, *FString(Path.c_str()), 0);
        for (int32 i = 0; i < LinkerBenchExports; i += 97) Wanted.Add(FName(*FString::Printf(u"Export%d", i)));
    }
    ~FLinkerBenchPackage() {
        delete Linker;
        ::unlink(Path.c_str());
    }

    std::string Path;
    FLinkerLoad* Linker = nullptr;
    TArray<FName> Wanted;
};

FLinkerBenchPackage& BenchPackage() {
    static FLinkerBenchPackage Package;
    return Package;
}

// The bucket of a name with the class Thing of "/Script/Bench" (short name "Bench"), as the
// linker hashes it.
int32 BucketOf(FName Name) {
    static const FName ClassName(u"Thing");
    static const FName ShortPackage(u"Bench");
    return int32((uint32(Name.GetComparisonIndex()) + 7u * uint32(ClassName.GetComparisonIndex()) +
                  31u * uint32(ShortPackage.GetComparisonIndex())) &
                 255u);
}

void Hash(benchmark::State& State) {
    FLinkerLoad& Linker = *BenchPackage().Linker;
    for (auto _ : State) {
        int32 Found = 0;
        for (const FName& Name : BenchPackage().Wanted) {
            for (int32 j = Linker.ExportHash[BucketOf(Name)]; j != -1; j = Linker.ExportMap[j].HashNext) {
                if (Linker.ExportMap[j].ObjectName == Name && Linker.GetExportClassName(j) == FName(u"Thing")) {
                    Found += j;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(Found);
    }
}

void Scan(benchmark::State& State) {
    FLinkerLoad& Linker = *BenchPackage().Linker;
    for (auto _ : State) {
        int32 Found = 0;
        for (const FName& Name : BenchPackage().Wanted) {
            for (int32 j = 0; j < Linker.ExportMap.Num(); ++j) {
                if (Linker.ExportMap[j].ObjectName == Name && Linker.GetExportClassName(j) == FName(u"Thing")) {
                    Found += j;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(Found);
    }
}

} // namespace

BENCHMARK(Hash)->Name("FindExport20K/Hash")->Unit(benchmark::kMicrosecond);
BENCHMARK(Scan)->Name("FindExport20K/Scan")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Hash", "Scan", ERatioTime::Fastest); }

// Finding a file named in another case than the disk's, as Windows-spelled names reach the
// physical-file stand-in, in a folder of 1,000 files: the stand-in's lookup (exact name missing,
// so it resolves the name ignoring case from the folder's kept listing) against a plain stat()
// of the exact name, and against reading the folder for every lookup (what each miss cost
// before listings were kept).
#include "Win32FileAttributes.h"

#include "BenchmarkRatios.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int GFileCount = 1000;

struct FLookupFolder {
    FLookupFolder() {
        char Template[] = "/tmp/fw-lookupbench-XXXXXX";
        Path = ::mkdtemp(Template) ? Template : "";
        for (int Index = 0; Index < GFileCount; ++Index) {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "/asset%04d.uasset", Index);
            ::close(::open((Path + Name).c_str(), O_WRONLY | O_CREAT, 0644));
        }
        // A folder changed moments ago is read again on every lookup (a change within the same
        // clock tick would not show); this one is dated a minute back, as a folder at rest is.
        const timespec Past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, Path.c_str(), Past, 0);
        Exact = Path + "/asset0500.uasset";
        // The folder keeps its own spelling: only the file's name differs in case.
        for (const char Char : Path + "/ASSET0500.UASSET") WrongCase += char16_t(Char);
    }
    ~FLookupFolder() {
        if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
    }
    std::string Path;
    std::string Exact;
    std::u16string WrongCase;
};

FLookupFolder& Folder() {
    static FLookupFolder Instance;
    return Instance;
}

void StandIn(benchmark::State& State) {
    FLookupFolder& Files = Folder();
    for (auto _ : State) {
        const DWORD Attributes = GetFileAttributesW(Files.WrongCase.c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES) State.SkipWithError("not found");
        benchmark::DoNotOptimize(Attributes);
    }
}

void Stat(benchmark::State& State) {
    FLookupFolder& Files = Folder();
    for (auto _ : State) {
        struct stat Info;
        if (::stat(Files.Exact.c_str(), &Info) != 0) State.SkipWithError("not found");
        benchmark::DoNotOptimize(Info.st_mode);
    }
}

void Scan(benchmark::State& State) {
    FLookupFolder& Files = Folder();
    for (auto _ : State) {
        struct stat Info;
        bool bFound = ::stat((Files.Path + "/ASSET0500.UASSET").c_str(), &Info) == 0;
        DIR* Directory = ::opendir(Files.Path.c_str());
        while (const dirent* Entry = Directory ? ::readdir(Directory) : nullptr) {
            if (::strcasecmp(Entry->d_name, "ASSET0500.UASSET") == 0) bFound = true;
        }
        if (Directory) ::closedir(Directory);
        if (!bFound) State.SkipWithError("not found");
    }
}

} // namespace

BENCHMARK(StandIn)->Name("WrongCase1000Files/StandIn");
BENCHMARK(Stat)->Name("WrongCase1000Files/Stat");
BENCHMARK(Scan)->Name("WrongCase1000Files/Scan");

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FRatioReporter Reporter(ERatioTime::Fastest);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    Reporter.PrintRatios("StandIn/Stat time ratios:", "StandIn", "Stat");
    Reporter.PrintRatios("Scan/Stat time ratios:", "Scan", "Stat");
    return 0;
}

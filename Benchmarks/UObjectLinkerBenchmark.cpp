// Finding an export of a loaded package by name and class, the lookup import resolution makes
// for every import: the linker's 256-bucket export hash against a linear scan of the export
// table. A package of 20000 exports is written once and read by a loading linker. Pairs are
// "<Case>/Hash" and "<Case>/Scan"; the summary prints Hash/Scan time ratios.
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/LinkerLoad.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

constexpr int32 LinkerBenchExports = 20000;

// Writes names as references into the package's own name table.
class FLinkerBenchWriter : public FMemoryWriter {
public:
    FLinkerBenchWriter(TArray<uint8>& InBytes, TArray<FString>& InNames) : FMemoryWriter(InBytes, true), Names(InNames) {}
    FArchive& SerializeName(FName& Value) override {
        const FString Plain = Value.IsNone() ? FString(u"None") : Value.GetPlainNameString();
        int32 Index = Names.Find(Plain);
        if (Index == INDEX_NONE) Index = Names.Add(Plain);
        int32 Number = Value.GetNumber();
        return *this << Index << Number;
    }

private:
    TArray<FString>& Names;
};

struct FLinkerBenchPackage {
    FLinkerBenchPackage() {
        TArray<FObjectImport> Imports;
        FObjectImport Package;
        Package.ClassPackage = FName(u"/Script/CoreUObject");
        Package.ClassName = FName(u"Package");
        Package.ObjectName = FName(u"/Script/Bench");
        Imports.Add(Package);
        FObjectImport Class;
        Class.ClassPackage = FName(u"/Script/CoreUObject");
        Class.ClassName = FName(u"Class");
        Class.OuterIndex = -1;
        Class.ObjectName = FName(u"Thing");
        Imports.Add(Class);
        TArray<FObjectExport> Exports;
        for (int32 i = 0; i < LinkerBenchExports; ++i) {
            FObjectExport Export;
            Export.ClassIndex = -2;
            Export.ObjectName = FName(*FString::Printf(u"Export%d", i));
            Export.ObjectFlags = 0x1;
            Exports.Add(Export);
        }

        // The name table is written before the tables that use it: names are gathered with a
        // first pass into a scratch buffer.
        TArray<FString> Names;
        Names.Add(FString(u"None"));
        {
            TArray<uint8> Scratch;
            FLinkerBenchWriter Gather(Scratch, Names);
            for (FObjectImport& Import : Imports) Gather << Import;
            for (FObjectExport& Export : Exports) Gather << Export;
        }
        TArray<uint8> Bytes;
        FLinkerBenchWriter Ar(Bytes, Names);
        FPackageFileSummary Summary;
        Summary.Tag = PACKAGE_FILE_TAG;
        Summary.FileVersion = FArchiveVersions::PackageFileVersion;
        Summary.PackageFlags = PackageFlagFilterEditorOnly;
        Summary.NameCount = Names.Num();
        Summary.ImportCount = Imports.Num();
        Summary.ExportCount = Exports.Num();
        Summary.Serialize(Ar);
        Summary.NameOffset = int32(Ar.Tell());
        for (FString& Name : Names) Ar << Name;
        Summary.ImportOffset = int32(Ar.Tell());
        for (FObjectImport& Import : Imports) Ar << Import;
        Summary.ExportOffset = int32(Ar.Tell());
        for (FObjectExport& Export : Exports) {
            Export.SerialOffset = 0;
            Ar << Export;
        }
        Summary.TotalHeaderSize = int32(Ar.Tell());
        Ar.Seek(0);
        Summary.Serialize(Ar);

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

// Configuration files from disk. IniFile1MB: a 1 MB base ini file read and a 1 MB layer merged
// over it (file reading, text decoding, parsing, merging) against reading the same two files'
// bytes alone through the file manager. GlobalConfigStartup: the seven global configurations
// built the way the start-up builds them (layer tables, layers read and merged, generated files
// read, reconciled and written back) from the repository's base ini files, against reading the
// bytes of the same layer and generated files alone. The generated files go to a temporary
// folder; each is written back through a temporary file and a rename, flushed to disk.
#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

double NsSince(FClock::time_point Begin) { return std::chrono::duration<double, std::nano>(FClock::now() - Begin).count(); }

std::string TempFolder() {
    char Template[] = "/tmp/fw-configbench-XXXXXX";
    return ::mkdtemp(Template) ? std::string(Template) : std::string("/tmp");
}

// About Bytes of ini text: sections of plain, quoted, array and struct-like values with
// comments; the layer form uses the merge operators on the array keys.
std::string MakeIniText(size_t Bytes, bool bLayer) {
    std::string Text;
    for (int SectionIndex = 0; Text.size() < Bytes; ++SectionIndex) {
        Text += "; section " + std::to_string(SectionIndex) + "\r\n[/Script/Engine.Settings" + std::to_string(SectionIndex) + "]\r\n";
        for (int Key = 0; Key < 20; ++Key) {
            switch (Key % 4) {
            case 0: Text += "bEnabledFeature" + std::to_string(Key) + (bLayer ? "=False" : "=True"); break;
            case 1: Text += "ScreenPercentage" + std::to_string(Key) + "=100.000000 // tuned"; break;
            case 2: Text += std::string(bLayer ? "+" : "") + "Paths=\"../../../Content/Maps/House" + std::to_string(Key) + "\""; break;
            default: Text += "Struct" + std::to_string(Key) + "=(Name=\"Warden\",Speed=3.5,Offset=(X=1,Y=2,Z=3))"; break;
            }
            Text += "\r\n";
        }
        Text += "\r\n";
    }
    return Text;
}

void WriteText(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text; }

// The file's bytes through the file manager, as the configuration reads them; the byte count.
int64 ReadBytes(const FString& Path, std::vector<uint8>& Buffer) {
    FArchive* Reader = GetFileManager().CreateFileReader(*Path);
    if (!Reader) return 0;
    const int64 Size = Reader->TotalSize();
    Buffer.resize(size_t(Size));
    if (Size > 0) Reader->Serialize(Buffer.data(), Size);
    delete Reader;
    return Size;
}

void BM_IniFile1MB(benchmark::State& State) {
    const std::string Folder = TempFolder();
    const std::string Base = Folder + "/Base.ini";
    const std::string Layer = Folder + "/Layer.ini";
    WriteText(Base, MakeIniText(1u << 20, false));
    WriteText(Layer, MakeIniText(1u << 20, true));
    const FString BaseName(Base.c_str());
    const FString LayerName(Layer.c_str());
    std::vector<uint8> Buffer;
    double Bytes = 0.0;
    double EngineNs = 0.0;
    double BytesOnlyNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Begin = FClock::now();
        FConfigFile File;
        File.Read(BaseName);
        File.MergeFile(LayerName);
        EngineNs += NsSince(Begin);
        benchmark::DoNotOptimize(File.Num());

        Begin = FClock::now();
        Bytes = double(ReadBytes(BaseName, Buffer) + ReadBytes(LayerName, Buffer));
        BytesOnlyNs += NsSince(Begin);
        benchmark::DoNotOptimize(Buffer.data());
    }
    const double Iterations = double(State.iterations());
    State.counters["engine_MBps"] = Bytes * Iterations / EngineNs * 1000.0;
    State.counters["bytes_only_MBps"] = Bytes * Iterations / BytesOnlyNs * 1000.0;
    State.counters["engine_over_bytes_time"] = EngineNs / BytesOnlyNs;
    std::system(("rm -rf '" + Folder + "'").c_str());
}
BENCHMARK(BM_IniFile1MB)->Unit(benchmark::kMillisecond);

void BM_GlobalConfigStartup(benchmark::State& State) {
    // The repository's ini files, through the build tree's links next to this program's folder.
    const FString Root = FPaths::ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()) + u"../");
    const FString EngineConfig = Root + u"Engine/Config/";
    const FString ProjectConfig = Root + u"Fencewatch/Config/";
    const std::string Folder = TempFolder();
    const FString GeneratedDir = FString((Folder + "/").c_str());
    const TCHAR* const Names[] = {u"Engine", u"Game", u"Input", u"Compat", u"Glowmill", u"Scalability", u"GameUserSettings"};
    // A user's change in the generated engine file, as after a first run.
    std::system(("mkdir -p '" + Folder + "/WindowsNoEditor'").c_str());
    WriteText(Folder + "/WindowsNoEditor/Engine.ini", "[URL]\r\nPort=9999\r\n");

    std::vector<uint8> Buffer;
    double EngineNs = 0.0;
    double BytesOnlyNs = 0.0;
    int64 Sections = 0;
    for (auto _ : State) {
        FClock::time_point Begin = FClock::now();
        std::vector<FConfigFile> Files(7);
        for (int32 Index = 0; Index < 7; ++Index) {
            FConfigFile& File = Files[size_t(Index)];
            const FString Generated = GetGeneratedIniFilename(Names[Index], nullptr, GeneratedDir);
            BuildSourceLayers(Names[Index], nullptr, EngineConfig, ProjectConfig, File.SourceLayers, false);
            File.SourceFile = new FConfigFile();
            const TMap<uint8, FConfigLayerFile> Layers(File.SourceLayers);
            if (File.GenerateFromLayers(Generated, Layers, true)) File.Write(Generated, true, FString());
            Sections += File.Num();
        }
        EngineNs += NsSince(Begin);

        Begin = FClock::now();
        for (int32 Index = 0; Index < 7; ++Index) {
            for (const auto& Layer : Files[size_t(Index)].SourceLayers) ReadBytes(Layer.Value.FileName, Buffer);
            ReadBytes(GetGeneratedIniFilename(Names[Index], nullptr, GeneratedDir), Buffer);
        }
        BytesOnlyNs += NsSince(Begin);
        benchmark::DoNotOptimize(Buffer.data());
    }
    const double Iterations = double(State.iterations());
    State.counters["engine_us"] = EngineNs / Iterations / 1000.0;
    State.counters["bytes_only_us"] = BytesOnlyNs / Iterations / 1000.0;
    State.counters["engine_over_bytes_time"] = EngineNs / BytesOnlyNs;
    State.counters["sections"] = double(Sections) / Iterations;
    std::system(("rm -rf '" + Folder + "'").c_str());
}
BENCHMARK(BM_GlobalConfigStartup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Writing ini files asks the command line whether this run may write.
    FCommandLine::Set(u"");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

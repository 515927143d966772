// Travel addresses: 1M mixed texts (local maps with options and portals, hosts with ports,
// bracketed addresses, full protocol forms) parsed into FURL and printed back, against splitting
// the same texts into their parts with FString alone and joining the parts again. The ratio is
// the cost per address of the URL rules (defaults, option merging, package-name checks) over
// the bare string work.
#include "Containers/String.h"
#include "Misc/ConfigCacheIni.h"
#include "World/URL.h"

#include "BenchmarkRatios.h"

namespace {

constexpr int32 GAddressCount = 1000000;

const TArray<FString>& Addresses() {
    static const TArray<FString> Texts = [] {
        static FConfigCacheIni Config(EConfigCacheKind::InMemory);
        GConfig = &Config;
        GEngineIniFile = u"UrlBenchEngine.ini";
        Config.Find(GEngineIni, true)->ParseIniText(FString(
            u"[URL]\nProtocol=vortan\nHost=\nPortal=\nSaveExt=sav\nPort=7777\n"
            u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Game/Maps/Entry\n"));
        FURL::StaticInit();
        TArray<FString> Out;
        Out.Reserve(GAddressCount);
        for (int32 Index = 0; Index < GAddressCount; ++Index) {
            const int32 N = Index % 250;
            switch (Index % 5) {
            case 0: Out.Add(FString::Printf(u"/Game/Maps/Arena%d?Name=Player%d?Listen#Start", N, N)); break;
            case 1: Out.Add(FString::Printf(u"10.0.%d.5:7778//Game/Maps/Arena?Game=Duel", N)); break;
            case 2: Out.Add(FString::Printf(u"vortan://10.0.0.%d//Game/Maps/Yard?Team=Red?Spectator", N)); break;
            case 3: Out.Add(FString::Printf(u"[fe80::%d]:%d", N, 7000 + N)); break;
            default: Out.Add(FString::Printf(u"/Game/Maps/Yard%d?Name=Ann?Name=Bob", N)); break;
            }
        }
        return Out;
    }();
    return Texts;
}

void Engine(benchmark::State& State) {
    const TArray<FString>& Texts = Addresses();
    for (auto _ : State) {
        for (const FString& Text : Texts) {
            const FURL Url(nullptr, *Text, TRAVEL_Absolute);
            FString Printed = Url.ToString();
            benchmark::DoNotOptimize(Printed);
        }
    }
    State.SetItemsProcessed(int64(State.iterations()) * Texts.Num());
}

// The obvious hand-written split: portal after "#", options between "?", then protocol, host
// with port and map around ":" and "/"; the parts are joined back in the same order.
void Strings(benchmark::State& State) {
    const TArray<FString>& Texts = Addresses();
    for (auto _ : State) {
        for (const FString& Text : Texts) {
            FString Address;
            FString Portal;
            if (!Text.Split(u"#", &Address, &Portal)) Address = Text;
            TArray<FString> Options;
            Address.ParseIntoArray(Options, u"?", false);
            FString Rest = Options.Num() ? Options[0] : FString();
            if (Options.Num()) Options.RemoveAt(0);
            FString Protocol;
            FString AfterProtocol;
            if (Rest.Split(u"://", &Protocol, &AfterProtocol)) Rest = AfterProtocol;
            FString Host;
            FString Map = Rest;
            if (!Rest.StartsWith(u"/") && !Rest.Split(u"/", &Host, &Map)) {
                Host = Rest;
                Map.Empty();
            }
            FString HostName = Host;
            FString Port;
            Host.Split(u":", &HostName, &Port, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
            FString Printed = Protocol;
            Printed += HostName;
            Printed += Port;
            Printed += Map;
            for (const FString& Option : Options) {
                Printed += u"?";
                Printed += Option;
            }
            Printed += Portal;
            benchmark::DoNotOptimize(Printed);
        }
    }
    State.SetItemsProcessed(int64(State.iterations()) * Texts.Num());
}

} // namespace

BENCHMARK(Engine)->Name("ParsePrint1MAddresses/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(Strings)->Name("ParsePrint1MAddresses/Strings")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Engine", "Strings", ERatioTime::Fastest); }

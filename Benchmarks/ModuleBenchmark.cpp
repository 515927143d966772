// Finding a loaded module by name: the module manager on the game thread (no lock), the same
// from another thread (the shared lock taken), and the obvious alternative, a hash map from the
// name's text to a shared pointer behind a shared mutex. The counters give each per look-up and
// the ratios to the alternative (below 1: the manager is faster).
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Modules/ModuleManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;

constexpr int32 NumModules = 83;

std::u16string ModuleText(int32 Index) { return u"BenchModule" + std::u16string(1, char16_t(u'A' + Index % 26)) + char16_t(u'a' + Index / 26); }

// The modules, registered and loaded once (the benchmark function runs several times).
struct FLookupSet {
    std::vector<FName> Names;
    std::vector<std::u16string> Texts;
    std::unordered_map<std::u16string, std::shared_ptr<IModuleInterface>> StdMap;
    std::shared_mutex StdLock;

    FLookupSet() {
        FModuleManager& Manager = FModuleManager::Get();
        for (int32 Index = 0; Index < NumModules; ++Index) {
            Texts.push_back(ModuleText(Index));
            Names.push_back(FName(Texts.back().c_str()));
            Manager.RegisterStaticallyLinkedModule(
                Names.back(),
                FInitializeStaticallyLinkedModule::CreateStatic(&FStaticallyLinkedModuleRegistrant<FDefaultModuleImpl>::InitializeModule));
            Manager.LoadModule(Names.back());
            StdMap.emplace(Texts.back(), std::make_shared<FDefaultModuleImpl>());
        }
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
    }
};

void BM_ModuleLookup(benchmark::State& State) {
    static FLookupSet Set;
    FModuleManager& Manager = FModuleManager::Get();
    const std::vector<FName>& Names = Set.Names;
    const std::vector<std::u16string>& Texts = Set.Texts;
    auto& StdMap = Set.StdMap;
    auto& StdLock = Set.StdLock;

    double GameThreadNs = 0.0;
    double OtherThreadNs = 0.0;
    double StdNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        for (const FName& Name : Names) benchmark::DoNotOptimize(Manager.GetModule(Name).Get());
        GameThreadNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        std::thread Other([&] {
            const FClock::time_point OtherStart = FClock::now();
            for (const FName& Name : Names) benchmark::DoNotOptimize(Manager.GetModule(Name).Get());
            OtherThreadNs += std::chrono::duration<double, std::nano>(FClock::now() - OtherStart).count();
        });
        Other.join();

        Start = FClock::now();
        for (const std::u16string& Text : Texts) {
            std::shared_lock<std::shared_mutex> Lock(StdLock);
            auto Found = StdMap.find(Text);
            benchmark::DoNotOptimize(Found == StdMap.end() ? nullptr : Found->second.get());
        }
        StdNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Lookups = double(State.iterations()) * NumModules;
    State.counters["game_thread_ns"] = GameThreadNs / Lookups;
    State.counters["other_thread_ns"] = OtherThreadNs / Lookups;
    State.counters["std_ns"] = StdNs / Lookups;
    State.counters["game_thread_over_std"] = GameThreadNs / StdNs;
    State.counters["other_thread_over_std"] = OtherThreadNs / StdNs;
}
BENCHMARK(BM_ModuleLookup);

} // namespace

BENCHMARK_MAIN();

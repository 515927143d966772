// Loading a package of 10000 small exports through the loading linker (creation of the linker
// from the file, every export created and its body read) against making the same objects
// directly in memory (the creation path, then the same body decoded from a memory reader), in
// the same run. Each export's body is an int32, a reference to the previous export and a name.
// Pairs are "Load10K/Linker" and "Load10K/Direct"; both report exports per second ("Exports"),
// and the summary prints Linker/Direct time ratios.
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/LinkerLoad.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"


#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

class ULinkerLoadBenchThing : public UObject {
    DECLARE_OBJECT_CLASS(ULinkerLoadBenchThing, UObject)
public:
    // The order Value, Ref, Label fixes each body's layout. The saved package and
    // BuildDirectBodies must both follow it, and FDirectBodyReader decodes Ref through
    // SerializeObject and Label through SerializeName.
    void SerializeToArchive(FArchive& Ar) override { Ar << Value << Ref << Label; }
    int32 Value = 0;
    UObject* Ref = nullptr;
    FName Label;
};
IMPLEMENT_OBJECT_CLASS(ULinkerLoadBenchThing, u"/Script/LinkerLoadBench", CLF_None) {}

namespace {

// Each iteration of either side makes and destroys this many objects. The "Exports" counter
// multiplies iterations by it.
constexpr int32 LoadBenchExports = 10000;

// The direct side reads bodies whose references are export indices and whose names are plain.
class FDirectBodyReader : public FMemoryReader {
public:
    // Made and Names are held by reference, so both arrays must outlive the reader.
    FDirectBodyReader(const TArray<uint8>& InBytes, const TArray<UObject*>& InMade, const TArray<FName>& InNames)
        : FMemoryReader(InBytes, true), Made(InMade), Names(InNames) {}
    // The stored int32 is 0 for null and N for Made[N-1]. For example, export 0's body holds 0 and
    // gets null, while export 5's body holds 5 and gets Made[4], the export made just before it.
    // Any index outside 1..Made.Num() also yields null.
    FArchive& SerializeObject(UObject*& Value) override {
        int32 Index = 0;
        *this << Index;
        Value = (Index > 0 && Index <= Made.Num()) ? Made[Index - 1] : nullptr;
        return *this;
    }
    // An index outside Names gives an empty FName. Every direct body stores 1, which selects
    // Label.
    FArchive& SerializeName(FName& Value) override {
        int32 Index = 0;
        *this << Index;
        Value = (Index >= 0 && Index < Names.Num()) ? Names[Index] : FName();
        return *this;
    }

private:
    const TArray<UObject*>& Made;
    const TArray<FName>& Names;
};

// Objects are deleted newest first, then the package that outers them. The thread context's
// loaded-object list is reset so it keeps no entries for the deleted objects.
void DestroyMade(TArray<UObject*>& Made, UPackage* Package) {
    for (int32 i = Made.Num() - 1; i >= 0; --i) delete Made[i];
    delete Package;
    FObjectThreadContext::Get().LoadedObjects.Reset();
}

struct FLoadBenchWorld {
    // Runs once, on the first thread to call LoadWorld. That thread is recorded as the game thread
    // before the object system starts, and the package file and direct bodies are built only after
    // the class exists.
    FLoadBenchWorld() {
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        Class = ULinkerLoadBenchThing::StaticClass();
        // The class's package is compiled in: imports of it resolve in memory.
        static_cast<UPackage*>(Class->GetOuter())->SetPackageFlags(0x10);
        if (UObject* CorePackage = UClass::StaticClass()->GetOuter()) static_cast<UPackage*>(CorePackage)->SetPackageFlags(0x10);
        Label = FName(u"Loaded");
        // The names Thing0 to Thing9999 are shared by the saved exports and the direct side, so
        // both make objects with the same names.
        for (int32 i = 0; i < LoadBenchExports; ++i) ExportNames.Add(FName(*FString::Printf(u"Thing%d", i)));
        WritePackage();
        BuildDirectBodies();
    }
    ~FLoadBenchWorld() { ::unlink(Path.c_str()); }

    // The package is written by the engine's saver from objects made here, which are then
    // destroyed so that every load makes its own.
    void WritePackage() {
        UPackage* Source = static_cast<UPackage*>(
            StaticNewObject(UPackage::StaticClass(), nullptr, FName(u"/Temp/LinkerLoadBenchSource"), RF_Public));
        TArray<UObject*> Made;
        for (int32 i = 0; i < LoadBenchExports; ++i) {
            auto* Thing = static_cast<ULinkerLoadBenchThing*>(StaticNewObject(Class, Source, ExportNames[i], RF_Public));
            Thing->Value = i;
            // Each thing refers to the one made before it, and the first refers to nothing. The
            // direct bodies encode the same chain.
            Thing->Ref = i > 0 ? Made.Last() : nullptr;
            Thing->Label = Label;
            Made.Add(Thing);
        }
        char Template[] = "/tmp/fw-linkerloadbench-XXXXXX";
        ::close(::mkstemp(Template));
        Path = Template;
        // Each byte of the path is widened to one TCHAR.
        for (char C : Path) Filename.AppendChar(TCHAR(C));
        // If saving fails, Filename is left empty, and that empty name is what LinkerSide passes
        // to CreateLinker.
        if (!SavePackage(Source, *Filename)) Filename.Empty();
        DestroyMade(Made, Source);
    }

    void BuildDirectBodies() {
        // Name index 0 is the empty name and index 1 is Label.
        DirectNames.Add(FName());
        DirectNames.Add(Label);
        FMemoryWriter Writer(DirectBodies, true);
        for (int32 i = 0; i < LoadBenchExports; ++i) {
            int32 Value = i;
            // Storing i makes the reader resolve export i's Ref to Made[i-1], and export 0's Ref
            // to null.
            int32 Ref = i;
            int32 NameIndex = 1;
            Writer << Value << Ref << NameIndex;
        }
    }

    UClass* Class = nullptr;
    FName Label;
    TArray<FName> ExportNames;
    std::string Path;
    FString Filename;
    TArray<uint8> DirectBodies;
    TArray<FName> DirectNames;
    // Advanced by NewBenchPackage so every package gets a new name.
    int32 PackageSerial = 0;
};

FLoadBenchWorld& LoadWorld() {
    static FLoadBenchWorld World;
    return World;
}

UPackage* NewBenchPackage(FLoadBenchWorld& W) {
    // Successive calls give LinkerLoadBench0, LinkerLoadBench1 and so on. Both sides share W, so
    // no name repeats across iterations or sides.
    const FString Name = FString::Printf(u"/Temp/LinkerLoadBench%d", W.PackageSerial++);
    return static_cast<UPackage*>(StaticNewObject(UPackage::StaticClass(), nullptr, FName(*Name), RF_Public));
}


void LinkerSide(benchmark::State& State) {
    FLoadBenchWorld& W = LoadWorld();
    int64 Checksum = 0;
    for (auto _ : State) {
        State.PauseTiming();
        UPackage* Package = NewBenchPackage(W);
        State.ResumeTiming();
        // Only linker creation and LoadAllExports are timed. Collecting the objects and tearing
        // down run with timing paused.
        FLinkerLoad* Linker = FLinkerLoad::CreateLinker(Package, *W.Filename, 0);
        if (Linker == nullptr) {
            State.SkipWithError("the package was refused");
            break;
        }
        Linker->LoadAllExports(true);
        State.PauseTiming();
        TArray<UObject*> Made;
        // Only exports that received an object are collected for destruction.
        for (const FObjectExport& Export : Linker->ExportMap) {
            if (Export.Object) Made.Add(Export.Object);
        }
        Checksum += static_cast<ULinkerLoadBenchThing*>(Made.Last())->Value;
        delete Linker;
        // The linker is deleted and queued linkers are flushed before the loaded objects and
        // package are destroyed.
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        DestroyMade(Made, Package);
        State.ResumeTiming();
    }
    benchmark::DoNotOptimize(Checksum);
    // kIsRate divides by elapsed time, so the counter reads exports per second.
    State.counters["Exports"] = benchmark::Counter(double(State.iterations()) * LoadBenchExports, benchmark::Counter::kIsRate);
}

void DirectSide(benchmark::State& State) {
    FLoadBenchWorld& W = LoadWorld();
    int64 Checksum = 0;
    for (auto _ : State) {
        State.PauseTiming();
        UPackage* Package = NewBenchPackage(W);
        State.ResumeTiming();
        TArray<UObject*> Made;
        Made.Reserve(LoadBenchExports);
        for (int32 i = 0; i < LoadBenchExports; ++i) {
            // RF_WasLoaded gives these objects the flag of loaded objects, like the linker side.
            Made.Add(StaticNewObject(W.Class, Package, W.ExportNames[i], EObjectFlags(RF_Public | RF_WasLoaded)));
        }
        // The reader walks DirectBodies in order, each object using three int32. Made's order must
        // therefore match the order in which the bodies were written.
        FDirectBodyReader Reader(W.DirectBodies, Made, W.DirectNames);
        for (UObject* Object : Made) Object->SerializeToArchive(Reader);
        State.PauseTiming();
        Checksum += static_cast<ULinkerLoadBenchThing*>(Made.Last())->Value;
        DestroyMade(Made, Package);
        State.ResumeTiming();
    }
    benchmark::DoNotOptimize(Checksum);
    State.counters["Exports"] = benchmark::Counter(double(State.iterations()) * LoadBenchExports, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(LinkerSide)->Name("Load10K/Linker")->Unit(benchmark::kMillisecond);
BENCHMARK(DirectSide)->Name("Load10K/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Linker", "Direct", ERatioTime::Fastest); }

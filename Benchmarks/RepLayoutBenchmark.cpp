// One replication pass over 1,000 objects of 20 replicated properties each, 10% of the values
// changed per pass (2 of 20 per object), one connection.
//
// "RepLayout": ReplicateProperties for every object: compare against the connection's shadow,
// record the history entry, write the property block into one bunch writer and update the
// shadow; the packet is then acknowledged. "Memcmp": the same objects against shadow copies with
// memcmp over the replicated bytes and memcpy where they differ, sending nothing: the floor any
// change detection pays. Counters: "bytes_sent" per pass, "changed_bytes" (the bytes of the
// changed values) and "sent_per_changed".
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Math/Vector.h"
#include "Misc/CoreGlobals.h"
#include "Net/RepLayout.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectArray.h"

#include "BenchmarkRatios.h"

#include <cstring>
#include <vector>

#define FW_BENCH_INT_MEMBERS(Each) \
    Each(I0) Each(I1) Each(I2) Each(I3) Each(I4) Each(I5) Each(I6) Each(I7) Each(I8) Each(I9) Each(I10) Each(I11) \
    Each(I12) Each(I13) Each(I14) Each(I15)
#define FW_BENCH_FLOAT_MEMBERS(Each) Each(F0) Each(F1) Each(F2)

class URepBenchObject : public UObject {
    DECLARE_OBJECT_CLASS(URepBenchObject, UObject)
public:
    explicit URepBenchObject(const FObjectInitializer& Initializer) : UObject(Initializer) {}
    void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const override {
        for (int32 Index = 0; Index < GetClass()->ReplicatedElements.Num(); ++Index) OutProps.Add(FLifetimeProperty(uint16(Index)));
    }
#define FW_BENCH_DECLARE_INT(Name) int32 Name = 0;
#define FW_BENCH_DECLARE_FLOAT(Name) float Name = 0.0f;
    FW_BENCH_INT_MEMBERS(FW_BENCH_DECLARE_INT)
    FW_BENCH_FLOAT_MEMBERS(FW_BENCH_DECLARE_FLOAT)
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
};

IMPLEMENT_OBJECT_CLASS(URepBenchObject, u"/Script/RepLayoutBenchmark", CLF_None) {
#define FW_BENCH_DESCRIBE(Name) Builder.Property(TEXT(#Name), &URepBenchObject::Name, CPF_Net);
    FW_BENCH_INT_MEMBERS(FW_BENCH_DESCRIBE)
    FW_BENCH_FLOAT_MEMBERS(FW_BENCH_DESCRIBE)
    Builder.Property(u"Location", &URepBenchObject::Location, CPF_Net);
}

namespace {

constexpr int32 NumObjects = 1000;
constexpr int32 NumProperties = 20;
constexpr int32 ChangedPerObject = 2;

class FBenchChannel : public IRepChannel {
public:
    int32 GetReplicationFrame() const override { return Frame; }
    int32 GetOutAckPacketId() const override { return AckPacketId; }
    void WriteContentBlockHeader(UObject*, FBitWriter&, UProperty*, bool& bContentBlockWritten) override {
        bContentBlockWritten = true;
    }
    int32 Frame = 0;
    int32 AckPacketId = -1;
};

// The objects, and the two changes of each pass: both sides see the same values change.
class FBenchObjects {
public:
    FBenchObjects() {
        Class = URepBenchObject::StaticClass();
        Layout = MakeShared<FRepLayout>();
        Layout->InitFromClass(Class);
        for (const FRepParent& Parent : Layout->Parents) Offsets.push_back(Parent.Property->Offset);
        // Replicated values lie from the first property to the end of the last.
        const FRepParent& Last = Layout->Parents.Last();
        FirstByte = Layout->Parents[0].Property->Offset;
        EndByte = Last.Property->Offset + Last.Property->ElementSize;
        for (int32 Index = 0; Index < NumObjects; ++Index) {
            URepBenchObject* Object = NewObject<URepBenchObject>(GetTransientPackageObject(), Class);
            Object->AddToRoot();
            Objects.push_back(Object);
        }
    }
    // Two of the 20 values of each object change; each value's first four bytes are an int32 or
    // a float, and adding one to their bits changes either.
    void Change(int64 Pass) {
        for (int32 Index = 0; Index < NumObjects; ++Index) {
            uint8* Data = reinterpret_cast<uint8*>(Objects[Index]);
            for (int32 Change = 0; Change < ChangedPerObject; ++Change) {
                const int32 Property = int32((Pass + Index + Change * (NumProperties / ChangedPerObject)) % NumProperties);
                int32 Bits;
                std::memcpy(&Bits, Data + Offsets[Property], 4);
                ++Bits;
                std::memcpy(Data + Offsets[Property], &Bits, 4);
            }
        }
    }

    UClass* Class = nullptr;
    TSharedPtr<FRepLayout> Layout;
    std::vector<URepBenchObject*> Objects;
    std::vector<int32> Offsets;
    int32 FirstByte = 0;
    int32 EndByte = 0;
};

void ReportBytes(benchmark::State& State, double BytesSent) {
    const double Changed = double(NumObjects) * ChangedPerObject * 4.0;
    State.counters["bytes_sent"] = BytesSent;
    State.counters["changed_bytes"] = Changed;
    State.counters["sent_per_changed"] = BytesSent / Changed;
}

void BM_RepLayout(benchmark::State& State) {
    FBenchObjects Bench;
    std::vector<TSharedPtr<FRepChangeTracker>> Trackers;
    std::vector<FRepShadowState> States(NumObjects);
    for (int32 Index = 0; Index < NumObjects; ++Index) {
        Trackers.push_back(MakeShared<FRepChangeTracker>());
        Bench.Layout->InitChangeTracker(*Trackers.back());
        FRepLayout::InitShadowState(Bench.Layout, States[Index], Bench.Class,
                                    reinterpret_cast<uint8*>(Bench.Objects[Index]), Trackers.back());
    }
    FBenchChannel Channel;
    FPackageMapBitWriter Bunch(nullptr, 1 << 20, true);
    int64 Pass = 0;
    int64 BytesSent = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Bench.Change(++Pass);
        Bunch.Reset();
        State.ResumeTiming();
        ++Channel.Frame;
        for (int32 Index = 0; Index < NumObjects; ++Index) {
            bool bContentBlockWritten = false;
            Bench.Layout->ReplicateProperties(States[Index], Bench.Objects[Index], Channel, Bunch, 0, bContentBlockWritten);
            FRepLayout::StampSentPackets(States[Index], Channel.Frame, Channel.Frame, true);
        }
        // Every packet of the pass arrives before the next one.
        Channel.AckPacketId = Channel.Frame;
        BytesSent = Bunch.GetNumBytes();
    }
    if (Bunch.IsError()) State.SkipWithError("the bunch writer failed");
    ReportBytes(State, double(BytesSent));
}

void BM_Memcmp(benchmark::State& State) {
    FBenchObjects Bench;
    const SIZE_T Size = SIZE_T(Bench.EndByte - Bench.FirstByte);
    std::vector<std::vector<uint8>> Shadows;
    for (URepBenchObject* Object : Bench.Objects) {
        const uint8* Data = reinterpret_cast<const uint8*>(Object) + Bench.FirstByte;
        Shadows.emplace_back(Data, Data + Size);
    }
    int64 Pass = 0;
    int64 Differing = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Bench.Change(++Pass);
        State.ResumeTiming();
        Differing = 0;
        for (int32 Index = 0; Index < NumObjects; ++Index) {
            const uint8* Data = reinterpret_cast<const uint8*>(Bench.Objects[Index]) + Bench.FirstByte;
            if (std::memcmp(Shadows[Index].data(), Data, Size) != 0) {
                std::memcpy(Shadows[Index].data(), Data, Size);
                ++Differing;
            }
        }
        benchmark::DoNotOptimize(Differing);
    }
    if (Differing != NumObjects) State.SkipWithError("not every object changed");
    ReportBytes(State, 0.0);
}

BENCHMARK(BM_RepLayout)->Name("Replicate1000x20/RepLayout")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcmp)->Name("Replicate1000x20/Memcmp")->Unit(benchmark::kMicrosecond);

// As engine start-up does; the object system makes the transient package.
void StartObjectSystem() {
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
}

} // namespace

int main(int argc, char** argv) {
    StartObjectSystem();
    return RunBenchmarksWithRatios(argc, argv, "RepLayout", "Memcmp", ERatioTime::Fastest);
}

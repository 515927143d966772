// Tagged property serialization of a reflected struct of 20 mixed members (ints, floats,
// doubles, bools, bytes, strings and names) against a hand-written binary writer and reader of
// the same fields, in the same run. "Write/Tagged" saves the tagged list (tags, values, size
// patches, None) into a memory archive; "Write/Hand" writes the raw fields with the archive's
// operators. "Read/..." loads the same streams back. Each reports its stream's MB/s, and the
// tagged side also the "HandTimeRatio" counter: its time over the hand-written side's for the
// same number of structs, measured right after its own run. The summary prints Tagged/Hand
// time ratios (above 1: the tags cost that much more).
#include "BenchmarkRatios.h"

#include "HAL/MemoryOps.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NumericProperty.h"
#include "UObject/PropertyTag.h"
#include "UObject/StrProperty.h"
#include "UObject/UObjectArray.h"

#include <chrono>
#include <string>

namespace {

// Each benchmark iteration serializes this many structs back to back into one stream, so the MBps
// and items counters both scale with it.
constexpr int32 StructsPerIteration = 1000;

// The hand-written side's fields, in the reflected struct's order.
struct FHandFields {
    // The group sizes add up to the reflected struct's 20 members (6 + 4 + 2 + 3 + 1 + 2 + 2).
    int32 Ints[6];
    float Floats[4];
    double Doubles[2];
    bool Bools[3];
    uint8 Bytes[1];
    FString Strings[2];
    FName Names[2];
};

// The same operator serves writing and reading, because each field is passed by reference to the
// archive's operators. The stream carries no tags or sizes, so a reader must see the fields in
// exactly this group order.
FArchive& operator<<(FArchive& Ar, FHandFields& F) {
    for (int32& V : F.Ints) Ar << V;
    for (float& V : F.Floats) Ar << V;
    for (double& V : F.Doubles) Ar << V;
    for (bool& V : F.Bools) Ar << V;
    for (uint8& V : F.Bytes) Ar << V;
    for (FString& V : F.Strings) Ar << V;
    for (FName& V : F.Names) Ar << V;
    return Ar;
}

// When ClassClass is null, the new class registers as its own class, which is how the Class
// meta-class is made. Its cast flags are its own flags ORed with the super's, so a cast to any
// ancestor's flag also succeeds on it.
UClass* MakeBenchClass(UClass* ClassClass, const TCHAR* Name, UClass* Super, uint64 CastFlags) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassTreeIndex = 1000;
    New->CompleteRegistration(ClassClass ? ClassClass : New, u"/Script/CoreUObject", Name);
    New->CastFlags = CastFlags | (Super ? Super->CastFlags : 0);
    return New;
}

// Value is a heap instance laid out by Struct, and Hand holds the same values as plain fields. The
// two streams hold one struct each, written once at setup.
struct FBenchWorld {
    UScriptStruct* Struct = nullptr;
    uint8* Value = nullptr;
    FHandFields Hand;
    TArray<uint8> TaggedStream;
    TArray<uint8> HandStream;
};

// The UTF-16 name is made by widening each char unchanged, so names must be ASCII, as all of them
// here are. The Extra arguments follow the common constructor arguments, in order.
template <typename T, typename... ExtraTypes>
T* AddMember(UStruct* Owner, UClass* Meta, const std::string& Name, ExtraTypes... Extra) {
    const std::u16string Wide(Name.begin(), Name.end());
    return new T(EC_CppProperty, Meta, FName(Wide.c_str()), Owner, 0, CPF_None, Extra...);
}

// The function-local static builds the world once, on first use, before any benchmark's timing
// starts. The game thread identity is set before the object system is initialised.
FBenchWorld& World() {
    static FBenchWorld W = [] {
        FBenchWorld R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        // Root cannot finish registration until its class exists. So Class is made first, with
        // Root as its super and itself as its class, and only then is Root registered as Object.
        UClass* Root = new UClass(EC_StaticConstructor, RF_Public);
        Root->ClassTreeChildCount = 1;
        UClass* ClassClass = MakeBenchClass(nullptr, u"Class", Root, CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class);
        Root->CompleteRegistration(ClassClass, u"/Script/CoreUObject", u"Object");
        UClass* Field = MakeBenchClass(ClassClass, u"Field", Root, CASTCLASS_Field);
        UClass* ScriptStruct = MakeBenchClass(ClassClass, u"ScriptStruct", Field, CASTCLASS_Struct | CASTCLASS_ScriptStruct);
        UClass* Property = MakeBenchClass(ClassClass, u"Property", Field, CASTCLASS_Property);
        UClass* Numeric = MakeBenchClass(ClassClass, u"NumericProperty", Property, CASTCLASS_NumericProperty);
        UClass* IntMeta = MakeBenchClass(ClassClass, u"IntProperty", Numeric, CASTCLASS_IntProperty);
        UClass* FloatMeta = MakeBenchClass(ClassClass, u"FloatProperty", Numeric, CASTCLASS_FloatProperty);
        UClass* DoubleMeta = MakeBenchClass(ClassClass, u"DoubleProperty", Numeric, CASTCLASS_DoubleProperty);
        UClass* ByteMeta = MakeBenchClass(ClassClass, u"ByteProperty", Numeric, CASTCLASS_ByteProperty);
        UClass* BoolMeta = MakeBenchClass(ClassClass, u"BoolProperty", Property, CASTCLASS_BoolProperty);
        UClass* StrMeta = MakeBenchClass(ClassClass, u"StrProperty", Property, CASTCLASS_StrProperty);
        UClass* NameMeta = MakeBenchClass(ClassClass, u"NameProperty", Property, CASTCLASS_NameProperty);
        R.Struct = new UScriptStruct(EC_InternalConstructor, ScriptStruct, RF_Public, nullptr, FName(u"BenchFields"));

        // Members are added last first, as registration does.
        TArray<UProperty*> Names, Strings, Bytes, Bools, Doubles, Floats, Ints;
        // Each member is inserted at index 0 while the loop counts down, so the arrays end in
        // index order. For example, Name1 goes in first and Name0 is then placed before it, giving
        // [Name0, Name1].
        for (int32 i = 1; i >= 0; --i) Names.Insert(AddMember<UNameProperty>(R.Struct, NameMeta, "Name" + std::to_string(i)), 0);
        for (int32 i = 1; i >= 0; --i) Strings.Insert(AddMember<UStrProperty>(R.Struct, StrMeta, "Text" + std::to_string(i)), 0);
        Bytes.Add(AddMember<UByteProperty>(R.Struct, ByteMeta, "Byte0", static_cast<UEnum*>(nullptr)));
        for (int32 i = 2; i >= 0; --i) {
            Bools.Insert(AddMember<UBoolProperty>(R.Struct, BoolMeta, "Flag" + std::to_string(i), uint64(1), uint32(1), true), 0);
        }
        for (int32 i = 1; i >= 0; --i) Doubles.Insert(AddMember<UDoubleProperty>(R.Struct, DoubleMeta, "Wide" + std::to_string(i)), 0);
        for (int32 i = 3; i >= 0; --i) Floats.Insert(AddMember<UFloatProperty>(R.Struct, FloatMeta, "Scale" + std::to_string(i)), 0);
        for (int32 i = 5; i >= 0; --i) Ints.Insert(AddMember<UIntProperty>(R.Struct, IntMeta, "Count" + std::to_string(i)), 0);
        // Linking comes after every member is added and before the stride and the member addresses
        // are read below.
        R.Struct->LinkProperties(true);

        // The block is 16-byte aligned, and it is zeroed before the members are constructed in it.
        R.Value = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(R.Struct->GetStructStride()), 16));
        FMemoryOps::Memzero(R.Value, SIZE_T(R.Struct->GetStructStride()));
        R.Struct->ConstructValues(R.Value);
        // Each chained assignment stores one value in both the reflected instance and Hand, so
        // both sides serialize identical data. Here the ints become 1000 through 6000.
        for (int32 i = 0; i < 6; ++i) *Ints[i]->ValueAddressIn<int32>(R.Value) = R.Hand.Ints[i] = 1000 * (i + 1);
        for (int32 i = 0; i < 4; ++i) *Floats[i]->ValueAddressIn<float>(R.Value) = R.Hand.Floats[i] = 0.5f + i;
        for (int32 i = 0; i < 2; ++i) *Doubles[i]->ValueAddressIn<double>(R.Value) = R.Hand.Doubles[i] = 2.25 * (i + 1);
        // Flag0 and Flag2 become true, and Flag1 becomes false.
        for (int32 i = 0; i < 3; ++i) *Bools[i]->ValueAddressIn<bool>(R.Value) = R.Hand.Bools[i] = (i % 2) == 0;
        *Bytes[0]->ValueAddressIn<uint8>(R.Value) = R.Hand.Bytes[0] = 7;
        for (int32 i = 0; i < 2; ++i) {
            *Strings[i]->ValueAddressIn<FString>(R.Value) = R.Hand.Strings[i] = FString(i ? u"The warden's house" : u"Fence");
            *Names[i]->ValueAddressIn<FName>(R.Value) = R.Hand.Names[i] = FName(i ? u"Gate" : u"Post_4");
        }
        // Each writer here appends exactly one struct, so the two streams show the per-struct size
        // of each format.
        FMemoryWriter TaggedWriter(R.TaggedStream, true);
        R.Struct->SerializeTagged(TaggedWriter, R.Value, nullptr, nullptr);
        FMemoryWriter HandWriter(R.HandStream, true);
        HandWriter << R.Hand;
        return R;
    }();
    return W;
}

// Reset empties Out before writing, so after each call Out holds exactly one iteration's 1000
// structs.
void WriteTaggedOnce(FBenchWorld& W, TArray<uint8>& Out) {
    Out.Reset();
    FMemoryWriter Writer(Out, true);
    for (int32 i = 0; i < StructsPerIteration; ++i) W.Struct->SerializeTagged(Writer, W.Value, nullptr, nullptr);
}

void WriteHandOnce(FBenchWorld& W, TArray<uint8>& Out) {
    Out.Reset();
    FMemoryWriter Writer(Out, true);
    for (int32 i = 0; i < StructsPerIteration; ++i) Writer << W.Hand;
}

// Every read overwrites the same W.Value instance, and In must hold at least 1000 tagged structs,
// as WriteTaggedOnce produces.
void ReadTaggedOnce(FBenchWorld& W, const TArray<uint8>& In) {
    FMemoryReader Reader(In, true);
    for (int32 i = 0; i < StructsPerIteration; ++i) W.Struct->SerializeTagged(Reader, W.Value, W.Struct, nullptr);
}

// Reading through the operator refills W.Hand in place on each pass.
void ReadHandOnce(FBenchWorld& W, const TArray<uint8>& In) {
    FMemoryReader Reader(In, true);
    for (int32 i = 0; i < StructsPerIteration; ++i) Reader << W.Hand;
}

// Seconds for Reps runs of Step.
template <typename StepType>
double TimeOf(int64 Reps, StepType&& Step) {
    // The steady clock measures wall time, which keeps it comparable with the benchmark loops' own
    // steady-clock timing.
    const auto Start = std::chrono::steady_clock::now();
    for (int64 i = 0; i < Reps; ++i) Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void SetThroughput(benchmark::State& State, int64 StreamBytes) {
    // StreamBytes is one iteration's stream size. Multiplying it by the iteration count gives the
    // total megabytes, and kIsRate divides that by elapsed time. For example, 100,000 bytes over
    // 500 iterations in 1 s gives 50 MB/s.
    State.counters["MBps"] =
        benchmark::Counter(double(StreamBytes) * double(State.iterations()) / 1e6, benchmark::Counter::kIsRate);
    State.SetItemsProcessed(State.iterations() * StructsPerIteration);
}

void WriteTagged(benchmark::State& State) {
    FBenchWorld& W = World();
    TArray<uint8> Out;
    // This separate clock times the whole benchmark loop, so it can be compared with TimeOf over
    // the same iteration count.
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        WriteTaggedOnce(W, Out);
        benchmark::DoNotOptimize(Out.GetData());
    }
    const double Tagged = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // Out.Num() after the loop is the last iteration's size, and every iteration has that same
    // size because Out is reset each time.
    SetThroughput(State, Out.Num());
    TArray<uint8> HandOut;
    // The hand writer runs immediately afterwards, for the same number of iterations, so the ratio
    // compares equal amounts of work.
    const double Hand = TimeOf(State.iterations(), [&] { WriteHandOnce(W, HandOut); });
    // A zero hand time would make the division meaningless, so the counter is reported as 0 in
    // that case.
    State.counters["HandTimeRatio"] = Hand > 0 ? Tagged / Hand : 0;
}

void WriteHand(benchmark::State& State) {
    FBenchWorld& W = World();
    TArray<uint8> Out;
    for (auto _ : State) {
        WriteHandOnce(W, Out);
        benchmark::DoNotOptimize(Out.GetData());
    }
    SetThroughput(State, Out.Num());
}

void ReadTagged(benchmark::State& State) {
    FBenchWorld& W = World();
    TArray<uint8> In;
    // The stream is produced before the clock starts, so only the reads are timed.
    WriteTaggedOnce(W, In);
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) ReadTaggedOnce(W, In);
    const double Tagged = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    SetThroughput(State, In.Num());
    TArray<uint8> HandIn;
    // The hand stream is likewise built outside the timed part, and its reads then run for as many
    // iterations as the tagged loop did.
    WriteHandOnce(W, HandIn);
    const double Hand = TimeOf(State.iterations(), [&] { ReadHandOnce(W, HandIn); });
    State.counters["HandTimeRatio"] = Hand > 0 ? Tagged / Hand : 0;
}

void ReadHand(benchmark::State& State) {
    FBenchWorld& W = World();
    TArray<uint8> In;
    // The input is written once, before the loop, and the loop only reads it.
    WriteHandOnce(W, In);
    for (auto _ : State) ReadHandOnce(W, In);
    SetThroughput(State, In.Num());
}

} // namespace

// The suffixes after the slash match the labels "Tagged" and "Hand" that main passes to
// RunBenchmarksWithRatios.
BENCHMARK(WriteTagged)->Name("Write20Members/Tagged")->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteHand)->Name("Write20Members/Hand")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadTagged)->Name("Read20Members/Tagged")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadHand)->Name("Read20Members/Hand")->Unit(benchmark::kMicrosecond);

// "Tagged" is the first label and "Hand" the second, matching the Tagged/Hand ratios the summary
// prints.
int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Tagged", "Hand"); }

// Reflected container operations against the native ones, in the same run: copying a 10K-element
// TArray<int32> and a 10K-pair TMap<int32, int32> through their array and map properties (the
// untyped path every reflected copy takes) against the native copy assignment, and loading the
// map's stored form against a native read-and-add loop. Each pair is "<Case>/Reflected" and
// "<Case>/Native"; the summary prints Reflected/Native time ratios (above 1 is the price of
// working without the element types).
#include "BenchmarkRatios.h"

#include "Containers/Map.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32 ElementCount = 10000;

// Array and Map are the properties of the Holder struct. SourceArray and SourceMap are the copy
// sources, and StoredMap holds SourceMap's stored form.
struct FPropertyWorld {
    UArrayProperty* Array = nullptr;
    UMapProperty* Map = nullptr;
    TArray<int32> SourceArray;
    TMap<int32, int32> SourceMap;
    TArray<uint8> StoredMap;
};

// With a null ClassClass the new class is registered as its own class, which is how the "Class"
// class is made.
UClass* MakeBenchClass(UClass* ClassClass, const TCHAR* Name, UClass* Super) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->CompleteRegistration(ClassClass ? ClassClass : New, u"/Script/CoreUObject", Name);
    return New;
}

// A small class hierarchy is built by hand (Root, Class, ScriptStruct and one class per property
// kind), with only InitObjectSystemBase run.
FPropertyWorld& World() {
    static FPropertyWorld W = [] {
        FPropertyWorld R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        UClass* Root = new UClass(EC_StaticConstructor, RF_Public);
        UClass* ClassClass = MakeBenchClass(nullptr, u"Class", Root);
        // Root can only be registered once ClassClass exists, since ClassClass is Root's class.
        Root->CompleteRegistration(ClassClass, u"/Script/CoreUObject", u"Object");
        ClassClass->CastFlags = CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class;
        UClass* StructClass = MakeBenchClass(ClassClass, u"ScriptStruct", Root);
        StructClass->CastFlags = CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_ScriptStruct;
        // Makes the class of one property kind, with Field and Property cast flags plus the kind's
        // own.
        auto Kind = [&](const TCHAR* Name, uint64 Cast) {
            UClass* New = MakeBenchClass(ClassClass, Name, Root);
            New->CastFlags = CASTCLASS_Field | CASTCLASS_Property | Cast;
            return New;
        };
        UClass* IntKind = Kind(u"IntProperty", CASTCLASS_IntProperty | CASTCLASS_NumericProperty);
        UScriptStruct* Holder = new UScriptStruct(EC_InternalConstructor, StructClass, RF_Public, nullptr, FName(u"BenchHolder"));
        R.Array = new UArrayProperty(EC_CppProperty, Kind(u"ArrayProperty", CASTCLASS_ArrayProperty), FName(u"Values"), Holder, 0, CPF_None);
        // The element property is owned by the array property at offset 0.
        new UIntProperty(EC_CppProperty, IntKind, FName(u"Inner"), R.Array, 0, CPF_None);
        R.Map = new UMapProperty(EC_CppProperty, Kind(u"MapProperty", CASTCLASS_MapProperty), FName(u"Pairs"), Holder, 0, CPF_None);
        // Key and Value are owned by the map property, at offsets 0 and 1 as given.
        new UIntProperty(EC_CppProperty, IntKind, FName(u"Key"), R.Map, 0, CPF_None);
        new UIntProperty(EC_CppProperty, IntKind, FName(u"Value"), R.Map, 1, CPF_None);
        // Properties are linked only after every one of them has been created.
        Holder->LinkProperties(true);
        for (int32 i = 0; i < ElementCount; ++i) {
            // Keys are multiples of 7 and values are indices, for example i = 3 gives key 21 and
            // value 3. Keys are distinct, so the map holds all 10000 pairs.
            R.SourceArray.Add(i * 7);
            R.SourceMap.Add(i * 7, i);
        }
        FMemoryWriter Writer(R.StoredMap);
        // The stored form is written once, and both load cases read this same stream.
        R.Map->SerializeItem(Writer, &R.SourceMap, nullptr);
        return R;
    }();
    return W;
}

void CopyArrayReflected(benchmark::State& State) {
    FPropertyWorld& W = World();
    TArray<int32> Dest;
    for (auto _ : State) {
        // A count of 1 copies one whole container. Dest is reused, so from the second iteration
        // on, the copy lands on a filled array.
        W.Array->CopyValues(&Dest, &W.SourceArray, 1);
        benchmark::DoNotOptimize(Dest.GetData());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

void CopyArrayNative(benchmark::State& State) {
    FPropertyWorld& W = World();
    TArray<int32> Dest;
    for (auto _ : State) {
        Dest = W.SourceArray;
        benchmark::DoNotOptimize(Dest.GetData());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

void CopyMapReflected(benchmark::State& State) {
    FPropertyWorld& W = World();
    TMap<int32, int32> Dest;
    for (auto _ : State) {
        W.Map->CopyValues(&Dest, &W.SourceMap, 1);
        benchmark::DoNotOptimize(Dest.Num());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

void CopyMapNative(benchmark::State& State) {
    FPropertyWorld& W = World();
    TMap<int32, int32> Dest;
    for (auto _ : State) {
        Dest = W.SourceMap;
        benchmark::DoNotOptimize(Dest.Num());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

void LoadMapReflected(benchmark::State& State) {
    FPropertyWorld& W = World();
    TMap<int32, int32> Dest;
    for (auto _ : State) {
        // A new reader each iteration starts the read at offset 0.
        FMemoryReader Reader(W.StoredMap);
        W.Map->SerializeItem(Reader, &Dest, nullptr);
        benchmark::DoNotOptimize(Dest.Num());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

// The same stream read by typed code: counts, then key and value pairs added to the map.
void LoadMapNative(benchmark::State& State) {
    FPropertyWorld& W = World();
    TMap<int32, int32> Dest;
    for (auto _ : State) {
        FMemoryReader Reader(W.StoredMap);
        // Emptied each round so that the Add loop rebuilds the map from nothing.
        Dest.Empty();
        int32 Removed = 0, Entries = 0;
        // The stream begins with a removed count and an entry count. Only the entry count drives
        // the loop, then Entries key and value pairs follow.
        Reader << Removed << Entries;
        for (int32 i = 0; i < Entries; ++i) {
            int32 Key = 0, Value = 0;
            Reader << Key << Value;
            Dest.Add(Key, Value);
        }
        benchmark::DoNotOptimize(Dest.Num());
    }
    State.SetItemsProcessed(State.iterations() * ElementCount);
}

} // namespace

BENCHMARK(CopyArrayReflected)->Name("CopyArray10K/Reflected");
BENCHMARK(CopyArrayNative)->Name("CopyArray10K/Native");
BENCHMARK(CopyMapReflected)->Name("CopyMap10K/Reflected");
BENCHMARK(CopyMapNative)->Name("CopyMap10K/Native");
// The load cases report in microseconds, and the copy cases use the default unit.
BENCHMARK(LoadMapReflected)->Name("LoadMap10K/Reflected")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadMapNative)->Name("LoadMap10K/Native")->Unit(benchmark::kMicrosecond);

// The summary compares Reflected against Native using each case's fastest time.
int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Reflected", "Native", ERatioTime::Fastest); }

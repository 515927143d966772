// Network field lookups of a class with 64 replicated int32 members, in the same run: the
// registry's table (one cached table lookup, then the field or checksum map) against scanning the
// class's network field list, the obvious alternative without a table. "FieldToIndex" turns each
// field into its network index; "ChecksumToField" finds each field by its checksum (the scan
// compares precomputed checksums). Pairs are "<Case>/Table" and "<Case>/Scan"; the summary prints
// Table/Scan time ratios (below 1 means the table is faster).
#include "BenchmarkRatios.h"

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/ClassNetFields.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <string>
#include <vector>

namespace {

constexpr int32 NetFieldCount = 64;

// Fields and Checksums run in parallel: entry k of each describes the same network field.
struct FNetFieldsWorld {
    UClass* Class = nullptr;
    std::vector<UField*> Fields;
    std::vector<uint32> Checksums;
    FClassNetFieldsRegistry Registry;
};

FNetFieldsWorld& NetFieldsWorld() {
    // The world is allocated on the heap and never deleted, so it lasts for the whole process.
    static FNetFieldsWorld* W = [] {
        FNetFieldsWorld* R = new FNetFieldsWorld();
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        // The class adds no native members, so it copies UObject's constructor and size.
        UClass* Class = new UClass(EC_StaticConstructor, RF_Public);
        Class->SetSuperStruct(UObject::StaticClass());
        Class->ClassConstructorFn = UObject::StaticClass()->ClassConstructorFn;
        Class->StructSize = UObject::StaticClass()->StructSize;
        Class->CompleteRegistration(UClass::StaticClass(), u"/Script/Benchmark", u"NetFieldsBench");
        UClass::AddClassToTree(Class);
        // Properties are made from index 63 down to 0.
        for (int32 Index = NetFieldCount - 1; Index >= 0; --Index) {
            const std::string Name = "Replicated" + std::to_string(Index);
            const std::u16string Wide(Name.begin(), Name.end());
            // Each int property is owned by Class, sits at offset 1000 + 4 * Index (Index 0 gives
            // 1000, 63 gives 1252) and carries CPF_Net.
            new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), FName(Wide.c_str()), Class, 1000 + 4 * Index,
                             CPF_Net);
        }
        // Linking has to come before NetFields is read below.
        Class->LinkProperties(false);
        R->Class = Class;
        for (UField* Field : Class->NetFields) {
            R->Fields.push_back(Field);
            // The checksums are computed once, so the scan case compares stored values rather than
            // recomputing them.
            R->Checksums.push_back(GetFieldChecksum(Field, 0));
        }
        return R;
    }();
    return *W;
}

void FieldToIndexTable(benchmark::State& State) {
    FNetFieldsWorld& W = NetFieldsWorld();
    for (auto _ : State) {
        for (UField* Field : W.Fields) {
            // GetClassNetFields is called inside each lookup so its cost is measured every time.
            // Entry is dereferenced unchecked, so each field must be in the table.
            const FNetFieldEntry* Entry = W.Registry.GetClassNetFields(W.Class)->FindByField(Field);
            benchmark::DoNotOptimize(Entry->FieldNetIndex);
        }
    }
    State.SetItemsProcessed(State.iterations() * NetFieldCount);
}

void FieldToIndexScan(benchmark::State& State) {
    FNetFieldsWorld& W = NetFieldsWorld();
    for (auto _ : State) {
        for (UField* Field : W.Fields) {
            int32 Found = -1;
            // W.Fields is in NetFields order, so the k-th field is found after k+1 comparisons,
            // about 32.5 on average for 64 fields.
            const TArray<UField*>& List = W.Class->NetFields;
            for (int32 Index = 0; Index < List.Num(); ++Index) {
                if (List[Index] == Field) {
                    Found = Index;
                    break;
                }
            }
            benchmark::DoNotOptimize(Found);
        }
    }
    State.SetItemsProcessed(State.iterations() * NetFieldCount);
}

void ChecksumToFieldTable(benchmark::State& State) {
    FNetFieldsWorld& W = NetFieldsWorld();
    for (auto _ : State) {
        for (uint32 Checksum : W.Checksums) {
            const FNetFieldEntry* Entry = W.Registry.GetClassNetFields(W.Class)->FindByChecksum(Checksum);
            benchmark::DoNotOptimize(Entry->Field);
        }
    }
    State.SetItemsProcessed(State.iterations() * NetFieldCount);
}

void ChecksumToFieldScan(benchmark::State& State) {
    FNetFieldsWorld& W = NetFieldsWorld();
    for (auto _ : State) {
        for (uint32 Checksum : W.Checksums) {
            UField* Found = nullptr;
            // The first match wins, so if two checksums were equal, the earlier field would be
            // returned.
            for (size_t Index = 0; Index < W.Checksums.size(); ++Index) {
                if (W.Checksums[Index] == Checksum) {
                    Found = W.Fields[Index];
                    break;
                }
            }
            benchmark::DoNotOptimize(Found);
        }
    }
    State.SetItemsProcessed(State.iterations() * NetFieldCount);
}

} // namespace

// The Table and Scan suffixes pair these cases for the ratio summary.
BENCHMARK(FieldToIndexTable)->Name("FieldToIndex/Table");
BENCHMARK(FieldToIndexScan)->Name("FieldToIndex/Scan");
BENCHMARK(ChecksumToFieldTable)->Name("ChecksumToField/Table");
BENCHMARK(ChecksumToFieldScan)->Name("ChecksumToField/Scan");

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Table", "Scan"); }

// The script interpreter against native code in the same run: a loop of 10M iterations that
// adds the counter to a sum, increments the counter and compares it with the limit. The script
// side is real bytecode (locals, Let, JumpIfNot, Jump, and FinalFunction calls of native
// arithmetic thunks that read their arguments through the frame, as the math library's do);
// the native side is the same loop compiled. "Loop10M/Script" and "Loop10M/Native"; the summary
// prints Script/Native time ratios (how many times slower the interpreter is).
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/Script.h"
#include "UObject/ScriptOpcodes.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include "BenchmarkRatios.h"

namespace {

constexpr int32 LoopCount = 10'000'000;

// A hand-made class under Super, entered in the class tree like a registered one.
UClass* MakeBenchClass(const TCHAR* Name, UClass* Super, uint64 OwnCastFlags) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassConstructorFn = Super->ClassConstructorFn;
    New->StructSize = Super->StructSize;
    New->CastFlags = Super->CastFlags | OwnCastFlags;
    New->CompleteRegistration(UClass::StaticClass(), u"/Script/Benchmark", Name);
    UClass::AddClassToTree(New);
    return New;
}

// Wrapping int32 arithmetic, so that the 10M-term sum is defined behaviour on both sides.
FORCEINLINE int32 WrapAdd(int32 A, int32 B) { return int32(uint32(A) + uint32(B)); }

void execBenchAdd(UObject*, FFrame& Stack, void* Result) {
    int32 A = 0, B = 0;
    Stack.ReadNextParameter(&A);
    Stack.ReadNextParameter(&B);
    if (Stack.CodePtr) ++Stack.CodePtr;
    *static_cast<int32*>(Result) = WrapAdd(A, B);
}

void execBenchLess(UObject*, FFrame& Stack, void* Result) {
    int32 A = 0, B = 0;
    Stack.ReadNextParameter(&A);
    Stack.ReadNextParameter(&B);
    if (Stack.CodePtr) ++Stack.CodePtr;
    *static_cast<uint8*>(Result) = A < B ? 1 : 0;
}

struct FBytes {
    TArray<uint8> Code;
    FBytes& Op(uint8 Value) {
        Code.Add(Value);
        return *this;
    }
    FBytes& Int(int32 Value) {
        for (int32 i = 0; i < 4; ++i) Code.Add(uint8(uint32(Value) >> (8 * i)));
        return *this;
    }
    FBytes& Ptr(const void* Value) {
        const uint64 Address = uint64(UPTRINT(Value));
        for (int32 i = 0; i < 8; ++i) Code.Add(uint8(Address >> (8 * i)));
        return *this;
    }
};

struct FBenchWorld {
    UObject* Object = nullptr;
    UFunction* Loop = nullptr;
};

FBenchWorld& World() {
    static FBenchWorld W = [] {
        FBenchWorld R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        UClass* Root = UObject::StaticClass();
        UClass* ClassClass = UClass::StaticClass();
        UClass* FunctionClass = UFunction::StaticClass();
        UClass* IntPropertyClass = MakeBenchClass(u"BenchIntProperty", UField::StaticClass(),
                                                  CASTCLASS_Property | CASTCLASS_NumericProperty | CASTCLASS_IntProperty);
        UObject* Package = CreatePackageObject(nullptr, u"/Script/Bench");
        UClass* BenchClass = new UClass(EC_InternalConstructor, ClassClass, RF_Public, Package, FName(u"BenchClass"));
        BenchClass->SetSuperStruct(Root);

        auto MakeFunction = [&](const TCHAR* Name, uint32 Flags) {
            UFunction* Function = new UFunction(EC_InternalConstructor, FunctionClass, RF_Public, BenchClass, FName(Name));
            Function->FunctionFlags = Flags;
            BenchClass->FunctionsByName.Add(FName(Name), Function);
            return Function;
        };
        // Properties are adopted at the head of the chain: declare them last to first.
        auto AddInts = [&](UFunction* Function, std::initializer_list<std::pair<const TCHAR*, uint64>> Ints) {
            TArray<std::pair<const TCHAR*, uint64>> List(Ints.begin(), int32(Ints.size()));
            for (int32 i = List.Num() - 1; i >= 0; --i) {
                new UIntProperty(EC_CppProperty, IntPropertyClass, FName(List[i].first), Function, 0, List[i].second);
            }
            Function->LinkProperties(true);
        };
        const uint64 Return = CPF_Parm | CPF_OutParm | CPF_ReturnParm;
        UFunction* Add = MakeFunction(u"Add_IntInt", FNF_Native);
        AddInts(Add, {{u"A", CPF_Parm}, {u"B", CPF_Parm}, {u"ReturnValue", Return}});
        Add->NativeThunk = &execBenchAdd;
        UFunction* Less = MakeFunction(u"Less_IntInt", FNF_Native);
        AddInts(Less, {{u"A", CPF_Parm}, {u"B", CPF_Parm}, {u"ReturnValue", Return}});
        Less->NativeThunk = &execBenchLess;

        R.Loop = MakeFunction(u"Loop", FNF_None);
        AddInts(R.Loop, {{u"I", CPF_None}, {u"Sum", CPF_None}});
        const UProperty* I = static_cast<UProperty*>(R.Loop->Children);
        const UProperty* Sum = static_cast<UProperty*>(I->Next);
        FBytes B;
        B.Op(EX_Let).Op(EX_LocalVariable).Ptr(I).Op(EX_IntZero);
        B.Op(EX_Let).Op(EX_LocalVariable).Ptr(Sum).Op(EX_IntZero);
        const int32 Top = B.Code.Num();
        B.Op(EX_JumpIfNot);
        const int32 EndSlot = B.Code.Num();
        B.Int(0);
        B.Op(EX_FinalFunction).Ptr(Less).Op(EX_LocalVariable).Ptr(I).Op(EX_IntConst).Int(LoopCount).Op(EX_EndFunctionParms);
        B.Op(EX_Let).Op(EX_LocalVariable).Ptr(Sum);
        B.Op(EX_FinalFunction).Ptr(Add).Op(EX_LocalVariable).Ptr(Sum).Op(EX_LocalVariable).Ptr(I).Op(EX_EndFunctionParms);
        B.Op(EX_Let).Op(EX_LocalVariable).Ptr(I);
        B.Op(EX_FinalFunction).Ptr(Add).Op(EX_LocalVariable).Ptr(I).Op(EX_IntOne).Op(EX_EndFunctionParms);
        B.Op(EX_Jump).Int(Top);
        const int32 End = B.Code.Num();
        for (int32 i = 0; i < 4; ++i) B.Code[EndSlot + i] = uint8(uint32(End) >> (8 * i));
        B.Op(EX_Return).Op(EX_LocalVariable).Ptr(Sum);
        R.Loop->Bytecode = B.Code;
        R.Loop->NativeThunk = &UObject::RunScriptBody;

        R.Object = new UObject(EC_InternalConstructor, BenchClass, RF_NoFlags, Package, FName(u"BenchObject"));
        return R;
    }();
    return W;
}

int32 NativeLoop(int32 Count) {
    int32 Sum = 0;
    for (int32 I = 0; I < Count; I = WrapAdd(I, 1)) {
        benchmark::DoNotOptimize(I);
        Sum = WrapAdd(Sum, I);
    }
    return Sum;
}

void LoopScript(benchmark::State& State) {
    FBenchWorld& W = World();
    alignas(16) uint8 Frame[64];
    for (auto _ : State) {
        FMemoryOps::Memzero(Frame, sizeof(Frame));
        int32 Result = 0;
        FFrame Stack(W.Object, W.Loop, Frame);
        W.Loop->Invoke(W.Object, Stack, &Result);
        benchmark::DoNotOptimize(Result);
        if (Result != NativeLoop(0) + int32(uint32(uint64(LoopCount) * uint64(LoopCount - 1) / 2))) {
            State.SkipWithError("script loop gave a wrong sum");
        }
    }
    State.SetItemsProcessed(State.iterations() * LoopCount);
}

void LoopNative(benchmark::State& State) {
    for (auto _ : State) {
        int32 Count = LoopCount;
        benchmark::DoNotOptimize(Count);
        const int32 Result = NativeLoop(Count);
        benchmark::DoNotOptimize(Result);
    }
    State.SetItemsProcessed(State.iterations() * LoopCount);
}

} // namespace

BENCHMARK(LoopScript)->Name("Loop10M/Script")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopNative)->Name("Loop10M/Native")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Script", "Native"); }

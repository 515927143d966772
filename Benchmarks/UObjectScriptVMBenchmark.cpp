// The script interpreter against native code and against Lua 5.4 in the same run: a loop of 10M
// iterations that adds the counter to a sum, increments the counter and compares it with the
// limit. The script side is real bytecode (locals, Let, JumpIfNot, Jump, and FinalFunction calls
// of two native functions declared from their C++ signatures, whose thunks read the arguments
// through the frame, as the math library's do); the Lua side is the same loop calling two C
// functions registered with the Lua state; the native side is the loop compiled.
// "Loop10M/Script", "Loop10M/Lua" and "Loop10M/Native"; the summary prints Script/Lua and
// Script/Native time ratios.
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/NumericProperty.h"
#include "UObject/Package.h"
#include "UObject/Script.h"
#include "UObject/ScriptOpcodes.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include "BenchmarkRatios.h"

#include <lua.hpp>

namespace {

constexpr int32 LoopCount = 10'000'000;

// Wrapping int32 arithmetic, so that the 10M-term sum is defined behaviour on all sides.
FORCEINLINE int32 WrapAdd(int32 A, int32 B) { return int32(uint32(A) + uint32(B)); }

} // namespace

// The two native functions the loop calls, as a math library declares them.
class UScriptBenchLibrary : public UObject {
    DECLARE_OBJECT_CLASS(UScriptBenchLibrary, UObject)
public:
    static int32 Add(int32 A, int32 B) { return WrapAdd(A, B); }
    static bool Less(int32 A, int32 B) { return A < B; }
};

IMPLEMENT_OBJECT_CLASS(UScriptBenchLibrary, u"/Script/Benchmark", CLF_None) {
    Builder.Function<&UScriptBenchLibrary::Add>(u"Add_IntInt", FNF_Final | FNF_ScriptCallable, u"A", u"B");
    Builder.Function<&UScriptBenchLibrary::Less>(u"Less_IntInt", FNF_Final | FNF_ScriptCallable, u"A", u"B");
}

namespace {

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
        UClass* BenchClass = UScriptBenchLibrary::StaticClass();
        UFunction* Add = BenchClass->FindFunctionEntry(FName(u"Add_IntInt"));
        UFunction* Less = BenchClass->FindFunctionEntry(FName(u"Less_IntInt"));
        check(Add != nullptr && Less != nullptr);

        // The loop itself is script: a function with two int32 locals and bytecode.
        R.Loop = NewObject<UFunction>(BenchClass, UFunction::StaticClass(), FName(u"Loop"), RF_Transient);
        for (const TCHAR* Local : {u"Sum", u"I"}) {
            new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), FName(Local), R.Loop, 0, CPF_None);
        }
        R.Loop->LinkProperties(true);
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

        R.Object = NewObject<UScriptBenchLibrary>(GetTransientPackageObject(), BenchClass, FName(u"BenchObject"));
        R.Object->AddToRoot();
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
        if (Result != int32(uint32(uint64(LoopCount) * uint64(LoopCount - 1) / 2))) {
            State.SkipWithError("script loop gave a wrong sum");
        }
    }
    State.SetItemsProcessed(State.iterations() * LoopCount);
}

// ---- Lua peer ----

int LuaAdd(lua_State* L) {
    lua_pushinteger(L, WrapAdd(int32(lua_tointeger(L, 1)), int32(lua_tointeger(L, 2))));
    return 1;
}

int LuaLess(lua_State* L) {
    lua_pushboolean(L, lua_tointeger(L, 1) < lua_tointeger(L, 2));
    return 1;
}

// The state with the two functions registered and the loop compiled, the loop function kept in
// the registry under LuaLoopKey.
constexpr const char* LuaLoopKey = "FencewatchBenchLoop";
lua_State* LuaWorld() {
    static lua_State* L = [] {
        lua_State* State = luaL_newstate();
        luaL_openlibs(State);
        lua_register(State, "add", &LuaAdd);
        lua_register(State, "less", &LuaLess);
        const char* Source =
            "local add, less = add, less\n"
            "return function(n)\n"
            "  local i, sum = 0, 0\n"
            "  while less(i, n) do\n"
            "    sum = add(sum, i)\n"
            "    i = add(i, 1)\n"
            "  end\n"
            "  return sum\n"
            "end\n";
        if (luaL_dostring(State, Source) != LUA_OK) return static_cast<lua_State*>(nullptr);
        lua_setfield(State, LUA_REGISTRYINDEX, LuaLoopKey);
        return State;
    }();
    return L;
}

void LoopLua(benchmark::State& State) {
    lua_State* L = LuaWorld();
    if (L == nullptr) {
        State.SkipWithError("the Lua loop did not compile");
        return;
    }
    for (auto _ : State) {
        lua_getfield(L, LUA_REGISTRYINDEX, LuaLoopKey);
        lua_pushinteger(L, LoopCount);
        lua_call(L, 1, 1);
        const int32 Result = int32(lua_tointeger(L, -1));
        lua_pop(L, 1);
        benchmark::DoNotOptimize(Result);
        if (Result != int32(uint32(uint64(LoopCount) * uint64(LoopCount - 1) / 2))) State.SkipWithError("Lua loop gave a wrong sum");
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
BENCHMARK(LoopLua)->Name("Loop10M/Lua")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopNative)->Name("Loop10M/Native")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FRatioReporter Reporter(ERatioTime::Fastest);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    Reporter.PrintRatios("Script/Lua time ratios:", "Script", "Lua");
    Reporter.PrintRatios("Script/Native time ratios:", "Script", "Native");
    return 0;
}

// Reflected functions described from their C++ signatures: the parameter properties, the native
// thunk that reads the arguments from a script frame and calls the C++ function, and the
// function record with its place in the class. Used through the class builder
// (UObject/NativeClass.h):
//
//   IMPLEMENT_OBJECT_CLASS(UDoor, u"/Script/Engine", CLF_None) {
//       Builder.Function<&UDoor::Open>(u"Open", FNF_Exec | FNF_ScriptCallable, u"Angle");
//       Builder.Event<&UDoor::OnOpened>(u"OnOpened", FNF_ScriptEvent);
//   }
//
// Parameter kinds come from TPropertyKindOf (UObject/PropertyKindOf.h). A parameter taken by
// value is an input (CPF_Parm); by const reference an input read in place (CPF_ConstParm |
// CPF_ReferenceParm); by non-const reference an output (CPF_OutParm); a return value is the last
// parameter, "ReturnValue". A const member function adds FNF_Const, a static or free function
// FNF_Static, any net kind FNF_Net. Parameter names follow the flags, one per parameter, or none
// ("Param0", "Param1", ...). Built on the game thread by the class builder.
#pragma once

#include "UObject/BoolProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/PropertyKindOf.h"
#include "UObject/Property.h"
#include "UObject/Script.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/ScriptOpcodes.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace NativeFunctionDetail {

template <typename... T>
struct TTypeList {};

// What a C++ function pointer says about the reflected function.
template <typename TFn>
struct TSignature;

template <typename R, typename... A>
struct TSignatureBase {
    using FReturn = R;
    using FArgs = TTypeList<A...>;
    static constexpr int32 NumArgs = int32(sizeof...(A));
};
template <typename R, typename C, typename... A>
struct TSignature<R (C::*)(A...)> : TSignatureBase<R, A...> {
    using FDeclaringType = C;
    static constexpr uint32 Flags = FNF_None;
};
template <typename R, typename C, typename... A>
struct TSignature<R (C::*)(A...) const> : TSignatureBase<R, A...> {
    using FDeclaringType = C;
    static constexpr uint32 Flags = FNF_Const;
};
template <typename R, typename C, typename... A>
struct TSignature<R (C::*)(A...) noexcept> : TSignature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct TSignature<R (C::*)(A...) const noexcept> : TSignature<R (C::*)(A...) const> {};
template <typename R, typename... A>
struct TSignature<R (*)(A...)> : TSignatureBase<R, A...> {
    using FDeclaringType = void;
    static constexpr uint32 Flags = FNF_Static;
};
template <typename R, typename... A>
struct TSignature<R (*)(A...) noexcept> : TSignature<R (*)(A...)> {};
template <typename R, typename... A>
struct TSignature<R(A...)> : TSignature<R (*)(A...)> {};

template <typename P>
inline constexpr bool TIsOutput = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
template <typename P>
inline constexpr bool TIsConstReference = std::is_lvalue_reference_v<P> && std::is_const_v<std::remove_reference_t<P>>;

template <typename P>
constexpr uint64 ParameterFlags() {
    static_assert(!std::is_rvalue_reference_v<P>, "a reflected parameter is a value, a const reference or an output reference");
    if constexpr (TIsOutput<P>) return CPF_Parm | CPF_OutParm;
    if constexpr (TIsConstReference<P>) return CPF_Parm | CPF_ConstParm | CPF_ReferenceParm;
    return CPF_Parm;
}

// ---- Records ----

// A function record of FunctionClass named Name in Outer (public, native, transient).
UFunction* NewFunctionRecord(UObject* Outer, UClass* FunctionClass, const TCHAR* Name, uint32 Flags);
// The name of parameter Index when the declaration names none: "Param0", "Param1", ...
FName DefaultParameterName(int32 Index);
// Links the parameters (offsets from their layouts), sets FNF_HasOutParams when a parameter is
// an output or a return value.
void LinkParameters(UFunction* Function);
// Registers Thunk under the function's name in Class's native function table (when given),
// binds the function and enters it in the class's function map.
void AddFunctionToClass(UClass* Class, UFunction* Function, FNativeFuncPtr Thunk);

// The parameter properties of a signature, created last to first (each kind puts its property
// at the head of the chain): the chain reads parameters in order, then the return value.
template <typename R, typename... A>
void CreateParameters(UFunction* Function, TTypeList<A...>, const TCHAR* const* Names) {
    if constexpr (!std::is_void_v<R>) {
        static_assert(!std::is_reference_v<R>, "a reflected function returns a value");
        TPropertyKindOf<std::remove_cv_t<R>>::Create(Function, FName(u"ReturnValue"), 0,
                                                      CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    }
    constexpr uint64 Flags[] = {ParameterFlags<A>()..., 0};
    UProperty* (*const Makers[])(UField*, FName, int32, uint64) = {&TPropertyKindOf<std::remove_cvref_t<A>>::Create..., nullptr};
    for (int32 Index = int32(sizeof...(A)) - 1; Index >= 0; --Index) {
        const FName Name = Names[0] != nullptr ? FName(Names[Index]) : DefaultParameterName(Index);
        Makers[Index](Function, Name, 0, Flags[Index]);
    }
}

// ---- Thunk ----

// Opcodes whose value is a variable the thunk may read where it lies.
FORCEINLINE bool IsVariableOpcode(uint8 Code) {
    return Code == EX_LocalVariable || Code == EX_InstanceVariable || Code == EX_LocalOutVariable;
}

// One argument of a thunk. Inputs are read into Local (a variable of a plain type straight from
// where it lies); references point at the caller's variable, or at the parameter block, when
// there is one, else at Local.
template <typename P>
struct TArgument {
    using FValue = std::remove_cvref_t<P>;
    static constexpr bool bReference = std::is_lvalue_reference_v<P>;
    static constexpr bool bPlain = std::is_arithmetic_v<FValue> || std::is_enum_v<FValue> || std::is_pointer_v<FValue>;

    FValue Local{};
    FValue* Address = &Local;

    FORCEINLINE void Read(FFrame& Stack) {
        if constexpr (bReference) {
            Stack.LastAddress = nullptr;
            const bool bInPlace = Stack.CodePtr == nullptr || IsVariableOpcode(Stack.PeekByte());
            Stack.ReadNextParameter(bInPlace ? nullptr : &Local);
            if (Stack.LastAddress != nullptr) Address = reinterpret_cast<FValue*>(Stack.LastAddress);
        } else if constexpr (bPlain) {
            if (Stack.CodePtr != nullptr && IsVariableOpcode(Stack.PeekByte())) {
                Stack.ExecuteNextOpcode(Stack.Self, nullptr);
                FMemoryOps::Memcpy(&Local, Stack.LastAddress, sizeof(FValue));
            } else {
                Stack.ReadNextParameter(&Local);
            }
        } else {
            Stack.ReadNextParameter(&Local);
        }
    }
    FORCEINLINE P Get() {
        if constexpr (bReference) {
            return *Address;
        } else {
            return static_cast<P>(std::move(Local));
        }
    }
    FORCEINLINE void Finish() {}
};

// A bool may be a bit field in the caller: it is read as a byte (any set bit is true), never
// addressed, and an output is written back through the caller's bool property.
template <typename P>
    requires std::is_same_v<std::remove_cvref_t<P>, bool>
struct TArgument<P> {
    uint8 Byte = 0;
    bool Value = false;
    uint8* WriteBack = nullptr;
    UProperty* WriteBackProperty = nullptr;

    FORCEINLINE void Read(FFrame& Stack) {
        Stack.LastAddress = nullptr;
        Stack.LastProperty = nullptr;
        Stack.ReadNextParameter(&Byte);
        Value = Byte != 0;
        if constexpr (TIsOutput<P>) {
            WriteBack = Stack.LastAddress;
            WriteBackProperty = Stack.CodePtr != nullptr ? Stack.LastProperty : nullptr;
        }
    }
    FORCEINLINE P Get() { return Value; }
    FORCEINLINE void Finish() {
        if constexpr (TIsOutput<P>) {
            if (WriteBack == nullptr) return;
            if (HasAnyCastFlags(WriteBackProperty, CASTCLASS_BoolProperty)) {
                static_cast<UBoolProperty*>(WriteBackProperty)->SetPropertyValue(WriteBack, Value);
            } else {
                *WriteBack = Value ? 1 : 0;
            }
        }
    }
};

template <auto Fn, typename... P>
FORCEINLINE decltype(auto) CallNative(UObject* Context, P&&... Args) {
    using FSig = TSignature<decltype(Fn)>;
    using FDeclaring = typename FSig::FDeclaringType;
    if constexpr (std::is_void_v<FDeclaring>) {
        return Fn(std::forward<P>(Args)...);
    } else if constexpr (std::is_base_of_v<UObject, FDeclaring>) {
        return (static_cast<FDeclaring*>(Context)->*Fn)(std::forward<P>(Args)...);
    } else {
        // An interface's native part: UFunction::Invoke passes its address as the context.
        return (reinterpret_cast<FDeclaring*>(Context)->*Fn)(std::forward<P>(Args)...);
    }
}

template <auto Fn, typename... A, SIZE_T... I>
FORCEINLINE void RunThunk(UObject* Context, FFrame& Stack, void* Result, TTypeList<A...>, std::index_sequence<I...>) {
    using FReturn = typename TSignature<decltype(Fn)>::FReturn;
    std::tuple<TArgument<A>...> Arguments;
    // A braced list evaluates left to right: the arguments are read in declaration order.
    [[maybe_unused]] const int Order[] = {(std::get<I>(Arguments).Read(Stack), 0)..., 0};
    // Past EndFunctionParms.
    if (Stack.CodePtr != nullptr) Stack.SkipCode(1);
    if constexpr (std::is_void_v<FReturn>) {
        CallNative<Fn>(Context, std::get<I>(Arguments).Get()...);
    } else if (Result != nullptr) {
        *static_cast<std::remove_cv_t<FReturn>*>(Result) = CallNative<Fn>(Context, std::get<I>(Arguments).Get()...);
    } else {
        (void)CallNative<Fn>(Context, std::get<I>(Arguments).Get()...);
    }
    [[maybe_unused]] const int Writes[] = {(std::get<I>(Arguments).Finish(), 0)..., 0};
}

// The native thunk of Fn: reads every argument through the frame, calls Fn, writes the return
// value to Result (when given).
template <auto Fn>
void Thunk(UObject* Context, FFrame& Stack, void* Result) {
    using FSig = TSignature<decltype(Fn)>;
    RunThunk<Fn>(Context, Stack, Result, typename FSig::FArgs{}, std::make_index_sequence<FSig::NumArgs>{});
}

// The function record of Fn in Class. bNative: with the thunk; otherwise an event whose body is
// script (the C++ function raises it).
template <auto Fn>
UFunction* MakeFunction(UClass* Class, const TCHAR* Name, uint32 Flags, const TCHAR* const* Names, bool bNative) {
    using FSig = TSignature<decltype(Fn)>;
    if (Flags & FNF_NetKinds) Flags |= FNF_Net;
    Flags |= FSig::Flags | (bNative ? FNF_Native : FNF_Event);
    UFunction* Function = NewFunctionRecord(Class, UFunction::StaticClass(), Name, Flags);
    CreateParameters<typename FSig::FReturn>(Function, typename FSig::FArgs{}, Names);
    LinkParameters(Function);
    AddFunctionToClass(Class, Function, bNative ? &Thunk<Fn> : nullptr);
    return Function;
}

// The signature record of a script delegate (a UDelegateFunction named
// "<Name>__DelegateSignature" in Outer) from a C++ function type.
template <typename TFunctionType>
UFunction* MakeDelegateSignature(UObject* Outer, FName Name) {
    using FSig = TSignature<TFunctionType>;
    const FString SignatureName = Name.ToString() + u"__DelegateSignature";
    UFunction* Function = NewFunctionRecord(Outer, UDelegateFunction::StaticClass(), *SignatureName, FNF_None);
    const TCHAR* const NoNames[] = {nullptr};
    CreateParameters<typename FSig::FReturn>(Function, typename FSig::FArgs{}, NoNames);
    LinkParameters(Function);
    return Function;
}

} // namespace NativeFunctionDetail

// Delegate members: the signature record is made from the member's C++ function type, beside the
// property in the same owner.
template <typename TSignatureType>
struct TPropertyKindOf<TScriptDelegate<TSignatureType>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        static_assert(sizeof(TScriptDelegate<TSignatureType>) == sizeof(FScriptBinding));
        UFunction* Signature = NativeFunctionDetail::MakeDelegateSignature<TSignatureType>(Owner, Name);
        return new UDelegateProperty(EC_CppProperty, UDelegateProperty::StaticClass(), Name, Owner, Offset, Flags, Signature);
    }
};
template <typename TSignatureType>
struct TPropertyKindOf<TMulticastScriptDelegate<TSignatureType>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        static_assert(sizeof(TMulticastScriptDelegate<TSignatureType>) == sizeof(FMulticastScriptDelegate));
        UFunction* Signature = NativeFunctionDetail::MakeDelegateSignature<TSignatureType>(Owner, Name);
        return new UMulticastDelegateProperty(EC_CppProperty, UMulticastDelegateProperty::StaticClass(), Name, Owner, Offset,
                                              Flags, Signature);
    }
};

// Script delegates: a binding names a function to call on an object it refers to weakly, and a
// multicast script delegate is the list of bindings a broadcast calls. Values of the delegate
// and multicast delegate property kinds; game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

// 16 bytes: the weak object pointer, then the function name.
struct FScriptBinding {
    FWeakObjectPtr Object;
    FName FunctionName;

    FScriptBinding() = default;
    FScriptBinding(const UObject* InObject, FName InFunctionName) : Object(InObject), FunctionName(InFunctionName) {}

    // The object (not pending kill) has a function of that name, its class's supers and
    // interfaces included.
    bool IsBound() const;
    // The name is None, or the object is gone (pending kill still counts as there).
    bool IsStale() const;
    // The object when it resolves (not pending kill); null otherwise.
    UObject* GetObject() const { return Object.Get(); }

    // Same weak pointer (index and serial, or both resolving to the same object, nothing
    // included) and the same name (index and number).
    bool operator==(const FScriptBinding& Other) const {
        return Object == Other.Object && FunctionName == Other.FunctionName;
    }
    bool operator!=(const FScriptBinding& Other) const { return !(*this == Other); }
};
static_assert(sizeof(FScriptBinding) == 16, "a binding is a weak pointer and a name");

// The invocation list; 16 bytes (the array).
struct FMulticastScriptDelegate {
    TArray<FScriptBinding> InvocationList;

    // Calls every bound binding with the parameter block (laid out for the signature function);
    // stale bindings met on the way are removed. Bindings added during the broadcast are not
    // called; the list may change meanwhile.
    void InvokeAll(void* Params);
    // Index of the first equal binding, or -1.
    int32 FindBinding(const FScriptBinding& Binding) const;
    // Removes the first equal binding, moving the last into its place.
    void RemoveBindingSwap(const FScriptBinding& Binding);
    // Removes every stale binding keeping the order of the others; the storage shrinks by the
    // array rule after each removal.
    void RemoveStaleBindings();
    bool IsEmpty() const { return InvocationList.Num() == 0; }
};
static_assert(sizeof(FMulticastScriptDelegate) == 16, "a multicast delegate is its list");

// Members of reflected classes and structs whose delegate kind carries a signature: the C++
// function type TSignature (for example void(int32 Force)) describes the bound functions'
// parameters. Same layout as the untyped values.
template <typename TSignature>
struct TScriptDelegate : FScriptBinding {
    using FScriptBinding::FScriptBinding;
};
template <typename TSignature>
struct TMulticastScriptDelegate : FMulticastScriptDelegate {};

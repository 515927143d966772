// Script delegates: bindings, the multicast invocation list and its broadcast, and the
// CallMulticastDelegate opcode that broadcasts from bytecode.
#include "UObject/ScriptDelegates.h"

#include "UObject/Property.h"
#include "UObject/Script.h"
#include "UObject/ScriptOpcodes.h"
#include "ScriptLookup.h"

// A binding counts as bound only when three things hold: its weak object still resolves, its
// function name is set, and the target's class yields a function entry for that name. If any one
// fails, the call is skipped.
bool FScriptBinding::IsBound() const {
    UObject* Target = Object.Get();
    return Target != nullptr && !FunctionName.IsNone() &&
           Target->GetClass()->FindFunctionEntry(FunctionName, true) != nullptr;
}

// Stale is not the opposite of bound. A live object whose class lacks the named function is
// neither bound nor stale. It is kept in lists but never invoked.
bool FScriptBinding::IsStale() const { return FunctionName.IsNone() || Object.Get(true) == nullptr; }

// A linear scan using the binding's operator==. It returns the first match or INDEX_NONE.
// AddMulticastDelegate depends on this result to keep duplicates out of the list.
int32 FMulticastScriptDelegate::FindBinding(const FScriptBinding& Binding) const {
    for (int32 Index = 0; Index < InvocationList.Num(); ++Index) {
        if (InvocationList[Index] == Binding) return Index;
    }
    return INDEX_NONE;
}

void FMulticastScriptDelegate::RemoveBindingSwap(const FScriptBinding& Binding) {
    const int32 Index = FindBinding(Binding);
    // RemoveAtSwap moves the last binding into the freed slot, so the order of the remaining
    // bindings changes.
    if (Index != INDEX_NONE) InvocationList.RemoveAtSwap(Index);
}

void FMulticastScriptDelegate::RemoveStaleBindings() {
    // The index only advances past kept bindings, because RemoveAt shifts later entries down. For
    // [stale, stale, live], the loop removes at 0 twice, then keeps live. The order of the
    // survivors is preserved.
    for (int32 Index = 0; Index < InvocationList.Num();) {
        if (InvocationList[Index].IsStale()) {
            InvocationList.RemoveAt(Index);
        } else {
            ++Index;
        }
    }
}

void FMulticastScriptDelegate::InvokeAll(void* Params) {
    const int32 Count = InvocationList.Num();
    if (Count == 0) return;
    // The list may change during the calls: walk a copy, four bindings inline.
    constexpr int32 InlineBindings = 4;
    alignas(FScriptBinding) uint8 InlineStorage[InlineBindings * sizeof(FScriptBinding)];
    // Up to four bindings are copied into InlineStorage on the stack. For example, Count 3 stays
    // inline, while Count 6 mallocs 6 * sizeof(FScriptBinding) bytes.
    FScriptBinding* Copy = Count <= InlineBindings
                               ? reinterpret_cast<FScriptBinding*>(InlineStorage)
                               : static_cast<FScriptBinding*>(FMemoryOps::Malloc(SIZE_T(Count) * sizeof(FScriptBinding)));
    FMemoryOps::Memcpy(Copy, InvocationList.GetData(), SIZE_T(Count) * sizeof(FScriptBinding));
    for (int32 Index = 0; Index < Count; ++Index) {
        const FScriptBinding& Binding = Copy[Index];
        // Bindings that are unbound but not stale are skipped and left in the list.
        if (Binding.IsBound()) {
            UObject* Target = Binding.GetObject();
            Target->InvokeReflectedFunction(Target->LookupFunctionChecked(Binding.FunctionName), Params);
        } else if (Binding.IsStale()) {
            // Removal searches the live list by value rather than by copy index, because calls
            // made above may have added, removed or reordered entries.
            RemoveBindingSwap(Binding);
        }
    }
    // Only the heap copy is released, through a realloc to size 0.
    if (Copy != reinterpret_cast<FScriptBinding*>(InlineStorage)) FMemoryOps::Realloc(Copy, 0);
}

static void execCallMulticastDelegate(UObject*, FFrame& Stack, void*) {
    // The operands are, in order: the signature, the delegate expression (evaluated for its
    // address only), the arguments, then EX_EndFunctionParms.
    UFunction* Signature = Stack.ReadObject<UFunction>();
    Stack.LastAddress = nullptr;
    Stack.LastProperty = nullptr;
    Stack.ExecuteNextOpcode(Stack.Self, nullptr);
    FMulticastScriptDelegate* Delegate = reinterpret_cast<FMulticastScriptDelegate*>(Stack.LastAddress);
    uint8* Parms = FW_SCRIPT_STACK_ALLOC(Signature->ParameterBlockSize);
    // The parameter block is zeroed, so any parameter not reached by the argument loop reaches the
    // callees as zero bytes.
    FMemoryOps::Memzero(Parms, Signature->ParameterBlockSize);
    // The loop ends at whichever comes first: the last field of the signature, or the terminator
    // byte. Fields that are not properties consume no argument.
    for (UField* Field = Signature->Children; Field != nullptr && Stack.PeekByte() != EX_EndFunctionParms; Field = Field->Next) {
        if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
        UProperty* Property = static_cast<UProperty*>(Field);
        Stack.LastAddress = nullptr;
        // An out argument is evaluated for its address, and the value there is copied into the
        // block. Other arguments are constructed in their slot and evaluated straight into it.
        if (Property->HasAnyPropertyFlags(CPF_OutParm)) {
            Stack.ExecuteNextOpcode(Stack.Self, nullptr);
            if (Stack.LastAddress) Property->CopyAllToScriptMemory(Parms + Property->Offset, Stack.LastAddress);
        } else {
            Property->InitializeElements(Parms + Property->Offset);
            Stack.ExecuteNextOpcode(Stack.Self, Parms + Property->Offset);
        }
    }
    // This skips the EX_EndFunctionParms byte that stopped the loop.
    Stack.SkipCode(1);
    if (Delegate != nullptr) Delegate->InvokeAll(Parms);
    // Destruction runs after all callees return. It walks the signature's destructor chain and
    // skips CPF_NoDestructor properties.
    for (UProperty* Property = Signature->DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor)) Property->DestroyValues(Parms + Property->Offset);
    }
}
static const bool GScriptOpcodeRegistered_CallMulticastDelegate =
    (RegisterOpcodeHandler(EX_CallMulticastDelegate, &execCallMulticastDelegate),
     RecordScriptNative("execCallMulticastDelegate", &execCallMulticastDelegate), true);

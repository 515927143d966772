/*
 * Registers the input component class and keeps its binding arrays consistent: a helper calls a
 * script-bound function with raw arguments, and the component's methods pair, remove and read
 * bindings. Action bindings carry a bPaired flag that marks an action having both a pressed and a
 * released binding. AppendActionBinding sets that flag, and RemoveActionBindingAt clears it once
 * the last binding on one side is gone. The value lookups return the value of the first binding
 * that matches a name or key, or zero when none matches. ResetBindingValues zeroes every stored
 * value.
 */
#include "Input/InputComponent.h"

#include "HAL/MemoryOps.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/Property.h"

IMPLEMENT_OBJECT_CLASS_EX(UInputComponent, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Input") {}

// Copies the arguments, in order, into a zeroed parameter block at the offsets of the function's
// input parameters, then invokes the function on the bound object. Arguments beyond the function's
// parameters are ignored, and parameters beyond NumArgs stay zero. An unbound binding does
// nothing.
void CallInputScriptBinding(const FScriptBinding& Binding, const void* const* Args, const SIZE_T* ArgSizes, int32 NumArgs) {
    if (!Binding.IsBound()) return;
    UObject* Target = Binding.GetObject();
    UFunction* Function = Target->LookupFunctionChecked(Binding.FunctionName);
    TArray<uint8> Block;
    // The block gets at least one byte, so a function without parameters still receives a buffer.
    Block.AddZeroed(FMath::Max<int32>(Function->ParameterBlockSize, 1));
    int32 ArgIndex = 0;
    // The walk stops when either the function's properties or the supplied arguments run out.
    for (FFieldWalk It(Function, CASTCLASS_Property, FFieldWalk::None); It && ArgIndex < NumArgs; ++It) {
        UProperty* Parameter = static_cast<UProperty*>(*It);
        // Locals and the return value are skipped, so ArgIndex only counts real input parameters.
        if (!Parameter->HasAnyPropertyFlags(CPF_Parm) || Parameter->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
        // A parameter narrower than the argument (an enumeration passed as a byte) takes the low
        // bytes, which is where a little-endian value keeps them.
        const SIZE_T Size = FMath::Min<SIZE_T>(ArgSizes[ArgIndex], SIZE_T(Parameter->GetSize()));
        FMemoryOps::Memcpy(Block.GetData() + Parameter->Offset, Args[ArgIndex], Size);
        ++ArgIndex;
    }
    Target->InvokeReflectedFunction(Function, Block.GetData());
}

FInputActionBinding& UInputComponent::AppendActionBinding(const FInputActionBinding& Binding) {
    const int32 NewIndex = ActionBindings.Add(Binding);
    // The reference is taken after Add, because Add can move the array's storage.
    FInputActionBinding& Added = ActionBindings[NewIndex];
    // Only pressed and released bindings take part in pairing. Bindings for any other event are
    // returned unchanged.
    if (Added.KeyEvent == IE_Pressed || Added.KeyEvent == IE_Released) {
        const EInputEvent Opposite = Added.KeyEvent == IE_Pressed ? IE_Released : IE_Pressed;
        // Scans earlier bindings from newest to oldest. If an earlier binding of the same action
        // is already paired, the new binding joins it and the scan stops. Otherwise every earlier
        // opposite binding becomes paired. For example, with [Fire Pressed], appending Fire
        // Released pairs both. Appending a second Fire Pressed then meets the paired Released
        // first, so it becomes paired and the scan stops.
        for (int32 Index = NewIndex - 1; Index >= 0; --Index) {
            FInputActionBinding& Earlier = ActionBindings[Index];
            if (Earlier.ActionName != Added.ActionName) continue;
            if (Earlier.bPaired) {
                Added.bPaired = true;
                break;
            }
            if (Earlier.KeyEvent == Opposite) {
                Earlier.bPaired = true;
                Added.bPaired = true;
            }
        }
    }
    return Added;
}

void UInputComponent::RemoveActionBindingAt(int32 Index) {
    if (Index < 0 || Index >= ActionBindings.Num()) return;
    // Removed refers into the array, so it is read only before the RemoveAt at the end.
    const FInputActionBinding& Removed = ActionBindings[Index];
    if (Removed.bPaired) {
        // Opposite bindings lose their pairing only when no other binding with the same action and
        // event remains. For example, with [Fire Pressed, Fire Pressed, Fire Released], removing
        // one Pressed leaves all pairing intact. Removing the second Pressed then unpairs
        // Released.
        bool bSameEventRemains = false;
        for (int32 Other = 0; Other < ActionBindings.Num(); ++Other) {
            if (Other != Index && ActionBindings[Other].ActionName == Removed.ActionName &&
                ActionBindings[Other].KeyEvent == Removed.KeyEvent) {
                bSameEventRemains = true;
                break;
            }
        }
        if (!bSameEventRemains) {
            const EInputEvent Opposite = Removed.KeyEvent == IE_Pressed ? IE_Released : IE_Pressed;
            for (int32 Other = 0; Other < ActionBindings.Num(); ++Other) {
                if (Other != Index && ActionBindings[Other].ActionName == Removed.ActionName &&
                    ActionBindings[Other].KeyEvent == Opposite) {
                    ActionBindings[Other].bPaired = false;
                }
            }
        }
    }
    ActionBindings.RemoveAt(Index);
}

float UInputComponent::AxisValueOf(FName AxisName) const {
    for (const FInputAxisBinding& Binding : AxisBindings) {
        // When several bindings share a name, the first one's value is returned.
        if (Binding.AxisName == AxisName) return Binding.AxisValue;
    }
    return 0.0f;
}

float UInputComponent::AxisKeyValueOf(const FKey& AxisKey) const {
    for (const FInputAxisKeyBinding& Binding : AxisKeyBindings) {
        if (Binding.AxisKey == AxisKey) return Binding.AxisValue;
    }
    return 0.0f;
}

FVector UInputComponent::VectorAxisValueOf(const FKey& AxisKey) const {
    for (const FInputVectorAxisBinding& Binding : VectorAxisBindings) {
        if (Binding.AxisKey == AxisKey) return Binding.AxisValue;
    }
    return FVector(0.0f, 0.0f, 0.0f);
}

// Clears values only; the bindings themselves stay in place.
void UInputComponent::ResetBindingValues() {
    for (FInputAxisBinding& Binding : AxisBindings) Binding.AxisValue = 0.0f;
    for (FInputAxisKeyBinding& Binding : AxisKeyBindings) Binding.AxisValue = 0.0f;
    for (FInputVectorAxisBinding& Binding : VectorAxisBindings) Binding.AxisValue = FVector(0.0f, 0.0f, 0.0f);
    for (FInputGestureBinding& Binding : GestureBindings) Binding.GestureValue = 0.0f;
}

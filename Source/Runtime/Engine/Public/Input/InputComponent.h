// UInputComponent: an actor component holding input bindings (named actions and axes, raw key
// chords, axis keys, vector axis keys, touches and gestures) and their last values. It reads no
// device: the player input runs a stack of these components each frame, fills the values and
// calls the delegates. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Components/ActorComponent.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "Input/InputMappings.h"
#include "Math/Vector.h"
#include "UObject/ScriptDelegates.h"

// Packs Args into the parameter block of the binding's reflected function (parameters in
// declaration order) and calls it. Nothing when the binding is not bound.
void CallInputScriptBinding(const FScriptBinding& Binding, const void* const* Args, const SIZE_T* ArgSizes, int32 NumArgs);

// A native callback or, failing that, a reflected function named on an object held weakly.
template <typename TSignature>
struct TInputUnifiedDelegate;

template <typename... TParams>
struct TInputUnifiedDelegate<void(TParams...)> {
    using FNative = TDelegate<void(TParams...)>;

    bool IsBound() const { return NativeDelegate.IsBound() || ScriptDelegate.IsBound(); }
    void Execute(TParams... Args) const {
        if (NativeDelegate.IsBound()) {
            NativeDelegate.Execute(Args...);
        } else if (ScriptDelegate.IsBound()) {
            const void* Pointers[sizeof...(TParams) + 1] = {&Args..., nullptr};
            const SIZE_T Sizes[sizeof...(TParams) + 1] = {sizeof(TParams)..., 0};
            CallInputScriptBinding(ScriptDelegate, Pointers, Sizes, int32(sizeof...(TParams)));
        }
    }
    template <typename UserClass>
    void BindDelegate(UserClass* Object, void (UserClass::*Method)(TParams...)) {
        NativeDelegate.BindUObject(Object, Method);
        ScriptDelegate = FScriptBinding();
    }
    void BindNative(FNative InDelegate) {
        NativeDelegate = std::move(InDelegate);
        ScriptDelegate = FScriptBinding();
    }
    void BindScript(UObject* Object, FName FunctionName) {
        NativeDelegate.Unbind();
        ScriptDelegate = FScriptBinding(Object, FunctionName);
    }
    void Unbind() {
        NativeDelegate.Unbind();
        ScriptDelegate = FScriptBinding();
    }

    FNative NativeDelegate;
    FScriptBinding ScriptDelegate;
};

using FInputActionUnifiedDelegate = TInputUnifiedDelegate<void()>;
using FInputAxisUnifiedDelegate = TInputUnifiedDelegate<void(float)>;
using FInputVectorAxisUnifiedDelegate = TInputUnifiedDelegate<void(FVector)>;
using FInputTouchUnifiedDelegate = TInputUnifiedDelegate<void(ETouchIndex::Type, FVector)>;
using FInputGestureUnifiedDelegate = TInputUnifiedDelegate<void(float)>;

// Flags every binding starts with.
struct FInputBinding {
    // Hides the bound keys from components lower in the stack.
    uint32 bConsumeInput : 1 = 1;
    // Runs while the game is paused.
    uint32 bExecuteWhenPaused : 1 = 0;
};

struct FInputActionBinding : FInputBinding {
    FInputActionBinding() = default;
    FInputActionBinding(FName InActionName, EInputEvent InKeyEvent) : ActionName(InActionName), KeyEvent(InKeyEvent) {}

    FName ActionName;
    EInputEvent KeyEvent = IE_Pressed;
    // A pressed and a released binding of one action: the first chord pressed holds the action
    // until its key is released.
    uint32 bPaired : 1 = 0;
    FInputActionUnifiedDelegate ActionDelegate;
};

struct FInputKeyBinding : FInputBinding {
    FInputKeyBinding() = default;
    FInputKeyBinding(const FInputChord& InChord, EInputEvent InKeyEvent) : Chord(InChord), KeyEvent(InKeyEvent) {}

    FInputChord Chord;
    EInputEvent KeyEvent = IE_Pressed;
    FInputActionUnifiedDelegate KeyDelegate;
};

struct FInputTouchBinding : FInputBinding {
    FInputTouchBinding() = default;
    explicit FInputTouchBinding(EInputEvent InKeyEvent) : KeyEvent(InKeyEvent) {}

    EInputEvent KeyEvent = IE_Pressed;
    FInputTouchUnifiedDelegate TouchDelegate;
};

struct FInputAxisBinding : FInputBinding {
    FInputAxisBinding() = default;
    explicit FInputAxisBinding(FName InAxisName) : AxisName(InAxisName) {}

    FName AxisName;
    FInputAxisUnifiedDelegate AxisDelegate;
    // The value of the last stack run.
    float AxisValue = 0.0f;
};

struct FInputAxisKeyBinding : FInputBinding {
    FInputAxisKeyBinding() = default;
    explicit FInputAxisKeyBinding(const FKey& InAxisKey) : AxisKey(InAxisKey) {}

    FKey AxisKey;
    FInputAxisUnifiedDelegate AxisDelegate;
    float AxisValue = 0.0f;
};

struct FInputVectorAxisBinding : FInputBinding {
    FInputVectorAxisBinding() = default;
    explicit FInputVectorAxisBinding(const FKey& InAxisKey) : AxisKey(InAxisKey) {}

    FKey AxisKey;
    FInputVectorAxisUnifiedDelegate AxisDelegate;
    FVector AxisValue = FVector(0.0f, 0.0f, 0.0f);
};

struct FInputGestureBinding : FInputBinding {
    FInputGestureBinding() = default;
    explicit FInputGestureBinding(const FKey& InGestureKey) : GestureKey(InGestureKey) {}

    FKey GestureKey;
    FInputGestureUnifiedDelegate GestureDelegate;
    float GestureValue = 0.0f;
};

enum EControllerAnalogStick : uint8 { CAS_LeftStick = 0, CAS_RightStick = 1, CAS_MAX = 2 };

class UInputComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UInputComponent, UActorComponent)
public:
    // ---- Binding (each appends a binding that consumes input and does not run while paused,
    // and returns it so the caller may change its flags; the reference lasts until the next
    // binding of that kind is added or removed) ----
    template <typename UserClass>
    FInputActionBinding& BindAction(FName ActionName, EInputEvent KeyEvent, UserClass* Object, void (UserClass::*Method)()) {
        FInputActionBinding Binding(ActionName, KeyEvent);
        Binding.ActionDelegate.BindDelegate(Object, Method);
        return AppendActionBinding(Binding);
    }
    template <typename UserClass>
    FInputKeyBinding& BindKey(const FInputChord& Chord, EInputEvent KeyEvent, UserClass* Object, void (UserClass::*Method)()) {
        FInputKeyBinding& Binding = KeyBindings[KeyBindings.Emplace(Chord, KeyEvent)];
        Binding.KeyDelegate.BindDelegate(Object, Method);
        return Binding;
    }
    template <typename UserClass>
    FInputTouchBinding& BindTouch(EInputEvent KeyEvent, UserClass* Object, void (UserClass::*Method)(ETouchIndex::Type, FVector)) {
        FInputTouchBinding& Binding = TouchBindings[TouchBindings.Emplace(KeyEvent)];
        Binding.TouchDelegate.BindDelegate(Object, Method);
        return Binding;
    }
    template <typename UserClass>
    FInputAxisBinding& BindAxis(FName AxisName, UserClass* Object, void (UserClass::*Method)(float)) {
        FInputAxisBinding& Binding = AxisBindings[AxisBindings.Emplace(AxisName)];
        Binding.AxisDelegate.BindDelegate(Object, Method);
        return Binding;
    }
    template <typename UserClass>
    FInputAxisKeyBinding& BindAxisKey(const FKey& AxisKey, UserClass* Object, void (UserClass::*Method)(float)) {
        FInputAxisKeyBinding& Binding = AxisKeyBindings[AxisKeyBindings.Emplace(AxisKey)];
        Binding.AxisDelegate.BindDelegate(Object, Method);
        return Binding;
    }
    template <typename UserClass>
    FInputVectorAxisBinding& BindVectorAxis(const FKey& AxisKey, UserClass* Object, void (UserClass::*Method)(FVector)) {
        FInputVectorAxisBinding& Binding = VectorAxisBindings[VectorAxisBindings.Emplace(AxisKey)];
        Binding.AxisDelegate.BindDelegate(Object, Method);
        return Binding;
    }
    template <typename UserClass>
    FInputGestureBinding& BindGesture(const FKey& GestureKey, UserClass* Object, void (UserClass::*Method)(float)) {
        FInputGestureBinding& Binding = GestureBindings[GestureBindings.Emplace(GestureKey)];
        Binding.GestureDelegate.BindDelegate(Object, Method);
        return Binding;
    }

    // Appends a copy; a pressed or released binding pairs with the opposite event's bindings of
    // the same action (or joins an existing pair).
    FInputActionBinding& AppendActionBinding(const FInputActionBinding& Binding);
    // Index must be in range.
    FInputActionBinding& ActionBindingAt(int32 Index) { return ActionBindings[Index]; }
    int32 NumActionBindings() const { return ActionBindings.Num(); }
    // Nothing for an index out of range. Removing one side of a pair unpairs the other side
    // unless another binding of the same event still holds it.
    void RemoveActionBindingAt(int32 Index);

    // ---- Values of the last stack run (0 or the zero vector without a binding) ----
    float AxisValueOf(FName AxisName) const;
    float AxisKeyValueOf(const FKey& AxisKey) const;
    FVector VectorAxisValueOf(const FKey& AxisKey) const;
    // Zeroes every axis, axis-key, vector-axis and gesture value; the bindings stay.
    void ResetBindingValues();

    // ---- Script functions kept for older content: none of them reads input ----
    bool IsControllerKeyDown(FKey) const { return false; }
    bool WasControllerKeyJustPressed(FKey) const { return false; }
    bool WasControllerKeyJustReleased(FKey) const { return false; }
    float GetControllerAnalogKeyState(FKey) const { return 0.0f; }
    float GetControllerKeyTimeDown(FKey) const { return 0.0f; }
    FVector GetControllerVectorKeyState(FKey) const { return FVector(0.0f, 0.0f, 0.0f); }
    void GetControllerMouseDelta(float& DeltaX, float& DeltaY) const { DeltaX = DeltaY = 0.0f; }
    void GetControllerAnalogStickState(EControllerAnalogStick, float& StickX, float& StickY) const { StickX = StickY = 0.0f; }
    void GetTouchState(int32, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const {
        LocationX = LocationY = 0.0f;
        bIsCurrentlyPressed = false;
    }

    TArray<FInputKeyBinding> KeyBindings;
    TArray<FInputTouchBinding> TouchBindings;
    TArray<FInputAxisBinding> AxisBindings;
    TArray<FInputAxisKeyBinding> AxisKeyBindings;
    TArray<FInputVectorAxisBinding> VectorAxisBindings;
    TArray<FInputGestureBinding> GestureBindings;
    // Place in the input stack (read by the player controller that builds it).
    int32 Priority = 0;
    // No component below this one receives input while it is in the stack.
    bool bBlockInput = false;

private:
    TArray<FInputActionBinding> ActionBindings;
};

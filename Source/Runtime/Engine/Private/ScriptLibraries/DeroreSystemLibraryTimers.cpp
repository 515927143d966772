// Timers for scripts: each operation finds the timer manager of the bound object's world (its
// game instance's when it has one) and the timer armed with exactly that object and function.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Tick/TimerManager.h"
#include "UObject/Class.h"
#include "World/World.h"

namespace {

// The manager that owns Delegate's timers; null when the delegate is not bound or has no world.
FTimerManager* TimerManagerOfDelegate(const FTimerDynamicDelegate& Delegate) {
    // An unbound delegate has no object to find a world from, so every operation below stops here:
    // setting, clearing and pausing do nothing, the checks return false and the time queries
    // return 0.
    if (!Delegate.IsBound()) return nullptr;
    UWorld* World = UDeroreSystemLibrary::WorldOfContext(Delegate.GetObject());
    return World ? &World->ResolveTimerManager() : nullptr;
}

FTimerDynamicDelegate MakeTimerDelegate(UObject* Object, const FString& FunctionName) {
    // An empty name maps to the default FName instead of a name built from an empty string; Object
    // goes into the delegate as given, null included.
    return FTimerDynamicDelegate(Object, FunctionName.IsEmpty() ? FName() : FName(*FunctionName));
}

} // namespace

void UDeroreSystemLibrary::K2_SetTimer(UObject* Object, FString FunctionName, float Time, bool bLooping) {
    const FTimerDynamicDelegate Delegate = MakeTimerDelegate(Object, FunctionName);
    // With a null Object the parameter check is skipped and the delegate goes on to
    // K2_SetTimerDelegate. A name the object cannot resolve also passes, since only a found
    // function with a nonzero parameter block is refused.
    if (Object) {
        // A timer calls its function without arguments, so a function that takes any is refused.
        if (UFunction* Function = Object->LookupFunction(Delegate.FunctionName); Function && Function->ParameterBlockSize > 0) return;
    }
    // A refused function returns above without any report, so the caller cannot tell it from a
    // timer that was set.
    K2_SetTimerDelegate(Delegate, Time, bLooping);
}

void UDeroreSystemLibrary::K2_SetTimerDelegate(FTimerDynamicDelegate Delegate, float Time, bool bLooping) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    if (!Manager) return;
    // Arming through the found handle clears that timer first: setting again restarts it.
    FTimerHandle Handle = Manager->FindTimerHandle(Delegate);
    Manager->SetTimer(Handle, Delegate, Time, bLooping, -1.0f);
}

void UDeroreSystemLibrary::K2_ClearTimer(UObject* Object, FString FunctionName) {
    // Each name-based variant only builds the delegate and forwards it, so both forms find timers
    // through the same FindTimerHandle lookup on object and function.
    K2_ClearTimerDelegate(MakeTimerDelegate(Object, FunctionName));
}
void UDeroreSystemLibrary::K2_ClearTimerDelegate(FTimerDynamicDelegate Delegate) {
    // Clear, pause and unpause all act on the handle FindTimerHandle returns for this exact object
    // and function pair; a timer armed on the same function of another object is left alone.
    if (FTimerManager* Manager = TimerManagerOfDelegate(Delegate)) Manager->ClearTimer(Manager->FindTimerHandle(Delegate));
}

void UDeroreSystemLibrary::K2_PauseTimer(UObject* Object, FString FunctionName) {
    K2_PauseTimerDelegate(MakeTimerDelegate(Object, FunctionName));
}
void UDeroreSystemLibrary::K2_PauseTimerDelegate(FTimerDynamicDelegate Delegate) {
    if (FTimerManager* Manager = TimerManagerOfDelegate(Delegate)) Manager->PauseTimer(Manager->FindTimerHandle(Delegate));
}

void UDeroreSystemLibrary::K2_UnPauseTimer(UObject* Object, FString FunctionName) {
    K2_UnPauseTimerDelegate(MakeTimerDelegate(Object, FunctionName));
}
void UDeroreSystemLibrary::K2_UnPauseTimerDelegate(FTimerDynamicDelegate Delegate) {
    if (FTimerManager* Manager = TimerManagerOfDelegate(Delegate)) Manager->UnPauseTimer(Manager->FindTimerHandle(Delegate));
}

bool UDeroreSystemLibrary::K2_IsTimerActive(UObject* Object, FString FunctionName) {
    return K2_IsTimerActiveDelegate(MakeTimerDelegate(Object, FunctionName));
}
bool UDeroreSystemLibrary::K2_IsTimerActiveDelegate(FTimerDynamicDelegate Delegate) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    // The && short-circuits, so with no manager the lookup never runs and the answer is false; the
    // paused and exists checks below work the same way.
    return Manager && Manager->IsTimerActive(Manager->FindTimerHandle(Delegate));
}

bool UDeroreSystemLibrary::K2_IsTimerPaused(UObject* Object, FString FunctionName) {
    return K2_IsTimerPausedDelegate(MakeTimerDelegate(Object, FunctionName));
}
bool UDeroreSystemLibrary::K2_IsTimerPausedDelegate(FTimerDynamicDelegate Delegate) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    return Manager && Manager->IsTimerPaused(Manager->FindTimerHandle(Delegate));
}

bool UDeroreSystemLibrary::K2_TimerExists(UObject* Object, FString FunctionName) {
    return K2_TimerExistsDelegate(MakeTimerDelegate(Object, FunctionName));
}
bool UDeroreSystemLibrary::K2_TimerExistsDelegate(FTimerDynamicDelegate Delegate) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    return Manager && Manager->TimerExists(Manager->FindTimerHandle(Delegate));
}

float UDeroreSystemLibrary::K2_GetTimerElapsedTime(UObject* Object, FString FunctionName) {
    return K2_GetTimerElapsedTimeDelegate(MakeTimerDelegate(Object, FunctionName));
}
float UDeroreSystemLibrary::K2_GetTimerElapsedTimeDelegate(FTimerDynamicDelegate Delegate) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    // With no manager the result is 0; otherwise whatever the manager reports for the found handle
    // is returned unchanged.
    return Manager ? Manager->GetTimerElapsed(Manager->FindTimerHandle(Delegate)) : 0.0f;
}

float UDeroreSystemLibrary::K2_GetTimerRemainingTime(UObject* Object, FString FunctionName) {
    return K2_GetTimerRemainingTimeDelegate(MakeTimerDelegate(Object, FunctionName));
}
float UDeroreSystemLibrary::K2_GetTimerRemainingTimeDelegate(FTimerDynamicDelegate Delegate) {
    FTimerManager* Manager = TimerManagerOfDelegate(Delegate);
    return Manager ? Manager->GetTimerRemaining(Manager->FindTimerHandle(Delegate)) : 0.0f;
}

/*
 * Tracks per-key input state for one player and turns it into bound delegate calls each frame.
 * InputKey, InputAxis, InputTouch and InputMotion stamp raw events with a running event index and
 * record them, mostly into a per-key pending list. RunInputStack promotes those lists into frame
 * events through ProcessFrameEvents, then walks the input component stack from top to bottom. On
 * the way it collects action, key, touch, gesture and axis results, applying chord masking, key
 * consumption and blocking. It calls every delegate only after the walk, non-axis calls in event
 * order. The action and axis lookup tables are built lazily from this player's mappings plus
 * process-wide built-in mappings, and a generation counter forces a rebuild when a built-in
 * mapping is added.
 */
#include "Input/PlayerInput.h"

#include "Actors/PlayerController.h"
#include "Camera/PlayerCameraManager.h"
#include "Input/InputComponent.h"
#include "Input/InputSettings.h"
#include "Templates/Sort.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Registers the two config-saved properties and the four script-callable functions, giving each
// function's parameter name.
IMPLEMENT_OBJECT_CLASS_EX(UPlayerInput, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"Input") {
    Builder.Property(u"DebugExecBindings", &UPlayerInput::DebugExecBindings, CPF_Config);
    Builder.Property(u"InvertedAxis", &UPlayerInput::InvertedAxis, CPF_Config);
    Builder.Function<&UPlayerInput::ClearSmoothing>(u"ClearSmoothing");
    Builder.Function<&UPlayerInput::SetMouseSensitivity>(u"SetMouseSensitivity", FNF_None, u"Sensitivity");
    Builder.Function<&UPlayerInput::InvertAxis>(u"InvertAxis", FNF_None, u"AxisName");
    Builder.Function<&UPlayerInput::InvertAxisKey>(u"InvertAxisKey", FNF_None, u"AxisKey");
}

// One pending delegate call of the non-axis kinds, ordered by event, then discovery.
struct FInputDispatchEntry {
    // Index taken from NextEventIndex when the event arrived; it is the primary dispatch key, so
    // calls follow arrival order across keys and components.
    uint32 EventIndex = 0;
    // Secondary key; every entry made from one chord shares it. RunInputStack renumbers it to the
    // entry's position in the shared call list.
    int32 DiscoveryIndex = 0;
    // Only one of the action, touch and gesture delegates is set per entry. An action entry held
    // back by pause keeps this unbound, still takes part in masking and capture, and is then
    // dropped.
    FInputActionUnifiedDelegate ActionDelegate;
    // Null for plain key bindings; for action bindings it lets the paired-capture step find the
    // action's table entry.
    FInputActionBinding* SourceAction = nullptr;
    FInputChord Chord;
    EInputEvent KeyEvent = IE_Pressed;
    FInputTouchUnifiedDelegate TouchDelegate;
    FVector TouchLocation = FVector(0.0f, 0.0f, 0.0f);
    uint32 FingerIndex = 0;
    FInputGestureUnifiedDelegate GestureDelegate;
    float GestureValue = 0.0f;
};

namespace {

// Function-local statics shared by every UPlayerInput; the table builder merges them in after each
// player's own mappings.
TArray<FInputActionKeyMapping>& BuiltInActionMappings() {
    static TArray<FInputActionKeyMapping> Mappings;
    return Mappings;
}
TArray<FInputAxisKeyMapping>& BuiltInAxisMappings() {
    static TArray<FInputAxisKeyMapping> Mappings;
    return Mappings;
}

// Example: (Event 3, Discovery 1) and (Event 3, Discovery 0) tie on event index, so the Discovery
// 0 entry runs first.
bool DispatchOrder(const FInputDispatchEntry& A, const FInputDispatchEntry& B) {
    return A.EventIndex < B.EventIndex || (A.EventIndex == B.EventIndex && A.DiscoveryIndex < B.DiscoveryIndex);
}

// Swaps only while the new item is strictly less, so entries that compare equal keep their
// relative order.
template <typename T>
void StableSortBy(TArray<T>& Items, bool (*Less)(const T&, const T&)) {
    // Insertion sort: the lists are a handful of entries and mostly in order already.
    for (int32 Index = 1; Index < Items.Num(); ++Index) {
        for (int32 At = Index; At > 0 && Less(Items[At], Items[At - 1]); --At) std::swap(Items[At], Items[At - 1]);
    }
}

// Bumped by each built-in addition; a table built under an older count is out of date.
uint32 GBuiltInActionGeneration = 0;
uint32 GBuiltInAxisGeneration = 0;

} // namespace

UPlayerInput::UPlayerInput(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // A zero Z marks a finger as not touching, matching what InputTouch writes on Ended.
    for (FVector& Touch : Touches) Touch = FVector(0.0f, 0.0f, 0.0f);
}

void UPlayerInput::OnPropertiesInitialized() {
    Super::OnPropertiesInitialized();
    // Runs after config properties load: copies mappings from the input settings and empties the
    // tables so first use rebuilds them.
    ResetKeyTables(true);
}

UWorld* UPlayerInput::GetWorld() const { return GetOuter() != nullptr ? GetOuter()->GetWorld() : nullptr; }

APlayerController* UPlayerInput::GetOwningController() const {
    UObject* Outer = GetOuter();
    // Any outer that is not a player controller yields null, which turns the pre- and post-process
    // hooks into no-ops.
    return Outer && Outer->IsA(APlayerController::StaticClass()) ? static_cast<APlayerController*>(Outer) : nullptr;
}

void UPlayerInput::PreProcessInput(float DeltaTime, bool bGamePaused) {
    if (APlayerController* Controller = GetOwningController()) Controller->PreProcessInput(DeltaTime, bGamePaused);
}

void UPlayerInput::PostProcessInput(float DeltaTime, bool bGamePaused) {
    if (APlayerController* Controller = GetOwningController()) Controller->AfterInputProcessed(DeltaTime, bGamePaused);
}

bool UPlayerInput::IsOwnedByLocalPlayer() const {
    const APlayerController* Controller = GetOwningController();
    return Controller && Controller->GetLocalPlayer() != nullptr;
}

bool UPlayerInput::GetCameraFOV(float& OutDegrees) const {
    const APlayerController* Controller = GetOwningController();
    if (!Controller || !Controller->PlayerCameraManager) return false;
    // Without a camera manager this returns false and leaves OutDegrees untouched.
    OutDegrees = Controller->PlayerCameraManager->GetFOVAngle();
    return true;
}

float UPlayerInput::WorldRealTime() const {
    const UWorld* World = GetWorld();
    // Returns zero without a world, so double-click gaps and held times are then measured against
    // 0.
    return World != nullptr ? World->GetRealTimeSeconds() : 0.0f;
}

// ---- Event entries ----

bool UPlayerInput::InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed, bool) {
    // A press or repeat of a key that was up last frame also adds a double click when it comes
    // within DoubleClickTime of the last transition. Example: last transition 10.0, now 10.2,
    // DoubleClickTime 0.3 gives a pressed index followed by a double-click index. Returns whether
    // an action mapping would handle a press, and true for any other event.
    FInputKeyState& State = FindOrAddKeyState(Key);
    switch (Event) {
    case IE_Pressed:
    case IE_Repeat: {
        State.PendingRawValue.X = AmountDepressed;
        // A fresh index per event lets dispatch replay events in arrival order, even across
        // different keys.
        State.PendingEvents[Event].Add(NextEventIndex());
        if (!State.bDownLastFrame) {
            const float Now = WorldRealTime();
            if (Now - State.LastTransitionTime < UInputSettings::Get()->DoubleClickTime) {
                State.PendingEvents[IE_DoubleClick].Add(NextEventIndex());
            }
            // Only a press from the up state moves this time, so GetKeyTimeDown measures from that
            // press and the double-click gap runs press to press.
            State.LastTransitionTime = Now;
        }
        break;
    }
    case IE_Released:
        State.PendingRawValue.X = 0.0f;
        State.PendingEvents[IE_Released].Add(NextEventIndex());
        break;
    case IE_DoubleClick:
        State.PendingRawValue.X = AmountDepressed;
        // An incoming double click is stored as a press followed by a double click, with indices
        // in that order.
        State.PendingEvents[IE_Pressed].Add(NextEventIndex());
        State.PendingEvents[IE_DoubleClick].Add(NextEventIndex());
        break;
    default: break;
    }
    // A nonzero count makes ProcessFrameEvents copy PendingRawValue into RawValue.
    ++State.PendingSampleCount;
    return Event == IE_Pressed ? IsKeyHandledByAction(Key) : true;
}

bool UPlayerInput::InputAxis(const FKey& Key, float Delta, float, int32 NumSamples, bool) {
    FInputKeyState& State = FindOrAddKeyState(Key);
    EInputEvent Event = IE_Repeat;
    // The event is chosen by comparing last frame's shaped value with this delta. Example: Value.X
    // 0 and Delta 0.5 give pressed; Value.X 0.5 and Delta 0 give released; anything else is
    // repeat.
    if (State.Value.X == 0.0f && Delta != 0.0f) {
        Event = IE_Pressed;
    } else if (State.Value.X != 0.0f && Delta == 0.0f) {
        Event = IE_Released;
    }
    State.PendingEvents[Event].Add(NextEventIndex());
    // Deltas add up within a frame; the sum becomes RawValue at promotion.
    State.PendingRawValue.X += Delta;
    // The count is stored as uint8, so a total above 255 wraps.
    State.PendingSampleCount = uint8(State.PendingSampleCount + NumSamples);
    return false;
}

bool UPlayerInput::InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation) {
    // Rejected handles return false without touching any state.
    if (Handle > 10) return false;
    // Z carries touching as 1 and ended as 0; the gesture recognizer reads this array in Tick.
    Touches[Handle] = FVector(TouchLocation.X, TouchLocation.Y, Type == ETouchType::Ended ? 0.0f : 1.0f);
    FInputKeyState& State = FindOrAddKeyState(EKeys::TouchKeys[Handle]);
    const EInputEvent Event = Type == ETouchType::Began ? IE_Pressed : Type == ETouchType::Ended ? IE_Released : IE_Repeat;
    State.PendingEvents[Event].Add(NextEventIndex());
    ++State.PendingSampleCount;
    const FVector Location(TouchLocation.X, TouchLocation.Y, 0.0f);
    // The location is also put in PendingRawValue because the nonzero sample count makes promotion
    // copy it into RawValue.
    State.RawValue = State.Value = State.PendingRawValue = Location;
    return true;
}

bool UPlayerInput::InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity, const FVector& Acceleration) {
    const FKey* Keys[] = {&EKeys::Tilt, &EKeys::RotationRate, &EKeys::Gravity, &EKeys::Acceleration};
    const FVector* Values[] = {&Tilt, &RotationRate, &Gravity, &Acceleration};
    for (int32 Index = 0; Index < 4; ++Index) {
        FInputKeyState& State = FindOrAddKeyState(*Keys[Index]);
        // Values are written directly and the sample count is left alone, so promotion keeps
        // RawValue and only reshapes Value.X.
        State.Value = State.RawValue = *Values[Index];
        State.PendingEvents[IE_Repeat].Add(NextEventIndex());
    }
    return true;
}

// ---- Key state ----

bool UPlayerInput::IsKeyDown(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    return State != nullptr && State->bDown;
}

bool UPlayerInput::WasKeyJustPressed(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    // Reads the frame events from the last promotion; any number of presses counts.
    return State != nullptr && State->FrameEvents[IE_Pressed].Num() > 0;
}

bool UPlayerInput::WasKeyJustReleased(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    return State != nullptr && State->FrameEvents[IE_Released].Num() > 0;
}

float UPlayerInput::GetKeyTimeDown(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    if (State == nullptr || !State->bDown || GetWorld() == nullptr) return 0.0f;
    // Time since the last press from the up state, or since ReleaseAllKeys reset it.
    return WorldRealTime() - State->LastTransitionTime;
}

float UPlayerInput::GetKeyValue(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    return State != nullptr ? State->Value.X : 0.0f;
}

FVector UPlayerInput::GetKeyVectorValue(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    return State != nullptr ? State->Value : FVector(0.0f, 0.0f, 0.0f);
}

bool UPlayerInput::IsKeyConsumed(const FKey& Key) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    return State != nullptr && State->bConsumed;
}

void UPlayerInput::ConsumeKey(const FKey& Key) {
    // An unknown key has no state to mark, so the call does nothing; RunInputStack clears every
    // flag at the end of its run.
    if (FInputKeyState* State = KeyStates.Find(Key)) State->bConsumed = true;
}

bool UPlayerInput::IsShiftDown() const { return IsKeyDown(EKeys::LeftShift) || IsKeyDown(EKeys::RightShift); }
bool UPlayerInput::IsCtrlDown() const { return IsKeyDown(EKeys::LeftControl) || IsKeyDown(EKeys::RightControl); }
bool UPlayerInput::IsAltDown() const { return IsKeyDown(EKeys::LeftAlt) || IsKeyDown(EKeys::RightAlt); }
bool UPlayerInput::IsCmdDown() const { return IsKeyDown(EKeys::LeftCommand) || IsKeyDown(EKeys::RightCommand); }

bool UPlayerInput::IsKeyHandledByAction(const FKey& Key) const {
    for (const FInputActionKeyMapping& Mapping : ActionMappings) {
        // Scans only this player's ActionMappings, not built-ins. A modifier is required only when
        // the mapping asks for it, so extra held modifiers still match: Shift+E matches E with
        // Shift and Ctrl down.
        if (Mapping.Key == Key && (!Mapping.bShift || IsShiftDown()) && (!Mapping.bCtrl || IsCtrlDown()) &&
            (!Mapping.bAlt || IsAltDown()) && (!Mapping.bCmd || IsCmdDown())) {
            return true;
        }
    }
    return false;
}

bool UPlayerInput::GetKeyEventIndices(const FKey& Key, EInputEvent Event, TArray<uint32>& OutIndices) const {
    const FInputKeyState* State = KeyStates.Find(Key);
    if (State == nullptr || State->FrameEvents[Event].Num() == 0) return false;
    // Copies this frame's indices; false when there are none, which callers use to skip the
    // binding.
    OutIndices = State->FrameEvents[Event];
    return true;
}

void UPlayerInput::ReleaseAllKeys() {
    // For a local player each held key gets a real release event, so bindings see it after the
    // next promotion; the down flags are then cleared here at once.
    if (IsOwnedByLocalPlayer()) {
        // Keys are gathered first so that InputKey is not called while KeyStates is being
        // iterated.
        TArray<FKey> HeldKeys;
        for (const auto& Pair : KeyStates) {
            if (Pair.Value.bDown) HeldKeys.Add(Pair.Key);
        }
        for (const FKey& Key : HeldKeys) InputKey(Key, IE_Released, 0.0f, Key.IsGamepadKey());
    }
    const float Now = WorldRealTime();
    for (auto& Pair : KeyStates) {
        FInputKeyState& State = Pair.Value;
        State.bDown = false;
        State.bDownLastFrame = false;
        State.RawValue = FVector(0.0f, 0.0f, 0.0f);
        State.LastTransitionTime = Now;
    }
}

void UPlayerInput::Tick(float DeltaTime) {
    // Builds the axis property map if needed, then runs gesture recognition over the current touch
    // array.
    BuildAxisPropertiesIfEmpty();
    GestureRecognizer.Update(Touches, this, DeltaTime);
}

// ---- Frame promotion and the stack run ----

void UPlayerInput::ProcessFrameEvents(float DeltaTime) {
    // Must run before any collection, because every query RunInputStack uses reads FrameEvents,
    // bDown and Value.
    for (auto& Pair : KeyStates) {
        const FKey& Key = Pair.Key;
        FInputKeyState& State = Pair.Value;
        for (int32 Kind = 0; Kind < IE_MAX; ++Kind) {
            State.FrameEvents[Kind] = std::move(State.PendingEvents[Kind]);
            // Leaves the pending list in a known empty state after the move.
            State.PendingEvents[Kind].Empty();
        }
        const bool bMouseAxis = Key == EKeys::MouseX || Key == EKeys::MouseY;
        // Mouse axes are promoted even with no samples, so a still mouse reads zero, because
        // PendingRawValue is reset every frame.
        if (State.PendingSampleCount != 0 || bMouseAxis) {
            State.RawValue = State.PendingRawValue;
            // A mouse axis that did not move this frame counts as released.
            if (State.PendingSampleCount == 0) State.FrameEvents[IE_Released].Add(NextEventIndex());
        }
        // Reads PendingSampleCount before it is zeroed below; this only accumulates while mouse X
        // moves and SmoothedMouse[0] is nonzero.
        if (Key == EKeys::MouseX && State.RawValue.X != 0.0f && SmoothedMouse[0] != 0.0f) {
            MouseSampleTime += DeltaTime;
            MouseSampleCount += State.PendingSampleCount;
        }
        State.Value.X = ShapeAxisValue(Key, State.RawValue.X, DeltaTime);
        // Example: one press and one release in a frame give 0, keeping last frame's state; two
        // presses and one release give down.
        const int32 Balance = State.FrameEvents[IE_Pressed].Num() - State.FrameEvents[IE_Released].Num();
        State.bDown = Balance > 0 ? true : Balance < 0 ? false : bool(State.bDownLastFrame);
        State.PendingRawValue = FVector(0.0f, 0.0f, 0.0f);
        State.PendingSampleCount = 0;
    }
    // Indices restart for the next frame's pending events; the promoted lists keep their numbers.
    EventCounter = 0;
}

void UPlayerInput::CollectChord(const FInputChord& Chord, EInputEvent KeyEvent, const FInputBinding& Flags,
                               const FInputActionUnifiedDelegate& Delegate, FInputActionBinding* SourceAction, bool bGamePaused,
                               TArray<FInputDispatchEntry>& FoundChords, TArray<FKey>& KeysToConsume) {
    // Skips consumed keys, chords whose required modifiers are up, and keys with no event of this
    // kind this frame.
    if (IsKeyConsumed(Chord.Key)) return;
    if ((Chord.bAlt && !IsAltDown()) || (Chord.bCtrl && !IsCtrlDown()) || (Chord.bShift && !IsShiftDown()) ||
        (Chord.bCmd && !IsCmdDown())) {
        return;
    }
    TArray<uint32> EventIndices;
    if (!GetKeyEventIndices(Chord.Key, KeyEvent, EventIndices)) return;
    // Runs backward so RemoveAtSwap never skips an entry. A new chord removes earlier chords it
    // masks and is itself dropped if an earlier one masks it, per GetRelationship.
    for (int32 Index = FoundChords.Num() - 1; Index >= 0; --Index) {
        const FInputChord::ERelationship Relation = Chord.GetRelationship(FoundChords[Index].Chord);
        if (Relation == FInputChord::ERelationship::Masks) {
            FoundChords.RemoveAtSwap(Index, 1, false);
        } else if (Relation == FInputChord::ERelationship::Masked) {
            return;
        }
    }
    // A chord held back by pause still masks, captures and consumes; it is only never called.
    const bool bCallable = !bGamePaused || Flags.bExecuteWhenPaused;
    const int32 DiscoveryIndex = FoundChords.Num();
    // One entry per event index, so a chord pressed twice in a frame is called twice.
    for (uint32 EventIndex : EventIndices) {
        FInputDispatchEntry& Entry = FoundChords[FoundChords.AddDefaulted()];
        Entry.EventIndex = EventIndex;
        Entry.DiscoveryIndex = DiscoveryIndex;
        if (bCallable) Entry.ActionDelegate = Delegate;
        Entry.SourceAction = SourceAction;
        Entry.Chord = Chord;
        Entry.KeyEvent = KeyEvent;
    }
    // Keys are only collected here; they are consumed after the whole component is done, so its
    // other bindings still see them.
    if (Flags.bConsumeInput) KeysToConsume.AddUnique(Chord.Key);
}

void UPlayerInput::CollectKeyBindingChord(FInputKeyBinding& Binding, bool bGamePaused, TArray<FInputDispatchEntry>& FoundChords,
                                          TArray<FKey>& KeysToConsume) {
    CollectChord(Binding.Chord, Binding.KeyEvent, Binding, Binding.KeyDelegate, nullptr, bGamePaused, FoundChords, KeysToConsume);
}

void UPlayerInput::CollectActionChords(FInputActionBinding& Binding, bool bGamePaused, TArray<FInputDispatchEntry>& FoundChords,
                                       TArray<FKey>& KeysToConsume) {
    BuildKeyTablesIfEmpty();
    // An action name with no table entry collects nothing.
    const FActionKeyDetails* Details = ActionKeyTable.Find(Binding.ActionName);
    if (Details == nullptr) return;
    for (const FInputActionKeyMapping& Mapping : Details->Actions) {
        // Each mapping of the action becomes its own chord with that mapping's modifiers.
        const FInputChord Chord(Mapping.Key, Mapping.bShift, Mapping.bCtrl, Mapping.bAlt, Mapping.bCmd);
        CollectChord(Chord, Binding.KeyEvent, Binding, Binding.ActionDelegate, &Binding, bGamePaused, FoundChords, KeysToConsume);
    }
}

// Sums value times scale over the axis's unconsumed keys. A paused binding without
// bExecuteWhenPaused adds nothing but still consumes. Example: W at 1 with scale 1 and S at 1 with
// scale -1 sum to 0; W alone gives 1, or -1 when inverted.
float UPlayerInput::ComputeAxisBindingValue(FInputAxisBinding& Binding, bool bGamePaused, TArray<FKey>& KeysToConsume) {
    BuildKeyTablesIfEmpty();
    const FAxisKeyDetails* Details = AxisKeyTable.Find(Binding.AxisName);
    if (Details == nullptr) return 0.0f;
    float Sum = 0.0f;
    for (const FInputAxisKeyMapping& Mapping : Details->KeyMappings) {
        if (IsKeyConsumed(Mapping.Key)) continue;
        if (!bGamePaused || Binding.bExecuteWhenPaused) Sum += GetKeyValue(Mapping.Key) * Mapping.Scale;
        if (Binding.bConsumeInput) KeysToConsume.AddUnique(Mapping.Key);
    }
    return Details->bInverted ? -Sum : Sum;
}

void UPlayerInput::RunInputStack(const TArray<UInputComponent*>& Stack, float DeltaTime, bool bGamePaused) {
    // Order matters: the controller's pre-process hook, then promotion, then the walk, then
    // delegate calls, then post-process and the per-key rollover.
    PreProcessInput(DeltaTime, bGamePaused);
    ProcessFrameEvents(DeltaTime);

    struct FAxisCall {
        FInputAxisUnifiedDelegate Delegate;
        float Value;
    };
    struct FVectorAxisCall {
        FInputVectorAxisUnifiedDelegate Delegate;
        FVector Value;
    };
    TArray<FInputDispatchEntry> NonAxisCalls;
    TArray<FAxisCall> AxisCalls;
    TArray<FVectorAxisCall> VectorAxisCalls;

    // Declared outside the loop so the zeroing pass knows where the walk stopped; it ends at -1
    // when nothing blocks, and the zeroing loop then does nothing.
    int32 StackIndex = Stack.Num() - 1;
    for (; StackIndex >= 0; --StackIndex) {
        UInputComponent* Component = Stack[StackIndex];
        if (Component == nullptr) continue;
        TArray<FInputDispatchEntry> FoundChords;
        TArray<FKey> KeysToConsume;

        // Action and key chords share one list, so masking works across both kinds within a
        // component.
        for (int32 Index = 0; Index < Component->NumActionBindings(); ++Index) {
            CollectActionChords(Component->ActionBindingAt(Index), bGamePaused, FoundChords, KeysToConsume);
        }
        for (FInputKeyBinding& Binding : Component->KeyBindings) {
            CollectKeyBindingChord(Binding, bGamePaused, FoundChords, KeysToConsume);
        }
        // Sorted first so paired capture sees presses and releases in arrival order.
        StableSortBy(FoundChords, &DispatchOrder);
        for (FInputDispatchEntry& Found : FoundChords) {
            // For a paired action, a press captures it to that chord, and other chords of the same
            // action are skipped while the capturing key is held. Example: an action mapped to A
            // and B, with A held, ignores B's press and release. A release clears the capture.
            if (Found.SourceAction != nullptr && Found.SourceAction->bPaired) {
                FActionKeyDetails& Details = ActionKeyTable.FindChecked(Found.SourceAction->ActionName);
                const FInputChord& Capturing = Details.CapturingChord;
                if (Capturing.Key.IsValid() && Capturing != Found.Chord && IsKeyDown(Capturing.Key)) continue;
                if (Found.SourceAction->KeyEvent == IE_Pressed) {
                    Details.CapturingChord = Found.Chord;
                } else {
                    Details.CapturingChord.Key = EKeys::Invalid;
                }
            }
            // Entries with no bound delegate are dropped only here, after taking part in capture.
            if (Found.ActionDelegate.IsBound()) {
                Found.DiscoveryIndex = NonAxisCalls.Num();
                NonAxisCalls.Add(Found);
            }
        }

        for (FInputTouchBinding& Binding : Component->TouchBindings) {
            // Each of the ten finger keys is checked per binding; the location is the finger's
            // current touch, not a per-event position.
            for (uint32 Finger = 0; Finger < 10; ++Finger) {
                const FKey& TouchKey = EKeys::TouchKeys[Finger];
                if (IsKeyConsumed(TouchKey)) continue;
                TArray<uint32> EventIndices;
                if (!GetKeyEventIndices(TouchKey, Binding.KeyEvent, EventIndices)) continue;
                if (Binding.bExecuteWhenPaused || !bGamePaused) {
                    const int32 DiscoveryIndex = NonAxisCalls.Num();
                    for (uint32 EventIndex : EventIndices) {
                        FInputDispatchEntry& Entry = NonAxisCalls[NonAxisCalls.AddDefaulted()];
                        Entry.EventIndex = EventIndex;
                        Entry.DiscoveryIndex = DiscoveryIndex;
                        Entry.TouchDelegate = Binding.TouchDelegate;
                        Entry.TouchLocation = Touches[Finger];
                        Entry.FingerIndex = Finger;
                    }
                }
                if (Binding.bConsumeInput) KeysToConsume.AddUnique(TouchKey);
            }
        }

        for (FInputGestureBinding& Binding : Component->GestureBindings) {
            if (IsKeyConsumed(Binding.GestureKey)) continue;
            TArray<uint32> EventIndices;
            const FInputKeyState* State = KeyStates.Find(Binding.GestureKey);
            // Uses only the first press index and the current value; gesture entries are added
            // without checking pause.
            if (!GetKeyEventIndices(Binding.GestureKey, IE_Pressed, EventIndices) || State == nullptr) continue;
            FInputDispatchEntry& Entry = NonAxisCalls[NonAxisCalls.AddDefaulted()];
            Entry.EventIndex = EventIndices[0];
            Entry.DiscoveryIndex = NonAxisCalls.Num() - 1;
            Entry.GestureDelegate = Binding.GestureDelegate;
            Entry.GestureValue = State->Value.X;
            if (Binding.bConsumeInput) KeysToConsume.AddUnique(Binding.GestureKey);
        }

        for (FInputAxisBinding& Binding : Component->AxisBindings) {
            // Stored on the binding even with no delegate, so it can be read after the run.
            Binding.AxisValue = ComputeAxisBindingValue(Binding, bGamePaused, KeysToConsume);
            if (Binding.AxisDelegate.IsBound()) AxisCalls.Add(FAxisCall{Binding.AxisDelegate, Binding.AxisValue});
        }
        for (FInputAxisKeyBinding& Binding : Component->AxisKeyBindings) {
            if (!IsKeyConsumed(Binding.AxisKey)) {
                Binding.AxisValue = bGamePaused && !Binding.bExecuteWhenPaused ? 0.0f : GetKeyValue(Binding.AxisKey);
                if (Binding.bConsumeInput) KeysToConsume.AddUnique(Binding.AxisKey);
            }
            if (Binding.AxisDelegate.IsBound()) AxisCalls.Add(FAxisCall{Binding.AxisDelegate, Binding.AxisValue});
        }
        for (FInputVectorAxisBinding& Binding : Component->VectorAxisBindings) {
            if (!IsKeyConsumed(Binding.AxisKey)) {
                Binding.AxisValue = bGamePaused && !Binding.bExecuteWhenPaused ? FVector(0.0f, 0.0f, 0.0f)
                                                                                 : GetKeyVectorValue(Binding.AxisKey);
                if (Binding.bConsumeInput) KeysToConsume.AddUnique(Binding.AxisKey);
            }
            if (Binding.AxisDelegate.IsBound()) VectorAxisCalls.Add(FVectorAxisCall{Binding.AxisDelegate, Binding.AxisValue});
        }

        // A blocking component stops the walk before its collected keys are consumed; nothing
        // below it runs anyway.
        if (Component->bBlockInput) break;
        for (const FKey& Key : KeysToConsume) ConsumeKey(Key);
    }

    // Everything below a blocking component reads nothing this frame.
    for (int32 Index = StackIndex - 1; Index >= 0; --Index) {
        UInputComponent* Component = Stack[Index];
        if (Component == nullptr) continue;
        for (FInputAxisBinding& Binding : Component->AxisBindings) Binding.AxisValue = 0.0f;
        for (FInputAxisKeyBinding& Binding : Component->AxisKeyBindings) Binding.AxisValue = 0.0f;
        for (FInputVectorAxisBinding& Binding : Component->VectorAxisBindings) Binding.AxisValue = FVector(0.0f, 0.0f, 0.0f);
    }

    // Sorting the merged list means two presses in one frame fire in arrival order, whatever
    // component found them.
    StableSortBy(NonAxisCalls, &DispatchOrder);
    for (const FInputDispatchEntry& Call : NonAxisCalls) {
        if (Call.ActionDelegate.IsBound()) {
            Call.ActionDelegate.Execute();
        } else if (Call.TouchDelegate.IsBound()) {
            Call.TouchDelegate.Execute(ETouchIndex::Type(Call.FingerIndex), Call.TouchLocation);
        } else if (Call.GestureDelegate.IsBound()) {
            Call.GestureDelegate.Execute(Call.GestureValue);
        }
    }
    // Axis delegates run after all non-axis calls, in walk order with the top component first.
    for (const FAxisCall& Call : AxisCalls) {
        if (Call.Delegate.IsBound()) Call.Delegate.Execute(Call.Value);
    }
    for (const FVectorAxisCall& Call : VectorAxisCalls) {
        if (Call.Delegate.IsBound()) Call.Delegate.Execute(Call.Value);
    }

    PostProcessInput(DeltaTime, bGamePaused);
    for (auto& Pair : KeyStates) {
        // Done after every delegate and the post-process hook, so this frame's handlers still see
        // the old bDownLastFrame and consumed flags.
        Pair.Value.bDownLastFrame = Pair.Value.bDown;
        Pair.Value.bConsumed = false;
    }
}

// ---- Action and axis tables ----

void UPlayerInput::BuildKeyTablesIfEmpty() {
    // A built-in addition empties every player input's tables; each notices on its next use.
    if (BuiltActionGeneration != GBuiltInActionGeneration) {
        ActionKeyTable.Empty();
        BuiltActionGeneration = GBuiltInActionGeneration;
    }
    if (BuiltAxisGeneration != GBuiltInAxisGeneration) {
        AxisKeyTable.Empty();
        BuiltAxisGeneration = GBuiltInAxisGeneration;
    }
    // This player's mappings go in first, then built-ins; AddUnique drops only exact duplicate
    // mappings.
    if (ActionKeyTable.Num() == 0) {
        auto AddAction = [this](const FInputActionKeyMapping& Mapping) {
            FActionKeyDetails& Details = ActionKeyTable.FindOrAdd(Mapping.ActionName);
            Details.Actions.AddUnique(Mapping);
        };
        for (const FInputActionKeyMapping& Mapping : ActionMappings) AddAction(Mapping);
        for (const FInputActionKeyMapping& Mapping : BuiltInActionMappings()) AddAction(Mapping);
    }
    if (AxisKeyTable.Num() == 0) {
        auto AddAxis = [this](const FInputAxisKeyMapping& Mapping) {
            FAxisKeyDetails& Details = AxisKeyTable.FindOrAdd(Mapping.AxisName);
            // Axes deduplicate by key alone, so the first mapping for a key wins: a player's W at
            // scale 1 hides a built-in W at 0.5 on the same axis.
            for (const FInputAxisKeyMapping& Existing : Details.KeyMappings) {
                if (Existing.Key == Mapping.Key) return;
            }
            Details.KeyMappings.Add(Mapping);
        };
        for (const FInputAxisKeyMapping& Mapping : AxisMappings) AddAxis(Mapping);
        for (const FInputAxisKeyMapping& Mapping : BuiltInAxisMappings()) AddAxis(Mapping);
        // Inverted names apply only to axes that have mappings.
        for (const FName& AxisName : InvertedAxis) {
            if (FAxisKeyDetails* Details = AxisKeyTable.Find(AxisName)) Details->bInverted = true;
        }
    }
}

void UPlayerInput::ResetKeyTables(bool bCopyFromSettings) {
    if (bCopyFromSettings) {
        const UInputSettings* Settings = UInputSettings::Get();
        AxisConfig = Settings->AxisConfig;
        AxisMappings = Settings->AxisMappings;
        ActionMappings = Settings->ActionMappings;
    }
    // Emptying with the current size as the argument keeps the storage while forcing a rebuild on
    // next use. InvertedAxis is left untouched.
    ActionKeyTable.Empty(ActionKeyTable.Num());
    AxisKeyTable.Empty(AxisKeyTable.Num());
    AxisPropertiesMap.Empty(AxisPropertiesMap.Num());
}

// Toggles inversion. Before the table exists, the name is removed if listed, every copy, or else
// added. With a table entry, the flag flips and the list follows it. An axis absent from the table
// only has its name added. Example: inverting "LookUp" twice before a build leaves it off the
// list.
void UPlayerInput::InvertAxis(FName AxisName) {
    auto RemoveName = [this, AxisName]() {
        int32 Removed = 0;
        for (int32 Index = InvertedAxis.Num() - 1; Index >= 0; --Index) {
            if (InvertedAxis[Index] == AxisName) {
                InvertedAxis.RemoveAtSwap(Index, 1, false);
                ++Removed;
            }
        }
        return Removed;
    };
    if (AxisKeyTable.Num() == 0) {
        if (RemoveName() == 0) InvertedAxis.Add(AxisName);
    } else if (FAxisKeyDetails* Details = AxisKeyTable.Find(AxisName)) {
        Details->bInverted = !Details->bInverted;
        if (Details->bInverted) {
            InvertedAxis.Add(AxisName);
        } else {
            RemoveName();
        }
    } else {
        InvertedAxis.Add(AxisName);
    }
    // Saves every config property, including InvertedAxis, so the choice persists.
    SaveInputConfig();
}

void UPlayerInput::SaveInputConfig() { SaveConfigProperties(CPF_Config); }

void UPlayerInput::AddBuiltInActionMapping(const FInputActionKeyMapping& Mapping) {
    // The generation rises even for a duplicate, so every player's tables still rebuild.
    BuiltInActionMappings().AddUnique(Mapping);
    ++GBuiltInActionGeneration;
}

void UPlayerInput::AddBuiltInAxisMapping(const FInputAxisKeyMapping& Mapping) {
    TArray<FInputAxisKeyMapping>& List = BuiltInAxisMappings();
    bool bListed = false;
    for (const FInputAxisKeyMapping& Existing : List) {
        // Same axis and key with a different scale is listed again, though the table builder keeps
        // only the first mapping for each key.
        if (Existing.AxisName == Mapping.AxisName && Existing.Key == Mapping.Key && Existing.Scale == Mapping.Scale) bListed = true;
    }
    if (!bListed) List.Add(Mapping);
    ++GBuiltInAxisGeneration;
}

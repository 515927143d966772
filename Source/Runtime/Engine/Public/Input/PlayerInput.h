// UPlayerInput: one per player controller (its outer). It records every raw input event against
// its key in arrival order, and once per frame (RunInputStack) turns them into key state,
// matches them against the named action and axis tables and the bindings of a stack of input
// components, shapes axis values and calls the bound delegates. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Input/InputMappings.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "UObject/Object.h"

class APlayerController;
class UCanvas;
class UInputComponent;
class UPlayerInput;
class UWorld;
struct FInputActionBinding;
struct FInputAxisBinding;
struct FInputBinding;
template <typename TSignature>
struct TInputUnifiedDelegate;
struct FInputKeyBinding;
struct FInputDispatchEntry;

// What one key has received; made (all zero) at its first event and never removed.
struct FInputKeyState {
    // This frame's raw value (taken from PendingRawValue when the events are promoted).
    FVector RawValue = FVector(0.0f, 0.0f, 0.0f);
    // X: this frame's value after axis shaping; Y and Z: as delivered by touch and motion.
    FVector Value = FVector(0.0f, 0.0f, 0.0f);
    // World real time (seconds) of the last press that started a hold.
    float LastTransitionTime = 0.0f;
    uint8 bDown : 1 = 0;
    uint8 bDownLastFrame : 1 = 0;
    uint8 bConsumed : 1 = 0;
    // Per event kind, the event indices of this frame.
    TArray<uint32> FrameEvents[IE_MAX];
    // Per event kind, the event indices recorded since the last promotion.
    TArray<uint32> PendingEvents[IE_MAX];
    FVector PendingRawValue = FVector(0.0f, 0.0f, 0.0f);
    // Wraps at 256 samples.
    uint8 PendingSampleCount = 0;
};

struct FActionKeyDetails {
    // The mappings of this action, without repeats.
    TArray<FInputActionKeyMapping> Actions;
    // The chord currently holding a paired action; the empty key when none.
    FInputChord CapturingChord;
};

struct FAxisKeyDetails {
    // At most one mapping per key: the first listed wins.
    TArray<FInputAxisKeyMapping> KeyMappings;
    uint32 bInverted : 1 = 0;
};

// Turns the player input's touches into the gesture keys once per frame: Gesture_Pinch (the
// distance of touches 0 and 1 over their starting distance) and Gesture_Flick (the direction in
// degrees, Y up, of a short fast one-finger stroke). Lives inside its player input.
struct FTouchGestureRecognizer {
    // Touches: per slot X, Y and Z non-zero while down.
    void Update(const FVector Touches[11], UPlayerInput* PlayerInput, float DeltaTime);
    // Sends the gesture's value as pressed (bStarted), released (bEnded) or repeat, then forgets
    // an ended gesture. A gesture not in progress sends nothing.
    void SendGestureEvent(UPlayerInput* PlayerInput, const FKey& Gesture, bool bStarted, bool bEnded);

    // Gestures in progress and their last value.
    TMap<FKey, float> GestureValues;
    // Where each touch slot came down.
    FVector2D AnchorPoints[11] = {};
    float StartingPinchDistance = 0.0f;
    FVector2D LastSingleTouchPosition{0.0f, 0.0f};
    // Seconds the current one-finger touch has lasted.
    float SingleTouchTime = 0.0f;
    int32 PreviousTouchCount = 0;
};

class UPlayerInput : public UObject {
    DECLARE_OBJECT_CLASS_WITHIN(UPlayerInput, UObject, APlayerController)
public:
    explicit UPlayerInput(const FObjectInitializer& Initializer);
    // Copies the mapping lists from the input settings.
    void OnPropertiesInitialized() override;
    // The outer's world (the owning controller's).
    UWorld* GetWorld() const override;

    // ---- Event entries (from the owning controller) ----
    // True for every event but a press, which answers IsKeyHandledByAction.
    bool InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed, bool bGamepad);
    // Deltas of one frame add up. Always false.
    bool InputAxis(const FKey& Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad);
    // False (nothing recorded) for a handle above 10.
    bool InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation);
    bool InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity, const FVector& Acceleration);

    // ---- Key state (false, 0 or the zero vector for a key that never had an event) ----
    bool IsKeyDown(const FKey& Key) const;
    bool WasKeyJustPressed(const FKey& Key) const;
    bool WasKeyJustReleased(const FKey& Key) const;
    // Seconds held; 0 when up or without a world.
    float GetKeyTimeDown(const FKey& Key) const;
    float GetKeyValue(const FKey& Key) const;
    FVector GetKeyVectorValue(const FKey& Key) const;
    bool IsKeyConsumed(const FKey& Key) const;
    void ConsumeKey(const FKey& Key);
    bool IsShiftDown() const;
    bool IsCtrlDown() const;
    bool IsAltDown() const;
    bool IsCmdDown() const;
    // Some action mapping has this key and all its required modifiers are down.
    bool IsKeyHandledByAction(const FKey& Key) const;
    // The key's events of that kind in this frame; false when it has none.
    bool GetKeyEventIndices(const FKey& Key, EInputEvent Event, TArray<uint32>& OutIndices) const;
    const TMap<FKey, FInputKeyState>& GetKeyStates() const { return KeyStates; }

    // Ends every hold; releases reach the bindings at the next stack run.
    void ReleaseAllKeys();
    // Once per frame before the stack run.
    void Tick(float DeltaTime);
    // Promotes the recorded events, walks the stack from its last (top) entry down, then calls
    // the delegates: non-axis ones in event order, then axis, then vector axis ones. Null
    // entries are skipped.
    void RunInputStack(const TArray<UInputComponent*>& Stack, float DeltaTime, bool bGamePaused);

    // ---- Action and axis tables ----
    void BuildKeyTablesIfEmpty();
    void ResetKeyTables(bool bCopyFromSettings);
    // Flips the axis and remembers it in the configuration (saved at once).
    void InvertAxis(FName AxisName);
    // Process-wide default bindings consulted by every player input after its own lists; each
    // player input rebuilds its table of that kind on its next use.
    static void AddBuiltInActionMapping(const FInputActionKeyMapping& Mapping);
    static void AddBuiltInAxisMapping(const FInputAxisKeyMapping& Mapping);
    const TMap<FName, FActionKeyDetails>& GetActionKeyTable() const { return ActionKeyTable; }
    const TMap<FName, FAxisKeyDetails>& GetAxisKeyTable() const { return AxisKeyTable; }

    // ---- Axis shaping and mouse smoothing ----
    void BuildAxisPropertiesIfEmpty();
    bool FindAxisProperties(const FKey& Key, FInputAxisProperties& OutProperties);
    void StoreAxisProperties(const FKey& Key, const FInputAxisProperties& Properties);
    float ShapeAxisValue(const FKey& Key, float Value, float DeltaTime);
    float SmoothMouseAxis(float Value, float DeltaTime, uint8& SampleCount, int32 Index);
    void ClearSmoothing();
    void SetMouseSensitivity(float Sensitivity);
    // Flips the key's inversion until the axis properties are next rebuilt.
    void InvertAxisKey(const FKey& AxisKey);
    // Does nothing; kept for the script interface.
    void SetBind(FName, const FString&) {}

    // ---- Touch gestures (TouchGestureRecognizer.cpp) ----
    // Records Value as the gesture key's value and Event as its event of the frame. Always true.
    bool InputGesture(const FKey& Gesture, EInputEvent Event, float Value);
    FTouchGestureRecognizer GestureRecognizer;

    // ---- Debug display (PlayerInputShaping.cpp) ----
    // Lines of key states and smoothing from YPos down (YL: the last line's height), then the
    // raw (white) and smoothed (yellow) debug cursors.
    void DrawInputDebug(UCanvas* Canvas, float& YL, float& YPos);
    // Where the debug display's raw or smoothed cursor is (canvas pixels); shared by all players.
    static FVector2D GetDebugCursor(bool bSmoothed);

    // Per touch handle 0..10: X, Y = last location; Z = 1 while down.
    FVector Touches[11];
    float ZeroTime[2] = {0.0f, 0.0f};
    float SmoothedMouse[2] = {0.0f, 0.0f};
    int32 MouseSampleCount = 1;
    // Seconds matching MouseSampleCount.
    float MouseSampleTime = 0.0083f;
    TArray<FKeyBind> DebugExecBindings;
    TArray<FInputAxisConfigEntry> AxisConfig;
    TArray<FInputActionKeyMapping> ActionMappings;
    TArray<FInputAxisKeyMapping> AxisMappings;
    TArray<FName> InvertedAxis;

protected:
    // ---- What the owning player controller answers (nothing, false without one) ----
    // The controller's hooks around the stack run.
    virtual void PreProcessInput(float DeltaTime, bool bGamePaused);
    virtual void PostProcessInput(float DeltaTime, bool bGamePaused);
    // Whether the owning controller's player is a local player.
    virtual bool IsOwnedByLocalPlayer() const;
    // The camera's field of view in degrees; false without a camera manager.
    virtual bool GetCameraFOV(float& OutDegrees) const;
    // The outer when it is a player controller.
    APlayerController* GetOwningController() const;

private:
    FInputKeyState& FindOrAddKeyState(const FKey& Key) { return KeyStates.FindOrAdd(Key); }
    uint32 NextEventIndex() { return ++EventCounter; }
    float WorldRealTime() const;
    void ProcessFrameEvents(float DeltaTime);
    void CollectActionChords(FInputActionBinding& Binding, bool bGamePaused, TArray<FInputDispatchEntry>& FoundChords,
                             TArray<FKey>& KeysToConsume);
    void CollectKeyBindingChord(FInputKeyBinding& Binding, bool bGamePaused, TArray<FInputDispatchEntry>& FoundChords,
                                TArray<FKey>& KeysToConsume);
    // Matches one chord of a binding and appends its entries (one per event of this frame).
    void CollectChord(const FInputChord& Chord, EInputEvent KeyEvent, const FInputBinding& Flags,
                      const TInputUnifiedDelegate<void()>& Delegate, FInputActionBinding* SourceAction, bool bGamePaused,
                      TArray<FInputDispatchEntry>& FoundChords, TArray<FKey>& KeysToConsume);
    float ComputeAxisBindingValue(FInputAxisBinding& Binding, bool bGamePaused, TArray<FKey>& KeysToConsume);
    void SaveInputConfig();

    TMap<FKey, FInputAxisProperties> AxisPropertiesMap;
    TMap<FName, FActionKeyDetails> ActionKeyTable;
    TMap<FName, FAxisKeyDetails> AxisKeyTable;
    TMap<FKey, FInputKeyState> KeyStates;
    // Orders the events of one frame; back to 0 after each promotion.
    uint32 EventCounter = 0;
    float LastTimeDilation = 0.0f;
    // The built-in list generations the tables were built under.
    uint32 BuiltActionGeneration = 0;
    uint32 BuiltAxisGeneration = 0;
};

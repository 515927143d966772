/*
 * Applies each axis key's configured dead zone, response exponent, sensitivity and inversion to
 * its raw value, then gives mouse axes optional field-of-view scaling and frame-rate smoothing.
 * Per-key properties come from AxisConfig and are copied into AxisPropertiesMap on first lookup;
 * StoreAxisProperties empties the map, so the next lookup rebuilds it. Smoothing state sits in
 * ZeroTime and SmoothedMouse, index 0 for X and 1 for Y, and is cleared when time dilation changes
 * or a frame runs long. Mouse motion also moves two process-wide debug cursors, raw and smoothed,
 * which DrawInputDebug recentres or clamps and then draws.
 */
#include "Input/PlayerInput.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/CanvasObject.h"
#include "Input/InputSettings.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <cmath>

namespace {

// The debug display's two cursors, shared by every player input for the whole process.
FVector2D GRawDebugCursor(0.0f, 0.0f);
FVector2D GSmoothedDebugCursor(0.0f, 0.0f);

// Seconds per frame at and above which mouse smoothing starts over.
constexpr float SmoothingResetDeltaTime = 0.25f;
// Pixels the debug cursors move per unit of mouse motion.
constexpr float DebugCursorPixelsPerUnit = 8.0f;
// How far (pixels) the debug cursors may wander from the canvas centre.
constexpr float DebugCursorRange = 700.0f;
// Seconds of a still mouse after which the debug cursors go back to the centre.
constexpr float DebugCursorRecenterSeconds = 2.0f;

// Engine fonts are not canvas fonts yet; the canvas measures and draws text without one.
const ICanvasFont* InputDebugFont() { return nullptr; }

// Each coordinate is clamped on its own, so the cursor stays inside a square 1400 pixels wide
// around the centre; with centre X 960, an X of 2000 becomes 1660.
void ClampToCentre(FVector2D& Cursor, const FVector2D& Centre) {
    Cursor.X = FMath::Clamp(Cursor.X, Centre.X - DebugCursorRange, Centre.X + DebugCursorRange);
    Cursor.Y = FMath::Clamp(Cursor.Y, Centre.Y - DebugCursorRange, Centre.Y + DebugCursorRange);
}

} // namespace

// ---- Axis shaping and mouse smoothing ----

void UPlayerInput::BuildAxisPropertiesIfEmpty() {
    // An empty map counts as not yet built, so a config with no valid key names is scanned again
    // on every call.
    if (AxisPropertiesMap.Num() != 0) return;
    for (const FInputAxisConfigEntry& Entry : AxisConfig) {
        const FKey Key(Entry.AxisKeyName);
        if (Key.IsValid()) AxisPropertiesMap.Add(Key, Entry.AxisProperties);
    }
}

// The caller gets a copy, so a change only takes effect once it is passed back through
// StoreAxisProperties.
bool UPlayerInput::FindAxisProperties(const FKey& Key, FInputAxisProperties& OutProperties) {
    BuildAxisPropertiesIfEmpty();
    const FInputAxisProperties* Found = AxisPropertiesMap.Find(Key);
    if (Found == nullptr) return false;
    OutProperties = *Found;
    return true;
}

void UPlayerInput::StoreAxisProperties(const FKey& Key, const FInputAxisProperties& Properties) {
    for (FInputAxisConfigEntry& Entry : AxisConfig) {
        if (Entry.AxisKeyName == Key.KeyName) Entry.AxisProperties = Properties;
    }
    // The map is emptied rather than patched; the next lookup rebuilds it from the entries just
    // written.
    AxisPropertiesMap.Empty(AxisPropertiesMap.Num());
}

float UPlayerInput::ShapeAxisValue(const FKey& Key, float Value, float DeltaTime) {
    BuildAxisPropertiesIfEmpty();
    if (const FInputAxisProperties* Properties = AxisPropertiesMap.Find(Key)) {
        const float DeadZone = Properties->DeadZone;
        // Values inside the dead zone become 0 and the rest is stretched so that 1 still maps to
        // 1; with DeadZone 0.2, 0.6 gives 0.4 / 0.8 = 0.5 and -0.1 gives 0.
        if (DeadZone > 0.0f) {
            Value = Value > 0.0f ? FMath::Max(Value - DeadZone, 0.0f) / (1.0f - DeadZone)
                                 : -(FMath::Max(-Value - DeadZone, 0.0f) / (1.0f - DeadZone));
        }
        // The curve acts on the magnitude and keeps the sign, so -0.5 with Exponent 2 becomes
        // -0.25.
        if (Properties->Exponent != 1.0f) {
            const float Sign = Value > 0.0f ? 1.0f : Value < 0.0f ? -1.0f : 0.0f;
            Value = Sign * std::pow(std::fabs(Value), Properties->Exponent);
        }
        Value *= Properties->Sensitivity;
        if (Properties->bInvert) Value = -Value;
    }
    // Mouse handling runs even for a key that has no axis properties.
    const bool bMouseX = Key == EKeys::MouseX;
    if (bMouseX || Key == EKeys::MouseY) {
        const UInputSettings* Settings = UInputSettings::Get();
        float FOVDegrees = 0.0f;
        // Scaling happens only when a camera FOV is available, multiplying by FOV degrees times
        // FOVScale.
        if (Settings->bEnableFOVScaling && GetCameraFOV(FOVDegrees)) Value *= FOVDegrees * Settings->FOVScale;
        if (bMouseX) {
            GRawDebugCursor.X += DebugCursorPixelsPerUnit * Value;
        } else {
            // Y is subtracted, so positive MouseY moves the cursor towards smaller canvas Y.
            GRawDebugCursor.Y -= DebugCursorPixelsPerUnit * Value;
        }
        if (Settings->bEnableMouseSmoothing) {
            // Smoothing needs an existing key state, whose PendingSampleCount is passed by
            // reference and set back to 0 by SmoothMouseAxis.
            if (FInputKeyState* State = KeyStates.Find(Key)) {
                Value = SmoothMouseAxis(Value, DeltaTime, State->PendingSampleCount, bMouseX ? 0 : 1);
            }
        }
        if (bMouseX) {
            GSmoothedDebugCursor.X += DebugCursorPixelsPerUnit * Value;
        } else {
            GSmoothedDebugCursor.Y -= DebugCursorPixelsPerUnit * Value;
        }
    }
    return Value;
}

// Turns the motion reported this frame into a steady per-sample rate. SampleTime is the length of
// one sample. A moving mouse stores Value divided by the sample count as the rate. A still mouse
// keeps emitting that rate, scaled by DeltaTime / SampleTime, until a whole sample time has passed
// with no motion. With SampleTime 0.008, a still frame of 0.004 after a rate of 1 returns 0.5.
float UPlayerInput::SmoothMouseAxis(float Value, float DeltaTime, uint8& SampleCount, int32 Index) {
    if (UWorld* World = GetWorld()) {
        if (const AWorldSettings* WorldSettings = World->GetWorldSettings()) {
            // The three dilations multiply into one factor; any change to it means past sample
            // timing no longer applies, so smoothing restarts.
            const float Dilation = WorldSettings->MatineeTimeDilation * WorldSettings->TimeDilation * WorldSettings->DemoPlayTimeDilation;
            if (Dilation != LastTimeDilation) {
                LastTimeDilation = Dilation;
                ClearSmoothing();
            }
        }
    }
    // A frame of 0.25 s or more clears smoothing and returns Value unchanged.
    if (DeltaTime >= SmoothingResetDeltaTime) {
        ClearSmoothing();
    } else {
        const float SampleTime = MouseSampleTime / float(MouseSampleCount);
        if (Value != 0.0f) {
            ZeroTime[Index] = 0.0f;
            if (SmoothedMouse[Index] != 0.0f) {
                // If the frame could hold more samples than were counted, the count is estimated
                // from time instead: DeltaTime 0.02 with SampleTime 0.008 and one counted sample
                // gives 0.02 ≥ 0.016, so the count becomes 2.
                if (DeltaTime >= float(SampleCount + 1) * SampleTime) {
                    SampleCount = uint8(int32(DeltaTime / SampleTime));
                } else if (SampleCount != 0) {
                    // Otherwise the value is scaled to this frame's share of the counted samples:
                    // 1 sample, DeltaTime 0.004 and SampleTime 0.008 turn 2 into 1.
                    Value = Value * DeltaTime / (float(SampleCount) * SampleTime);
                }
            }
            // A count that wrapped to 0 after 256 samples in one frame counts as one sample, so
            // the smoothed rate stays finite.
            SmoothedMouse[Index] = Value / float(SampleCount != 0 ? SampleCount : 1);
        } else {
            ZeroTime[Index] += DeltaTime;
            if (ZeroTime[Index] >= SampleTime) {
                SmoothedMouse[Index] = 0.0f;
            } else {
                Value = DeltaTime * SmoothedMouse[Index] / SampleTime;
            }
        }
    }
    // Every path, including a reset, zeroes the count so the next frame counts its samples afresh.
    SampleCount = 0;
    return Value;
}

void UPlayerInput::ClearSmoothing() {
    ZeroTime[0] = ZeroTime[1] = 0.0f;
    SmoothedMouse[0] = SmoothedMouse[1] = 0.0f;
    // Sample count and time are restored from the class default object, dropping any runtime
    // changes to them.
    const UPlayerInput* Defaults = GetClass()->GetDefaultObject<UPlayerInput>();
    MouseSampleCount = Defaults->MouseSampleCount;
    MouseSampleTime = Defaults->MouseSampleTime;
}

void UPlayerInput::SetMouseSensitivity(float Sensitivity) {
    // Only mouse axes that already have properties are changed; each store empties the map, so the
    // second lookup rebuilds it.
    for (const FKey* Key : {&EKeys::MouseX, &EKeys::MouseY}) {
        FInputAxisProperties Properties;
        if (FindAxisProperties(*Key, Properties)) {
            Properties.Sensitivity = Sensitivity;
            StoreAxisProperties(*Key, Properties);
        }
    }
}

void UPlayerInput::InvertAxisKey(const FKey& AxisKey) {
    BuildAxisPropertiesIfEmpty();
    // The flag is toggled in the built map in place before the config is saved.
    if (FInputAxisProperties* Properties = AxisPropertiesMap.Find(AxisKey)) {
        Properties->bInvert = !Properties->bInvert;
        SaveInputConfig();
    }
}

// Writes one line per key state at x = 4, advancing YPos by each line's height and leaving YL at
// the last height. Keys that are down or have a non-zero value are drawn green; the others are
// drawn grey. Only keys that are not float axes show time since their last transition.
void UPlayerInput::DrawInputDebug(UCanvas* Canvas, float& YL, float& YPos) {
    if (!Canvas) return;
    auto Line = [&](const FString& Text) {
        YL = Canvas->DrawText(InputDebugFont(), Text, 4.0f, YPos);
        YPos += YL;
    };
    Canvas->SetDrawColor(255, 0, 0);
    Line(FString::Printf(u"INPUT %s", *GetFName().ToString()));
    const float Now = WorldRealTime();
    for (const auto& Pair : KeyStates) {
        const FKey& Key = Pair.Key;
        const FInputKeyState& State = Pair.Value;
        FString Text = FString::Printf(u" %s: %.2f (raw %.2f)", *Key.GetDisplayName().ToString(), State.Value.X, State.RawValue.X);
        if (State.bDown || State.Value.X != 0.0f) {
            if (!Key.IsFloatAxis()) Text += FString::Printf(u" time: %.2f", Now - State.LastTransitionTime);
            Canvas->SetDrawColor(180, 255, 180);
        } else {
            Canvas->SetDrawColor(180, 180, 180);
        }
        Line(Text);
    }
    Canvas->SetDrawColor(255, 255, 255);
    // Samples per second; one sample per 0.008 s reads 125.00.
    Line(FString::Printf(u"MouseSampleRate: %.2f", float(MouseSampleCount) / MouseSampleTime));
    Line(FString::Printf(u"MouseX ZeroTime: %.2f, Smoothed: %.2f", ZeroTime[0], SmoothedMouse[0]));
    Line(FString::Printf(u"MouseY ZeroTime: %.2f, Smoothed: %.2f", ZeroTime[1], SmoothedMouse[1]));

    const FVector2D Centre(float(Canvas->SizeX) * 0.5f, float(Canvas->SizeY) * 0.5f);
    // ZeroTime advances only while smoothing runs, so recentring also requires smoothing to be on
    // and both axes to have been still for over 2 s.
    const bool bMouseStill = ZeroTime[0] > DebugCursorRecenterSeconds && ZeroTime[1] > DebugCursorRecenterSeconds;
    if (bMouseStill && UInputSettings::Get()->bEnableMouseSmoothing) {
        GRawDebugCursor = Centre;
        GSmoothedDebugCursor = Centre;
    } else {
        ClampToCentre(GRawDebugCursor, Centre);
        ClampToCentre(GSmoothedDebugCursor, Centre);
    }
    // The larger yellow smoothed tile is drawn first, so the smaller white raw tile sits on top of
    // it.
    FCanvasTileItem Smoothed(GSmoothedDebugCursor, FVector2D(8.0f, 8.0f), FLinearColor(1.0f, 1.0f, 0.0f, 1.0f));
    Canvas->DrawItem(Smoothed);
    FCanvasTileItem Raw(GRawDebugCursor, FVector2D(5.0f, 5.0f), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
    Canvas->DrawItem(Raw);
}

FVector2D UPlayerInput::GetDebugCursor(bool bSmoothed) { return bSmoothed ? GSmoothedDebugCursor : GRawDebugCursor; }

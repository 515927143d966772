/*
 * Implements the console variable kinds behind FConsoleManager. Each Set checks CanSetBy, parses
 * the text into the stored value and brings the render copy or referenced variable up to date
 * through UpdateRenderCopy. FinishSet then records the set-by level and fires the change callback.
 * Value variables keep a game copy and a render copy. Reference variables write a registrant's own
 * int or float. The bit kind edits two registrant byte masks. The integer overload of
 * IConsoleVariable::Set formats its number and reuses the text path, so every kind parses text the
 * same way.
 */
#include "HAL/ConsoleObjects.h"

#include "Misc/CString.h"

namespace {
// These overloads pick the propagation call that matches the value's type.
inline void PropagateToRenderThread(IConsoleRenderPropagation& Propagation, int32* Dest, int32 NewValue) {
    Propagation.SetInt(Dest, NewValue);
}
inline void PropagateToRenderThread(IConsoleRenderPropagation& Propagation, float* Dest, float NewValue) {
    Propagation.SetFloat(Dest, NewValue);
}
inline void PropagateToRenderThread(IConsoleRenderPropagation& Propagation, FString* Dest, const FString& NewValue) {
    Propagation.SetString(Dest, NewValue);
}

// Brings the render copy (or a registrant's variable in that role) up to date after the game
// copy changed. Only the game thread may write it: a set from another thread reaches the game
// copy alone and the render copy follows at the next set made on the game thread.
template <typename T>
void UpdateRenderCopy(uint32 Flags, T* RenderCopy, const T& NewValue) {
    // Off the game thread, only the changed mark below is raised.
    if (IsOnGameThread()) {
        // With no CF_RenderThreadCopy flag, or no propagation registered, the value is written
        // directly instead.
        IConsoleRenderPropagation* const Propagation =
            (Flags & CF_RenderThreadCopy) ? ConsoleDetail::GetRenderPropagation() : nullptr;
        if (Propagation) {
            PropagateToRenderThread(*Propagation, RenderCopy, NewValue);
        } else {
            *RenderCopy = NewValue;
        }
    }
    // The mark is raised from any thread, so sinks still run at the next CallVariableSinks call.
    ConsoleDetail::MarkVariablesChanged();
}
} // namespace

int32 ConsoleDetail::TruncToInt32(float Value) {
    // 2^31 is exactly representable; every float below it and above -2^31 - 1 converts.
    if (Value != Value) return 0;
    if (Value >= 2147483648.0f) return 2147483647;
    if (Value <= -2147483648.0f) return -2147483647 - 1;
    return int32(Value);
}

const TCHAR* GetSetByName(uint32 FlagsWord) {
    static const TCHAR* const Names[] = {
        TEXT("Constructor"),       TEXT("Scalability"),         TEXT("GameSetting"), TEXT("ProjectSetting"),
        TEXT("DeviceProfile"),     TEXT("SystemSettingsIni"),   TEXT("ConsoleVariablesIni"),
        TEXT("Commandline"),       TEXT("Code"),                TEXT("Console"),
    };
    // The set-by level sits above bit 24. For example, a masked value of 9 << 24 gives "Console",
    // and a level past the ten names gives <UNKNOWN>.
    const uint32 Level = (FlagsWord & EConsoleSetBy::Mask) >> 24;
    return Level < FW_ARRAY_COUNT(Names) ? Names[Level] : TEXT("<UNKNOWN>");
}

void FConsoleVariableBase::FinishSet(uint32 SetBy) {
    // Only the set-by bits are replaced; all other flag bits are kept.
    Flags = (Flags & ~EConsoleSetBy::Mask) | SetBy;
    OnChangedCallback.ExecuteIfBound(this);
}

FConsoleVariableInt::FConsoleVariableInt(int32 DefaultValue, const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags), Data{DefaultValue, DefaultValue} {}

void FConsoleVariableInt::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    Data.GameValue = FCString::Atoi(Value);
    UpdateRenderCopy(Flags, &Data.RenderValue, Data.GameValue);
    FinishSet(SetBy);
}

FString FConsoleVariableInt::GetString() const { return FString::Printf(TEXT("%d"), GetInt()); }

FConsoleVariableFloat::FConsoleVariableFloat(float DefaultValue, const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags), Data{DefaultValue, DefaultValue} {}

void FConsoleVariableFloat::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    Data.GameValue = FCString::Atof(Value);
    UpdateRenderCopy(Flags, &Data.RenderValue, Data.GameValue);
    FinishSet(SetBy);
}

FString FConsoleVariableFloat::GetString() const { return FString::Printf(TEXT("%g"), GetFloat()); }

FConsoleVariableString::FConsoleVariableString(const FString& DefaultValue, const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags), Data{DefaultValue, DefaultValue} {}

void FConsoleVariableString::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    Data.GameValue = Value;
    UpdateRenderCopy(Flags, &Data.RenderValue, Data.GameValue);
    FinishSet(SetBy);
}

// The stored text is parsed again on each call.
int32 FConsoleVariableString::GetInt() const { return FCString::Atoi(*Data.GetValueOnAnyThread()); }
float FConsoleVariableString::GetFloat() const { return FCString::Atof(*Data.GetValueOnAnyThread()); }

FConsoleVariableIntRef::FConsoleVariableIntRef(int32* InRefValue, const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags), RefValue(InRefValue), StoredValue(*InRefValue) {}

void FConsoleVariableIntRef::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    StoredValue = FCString::Atoi(Value);
    UpdateRenderCopy(Flags, RefValue, StoredValue);
    FinishSet(SetBy);
}

// Reports StoredValue, so a set made off the game thread shows here even before the referenced int
// is written.
FString FConsoleVariableIntRef::GetString() const { return FString::Printf(TEXT("%d"), StoredValue); }

FConsoleVariableFloatRef::FConsoleVariableFloatRef(float* InRefValue, const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags), RefValue(InRefValue), StoredValue(*InRefValue) {}

void FConsoleVariableFloatRef::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    StoredValue = FCString::Atof(Value);
    UpdateRenderCopy(Flags, RefValue, StoredValue);
    FinishSet(SetBy);
}

// Reads the referenced float itself, so a set made off the game thread does not show until that
// float is written.
FString FConsoleVariableFloatRef::GetString() const { return FString::FromFloat(*RefValue); }

FConsoleVariableBitRef::FConsoleVariableBitRef(uint8* InForce0MaskPtr, uint8* InForce1MaskPtr, uint32 InBitNumber,
                                               const TCHAR* InHelp, uint32 InFlags)
    : FConsoleVariableBase(InHelp, InFlags),
      Force0MaskPtr(InForce0MaskPtr),
      Force1MaskPtr(InForce1MaskPtr),
      BitNumber(InBitNumber) {}

void FConsoleVariableBitRef::Set(const TCHAR* Value, uint32 SetBy) {
    if (!CanSetBy(SetBy)) return;
    const int32 NewValue = FCString::Atoi(Value);
    const uint32 Index = BitNumber / 8;
    const uint8 Mask = uint8(1u << (BitNumber % 8));
    // For example, bit 10 uses byte 1 with mask 0x04. A value of 0 sets that bit in the force-0
    // mask and clears it in the force-1 mask, 1 does the reverse, and any other value clears both.
    Force0MaskPtr[Index] = uint8(NewValue == 0 ? (Force0MaskPtr[Index] | Mask) : (Force0MaskPtr[Index] & ~Mask));
    Force1MaskPtr[Index] = uint8(NewValue == 1 ? (Force1MaskPtr[Index] | Mask) : (Force1MaskPtr[Index] & ~Mask));
    // The byte arrays are the registrant's live state; there is no copy for sinks to pick up,
    // so this kind leaves the variables-changed mark alone.
    FinishSet(SetBy);
}

int32 FConsoleVariableBitRef::GetInt() const {
    const uint32 Index = BitNumber / 8;
    const uint8 Mask = uint8(1u << (BitNumber % 8));
    // Force-1 is checked first. When neither mask has the bit, the result is 2.
    if (Force1MaskPtr[Index] & Mask) return 1;
    if (Force0MaskPtr[Index] & Mask) return 0;
    return 2;
}

FString FConsoleVariableBitRef::GetString() const { return FString::Printf(TEXT("%d"), GetInt()); }

void IConsoleVariable::Set(int32 Value, uint32 SetBy) {
    TCHAR Text[32];
    // The number is formatted as decimal text and sent through the text Set, so it follows the
    // same checks and callbacks.
    FCString::Sprintf(Text, TEXT("%d"), Value);
    Set(Text, SetBy);
}

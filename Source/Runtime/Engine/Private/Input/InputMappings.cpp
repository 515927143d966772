/*
 * Registers reflection data for the engine's input mapping structs and supplies the reflected
 * EInputEvent enum, which is looked up by name among the engine enums. The structs covered are
 * action and axis key mappings, axis properties, axis config entries and key binds. It also
 * compares two input chords to tell whether one chord's modifiers contain the other's.
 */
#include "Input/InputMappings.h"

#include "Registrations/EngineEnums.h"
#include "UObject/NativeClass.h"

UEnum* TNativeEnumOf<EInputEvent>::Get() { return FindEngineEnum(TEXT("EInputEvent")); }

IMPLEMENT_SCRIPT_STRUCT(FInputActionKeyMapping, u"/Script/Engine", 0) {
    Builder.Property(u"ActionName", &FInputActionKeyMapping::ActionName);
    Builder.Property(u"Key", &FInputActionKeyMapping::Key);
    Builder.Property(u"bShift", FW_BIT_FIELD(FInputActionKeyMapping, bShift));
    Builder.Property(u"bCtrl", FW_BIT_FIELD(FInputActionKeyMapping, bCtrl));
    Builder.Property(u"bAlt", FW_BIT_FIELD(FInputActionKeyMapping, bAlt));
    Builder.Property(u"bCmd", FW_BIT_FIELD(FInputActionKeyMapping, bCmd));
}

IMPLEMENT_SCRIPT_STRUCT(FInputAxisKeyMapping, u"/Script/Engine", 0) {
    Builder.Property(u"AxisName", &FInputAxisKeyMapping::AxisName);
    Builder.Property(u"Key", &FInputAxisKeyMapping::Key);
    Builder.Property(u"Scale", &FInputAxisKeyMapping::Scale);
}

IMPLEMENT_SCRIPT_STRUCT(FInputAxisProperties, u"/Script/Engine", 0) {
    Builder.Property(u"DeadZone", &FInputAxisProperties::DeadZone);
    Builder.Property(u"Sensitivity", &FInputAxisProperties::Sensitivity);
    Builder.Property(u"Exponent", &FInputAxisProperties::Exponent);
    Builder.Property(u"bInvert", FW_BIT_FIELD(FInputAxisProperties, bInvert));
}

IMPLEMENT_SCRIPT_STRUCT(FInputAxisConfigEntry, u"/Script/Engine", 0) {
    Builder.Property(u"AxisKeyName", &FInputAxisConfigEntry::AxisKeyName);
    Builder.Property(u"AxisProperties", &FInputAxisConfigEntry::AxisProperties);
}

IMPLEMENT_SCRIPT_STRUCT(FKeyBind, u"/Script/Engine", 0) {
    Builder.Property(u"Key", &FKeyBind::Key);
    Builder.Property(u"Command", &FKeyBind::Command);
    Builder.Property(u"Control", FW_BIT_FIELD(FKeyBind, Control));
    Builder.Property(u"Shift", FW_BIT_FIELD(FKeyBind, Shift));
    Builder.Property(u"Alt", FW_BIT_FIELD(FKeyBind, Alt));
    Builder.Property(u"Cmd", FW_BIT_FIELD(FKeyBind, Cmd));
    Builder.Property(u"bIgnoreCtrl", FW_BIT_FIELD(FKeyBind, bIgnoreCtrl));
    Builder.Property(u"bIgnoreShift", FW_BIT_FIELD(FKeyBind, bIgnoreShift));
    Builder.Property(u"bIgnoreAlt", FW_BIT_FIELD(FKeyBind, bIgnoreAlt));
    Builder.Property(u"bIgnoreCmd", FW_BIT_FIELD(FKeyBind, bIgnoreCmd));
}

// Chords on different keys are unrelated. The modifiers are packed into four bits: shift 1, ctrl
// 2, alt 4, cmd 8. Masks means this chord holds all of Other's modifiers, and Masked means the
// reverse. For example, Shift+Ctrl (3) against Shift (1) gives 3 & 1 == 1, so the result is Masks,
// and swapping the two gives Masked. Shift against Ctrl gives 0, which matches neither, so the
// result is None. A chord with no modifiers is always masked by a richer chord on the same key.
FInputChord::ERelationship FInputChord::GetRelationship(const FInputChord& Other) const {
    if (Key != Other.Key) return ERelationship::None;
    const uint32 Mine = bShift | (bCtrl << 1) | (bAlt << 2) | (bCmd << 3);
    const uint32 Theirs = Other.bShift | (Other.bCtrl << 1) | (Other.bAlt << 2) | (Other.bCmd << 3);
    if (Mine == Theirs) return ERelationship::Same;
    if ((Mine & Theirs) == Theirs) return ERelationship::Masks;
    if ((Mine & Theirs) == Mine) return ERelationship::Masked;
    return ERelationship::None;
}

// The records that name which keys drive which named actions and axes, and how an axis key's
// raw value is shaped: shared by the input settings, the player input and the input component.
// Plain values; game thread.
#pragma once

#include "CoreTypes.h"
#include "Input/Keys.h"
#include "UObject/NameTypes.h"

// Kinds of key event (one byte); arrays of per-kind lists are indexed by these numbers.
enum EInputEvent : uint8 {
    IE_Pressed = 0,
    IE_Released = 1,
    IE_Repeat = 2,
    IE_DoubleClick = 3,
    IE_Axis = 4,
    IE_MAX = 5,
};
DECLARE_SCRIPT_ENUM(EInputEvent)

// A key with the modifiers that must be held with it.
struct FInputChord {
    FInputChord() = default;
    FInputChord(const FKey& InKey, bool bInShift = false, bool bInCtrl = false, bool bInAlt = false, bool bInCmd = false)
        : Key(InKey), bShift(bInShift), bCtrl(bInCtrl), bAlt(bInAlt), bCmd(bInCmd) {}

    enum class ERelationship : uint8 { None, Same, Masks, Masked };
    // How this chord stands to Other: none for another key; same for equal modifiers; masks
    // when its modifiers are a proper superset of Other's; masked for a proper subset.
    ERelationship GetRelationship(const FInputChord& Other) const;

    bool operator==(const FInputChord& Other) const {
        return Key == Other.Key && bShift == Other.bShift && bCtrl == Other.bCtrl && bAlt == Other.bAlt && bCmd == Other.bCmd;
    }
    bool operator!=(const FInputChord& Other) const { return !(*this == Other); }

    FKey Key;
    uint32 bShift : 1 = 0;
    uint32 bCtrl : 1 = 0;
    uint32 bAlt : 1 = 0;
    uint32 bCmd : 1 = 0;
};

struct FInputActionKeyMapping {
    FInputActionKeyMapping() = default;
    FInputActionKeyMapping(FName InActionName, const FKey& InKey, bool bInShift = false, bool bInCtrl = false,
                           bool bInAlt = false, bool bInCmd = false)
        : ActionName(InActionName), Key(InKey), bShift(bInShift), bCtrl(bInCtrl), bAlt(bInAlt), bCmd(bInCmd) {}

    bool operator==(const FInputActionKeyMapping& Other) const {
        return ActionName == Other.ActionName && Key == Other.Key && bShift == Other.bShift && bCtrl == Other.bCtrl &&
               bAlt == Other.bAlt && bCmd == Other.bCmd;
    }

    FName ActionName;
    FKey Key;
    // Modifiers that must be held for the mapping to apply.
    uint32 bShift : 1 = 0;
    uint32 bCtrl : 1 = 0;
    uint32 bAlt : 1 = 0;
    uint32 bCmd : 1 = 0;
};
DECLARE_SCRIPT_STRUCT(FInputActionKeyMapping)

struct FInputAxisKeyMapping {
    FInputAxisKeyMapping() = default;
    FInputAxisKeyMapping(FName InAxisName, const FKey& InKey, float InScale = 1.0f)
        : AxisName(InAxisName), Key(InKey), Scale(InScale) {}

    FName AxisName;
    FKey Key;
    // Factor applied to the key's value.
    float Scale = 1.0f;
};
DECLARE_SCRIPT_STRUCT(FInputAxisKeyMapping)

struct FInputAxisProperties {
    float DeadZone = 0.2f;
    float Sensitivity = 1.0f;
    float Exponent = 1.0f;
    uint32 bInvert : 1 = 0;
};
DECLARE_SCRIPT_STRUCT(FInputAxisProperties)

struct FInputAxisConfigEntry {
    FName AxisKeyName;
    FInputAxisProperties AxisProperties;
};
DECLARE_SCRIPT_STRUCT(FInputAxisConfigEntry)

// A debug command bound to a key with modifier requirements; stored in the configuration only.
struct FKeyBind {
    FKey Key;
    FString Command;
    uint32 Control : 1 = 0;
    uint32 Shift : 1 = 0;
    uint32 Alt : 1 = 0;
    uint32 Cmd : 1 = 0;
    uint32 bIgnoreCtrl : 1 = 0;
    uint32 bIgnoreShift : 1 = 0;
    uint32 bIgnoreAlt : 1 = 0;
    uint32 bIgnoreCmd : 1 = 0;
};
DECLARE_SCRIPT_STRUCT(FKeyBind)

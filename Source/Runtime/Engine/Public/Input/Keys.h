// The engine's vocabulary of input keys. A key (FKey) is identified by its name alone; what is
// known about it (display name, menu category, gamepad / mouse / modifier / axis kind) lives in
// one process-wide key information table that EKeys::BuildKeyTable fills once. Game thread only:
// the shared references and the tables take no lock.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/NativeStructOps.h"

class FArchive;
class FOutputDevice;
class UObject;
struct FKeyInfo;
struct FPropertyTag;

struct FKey {
    FKey() = default;
    FKey(FName InName) : KeyName(InName) {}
    FKey(const TCHAR* InName) : KeyName(FName(InName)) {}

    // False for the empty name and for a name the key table does not hold (yet: an unresolved
    // key is looked up again on every query, so it turns valid once the table is built).
    bool IsValid() const;
    bool IsModifierKey() const;
    bool IsGamepadKey() const;
    bool IsMouseButton() const;
    bool IsBindable() const;
    bool IsFloatAxis() const;
    bool IsVectorAxis() const;
    // The table's display text (a bound label getter is asked on every call); without an
    // entry, the name as culture-invariant text.
    FText GetDisplayName() const;
    FString ToString() const { return KeyName.ToString(); }
    FName GetFName() const { return KeyName; }

    bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
    bool operator!=(const FKey& Other) const { return KeyName != Other.KeyName; }
    friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

    // Text and stored forms (native struct operations).
    bool ExportTextItem(FString& ValueStr, const FKey& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;
    // Reads one token (quoted or an identifier run); an unclosed quote fails and changes nothing.
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);
    // Keys stored as a byte of the old "EKeys" enumeration or as a plain name; true only when the
    // enumeration's "EKeys::" prefix was stripped.
    bool SerializeFromMismatchedTag(const FPropertyTag& Tag, FArchive& Ar);

    FName KeyName;

private:
    friend struct EKeys;
    void ResolveInfo() const;
    mutable TSharedPtr<FKeyInfo> Info;
};
DECLARE_SCRIPT_STRUCT(FKey)

template <>
struct TStructOpsTypeTraits<FKey> : TStructOpsTypeTraitsBase {
    enum { WithExportTextItem = true, WithImportTextItem = true, WithSerializeFromMismatchedTag = true };
};

// The bits an FKeyInfo is built from (one byte).
namespace EKeyInfoFlags {
enum Type : uint8 {
    NoFlags = 0,
    Gamepad = 0x01,
    MouseButton = 0x02,
    Modifier = 0x04,
    NotBindable = 0x08,
    FloatAxis = 0x10,
    VectorAxis = 0x20,
};
}

enum class EKeyAxisKind : uint8 { None = 0, Float = 1, Vector = 2 };

// Which console's words the gamepad face and shoulder keys are labelled with.
enum class EConsoleForGamepadLabels : uint8 { None = 0, XBoxOne = 1, PS4 = 2 };
DECLARE_SCRIPT_ENUM(EConsoleForGamepadLabels)

namespace ETouchIndex {
enum Type : uint8 { Touch1, Touch2, Touch3, Touch4, Touch5, Touch6, Touch7, Touch8, Touch9, Touch10 };
}
DECLARE_SCRIPT_ENUM(ETouchIndex::Type)

namespace ETouchType {
enum Type : uint8 { Began, Moved, Stationary, Ended, NumTypes };
}
DECLARE_SCRIPT_ENUM(ETouchType::Type)

// A display name: a fixed text, or a getter asked with the key each time it is read.
struct FKeyDisplayText {
    FKeyDisplayText() = default;
    FKeyDisplayText(FText InText) : Text(std::move(InText)) {}
    FKeyDisplayText(FText (*InGetter)(const FKey&), const FKey& InPayload) : Getter(InGetter), Payload(InPayload) {}
    FText Get() const { return Getter != nullptr ? Getter(Payload) : Text; }

    FText Text;
    FText (*Getter)(const FKey&) = nullptr;
    FKey Payload;
};

struct FKeyInfo {
    // An empty Category is chosen from the flags: gamepad, else mouse, else keyboard.
    FKeyInfo(const FKey& InKey, FKeyDisplayText InDisplayName, uint8 Flags = EKeyInfoFlags::NoFlags,
             FName InCategory = FName());

    FKey Key;
    FKeyDisplayText DisplayName;
    FName Category;
    uint32 bModifier : 1;
    uint32 bGamepad : 1;
    uint32 bMouseButton : 1;
    uint32 bBindable : 1;
    EKeyAxisKind AxisKind = EKeyAxisKind::None;
};

struct FKeyCategoryInfo {
    FText DisplayName;
    FName PaletteIcon;
};

// Every key of the fixed list, in registration order; EKeys has one static FKey per name.
#define FW_INPUT_KEYS(Each)                                                                                     \
    Each(MouseX) Each(MouseY) Each(MouseScrollUp) Each(MouseScrollDown) Each(LeftMouseButton)                   \
    Each(RightMouseButton) Each(MiddleMouseButton) Each(ThumbMouseButton) Each(ThumbMouseButton2) Each(Tab)     \
    Each(Enter) Each(Pause) Each(CapsLock) Each(Escape) Each(SpaceBar) Each(PageUp) Each(PageDown) Each(End)    \
    Each(Home) Each(Left) Each(Up) Each(Right) Each(Down) Each(Insert) Each(BackSpace) Each(Delete) Each(Zero)  \
    Each(One) Each(Two) Each(Three) Each(Four) Each(Five) Each(Six) Each(Seven) Each(Eight) Each(Nine) Each(A)  \
    Each(B) Each(C) Each(D) Each(E) Each(F) Each(G) Each(H) Each(I) Each(J) Each(K) Each(L) Each(M) Each(N)     \
    Each(O) Each(P) Each(Q) Each(R) Each(S) Each(T) Each(U) Each(V) Each(W) Each(X) Each(Y) Each(Z)            \
    Each(NumPadZero) Each(NumPadOne) Each(NumPadTwo) Each(NumPadThree) Each(NumPadFour) Each(NumPadFive)       \
    Each(NumPadSix) Each(NumPadSeven) Each(NumPadEight) Each(NumPadNine) Each(Multiply) Each(Add)              \
    Each(Subtract) Each(Decimal) Each(Divide) Each(F1) Each(F2) Each(F3) Each(F4) Each(F5) Each(F6) Each(F7)    \
    Each(F8) Each(F9) Each(F10) Each(F11) Each(F12) Each(NumLock) Each(ScrollLock) Each(LeftShift)             \
    Each(RightShift) Each(LeftControl) Each(RightControl) Each(LeftAlt) Each(RightAlt) Each(LeftCommand)       \
    Each(RightCommand) Each(Semicolon) Each(Equals) Each(Comma) Each(Hyphen) Each(Underscore) Each(Period)     \
    Each(Slash) Each(Tilde) Each(LeftBracket) Each(Backslash) Each(RightBracket) Each(Apostrophe) Each(Quote)  \
    Each(LeftParantheses) Each(RightParantheses) Each(Ampersand) Each(Asterix) Each(Caret) Each(Dollar)        \
    Each(Exclamation) Each(Colon) Each(A_AccentGrave) Each(E_AccentGrave) Each(E_AccentAigu) Each(C_Cedille)   \
    Each(Gamepad_LeftX) Each(Gamepad_LeftY) Each(Gamepad_RightX) Each(Gamepad_RightY) Each(Gamepad_DPad_Up)    \
    Each(Gamepad_DPad_Down) Each(Gamepad_DPad_Right) Each(Gamepad_DPad_Left) Each(Gamepad_LeftStick_Up)        \
    Each(Gamepad_LeftStick_Down) Each(Gamepad_LeftStick_Right) Each(Gamepad_LeftStick_Left)                    \
    Each(Gamepad_RightStick_Up) Each(Gamepad_RightStick_Down) Each(Gamepad_RightStick_Right)                   \
    Each(Gamepad_RightStick_Left) Each(Gamepad_Special_Left) Each(Gamepad_Special_Right)                       \
    Each(Gamepad_FaceButton_Bottom) Each(Gamepad_FaceButton_Right) Each(Gamepad_FaceButton_Left)               \
    Each(Gamepad_FaceButton_Top) Each(Gamepad_LeftTriggerAxis) Each(Gamepad_RightTriggerAxis)                  \
    Each(Gamepad_LeftShoulder) Each(Gamepad_RightShoulder) Each(Gamepad_LeftTrigger) Each(Gamepad_RightTrigger) \
    Each(Gamepad_LeftThumbstick) Each(Gamepad_RightThumbstick) Each(Tilt) Each(RotationRate) Each(Gravity)     \
    Each(Acceleration) Each(Touch1) Each(Touch2) Each(Touch3) Each(Touch4) Each(Touch5) Each(Touch6)           \
    Each(Touch7) Each(Touch8) Each(Touch9) Each(Touch10) Each(Gesture_Pinch) Each(Gesture_Flick)               \
    Each(PS4_Special) Each(Steam_Touch_0) Each(Steam_Touch_1) Each(Steam_Touch_2) Each(Steam_Touch_3)          \
    Each(Steam_Back_Left) Each(Steam_Back_Right) Each(Global_Menu) Each(Global_View) Each(Global_Pause)        \
    Each(Global_Play) Each(Global_Back) Each(Android_Back) Each(Android_Volume_Up) Each(Android_Volume_Down)   \
    Each(Android_Menu)

#define FW_DECLARE_INPUT_KEY(Name) static const FKey Name;

struct EKeys {
    FW_INPUT_KEYS(FW_DECLARE_INPUT_KEY)
    static const FKey Invalid;
    static const FKey TouchKeys[11];

    static const FName GamepadCategory;
    static const FName MouseCategory;
    static const FName KeyboardCategory;

    // Nothing in the engine changes it; the game may.
    static EConsoleForGamepadLabels GamepadLabelStyle;

    // Builds the key and category tables and then the key-code mapper; once per process.
    static void BuildKeyTable();
    // Stores a shared copy under the key's name (replacing an earlier one) and links the passed
    // record's key to it.
    static void RegisterKey(FKeyInfo& KeyInfo);
    static void RegisterCategory(FName CategoryName, const FText& DisplayName, FName PaletteIcon);
    // The table's record of the key's name; empty when it has none.
    static TSharedPtr<FKeyInfo> FindKeyInfo(const FKey& Key);
    static const FKeyCategoryInfo* FindCategory(FName CategoryName);
    // The label of a gamepad face, shoulder, trigger or stick button in GamepadLabelStyle; for
    // any other key its name.
    static FText GamepadKeyLabel(const FKey& Key);
};
#undef FW_DECLARE_INPUT_KEY

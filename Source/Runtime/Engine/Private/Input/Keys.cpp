/*
 * Defines the static EKeys keys, reflection data for FKey and the touch enums, and the registry
 * that maps each key to shared FKeyInfo and each category name to its display data. BuildKeyTable
 * runs once: it registers categories and each row of KeyRows with display text from MakeDisplay,
 * then creates the key code mapper, which may register extra keyboard keys. FKey looks up and
 * caches its FKeyInfo on first query through ResolveInfo. Text import and loading from mismatched
 * tags reset that cache after changing the name. Gamepad button labels are bound to
 * GamepadKeyLabel, which picks its text according to GamepadLabelStyle.
 */
#include "Input/Keys.h"

#include "Input/KeyCodeMapper.h"
#include "Serialization/Archive.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/PropertyPortText.h"
#include "UObject/PropertyTag.h"

// Each key listed in FW_INPUT_KEYS is defined with a name equal to its identifier, for example
// EKeys::SpaceBar named "SpaceBar".
#define FW_DEFINE_INPUT_KEY(Name) const FKey EKeys::Name(TEXT(#Name));
FW_INPUT_KEYS(FW_DEFINE_INPUT_KEY)
#undef FW_DEFINE_INPUT_KEY

const FKey EKeys::Invalid;
// The ten touch keys are followed by a default-constructed key with the none name as the last
// element.
const FKey EKeys::TouchKeys[11] = {EKeys::Touch1, EKeys::Touch2, EKeys::Touch3, EKeys::Touch4,
                                   EKeys::Touch5, EKeys::Touch6, EKeys::Touch7, EKeys::Touch8,
                                   EKeys::Touch9, EKeys::Touch10, FKey()};
const FName EKeys::GamepadCategory(u"Gamepad");
const FName EKeys::MouseCategory(u"Mouse");
const FName EKeys::KeyboardCategory(u"Key");
// With the default None style, GamepadKeyLabel returns the generic labels.
EConsoleForGamepadLabels EKeys::GamepadLabelStyle = EConsoleForGamepadLabels::None;

IMPLEMENT_SCRIPT_STRUCT(FKey, u"/Script/InputCore", 0) { Builder.Property(u"KeyName", &FKey::KeyName); }

IMPLEMENT_SCRIPT_ENUM(EConsoleForGamepadLabels, u"/Script/InputCore", 2, u"None", u"XBoxOne", u"PS4");

UEnum* TNativeEnumOf<ETouchIndex::Type>::Get() {
    static UEnum* Cache = nullptr;
    return BuildNativeEnum(Cache, u"/Script/InputCore", u"ETouchIndex", 1,
                           {u"Touch1", u"Touch2", u"Touch3", u"Touch4", u"Touch5", u"Touch6", u"Touch7", u"Touch8",
                            u"Touch9", u"Touch10"});
}
// A static registrar object that hands the ETouchIndex getter and its package to the native enum
// registry during static initialisation.
static NativeEnumDetail::FEnumRegistrar GTouchIndexEnumRegistrar(&TNativeEnumOf<ETouchIndex::Type>::Get, u"/Script/InputCore");

UEnum* TNativeEnumOf<ETouchType::Type>::Get() {
    static UEnum* Cache = nullptr;
    return BuildNativeEnum(Cache, u"/Script/InputCore", u"ETouchType", 1,
                           {u"Began", u"Moved", u"Stationary", u"Ended", u"NumTypes"});
}
// The same registration, for ETouchType.
static NativeEnumDetail::FEnumRegistrar GTouchTypeEnumRegistrar(&TNativeEnumOf<ETouchType::Type>::Get, u"/Script/InputCore");

namespace {

// The tables are reached through functions so that keys made by static initialisers elsewhere
// never meet an unconstructed map.
TMap<FKey, TSharedPtr<FKeyInfo>>& KeyInfoTable() {
    static TMap<FKey, TSharedPtr<FKeyInfo>> Table;
    return Table;
}
TMap<FName, FKeyCategoryInfo>& CategoryTable() {
    static TMap<FName, FKeyCategoryInfo> Table;
    return Table;
}

FText InputKeysText(const TCHAR* Source, const TCHAR* Key) { return FText::CreateLocalizedLiteral(Source, u"InputKeys", Key); }

// Selects how MakeDisplay builds a key's display text.
enum class EDisplay : uint8 {
    Localized, // localised text keyed by the key's name
    Plain,     // culture-invariant text
    Label,     // bound to EKeys::GamepadKeyLabel
};

// One row per built-in key. Flags holds EKeyInfoFlags bits, which FKeyInfo turns into its booleans
// and axis kind.
struct FKeyRow {
    const FKey* Key;
    uint8 Flags;
    const TCHAR* Category; // null: chosen from the flags
    EDisplay Display;
    const TCHAR* Text; // null: the key's name
};

using namespace EKeyInfoFlags;
// Shorthands for the flag sets of mouse axes and gamepad axes.
constexpr uint8 MouseAxis = MouseButton | FloatAxis;
constexpr uint8 PadAxis = Gamepad | FloatAxis;
constexpr EDisplay Loc = EDisplay::Localized;
constexpr EDisplay Plain = EDisplay::Plain;
constexpr EDisplay Label = EDisplay::Label;

// clang-format off
const FKeyRow KeyRows[] = {
    {&EKeys::MouseX, MouseAxis, nullptr, Loc, u"Mouse X"},
    {&EKeys::MouseY, MouseAxis, nullptr, Loc, u"Mouse Y"},
    {&EKeys::MouseScrollUp, MouseButton, nullptr, Loc, u"Mouse Wheel Up"},
    {&EKeys::MouseScrollDown, MouseButton, nullptr, Loc, u"Mouse Wheel Down"},
    {&EKeys::LeftMouseButton, MouseButton, nullptr, Loc, u"Left Mouse Button"},
    {&EKeys::RightMouseButton, MouseButton, nullptr, Loc, u"Right Mouse Button"},
    {&EKeys::MiddleMouseButton, MouseButton, nullptr, Loc, u"Middle Mouse Button"},
    {&EKeys::ThumbMouseButton, MouseButton, nullptr, Loc, u"Thumb Mouse Button"},
    {&EKeys::ThumbMouseButton2, MouseButton, nullptr, Loc, u"Thumb Mouse Button 2"},
    {&EKeys::Tab, 0, nullptr, Loc, nullptr},
    {&EKeys::Enter, 0, nullptr, Loc, nullptr},
    {&EKeys::Pause, 0, nullptr, Loc, nullptr},
    {&EKeys::CapsLock, 0, nullptr, Loc, u"Caps Lock"},
    {&EKeys::Escape, 0, nullptr, Loc, nullptr},
    {&EKeys::SpaceBar, 0, nullptr, Loc, u"Space Bar"},
    {&EKeys::PageUp, 0, nullptr, Loc, u"Page Up"},
    {&EKeys::PageDown, 0, nullptr, Loc, u"Page Down"},
    {&EKeys::End, 0, nullptr, Loc, nullptr},
    {&EKeys::Home, 0, nullptr, Loc, nullptr},
    {&EKeys::Left, 0, nullptr, Loc, nullptr},
    {&EKeys::Up, 0, nullptr, Loc, nullptr},
    {&EKeys::Right, 0, nullptr, Loc, nullptr},
    {&EKeys::Down, 0, nullptr, Loc, nullptr},
    {&EKeys::Insert, 0, nullptr, Loc, nullptr},
    {&EKeys::BackSpace, 0, nullptr, Loc, u"Backspace"},
    {&EKeys::Delete, 0, nullptr, Loc, nullptr},
    {&EKeys::Zero, 0, nullptr, Plain, u"0"},
    {&EKeys::One, 0, nullptr, Plain, u"1"},
    {&EKeys::Two, 0, nullptr, Plain, u"2"},
    {&EKeys::Three, 0, nullptr, Plain, u"3"},
    {&EKeys::Four, 0, nullptr, Plain, u"4"},
    {&EKeys::Five, 0, nullptr, Plain, u"5"},
    {&EKeys::Six, 0, nullptr, Plain, u"6"},
    {&EKeys::Seven, 0, nullptr, Plain, u"7"},
    {&EKeys::Eight, 0, nullptr, Plain, u"8"},
    {&EKeys::Nine, 0, nullptr, Plain, u"9"},
    {&EKeys::A, 0, nullptr, Plain, nullptr}, {&EKeys::B, 0, nullptr, Plain, nullptr},
    {&EKeys::C, 0, nullptr, Plain, nullptr}, {&EKeys::D, 0, nullptr, Plain, nullptr},
    {&EKeys::E, 0, nullptr, Plain, nullptr}, {&EKeys::F, 0, nullptr, Plain, nullptr},
    {&EKeys::G, 0, nullptr, Plain, nullptr}, {&EKeys::H, 0, nullptr, Plain, nullptr},
    {&EKeys::I, 0, nullptr, Plain, nullptr}, {&EKeys::J, 0, nullptr, Plain, nullptr},
    {&EKeys::K, 0, nullptr, Plain, nullptr}, {&EKeys::L, 0, nullptr, Plain, nullptr},
    {&EKeys::M, 0, nullptr, Plain, nullptr}, {&EKeys::N, 0, nullptr, Plain, nullptr},
    {&EKeys::O, 0, nullptr, Plain, nullptr}, {&EKeys::P, 0, nullptr, Plain, nullptr},
    {&EKeys::Q, 0, nullptr, Plain, nullptr}, {&EKeys::R, 0, nullptr, Plain, nullptr},
    {&EKeys::S, 0, nullptr, Plain, nullptr}, {&EKeys::T, 0, nullptr, Plain, nullptr},
    {&EKeys::U, 0, nullptr, Plain, nullptr}, {&EKeys::V, 0, nullptr, Plain, nullptr},
    {&EKeys::W, 0, nullptr, Plain, nullptr}, {&EKeys::X, 0, nullptr, Plain, nullptr},
    {&EKeys::Y, 0, nullptr, Plain, nullptr}, {&EKeys::Z, 0, nullptr, Plain, nullptr},
    {&EKeys::NumPadZero, 0, nullptr, Loc, u"Num 0"},
    {&EKeys::NumPadOne, 0, nullptr, Loc, u"Num 1"},
    {&EKeys::NumPadTwo, 0, nullptr, Loc, u"Num 2"},
    {&EKeys::NumPadThree, 0, nullptr, Loc, u"Num 3"},
    {&EKeys::NumPadFour, 0, nullptr, Loc, u"Num 4"},
    {&EKeys::NumPadFive, 0, nullptr, Loc, u"Num 5"},
    {&EKeys::NumPadSix, 0, nullptr, Loc, u"Num 6"},
    {&EKeys::NumPadSeven, 0, nullptr, Loc, u"Num 7"},
    {&EKeys::NumPadEight, 0, nullptr, Loc, u"Num 8"},
    {&EKeys::NumPadNine, 0, nullptr, Loc, u"Num 9"},
    {&EKeys::Multiply, 0, nullptr, Loc, u"Num *"},
    {&EKeys::Add, 0, nullptr, Loc, u"Num +"},
    {&EKeys::Subtract, 0, nullptr, Loc, u"Num -"},
    {&EKeys::Decimal, 0, nullptr, Loc, u"Num ."},
    {&EKeys::Divide, 0, nullptr, Loc, u"Num /"},
    {&EKeys::F1, 0, nullptr, Loc, nullptr}, {&EKeys::F2, 0, nullptr, Loc, nullptr},
    {&EKeys::F3, 0, nullptr, Loc, nullptr}, {&EKeys::F4, 0, nullptr, Loc, nullptr},
    {&EKeys::F5, 0, nullptr, Loc, nullptr}, {&EKeys::F6, 0, nullptr, Loc, nullptr},
    {&EKeys::F7, 0, nullptr, Loc, nullptr}, {&EKeys::F8, 0, nullptr, Loc, nullptr},
    {&EKeys::F9, 0, nullptr, Loc, nullptr}, {&EKeys::F10, 0, nullptr, Loc, nullptr},
    {&EKeys::F11, 0, nullptr, Loc, nullptr}, {&EKeys::F12, 0, nullptr, Loc, nullptr},
    {&EKeys::NumLock, 0, nullptr, Loc, u"Num Lock"},
    {&EKeys::ScrollLock, 0, nullptr, Loc, u"Scroll Lock"},
    {&EKeys::LeftShift, Modifier, nullptr, Loc, u"Left Shift"},
    {&EKeys::RightShift, Modifier, nullptr, Loc, u"Right Shift"},
    {&EKeys::LeftControl, Modifier, nullptr, Loc, u"Left Ctrl"},
    {&EKeys::RightControl, Modifier, nullptr, Loc, u"Right Ctrl"},
    {&EKeys::LeftAlt, Modifier, nullptr, Loc, u"Left Alt"},
    {&EKeys::RightAlt, Modifier, nullptr, Loc, u"Right Alt"},
    {&EKeys::LeftCommand, Modifier, nullptr, Loc, u"Left Cmd"},
    {&EKeys::RightCommand, Modifier, nullptr, Loc, u"Right Cmd"},
    {&EKeys::Semicolon, 0, nullptr, Loc, nullptr},
    {&EKeys::Equals, 0, nullptr, Plain, u"="},
    {&EKeys::Comma, 0, nullptr, Loc, nullptr},
    {&EKeys::Hyphen, 0, nullptr, Loc, nullptr},
    {&EKeys::Underscore, 0, nullptr, Loc, nullptr},
    {&EKeys::Period, 0, nullptr, Loc, nullptr},
    {&EKeys::Slash, 0, nullptr, Plain, u"/"},
    {&EKeys::Tilde, 0, nullptr, Plain, u"`"},
    {&EKeys::LeftBracket, 0, nullptr, Plain, u"["},
    {&EKeys::Backslash, 0, nullptr, Plain, u"\\"},
    {&EKeys::RightBracket, 0, nullptr, Plain, u"]"},
    {&EKeys::Apostrophe, 0, nullptr, Loc, nullptr},
    {&EKeys::Quote, 0, nullptr, Plain, u"\""},
    {&EKeys::LeftParantheses, 0, nullptr, Plain, u"("},
    {&EKeys::RightParantheses, 0, nullptr, Plain, u")"},
    {&EKeys::Ampersand, 0, nullptr, Plain, u"&"},
    {&EKeys::Asterix, 0, nullptr, Loc, nullptr},
    {&EKeys::Caret, 0, nullptr, Plain, u"^"},
    {&EKeys::Dollar, 0, nullptr, Plain, u"$"},
    {&EKeys::Exclamation, 0, nullptr, Plain, u"!"},
    {&EKeys::Colon, 0, nullptr, Loc, nullptr},
    {&EKeys::A_AccentGrave, 0, nullptr, Plain, u"\u00E0"},
    {&EKeys::E_AccentGrave, 0, nullptr, Plain, u"\u00E8"},
    {&EKeys::E_AccentAigu, 0, nullptr, Plain, u"\u00E9"},
    {&EKeys::C_Cedille, 0, nullptr, Plain, u"\u00E7"},
    {&EKeys::Gamepad_LeftX, PadAxis, nullptr, Loc, u"Gamepad Left Thumbstick X-Axis"},
    {&EKeys::Gamepad_LeftY, PadAxis, nullptr, Loc, u"Gamepad Left Thumbstick Y-Axis"},
    {&EKeys::Gamepad_RightX, PadAxis, nullptr, Loc, u"Gamepad Right Thumbstick X-Axis"},
    {&EKeys::Gamepad_RightY, PadAxis, nullptr, Loc, u"Gamepad Right Thumbstick Y-Axis"},
    {&EKeys::Gamepad_DPad_Up, Gamepad, nullptr, Loc, u"Gamepad D-pad Up"},
    {&EKeys::Gamepad_DPad_Down, Gamepad, nullptr, Loc, u"Gamepad D-pad Down"},
    {&EKeys::Gamepad_DPad_Right, Gamepad, nullptr, Loc, u"Gamepad D-pad Right"},
    {&EKeys::Gamepad_DPad_Left, Gamepad, nullptr, Loc, u"Gamepad D-pad Left"},
    {&EKeys::Gamepad_LeftStick_Up, Gamepad, nullptr, Loc, u"Gamepad Left Thumbstick Up"},
    {&EKeys::Gamepad_LeftStick_Down, Gamepad, nullptr, Loc, u"Gamepad Left Thumbstick Down"},
    {&EKeys::Gamepad_LeftStick_Right, Gamepad, nullptr, Loc, u"Gamepad Left Thumbstick Right"},
    {&EKeys::Gamepad_LeftStick_Left, Gamepad, nullptr, Loc, u"Gamepad Left Thumbstick Left"},
    {&EKeys::Gamepad_RightStick_Up, Gamepad, nullptr, Loc, u"Gamepad Right Thumbstick Up"},
    {&EKeys::Gamepad_RightStick_Down, Gamepad, nullptr, Loc, u"Gamepad Right Thumbstick Down"},
    {&EKeys::Gamepad_RightStick_Right, Gamepad, nullptr, Loc, u"Gamepad Right Thumbstick Right"},
    {&EKeys::Gamepad_RightStick_Left, Gamepad, nullptr, Loc, u"Gamepad Right Thumbstick Left"},
    {&EKeys::Gamepad_Special_Left, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_Special_Right, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_FaceButton_Bottom, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_FaceButton_Right, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_FaceButton_Left, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_FaceButton_Top, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_LeftTriggerAxis, PadAxis, nullptr, Label, nullptr},
    {&EKeys::Gamepad_RightTriggerAxis, PadAxis, nullptr, Label, nullptr},
    {&EKeys::Gamepad_LeftShoulder, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_RightShoulder, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_LeftTrigger, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_RightTrigger, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_LeftThumbstick, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Gamepad_RightThumbstick, Gamepad, nullptr, Label, nullptr},
    {&EKeys::Tilt, VectorAxis, u"Motion", Loc, u"Tilt"},
    {&EKeys::RotationRate, VectorAxis, u"Motion", Loc, u"Rotation Rate"},
    {&EKeys::Gravity, VectorAxis, u"Motion", Loc, u"Gravity"},
    {&EKeys::Acceleration, VectorAxis, u"Motion", Loc, u"Acceleration"},
    {&EKeys::Touch1, NotBindable, nullptr, Loc, u"Touch 1"},
    {&EKeys::Touch2, NotBindable, nullptr, Loc, u"Touch 2"},
    {&EKeys::Touch3, NotBindable, nullptr, Loc, u"Touch 3"},
    {&EKeys::Touch4, NotBindable, nullptr, Loc, u"Touch 4"},
    {&EKeys::Touch5, NotBindable, nullptr, Loc, u"Touch 5"},
    {&EKeys::Touch6, NotBindable, nullptr, Loc, u"Touch 6"},
    {&EKeys::Touch7, NotBindable, nullptr, Loc, u"Touch 7"},
    {&EKeys::Touch8, NotBindable, nullptr, Loc, u"Touch 8"},
    {&EKeys::Touch9, NotBindable, nullptr, Loc, u"Touch 9"},
    {&EKeys::Touch10, NotBindable, nullptr, Loc, u"Touch 10"},
    {&EKeys::Gesture_Pinch, 0, u"Gesture", Loc, u"Pinch"},
    {&EKeys::Gesture_Flick, 0, u"Gesture", Loc, u"Flick"},
    {&EKeys::PS4_Special, NotBindable, nullptr, Loc, nullptr},
    {&EKeys::Steam_Touch_0, Gamepad, u"Steam", Loc, u"Steam Touch 0"},
    {&EKeys::Steam_Touch_1, Gamepad, u"Steam", Loc, u"Steam Touch 1"},
    {&EKeys::Steam_Touch_2, Gamepad, u"Steam", Loc, u"Steam Touch 2"},
    {&EKeys::Steam_Touch_3, Gamepad, u"Steam", Loc, u"Steam Touch 3"},
    {&EKeys::Steam_Back_Left, Gamepad, u"Steam", Loc, u"Steam Back Left"},
    {&EKeys::Steam_Back_Right, Gamepad, u"Steam", Loc, u"Steam Back Right"},
    {&EKeys::Global_Menu, Gamepad, u"XBoxOne", Loc, u"Global Menu"},
    {&EKeys::Global_View, Gamepad, u"XBoxOne", Loc, u"Global View"},
    {&EKeys::Global_Pause, Gamepad, u"XBoxOne", Loc, u"Global Pause"},
    {&EKeys::Global_Play, Gamepad, u"XBoxOne", Loc, u"Global Play"},
    {&EKeys::Global_Back, Gamepad, u"XBoxOne", Loc, u"Global Back"},
    {&EKeys::Android_Back, Gamepad, u"Android", Loc, u"Android Back"},
    {&EKeys::Android_Volume_Up, Gamepad, u"Android", Loc, u"Android Volume Up"},
    {&EKeys::Android_Volume_Down, Gamepad, u"Android", Loc, u"Android Volume Down"},
    {&EKeys::Android_Menu, Gamepad, u"Android", Loc, u"Android Menu"},
};
// Guards the row count, so adding or removing a key row means updating this number.
static_assert(sizeof(KeyRows) / sizeof(KeyRows[0]) == 186, "the fixed key list has 186 keys");

// A key category: its name, its display text, the localisation key for that text, and a palette
// icon name.
struct FCategoryRow {
    const TCHAR* Name;
    const TCHAR* DisplayName;
    const TCHAR* LocKey;
    const TCHAR* Icon;
};
// The first three are registered before any key, the others just before their first key. The
// misspelt localisation keys are the ones translations are stored under.
const FCategoryRow CategoryRows[] = {
    {u"Gamepad", u"Gamepad", u"GamepadSubCategory", u"GraphEditor.PadEvent_16x"},
    {u"Mouse", u"Mouse", u"MouseSubCategory", u"GraphEditor.MouseEvent_16x"},
    {u"Key", u"Keyboard", u"KeyboardSubCategory", u"GraphEditor.KeyEvent_16x"},
    {u"Motion", u"Motion", u"MotionSubCateogry", u"GraphEditor.KeyEvent_16x"},
    {u"Gesture", u"Gesture", u"GestureSubCateogry", u"GraphEditor.KeyEvent_16x"},
    {u"Steam", u"Steam", u"SteamSubCateogry", u"GraphEditor.PadEvent_16x"},
    {u"XBoxOne", u"XBox One", u"XBoxOneSubCateogry", u"GraphEditor.PadEvent_16x"},
    {u"Android", u"Android", u"AndroidSubCateogry", u"GraphEditor.KeyEvent_16x"},
};

// Per-style labels for gamepad buttons. The PS4 label is filled in on every row.
struct FLabelRow {
    const FKey* Key;
    const TCHAR* Generic;
    const TCHAR* XBoxOne; // null: the generic label
    const TCHAR* PS4;
};
const FLabelRow LabelRows[] = {
    {&EKeys::Gamepad_FaceButton_Bottom, u"Gamepad Face Button Bottom", u"Gamepad A", u"Gamepad X"},
    {&EKeys::Gamepad_FaceButton_Right, u"Gamepad Face Button Right", u"Gamepad B", u"Gamepad Circle"},
    {&EKeys::Gamepad_FaceButton_Left, u"Gamepad Face Button Left", u"Gamepad X", u"Gamepad Square"},
    {&EKeys::Gamepad_FaceButton_Top, u"Gamepad Face Button Top", u"Gamepad Y", u"Gamepad Triangle"},
    {&EKeys::Gamepad_Special_Left, u"Gamepad Special Left", u"Gamepad Back", u"Gamepad Touchpad Button"},
    {&EKeys::Gamepad_Special_Right, u"Gamepad Special Right", u"Gamepad Start", u"Gamepad Options"},
    {&EKeys::Gamepad_LeftShoulder, u"Gamepad Left Shoulder", nullptr, u"Gamepad L1"},
    {&EKeys::Gamepad_RightShoulder, u"Gamepad Right Shoulder", nullptr, u"Gamepad R1"},
    {&EKeys::Gamepad_LeftTrigger, u"Gamepad Left Trigger", nullptr, u"Gamepad L2"},
    {&EKeys::Gamepad_RightTrigger, u"Gamepad Right Trigger", nullptr, u"Gamepad R2"},
    {&EKeys::Gamepad_LeftTriggerAxis, u"Gamepad Left Trigger Axis", nullptr, u"Gamepad L2 Axis"},
    {&EKeys::Gamepad_RightTriggerAxis, u"Gamepad Right Trigger Axis", nullptr, u"Gamepad R2 Axis"},
    {&EKeys::Gamepad_LeftThumbstick, u"Gamepad Left Thumbstick Button", nullptr, u"Gamepad L3"},
    {&EKeys::Gamepad_RightThumbstick, u"Gamepad Right Thumbstick Button", nullptr, u"Gamepad R3"},
};
// clang-format on

void RegisterCategoryRow(const FCategoryRow& Row) {
    // The category's display text is localised in the InputKeys namespace under the row's LocKey.
    EKeys::RegisterCategory(FName(Row.Name), InputKeysText(Row.DisplayName, Row.LocKey), FName(Row.Icon));
}

// Builds display text according to the row's mode. Plain uses the row text, or the key name when
// the row has none, so EKeys::A shows its own name. Label binds the key to GamepadKeyLabel.
// Localized is handled after the switch.
FKeyDisplayText MakeDisplay(const FKeyRow& Row) {
    const FString Name = Row.Key->ToString();
    switch (Row.Display) {
    case EDisplay::Plain: return FKeyDisplayText(FText::FromString(Row.Text ? FString(Row.Text) : Name));
    case EDisplay::Label: return FKeyDisplayText(&EKeys::GamepadKeyLabel, *Row.Key);
    case EDisplay::Localized: break;
    }
    // The source text is the row text or the key name, and the localisation key is always the
    // name. For example, CapsLock yields source "Caps Lock" under key "CapsLock".
    return FKeyDisplayText(InputKeysText(Row.Text ? Row.Text : *Name, *Name));
}

} // namespace

// ---- FKeyInfo ----

FKeyInfo::FKeyInfo(const FKey& InKey, FKeyDisplayText InDisplayName, uint8 Flags, FName InCategory)
    : Key(InKey), DisplayName(std::move(InDisplayName)), Category(InCategory), bModifier((Flags & EKeyInfoFlags::Modifier) != 0),
      bGamepad((Flags & EKeyInfoFlags::Gamepad) != 0), bMouseButton((Flags & EKeyInfoFlags::MouseButton) != 0),
      bBindable((Flags & EKeyInfoFlags::NotBindable) == 0) {
    // FloatAxis is tested first, so a flag set carrying both axis bits yields a float axis.
    if (Flags & EKeyInfoFlags::FloatAxis) {
        AxisKind = EKeyAxisKind::Float;
    } else if (Flags & EKeyInfoFlags::VectorAxis) {
        AxisKind = EKeyAxisKind::Vector;
    }
    // With no explicit category, gamepad wins over mouse, and anything else is filed under
    // keyboard. For example, a Touch row has only NotBindable and lands in the "Key" category.
    if (Category.IsNone()) {
        Category = bGamepad ? EKeys::GamepadCategory : bMouseButton ? EKeys::MouseCategory : EKeys::KeyboardCategory;
    }
}

// ---- FKey ----

void FKey::ResolveInfo() const {
    // Looks up only while nothing is cached, so a key that was unknown can resolve on a later call
    // once it has been registered.
    if (!Info.IsValid()) Info = EKeys::FindKeyInfo(*this);
}

bool FKey::IsValid() const {
    // The none name is invalid without any lookup.
    if (KeyName.IsNone()) return false;
    ResolveInfo();
    return Info.IsValid();
}

// Each of these predicates returns false for a key with no registered info.
bool FKey::IsModifierKey() const { return (ResolveInfo(), Info.IsValid() && Info->bModifier); }
bool FKey::IsGamepadKey() const { return (ResolveInfo(), Info.IsValid() && Info->bGamepad); }
bool FKey::IsMouseButton() const { return (ResolveInfo(), Info.IsValid() && Info->bMouseButton); }
bool FKey::IsBindable() const { return (ResolveInfo(), Info.IsValid() && Info->bBindable); }
bool FKey::IsFloatAxis() const { return (ResolveInfo(), Info.IsValid() && Info->AxisKind == EKeyAxisKind::Float); }
bool FKey::IsVectorAxis() const { return (ResolveInfo(), Info.IsValid() && Info->AxisKind == EKeyAxisKind::Vector); }

FText FKey::GetDisplayName() const {
    ResolveInfo();
    // An unregistered key displays its raw name.
    return Info.IsValid() ? Info->DisplayName.Get() : FText::FromName(KeyName);
}

bool FKey::ExportTextItem(FString& ValueStr, const FKey&, UObject*, int32, UObject*) const {
    // Export appends only the key name, with no quoting or type prefix.
    ValueStr += KeyName.ToString();
    return true;
}

bool FKey::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*) {
    FString Token;
    const TCHAR* After = ReadToken(Buffer, Token, false);
    // When no token can be read, Buffer is left unchanged and import fails.
    if (After == nullptr) return false;
    // An empty token clears the key to the none name.
    KeyName = Token.IsEmpty() ? FName() : FName(*Token);
    // The name has changed, so any cached info for the old name is dropped.
    Info.Reset();
    Buffer = After;
    return true;
}

bool FKey::SerializeFromMismatchedTag(const FPropertyTag& Tag, FArchive& Ar) {
    // Loads a key saved as a byte property of the EKeys enum, whose stored name carries an enum
    // prefix. For "EKeys::SpaceBar", the prefix array holds 8 TCHARs including the terminator, so
    // the name is chopped by 7 and becomes "SpaceBar". Without the prefix, the load reports
    // failure.
    if (Tag.Type == FName(NAME_ByteProperty) && Tag.EnumName.ToString().Equals(u"EKeys", ESearchCase::IgnoreCase)) {
        Ar << KeyName;
        const FString Text = KeyName.ToString();
        static const TCHAR Prefix[] = u"EKeys::";
        const int32 At = Text.Find(Prefix, ESearchCase::IgnoreCase);
        if (At == INDEX_NONE) return false;
        KeyName = FName(*Text.RightChop(At + int32(sizeof(Prefix) / sizeof(TCHAR)) - 1));
        Info.Reset();
        return true;
    }
    // A name property is read straight into KeyName, and the cached info is reset.
    if (Tag.Type == FName(NAME_NameProperty)) {
        Ar << KeyName;
        Info.Reset();
    }
    return false;
}

// ---- EKeys ----

void EKeys::BuildKeyTable() {
    // Later calls return at once, so the table is built only on the first call.
    static bool bBuilt = false;
    if (bBuilt) return;
    bBuilt = true;

    // Gamepad, Mouse and Keyboard are registered first, because rows without an explicit category
    // fall into one of them.
    constexpr int32 NumUpFrontCategories = 3;
    for (int32 Index = 0; Index < NumUpFrontCategories; ++Index) RegisterCategoryRow(CategoryRows[Index]);
    int32 NextCategory = NumUpFrontCategories;
    for (const FKeyRow& Row : KeyRows) {
        // The remaining categories are registered when the first row naming the next one appears.
        // This relies on KeyRows naming them in CategoryRows order: Motion, Gesture, Steam,
        // XBoxOne, Android. A row whose category is not the next one in that order registers
        // nothing.
        if (Row.Category != nullptr && NextCategory < int32(sizeof(CategoryRows) / sizeof(CategoryRows[0])) &&
            FName(Row.Category) == FName(CategoryRows[NextCategory].Name)) {
            RegisterCategoryRow(CategoryRows[NextCategory++]);
        }
        FKeyInfo Info(*Row.Key, MakeDisplay(Row), Row.Flags, Row.Category ? FName(Row.Category) : FName());
        RegisterKey(Info);
    }
    // The mapper is created after the built-in keys exist, so its constructor registers only
    // platform key names that the fixed list lacks.
    FKeyCodeMapper::Get();
}

void EKeys::RegisterKey(FKeyInfo& KeyInfo) {
    // The table holds its own shared copy. That copy is also cached in the caller's Key, so the
    // caller's key resolves without a lookup.
    TSharedPtr<FKeyInfo> Stored(new FKeyInfo(KeyInfo));
    KeyInfo.Key.Info = Stored;
    KeyInfoTable().Add(KeyInfo.Key, Stored);
}

void EKeys::RegisterCategory(FName CategoryName, const FText& DisplayName, FName PaletteIcon) {
    // Registering a name again overwrites the display text and icon of the existing entry.
    FKeyCategoryInfo& Entry = CategoryTable().FindOrAdd(CategoryName);
    Entry.DisplayName = DisplayName;
    Entry.PaletteIcon = PaletteIcon;
}

TSharedPtr<FKeyInfo> EKeys::FindKeyInfo(const FKey& Key) {
    const TSharedPtr<FKeyInfo>* Found = KeyInfoTable().Find(Key);
    // Returns an empty pointer for an unregistered key.
    return Found ? *Found : TSharedPtr<FKeyInfo>();
}

// Returns a pointer into the category table, or null when the name is absent.
const FKeyCategoryInfo* EKeys::FindCategory(FName CategoryName) { return CategoryTable().Find(CategoryName); }

// Finds the key's row in LabelRows and picks the text for the current style. The localisation key
// carries a style prefix. With the PS4 style, Gamepad_FaceButton_Bottom yields "Gamepad X" under
// "PS4_" plus the key name. With the XBoxOne style, it yields "Gamepad A". Shoulder, trigger and
// thumbstick rows have no XBoxOne label, so that style falls back to the generic text. A key with
// no row shows its name.
FText EKeys::GamepadKeyLabel(const FKey& Key) {
    for (const FLabelRow& Row : LabelRows) {
        if (*Row.Key != Key) continue;
        const FString Name = Key.ToString();
        if (GamepadLabelStyle == EConsoleForGamepadLabels::PS4) {
            return InputKeysText(Row.PS4, *(FString(u"PS4_") + Name));
        }
        if (GamepadLabelStyle == EConsoleForGamepadLabels::XBoxOne && Row.XBoxOne != nullptr) {
            return InputKeysText(Row.XBoxOne, *(FString(u"XBoxOne_") + Name));
        }
        return InputKeysText(Row.Generic, *Name);
    }
    return FText::FromName(Key.GetFName());
}

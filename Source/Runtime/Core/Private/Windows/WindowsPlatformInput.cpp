// Virtual-key codes and the engine's key names.
#include "Windows/WindowsPlatformInput.h"

#include "Containers/Array.h"
#include "Containers/String.h"

#include "Win32User.h"

namespace WindowsPlatformInputLocal {
// One fixed pair of a virtual-key code and the name GetKeyMap reports for it.
struct FKeyName {
    uint16 Code;
    const TCHAR* Name;
};
// These are reported first, in this order. The base-plus-offset codes rely on VK_NUMPAD0 to
// VK_NUMPAD9 and VK_F1 to VK_F11 being consecutive, as they are in Windows.
const FKeyName GFixedKeys[] = {
    {VK_LBUTTON, TEXT("LeftMouseButton")}, {VK_RBUTTON, TEXT("RightMouseButton")}, {VK_MBUTTON, TEXT("MiddleMouseButton")},
    {VK_XBUTTON1, TEXT("ThumbMouseButton")}, {VK_XBUTTON2, TEXT("ThumbMouseButton2")}, {VK_BACK, TEXT("BackSpace")},
    {VK_TAB, TEXT("Tab")}, {VK_RETURN, TEXT("Enter")}, {VK_PAUSE, TEXT("Pause")}, {VK_CAPITAL, TEXT("CapsLock")},
    {VK_ESCAPE, TEXT("Escape")}, {VK_SPACE, TEXT("SpaceBar")}, {VK_PRIOR, TEXT("PageUp")}, {VK_NEXT, TEXT("PageDown")},
    {VK_END, TEXT("End")}, {VK_HOME, TEXT("Home")}, {VK_LEFT, TEXT("Left")}, {VK_UP, TEXT("Up")},
    {VK_RIGHT, TEXT("Right")}, {VK_DOWN, TEXT("Down")}, {VK_INSERT, TEXT("Insert")}, {VK_DELETE, TEXT("Delete")},
    {VK_NUMPAD0, TEXT("NumPadZero")}, {VK_NUMPAD0 + 1, TEXT("NumPadOne")}, {VK_NUMPAD0 + 2, TEXT("NumPadTwo")},
    {VK_NUMPAD0 + 3, TEXT("NumPadThree")}, {VK_NUMPAD0 + 4, TEXT("NumPadFour")}, {VK_NUMPAD0 + 5, TEXT("NumPadFive")},
    {VK_NUMPAD0 + 6, TEXT("NumPadSix")}, {VK_NUMPAD0 + 7, TEXT("NumPadSeven")}, {VK_NUMPAD0 + 8, TEXT("NumPadEight")},
    {VK_NUMPAD0 + 9, TEXT("NumPadNine")}, {VK_MULTIPLY, TEXT("Multiply")}, {VK_ADD, TEXT("Add")},
    {VK_SUBTRACT, TEXT("Subtract")}, {VK_DECIMAL, TEXT("Decimal")}, {VK_DIVIDE, TEXT("Divide")},
    {VK_F1, TEXT("F1")}, {VK_F1 + 1, TEXT("F2")}, {VK_F1 + 2, TEXT("F3")}, {VK_F1 + 3, TEXT("F4")},
    {VK_F1 + 4, TEXT("F5")}, {VK_F1 + 5, TEXT("F6")}, {VK_F1 + 6, TEXT("F7")}, {VK_F1 + 7, TEXT("F8")},
    {VK_F1 + 8, TEXT("F9")}, {VK_F1 + 9, TEXT("F10")}, {VK_F1 + 10, TEXT("F11")}, {VK_F12, TEXT("F12")},
    {VK_NUMLOCK, TEXT("NumLock")}, {VK_SCROLL, TEXT("ScrollLock")}, {VK_LSHIFT, TEXT("LeftShift")},
    {VK_RSHIFT, TEXT("RightShift")}, {VK_LCONTROL, TEXT("LeftControl")}, {VK_RCONTROL, TEXT("RightControl")},
    {VK_LMENU, TEXT("LeftAlt")}, {VK_RMENU, TEXT("RightAlt")}, {VK_LWIN, TEXT("LeftCommand")},
    {VK_RWIN, TEXT("RightCommand")},
};
// The keys whose character the keyboard layout decides, in the order they are looked at.
const uint16 GLayoutKeys[] = {VK_OEM_1, VK_OEM_2, VK_OEM_3,    VK_OEM_4,     VK_OEM_5,      VK_OEM_6,  VK_OEM_7,
                              VK_OEM_8, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_102};
// Room given to GetPrintableKeyMap; entries beyond it are not seen when the layout keys are
// filtered.
constexpr uint32 PrintableMapRoom = 256;
} // namespace WindowsPlatformInputLocal

// Writes at most MaxMappings pairs and returns how many. The fixed keys come first, then each
// layout key whose character the printable map does not cover, named by that single character.
// Null arrays or no room give 0, and with MaxMappings 5 only the five mouse buttons come out.
uint32 FWindowsPlatformInput::GetKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings) {
    using namespace WindowsPlatformInputLocal;
    if (!KeyCodes || !KeyNames || MaxMappings == 0) return 0;
    uint32 Count = 0;
    for (const FKeyName& Key : GFixedKeys) {
        if (Count >= MaxMappings) break;
        KeyCodes[Count] = Key.Code;
        KeyNames[Count] = Key.Name;
        ++Count;
    }

    // Character -> key code, in the order recorded; a later key with the same character wins.
    TArray<TCHAR> Characters;
    TArray<uint16> Codes;
    for (uint16 Code : GLayoutKeys) {
        // MAPVK_VK_TO_CHAR gives the unshifted character in the low word, with the top bit marking
        // a dead key. The mask keeps just the character, and 0 means the key gives none in this
        // layout.
        const TCHAR Character = TCHAR(MapVirtualKeyW(Code, MAPVK_VK_TO_CHAR) & 0xFFFF);
        if (Character == 0) continue;
        // Two keys giving the same character leave one entry, in the first key's place but with
        // the later key's code.
        const int32 Existing = Characters.Find(Character);
        if (Existing != INDEX_NONE) {
            Codes[Existing] = Code;
        } else {
            Characters.Add(Character);
            Codes.Add(Code);
        }
    }
    // Characters the printable map names already have their key.
    TArray<uint16> PrintableCodes;
    TArray<FString> PrintableNames;
    PrintableCodes.SetNumZeroed(int32(PrintableMapRoom));
    PrintableNames.SetNum(int32(PrintableMapRoom));
    // Asked with the same arguments that GetCharKeyMap uses.
    const uint32 PrintableCount =
        GetPrintableKeyMap(PrintableCodes.GetData(), PrintableNames.GetData(), PrintableMapRoom, true, false);
    for (uint32 Index = 0; Index < PrintableCount; ++Index) {
        // Each printable entry's code is taken as a character. A match removes the pair from both
        // arrays at the same index, which keeps them aligned.
        const int32 Found = Characters.Find(TCHAR(PrintableCodes[int32(Index)]));
        if (Found != INDEX_NONE) {
            Characters.RemoveAt(Found);
            Codes.RemoveAt(Found);
        }
    }
    for (int32 Index = 0; Index < Characters.Num() && Count < MaxMappings; ++Index) {
        // A one-character name, ended by a zero.
        const TCHAR Name[2] = {Characters[Index], 0};
        KeyCodes[Count] = Codes[Index];
        KeyNames[Count] = FString(Name);
        ++Count;
    }
    return Count;
}

uint32 FWindowsPlatformInput::GetCharKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings) {
    // Forwards to GetPrintableKeyMap; GetKeyMap queries it the same way to leave out the
    // characters named here.
    return GetPrintableKeyMap(KeyCodes, KeyNames, MaxMappings, true, false);
}

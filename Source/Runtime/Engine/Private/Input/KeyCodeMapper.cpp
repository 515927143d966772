/*
 * Builds, once, the maps from platform key codes and character codes to engine keys. Get creates
 * the single instance on first use. The constructor reads both platform tables, registers any key
 * name not already known as a plain keyboard key, and maps character codes only to keys that
 * already exist. FindKey prefers the key code over the character code.
 */
#include "Input/KeyCodeMapper.h"

#include "Containers/String.h"
#include "Templates/SharedPointer.h"
#include "Windows/WindowsPlatformInput.h"

namespace {
// Both platform tables hold at most this many pairs.
constexpr uint32 MaxKeyMappings = 256;
} // namespace

FKeyCodeMapper& FKeyCodeMapper::Get() {
    // A function-local static: it is created on the first call and returned on every later call.
    static TSharedPtr<FKeyCodeMapper> Instance(new FKeyCodeMapper());
    return *Instance;
}

FKeyCodeMapper::FKeyCodeMapper() {
    uint16 CharCodes[MaxKeyMappings];
    FString CharNames[MaxKeyMappings];
    const uint32 NumChars = FPlatformInput::GetCharKeyMap(CharCodes, CharNames, MaxKeyMappings);
    uint16 KeyCodes[MaxKeyMappings];
    FString KeyNames[MaxKeyMappings];
    const uint32 NumKeys = FPlatformInput::GetKeyMap(KeyCodes, KeyNames, MaxKeyMappings);

    for (uint32 Index = 0; Index < NumKeys; ++Index) {
        // An empty platform name gives the none name, and that entry is still mapped to its key
        // code below.
        const FKey Key(KeyNames[Index].IsEmpty() ? FName() : FName(*KeyNames[Index]));
        // A layout's own keys (named by their character) and anything else the fixed list lacks
        // become plain bindable keyboard keys.
        if (Key.KeyName.IsNone() || !EKeys::FindKeyInfo(Key).IsValid()) {
            FKeyInfo Info(Key, FKeyDisplayText(FText::FromName(Key.KeyName)), EKeyInfoFlags::NoFlags, EKeys::KeyboardCategory);
            EKeys::RegisterKey(Info);
        }
        KeyCodeToKey.Add(KeyCodes[Index], Key);
    }
    for (uint32 Index = 0; Index < NumChars; ++Index) {
        if (CharNames[Index].IsEmpty()) continue;
        const FKey Key(FName(*CharNames[Index]));
        // Unlike key codes, character codes never register new keys; an unknown character name is
        // simply left out.
        if (EKeys::FindKeyInfo(Key).IsValid()) CharCodeToKey.Add(CharCodes[Index], Key);
    }
}

FKey FKeyCodeMapper::FindKey(uint32 KeyCode, uint32 CharCode) const {
    // Both codes are cut to 16 bits to match the table keys. An unknown pair of codes yields
    // EKeys::Invalid.
    if (const FKey* Found = KeyCodeToKey.Find(uint16(KeyCode))) return *Found;
    if (const FKey* Found = CharCodeToKey.Find(uint16(CharCode))) return *Found;
    return EKeys::Invalid;
}

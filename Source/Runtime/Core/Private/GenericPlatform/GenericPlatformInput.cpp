/*
 * Fills caller arrays with printable key codes and their names: the digits first, then upper-case
 * and lower-case letters when asked, then punctuation. It stops at MaxMappings and returns how
 * many pairs it wrote.
 */
#include "GenericPlatform/GenericPlatformInput.h"

#include "Containers/String.h"

namespace GenericPlatformInputLocal {
struct FNamedCharacter {
    uint16 Code;
    const TCHAR* Name;
};
const FNamedCharacter GDigits[] = {
    {'0', TEXT("Zero")}, {'1', TEXT("One")}, {'2', TEXT("Two")},   {'3', TEXT("Three")}, {'4', TEXT("Four")},
    {'5', TEXT("Five")}, {'6', TEXT("Six")}, {'7', TEXT("Seven")}, {'8', TEXT("Eight")}, {'9', TEXT("Nine")},
};
const FNamedCharacter GPunctuation[] = {
    {';', TEXT("Semicolon")},        {'=', TEXT("Equals")},         {',', TEXT("Comma")},
    {'-', TEXT("Hyphen")},           {'.', TEXT("Period")},         {'/', TEXT("Slash")},
    {'`', TEXT("Tilde")},            {'[', TEXT("LeftBracket")},    {'\\', TEXT("Backslash")},
    {']', TEXT("RightBracket")},     {'\'', TEXT("Apostrophe")},    {' ', TEXT("SpaceBar")},
    {'&', TEXT("Ampersand")},        {'*', TEXT("Asterix")},        {'^', TEXT("Caret")},
    {':', TEXT("Colon")},            {'$', TEXT("Dollar")},         {'!', TEXT("Exclamation")},
    {'(', TEXT("LeftParantheses")},  {')', TEXT("RightParantheses")}, {'"', TEXT("Quote")},
    {'_', TEXT("Underscore")},       {224, TEXT("A_AccentGrave")},  {231, TEXT("C_Cedille")},
    {233, TEXT("E_AccentAigu")},     {232, TEXT("E_AccentGrave")},
};
} // namespace GenericPlatformInputLocal

uint32 FGenericPlatformInput::GetPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings,
                                                 bool bMapUppercaseKeys, bool bMapLowercaseKeys) {
    using namespace GenericPlatformInputLocal;
    // If either array is null, nothing is written and the result is 0.
    if (!KeyCodes || !KeyNames) return 0;
    uint32 Count = 0;
    // Pairs past MaxMappings are dropped silently, so the groups added last, punctuation first,
    // are the ones cut.
    auto Add = [&](uint16 Code, const FString& Name) {
        if (Count >= MaxMappings) return;
        KeyCodes[Count] = Code;
        KeyNames[Count] = Name;
        ++Count;
    };
    for (const FNamedCharacter& Entry : GDigits) Add(Entry.Code, FString(Entry.Name));
    // Pass 0 adds the upper-case codes 65 to 90 and pass 1 the lower-case ones, 32 higher ('a' is
    // 97). Both passes name a key by its upper-case letter.
    for (int32 Pass = 0; Pass < 2; ++Pass) {
        if ((Pass == 0 && !bMapUppercaseKeys) || (Pass == 1 && !bMapLowercaseKeys)) continue;
        for (TCHAR Character = 'A'; Character <= 'Z'; ++Character) {
            const TCHAR Name[2] = {Character, 0};
            Add(uint16(Pass == 0 ? Character : Character + ('a' - 'A')), FString(Name));
        }
    }
    for (const FNamedCharacter& Entry : GPunctuation) Add(Entry.Code, FString(Entry.Name));
    // With both letter cases and enough room, the count is 10 digits, 26 upper-case letters, 26
    // lower-case letters and 26 punctuation entries, 88 in all.
    return Count;
}

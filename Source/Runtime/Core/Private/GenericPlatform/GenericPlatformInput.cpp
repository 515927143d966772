#include "GenericPlatform/GenericPlatformInput.h"

#include "Containers/String.h"

namespace GenericPlatformInputDetail {

struct FPrintableKey {
    uint16 Code;
    const TCHAR* Name;
};

const FPrintableKey DigitKeys[] = {
    {'0', TEXT("Zero")}, {'1', TEXT("One")}, {'2', TEXT("Two")},   {'3', TEXT("Three")}, {'4', TEXT("Four")},
    {'5', TEXT("Five")}, {'6', TEXT("Six")}, {'7', TEXT("Seven")}, {'8', TEXT("Eight")}, {'9', TEXT("Nine")},
};

const FPrintableKey OtherKeys[] = {
    {';', TEXT("Semicolon")},        {'=', TEXT("Equals")},           {',', TEXT("Comma")},
    {'-', TEXT("Hyphen")},           {'.', TEXT("Period")},           {'/', TEXT("Slash")},
    {'`', TEXT("Tilde")},            {'[', TEXT("LeftBracket")},      {'\\', TEXT("Backslash")},
    {']', TEXT("RightBracket")},     {'\'', TEXT("Apostrophe")},      {' ', TEXT("SpaceBar")},
    {'&', TEXT("Ampersand")},        {'*', TEXT("Asterix")},          {'^', TEXT("Caret")},
    {':', TEXT("Colon")},            {'$', TEXT("Dollar")},           {'!', TEXT("Exclamation")},
    {'(', TEXT("LeftParantheses")},  {')', TEXT("RightParantheses")}, {'"', TEXT("Quote")},
    {'_', TEXT("Underscore")},       {224, TEXT("A_AccentGrave")},    {231, TEXT("C_Cedille")},
    {233, TEXT("E_AccentAigu")},     {232, TEXT("E_AccentGrave")},
};

} // namespace GenericPlatformInputDetail

uint32 FGenericPlatformInput::GetPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings,
                                                 bool bMapUppercaseKeys, bool bMapLowercaseKeys) {
    using namespace GenericPlatformInputDetail;
    uint32 NumMappings = 0;
    auto Add = [&](uint16 Code, const FString& Name) {
        if (NumMappings >= MaxMappings) return;
        KeyCodes[NumMappings] = Code;
        KeyNames[NumMappings] = Name;
        ++NumMappings;
    };

    for (const FPrintableKey& Key : DigitKeys) Add(Key.Code, FString(Key.Name));
    if (bMapUppercaseKeys) {
        for (TCHAR Letter = 'A'; Letter <= 'Z'; ++Letter) Add(uint16(Letter), FString::Chr(Letter));
    }
    if (bMapLowercaseKeys) {
        // A lower-case letter is the same key as its capital.
        for (TCHAR Letter = 'a'; Letter <= 'z'; ++Letter) Add(uint16(Letter), FString::Chr(TCHAR(Letter - 'a' + 'A')));
    }
    for (const FPrintableKey& Key : OtherKeys) Add(Key.Code, FString(Key.Name));
    return NumMappings;
}

// Enumerations and structs made as content rather than in native code.
#include "Engine/UserDefinedEnum.h"
#include "Engine/UserDefinedStruct.h"

#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/NativeClass.h"
#include "UObject/UObjectHash.h"

IMPLEMENT_OBJECT_CLASS(UUserDefinedEnum, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UUserDefinedStruct, u"/Script/Engine", CLF_None) {}

// ---- User-defined enumerations ----

FString UUserDefinedEnum::GenerateFullEnumName(const TCHAR* InEnumName) const {
    if (!InEnumName || !*InEnumName) return FString();
    return Super::GenerateFullEnumName(InEnumName);
}

FText UUserDefinedEnum::GetDisplayTextOfValue(int32 Index) const {
    if (DisplayNames.IsValidIndex(Index)) return DisplayNames[Index];
    return Super::GetDisplayTextOfValue(Index);
}

// ---- User-defined structs ----

// "<Visible>_<n>_" followed by a 32-character identifier: the visible part is what precedes the
// last '_' before the identifier and its separator.
FString UUserDefinedStruct::PropertyNameToDisplayName(FName InName) const {
    constexpr int32 IdentifierLength = 32;
    const FString Text = InName.ToString();
    if (Text.Len() > IdentifierLength + 3) {
        const FString Head = Text.Left(Text.Len() - (IdentifierLength + 1));
        const int32 Underscore = Head.Find(u"_", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
        if (Underscore > 0) return Text.Left(Underscore);
    }
    return Text;
}

void UUserDefinedStruct::PreloadAndLink() {
    FLinkerLoad* Linker = GetLinkerOfObject(this);
    if (!Linker || PropertyChain) return;
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(this, Inner, true);
    for (UObject* Object : Inner) Linker->Preload(Object);
    Linker->Preload(this);
    if (!PropertyChain) LinkProperties(true);
}

// Registers every row of the engine's enumeration table as a deferred enumeration of
// "/Script/Engine": one getter per row, each with its own cache, so the object system's drain
// and any earlier caller build the enumeration once.
#include "Registrations/EngineEnumTable.h"
#include "Registrations/EngineEnums.h"
#include "Physics/CollisionResponse.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/CString.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Enum.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "World/URL.h"

#include <array>
#include <utility>

namespace {

constexpr const TCHAR* GEnginePackage = TEXT("/Script/Engine");

// The value names of a row (see EngineEnumTable.h for the notation), in value order.
TArray<FName> ExpandValueNames(const FEngineEnumRow& Row) {
    TArray<FName> Names;
    const FString Prefix = FString(Row.Name) + TEXT("::");
    // With a nonzero Form every name is qualified as "Row::Short"; with Form zero the short token
    // is used as is.
    auto AddName = [&](const FString& Short) { Names.Add(FName(*(Row.Form != 0 ? Prefix + Short : Short))); };
    for (const TCHAR* Cursor = Row.Values; *Cursor;) {
        while (*Cursor == TEXT(' ')) ++Cursor;
        const TCHAR* End = Cursor;
        while (*End && *End != TEXT(' ')) ++End;
        // Only trailing spaces lead here, so the loop stops before adding an empty name.
        if (End == Cursor) break;
        FString Token(int32(End - Cursor), Cursor);
        Cursor = End;

        // A trailing "=N" pads the list with spacer names up to index N, so the token lands at
        // index N. For example, with two names already added, "X=5" adds spacers at indices 2, 3
        // and 4 and then X. If N is not above the current count, nothing is added. Spacers always
        // carry the row prefix, whatever the Form.
        int32 Mark = INDEX_NONE;
        if (Token.FindChar(TEXT('='), Mark)) {
            const int32 Number = FCString::Atoi(*Token + Mark + 1);
            while (Names.Num() < Number) {
                Names.Add(FName(*FString::Printf(TEXT("%s::UnusedSpacer_%d"), Row.Name, Names.Num())));
            }
            Token = Token.Left(Mark);
        }
        // "Stem{A..B}" expands to StemA through StemB inclusive, so "Slot{1..3}" gives Slot1,
        // Slot2 and Slot3. Strtoi leaves Dots on the "..", and Atoi on Dots + 2 stops at the
        // closing brace. If A is greater than B, the token adds nothing.
        if (Token.FindChar(TEXT('{'), Mark)) {
            const TCHAR* Range = *Token + Mark + 1;
            TCHAR* Dots = nullptr;
            const int32 First = int32(FCString::Strtoi(Range, &Dots, 10));
            const int32 Last = FCString::Atoi(Dots + 2);
            const FString Stem = Token.Left(Mark);
            for (int32 Number = First; Number <= Last; ++Number) AddName(Stem + FString::FromInt(Number));
            continue;
        }
        AddName(Token);
    }
    return Names;
}

// Cache is the row's slot in GEngineEnumCache, so only the first call creates the package object
// and the enum, and later calls return that same pointer.
UEnum* BuildEngineEnum(UEnum*& Cache, const FEngineEnumRow& Row) {
    if (Cache) return Cache;
    UPackage* Package = CreatePackageObject(nullptr, GEnginePackage);
    Cache = NewObject<UEnum>(Package, UEnum::StaticClass(), FName(Row.Name), RF_Public | RF_Native | RF_Transient);
    Cache->SetValueNames(ExpandValueNames(Row), Row.Form);
    return Cache;
}

// Each entry stays null until its row is first built.
UEnum* GEngineEnumCache[GEngineEnumCount] = {};

// Each instantiation is a separate parameterless function with its row index fixed at compile
// time, which is what lets it serve as an FDeferredEnumGetter.
template <int32 Index>
UEnum* GetEngineEnumAt() {
    return BuildEngineEnum(GEngineEnumCache[Index], GEngineEnumRows[Index]);
}

template <int32... Indices>
constexpr std::array<FDeferredEnumGetter, sizeof...(Indices)> MakeGetters(std::integer_sequence<int32, Indices...>) {
    return {&GetEngineEnumAt<Indices>...};
}

constexpr std::array<FDeferredEnumGetter, GEngineEnumCount> GEngineEnumGetters =
    MakeGetters(std::make_integer_sequence<int32, GEngineEnumCount>());

// A namespace-scope instance, so its constructor queues all the getters during static
// initialisation, before any drain.
struct FEngineEnumRegistrar {
    FEngineEnumRegistrar() {
        for (const FDeferredEnumGetter Getter : GEngineEnumGetters) AddDeferredEnumRegistration(Getter, GEnginePackage);
    }
};
FEngineEnumRegistrar GEngineEnumRegistrar;

// The row of a name; the table is short and looked up once per enumeration a C++ type names.
int32 FindRow(const TCHAR* Name) {
    for (int32 Index = 0; Index < GEngineEnumCount; ++Index) {
        if (FCString::Strcmp(GEngineEnumRows[Index].Name, Name) == 0) return Index;
    }
    return INDEX_NONE;
}

} // namespace

int32 GetNumEngineEnums() { return GEngineEnumCount; }

// Goes through the same getters as the drain, so both share one cache. An index out of range
// returns null.
UEnum* GetEngineEnum(int32 Index) { return Index >= 0 && Index < GEngineEnumCount ? GEngineEnumGetters[Index]() : nullptr; }

UEnum* FindEngineEnum(const TCHAR* Name) {
    // A null or unknown name returns null without building anything.
    const int32 Row = Name ? FindRow(Name) : INDEX_NONE;
    return Row == INDEX_NONE ? nullptr : GEngineEnumGetters[Row]();
}

// Each call repeats the linear name search, then returns the cached enum.
UEnum* TNativeEnumOf<ETravelFailure::Type>::Get() { return FindEngineEnum(TEXT("ETravelFailure")); }
UEnum* TNativeEnumOf<ENetworkFailure::Type>::Get() { return FindEngineEnum(TEXT("ENetworkFailure")); }
UEnum* TNativeEnumOf<ECollisionChannel>::Get() { return FindEngineEnum(TEXT("ECollisionChannel")); }
UEnum* TNativeEnumOf<ECollisionEnabled>::Get() { return FindEngineEnum(TEXT("ECollisionEnabled")); }
UEnum* TNativeEnumOf<ECollisionResponse>::Get() { return FindEngineEnum(TEXT("ECollisionResponse")); }
UEnum* TNativeEnumOf<ETravelType>::Get() { return FindEngineEnum(TEXT("ETravelType")); }

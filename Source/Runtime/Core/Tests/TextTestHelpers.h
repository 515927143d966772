// Helpers shared by the text tests: exact (case-sensitive) views of display strings.
#pragma once

#include "Containers/String.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/Crc.h"

#include <string>

inline std::u16string TextU16(const FString& String) { return std::u16string(*String); }
inline std::u16string TextU16(const FText& Text) { return std::u16string(*Text.ToString()); }

inline uint32 SourceHash(const TCHAR* Source) { return FCrc::StringCrc32(Source); }

// Builds the trackers of one load: (culture index, namespace, key, source hash, translation).
struct FTextLoad {
    TArray<FLocalizationEntryTracker> Trackers;

    explicit FTextLoad(int32 NumCultures) {
        for (int32 Index = 0; Index < NumCultures; ++Index) Trackers.Add(FLocalizationEntryTracker());
    }
    FTextLoad& Entry(int32 Culture, const TCHAR* Namespace, const TCHAR* Key, uint32 Hash, const TCHAR* Localized) {
        FLocalizationEntryTracker::FKeyTable& Keys = Trackers[Culture].Namespaces.FindOrAdd(FString(Namespace));
        Keys.FindOrAdd(FString(Key)).Add(FLocalizationEntry{FString(u"/Loc/Game.locres"), Hash, FString(Localized)});
        return *this;
    }
    void Apply() { FTextLocalizationManager::Get().UpdateDisplayStringTable(Trackers); }
};


// A key not used before in this process, for tests that localise it (repeated runs included).
inline FString UniqueTestKey(const TCHAR* Prefix) {
    static int32 Counter = 0;
    return FString::FromFormat(u"%s%d", Prefix, ++Counter);
}

// Makes the named culture current for a scope (numbers, dates and collation follow it) and puts
// the previous current culture back afterwards.
class FScopedTestCulture {
public:
    explicit FScopedTestCulture(const TCHAR* Name) {
        FInternationalization* Internationalization = FInternationalization::Get();
        if (const FCulturePtr Previous = Internationalization->GetCurrentCulture(); Previous.IsValid()) {
            PreviousName = Previous->GetName();
        }
        bSet = Internationalization->SetCurrentCulture(FString(Name));
    }
    ~FScopedTestCulture() {
        if (!PreviousName.IsEmpty()) FInternationalization::Get()->SetCurrentCulture(PreviousName);
    }
    bool IsSet() const { return bSet; }

private:
    FString PreviousName;
    bool bSet = false;
};

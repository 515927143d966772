/*
 * UMetaData stores name-to-string metadata for each object, keyed by weak object pointers. Saving
 * first drops the entries whose object is gone, then writes the pair count, and for each object
 * its entries. Loading reads into a separate map and keeps the object's current map when the
 * archive reports ReservedOperation5 for an object whose load has completed. Key renames are read
 * from the engine config once, kept in a function-local static, and applied after every load.
 */
#include "UObject/MetaData.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/CString.h"
#include "Misc/Parse.h"
#include "Serialization/Archive.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UMetaData, u"/Script/CoreUObject", CLF_Intrinsic) {}

namespace MetaDataDetail {

// bRead makes sure the config section is parsed only once.
struct FKeyRedirects {
    TMap<FName, FName> OldToNew;
    bool bRead = false;
};

FKeyRedirects& KeyRedirects() {
    static FKeyRedirects Redirects;
    return Redirects;
}

// The keys are copied first because entries are removed and added during the loop. A missing or
// None new name keeps the old key. If the new key already exists, Add replaces its value.
void ApplyKeyRedirects(TMap<FWeakObjectPtr, TMap<FName, FString>>& Map) {
    const TMap<FName, FName>& Redirects = KeyRedirects().OldToNew;
    if (Redirects.Num() == 0) return;
    for (auto& ObjectPair : Map) {
        TMap<FName, FString>& Values = ObjectPair.Value;
        TArray<FName> Keys;
        Values.GenerateKeyArray(Keys);
        for (const FName& OldKey : Keys) {
            const FName* NewKey = Redirects.Find(OldKey);
            if (NewKey == nullptr || NewKey->IsNone()) continue;
            const FString Value = Values.FindChecked(OldKey);
            Values.Remove(OldKey);
            Values.Add(*NewKey, Value);
        }
    }
}

} // namespace MetaDataDetail

UMetaData::~UMetaData() {
    for (auto& Pair : ObjectMetaDataMap) Pair.Value.Empty();
    ObjectMetaDataMap.Empty();
}

const TMap<FName, FName>& UMetaData::GetMetadataRedirects() { return MetaDataDetail::KeyRedirects().OldToNew; }

void UMetaData::ReadMetadataRedirects() {
    MetaDataDetail::FKeyRedirects& Redirects = MetaDataDetail::KeyRedirects();
    // With no config loaded, bRead stays false, so a later call tries again.
    if (Redirects.bRead || GConfig == nullptr) return;
    if (FConfigSection* Section = GConfig->FindSection(u"CoreUObject.Metadata", false, true, GEngineIni)) {
        const FName RedirectKey(u"MetadataRedirects");
        for (const auto& Pair : *Section) {
            if (Pair.Key != RedirectKey) continue;
            FName OldKey;
            FName NewKey;
            FParseHelpers::ValueToName(*Pair.Value, u"OldKey=", OldKey);
            FParseHelpers::ValueToName(*Pair.Value, u"NewKey=", NewKey);
            // If an old key is listed more than once, the last line read wins.
            Redirects.OldToNew.Add(OldKey, NewKey);
        }
    }
    Redirects.bRead = true;
}

void UMetaData::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);

    // Entries for destroyed objects are pruned only when saving.
    if (Ar.IsSaving()) {
        TArray<FWeakObjectPtr> Gone;
        for (const auto& Pair : ObjectMetaDataMap) {
            if (!Pair.Key.IsValid()) Gone.Add(Pair.Key);
        }
        for (const FWeakObjectPtr& Key : Gone) ObjectMetaDataMap.Remove(Key);
    }

    if (!Ar.IsLoading()) {
        int32 PairCount = ObjectMetaDataMap.Num();
        Ar << PairCount;
        for (auto& Pair : ObjectMetaDataMap) {
            UObject* Object = Pair.Key.Get();
            Ar << Object;
            int32 EntryCount = Pair.Value.Num();
            Ar << EntryCount;
            for (auto& Entry : Pair.Value) {
                FName Key = Entry.Key;
                Ar << Key;
                Ar << Entry.Value;
            }
        }
        return;
    }

    TMap<FWeakObjectPtr, TMap<FName, FString>> Loaded;
    int32 PairCount = 0;
    Ar << PairCount;
    // Counts come from the file: the loops stop at the first failed read instead of trusting
    // them, so a corrupt count costs no more than the data that is there.
    for (int32 PairIndex = 0; PairIndex < PairCount && !Ar.IsError(); ++PairIndex) {
        UObject* Object = nullptr;
        Ar << Object;
        int32 EntryCount = 0;
        Ar << EntryCount;
        // FindOrAdd merges the entries when the same object appears more than once in the data.
        TMap<FName, FString>& Values = Loaded.FindOrAdd(FWeakObjectPtr(Object));
        for (int32 EntryIndex = 0; EntryIndex < EntryCount && !Ar.IsError(); ++EntryIndex) {
            FName Key;
            FString Value;
            Ar << Key;
            Ar << Value;
            if (!Ar.IsError()) Values.Add(Key, Value);
        }
    }
    // An archive that claims this object (ReservedOperation5) while its load has completed is
    // re-reading it for its own purposes: the map the object already has stays.
    if (!(Ar.ReservedOperation5(this) && HasAnyFlags(RF_LoadCompleted))) ObjectMetaDataMap = std::move(Loaded);

    ReadMetadataRedirects();
    MetaDataDetail::ApplyKeyRedirects(ObjectMetaDataMap);
}

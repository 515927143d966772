#include "Internationalization/TextLocalizationManager.h"

#include "Misc/Crc.h"

namespace {
uint32 HashSourceString(const FString* SourceString) {
    return SourceString ? FCrc::StringCrc32(**SourceString) : 0;
}
} // namespace

FTextLocalizationManager& FTextLocalizationManager::Get() {
    // Never destroyed: static texts destroyed at exit may still release display strings that
    // the tables refer to.
    static FTextLocalizationManager* Instance = new FTextLocalizationManager();
    return *Instance;
}

const FString& FTextLocalizationManager::GetUninitializedAccessText() {
    static const FString* Text = new FString(u"Can't access string. Loc System hasn't been initialized yet!");
    return *Text;
}

void FTextLocalizationManager::Register(const FString& Namespace, const FString& Key, FDisplayStringEntry&& Entry) {
    FKeyTable* KeyTable = DisplayStringTable.Find(Namespace);
    if (!KeyTable) KeyTable = &DisplayStringTable.Get(DisplayStringTable.Add(Namespace, FKeyTable())).Value;
    NamespaceKeyTable.Add(Entry.DisplayString, FNamespaceKeyEntry{Namespace, Key});
    KeyTable->Add(Key, std::move(Entry));
}

FTextDisplayStringRef FTextLocalizationManager::GetDisplayString(const FString& Namespace, const FString& Key,
                                                                 const FString* SourceString) {
    FScopeLock Lock(&TableLock);

    if (Namespace.IsEmpty() && Key.IsEmpty()) {
        return MakeShared<FString, ESPMode::ThreadSafe>(SourceString ? *SourceString : FString());
    }

    if (FKeyTable* KeyTable = DisplayStringTable.Find(Namespace)) {
        if (FDisplayStringEntry* Entry = KeyTable->Find(Key)) {
            if (SourceString) {
                const uint32 SourceHash = HashSourceString(SourceString);
                if (SourceHash != 0 && SourceHash != Entry->SourceStringHash) {
                    // The source changed since the entry was made: show the new source until a
                    // translation for it is loaded.
                    Entry->SourceStringHash = SourceHash;
                    Entry->DisplayString.Get() = *SourceString;
                    Entry->bIsLocalized = false;
                }
            }
            return Entry->DisplayString;
        }
    }

    FTextDisplayStringRef DisplayString = MakeShared<FString, ESPMode::ThreadSafe>(SourceString ? *SourceString : FString());
    if (bIsInitialized) return DisplayString; // late lookups stay unregistered

    // Registered before the first load so that the load can localise it.
    if (DisplayString->IsEmpty()) DisplayString.Get() = GetUninitializedAccessText();
    Register(Namespace, Key, FDisplayStringEntry{false, FString(), HashSourceString(SourceString), DisplayString});
    return DisplayString;
}

bool FTextLocalizationManager::FindDisplayString(const FString& Namespace, const FString& Key,
                                                 FTextDisplayStringPtr& OutDisplayString) {
    FScopeLock Lock(&TableLock);
    const FKeyTable* KeyTable = DisplayStringTable.Find(Namespace);
    const FDisplayStringEntry* Entry = KeyTable ? KeyTable->Find(Key) : nullptr;
    if (!Entry) return false;
    OutDisplayString = Entry->DisplayString;
    return true;
}

bool FTextLocalizationManager::FindNamespaceAndKeyFromDisplayString(const FTextDisplayStringRef& DisplayString,
                                                                    FString& OutNamespace, FString& OutKey) {
    FScopeLock Lock(&TableLock);
    const FNamespaceKeyEntry* Entry = NamespaceKeyTable.Find(DisplayString);
    if (!Entry) return false;
    OutNamespace = Entry->Namespace;
    OutKey = Entry->Key;
    return true;
}

void FTextLocalizationManager::UpdateDisplayStringTable(const TArray<FLocalizationEntryTracker>& Trackers) {
    {
        // Held for the whole update so that lookups on other threads never see half a load.
        FScopeLock Lock(&TableLock);

        // Refresh the entries that exist: the first tracker that has the key decides.
        for (auto& NamespacePair : DisplayStringTable) {
            for (auto& KeyPair : NamespacePair.Value) {
                FDisplayStringEntry& Entry = KeyPair.Value;
                const FLocalizationEntry* Loaded = nullptr;
                for (const FLocalizationEntryTracker& Tracker : Trackers) {
                    const FLocalizationEntryTracker::FKeyTable* KeyTable = Tracker.Namespaces.Find(NamespacePair.Key);
                    const TArray<FLocalizationEntry>* Entries = KeyTable ? KeyTable->Find(KeyPair.Key) : nullptr;
                    if (Entries && Entries->Num() > 0) {
                        Loaded = &(*Entries)[0];
                        break;
                    }
                }
                if (Loaded && Loaded->SourceStringHash == Entry.SourceStringHash) {
                    Entry.bIsLocalized = true;
                    Entry.DisplayString.Get() = Loaded->LocalizedString;
                } else {
                    // A translation made for another source is never applied; a string localised
                    // for the previous culture keeps its text.
                    if (!Entry.bIsLocalized && Entry.DisplayString->Equals(GetUninitializedAccessText(), ESearchCase::IgnoreCase)) {
                        Entry.DisplayString->Empty();
                    }
                    Entry.bIsLocalized = false;
                }
            }
        }

        // Add the keys nobody asked for yet; the most specific culture's entry wins.
        for (const FLocalizationEntryTracker& Tracker : Trackers) {
            for (const auto& NamespacePair : Tracker.Namespaces) {
                for (const auto& KeyPair : NamespacePair.Value) {
                    if (KeyPair.Value.Num() == 0) continue;
                    const FKeyTable* KeyTable = DisplayStringTable.Find(NamespacePair.Key);
                    if (KeyTable && KeyTable->Contains(KeyPair.Key)) continue;
                    const FLocalizationEntry& Loaded = KeyPair.Value[0];
                    Register(NamespacePair.Key, KeyPair.Key,
                             FDisplayStringEntry{true, Loaded.LocResId, Loaded.SourceStringHash,
                                                 MakeShared<FString, ESPMode::ThreadSafe>(Loaded.LocalizedString)});
                }
            }
        }

        __atomic_add_fetch(&TextRevision, 1, __ATOMIC_ACQ_REL);
    }
    OnTextRevisionChanged.Broadcast();
}

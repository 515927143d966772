// FTextLocalizationManager: the process-wide table from (namespace, key) to the one shared
// display string that every localised text of that identity holds. Loading localisation
// resources rewrites those strings in place and advances the text revision, which tells text
// histories and other caches that display strings may have changed. Namespaces and keys compare
// ignoring case.
// Threading: lookups may come from any thread and take the table lock; table updates come from
// the thread that changes the culture and take the same lock for their whole run.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Text.h"

// One translation read from a localisation resource file.
struct FLocalizationEntry {
    FString LocResId;           // full path of the file it was read from
    uint32 SourceStringHash = 0; // hash of the source string it translates, as stored
    FString LocalizedString;
};

class FArchive;

// The entries loaded for one culture: namespace -> key -> entries in the order they were read
// (a key always has at least one entry).
//
// A localisation resource file (".locres") holds, little-endian: uint32 namespace count, then
// per namespace its FString name, uint32 key count and per key the FString key, the uint32
// StringCrc32 of the source string translated and the FString translation. No header; bytes
// after the last namespace are not read.
struct FLocalizationEntryTracker {
    using FKeyTable = TMap<FString, TArray<FLocalizationEntry>>;
    using FNamespaceTable = TMap<FString, FKeyTable>;
    FNamespaceTable Namespaces;

    // Reads every "*.locres" file directly in the directory (not below it), each under its
    // absolute path.
    void ReadFromDirectory(const FString& DirectoryPath);
    // Reads one file; false when it cannot be opened (silently) or reading it failed.
    bool ReadFromFile(const FString& FilePath);
    // Appends every entry of the archive under Identifier. A file whose counts promise more than
    // it holds stops at the first failed read: what was read before stays.
    void ReadFromArchive(FArchive& Archive, const FString& Identifier);
    // Warns about every key whose entries disagree on source hash or (ignoring case) text.
    void ReportCollisions() const;
};

class FTextLocalizationManager {
public:
    // The instance, made on first use and never destroyed. The first call comes from the main
    // thread during start-up.
    static FTextLocalizationManager& Get();

    // The shared display string for (Namespace, Key). With both empty: a new unregistered string
    // holding the source. A known key whose stored source hash differs from Source's (non-zero)
    // hash is reset to Source. An unknown key before initialisation is registered (an empty
    // source shows a placeholder until the first load); after initialisation it yields a new
    // unregistered copy of Source. Source may be null. Never fails.
    FTextDisplayStringRef GetDisplayString(const FString& Namespace, const FString& Key, const FString* SourceString);

    // The namespace and key registered for this display string object; the outputs are assigned
    // only when the result is true.
    bool FindNamespaceAndKeyFromDisplayString(const FTextDisplayStringRef& DisplayString, FString& OutNamespace,
                                              FString& OutKey);

    int32 GetTextRevision() const { return __atomic_load_n(&TextRevision, __ATOMIC_ACQUIRE); }

    // Applies freshly loaded resources, most specific culture first: known entries take the
    // first matching translation, new keys are added, then the revision advances by one and
    // OnTextRevisionChanged is broadcast (also when nothing changed).
    void UpdateDisplayStringTable(const TArray<FLocalizationEntryTracker>& Trackers);

    // Loads the resources of a culture and applies them: game folders (when bLoadGame), editor,
    // tool-tip and property-name folders (when bLoadEditor), then engine folders. Nothing happens
    // for a culture ICU has no data for.
    void LoadLocalizationResourcesForCulture(const FString& CultureName, bool bLoadEditor, bool bLoadGame);
    // The same from the given localisation folders, in priority order: for the culture and each
    // parent culture (most specific first) the files of its folder in every localisation folder
    // (culture folders are matched in canonical form, "en-US" for en_US) make one tracker, and the
    // trackers update the table.
    void LoadLocalizationResources(const FString& CultureName, const TArray<FString>& LocalizationPaths);

    // Loads the resources of the new current culture: engine resources only until the manager
    // is initialised, game and engine resources afterwards. Subscribed to the culture changes by
    // StartTextLocalization.
    void HandleCultureChanged();

    // Set once, after the first full load of localisation resources at start-up.
    bool IsInitialized() const { return bIsInitialized; }
    void MarkInitialized() { bIsInitialized = true; }

    // Broadcast after each revision increment.
    FSimpleMulticastDelegate OnTextRevisionChanged;

    // What an absent key with an empty source shows until the first load.
    static const FString& GetUninitializedAccessText();

private:
    struct FDisplayStringEntry {
        bool bIsLocalized = false;
        FString LocResId;
        uint32 SourceStringHash = 0;
        FTextDisplayStringRef DisplayString;
    };
    struct FNamespaceKeyEntry {
        FString Namespace;
        FString Key;
    };
    using FKeyTable = TMap<FString, FDisplayStringEntry>;

    FTextLocalizationManager() = default;
    FTextLocalizationManager(const FTextLocalizationManager&) = delete;
    FTextLocalizationManager& operator=(const FTextLocalizationManager&) = delete;
    void Register(const FString& Namespace, const FString& Key, FDisplayStringEntry&& Entry);

    friend class FText;
    // Finds the display string of an existing entry; used by FText::FindText.
    bool FindDisplayString(const FString& Namespace, const FString& Key, FTextDisplayStringPtr& OutDisplayString);

    bool bIsInitialized = false;
    FCriticalSection TableLock;
    TMap<FString, FKeyTable> DisplayStringTable;
    TMap<FTextDisplayStringRef, FNamespaceKeyEntry> NamespaceKeyTable;
    int32 TextRevision = 0;
};

// Called once early in application start-up: subscribes the manager to culture changes (which
// makes the internationalisation singleton and starts ICU).
void StartTextLocalization();

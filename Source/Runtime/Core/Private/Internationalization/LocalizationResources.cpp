/*
 * Finds and reads the .locres localisation resources for a culture and hands them to the text
 * localization manager. Loading checks the culture and lists the culture subfolders of each
 * localisation folder once. It then fills one FLocalizationEntryTracker per name in the culture's
 * prioritized parent list, reading every folder that has a matching subfolder. Each tracker warns
 * about conflicting entries, and all trackers then go to UpdateDisplayStringTable in that order.
 * Once StartTextLocalization has registered the handler, a culture change reloads resources for
 * the new current culture.
 */
#include "Internationalization/TextLocalizationManager.h"

#include "HAL/FileManager.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

DEFINE_LOG_CATEGORY_STATIC(LogLocalizationResources, Log, All);

namespace LocalizationResourcesDetail {

// Canonical culture name -> the folder that holds it, for one localisation folder.
using FCultureDirectoryMap = TMap<FString, FString>;

FCultureDirectoryMap MapCultureDirectories(const FString& LocalizationPath) {
    TArray<FString> Directories;
    GetFileManager().FindFiles(Directories, *FPaths::Combine(LocalizationPath, u"*"), false, true);
    FCultureDirectoryMap Map;
    // Folder names are canonicalized so that an "en-US" folder is found under en_US. When two
    // folders share a canonical name, only the later one stays in the map.
    for (const FString& Directory : Directories) Map.Add(CanonicalizeCultureName(Directory), Directory);
    return Map;
}

// A culture ICU has data of its own for; null for any other name.
FCulturePtr FindCultureWithoutFallback(const FString& CultureName) {
    FInternationalization* Internationalization = FInternationalization::Get();
    return Internationalization ? Internationalization->GetImplementation().FindOrMakeCulture(CultureName, false)
                                : FCulturePtr();
}

} // namespace LocalizationResourcesDetail

// ---- FLocalizationEntryTracker ----

void FLocalizationEntryTracker::ReadFromArchive(FArchive& Archive, const FString& Identifier) {
    uint32 NamespaceCount = 0;
    Archive << NamespaceCount;
    // The stream holds a namespace count, then for each namespace its name and a key count, and
    // for each key the key, a source hash and the localized string.
    for (uint32 NamespaceIndex = 0; NamespaceIndex < NamespaceCount && !Archive.IsError(); ++NamespaceIndex) {
        FString Namespace;
        Archive.SerializeString(Namespace);
        uint32 KeyCount = 0;
        Archive << KeyCount;
        if (Archive.IsError()) return;
        FKeyTable* KeyTable = Namespaces.Find(Namespace);
        if (!KeyTable) KeyTable = &Namespaces.Get(Namespaces.Add(Namespace, FKeyTable())).Value;

        for (uint32 KeyIndex = 0; KeyIndex < KeyCount; ++KeyIndex) {
            FString Key;
            Archive.SerializeString(Key);
            FLocalizationEntry Entry;
            // Each entry keeps its file path so that collision reports can name where it came
            // from.
            Entry.LocResId = Identifier;
            Archive << Entry.SourceStringHash;
            Archive.SerializeString(Entry.LocalizedString);
            // A record cut off by the end of the file is not an entry.
            if (Archive.IsError()) return;
            TArray<FLocalizationEntry>* Entries = KeyTable->Find(Key);
            if (!Entries) Entries = &KeyTable->Get(KeyTable->Add(Key, TArray<FLocalizationEntry>())).Value;
            // Entries for one key from several files, or repeated within one file, accumulate in
            // one array rather than replacing one another; ReportCollisions judges them
            // afterwards.
            Entries->Add(std::move(Entry));
        }
    }
}

bool FLocalizationEntryTracker::ReadFromFile(const FString& FilePath) {
    FArchive* Reader = GetFileManager().CreateFileReader(*FilePath, FILEREAD_None);
    if (!Reader) return false;
    ReadFromArchive(*Reader, FilePath);
    // Returns what Close reports for the reader; entries already read stay in the tracker either
    // way.
    const bool bOk = Reader->Close();
    delete Reader;
    return bOk;
}

void FLocalizationEntryTracker::ReadFromDirectory(const FString& DirectoryPath) {
    TArray<FString> Files;
    GetFileManager().FindFiles(Files, *FPaths::Combine(DirectoryPath, u"*.locres"), true, false);
    // Only files directly inside DirectoryPath are read. Each path is made full, so the entries'
    // LocResId is an absolute path.
    for (const FString& File : Files) ReadFromFile(FPaths::ConvertRelativePathToFull(FPaths::Combine(DirectoryPath, File)));
}

void FLocalizationEntryTracker::ReportCollisions() const {
    for (const auto& NamespacePair : Namespaces) {
        for (const auto& KeyPair : NamespacePair.Value) {
            const TArray<FLocalizationEntry>& Entries = KeyPair.Value;
            bool bConflict = false;
            for (int32 First = 0; First < Entries.Num() && !bConflict; ++First) {
                for (int32 Second = First + 1; Second < Entries.Num() && !bConflict; ++Second) {
                    // A pair conflicts when the hashes differ or the strings differ by more than
                    // letter case. Example: "Open" and "open" with equal hashes agree, while
                    // "Open" and "Opened" conflict. On a conflict every entry for the key is
                    // listed, not just the pair.
                    bConflict = Entries[First].SourceStringHash != Entries[Second].SourceStringHash ||
                                !Entries[First].LocalizedString.Equals(Entries[Second].LocalizedString, ESearchCase::IgnoreCase);
                }
            }
            if (!bConflict) continue;
            FString List;
            for (int32 Index = 0; Index < Entries.Num(); ++Index) {
                if (Index > 0) List += u"\n";
                // The hash is printed as int32, so a value above 2147483647 shows as negative.
                List += FString::Printf(u"Localization Resource: (%s) Source String Hash: (%d) Localized String: (%s)",
                                        *Entries[Index].LocResId, int32(Entries[Index].SourceStringHash),
                                        *Entries[Index].LocalizedString);
            }
            FW_LOG(LogLocalizationResources, Warning,
                   u"Loaded localization resources contain conflicting entries for (Namespace:%s, Key:%s):\n%s",
                   *NamespacePair.Key, *KeyPair.Key, *List);
        }
    }
}

// ---- Loading ----

void FTextLocalizationManager::LoadLocalizationResourcesForCulture(const FString& CultureName, bool bLoadEditor,
                                                                   bool bLoadGame) {
    using namespace LocalizationResourcesDetail;
    // LoadLocalizationResources makes the same check again; here it avoids collecting paths for a
    // culture that ICU has no data of its own for.
    if (!FindCultureWithoutFallback(CultureName).IsValid()) return;

    TArray<FString> Paths;
    // Paths are gathered in this order: game, editor, tool tips, property names, engine.
    if (bLoadGame) Paths.Append(FPaths::GetGameLocalizationPaths());
    if (bLoadEditor) {
        Paths.Append(FPaths::GetEditorLocalizationPaths());
        Paths.Append(FPaths::GetToolTipLocalizationPaths());
        bool bLoadPropertyNames = true;
        // The editor ini decides when it has the setting; the engine ini is read only when the
        // editor ini lacks it. When neither has it, property names are loaded.
        if (GConfig && !GConfig->GetBool(u"Internationalization", u"ShouldLoadLocalizedPropertyNames", bLoadPropertyNames, GEditorIni)) {
            GConfig->GetBool(u"Internationalization", u"ShouldLoadLocalizedPropertyNames", bLoadPropertyNames, GEngineIni);
        }
        if (bLoadPropertyNames) Paths.Append(FPaths::GetPropertyNameLocalizationPaths());
    }
    Paths.Append(FPaths::GetEngineLocalizationPaths());
    LoadLocalizationResources(CultureName, Paths);
}

void FTextLocalizationManager::LoadLocalizationResources(const FString& CultureName,
                                                         const TArray<FString>& LocalizationPaths) {
    using namespace LocalizationResourcesDetail;
    const FCulturePtr Culture = FindCultureWithoutFallback(CultureName);
    if (!Culture.IsValid()) return;

    TArray<FCultureDirectoryMap> DirectoryMaps;
    // Each folder is listed once here, not once per culture name in the loop below.
    for (const FString& Path : LocalizationPaths) DirectoryMaps.Add(MapCultureDirectories(Path));

    TArray<FLocalizationEntryTracker> Trackers;
    // There is one tracker per parent culture name, in prioritized order. Collisions are therefore
    // reported only within one culture's resources, never between a culture and its parents.
    for (const FString& Name : Culture->GetPrioritizedParentCultureNames()) {
        // The reference is used only within this iteration, before the next AddDefaulted can move
        // the array.
        FLocalizationEntryTracker& Tracker = Trackers[Trackers.AddDefaulted()];
        const FString Canonical = CanonicalizeCultureName(Name);
        for (int32 Index = 0; Index < LocalizationPaths.Num(); ++Index) {
            if (const FString* Directory = DirectoryMaps[Index].Find(Canonical)) {
                Tracker.ReadFromDirectory(FPaths::Combine(LocalizationPaths[Index], *Directory));
            }
        }
        Tracker.ReportCollisions();
    }
    UpdateDisplayStringTable(Trackers);
}

void FTextLocalizationManager::HandleCultureChanged() {
    const FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Current = Internationalization ? Internationalization->GetCurrentCulture() : FCulturePtr();
    // The reload below always passes bLoadEditor as false and uses bIsInitialized as bLoadGame.
    if (!Current.IsValid()) return;
    // Before start-up has loaded everything once, only the engine's resources are wanted.
    LoadLocalizationResourcesForCulture(Current->GetName(), false, bIsInitialized);
}

void StartTextLocalization() {
    FInternationalization* Internationalization = FInternationalization::Get();
    if (!Internationalization) return;
    // AddRaw binds the singleton by raw pointer, so the manager must outlive this registration.
    // Each call adds one more binding of the handler.
    Internationalization->OnCultureChanged.AddRaw(&FTextLocalizationManager::Get(),
                                                  &FTextLocalizationManager::HandleCultureChanged);
}

/*
 * Runs the ICU back end of FInternationalization: a lazily made singleton that starts ICU on first
 * Get, keeps one culture object per canonical name in a cache, and picks the invariant, default
 * and current cultures. Initialize installs the engine's allocator into ICU, points ICU at an
 * optional data folder, starts ICU and the break-iterator pool, then chooses cultures. Terminate
 * destroys the pool first, then the cultures, and cleans up ICU last.
 * InitializeCultureAndLocalization takes the start-up culture from the command line, the config or
 * the default, keeps it only when one of its parent names has a localization folder and otherwise
 * uses en, then loads localization resources.
 */
#include "Internationalization/Internationalization.h"
#include "Internationalization/TextLocalizationManager.h"

#include "Containers/StringConv.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "IcuBreakIteratorPool.h"
#include "IcuUtils.h"
#include "Internationalization/Culture.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

#include <unicode/locid.h>
#include <unicode/putil.h>
#include <unicode/uclean.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

namespace IcuInternationalizationDetail {

// Made on the first Get and deleted by TearDown, which does so only once initialisation has
// succeeded.
FInternationalization* GInstance = nullptr;
// Stops re-entry on the initialising thread (ICU start-up and the culture-change broadcast reach
// Get again).
bool GIsInitializing = false;

// The content directories ICU's data may sit under, the game's first.
TArray<FString> GetContentDirectories() {
    TArray<FString> Directories;
    Directories.Add(FPaths::GameContentDir());
    Directories.Add(FPaths::EngineContentDir());
    return Directories;
}

class FCultureFolderVisitor final : public FDirectoryVisitor {
public:
    explicit FCultureFolderVisitor(TArray<FString>& InNames) : Names(InNames) {}
    // Files are skipped; folder names are canonicalised, and names that ICU cannot canonicalise
    // are dropped.
    bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if (!bIsDirectory) return true;
        const FString Name = CanonicalizeCultureName(FPaths::GetCleanFilename(FString(FilenameOrDirectory)));
        // Names compare ignoring case, so folders differing only in case count once.
        if (!Name.IsEmpty() && !Names.Contains(Name)) Names.Add(Name);
        return true;
    }

private:
    TArray<FString>& Names;
};

// Case-insensitive, matching how the folder names were gathered.
bool ContainsCultureName(const TArray<FString>& Names, const FString& Name) {
    for (const FString& Candidate : Names) {
        if (Candidate.Equals(Name, ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

// Duplicates are found by object identity, which works because FindOrMakeCulture returns one
// cached object per canonical name.
void AddUnique(TArray<FCulturePtr>& Cultures, const FCulturePtr& Culture) {
    for (const FCulturePtr& Existing : Cultures) {
        if (Existing.Get() == Culture.Get()) return;
    }
    Cultures.Add(Culture);
}

} // namespace IcuInternationalizationDetail

using namespace IcuInternationalizationDetail;

// ---- Singleton ----

FInternationalization::FInternationalization() : Implementation(new FIcuInternationalization(this)) {}

// Culture references are dropped before the back end, whose cache may hold the last references to
// them.
FInternationalization::~FInternationalization() {
    CurrentCulture.Reset();
    DefaultCulture.Reset();
    InvariantCulture.Reset();
    delete Implementation;
}

// The first call makes the instance, and each later call retries Initialize until it succeeds. A
// call made during Initialize on the same thread returns the instance with bIsInitialized still
// false and does not start again.
FInternationalization* FInternationalization::Get() {
    if (!GInstance) GInstance = new FInternationalization();
    if (GInstance && !GInstance->bIsInitialized && !GIsInitializing) {
        GIsInitializing = true;
        const bool bInitialized = GInstance->Implementation->Initialize();
        GIsInitializing = false;
        GInstance->bIsInitialized = bInitialized;
    }
    return GInstance;
}

// Does nothing unless initialised; the owner's culture pointers are dropped first, so the cache
// emptied by Terminate holds the last references.
void FInternationalization::TearDown() {
    if (!GInstance || !GInstance->bIsInitialized) return;
    GInstance->DefaultCulture.Reset();
    GInstance->InvariantCulture.Reset();
    GInstance->CurrentCulture.Reset();
    GInstance->Implementation->Terminate();
    GInstance->bIsInitialized = false;
    delete GInstance;
    GInstance = nullptr;
}

void FInternationalization::GetAvailableCultures(const TArray<FString>& LocalizationPaths, TArray<FCulturePtr>& OutCultures,
                                                 bool bIncludeDerivedCultures) {
    OutCultures.Reset();
    TArray<FString> FolderNames;
    FCultureFolderVisitor Visitor(FolderNames);
    // Each localization path contributes its immediate sub-folders as candidate culture names.
    for (const FString& Path : LocalizationPaths) GetFileManager().IterateDirectory(*Path, Visitor);

    // Without derived cultures, only folders naming a culture that ICU knows are returned; an
    // unknown name gives a null culture and is skipped.
    if (!bIncludeDerivedCultures) {
        for (const FString& Name : FolderNames) {
            const FCulturePtr Culture = Implementation->FindOrMakeCulture(Name, false);
            if (Culture.IsValid()) AddUnique(OutCultures, Culture);
        }
        return;
    }
    TArray<FString> CultureNames;
    Implementation->GetCultureNames(CultureNames);
    // With derived cultures, every ICU locale is kept when any of its parent names, itself
    // included, has a folder, e.g. fr_CA is kept when only an fr folder exists.
    for (const FString& Name : CultureNames) {
        const FCulturePtr Culture = Implementation->FindOrMakeCulture(Name, false);
        if (!Culture.IsValid()) continue;
        for (const FString& Parent : Culture->GetPrioritizedParentCultureNames()) {
            if (ContainsCultureName(FolderNames, Parent)) {
                AddUnique(OutCultures, Culture);
                break;
            }
        }
    }
}

// ---- Back end ----

FIcuInternationalization::~FIcuInternationalization() = default;

FString FIcuInternationalization::FindDataDirectory(const TArray<FString>& ContentDirectories) {
    for (const FString& Directory : ContentDirectories) {
        FString Candidate = Directory;
        const int32 Length = Candidate.Len();
        // Adds a separator unless the path already ends in one; a one-character path gets none.
        if (Length > 1 && Candidate[Length - 1] != u'/' && Candidate[Length - 1] != u'\\') Candidate.AppendChar(u'/');
        Candidate.Append(u"Internationalization");
        if (GetFileManager().DirectoryExists(*Candidate)) return Candidate;
    }
    return FString();
}

bool FIcuInternationalization::Initialize() {
    // One status through every call: once a call fails, the later ones do nothing.
    UErrorCode Status = U_ZERO_ERROR;
    // Before any other ICU call, so that every block ICU ever holds comes from the engine's
    // allocator (a block from another allocator freed through ours would be fatal).
    u_setMemoryFunctions(nullptr, &FMemoryOps::MallocForIcu, &FMemoryOps::ReallocForIcu, &FMemoryOps::FreeForIcu, &Status);

    // ICU keeps its built-in data; a data folder shipped with the game or engine is searched for
    // data files the built-in data lacks.
    const FString DataDirectory = FindDataDirectory(GetContentDirectories());
    if (!DataDirectory.IsEmpty()) u_setDataDirectory(FTCHARToANSI(*DataDirectory).Get());

    // The pool is created whatever Status holds; only the return value reports a failure, which
    // makes Get call Initialize again.
    u_init(&Status);
    IcuBreakIteratorPool::Create();

    // The invariant culture prefers en-US-POSIX with no fallback; failing that, it uses the root
    // locale's empty name with fallback allowed.
    Owner->InvariantCulture = FindOrMakeCulture(FString(u"en-US-POSIX"), false);
    if (!Owner->InvariantCulture.IsValid()) Owner->InvariantCulture = FindOrMakeCulture(FString(), true);

    // The default culture follows ICU's default locale, with fallback allowed so a locale without
    // its own data still yields a culture; it then becomes the current culture.
    Owner->DefaultCulture = FindOrMakeCulture(IcuUtils::WidenIcuName(icu::Locale::getDefault().getName()), true);
    if (Owner->DefaultCulture.IsValid()) SetCurrentCulture(Owner->DefaultCulture->GetName());

    return U_SUCCESS(Status);
}

void FIcuInternationalization::Terminate() {
    IcuBreakIteratorPool::Destroy();
    CultureCache.Empty();
    u_cleanup();
}

FString CanonicalizeCultureName(const FString& Name) {
    char Canonical[64];
    UErrorCode Status = U_ZERO_ERROR;
    // uloc_canonicalize reports the needed length even when that exceeds the buffer, so the length
    // check also catches a truncated result.
    const int32 Length = uloc_canonicalize(FTCHARToANSI(*Name).Get(), Canonical, int32(sizeof(Canonical)), &Status);
    // A canonical form that does not fit (63 characters and more) names no culture ICU has.
    if (U_FAILURE(Status) || Length >= int32(sizeof(Canonical))) return FString();
    // Length is below 64 here, so writing the terminator stays within the buffer.
    Canonical[Length] = 0;
    return IcuUtils::WidenIcuName(Canonical);
}

// Differently spelled names of one locale share the single cached culture of their canonical name.
FCulturePtr FIcuInternationalization::FindOrMakeCulture(const FString& Name, bool bAllowDefaultFallback) {
    const FString Canonical = CanonicalizeCultureName(Name);
    // A name whose canonical form cannot be had is not the root locale's empty name.
    if (Canonical.IsEmpty() && !Name.IsEmpty()) return nullptr;
    if (const TSharedRef<FCulture, ESPMode::ThreadSafe>* Found = CultureCache.Find(Canonical)) return *Found;

    UErrorCode Status = U_ZERO_ERROR;
    // Opening the locale's resource bundle tests whether ICU has data for it;
    // U_USING_DEFAULT_WARNING means ICU fell back to the default locale's data.
    UResourceBundle* Bundle = ures_open(nullptr, FTCHARToANSI(*Canonical).Get(), &Status);
    if (!Bundle) return nullptr;
    if (Status == U_USING_DEFAULT_WARNING && !bAllowDefaultFallback) {
        ures_close(Bundle);
        return nullptr;
    }
    // Only cultures that pass the check are cached, so a refused fallback is looked up again on
    // every call.
    const TSharedRef<FCulture, ESPMode::ThreadSafe> Culture(new FCulture(Canonical));
    CultureCache.Add(Canonical, Culture);
    ures_close(Bundle);
    return Culture;
}

bool FIcuInternationalization::SetCurrentCulture(const FString& Name) {
    const FCulturePtr Culture = FindOrMakeCulture(Name, false);
    // Nothing changes, and nothing is broadcast, when the culture is unknown or already current.
    if (Culture.IsValid() && Culture.Get() != Owner->CurrentCulture.Get()) {
        Owner->CurrentCulture = Culture;
        UErrorCode Status = U_ZERO_ERROR;
        // ICU's default locale follows the new culture, so ICU objects made for the default locale
        // afterwards use it.
        uloc_setDefault(FTCHARToANSI(*Name).Get(), &Status);
        Owner->OnCultureChanged.Broadcast();
    }
    // True when the named culture is current after the call, whether or not it changed.
    return Culture.IsValid() && Culture.Get() == Owner->CurrentCulture.Get();
}

void FIcuInternationalization::GetCultureNames(TArray<FString>& OutNames) const {
    int32_t Count = 0;
    // ICU keeps ownership of the returned array; only the names are copied out.
    const icu::Locale* Locales = icu::Locale::getAvailableLocales(Count);
    OutNames.Reset(Count);
    for (int32 Index = 0; Index < Count; ++Index) OutNames.Add(IcuUtils::WidenIcuName(Locales[Index].getName()));
}

// ---- Start-up selection ----

void InitializeCultureAndLocalization() {
    FInternationalization* Internationalization = FInternationalization::Get();
    if (!Internationalization) return;
    FIcuInternationalization& Implementation = Internationalization->GetImplementation();

    FString CultureName;
    const TCHAR* CommandLine = FCommandLine::Get();
    // A culture given for cooking wins, and with firstinstall it is also saved to the engine
    // config.
    if (FParseHelpers::ValueToString(CommandLine, u"CULTUREFORCOOKING=", CultureName, true)) {
        if (FParseHelpers::HasParam(CommandLine, u"firstinstall") && GConfig) {
            GConfig->SetString(u"Internationalization", u"Culture", *CultureName, GEngineIni);
        }
    } else if (!GConfig || !GConfig->GetString(u"Internationalization", u"Culture", CultureName, GEngineIni)) {
        // Reached when neither the command line nor the config names a culture.
        const FCulturePtr DefaultCulture = Internationalization->GetDefaultCulture();
        CultureName = DefaultCulture.IsValid() ? DefaultCulture->GetName() : FString();
    }

    TArray<FString> LocalizationPaths = FPaths::GetGameLocalizationPaths();
    LocalizationPaths.Append(FPaths::GetEngineLocalizationPaths());
    TArray<FCulturePtr> Available;
    // Only cultures that have their own localization folder count here.
    Internationalization->GetAvailableCultures(LocalizationPaths, Available, false);

    bool bFound = false;
    if (const FCulturePtr Culture = Implementation.FindOrMakeCulture(CultureName, false); Culture.IsValid()) {
        // Parents go from most to least specific, and the first one with a folder ends the search,
        // e.g. de_AT is kept when only a de folder exists.
        for (const FString& ParentName : Culture->GetPrioritizedParentCultureNames()) {
            const FCulturePtr Parent = Implementation.FindOrMakeCulture(ParentName, false);
            if (!Parent.IsValid()) continue;
            for (const FCulturePtr& Candidate : Available) {
                if (Candidate.Get() == Parent.Get()) bFound = true;
            }
            if (bFound) break;
        }
    }
    // With no match, or an unknown name, the culture falls back to en.
    if (!bFound) CultureName = FString(u"en");
    Implementation.SetCurrentCulture(CultureName);

    // The culture change (if any) loaded the engine's resources; now the game's join them.
    FTextLocalizationManager& Localization = FTextLocalizationManager::Get();
    if (const FCulturePtr Current = Internationalization->GetCurrentCulture(); Current.IsValid()) {
        Localization.LoadLocalizationResourcesForCulture(Current->GetName(), false, true);
    }
    // Reached even when there is no current culture and nothing was loaded.
    Localization.MarkInitialized();
}

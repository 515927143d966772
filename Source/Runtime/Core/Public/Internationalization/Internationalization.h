// FInternationalization: the process-wide internationalisation singleton. It starts ICU on first
// use, keeps the culture objects (one per canonical name) and the current, default and invariant
// cultures, and ends ICU at TearDown. Every use of ICU in the engine goes through it, so that
// ICU's memory comes from the engine's allocator from the first ICU call on.
// Threading: the first Get (which starts ICU) and every culture change happen on the game thread
// before other threads use cultures; cultures themselves may then be used from any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Internationalization/CulturePointer.h"

class FInternationalization;

// The ICU back end of the singleton: the culture cache and ICU's start and end.
class FIcuInternationalization {
public:
    explicit FIcuInternationalization(FInternationalization* InOwner) : Owner(InOwner) {}
    ~FIcuInternationalization();
    FIcuInternationalization(const FIcuInternationalization&) = delete;
    FIcuInternationalization& operator=(const FIcuInternationalization&) = delete;

    // Starts ICU and sets the three cultures; true when ICU reported no error.
    bool Initialize();
    // Ends ICU; every culture object dies with its last outside reference.
    void Terminate();

    // The culture of Name (any spelling ICU canonicalises to the same name gives the same
    // object); null when ICU has no data for it, unless bAllowDefaultFallback, which makes a
    // culture of that name over ICU's fallback data.
    FCulturePtr FindOrMakeCulture(const FString& Name, bool bAllowDefaultFallback);
    // Makes the named culture current (and ICU's default locale), broadcasting OnCultureChanged
    // when the culture really changed. True when the named culture is current afterwards; false,
    // with nothing changed, for a name ICU has no data for.
    bool SetCurrentCulture(const FString& Name);
    // The full names of all locales ICU has data for, in ICU's order.
    void GetCultureNames(TArray<FString>& OutNames) const;

    // ICU's data directory chosen from content directories (the game's first): the first
    // "<dir>/Internationalization" that exists; empty when none does.
    static FString FindDataDirectory(const TArray<FString>& ContentDirectories);

private:
    FInternationalization* Owner;
    TMap<FString, TSharedRef<FCulture, ESPMode::ThreadSafe>> CultureCache;
};

class FInternationalization {
public:
    // The singleton, made and ICU started on the first call; null only when it cannot be
    // allocated. A call made while ICU starts returns the instance without starting it again.
    static FInternationalization* Get();
    // Ends ICU and destroys the singleton; nothing when it never initialised.
    static void TearDown();

    bool IsInitialized() const { return bIsInitialized; }

    FCulturePtr GetCurrentCulture() const { return CurrentCulture; }
    FCulturePtr GetDefaultCulture() const { return DefaultCulture; }
    FCulturePtr GetInvariantCulture() const { return InvariantCulture; }

    FIcuInternationalization& GetImplementation() const { return *Implementation; }
    // Shorthand for the back end's SetCurrentCulture.
    bool SetCurrentCulture(const FString& Name) { return Implementation->SetCurrentCulture(Name); }

    // The cultures that have localisation folders (one folder per culture name) directly under
    // the given paths; with bIncludeDerivedCultures also every culture whose parent has one.
    void GetAvailableCultures(const TArray<FString>& LocalizationPaths, TArray<FCulturePtr>& OutCultures,
                              bool bIncludeDerivedCultures);

    // Broadcast after the current culture changed.
    FSimpleMulticastDelegate OnCultureChanged;

private:
    friend class FIcuInternationalization;
    FInternationalization();
    ~FInternationalization();

    bool bIsInitialized = false;
    FIcuInternationalization* Implementation;
    FCulturePtr CurrentCulture;
    FCulturePtr DefaultCulture;
    FCulturePtr InvariantCulture;
};

// ICU's canonical form of a culture name (en-US and EN_us give en_US); empty for an empty name.
FString CanonicalizeCultureName(const FString& Name);

// The start-up choice of the current culture: the "CULTUREFORCOOKING=" option (stored in the
// engine ini with "-firstinstall"), else the engine ini's Internationalization.Culture, else
// the system's; a culture neither of whose names nor parents has localisation folders is
// replaced by "en". Then the game and engine localisation resources of the current culture are
// loaded and the text localisation manager is initialised. Game thread, once the configuration
// and command line are ready.
void InitializeCultureAndLocalization();

// FCulture: the engine's handle on one ICU locale. Cultures are made only by the
// internationalisation back end (FIcuInternationalization::FindOrMakeCulture), one object per
// canonical name, shared through FCulturePtr and compared by identity. The culture hands out the
// ICU formatters, collator and break-iterator templates of its locale through FIcuCulture
// (internal to Core). Any thread may hold a culture and read its name.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/CulturePointer.h"
#include "Templates/SharedPointer.h"

class FIcuCulture;

class FCulture {
public:
    // CanonicalName is ICU's canonical locale name (en_US, zh_Hans_CN); the locale is built from it.
    explicit FCulture(const FString& CanonicalName);
    ~FCulture();
    FCulture(const FCulture&) = delete;
    FCulture& operator=(const FCulture&) = delete;

    // The locale's full name (language, script, country, variant and keywords), as histories
    // store it to find the culture again.
    FString GetName() const;
    // The Windows locale identifier of the locale (0 when ICU knows none).
    uint32 GetLCID() const;
    // The names this culture's resources may come from, most specific first: language_script_
    // country, language_country, language_script (each only when its parts exist), language.
    TArray<FString> GetPrioritizedParentCultureNames() const;

    FIcuCulture& GetIcuCulture() const { return Implementation.Get(); }

private:
    TSharedRef<FIcuCulture> Implementation;
};

// ICU's name of its placeholder time zone (offset zero): dates formatted in it show the clock
// time of the FDateTime unchanged.
FString GetInvariantTimeZoneName();

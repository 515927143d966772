/*
 * Asks the path and internationalization services for the values a crash report records. Each
 * culture query answers an empty string or 0 when FInternationalization::Get returns null or has
 * no culture.
 */
#include "HAL/CrashReportSources.h"

#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Misc/Paths.h"

namespace {

// Shared by the current culture's name and LCID queries; gives an empty pointer when
// internationalization is absent.
FCulturePtr CurrentCulture() {
    FInternationalization* Internationalization = FInternationalization::Get();
    return Internationalization ? Internationalization->GetCurrentCulture() : FCulturePtr();
}

} // namespace

FString CrashReportSources::GameLogDir() { return FPaths::ConvertRelativePathToFull(FPaths::GameLogDir()); }

FString CrashReportSources::DefaultLocaleName() {
    FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Culture = Internationalization ? Internationalization->GetDefaultCulture() : FCulturePtr();
    return Culture ? Culture->GetName() : FString();
}

FString CrashReportSources::CurrentCultureName() {
    const FCulturePtr Culture = CurrentCulture();
    return Culture ? Culture->GetName() : FString();
}

uint32 CrashReportSources::CurrentCultureLCID() {
    const FCulturePtr Culture = CurrentCulture();
    // 0 stands for no culture.
    return Culture ? Culture->GetLCID() : 0;
}

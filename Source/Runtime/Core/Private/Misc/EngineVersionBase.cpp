/*
 * Treats Other as compatible unless it is newer by major, minor, patch or changelist, in that
 * order.
 */
#include "Misc/EngineVersionBase.h"

bool FEngineVersionBase::IsCompatibleWith(const FEngineVersionBase& Other) const {
    if (GetChangelist() == 0 || Other.GetChangelist() == 0) return true;
    if (Major != Other.Major) return Other.Major < Major;
    if (Minor != Other.Minor) return Other.Minor < Minor;
    if (Patch != Other.Patch) return Other.Patch < Patch;
    // Changelists are compared only when both versions are, or both are not, licensee versions; a
    // zero changelist on either side accepts anything.
    if (IsLicenseeVersion() == Other.IsLicenseeVersion() && GetChangelist() != Other.GetChangelist()) {
        return Other.GetChangelist() < GetChangelist();
    }
    return true;
}

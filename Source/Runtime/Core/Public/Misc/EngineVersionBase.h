// The numeric part of an engine version: major.minor.patch and a changelist whose top bit marks
// a licensee changelist. Saved packages record one; loading compares them.
#pragma once

#include "CoreTypes.h"

class FEngineVersionBase {
public:
    constexpr FEngineVersionBase() = default;
    constexpr FEngineVersionBase(uint16 InMajor, uint16 InMinor, uint16 InPatch = 0, uint32 InChangelist = 0)
        : Major(InMajor), Minor(InMinor), Patch(InPatch), Changelist(InChangelist) {}

    constexpr uint16 GetMajor() const { return Major; }
    constexpr uint16 GetMinor() const { return Minor; }
    constexpr uint16 GetPatch() const { return Patch; }
    // The changelist number without the licensee bit.
    constexpr uint32 GetChangelist() const { return Changelist & ~LicenseeBit; }
    constexpr bool IsLicenseeVersion() const { return (Changelist & LicenseeBit) != 0; }
    // Whether the version carries a changelist at all.
    constexpr bool IsPromotedBuild() const { return GetChangelist() != 0; }

    // True unless Other is strictly newer. Versions without a changelist are compatible with
    // everything; a licensee changelist is never compared with a non-licensee one.
    bool IsCompatibleWith(const FEngineVersionBase& Other) const;

    static constexpr uint32 LicenseeBit = 0x80000000u;

protected:
    uint16 Major = 0;
    uint16 Minor = 0;
    uint16 Patch = 0;
    uint32 Changelist = 0;
};

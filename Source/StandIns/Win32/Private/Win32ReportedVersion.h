// The Windows this layer answers as (see Win32Version.h), shared by the version and the
// system-metric queries.
#pragma once

#include "Win32StandIn.h"

#include <string>

namespace Win32StandIn {

struct FReportedVersion {
    DWORD Major = 6;
    DWORD Minor = 2;
    DWORD Build = 9200;
    BYTE ProductType = 1; // workstation
    WORD SuiteMask = 0x100; // single user
    bool bServerR2 = false;
    bool bSlate = false;
    std::u16string ServicePack;
};

// Read afresh from "FW_WINDOWS_VERSION" on every call.
FReportedVersion ReportedVersion();

} // namespace Win32StandIn

// Which Windows runs the process, the convertible mode, and the computer's and user's names.
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"

#include "Win32Library.h"
#include "Win32Registry.h"
#include "Win32SystemInfo.h"
#include "Win32User.h"
#include "Win32Version.h"

#include <cwctype>

namespace {

// Process-wide caches, filled on first use on the game thread.
FString GCachedOSVersionLabel;
// The pair is filled together; both being empty means it has not been filled yet.
FString GCachedOSSubVersionLabel;
// An empty first character means not read yet; a failed read leaves it empty, so the next call
// asks the system again.
TCHAR GComputerName[256];
TCHAR GUserName[256];
TCHAR GUserNameAlphaNumeric[256];

using FGetProductInfo = BOOL (*)(DWORD, DWORD, DWORD, DWORD, DWORD*);

// The edition text of a product type from "GetProductInfo".
const TCHAR* OSEditionOfProductType(DWORD ProductType) {
    // Product types not listed here, and type 0, give "(type unknown)"; types 4 and 10 give the
    // same text.
    switch (ProductType) {
    case 1: return u"Ultimate Edition";
    case 2: return u"Home Basic Edition";
    case 3: return u"Home Premium Edition";
    case 4: return u"Enterprise Edition";
    case 6: return u"Business Edition";
    case 7: return u"Standard Edition";
    case 8: return u"Datacenter Edition";
    case 9: return u"Small Business Server";
    case 10: return u"Enterprise Edition";
    case 11: return u"Starter Edition";
    case 12: return u"Datacenter Edition (core installation)";
    case 13: return u"Standard Edition (core installation)";
    case 14: return u"Enterprise Edition (core installation)";
    case 15: return u"Enterprise Edition for Itanium-based Systems";
    case 17: return u"Web Server Edition";
    case 18: return u"Cluster Server Edition";
    case 25: return u"Small Business Server Premium Edition";
    case 48: return u"Professional";
    default: return u"(type unknown)";
    }
}

// VerifyVersionInfoW compares the major version first and looks at the minor only when the majors
// are equal: a 10.0 system passes a check for 6.2.
bool IsSystemAtLeast(DWORD Major, DWORD Minor, bool bTestMinor) {
    OSVERSIONINFOEXW Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    Info.dwMajorVersion = Major;
    Info.dwMinorVersion = Minor;
    DWORDLONG Conditions = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    DWORD Fields = VER_MAJORVERSION;
    if (bTestMinor) {
        Conditions = VerSetConditionMask(Conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
        Fields |= VER_MINORVERSION;
    }
    return VerifyVersionInfoW(&Info, Fields, Conditions) != FALSE;
}

} // namespace

uint32 FWindowsPlatformMisc::GetOSVersionLabels(FString& OutOSVersionLabel, FString& OutOSSubVersionLabel) {
    OutOSVersionLabel = u"Windows (unknown version)";
    OutOSSubVersionLabel = FString();
    SYSTEM_INFO SystemInfo = {};
    GetSystemInfo(&SystemInfo);
    OSVERSIONINFOEXW Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    // When the version cannot be read, the result is 4 and the labels keep their defaults.
    if (!GetVersionExW(&Info)) return 4;

    uint32 Result = 0;
    const bool bWorkstation = Info.wProductType == VER_NT_WORKSTATION;
    const DWORD Major = Info.dwMajorVersion;
    const DWORD Minor = Info.dwMinorVersion;
    // The edition is worked out as well, but the service-pack text below always replaces it.
    if (Major == 5 && Minor == 0) {
        OutOSVersionLabel = u"Windows 2000";
        OutOSSubVersionLabel = bWorkstation                                     ? u"Professional"
                               : (Info.wSuiteMask & VER_SUITE_DATACENTER) != 0 ? u"Datacenter Server"
                               : (Info.wSuiteMask & VER_SUITE_ENTERPRISE) != 0 ? u"Advanced Server"
                                                                               : u"Server";
    } else if (Major == 5 && Minor == 1) {
        OutOSVersionLabel = u"Windows XP";
        OutOSSubVersionLabel = (Info.wSuiteMask & VER_SUITE_PERSONAL) != 0 ? u"Home Edition" : u"Professional";
    } else if (Major == 5 && Minor == 2) {
        // R2 is tested before the suite flags, so an R2 system is always labelled R2.
        if (GetSystemMetrics(SM_SERVERR2) != 0) {
            OutOSVersionLabel = u"Windows Server 2003 R2";
        } else if (Info.wSuiteMask & VER_SUITE_STORAGE_SERVER) {
            OutOSVersionLabel = u"Windows Storage Server 2003";
        } else if (Info.wSuiteMask & VER_SUITE_WH_SERVER) {
            OutOSVersionLabel = u"Windows Home Server";
        } else if (bWorkstation && SystemInfo.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64) {
            OutOSVersionLabel = u"Windows XP";
            OutOSSubVersionLabel = u"Professional x64 Edition";
        } else {
            OutOSVersionLabel = u"Windows Server 2003";
        }
    } else if (Major == 6 && Minor == 0) {
        OutOSVersionLabel = bWorkstation ? u"Windows Vista" : u"Windows Server 2008";
    } else if (Major == 6 && Minor == 1) {
        OutOSVersionLabel = bWorkstation ? u"Windows 7" : u"Windows Server 2008 R2";
    } else if (Major == 6 && Minor == 2) {
        OutOSVersionLabel = bWorkstation ? u"Windows 8" : u"Windows Server 2012";
    } else {
        // Bit 1 marks a version this chain does not know; the version label keeps its default.
        Result |= 1;
    }

    // Only major version 6 asks for the product type; GetProductInfo is looked up at run time, and
    // bit 2 is set when it cannot be found.
    if (Major == 6) {
        HMODULE Kernel = LoadLibraryW(u"kernel32.dll");
        const auto GetProduct = Kernel ? reinterpret_cast<FGetProductInfo>(GetProcAddress(Kernel, "GetProductInfo")) : nullptr;
        if (!GetProduct) {
            Result |= 2;
        } else {
            DWORD ProductType = 0;
            // The return value is ignored, so a failed call leaves ProductType at 0, which gives
            // "(type unknown)".
            GetProduct(Major, Minor, 0, 0, &ProductType);
            OutOSSubVersionLabel = OSEditionOfProductType(ProductType);
        }
        // Balances the LoadLibraryW reference count.
        if (Kernel) FreeLibrary(Kernel);
    }

    OutOSSubVersionLabel = FString(Info.szCSDVersion);
    return Result;
}

void FWindowsPlatformMisc::GetCachedOSVersionLabels(FString& OutOSVersionLabel, FString& OutOSSubVersionLabel) {
    // Version labels are never both empty after GetOSVersionLabels, because the version label
    // always has at least its default, so the system is asked only once.
    if (GCachedOSVersionLabel.IsEmpty() && GCachedOSSubVersionLabel.IsEmpty()) {
        GetOSVersionLabels(GCachedOSVersionLabel, GCachedOSSubVersionLabel);
    }
    OutOSVersionLabel = GCachedOSVersionLabel;
    OutOSSubVersionLabel = GCachedOSSubVersionLabel;
}

bool FWindowsPlatformMisc::VerifyWindowsMajorVersion(uint32 MajorVersion, uint32 MinorVersion) {
    OSVERSIONINFOEXW Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    Info.dwMajorVersion = MajorVersion;
    Info.dwMinorVersion = MinorVersion;
    // Only the major version is in the type mask, so MinorVersion is ignored: (6, 1) passes on any
    // 6.x system.
    return VerifyVersionInfoW(&Info, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL)) != FALSE;
}

int32 FWindowsPlatformMisc::QueryConvertibleVovirMode() {
    if (!IsSystemAtLeast(6, 2, true)) return 0;
    // Answers 0 before 6.2, 2 when the slate-mode metric is zero and 1 otherwise.
    return GetSystemMetrics(SM_CONVERTIBLESLATEMODE) == 0 ? 2 : 1;
}

FString FWindowsPlatformMisc::GetMachineGuid() {
    FString Guid;
    // Looks in both registry views through QueryRegKey; a missing value gives the empty text.
    if (!QueryRegKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Cryptography", u"MachineGuid", Guid)) return FString();
    return Guid;
}

const TCHAR* FWindowsPlatformProcess::ComputerName() {
    if (GComputerName[0] == 0) {
        DWORD Size = 256;
        // A failed call could leave partial text, so the buffer is emptied and the name is asked
        // for again next time.
        if (!GetComputerNameW(GComputerName, &Size)) GComputerName[0] = 0;
    }
    return GComputerName;
}

const TCHAR* FWindowsPlatformProcess::UserName(bool bOnlyAlphaNumeric) {
    if (!bOnlyAlphaNumeric) {
        if (GUserName[0] == 0) {
            DWORD Size = 256;
            if (!GetUserNameW(GUserName, &Size)) GUserName[0] = 0;
        }
        return GUserName;
    }
    if (GUserNameAlphaNumeric[0] == 0) {
        TCHAR Name[256] = {};
        DWORD Size = 256;
        if (GetUserNameW(Name, &Size)) {
            int32 Kept = 0;
            // Kept stays under 255 so the terminator always fits; for example "j.doe-2" gives
            // "jdoe2". A name with no alphanumeric characters stays empty, so it is worked out
            // again on every call.
            for (const TCHAR* Char = Name; *Char && Kept < 255; ++Char) {
                if (std::iswalnum(wint_t(*Char))) GUserNameAlphaNumeric[Kept++] = *Char;
            }
            GUserNameAlphaNumeric[Kept] = 0;
        }
    }
    return GUserNameAlphaNumeric;
}

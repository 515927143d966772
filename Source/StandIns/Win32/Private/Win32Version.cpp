// Version queries answered from the reported version, names from the host name and the password
// database.
#include "Win32Version.h"

#include "Win32Error.h"
#include "Win32ReportedVersion.h"
#include "Win32Text.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace Win32StandIn {

// Parses FW_WINDOWS_VERSION on each call. Fields are separated by ';'; the first is
// "major.minor[.build]" and the rest are flags. For example "10.0.19041;server;sp=Service Pack 1"
// gives 10, 0, 19041, product type 3 and that service-pack text. Unknown fields are ignored, and
// an unset or empty variable leaves FReportedVersion's defaults.
FReportedVersion ReportedVersion() {
    FReportedVersion Version;
    const char* Setting = std::getenv("FW_WINDOWS_VERSION");
    if (!Setting || !*Setting) return Version;
    std::string Text(Setting);
    std::size_t Start = 0;
    bool bFirst = true;
    // The `<=` lets the last field after the final ';' be read as well. "6.1;" yields an empty
    // last field that matches no flag; Start then passes the end and the loop stops.
    while (Start <= Text.size()) {
        std::size_t End = Text.find(';', Start);
        if (End == std::string::npos) End = Text.size();
        const std::string Field = Text.substr(Start, End - Start);
        if (bFirst) {
            unsigned Major = 0, Minor = 0, Build = 0;
            const int Read = std::sscanf(Field.c_str(), "%u.%u.%u", &Major, &Minor, &Build);
            // With fewer than two numbers (e.g. "10") the defaults stay; with exactly two the
            // build is 0.
            if (Read >= 2) {
                Version.Major = Major;
                Version.Minor = Minor;
                Version.Build = Read == 3 ? Build : 0;
            }
            bFirst = false;
        } else if (Field == "server") {
            Version.ProductType = 3;
        } else if (Field.rfind("suite=", 0) == 0) {
            // Base 0 accepts decimal, 0x hexadecimal or leading-zero octal; the value is cut to a
            // WORD.
            Version.SuiteMask = WORD(std::strtoul(Field.c_str() + 6, nullptr, 0));
        } else if (Field == "r2") {
            Version.bServerR2 = true;
        } else if (Field.rfind("sp=", 0) == 0) {
            Version.ServicePack = WideFromUtf8(Field.substr(3));
        } else if (Field == "slate") {
            Version.bSlate = true;
        }
        Start = End + 1;
    }
    return Version;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

BOOL GetVersionExW(LPOSVERSIONINFOEXW Info) {
    // Only the extended structure's size is accepted; the smaller OSVERSIONINFOW size fails with
    // ERROR_INVALID_PARAMETER.
    if (!Info || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FReportedVersion Version = ReportedVersion();
    Info->dwMajorVersion = Version.Major;
    Info->dwMinorVersion = Version.Minor;
    Info->dwBuildNumber = Version.Build;
    Info->dwPlatformId = 2;
    std::memset(Info->szCSDVersion, 0, sizeof(Info->szCSDVersion));
    // At most 127 characters are copied and the memset above zeroed the field, so a 128-WCHAR
    // szCSDVersion always ends in a null.
    const std::size_t Count = Version.ServicePack.size() < 127 ? Version.ServicePack.size() : 127;
    std::memcpy(Info->szCSDVersion, Version.ServicePack.data(), Count * sizeof(WCHAR));
    // Any non-empty service-pack text reports major 1, whatever number the text names.
    Info->wServicePackMajor = Version.ServicePack.empty() ? 0 : 1;
    Info->wServicePackMinor = 0;
    Info->wSuiteMask = Version.SuiteMask;
    Info->wProductType = Version.ProductType;
    Info->wReserved = 0;
    return TRUE;
}

// For each set bit i among the low eight bits of TypeMask, the low three bits of Condition are
// ORed into bits 3i to 3i+2. VER_MAJORVERSION (bit 1) with VER_GREATER_EQUAL (3) gives 3 << 3 =
// 0x18. ORing never clears, so setting one field twice merges the two conditions.
DWORDLONG VerSetConditionMask(DWORDLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
    // Three bits per field, in the order of the field bits.
    for (DWORD Bit = 0; Bit < 8; ++Bit) {
        if (TypeMask & (1u << Bit)) ConditionMask |= DWORDLONG(Condition & 7) << (3 * Bit);
    }
    return ConditionMask;
}

// Fields other than major and minor in TypeMask are not checked. With 10.0 reported, asking for
// 6.3 returns TRUE on the major alone; asking for 10.1 finds equal majors, then 0 < 1 fails with
// ERROR_OLD_WIN_VERSION.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW Info, DWORD TypeMask, DWORDLONG ConditionMask) {
    if (!Info || (TypeMask & (VER_MAJORVERSION | VER_MINORVERSION)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FReportedVersion Version = ReportedVersion();
    // Only "greater or equal" is served; the major version decides first, the minor breaks ties.
    if (TypeMask & VER_MAJORVERSION) {
        if (((ConditionMask >> 3) & 7) != VER_GREATER_EQUAL) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (Version.Major != Info->dwMajorVersion) {
            if (Version.Major > Info->dwMajorVersion) return TRUE;
            SetLastError(ERROR_OLD_WIN_VERSION);
            return FALSE;
        }
    }
    if ((TypeMask & VER_MINORVERSION) && Version.Minor < Info->dwMinorVersion) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
}

// Only the major version is read: 6 or above always reports product type 48 and TRUE; below 6
// gives 0 and FALSE.
BOOL GetProductInfo(DWORD OSMajorVersion, DWORD, DWORD, DWORD, DWORD* ReturnedProductType) {
    if (!ReturnedProductType) return FALSE;
    if (OSMajorVersion < 6) {
        *ReturnedProductType = 0;
        return FALSE;
    }
    *ReturnedProductType = 48;
    return TRUE;
}

// On success *Size is the length without the null; with a null or short buffer it becomes the
// length with the null. Host "box" with *Size 3 fails and sets 4.
BOOL GetComputerNameW(LPWSTR Buffer, LPDWORD Size) {
    if (!Size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char Host[256] = {};
    // Passing one byte less than the buffer keeps a final zero even if the name is cut; a failure
    // gives an empty name.
    if (gethostname(Host, sizeof(Host) - 1) != 0) Host[0] = 0;
    const std::u16string Name = WideFromUtf8(Host);
    if (!Buffer || *Size < Name.size() + 1) {
        *Size = DWORD(Name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(Buffer, Name.c_str(), (Name.size() + 1) * sizeof(WCHAR));
    *Size = DWORD(Name.size());
    return TRUE;
}

// Unlike GetComputerNameW, success leaves *Size counting the null, and a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserNameW(LPWSTR Buffer, LPDWORD Size) {
    if (!Size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string User;
    passwd Entry;
    passwd* Found = nullptr;
    char Storage[4096];
    // The effective user's password entry comes first, then USER. If both fail, the name is empty
    // and the call still succeeds with *Size 1.
    if (getpwuid_r(geteuid(), &Entry, Storage, sizeof(Storage), &Found) == 0 && Found && Found->pw_name) {
        User = Found->pw_name;
    } else if (const char* Variable = std::getenv("USER")) {
        User = Variable;
    }
    const std::u16string Name = WideFromUtf8(User);
    const DWORD Needed = DWORD(Name.size() + 1);
    if (!Buffer || *Size < Needed) {
        *Size = Needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(Buffer, Name.c_str(), Needed * sizeof(WCHAR));
    *Size = Needed;
    return TRUE;
}

// Version resources are never found: the size is 0 and Handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR, LPDWORD Handle) {
    if (Handle) *Handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

BOOL GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

// Outputs are cleared so that callers never read stale values after the FALSE.
BOOL VerQueryValueW(const void*, LPCWSTR, LPVOID* Buffer, UINT* Length) {
    if (Buffer) *Buffer = nullptr;
    if (Length) *Length = 0;
    return FALSE;
}

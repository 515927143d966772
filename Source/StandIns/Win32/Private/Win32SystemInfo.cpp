// Processor count and topology from /sys and /proc, the identification instruction, network
// adapters from getifaddrs.
#include "Win32Network.h"
#include "Win32SystemInfo.h"

#include "Win32ErrorMapping.h"
#include "Win32Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Win32StandIn {
namespace {

// Processor masks are ULONG_PTR, 64 bits wide, so processors numbered 64 and up are dropped to
// keep every ProcessorBit shift in range.
constexpr int GMaxGroupProcessors = 64;

// The online processors, from /sys/devices/system/cpu/online ("0-3,6"), else the count the C
// library reports. Only the first 64 are taken.
std::vector<int> OnlineProcessors() {
    std::vector<int> Processors;
    if (FILE* File = std::fopen("/sys/devices/system/cpu/online", "re")) {
        char Text[4096] = {};
        const bool bRead = std::fgets(Text, sizeof(Text), File) != nullptr;
        std::fclose(File);
        // Parses comma-separated numbers and ranges: "0-3,6" gives 0, 1, 2, 3 and 6. Parsing stops
        // at the line end, or where no number starts.
        for (const char* Cursor = Text; bRead && *Cursor && *Cursor != '\n';) {
            char* End = nullptr;
            const long First = std::strtol(Cursor, &End, 10);
            if (End == Cursor) break;
            long Last = First;
            Cursor = End;
            if (*Cursor == '-') {
                Last = std::strtol(Cursor + 1, &End, 10);
                Cursor = End;
            }
            for (long Processor = First; Processor <= Last && Processor < GMaxGroupProcessors; ++Processor) Processors.push_back(int(Processor));
            if (*Cursor == ',') ++Cursor;
        }
    }
    // Without the sysfs file, or with nothing parsed, processors are numbered from 0 up to the
    // online count from sysconf. At least one is listed when sysconf reports none.
    if (Processors.empty()) {
        const long Count = sysconf(_SC_NPROCESSORS_ONLN);
        for (long Processor = 0; Processor < (Count > 0 ? Count : 1) && Processor < GMaxGroupProcessors; ++Processor) {
            Processors.push_back(int(Processor));
        }
    }
    return Processors;
}

// True only when the file opens and starts with a decimal number.
bool ReadNumberFile(const std::string& Path, long& Out) {
    FILE* File = std::fopen(Path.c_str(), "re");
    if (!File) return false;
    const bool bRead = std::fscanf(File, "%ld", &Out) == 1;
    std::fclose(File);
    return bRead;
}

// Where a logical processor sits; -1 marks a value that was not found.
struct FProcessorPlace {
    long Package = -1;
    long Core = -1;
};

// Package and core of every processor: /sys topology, else /proc/cpuinfo.
std::map<int, FProcessorPlace> ProcessorPlaces(const std::vector<int>& Processors) {
    std::map<int, FProcessorPlace> Places;
    for (int Processor : Processors) {
        const std::string Base = "/sys/devices/system/cpu/cpu" + std::to_string(Processor) + "/topology/";
        FProcessorPlace Place;
        // A processor is placed from sysfs only when both its package file and its core file read.
        if (ReadNumberFile(Base + "physical_package_id", Place.Package) && ReadNumberFile(Base + "core_id", Place.Core)) {
            Places[Processor] = Place;
        }
    }
    // When sysfs placed every processor, /proc/cpuinfo is not read.
    if (Places.size() == Processors.size()) return Places;
    if (FILE* File = std::fopen("/proc/cpuinfo", "re")) {
        char Line[1024];
        int Current = -1;
        // Each "processor" line sets which processor the following lines describe. "physical id"
        // is taken only for processors sysfs did not place, and "core id" only where no core is
        // known yet, adding entries as needed.
        while (std::fgets(Line, sizeof(Line), File)) {
            const char* Colon = std::strchr(Line, ':');
            if (!Colon) continue;
            const long Value = std::strtol(Colon + 1, nullptr, 10);
            if (std::strncmp(Line, "processor", 9) == 0) Current = int(Value);
            else if (std::strncmp(Line, "physical id", 11) == 0 && Current >= 0 && !Places.count(Current)) Places[Current].Package = Value;
            else if (std::strncmp(Line, "core id", 7) == 0 && Current >= 0 && Places[Current].Core < 0) Places[Current].Core = Value;
        }
        std::fclose(File);
    }
    return Places;
}

// Processor must be below 64, which OnlineProcessors ensures.
ULONG_PTR ProcessorBit(int Processor) { return ULONG_PTR(1) << Processor; }

std::atomic<int> GFma3Flag{1};

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// The memset zeroes every field not set below. With online processors "0-3,6" the mask is 0x4F and
// the count is 5.
void GetSystemInfo(LPSYSTEM_INFO SystemInfo) {
    std::memset(SystemInfo, 0, sizeof(*SystemInfo));
    const std::vector<int> Processors = OnlineProcessors();
    SystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    const long PageSize = sysconf(_SC_PAGESIZE);
    // A failing sysconf returns -1, which falls back to 4096.
    SystemInfo->dwPageSize = DWORD(PageSize > 0 ? PageSize : 4096);
    SystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(ULONG_PTR(0x10000));
    SystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(ULONG_PTR(0x7FFFFFFEFFFFull));
    for (int Processor : Processors) SystemInfo->dwActiveProcessorMask |= ProcessorBit(Processor);
    SystemInfo->dwNumberOfProcessors = DWORD(Processors.size());
    SystemInfo->dwProcessorType = 8664;
    SystemInfo->dwAllocationGranularity = 64 * 1024;
    int Registers[4];
    __cpuid(Registers, 1);
    // From leaf 1 of the identification instruction: bits 8-11 of EAX give the family, and its low
    // 16 bits give the revision.
    SystemInfo->wProcessorLevel = WORD((Registers[0] >> 8) & 0xF);
    SystemInfo->wProcessorRevision = WORD(Registers[0] & 0xFFFF);
}

// Uses a two-call protocol: with a null buffer or a short length, the needed size is stored and
// ERROR_INSUFFICIENT_BUFFER is set. Four cores in one package need 5 entries of 32 bytes, which is
// 160 bytes.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION Buffer, LPDWORD ReturnedLength) {
    static_assert(sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) == 32, "entries are 32 bytes on 64-bit Windows");
    if (!ReturnedLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<int> Processors = OnlineProcessors();
    const std::map<int, FProcessorPlace> Places = ProcessorPlaces(Processors);
    // Cores by (package, core); a processor without a known place is a core of its own.
    std::map<std::pair<long, long>, ULONG_PTR> Cores;
    std::map<long, ULONG_PTR> Packages;
    for (int Processor : Processors) {
        auto Place = Places.find(Processor);
        const bool bKnown = Place != Places.end() && Place->second.Core >= 0;
        const long Package = bKnown && Place->second.Package >= 0 ? Place->second.Package : 0;
        // An unknown processor gets the key (-1 - Processor, 0), which is negative, so it never
        // collides with a real package ID and differs for each processor. An unknown package
        // counts as package 0.
        const std::pair<long, long> Core = bKnown ? std::make_pair(Package, Place->second.Core) : std::make_pair(-1L - Processor, 0L);
        Cores[Core] |= ProcessorBit(Processor);
        Packages[Package] |= ProcessorBit(Processor);
    }
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> Entries;
    for (const auto& [Core, Mask] : Cores) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION Entry{};
        Entry.ProcessorMask = Mask;
        Entry.Relationship = RelationProcessorCore;
        // Flag 1 marks a core shared by more than one logical processor. Mask & (Mask - 1) clears
        // the lowest bit, so 0x3 leaves 0x2 and sets the flag, while 0x4 leaves 0.
        Entry.ProcessorCore.Flags = (Mask & (Mask - 1)) != 0 ? 1 : 0;
        Entries.push_back(Entry);
    }
    // All core entries come first in key order, then one entry for each package.
    for (const auto& [Package, Mask] : Packages) {
        SYSTEM_LOGICAL_PROCESSOR_INFORMATION Entry{};
        Entry.ProcessorMask = Mask;
        Entry.Relationship = RelationProcessorPackage;
        Entries.push_back(Entry);
    }
    const DWORD Needed = DWORD(Entries.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!Buffer || *ReturnedLength < Needed) {
        *ReturnedLength = Needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(Buffer, Entries.data(), Needed);
    *ReturnedLength = Needed;
    return TRUE;
}

void __cpuid(int CPUInfo[4], int FunctionId) {
    unsigned int Eax, Ebx, Ecx, Edx;
    // ECX is set to 0 so leaves that take a subleaf read subleaf 0.
    __asm__ __volatile__("cpuid" : "=a"(Eax), "=b"(Ebx), "=c"(Ecx), "=d"(Edx) : "a"(FunctionId), "c"(0));
    CPUInfo[0] = int(Eax);
    CPUInfo[1] = int(Ebx);
    CPUInfo[2] = int(Ecx);
    CPUInfo[3] = int(Edx);
}

// Only records the flag in GFma3Flag and echoes it back.
int _set_FMA3_enable(int Flag) {
    GFma3Flag.store(Flag);
    return Flag;
}

// Lists one adapter per non-loopback link-layer (AF_PACKET) interface. A getifaddrs failure maps
// errno through ErrorFromErrno.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, ULONG* Size) {
    if (!Size) return ERROR_INVALID_PARAMETER;
    ifaddrs* List = nullptr;
    if (getifaddrs(&List) != 0) return ULONG(ErrorFromErrno(errno));
    std::vector<IP_ADAPTER_INFO> Adapters;
    for (ifaddrs* Entry = List; Entry; Entry = Entry->ifa_next) {
        if (!Entry->ifa_addr || Entry->ifa_addr->sa_family != AF_PACKET || (Entry->ifa_flags & IFF_LOOPBACK)) continue;
        const sockaddr_ll* Link = reinterpret_cast<const sockaddr_ll*>(Entry->ifa_addr);
        IP_ADAPTER_INFO Adapter{};
        // The interface name serves as both name and description, and snprintf truncates names
        // longer than the fields.
        std::snprintf(Adapter.AdapterName, sizeof(Adapter.AdapterName), "%s", Entry->ifa_name);
        std::snprintf(Adapter.Description, sizeof(Adapter.Description), "%s", Entry->ifa_name);
        // Hardware addresses longer than MAX_ADAPTER_ADDRESS_LENGTH are cut to that length.
        Adapter.AddressLength = Link->sll_halen <= MAX_ADAPTER_ADDRESS_LENGTH ? Link->sll_halen : MAX_ADAPTER_ADDRESS_LENGTH;
        std::memcpy(Adapter.Address, Link->sll_addr, Adapter.AddressLength);
        Adapter.Index = DWORD(Link->sll_ifindex);
        Adapter.ComboIndex = Adapter.Index;
        Adapter.Type = Link->sll_hatype == ARPHRD_ETHER ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
        Adapters.push_back(Adapter);
    }
    freeifaddrs(List);
    // No adapters gives ERROR_NO_DATA before any size check. Otherwise, a null buffer or a short
    // Size stores the needed bytes and returns ERROR_BUFFER_OVERFLOW.
    if (Adapters.empty()) return ERROR_NO_DATA;
    const ULONG Needed = ULONG(Adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (!AdapterInfo || *Size < Needed) {
        *Size = Needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    // Entries are written as one array and chained through Next: with two adapters, [0].Next is
    // &[1] and [1].Next is null.
    for (std::size_t Index = 0; Index < Adapters.size(); ++Index) {
        AdapterInfo[Index] = Adapters[Index];
        AdapterInfo[Index].Next = Index + 1 < Adapters.size() ? &AdapterInfo[Index + 1] : nullptr;
    }
    return ERROR_SUCCESS;
}

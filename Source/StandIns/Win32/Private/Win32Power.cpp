// Power information from /sys and /proc.
#include "Win32Power.h"

#include "Win32SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace Win32StandIn {
namespace {

// Guards GPowerRoot. The root is put in front of every /proc and /sys path read below. An empty
// root reads the live system, so "/proc/cpuinfo" is opened as it stands, while a root of "/x"
// opens "/x/proc/cpuinfo".
std::mutex GPowerRootMutex;
std::string GPowerRoot;

// Returns a copy taken under the lock, so the caller keeps a stable root even if the root is set
// again meanwhile.
std::string PowerRoot() {
    std::lock_guard<std::mutex> Lock(GPowerRootMutex);
    return GPowerRoot;
}

// A missing file and an empty first line both give an empty string, so callers cannot tell them
// apart and treat both as "absent".
std::string ReadFirstLine(const std::string& Path) {
    std::ifstream File(Path);
    std::string Line;
    if (File) std::getline(File, Line);
    return Line;
}

// "cpu MHz" of each "processor" block of /proc/cpuinfo.
std::map<int, double> CpuInfoClocks(const std::string& Root) {
    std::map<int, double> Clocks;
    std::ifstream File(Root + "/proc/cpuinfo");
    std::string Line;
    // Stays -1 until the first "processor" line, so any "cpu MHz" line before one is ignored.
    int Processor = -1;
    while (std::getline(File, Line)) {
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos) continue;
        // Trailing blanks before the colon are cut from the key, so "cpu MHz\t\t: 2400.000" yields
        // the key "cpu MHz". atoi and atof skip the blank after the colon.
        const std::string Key = Line.substr(0, Line.find_last_not_of(" \t", Colon - 1) + 1);
        const char* Value = Line.c_str() + Colon + 1;
        if (Key == "processor") Processor = std::atoi(Value);
        else if (Key == "cpu MHz" && Processor >= 0) Clocks[Processor] = std::atof(Value);
    }
    return Clocks;
}

// A kernel frequency file (kHz) in MHz; 0 when absent.
ULONG FrequencyFileMhz(const std::string& Path) {
    const std::string Line = ReadFirstLine(Path);
    // Integer division truncates: "3600000" kHz gives 3600 MHz, and text that does not parse gives
    // 0.
    return Line.empty() ? 0 : ULONG(std::strtoull(Line.c_str(), nullptr, 10) / 1000);
}

bool SystemBatteryPresent(const std::string& Root) {
    const std::string Folder = Root + "/sys/class/power_supply";
    DIR* Directory = opendir(Folder.c_str());
    if (!Directory) return false;
    bool bFound = false;
    while (dirent* Entry = readdir(Directory)) {
        // Skips "." and ".." along with any hidden entry.
        if (Entry->d_name[0] == '.') continue;
        const std::string Supply = Folder + "/" + Entry->d_name;
        // A mouse's or headset's battery has the scope "Device"; the system's has none or "System".
        if (ReadFirstLine(Supply + "/type") == "Battery" && ReadFirstLine(Supply + "/scope") != "Device") bFound = true;
    }
    closedir(Directory);
    return bFound;
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// A null Root clears the root, so later reads go back to the live system.
void Win32StandInSetPowerInformationRoot(const char* Root) {
    std::lock_guard<std::mutex> Lock(GPowerRootMutex);
    GPowerRoot = Root ? Root : "";
}

NTSTATUS CallNtPowerInformation(POWER_INFORMATION_LEVEL InformationLevel, PVOID, ULONG, PVOID OutputBuffer,
                                ULONG OutputBufferLength) {
    if (!OutputBuffer) return STATUS_INVALID_PARAMETER;
    // Read once, so every file in one call comes from the same root.
    const std::string Root = PowerRoot();
    if (InformationLevel == ProcessorInformation) {
        SYSTEM_INFO Info;
        GetSystemInfo(&Info);
        if (OutputBufferLength < Info.dwNumberOfProcessors * sizeof(PROCESSOR_POWER_INFORMATION)) {
            return STATUS_BUFFER_TOO_SMALL;
        }
        const std::map<int, double> Clocks = CpuInfoClocks(Root);
        auto* Out = static_cast<PROCESSOR_POWER_INFORMATION*>(OutputBuffer);
        ULONG Index = 0;
        // Walks the active-processor mask bit by bit, numbering entries densely. For example, a
        // mask of 0b101 gives entry 0 for cpu0 and entry 1 for cpu2. The loop stops after 64 bits
        // or once the processor count is filled.
        for (int Processor = 0; Processor < 64 && Index < Info.dwNumberOfProcessors; ++Processor) {
            if (!(Info.dwActiveProcessorMask & (DWORD_PTR(1) << Processor))) continue;
            const std::string CpuFreq = Root + "/sys/devices/system/cpu/cpu" + std::to_string(Processor) + "/cpufreq/";
            const auto Clock = Clocks.find(Processor);
            // Rounds the cpuinfo clock to the nearest MHz, so 2399.6 becomes 2400. It is 0 when
            // that processor has no "cpu MHz" line.
            const ULONG ShownMhz = Clock != Clocks.end() ? ULONG(Clock->second + 0.5) : 0;
            ULONG MaxMhz = FrequencyFileMhz(CpuFreq + "cpuinfo_max_freq");
            ULONG CurrentMhz = FrequencyFileMhz(CpuFreq + "scaling_cur_freq");
            const ULONG LimitMhz = FrequencyFileMhz(CpuFreq + "scaling_max_freq");
            // Where the cpufreq files are missing, the cpuinfo clock stands in for both the
            // maximum and the current clock. The limit falls back to the maximum.
            if (!MaxMhz) MaxMhz = ShownMhz;
            if (!CurrentMhz) CurrentMhz = ShownMhz;
            Out[Index] = {Index, MaxMhz, CurrentMhz, LimitMhz ? LimitMhz : MaxMhz, 0, 0};
            ++Index;
        }
        return STATUS_SUCCESS;
    }
    if (InformationLevel == SystemPowerCapabilities) {
        if (OutputBufferLength < sizeof(SYSTEM_POWER_CAPABILITIES)) return STATUS_BUFFER_TOO_SMALL;
        SYSTEM_POWER_CAPABILITIES Capabilities;
        // Zeroed, so every capability other than batteries and the lid reads as absent.
        std::memset(&Capabilities, 0, sizeof(Capabilities));
        Capabilities.SystemBatteriesPresent = SystemBatteryPresent(Root) ? 1 : 0;
        // The lid counts as present when that directory exists. Nothing inside it is read.
        DIR* Lid = opendir((Root + "/proc/acpi/button/lid").c_str());
        if (Lid) {
            Capabilities.LidPresent = 1;
            closedir(Lid);
        }
        std::memcpy(OutputBuffer, &Capabilities, sizeof(Capabilities));
        return STATUS_SUCCESS;
    }
    return STATUS_INVALID_PARAMETER;
}

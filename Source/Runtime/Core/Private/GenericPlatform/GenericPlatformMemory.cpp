/*
 * Reports running out of memory as a fatal error and logs the platform's process and system memory
 * figures in megabytes.
 */
#include "GenericPlatform/GenericPlatformMemory.h"

#include "HAL/PlatformMemory.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

namespace {
// Single precision on purpose: the figures are for people, and every platform prints the same.
FORCEINLINE float BytesToMegabytes(uint64 Bytes) { return float(Bytes) * (1.0f / 1048576.0f); }
} // namespace

bool FGenericPlatformMemory::bIsOOM = false;

void FGenericPlatformMemory::OnOutOfMemory(uint64 Size, uint32 Alignment) {
    // Set before the fatal error is raised, so code that runs while it is being reported can see
    // the process is out of memory.
    bIsOOM = true;
    LowLevelFatalError(__FILE__, __LINE__, u"Ran out of memory allocating %llu bytes with alignment %u",
                       (unsigned long long)Size, Alignment);
}

void FGenericPlatformMemory::DumpPlatformMemoryStats(FOutputDevice& Ar) {
    // One snapshot feeds all four lines, so their figures agree with each other.
    const FPlatformMemoryStats Stats = FPlatformMemory::GetStats();
    const FName Category(u"LogMemory");
    // The platform label is fixed text here and is not read from the running system.
    Ar.CategorizedLogFormat(Category, EVerbosityLevel::Log, u"Platform Memory Stats for %s", u"WindowsNoEditor");
    Ar.CategorizedLogFormat(Category, EVerbosityLevel::Log, u"Process Physical Memory: %.2f MB used, %.2f MB peak",
                            BytesToMegabytes(Stats.UsedPhysical), BytesToMegabytes(Stats.PeakUsedPhysical));
    Ar.CategorizedLogFormat(Category, EVerbosityLevel::Log, u"Process Virtual Memory: %.2f MB used, %.2f MB peak",
                            BytesToMegabytes(Stats.UsedVirtual), BytesToMegabytes(Stats.PeakUsedVirtual));
    // Used memory is total minus available: 16 GiB total with 4 GiB available logs 12288.00 MB
    // used of 16384.00 MB.
    Ar.CategorizedLogFormat(Category, EVerbosityLevel::Log, u"Physical Memory: %.2f MB used, %.2f MB total",
                            BytesToMegabytes(Stats.TotalPhysical - Stats.AvailablePhysical), BytesToMegabytes(Stats.TotalPhysical));
    Ar.CategorizedLogFormat(Category, EVerbosityLevel::Log, u"Virtual Memory: %.2f MB used, %.2f MB total",
                            BytesToMegabytes(Stats.TotalVirtual - Stats.AvailableVirtual), BytesToMegabytes(Stats.TotalVirtual));
}

/*
 * Decides when a hardware survey is due, runs it in the background and turns the finished record
 * into three analytics events. StartHardwareSurvey only raises bHardwareSurveyPending, and only
 * when the survey is enabled, analytics are available and the stored date is more than 30 days
 * old. PollHardwareSurvey must then be called repeatedly until the platform survey returns
 * results. At that point ReportHardwareSurvey stores the current date and sends the events that
 * BuildReport builds. FEngineAnalytics keeps its state in two file globals, so Initialize must run
 * before any of this, and after Shutdown every availability check fails.
 */
#include "Engine/HardwareSurvey.h"

#include "Engine/Engine.h"
#include "GenericPlatform/GenericPlatformSurvey.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Timespan.h"
#include "Windows/WindowsPlatformSurvey.h"

#include <algorithm>

namespace HardwareSurveyDetail {
// Set by Initialize and cleared by Shutdown; other code reaches it through GetProvider, which
// returns null while analytics are stopped.
IAnalyticsProvider* GProvider = nullptr;
// IsAvailable needs both this flag and a non-null provider, so Initialize with a null provider
// still leaves analytics unavailable.
bool GAnalyticsRunning = false;

FAnalyticsEventAttribute Attribute(const TCHAR* Name, const FString& Value) { return {FString(Name), Value}; }
// Rounds to one decimal place, e.g. 3.14 gives "3.1"; every performance index is sent in this
// form.
FString OneDecimal(float Value) { return FString::Printf(u"%.1f", double(Value)); }
// A synthetic benchmark rating: the reference machine scores 100.
FString SynthIndex(const FSynthBenchmarkStat& Stat) { return OneDecimal(100.0f * Stat.ReferenceTimePerRun / Stat.TimePerRun); }

// A size range: sizes below Below (megabytes, compared as a float) that no earlier range took.
struct FSizeBucket {
    // Exclusive upper limit in megabytes: a size equal to it falls into the next range, so 4096 MB
    // is "4GB-6GB", not "2GB-4GB".
    float Below;
    const TCHAR* Label;
};
// Returns the first label whose limit exceeds Size, or Above when none does; this only sorts
// correctly if the table is in ascending order, as both tables below are.
template <int32 N>
FString BucketOf(float Size, const FSizeBucket (&Buckets)[N], const TCHAR* Above) {
    for (const FSizeBucket& Bucket : Buckets) {
        if (Size < Bucket.Below) return Bucket.Label;
    }
    return Above;
}
} // namespace HardwareSurveyDetail

using namespace HardwareSurveyDetail;

void FEngineAnalytics::Initialize(IAnalyticsProvider* InProvider) {
    GProvider = InProvider;
    GAnalyticsRunning = true;
}

void FEngineAnalytics::Shutdown() {
    GProvider = nullptr;
    GAnalyticsRunning = false;
}

bool FEngineAnalytics::IsAvailable() { return GAnalyticsRunning && GProvider != nullptr; }

IAnalyticsProvider* FEngineAnalytics::GetProvider() { return IsAvailable() ? GProvider : nullptr; }

namespace HardwareSurvey {

// Example: 3000 MB is not below 2048 but is below 4096, so it reports "2GB-4GB"; 40000 MB passes
// every limit and reports ">36GB".
FString MemoryBucket(uint32 MemoryMB) {
    static const HardwareSurveyDetail::FSizeBucket Buckets[] = {
        {2048, u"<2GB"},       {4096, u"2GB-4GB"},     {6144, u"4GB-6GB"},     {8192, u"6GB-8GB"},
        {12288, u"8GB-12GB"},  {16384, u"12GB-16GB"},  {20480, u"16GB-20GB"},  {24576, u"20GB-24GB"},
        {28672, u"24GB-28GB"}, {32768, u"28GB-32GB"},  {36864, u"32GB-36GB"}};
    return HardwareSurveyDetail::BucketOf(float(MemoryMB), Buckets, u">36GB");
}

// Takes a signed count: a zero value (what BuildReport passes when the record has no display) or a
// negative one lands in "<256MB".
FString VideoMemoryBucket(int32 MemoryMB) {
    static const HardwareSurveyDetail::FSizeBucket Buckets[] = {
        {256, u"<256MB"},     {512, u"256MB-512MB"}, {1024, u"512MB-1GB"}, {1536, u"1GB-1.5GB"}, {2048, u"1.5GB-2GB"},
        {2560, u"2GB-2.5GB"}, {3072, u"2.5GB-3GB"},  {4096, u"3GB-4GB"},   {6144, u"4GB-6GB"},   {8192, u"6GB-8GB"}};
    return HardwareSurveyDetail::BucketOf(float(MemoryMB), Buckets, u">8GB");
}

// Returns the nearest common resolution name, not the actual size: shapes of at least 3:2 are
// sorted by width, narrower ones split at a width of 1150. Examples: 1920x1080 (ratio 1.78, height
// below 1140) gives "1920x1080", 2560x1440 gives "1920x1200", 1280x1024 (ratio 1.25) gives
// "1280x1024", and 0x0 gives "1366x768".
FString ResolutionBucket(uint32 Width, uint32 Height) {
    // A height of 0 makes the shape infinitely wide rather than dividing by zero.
    const bool bWide = Height == 0 || float(Width) / float(Height) >= 1.5f;
    if (bWide) {
        if (Width < 1400) return u"1366x768";
        if (Width < 1520) return u"1440x900";
        if (Width < 1640) return u"1600x900";
        if (Width < 1800) return u"1680x1050";
        return Height >= 1140 ? u"1920x1200" : u"1920x1080";
    }
    if (Width < 1150) return u"1024x768";
    return Height >= 912 ? u"1280x1024" : u"1280x800";
}

// An empty or unparsable stored date counts as due, so a machine that never reported is surveyed
// at once. The tick difference is divided by 864000000000 ticks per day. A gap of exactly 30 days
// is not yet due, and a stored date in the future gives a negative gap, which is not due either.
bool IsDueAt(const FString& StoredDate, const FDateTime& Now) {
    FDateTime Last;
    if (!FDateTime::Parse(StoredDate, Last)) return true;
    const double Days = double((Now - Last).GetTicks()) * (1.0 / 864000000000.0);
    return Days > 30.0;
}

// Builds three events in a fixed order: the performance indices, the full hardware description,
// and the error counts with the last errors. Adapter name, driver version and video memory come
// from the first display only, with placeholder values when there is none.
TArray<FEvent> BuildReport(const FHardwareSurveyRecord& Record) {
    TArray<FEvent> Events;
    Events.Add({u"Hardware.WEI.1",
                {Attribute(u"CPU.WEI", OneDecimal(Record.CPUPerformanceIndex)), Attribute(u"GPU.WEI", OneDecimal(Record.GPUPerformanceIndex)),
                 Attribute(u"Memory.WEI", OneDecimal(Record.RAMPerformanceIndex))}});

    FString AdapterName = u"Unknown", DriverVersion = u"UnknownVersion";
    int32 VideoMemoryMB = 0;
    if (Record.DisplayCount > 0) {
        AdapterName = Record.Displays[0].GPUCardName;
        DriverVersion = Record.Displays[0].GPUDriverVersion;
        VideoMemoryMB = Record.Displays[0].GPUDedicatedMemoryMB;
    }
    // Only the first three displays are described; the count may exceed what the record holds.
    const int32 Described = std::clamp(Record.DisplayCount, 0, 3);
    uint32 TallestDisplay = 0;
    // Slots for displays beyond the described count stay empty strings in the report.
    FString Resolutions[3];
    for (int32 Index = 0; Index < Described; ++Index) {
        const FHardwareSurveyRecord::FDisplay& Display = Record.Displays[Index];
        // Negative mode sizes are clamped to 0 before the unsigned conversion so they cannot wrap
        // to huge values.
        const uint32 Width = uint32(std::max(Display.CurrentModeWidth, 0));
        const uint32 Height = uint32(std::max(Display.CurrentModeHeight, 0));
        TallestDisplay = std::max(TallestDisplay, Height);
        Resolutions[Index] = ResolutionBucket(Width, Height);
    }
    // Example: heights of 1080 and 768 give a tallest of 1080, so the class is "1080+"; with no
    // displays the tallest stays 0 and the class is "<720".
    const TCHAR* const ResolutionClass = TallestDisplay > 1023 ? u"1080+" : TallestDisplay > 699 ? u"720" : u"<720";

    // Seven stats are read: indices 0 and 1 are reported as CPU and 2 to 6 as GPU. A stat that ran
    // in half the reference time scores 200.
    const FSynthBenchmarkStat* const Stats = Record.SynthBenchmark.Stats;
    // NumberOfMonitors carries the raw display count even when more than three displays exist,
    // while only three resolution slots are sent.
    Events.Add({u"HardwareStats.1",
                {Attribute(u"Platform", Record.Platform),
                 Attribute(u"CPU.WEI", OneDecimal(Record.CPUPerformanceIndex)),
                 Attribute(u"CPU.Brand", Record.CPUBrand),
                 Attribute(u"CPU.Speed", FString::Printf(u"%.1fGHz", double(Record.CPUClockGHz))),
                 Attribute(u"CPU.Count", FString::Printf(u"%d", Record.CPUCount)),
                 Attribute(u"CPU.Name", Record.CPUNameString),
                 Attribute(u"CPU.Info", FString::Printf(u"0x%08x", Record.CPUInfo)),
                 Attribute(u"GPU.WEI", OneDecimal(Record.GPUPerformanceIndex)),
                 Attribute(u"GPU.Name", AdapterName),
                 Attribute(u"GPU.VRAM", VideoMemoryBucket(VideoMemoryMB)),
                 Attribute(u"GPU.DriverVersion", DriverVersion),
                 Attribute(u"RAM", MemoryBucket(uint32(std::max(Record.MemoryMB, 0)))),
                 Attribute(u"RAM.WEI", OneDecimal(Record.RAMPerformanceIndex)),
                 Attribute(u"NumberOfMonitors", FString::Printf(u"%d", Record.DisplayCount)),
                 Attribute(u"MonitorResolution.0", Resolutions[0]),
                 Attribute(u"MonitorResolution.1", Resolutions[1]),
                 Attribute(u"MonitorResolution.2", Resolutions[2]),
                 Attribute(u"ResolutionClass", ResolutionClass),
                 Attribute(u"OS.Version", Record.OSVersion),
                 Attribute(u"OS.SubVersion", Record.OSSubVersion),
                 Attribute(u"OS.Bits", FString::Printf(u"%d-bit", Record.OSBits)),
                 Attribute(u"OS.Language", Record.OSLanguage),
                 Attribute(u"IsLaptop", (Record.Flags & FHardwareSurveyRecord::FLAG_LaptopComputer) ? u"true" : u"false"),
                 Attribute(u"IsRemoteSession", (Record.Flags & FHardwareSurveyRecord::FLAG_RemoteSession) ? u"true" : u"false"),
                 Attribute(u"SynthIdx.CPU0", SynthIndex(Stats[0])),
                 Attribute(u"SynthIdx.CPU1", SynthIndex(Stats[1])),
                 Attribute(u"SynthIdx.GPU0", SynthIndex(Stats[2])),
                 Attribute(u"SynthIdx.GPU1", SynthIndex(Stats[3])),
                 Attribute(u"SynthIdx.GPU2", SynthIndex(Stats[4])),
                 Attribute(u"SynthIdx.GPU3", SynthIndex(Stats[5])),
                 Attribute(u"SynthIdx.GPU4", SynthIndex(Stats[6]))}});

    // Sent on every report, with the error count and the last survey and performance-index errors
    // copied exactly as the record holds them.
    Events.Add({u"HardwareStatErrors.1",
                {Attribute(u"ErrorCount", FString::Printf(u"%d", Record.ErrorCount)), Attribute(u"LastError", Record.LastSurveyError),
                 Attribute(u"LastError.Detail", Record.LastSurveyErrorDetail),
                 Attribute(u"LastError.WEI", Record.LastPerformanceIndexError),
                 Attribute(u"LastError.WEI.Detail", Record.LastPerformanceIndexErrorDetail)}});
    return Events;
}

} // namespace HardwareSurvey

void UEngine::StartHardwareSurvey() {
    // Only arms the request; the survey itself starts on the next PollHardwareSurvey, so calling
    // this again while a survey is pending changes nothing.
    if (bHardwareSurveyEnabled && IsHardwareSurveyDue()) bHardwareSurveyPending = true;
}

void UEngine::PollHardwareSurvey() {
    // Returns at once when nothing is pending, so this is cheap to call every frame.
    if (!bHardwareSurveyPending) return;
    FHardwareSurveyRecord Record;
    // The first request starts the survey in the background; later frames only look.
    if (!FWindowsPlatformSurvey::GetResults(Record, false)) return;
    ReportHardwareSurvey(Record);
    // Cleared even when ReportHardwareSurvey found no provider and sent nothing; the survey then
    // waits for the next StartHardwareSurvey.
    bHardwareSurveyPending = false;
}

bool UEngine::IsHardwareSurveyDue() {
    // Without analytics there is nowhere to send a report, so the survey is never due.
    if (!FEngineAnalytics::IsAvailable()) return false;
    FString Stored;
    FPlatformMisc::GetStoredValue(HardwareSurvey::StoreId, HardwareSurvey::StoreSection, HardwareSurvey::StoreKey, Stored);
    return HardwareSurvey::IsDueAt(Stored, FDateTime::UtcNow());
}

void UEngine::ReportHardwareSurvey(const FHardwareSurveyRecord& Record) {
    IAnalyticsProvider* const Provider = FEngineAnalytics::GetProvider();
    if (!Provider) return;
    // The date is stored before any event is recorded, so the next survey falls due 30 days after
    // this call.
    FPlatformMisc::SetStoredValue(HardwareSurvey::StoreId, HardwareSurvey::StoreSection, HardwareSurvey::StoreKey,
                                  FDateTime::UtcNow().ToString(u"%Y.%m.%d-%H.%M.%S"));
    for (const HardwareSurvey::FEvent& Event : HardwareSurvey::BuildReport(Record)) Provider->RecordEvent(Event.Name, Event.Attributes);
}

// The hardware survey report: buckets, the 30-day rule and the events sent.
#include "Engine/HardwareSurvey.h"

#include "EngineTestFixture.h"
#include "GenericPlatform/GenericPlatformSurvey.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CString.h"
#include "Misc/Timespan.h"

#include <gtest/gtest.h>

namespace {

class FRecordingAnalytics : public IAnalyticsProvider {
public:
    void RecordEvent(const FString& EventName, const TArray<FAnalyticsEventAttribute>& Attributes) override {
        // Events are kept in arrival order with their attributes, which is what Value searches.
        Events.Add({EventName, Attributes});
    }
    // The value of Name in the event called EventName; "<missing>" when not sent.
    FString Value(const TCHAR* EventName, const TCHAR* Name) const {
        // Every event with the asked name is searched, and the first attribute with the asked name
        // wins. The "<missing>" sentinel keeps an unsent attribute apart from one sent empty, such
        // as MonitorResolution.2 below.
        for (const HardwareSurvey::FEvent& Event : Events) {
            if (Event.Name != EventName) continue;
            for (const FAnalyticsEventAttribute& Attribute : Event.Attributes) {
                if (Attribute.AttrName == Name) return Attribute.AttrValue;
            }
        }
        return u"<missing>";
    }
    TArray<HardwareSurvey::FEvent> Events;
};

template <int32 N>
void SetSurveyText(TCHAR (&Field)[N], const TCHAR* Text) {
    // N is deduced from the field's array type, so the copy is bounded by that field's own
    // capacity.
    FCString::Strcpy(Field, SIZE_T(N), Text);
}

// Values chosen to land inside buckets the report test checks. 16384 MB falls in 16GB-20GB, the
// first display's 2048 MB of video memory falls in 2GB-2.5GB, and a benchmark time of 2.0 against
// a reference of 1.0 is expected as SynthIdx.CPU0 50.0.
FHardwareSurveyRecord SurveyedLaptop() {
    FHardwareSurveyRecord Record;
    SetSurveyText(Record.Platform, u"Windows");
    SetSurveyText(Record.CPUBrand, u"BrandCo");
    Record.CPUClockGHz = 3.2f;
    Record.CPUCount = 8;
    Record.CPUInfo = 0x306C3;
    Record.CPUPerformanceIndex = 7.0f;
    Record.MemoryMB = 16384;
    Record.OSBits = 64;
    Record.Flags = FHardwareSurveyRecord::FLAG_LaptopComputer;
    Record.DisplayCount = 2;
    Record.Displays[0] = {1920, 1080, {}, 2048, {}};
    SetSurveyText(Record.Displays[0].GPUCardName, u"Adapter 9");
    // The second display has no video memory. GPU.Name comes out as the first display's "Adapter
    // 9".
    Record.Displays[1] = {1280, 1024, {}, 0, {}};
    Record.SynthBenchmark.Stats[0].TimePerRun = 2.0f;
    Record.SynthBenchmark.Stats[0].ReferenceTimePerRun = 1.0f;
    Record.ErrorCount = 1;
    SetSurveyText(Record.LastSurveyError, u"no report");
    return Record;
}

} // namespace

TEST(HardwareSurveyBuckets, SizesFallIntoTheirRanges) {
    // Bounds are in megabytes, with the lower bound inclusive. 2047 is still below 2GB while 2048
    // opens the next bucket; 36863 is the top of the last range and 36864 goes above it.
    EXPECT_EQ(HardwareSurvey::MemoryBucket(2047), FString(u"<2GB"));
    EXPECT_EQ(HardwareSurvey::MemoryBucket(2048), FString(u"2GB-4GB"));
    EXPECT_EQ(HardwareSurvey::MemoryBucket(36863), FString(u"32GB-36GB"));
    EXPECT_EQ(HardwareSurvey::MemoryBucket(36864), FString(u">36GB"));
    EXPECT_EQ(HardwareSurvey::VideoMemoryBucket(0), FString(u"<256MB"));
    EXPECT_EQ(HardwareSurvey::VideoMemoryBucket(1536), FString(u"1.5GB-2GB"));
    EXPECT_EQ(HardwareSurvey::VideoMemoryBucket(8192), FString(u">8GB"));

    const struct {
        uint32 Width, Height;
        const TCHAR* Expected;
    } Displays[] = {{2560, 1440, u"1920x1200"}, {1920, 1200, u"1920x1200"}, {1366, 768, u"1366x768"}, {1680, 1050, u"1680x1050"},
                    {1280, 1024, u"1280x1024"}, {1280, 800, u"1366x768"},  {800, 600, u"1024x768"},   {1200, 900, u"1280x800"},
                    {1920, 1080, u"1920x1080"}, {640, 0, u"1366x768"}};
    // A display larger than every bucket, sizes not in the list and a zero height all land in one
    // of the named buckets. The table pins which one.
    for (const auto& Display : Displays) {
        EXPECT_EQ(HardwareSurvey::ResolutionBucket(Display.Width, Display.Height), FString(Display.Expected))
            << Display.Width << "x" << Display.Height;
    }
}

TEST(HardwareSurveyDue, ASurveyIsDueAfterThirtyDaysOrWithoutAStoredDate) {
    const FDateTime Now(2026, 3, 15, 12, 0, 0);
    // Exactly thirty days old is not yet due, one second more is. An empty or unreadable stored
    // date counts as due.
    EXPECT_FALSE(HardwareSurvey::IsDueAt((Now - FTimespan::FromDays(30)).ToString(), Now));
    EXPECT_TRUE(HardwareSurvey::IsDueAt((Now - FTimespan::FromDays(30) - FTimespan::FromSeconds(1)).ToString(), Now));
    EXPECT_TRUE(HardwareSurvey::IsDueAt(u"", Now));
    EXPECT_TRUE(HardwareSurvey::IsDueAt(u"last spring", Now));
}

TEST(HardwareSurveyReport, EventsCarryBucketedValuesInTheirFormats) {
    const TArray<HardwareSurvey::FEvent> Events = HardwareSurvey::BuildReport(SurveyedLaptop());
    // The order of the three events and the first and last attribute names of HardwareStats.1 are
    // fixed, not only their presence.
    ASSERT_EQ(Events.Num(), 3);
    EXPECT_EQ(Events[0].Name, FString(u"Hardware.WEI.1"));
    EXPECT_EQ(Events[1].Name, FString(u"HardwareStats.1"));
    EXPECT_EQ(Events[2].Name, FString(u"HardwareStatErrors.1"));
    ASSERT_EQ(Events[1].Attributes.Num(), 31);
    EXPECT_EQ(Events[1].Attributes[0].AttrName, FString(u"Platform"));
    EXPECT_EQ(Events[1].Attributes[30].AttrName, FString(u"SynthIdx.GPU4"));

    FRecordingAnalytics Sent;
    // Copying the built events into the recorder lets Value look them up without going through
    // analytics.
    Sent.Events = Events;
    const struct {
        const TCHAR* Event;
        const TCHAR* Name;
        const TCHAR* Value;
    } Expected[] = {
        {u"Hardware.WEI.1", u"CPU.WEI", u"7.0"},
        {u"HardwareStats.1", u"CPU.Speed", u"3.2GHz"},
        {u"HardwareStats.1", u"CPU.Count", u"8"},
        {u"HardwareStats.1", u"CPU.Info", u"0x000306c3"},
        {u"HardwareStats.1", u"GPU.Name", u"Adapter 9"},
        {u"HardwareStats.1", u"GPU.VRAM", u"2GB-2.5GB"},
        {u"HardwareStats.1", u"RAM", u"16GB-20GB"},
        {u"HardwareStats.1", u"NumberOfMonitors", u"2"},
        {u"HardwareStats.1", u"MonitorResolution.0", u"1920x1080"},
        {u"HardwareStats.1", u"MonitorResolution.1", u"1280x1024"},
        {u"HardwareStats.1", u"MonitorResolution.2", u""},
        {u"HardwareStats.1", u"ResolutionClass", u"1080+"},
        {u"HardwareStats.1", u"OS.Bits", u"64-bit"},
        {u"HardwareStats.1", u"IsLaptop", u"true"},
        {u"HardwareStats.1", u"IsRemoteSession", u"false"},
        {u"HardwareStats.1", u"SynthIdx.CPU0", u"50.0"},
        {u"HardwareStatErrors.1", u"ErrorCount", u"1"},
        {u"HardwareStatErrors.1", u"LastError", u"no report"},
    };
    // The row index is printed because many rows share an event name.
    for (int32 Index = 0; Index < int32(sizeof(Expected) / sizeof(Expected[0])); ++Index) {
        EXPECT_EQ(Sent.Value(Expected[Index].Event, Expected[Index].Name), FString(Expected[Index].Value)) << "row " << Index;
    }
}

TEST(HardwareSurveyReport, WithoutDisplaysTheAdapterIsUnknown) {
    FHardwareSurveyRecord Record;
    // A default record with no displays: the adapter fields fall back to the Unknown strings and
    // the lowest buckets.
    Record.DisplayCount = 0;
    const TArray<HardwareSurvey::FEvent> Events = HardwareSurvey::BuildReport(Record);
    FRecordingAnalytics Sent;
    Sent.Events = Events;
    EXPECT_EQ(Sent.Value(u"HardwareStats.1", u"GPU.Name"), FString(u"Unknown"));
    EXPECT_EQ(Sent.Value(u"HardwareStats.1", u"GPU.DriverVersion"), FString(u"UnknownVersion"));
    EXPECT_EQ(Sent.Value(u"HardwareStats.1", u"GPU.VRAM"), FString(u"<256MB"));
    EXPECT_EQ(Sent.Value(u"HardwareStats.1", u"ResolutionClass"), FString(u"<720"));
}

using FHardwareSurveyEngineTest = FEngineTest;

TEST_F(FHardwareSurveyEngineTest, ReportingStoresTheDateAndSendsOnlyWithAnalytics) {
    FRecordingAnalytics Provider;
    Engine->ReportHardwareSurvey(SurveyedLaptop());
    // With no analytics provider no survey is ever due, even right after a report.
    EXPECT_FALSE(Engine->IsHardwareSurveyDue()) << "without analytics no survey is due";

    FEngineAnalytics::Initialize(&Provider);
    // An unreadable stored date, which the due rule treats as due.
    FPlatformMisc::SetStoredValue(HardwareSurvey::StoreId, HardwareSurvey::StoreSection, HardwareSurvey::StoreKey, u"never");
    EXPECT_TRUE(Engine->IsHardwareSurveyDue());
    Engine->ReportHardwareSurvey(SurveyedLaptop());
    // One report sends the three events that BuildReport builds.
    EXPECT_EQ(Provider.Events.Num(), 3);
    EXPECT_FALSE(Engine->IsHardwareSurveyDue()) << "the report stores today's date";

    // A disabled survey does not become pending when started.
    Engine->bHardwareSurveyEnabled = false;
    Engine->StartHardwareSurvey();
    EXPECT_FALSE(Engine->bHardwareSurveyPending);
    // Every check above is an EXPECT, so this shutdown is always reached before the stack-local
    // provider is destroyed.
    FEngineAnalytics::Shutdown();
}

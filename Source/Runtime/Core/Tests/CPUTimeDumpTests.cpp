/*
 * Checks the CPUTime.Dump console command through the console manager and the FCPUTimeDumper
 * singleton: that it is registered with its help, how its delay argument sets the sampling period,
 * and that it disarms and rearms. Commands enter through RunCommand. Their effect is read from the
 * dumper's sample count and ticker handles while the core ticker is advanced one second at a time.
 * All tests share the dumper, so TearDown disarms it after each one.
 */
#include "HAL/CPUTimeDumper.h"

#include "Containers/Ticker.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace CPUTimeDumpTests {

// Swallows all command output so nothing reaches the test log.
class FQuietDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

bool RunCommand(const TCHAR* Line) {
    FQuietDevice Device;
    return FConsoleManager::Get().ProcessUserConsoleInput(Line, Device, nullptr);
}

// Ticks the core ticker a second at a time until the period ends (the samples drop); returns
// the seconds that took, or -1 when nothing was sampled or no period ended within the limit.
int32 SecondsUntilThePeriodEnds(int32 Limit = 400) {
    const FCPUTimeDumper& Dumper = FCPUTimeDumper::Get();
    int32 Previous = Dumper.GetSamples().Num();
    for (int32 Second = 1; Second <= Limit; ++Second) {
        FCoreTicker::Get().Tick(1.0f);
        const int32 Now = Dumper.GetSamples().Num();
        // A count that drops or stalls marks the end of the period; the first second is exempt
        // from this check.
        if (Now <= Previous && Second > 1) return Second;
        // No samples after a tick means the sampler is not running, which is reported as -1.
        if (Now == 0) return -1;
        Previous = Now;
    }
    return -1;
}

class CPUTimeDumpTest : public ::testing::Test {
protected:
    void TearDown() override { RunCommand(TEXT("CPUTime.Dump delay=0")); }
};

TEST_F(CPUTimeDumpTest, IsRegisteredWithItsHelp) {
    IConsoleObject* Command = FConsoleManager::Get().FindConsoleObject(TEXT("CPUTime.Dump"));
    ASSERT_NE(Command, nullptr);
    ASSERT_NE(Command->AsCommand(), nullptr);
    // rfind from position 0 can only match at the front, so this checks that the help begins with
    // the text and allows anything after it.
    EXPECT_EQ(std::u16string(Command->GetHelpText()).rfind(u"Usage -Delay=[NumSeconds=30]\nIf Delay==0, disables", 0), 0u);
}

TEST_F(CPUTimeDumpTest, DelayIsClampedToTheSamplingPeriod) {
    struct FCase {
        const TCHAR* Line;
        int32 Seconds;
    };
    // The table shows that no argument means 30, that the dash and the capital D are accepted,
    // that 5 is raised to 10 and 1000 lowered to 300, and that 45 and 300 are kept.
    const FCase Cases[] = {
        {TEXT("CPUTime.Dump"), 30},
        {TEXT("CPUTime.Dump -Delay=5"), 10},
        {TEXT("CPUTime.Dump delay=45"), 45},
        {TEXT("CPUTime.Dump delay=1000"), 300},
        {TEXT("CPUTime.Dump delay=300"), 300},
    };
    for (const FCase& Case : Cases) {
        EXPECT_TRUE(RunCommand(Case.Line));
        EXPECT_TRUE(FCPUTimeDumper::Get().GetSampleTickerHandle().IsValid());
        // &Case - Cases is the index of the failing row.
        EXPECT_EQ(SecondsUntilThePeriodEnds(), Case.Seconds) << "case " << (&Case - Cases);
        // Sampling goes on after a period ended.
        const int32 Before = FCPUTimeDumper::Get().GetSamples().Num();
        FCoreTicker::Get().Tick(1.0f);
        EXPECT_EQ(FCPUTimeDumper::Get().GetSamples().Num(), Before + 1);
    }
}

TEST_F(CPUTimeDumpTest, ZeroOrAMissingDelayDisarmsAndRearmingKeepsOnePair) {
    // Each round first arms with delay=20 so there is something to disarm; an argument other than
    // delay= counts as a missing delay.
    for (const TCHAR* Off : {TEXT("CPUTime.Dump delay=0"), TEXT("CPUTime.Dump seconds=20")}) {
        RunCommand(TEXT("CPUTime.Dump delay=20"));
        RunCommand(Off);
        EXPECT_FALSE(FCPUTimeDumper::Get().GetSampleTickerHandle().IsValid());
        EXPECT_FALSE(FCPUTimeDumper::Get().GetDumpTickerHandle().IsValid());
        const int32 Before = FCPUTimeDumper::Get().GetSamples().Num();
        // Five ticks with no new sample show that no sampler remains registered.
        for (int32 Tick = 0; Tick < 5; ++Tick) FCoreTicker::Get().Tick(1.0f);
        EXPECT_EQ(FCPUTimeDumper::Get().GetSamples().Num(), Before);
    }
    // Armed twice: still one sample per tick.
    RunCommand(TEXT("CPUTime.Dump delay=20"));
    // A second arming must not add a second sampler, or one tick would add two samples.
    RunCommand(TEXT("CPUTime.Dump delay=20"));
    const int32 Before = FCPUTimeDumper::Get().GetSamples().Num();
    FCoreTicker::Get().Tick(1.0f);
    EXPECT_EQ(FCPUTimeDumper::Get().GetSamples().Num(), Before + 1);
}

} // namespace CPUTimeDumpTests

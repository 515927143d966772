/*
 * Checks the platform memory layer: constants cached once and agreeing with a fresh statistics
 * snapshot, memory taken straight from the OS and the growth it causes, the five-line statistics
 * dump, and the fatal out-of-memory path. FMemoryLineDevice records each serialized line with its
 * verbosity and category as UTF-8. ExpectStatisticsLines checks those records both when the dump
 * is called directly and when Init writes it through the log redirector.
 */
#include "HAL/PlatformMemory.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "StringTestPrinters.h"

namespace PlatformMemoryTests {

// One captured log line, with text and category converted to UTF-8 so they compare against
// std::string literals and regexes.
struct FMemoryLine {
    std::string Text;
    EVerbosityLevel::Type Verbosity;
    std::string Category;
};

class FMemoryLineDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        Lines.push_back({ToUtf8ForTest(Text), Verbosity, ToUtf8ForTest(*Category.ToString())});
    }
    bool AcceptsAnyThread() const override { return true; }
    std::vector<FMemoryLine> Lines;
};

// Formats a byte count as megabytes with two decimals, going through float first; for example
// 8589934592 bytes gives 8192.00. The result is spliced into a regex, so it has to equal the
// dump's total digit for digit.
std::string Megabytes(uint64 Bytes) {
    char Text[64];
    std::snprintf(Text, sizeof(Text), "%.2f", double(float(Bytes) * (1.0f / 1048576.0f)));
    return Text;
}

// The five lines of the statistics dump, checked for their form, category and verbosity.
void ExpectStatisticsLines(const std::vector<FMemoryLine>& Lines) {
    // ASSERT rather than EXPECT: the checks below index Lines[0] to Lines[4] and must not run on a
    // shorter vector.
    ASSERT_EQ(Lines.size(), 5u);
    for (const FMemoryLine& Line : Lines) {
        EXPECT_EQ(Line.Category, "LogMemory");
        EXPECT_EQ(Line.Verbosity, EVerbosityLevel::Log);
    }
    EXPECT_EQ(Lines[0].Text, "Platform Memory Stats for WindowsNoEditor");
    // A number with at least one integer digit and exactly two decimals, such as 12.34; used and
    // peak values change between runs, so only their form is checked.
    const std::string Number = "[0-9]+\\.[0-9]{2}";
    EXPECT_TRUE(std::regex_match(Lines[1].Text, std::regex("Process Physical Memory: " + Number + " MB used, " + Number + " MB peak")))
        << Lines[1].Text;
    EXPECT_TRUE(std::regex_match(Lines[2].Text, std::regex("Process Virtual Memory: " + Number + " MB used, " + Number + " MB peak")))
        << Lines[2].Text;
    const FPlatformMemoryConstants& Constants = FPlatformMemory::GetConstants();
    EXPECT_TRUE(std::regex_match(Lines[3].Text, std::regex("Physical Memory: " + Number + " MB used, " + Megabytes(Constants.TotalPhysical) + " MB total")))
        << Lines[3].Text;
    EXPECT_TRUE(std::regex_match(Lines[4].Text, std::regex("Virtual Memory: " + Number + " MB used, " + Megabytes(Constants.TotalVirtual) + " MB total")))
        << Lines[4].Text;
}

} // namespace PlatformMemoryTests

TEST(PlatformMemoryTest, ConstantsAreQueriedOnceAndStatsFollowTheProcess) {
    const FPlatformMemoryConstants& Constants = FPlatformMemory::GetConstants();
    // The same address on a second call shows the constants are computed once and then returned
    // from storage.
    EXPECT_EQ(&FPlatformMemory::GetConstants(), &Constants);
    EXPECT_GT(Constants.TotalPhysical, 0u);
    EXPECT_GT(Constants.TotalVirtual, Constants.TotalPhysical);
    EXPECT_EQ(Constants.PageSize, 4096u);
    const uint64 GiB = uint64(1) << 30;
    // Total physical memory rounded up to whole GiB: 9126805504 bytes (8.5 GiB) gives (9126805504
    // + 1073741823) / 1073741824 = 9.
    EXPECT_EQ(Constants.TotalPhysicalGB, (Constants.TotalPhysical + GiB - 1) / GiB);

    const FPlatformMemoryStats Before = FPlatformMemory::GetStats();
    EXPECT_EQ(Before.TotalPhysical, Constants.TotalPhysical);
    EXPECT_EQ(Before.PageSize, Constants.PageSize);
    EXPECT_LE(Before.AvailablePhysical, Before.TotalPhysical);
    EXPECT_LE(Before.AvailableVirtual, Before.TotalVirtual);
    EXPECT_GT(Before.UsedPhysical, 0u);
    EXPECT_GE(Before.PeakUsedPhysical, Before.UsedPhysical);
    EXPECT_GE(Before.PeakUsedVirtual, Before.UsedVirtual);

    // Committed pages count as used virtual memory at once, and as physical once touched.
    const SIZE_T Bytes = SIZE_T(32) << 20;
    uint8* Block = static_cast<uint8*>(FPlatformMemory::BinnedAllocFromOS(Bytes));
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(reinterpret_cast<UPTRINT>(Block) % 65536, 0u);
    // Writes one byte per 4096-byte page so every page of the 32 MiB block becomes resident;
    // physical growth then only has to reach half the block, 16 MiB.
    for (SIZE_T Offset = 0; Offset < Bytes; Offset += 4096) Block[Offset] = 1;
    const FPlatformMemoryStats After = FPlatformMemory::GetStats();
    EXPECT_GE(After.UsedVirtual, Before.UsedVirtual + Bytes);
    EXPECT_GE(After.UsedPhysical, Before.UsedPhysical + Bytes / 2);
    FPlatformMemory::BinnedFreeToOS(Block);
}

TEST(PlatformMemoryTest, StatisticsDumpWritesFiveLinesOfLogMemory) {
    PlatformMemoryTests::FMemoryLineDevice Device;
    FPlatformMemory::DumpPlatformMemoryStats(Device);
    PlatformMemoryTests::ExpectStatisticsLines(Device.Lines);
}

TEST(PlatformMemoryTest, StartUpReportsTheStatisticsToTheLog) {
    PlatformMemoryTests::FMemoryLineDevice Device;
    FLogRedirector& Log = FLogRedirector::Get();
    Log.AddDevice(&Device);
    // The device is added before Init and removed only after the flush, so buffered lines reach
    // it.
    FPlatformMemory::Init();
    Log.FlushBufferedLines();
    Log.RemoveDevice(&Device);
    PlatformMemoryTests::ExpectStatisticsLines(Device.Lines);
}

TEST(PlatformMemoryDeathTest, RunningOutOfMemoryIsFatal) {
    // Threadsafe style re-runs the test binary for the child; the child must exit with code 3 and
    // print the message naming the size and alignment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FPlatformMemory::OnOutOfMemory(123456, 64), ::testing::ExitedWithCode(3),
                "Ran out of memory allocating 123456 bytes with alignment 64");
}

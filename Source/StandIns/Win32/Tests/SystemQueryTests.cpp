/*
 * Tests power, volume and locale queries against controlled inputs. WriteFile builds fake kernel
 * files under a temporary root, and PowerTest points CallNtPowerInformation at that root for each
 * test and resets it afterwards. The locale test swaps the system locale string case by case.
 * Volume sizes come from real file systems, so only their ordering is checked.
 */
#include "Win32Error.h"
#include "Win32Locale.h"
#include "Win32Power.h"
#include "Win32SystemInfo.h"
#include "Win32Volume.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace SystemQueryTests {

using namespace FwTestPrograms;

// Creates each parent folder of Relative in turn before writing, ignoring mkdir failures so
// folders that already exist are fine; for "a/b/c" it makes Root/a and then Root/a/b.
void WriteFile(const std::string& Root, const std::string& Relative, const std::string& Text) {
    for (std::size_t Slash = Relative.find('/'); Slash != std::string::npos; Slash = Relative.find('/', Slash + 1)) {
        mkdir((Root + "/" + Relative.substr(0, Slash)).c_str(), 0700);
    }
    std::ofstream(Root + "/" + Relative) << Text;
}

// Points the power queries at a kernel tree of the test's own.
class PowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Root.Path, "proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2100.4\n\nprocessor\t: 1\ncpu MHz\t\t: 2100.4\n");
        // Only cpu0 gets a frequency limit, in kilohertz: 3500000 becomes 3500 MHz, while cpu1 has
        // to fall back to its shown clock of 2100.4, truncated to 2100.
        WriteFile(Root.Path, "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
        Win32StandInSetPowerInformationRoot(Root.Path.c_str());
    }
    // A null root undoes the override so later tests are unaffected.
    void TearDown() override { Win32StandInSetPowerInformationRoot(nullptr); }
    FScopedTempFolder Root;
};

TEST_F(PowerTest, ProcessorClocksComeFromTheFrequencyLimitElseTheShownClock) {
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    std::vector<PROCESSOR_POWER_INFORMATION> Processors(Info.dwNumberOfProcessors);
    const ULONG Size = ULONG(Processors.size() * sizeof(PROCESSOR_POWER_INFORMATION));
    // The output buffer must hold one entry per processor, so one byte short is refused.
    EXPECT_EQ(CallNtPowerInformation(ProcessorInformation, nullptr, 0, Processors.data(), Size - 1), STATUS_BUFFER_TOO_SMALL);
    ASSERT_EQ(CallNtPowerInformation(ProcessorInformation, nullptr, 0, Processors.data(), Size), STATUS_SUCCESS);
    // Entries are checked only for processors the active mask includes.
    if (Info.dwActiveProcessorMask & 1) {
        EXPECT_EQ(Processors[0].Number, 0u);
        EXPECT_EQ(Processors[0].MaxMhz, 3500u);
        EXPECT_EQ(Processors[0].CurrentMhz, 2100u);
    }
    if (Processors.size() > 1 && (Info.dwActiveProcessorMask & 3) == 3) EXPECT_EQ(Processors[1].MaxMhz, 2100u);
}

TEST_F(PowerTest, OnlyASystemBatteryCounts) {
    SYSTEM_POWER_CAPABILITIES Capabilities;
    ASSERT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &Capabilities, sizeof(Capabilities)),
              STATUS_SUCCESS);
    EXPECT_EQ(Capabilities.SystemBatteriesPresent, 0);

    // A mouse's battery is the mouse's.
    WriteFile(Root.Path, "sys/class/power_supply/hid-mouse/type", "Battery\n");
    WriteFile(Root.Path, "sys/class/power_supply/hid-mouse/scope", "Device\n");
    // Mains supplies are not batteries either.
    WriteFile(Root.Path, "sys/class/power_supply/AC/type", "Mains\n");
    ASSERT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &Capabilities, sizeof(Capabilities)),
              STATUS_SUCCESS);
    EXPECT_EQ(Capabilities.SystemBatteriesPresent, 0);

    // A battery with no scope file counts as the system's.
    WriteFile(Root.Path, "sys/class/power_supply/BAT0/type", "Battery\n");
    ASSERT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &Capabilities, sizeof(Capabilities)),
              STATUS_SUCCESS);
    EXPECT_EQ(Capabilities.SystemBatteriesPresent, 1);
    EXPECT_EQ(Capabilities.BatteriesAreShortTerm, 0);
    // 75 bytes is refused as too small for the capabilities, and an unsupported information level
    // as invalid.
    EXPECT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &Capabilities, 75), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(CallNtPowerInformation(POWER_INFORMATION_LEVEL(5), nullptr, 0, &Capabilities, sizeof(Capabilities)),
              STATUS_INVALID_PARAMETER);
}

TEST(VolumeTest, SizesOfTheFileSystemHoldingAPath) {
    ULARGE_INTEGER Available, Total, Free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"/", &Available, &Total, &Free));
    EXPECT_GT(Total.QuadPart, 0u);
    EXPECT_LE(Free.QuadPart, Total.QuadPart);
    EXPECT_LE(Available.QuadPart, Free.QuadPart);
    // Backslash paths work, and outputs the caller doesn't want can be null.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\tmp", nullptr, &Total, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"/no/such/folder/here", nullptr, &Total, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(LocaleTest, LanguageAndCountryOfTheSystemLocale) {
    struct FCase {
        const char* Locale;
        std::u16string Language;
        std::u16string Country;
    };
    const FCase Cases[] = {
        {"de_AT.UTF-8", u"de", u"AT"}, {"pt_BR@latin", u"pt", u"BR"}, {"C.UTF-8", u"en", u"US"}, {"", u"en", u"US"}};
    for (const FCase& Case : Cases) {
        Win32StandInSetSystemLocale(Case.Locale);
        WCHAR Text[9];
        // The return counts the terminating null, so "de" gives 3.
        ASSERT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, Text, 9), int(Case.Language.size() + 1));
        EXPECT_EQ(std::u16string(Text), Case.Language) << Case.Locale;
        ASSERT_GT(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, Text, 9), 0);
        EXPECT_EQ(std::u16string(Text), Case.Country) << Case.Locale;
    }
    WCHAR Small[2];
    // With a null buffer the call only reports the size needed for the last case's "en".
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, nullptr, 0), 3);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, Small, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // Locale id 0x0409 is refused with ERROR_INVALID_PARAMETER even with the same too-small
    // buffer, so the locale is checked before the size.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, Small, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    Win32StandInSetSystemLocale(nullptr);
}

} // namespace SystemQueryTests

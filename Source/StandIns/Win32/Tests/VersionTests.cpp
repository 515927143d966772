#include "Win32Error.h"
#include "Win32User.h"
#include "Win32Version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class VersionTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("FW_WINDOWS_VERSION"); }

    // Asks VerifyVersionInfoW whether the reported version is at least Major, and also Minor when
    // bTestMinor is set; with version 6.1, AtLeast(6, 2, false) is true because only 6 >= 6 is
    // tested.
    static bool AtLeast(DWORD Major, DWORD Minor, bool bTestMinor) {
        OSVERSIONINFOEXW Info{};
        Info.dwOSVersionInfoSize = sizeof(Info);
        Info.dwMajorVersion = Major;
        Info.dwMinorVersion = Minor;
        DWORDLONG Mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
        DWORD Type = VER_MAJORVERSION;
        if (bTestMinor) {
            Mask = VerSetConditionMask(Mask, VER_MINORVERSION, VER_GREATER_EQUAL);
            Type |= VER_MINORVERSION;
        }
        return VerifyVersionInfoW(&Info, Type, Mask) != FALSE;
    }
};

} // namespace

TEST_F(VersionTest, AnswersAsWindows8UnlessToldOtherwise) {
    OSVERSIONINFOEXW Info{};
    EXPECT_FALSE(GetVersionExW(&Info)); // the size must be filled in
    Info.dwOSVersionInfoSize = sizeof(Info);
    ASSERT_TRUE(GetVersionExW(&Info));
    EXPECT_EQ(Info.dwMajorVersion, 6u);
    EXPECT_EQ(Info.dwMinorVersion, 2u);
    EXPECT_EQ(Info.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(Info.szCSDVersion[0], 0);
    EXPECT_EQ(GetSystemMetrics(SM_CONVERTIBLESLATEMODE), 1);

    // Major.minor.build, then options separated by semicolons that set the product type, suite
    // mask, both system metrics and the service pack text checked below.
    setenv("FW_WINDOWS_VERSION", "5.2.3790;server;suite=0x2000;r2;sp=Service Pack 2;slate", 1);
    ASSERT_TRUE(GetVersionExW(&Info));
    EXPECT_EQ(Info.dwMajorVersion, 5u);
    EXPECT_EQ(Info.dwMinorVersion, 2u);
    EXPECT_EQ(Info.dwBuildNumber, 3790u);
    EXPECT_EQ(Info.wProductType, VER_NT_SERVER);
    EXPECT_EQ(Info.wSuiteMask, VER_SUITE_STORAGE_SERVER);
    EXPECT_EQ(std::u16string(Info.szCSDVersion), u"Service Pack 2");
    EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CONVERTIBLESLATEMODE), 0);
    DWORD Product = 1;
    EXPECT_FALSE(GetProductInfo(5, 2, 0, 0, &Product));
}

TEST_F(VersionTest, VersionTestsCompareMajorThenMinor) {
    setenv("FW_WINDOWS_VERSION", "6.1", 1);
    EXPECT_TRUE(AtLeast(6, 0, false));
    EXPECT_TRUE(AtLeast(6, 2, false)); // the minor version is not part of a major-only test
    EXPECT_FALSE(AtLeast(6, 2, true));
    EXPECT_TRUE(AtLeast(5, 9, true));
    EXPECT_FALSE(AtLeast(7, 0, false));
}

TEST(NameTest, ComputerAndUserNamesFollowTheWindowsSizeRules) {
    char Host[256] = {};
    // Passing one less than the buffer size keeps a zero at its end even if the name is truncated.
    ASSERT_EQ(gethostname(Host, sizeof(Host) - 1), 0);
    const std::string Expected(Host);
    WCHAR Buffer[256];
    DWORD Size = 1;
    // With room for one character the call fails and sets Size to the length plus terminator; on
    // success Size excludes the terminator, unlike GetUserNameW below.
    EXPECT_FALSE(GetComputerNameW(Buffer, &Size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(Size, Expected.size() + 1);
    Size = 256;
    ASSERT_TRUE(GetComputerNameW(Buffer, &Size));
    EXPECT_EQ(Size, Expected.size());
    EXPECT_EQ(std::u16string(Buffer), std::u16string(Expected.begin(), Expected.end()));

    Size = 256;
    ASSERT_TRUE(GetUserNameW(Buffer, &Size));
    EXPECT_EQ(Size, std::u16string(Buffer).size() + 1); // the terminator counts
    EXPECT_GT(Size, 1u);
}

/*
 * Checks how the platform layer reports the Windows version by setting FW_WINDOWS_VERSION to a
 * version string with optional flags such as server, r2, slate, suite=… and sp=…. The platform
 * code reads that string in place of the real system answer. The fixture clears the variable after
 * each test, so later tests see the real answer, and the last two tests check that host and user
 * names match the system's.
 */
#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <string>
#include <unistd.h>

namespace {

// Makes the system answer as another Windows for the test's duration.
class OSVersionTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("FW_WINDOWS_VERSION"); }
    static void AnswerAs(const char* Version) { setenv("FW_WINDOWS_VERSION", Version, 1); }
};

} // namespace

TEST_F(OSVersionTest, LabelsFollowVersionProductTypeAndSuite) {
    struct FCase {
        const char* Version;
        const char16_t* Label;
        uint32 Result;
    };
    // Each row gives an emulated version, the label expected, and what GetOSVersionLabels returns.
    // Versions 6.3 and above get the generic label and a result of 1.
    const FCase Cases[] = {
        {"5.0", u"Windows 2000", 0},
        {"5.1;suite=0x200", u"Windows XP", 0},
        {"5.2;server;r2", u"Windows Server 2003 R2", 0},
        {"5.2;server;suite=0x2000", u"Windows Storage Server 2003", 0},
        {"5.2;server;suite=0x8000", u"Windows Home Server", 0},
        {"5.2", u"Windows XP", 0}, // a workstation on a 64-bit processor
        {"5.2;server", u"Windows Server 2003", 0},
        {"6.0", u"Windows Vista", 0},
        {"6.0;server", u"Windows Server 2008", 0},
        {"6.1", u"Windows 7", 0},
        {"6.1;server", u"Windows Server 2008 R2", 0},
        {"6.2", u"Windows 8", 0},
        {"6.2;server", u"Windows Server 2012", 0},
        {"6.3", u"Windows (unknown version)", 1},
        {"10.0", u"Windows (unknown version)", 1},
    };
    for (const FCase& Case : Cases) {
        AnswerAs(Case.Version);
        // SubVersion starts non-empty so the test proves the call clears it.
        FString Label, SubVersion(u"stale");
        EXPECT_EQ(FPlatformMisc::GetOSVersionLabels(Label, SubVersion), Case.Result) << Case.Version;
        EXPECT_EQ(Label, FString(Case.Label)) << Case.Version;
        // The edition worked out on the way never reaches the caller.
        EXPECT_TRUE(SubVersion.IsEmpty()) << Case.Version;
    }
    // A service-pack flag is what fills SubVersion.
    AnswerAs("6.1;sp=Service Pack 1");
    FString Label, SubVersion;
    FPlatformMisc::GetOSVersionLabels(Label, SubVersion);
    EXPECT_EQ(SubVersion, FString(u"Service Pack 1"));
}

TEST_F(OSVersionTest, VersionTestsAndConvertibleModeAreAskedAfreshEachTime) {
    AnswerAs("6.1");
    // Passes because the emulated major version is 6; under 5.1 below, the same call fails.
    EXPECT_TRUE(FPlatformMisc::VerifyWindowsMajorVersion(6, 0));
    EXPECT_TRUE(FPlatformMisc::VerifyWindowsMajorVersion(6, 9)); // the minor version is not tested
    EXPECT_FALSE(FPlatformMisc::VerifyWindowsMajorVersion(7, 0));
    EXPECT_EQ(FPlatformMisc::QueryConvertibleVovirMode(), 0); // Windows 7: unsupported
    AnswerAs("6.2");
    // 6.2 gives 1, 6.2 with the slate flag gives 2, and 6.1 gave 0 above, so each call reads the
    // current emulated version.
    EXPECT_EQ(FPlatformMisc::QueryConvertibleVovirMode(), 1);
    AnswerAs("6.2;slate");
    EXPECT_EQ(FPlatformMisc::QueryConvertibleVovirMode(), 2);
    AnswerAs("5.1");
    EXPECT_FALSE(FPlatformMisc::VerifyWindowsMajorVersion(6, 0));
}

TEST(OSVersionCacheTest, CachedLabelsAreWorkedOutOnce) {
    FString Label, SubVersion;
    // The first call fixes the cached answer. Changing the emulated version afterwards must leave
    // the second answer equal to the first.
    FPlatformMisc::GetCachedOSVersionLabels(Label, SubVersion);
    setenv("FW_WINDOWS_VERSION", "5.0", 1);
    FString Again, AgainSub;
    FPlatformMisc::GetCachedOSVersionLabels(Again, AgainSub);
    unsetenv("FW_WINDOWS_VERSION");
    EXPECT_EQ(Again, Label);
    EXPECT_FALSE(Label.IsEmpty());
}

TEST(PlatformNamesTest, ComputerAndUserNames) {
    char Host[256] = {};
    // One byte is held back so the host name always ends in the zero set by the initialiser.
    ASSERT_EQ(gethostname(Host, sizeof(Host) - 1), 0);
    EXPECT_EQ(FString(FPlatformProcess::ComputerName()), FString(Host));

    const FString Full(FPlatformProcess::UserName(false));
    ASSERT_FALSE(Full.IsEmpty());
    FString Expected;
    // The short user name must be the full name with every non-alphanumeric character dropped.
    for (int32 Index = 0; Index < Full.Len(); ++Index) {
        if (std::iswalnum(wint_t(Full[Index]))) Expected.AppendChar(Full[Index]);
    }
    EXPECT_EQ(FString(FPlatformProcess::UserName(true)), Expected);
    // Both are kept: the same buffers come back.
    EXPECT_EQ(FPlatformProcess::UserName(false), FPlatformProcess::UserName(false));
}

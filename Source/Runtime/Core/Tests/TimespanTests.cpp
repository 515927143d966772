/*
 * Checks FTimespan, which stores a signed tick count; the case tables show 1.5 s as 15000000
 * ticks. The first tests cover building spans from units, formatting them with %-codes, export
 * text, and writing the span to an archive as a raw eight-byte tick count. The rest check
 * MakeProfileFileName. It reads the command line and an optional name provider, then builds a
 * "directory/file" name with a time stamp, so each of those checks runs in a child process with
 * fresh state.
 */
#include "Misc/Timespan.h"

#include "ArchiveTestHelpers.h"
#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "ProfilingDebugging/ProfilingHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace TimespanTests {

using namespace ArchiveTestHelpers;

const FTimespan OneOfEach(1, 1, 1, 1, 1);

// 0.00005 ms is half a tick and gives 0. -0.00015 ms is -1.5 ticks and gives -1, not -2, so the
// conversion truncates rather than floors.
TEST(TimespanTest, FromUnitsTruncateTowardZero) {
    struct FCase {
        FTimespan Span;
        int64 Ticks;
    };
    const FCase Cases[] = {
        {FTimespan::FromSeconds(1.5), 15000000},
        {FTimespan::FromMilliseconds(0.00005), 0},
        {FTimespan::FromMilliseconds(-0.00015), -1},
        {FTimespan::FromDays(-0.5), -432000000000},
        {FTimespan::FromHours(2), 72000000000},
        {FTimespan::FromMinutes(-1.5), -900000000},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(Case.Span.GetTicks(), Case.Ticks);
    EXPECT_EQ(OneOfEach.GetTicks(), 900610010000);
}

// The default form leaves out the day field when it is zero. %N always writes a sign, while %n
// writes only a minus. %f is three-digit milliseconds, so -5 ms with "%n%f" gives "-005". The
// capital totals of -12 hours come out as 0.5 days, 12 hours and 720 minutes.
TEST(TimespanTest, ToStringFormats) {
    struct FCase {
        FTimespan Span;
        const TCHAR* Format; // null: the default form
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {OneOfEach, nullptr, u"1.01:01:01.001"},
        {-OneOfEach, nullptr, u"-1.01:01:01.001"},
        {-OneOfEach, u"%N%d.%h:%m:%s.%f", u"-1.01:01:01.001"},
        {OneOfEach, u"%N%d.%h:%m:%s.%f", u"+1.01:01:01.001"},
        {FTimespan(0, 0, 0, 1, 0), nullptr, u"00:00:01.000"},
        {FTimespan(0, 0, 0, -1, 0), nullptr, u"-00:00:01.000"},
        {FTimespan(0, 23, 59, 59, 999), nullptr, u"23:59:59.999"},
        {FTimespan(12, 0, 0, 0, 0), u"%d days", u"12 days"},
        // Totals are fractional and unsigned.
        {FTimespan::FromSeconds(1.5), u"%S s", u"1.500000 s"},
        {FTimespan(0, -12, 0, 0, 0), u"%D|%H|%M", u"0.500000|12.000000|720.000000"},
        {FTimespan(0, 0, 0, 0, 250), u"%F", u"250.000000"},
        {FTimespan(0, 0, 0, 0, -5), u"%n%f", u"-005"},
        // Anything else after '%' is itself; a '%' at the end ends the text.
        {OneOfEach, u"100%% %x%", u"100% x"},
        {OneOfEach, u"", u""},
    };
    for (const FCase& Case : Cases) {
        const FString Text = Case.Format ? Case.Span.ToString(Case.Format) : Case.Span.ToString();
        EXPECT_EQ(Text, FString(Case.Expected)) << Case.Span.GetTicks() << " " << ToUtf8ForTest(Case.Format);
    }
    EXPECT_EQ(OneOfEach.ToString(nullptr), FString());
}

// ExportTextItem appends to text that is already there, so "Span=" is kept. It writes the "+" and
// the zero day count that the default ToString would leave out.
TEST(TimespanTest, ExportTextAlwaysCarriesTheSignAndDays) {
    FString Text(u"Span=");
    EXPECT_TRUE(FTimespan(0, 0, 0, 1, 0).ExportTextItem(Text, FTimespan(), nullptr, 0, nullptr));
    EXPECT_EQ(Text, FString(u"Span=+0.00:00:01.000"));
}

// Runs once with plain byte order and once with forced swapping. Each run loads the saved bytes
// back with the same swapping setting and expects the original span.
TEST(TimespanTest, ArchiveFormIsTheEightByteTickCount) {
    for (bool bSwap : {false, true}) {
        FTimespan Span = -OneOfEach;
        const TArray<uint8> Saved = SaveWith([&](FArchive& Ar) { Ar << Span; }, bSwap);
        TArray<uint8> Expected;
        if (bSwap) {
            AppendInt64Reversed(Expected, -OneOfEach.GetTicks());
        } else {
            AppendInt64(Expected, -OneOfEach.GetTicks());
        }
        EXPECT_EQ(ToVector(Saved), ToVector(Expected));
        EXPECT_EQ(Span, -OneOfEach); // saving a swapped value leaves the caller's as it was

        FTimespan Loaded;
        FMemoryReader Reader(Saved);
        Reader.bForceByteSwapping = bSwap;
        EXPECT_TRUE(Loaded.Serialize(Reader));
        EXPECT_EQ(Loaded, -OneOfEach);
    }
}

// MakeProfileFileName reads the command line and caches its dated directory once per process,
// so each check runs in a child process of its own that reports mismatches on standard error.
class ProfileFileNameTest : public ::testing::Test {
protected:
    // The "threadsafe" death-test style runs each child as a new run of the test binary. Each
    // check therefore starts with an empty cache and its own command line.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Matches the whole string, not a substring, against the pattern. A failure is printed to standard
// error so the child's output shows which name was wrong.
bool Matches(const FString& Text, const char* Pattern) {
    const std::string Utf8 = ToUtf8ForTest(*Text);
    if (std::regex_match(Utf8, std::regex(Pattern))) return true;
    std::fprintf(stderr, "'%s' does not match '%s'\n", Utf8.c_str(), Pattern);
    return false;
}

// The stamp that ends every file name: pairs of digits split by '-' and '.'.
constexpr const char* Stamp = R"(\d\d-\d\d\.\d\d\.\d\d)";

// Undated names put the "-gABC=" value (12345) in the directory. Dated names put a stamp there
// instead. The second dated call is compared only on the text before the '/'.
bool CheckUnboundProvider() {
    FCommandLine::Set(u"-log -gABC=12345");
    bool bOk = Matches(MakeProfileFileName(u".ext", false),
                       (std::string("LoadTimeFile-WindowsNoEditor-12345/LoadTimeFile-WindowsNoEditor-") + Stamp +
                        R"(\.ext)").c_str());
    const FString First = MakeProfileFileName(u".csv", true);
    bOk &= Matches(First, (std::string(R"(LoadTimeFile-WindowsNoEditor-\d\d\.\d\d-\d\d\.\d\d\.\d\d/)") +
                           "LoadTimeFile-WindowsNoEditor-" + Stamp + R"(\.csv)").c_str());
    // The dated directory is formed once: a later call lands in the same one.
    const FString Second = MakeProfileFileName(u".csv", true);
    FString FirstDirectory, SecondDirectory;
    First.Split(u"/", &FirstDirectory, nullptr);
    Second.Split(u"/", &SecondDirectory, nullptr);
    return bOk && FirstDirectory == SecondDirectory;
}

// The "-GABC=-5" case shows the switch matches without regard to case and accepts a negative
// value. "-gABC=0" and "x-gABC=77" fall back to the default.
bool CheckChangelists() {
    struct FCase {
        const TCHAR* CommandLine;
        const char* Changelist;
    };
    // The override must start a word and be non-zero; the engine's is 2634408.
    const FCase Cases[] = {{u"-log", "2634408"}, {u"-gABC=0", "2634408"}, {u"x-gABC=77", "2634408"}, {u"-GABC=-5", "-5"}};
    bool bOk = true;
    for (const FCase& Case : Cases) {
        FCommandLine::Set(Case.CommandLine);
        bOk &= Matches(MakeProfileFileName(u"", false), (std::string("LoadTimeFile-WindowsNoEditor-") + Case.Changelist +
                                                         "/LoadTimeFile-WindowsNoEditor-" + Stamp).c_str());
    }
    return bOk;
}

// With an empty command line and a provider returning 150 'b's, the directory is cut to its last
// 100 characters, and so is the file. With a 120-character extension, all 100 characters kept for
// the file are 'e's.
bool CheckProviderAndLengths() {
    FCommandLine::Set(u"");
    const FString LongBase = FString::ChrN(150, u'b');
    ProfileFileNameProvider().BindLambda([LongBase] { return LongBase; });
    const FString Name = MakeProfileFileName(FString::ChrN(120, u'e'), true);
    FString Directory, File;
    bool bOk = Name.Split(u"/", &Directory, &File);
    bOk &= Directory.Len() == 100 && File.Len() == 100;
    bOk &= Matches(Directory, R"(b+-WindowsNoEditor-\d\d\.\d\d-\d\d\.\d\d\.\d\d)");
    bOk &= File == FString::ChrN(100, u'e');

    // Rebinding the provider replaces the base name for later calls. The changelist is the default
    // because the command line is empty.
    ProfileFileNameProvider().BindLambda([] { return FString(u"Capture"); });
    bOk &= Matches(MakeProfileFileName(u".ue", false),
                   (std::string("Capture-WindowsNoEditor-2634408/Capture-WindowsNoEditor-") + Stamp + R"(\.ue)").c_str());
    return bOk;
}

TEST_F(ProfileFileNameTest, UnboundProviderNamesLoadTimeFiles) {
    // The child exits with 0 only if every match succeeded. The empty pattern accepts whatever it
    // printed.
    EXPECT_EXIT(std::exit(CheckUnboundProvider() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfileFileNameTest, ChangelistComesFromTheEngineUnlessOverridden) {
    EXPECT_EXIT(std::exit(CheckChangelists() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfileFileNameTest, ProviderNamesTheFilesAndPartsKeepTheirLast100Characters) {
    EXPECT_EXIT(std::exit(CheckProviderAndLengths() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace TimespanTests

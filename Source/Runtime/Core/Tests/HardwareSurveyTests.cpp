/*
 * Tests the dxdiag report parser and the survey run. Report tests build lines in memory: a header
 * with memory, DirectX version and processor, then a Display Devices section of four lines per
 * card, closed by a Sound Devices section. These go through ParseDxDiagReport into a fresh
 * FHardwareSurveyRecord. Each field that cannot be read adds to ErrorCount and replaces
 * LastSurveyError and its detail. Run tests point FENCEWATCH_SYSTEM_DIR at a folder with or
 * without the tool and call GetResults inside death-test children.
 */
#include "Containers/String.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Windows/WindowsPlatformSurvey.h"
#include "TestPrograms.h"
#include "Win32Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace HardwareSurveyTests {

using namespace FwTestPrograms;

// Casts each character to char, so only ASCII text passes through unchanged; every value compared
// with it here is ASCII.
std::string Narrow(const TCHAR* Text) {
    std::string Result;
    for (; *Text; ++Text) Result += char(*Text);
    return Result;
}

TArray<FString> ReportLines(const std::vector<std::string>& Lines) {
    TArray<FString> Result;
    // Each std::string line is widened into an FString, giving the array of report lines that the
    // parser takes.
    for (const std::string& Line : Lines) Result.Add(FString(Wide(Line).c_str()));
    return Result;
}

// Each card's values depend on its index, so in DisplaySection(2) card 1 has 'Card 1', 1001 MB and
// driver 1.1, as the first test expects.
std::vector<std::string> DisplaySection(int32 Cards, const std::string& Mode = "1920 x 1080 (32 bit) (60Hz)") {
    std::vector<std::string> Lines = {"---------------", "Display Devices", "---------------"};
    for (int32 Card = 0; Card < Cards; ++Card) {
        Lines.push_back("          Card name: Card " + std::to_string(Card));
        Lines.push_back("       Current Mode: " + Mode);
        Lines.push_back("   Dedicated Memory: " + std::to_string(1000 + Card) + " MB");
        Lines.push_back("     Driver Version: 1." + std::to_string(Card));
    }
    // The next section ends this one: its cards are not displays.
    for (const char* Line : {"-------------", "Sound Devices", "-------------", "          Card name: Not a display"}) {
        Lines.push_back(Line);
    }
    return Lines;
}

FHardwareSurveyRecord Parse(std::vector<std::string> Lines) {
    FHardwareSurveyRecord Record;
    FWindowsPlatformSurvey::ParseDxDiagReport(ReportLines(Lines), Record);
    return Record;
}

std::vector<std::string> WithHeader(std::vector<std::string> Lines, const std::string& Memory = "16310MB RAM") {
    // The header lines go in front of everything else, and Memory replaces the whole value after
    // the label, so cases can drop the digits or the unit.
    Lines.insert(Lines.begin(), {"Available OS Memory: " + Memory, "   DirectX Version: DirectX 11",
                                 "         Processor: Test CPU"});
    return Lines;
}

TEST(HardwareSurveyReportTest, ReadsMemoryApiProcessorAndDisplays) {
    const FHardwareSurveyRecord Record = Parse(WithHeader(DisplaySection(2)));
    EXPECT_EQ(Record.MemoryMB, 16310);
    EXPECT_EQ(Narrow(Record.MultimediaAPI), "DirectX 11");
    EXPECT_EQ(Narrow(Record.CPUNameString), "Test CPU");
    ASSERT_EQ(Record.DisplayCount, 2);
    // Width and height come from splitting the mode text at ' x ' and ending the height at the
    // next blank, which turns '1920 x 1080 (32 bit) (60Hz)' into 1920 and 1080.
    EXPECT_EQ(Record.Displays[1].CurrentModeWidth, 1920);
    EXPECT_EQ(Record.Displays[1].CurrentModeHeight, 1080);
    EXPECT_EQ(Narrow(Record.Displays[1].GPUCardName), "Card 1");
    EXPECT_EQ(Record.Displays[1].GPUDedicatedMemoryMB, 1001);
    EXPECT_EQ(Narrow(Record.Displays[1].GPUDriverVersion), "1.1");
    EXPECT_EQ(Record.ErrorCount, 0) << Narrow(Record.LastSurveyError);
}

TEST(HardwareSurveyReportTest, FailuresAreCountedAndTheLastOneKept) {
    struct FCase {
        const char* Name;
        std::vector<std::string> Lines;
        int32 MemoryMB;
        int32 DisplayCount;
        int32 ErrorCount;
        std::string LastError;
        std::string LastDetail;
    };
    // NoMode is kept so the same report can be parsed again after the table to inspect the display
    // it produced.
    std::vector<std::string> NoMode = WithHeader(DisplaySection(1, "1920x1080"));
    // Memory without digits gives -1 with no error, but digits without 'MB RAM' count an error
    // whose detail is the raw value. Five cards are parsed yet reported as an error, nine stop at
    // eight displays, and the empty report counts five errors while still ending with the
    // zero-count message.
    const FCase Cases[] = {
        {"digitless memory", WithHeader(DisplaySection(1), "lotsMB RAM"), -1, 1, 0, "", ""},
        {"memory without unit", WithHeader(DisplaySection(1), "16310 GB"), -1, 1, 1,
         "Dxdiag: can't find \"MB RAM\" in line beginning \"Available OS Memory:\"", "16310 GB"},
        {"mode without x", NoMode, 16310, 1, 1,
         "Dxdiag: can't find \" x \" in line beginning \"Current Mode:\" for display 0", "1920x1080"},
        {"mode without trailing blank", WithHeader(DisplaySection(1, "1920 x 1080")), 16310, 1, 1,
         "Dxdiag: can't find trailing space char in line beginning \"Current Mode:\" for display 0", "1920 x 1080"},
        {"five cards", WithHeader(DisplaySection(5)), 16310, 5, 1, "Dxdiag: display count 5", ""},
        {"nine cards", WithHeader(DisplaySection(9)), 16310, 8, 1, "Dxdiag: display count 8", ""},
        // The missing section is counted, then the zero count replaces it as the last error.
        {"no display section", WithHeader({}), 16310, 0, 2, "Dxdiag: display count zero", ""},
        {"empty report", {}, -1, 0, 5, "Dxdiag: display count zero", ""},
    };
    for (const FCase& Case : Cases) {
        const FHardwareSurveyRecord Record = Parse(Case.Lines);
        EXPECT_EQ(Record.MemoryMB, Case.MemoryMB) << Case.Name;
        EXPECT_EQ(Record.DisplayCount, Case.DisplayCount) << Case.Name;
        EXPECT_EQ(Record.ErrorCount, Case.ErrorCount) << Case.Name;
        EXPECT_EQ(Narrow(Record.LastSurveyError), Case.LastError) << Case.Name;
        EXPECT_EQ(Narrow(Record.LastSurveyErrorDetail), Case.LastDetail) << Case.Name;
    }
    // A mode line that could not be read leaves the display's size unknown.
    EXPECT_EQ(Parse(NoMode).Displays[0].CurrentModeWidth, -1);
}

TEST(HardwareSurveyReportTest, LongValuesAreCut) {
    const std::string Long(400, 'p');
    // A processor line alone, with no other header lines, still fills CPUNameString, cut to
    // MaxStringLength - 1 of its 400 characters.
    const FHardwareSurveyRecord Record = Parse({"Processor: " + Long});
    EXPECT_EQ(Narrow(Record.CPUNameString), Long.substr(0, FHardwareSurveyRecord::MaxStringLength - 1));
}

// The survey's state is the process's and final, so each run happens in a child process.
class HardwareSurveyRunTest : public ::testing::Test {
protected:
    // Each EXPECT_EXIT below then starts a fresh run of the binary, so no earlier survey state is
    // visible to it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(HardwareSurveyRunTest, WithoutTheToolTheSurveyFailsForGood) {
    // The empty system folder holds no tool for the survey to start.
    FScopedTempFolder EmptySystem;
    FScopedEnvironment System("FENCEWATCH_SYSTEM_DIR", EmptySystem.Path.c_str());
    // The first call, asked to start the survey, and a later call both return false, so the
    // failure is not retried.
    EXPECT_EXIT(
        {
            FHardwareSurveyRecord Record;
            const bool bFirst = FWindowsPlatformSurvey::GetResults(Record, true);
            const bool bLater = FWindowsPlatformSurvey::GetResults(Record, false);
            std::exit(!bFirst && !bLater ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HardwareSurveyRunTest, FirstCallStartsTheToolAndALaterOneReturnsTheRecord) {
    // A blank in the saved folder's path must not split the report's path in two.
    FScopedTempFolder Data;
    const std::string DataHome = Data.Path + "/local share";
    // Under -SaveToUserDir the saved folder is placed below XDG_DATA_HOME, which produces the
    // report path checked by the regex at the end.
    FScopedEnvironment DataEnvironment("XDG_DATA_HOME", DataHome.c_str());
    // The SurveySystem folder among the test programs supplies the tool that the survey starts.
    FScopedEnvironment System("FENCEWATCH_SYSTEM_DIR", (TestProgramsFolder() + "/SurveySystem").c_str());
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT("-SaveToUserDir"));
            Win32StandInSetSystemLocale("de_AT.UTF-8");
            FHardwareSurveyRecord Record;
            if (FWindowsPlatformSurvey::GetResults(Record, false)) std::exit(10);
            bool bDone = false;
            for (int32 Attempt = 0; Attempt < 400 && !bDone; ++Attempt) {
                FPlatformProcess::Sleep(0.05f);
                bDone = FWindowsPlatformSurvey::GetResults(Record, false);
            }
            if (!bDone) std::exit(11);
            if (Narrow(Record.Platform) != "Windows" || Record.MemoryMB != 16310 || Record.DisplayCount != 1) std::exit(12);
            if (Record.Displays[0].CurrentModeWidth != 1920 || Record.Displays[0].GPUDedicatedMemoryMB != 4035) std::exit(13);
            if (Record.OSBits != 64 || Narrow(Record.OSLanguage) != "de-AT") std::exit(14);
            if (Record.CPUCount <= 0 || Record.HardDriveGB < 0 || Narrow(Record.CPUBrand).empty()) std::exit(15);
            FHardwareSurveyRecord Again;
            if (!FWindowsPlatformSurvey::GetResults(Again, false) || Again.MemoryMB != Record.MemoryMB) std::exit(16);
            const std::string Report = Narrow(*FWindowsPlatformSurvey::GetDxDiagOutputFile());
            std::fprintf(stderr, "report at %s\n", Report.c_str());
            std::exit(access(Report.c_str(), F_OK) == 0 ? 0 : 17);
        },
        ::testing::ExitedWithCode(0), "report at .*/local share/Fencewatch/Saved/HardwareSurvey/dxdiag.txt");
}

} // namespace HardwareSurveyTests

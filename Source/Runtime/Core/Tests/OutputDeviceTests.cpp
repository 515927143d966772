#include "Misc/OutputDevice.h"

#include "Containers/String.h"
#include "Misc/CoreGlobals.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct FLine {
    std::u16string Text;
    EVerbosityLevel::Type Verbosity;
    std::u16string Category;
};

class FRecordingDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        Lines.push_back({Text, Verbosity, Category.IsNone() ? std::u16string() : std::u16string(*Category.ToString())});
    }
    std::vector<FLine> Lines;
};

std::string Utf8(const FString& Text) { return ToUtf8ForTest(*Text); }

} // namespace

TEST(OutputDeviceTest, VerbosityNamesUseTheLowFourBits) {
    struct FCase {
        int32 Value;
        const TCHAR* Name;
    };
    const FCase Cases[] = {
        {0, u"NoLogging"}, {1, u"Fatal"},   {2, u"Error"},           {3, u"Warning"},
        {4, u"Display"},   {5, u"Log"},     {6, u"Verbose"},         {7, u"VeryVerbose"},
        {8, u"UknownVerbosity"},            {15, u"UknownVerbosity"}, {0x15, u"Log"},
        {0x83, u"Warning"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(std::u16string(ToString(EVerbosityLevel::Type(Case.Value))), Case.Name) << Case.Value;
    }
}

TEST(OutputDeviceTest, LogLineLayout) {
    struct FCase {
        EVerbosityLevel::Type Verbosity;
        const TCHAR* Category;
        const TCHAR* Message;
        const TCHAR* Line;
    };
    const FCase Cases[] = {
        {EVerbosityLevel::Warning, u"C", u"M", u"C:Warning: M"},
        {EVerbosityLevel::Log, u"C", u"M", u"C: M"},
        {EVerbosityLevel::Log, nullptr, u"M", u"M"},
        {EVerbosityLevel::Error, nullptr, u"M", u"Error: M"},
        {EVerbosityLevel::Type(8), u"C", u"M", u"C:UknownVerbosity: M"},
        {EVerbosityLevel::Type(EVerbosityLevel::Log | EVerbosityLevel::BreakOnLog), u"C", u"M", u"C: M"},
        {EVerbosityLevel::Display, u"LogInit", nullptr, u"LogInit:Display: "},
        {EVerbosityLevel::Log, nullptr, u"", u""},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(std::u16string(*FormatLogLine(Case.Verbosity, FName(Case.Category), Case.Message)), Case.Line)
            << ToUtf8ForTest(Case.Line);
    }
}

TEST(OutputDeviceTest, TimePrefixes) {
    GFrameCounter = 1234;
    const FString Utc = FormatLogLine(EVerbosityLevel::Log, FName(u"C"), u"M", ELogTimes::UTC);
    EXPECT_TRUE(std::regex_match(Utf8(Utc), std::regex(R"(\[\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d:\d{3}\]\[234\]C: M)")))
        << Utf8(Utc);
    GFrameCounter = 5;
    const FString SinceStart = FormatLogLine(EVerbosityLevel::Error, FName(), u"M", ELogTimes::SinceStart);
    EXPECT_TRUE(std::regex_match(Utf8(SinceStart), std::regex(R"(\[\d{4}\.\d\d\]\[  5\]Error: M)"))) << Utf8(SinceStart);
    GFrameCounter = 0;
}

TEST(OutputDeviceTest, FormattedLinesArriveWholeWhateverTheirLength) {
    FRecordingDevice Device;
    for (int32 Length : {300, 511, 512, 600, 5000}) {
        const FString Long = FString::ChrN(Length, u'x');
        Device.LogFormat(u"%s", *Long);
        ASSERT_EQ(Device.Lines.back().Text.size(), SIZE_T(Length));
    }
    Device.LogFormatWithVerbosity(EVerbosityLevel::Warning, u"%d%%", 50);
    Device.CategorizedLogFormat(FName(u"LogTemp"), EVerbosityLevel::Error, u"%hs", "text");
    Device.Log(FString());
    Device.LogWithVerbosity(EVerbosityLevel::Display, u"shown");
    ASSERT_EQ(Device.Lines.size(), 9u);
    EXPECT_EQ(Device.Lines[0].Verbosity, EVerbosityLevel::Log);
    EXPECT_EQ(Device.Lines[0].Category, u"");
    EXPECT_EQ(Device.Lines[5].Text, u"50%");
    EXPECT_EQ(Device.Lines[5].Verbosity, EVerbosityLevel::Warning);
    EXPECT_EQ(Device.Lines[6].Text, u"text");
    EXPECT_EQ(Device.Lines[6].Category, u"LogTemp");
    EXPECT_EQ(Device.Lines[7].Text, u"");
    EXPECT_EQ(Device.Lines[8].Verbosity, EVerbosityLevel::Display);
}

/*
 * Tests log categories and the logging macro. Each category starts at its declared default
 * verbosity clipped to its compile-time bound. A line reaches the redirector's devices only when
 * its verbosity is within both; otherwise its format arguments are not even evaluated. A recorder
 * device captures lines formatted as category, verbosity and text, and a counting helper shows
 * which arguments ran. Fatal lines end the process with exit code 3, even in a category with no
 * logging.
 */
#include "Logging/LogMacros.h"

#include "Containers/String.h"
#include "Misc/LogRedirector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Default Warning with bound All, so Display is suppressed until the verbosity is raised.
DECLARE_LOG_CATEGORY_EXTERN(LogCategoryTestAll, Warning, All);
DEFINE_LOG_CATEGORY(LogCategoryTestAll);
// The default VeryVerbose is above the Warning bound, so the category starts at Warning while
// still reporting VeryVerbose as its default.
DEFINE_LOG_CATEGORY_STATIC(LogCategoryTestCapped, VeryVerbose, Warning);
// With bound NoLogging, even an Error line is not shown.
DEFINE_LOG_CATEGORY_STATIC(LogCategoryTestOff, Error, NoLogging);

namespace {

class FCategoryRecorder : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        Lines.push_back(std::u16string(*FormatLogLine(Verbosity, Category, Text)));
    }
    std::vector<std::u16string> Lines;
};

// Counts calls of Counted; only the shown Warning line's argument runs, so the count ends at 1.
int32 Evaluations = 0;
int32 Counted(int32 Value) {
    ++Evaluations;
    return Value;
}

} // namespace

TEST(LogCategoryTest, VerbosityStartsAtTheDefaultWithinTheCompileTimeBound) {
    EXPECT_EQ(LogCategoryTestAll.GetVerbosity(), EVerbosityLevel::Warning);
    EXPECT_EQ(LogCategoryTestCapped.GetVerbosity(), EVerbosityLevel::Warning);
    EXPECT_EQ(LogCategoryTestCapped.GetDefaultVerbosity(), EVerbosityLevel::VeryVerbose);
    EXPECT_EQ(std::u16string(*LogCategoryTestAll.GetCategoryName().ToString()), u"LogCategoryTestAll");
    EXPECT_TRUE(LogCategoryTestAll.IsSuppressed(EVerbosityLevel::Display));
    EXPECT_FALSE(LogCategoryTestAll.IsSuppressed(EVerbosityLevel::Type(EVerbosityLevel::Warning | EVerbosityLevel::BreakOnLog)));

    // The break flag survives the clip to Display; SetVerbosity with a plain level clears it.
    FLogCategory Breaking(u"LogBreaking", EVerbosityLevel::Type(EVerbosityLevel::Log | EVerbosityLevel::BreakOnLog),
                          EVerbosityLevel::Display);
    EXPECT_EQ(Breaking.GetVerbosity(), EVerbosityLevel::Display);
    EXPECT_TRUE(Breaking.GetBreakOnLog());
    Breaking.SetVerbosity(EVerbosityLevel::Error);
    EXPECT_EQ(Breaking.GetVerbosity(), EVerbosityLevel::Error);
    EXPECT_FALSE(Breaking.GetBreakOnLog());
}

TEST(LogCategoryTest, LinesReachTheRedirectorOnlyWhenShownAndCompiledIn) {
    FLogRedirector& Redirector = FLogRedirector::Get();
    Redirector.MakeCurrentThreadOwner();
    FCategoryRecorder Recorder;
    Redirector.AddDevice(&Recorder);

    FW_LOG(LogCategoryTestAll, Warning, u"%d widgets", Counted(3));
    FW_LOG(LogCategoryTestAll, Display, u"%d hidden by the category", Counted(4));
    LogCategoryTestAll.SetVerbosity(EVerbosityLevel::All);
    FW_LOG(LogCategoryTestAll, Display, u"shown now");
    // Not recorded, and its argument is not evaluated, although the category is now at All.
    FW_LOG(LogCategoryTestAll, Log, u"%d compiled out", Counted(5));
    FW_LOG(LogCategoryTestCapped, Error, u"capped %s", u"error");
    FW_LOG(LogCategoryTestCapped, Display, u"%d above the compile-time bound", Counted(6));
    FW_LOG(LogCategoryTestOff, Error, u"%d never", Counted(7));
    // Back to Warning so later tests see the declared level.
    LogCategoryTestAll.SetVerbosity(EVerbosityLevel::Warning);

    Redirector.RemoveDevice(&Recorder);
    EXPECT_EQ(Recorder.Lines, (std::vector<std::u16string>{u"LogCategoryTestAll:Warning: 3 widgets",
                                                           u"LogCategoryTestAll:Display: shown now",
                                                           u"LogCategoryTestCapped:Error: capped error"}));
    // Arguments of lines that are not shown are not even evaluated.
    EXPECT_EQ(Evaluations, 1);
}

TEST(LogCategoryDeathTest, FatalLinesEndTheProcessWhateverTheVerbosity) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exits with code 3 and a message naming the file and line, even though the category shows
    // nothing.
    EXPECT_EXIT(FW_LOG(LogCategoryTestOff, Fatal, u"cannot go on: %d", 42), ::testing::ExitedWithCode(3),
                "Assertion failed:  \\[File:.*LogCategoryTests\\.cpp\\] \\[Line: [0-9]+\\] \ncannot go on: 42\n");
}

/*
 * Checks the process-wide command line: what Set stores, what Get and GetInitial return, the fatal
 * exit on an en dash, cutting long text to the buffer, the subprocess command line and
 * RemoveExeName. Cases that need a fresh process run under EXPECT_EXIT in CommandLineDeathTest.
 * There each check folds into a bOk flag that leaves through the exit code. The plain
 * CommandLineTest cases run in the test process and check only what their own Set stored.
 */
#include "Misc/CommandLine.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The command line is process-wide and its first Set is remembered, so behaviour that depends
// on being the first (or on nothing being set) runs in a child process.
class CommandLineDeathTest : public ::testing::Test {
protected:
    // The threadsafe style starts the child by running the test binary again, so the child begins
    // with no command line instead of inheriting what earlier tests set.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CommandLineDeathTest, ReadingBeforeSetIsFatal) {
    // Both getters end the process with exit code 3 and this message while Set has not run.
    EXPECT_EXIT(FCommandLine::Get(), ::testing::ExitedWithCode(3),
                "Attempting to get the command line but it hasn't been initialized yet\\.");
    EXPECT_EXIT(FCommandLine::GetInitial(), ::testing::ExitedWithCode(3),
                "Attempting to get the command line but it hasn't been initialized yet\\.");
}

TEST_F(CommandLineDeathTest, InitialKeepsTheFirstTextAndCurrentTheLast) {
    // Set with empty text already counts as initialization and returns true. GetInitial then keeps
    // that empty first text, while Get follows later Sets and ends at "-second -x".
    EXPECT_EXIT(
        {
            bool bOk = !FCommandLine::IsInitialized();
            bOk &= FCommandLine::Set(u"");
            bOk &= FCommandLine::IsInitialized() && std::u16string(FCommandLine::Get()).empty();
            FCommandLine::Set(u"-first");
            FCommandLine::Set(u"-second -x");
            bOk &= std::u16string(FCommandLine::Get()) == u"-second -x";
            bOk &= std::u16string(FCommandLine::GetInitial()).empty();
            std::exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CommandLineDeathTest, AnEnDashIsStoredThenFatalWithTheWholeCommandLine) {
    // Anywhere in the text, also inside quotes; the message shows the text after "Cmdline = ".
    EXPECT_EXIT(FCommandLine::Set(u"-log \"-map=House \u2013windowed\""), ::testing::ExitedWithCode(3),
                "Error: Command-line contains an invalid '-' character, likely pasted from an email\\.\n"
                "Cmdline = -log \"-map=House \xE2\x80\x93windowed\""); // the dash as UTF-8
    // Beyond the stored length too.
    std::u16string Long(FCommandLine::MaxCommandLineSize + 10, u'a');
    // The en dash sits at index MaxCommandLineSize + 9, past the stored part, so the check scans
    // the whole given text rather than the stored copy.
    Long.back() = 0x2013;
    EXPECT_EXIT(FCommandLine::Set(Long.c_str()), ::testing::ExitedWithCode(3), "invalid '-' character");
}

// An em dash, a figure dash and a lone "-" pass and are stored unchanged.
TEST(CommandLineTest, OtherDashesAreAccepted) {
    EXPECT_TRUE(FCommandLine::Set(u"-windowed \u2014log \u2012x -"));
    EXPECT_EQ(std::u16string(FCommandLine::Get()), u"-windowed \u2014log \u2012x -");
}

// Each add inserts one space unless the text already starts with one. "-sandbox=Test" adds "
// -sandbox=Test", " -already" is appended as it is, and the empty text adds a single trailing
// space.
TEST_F(CommandLineDeathTest, SubprocessCommandLineStartsWithMultiprocessAndAppends) {
    EXPECT_EXIT(
        {
            bool bOk = FCommandLine::GetSubprocessCommandline() == FString(u" -Multiprocess");
            FCommandLine::AddToSubprocessCommandline(u"-sandbox=Test");
            bOk &= FCString::Strcmp(*FCommandLine::GetSubprocessCommandline(), u" -Multiprocess -sandbox=Test") == 0;
            FCommandLine::AddToSubprocessCommandline(u" -already");
            FCommandLine::AddToSubprocessCommandline(u"");
            bOk &= FCString::Strcmp(*FCommandLine::GetSubprocessCommandline(),
                                    u" -Multiprocess -sandbox=Test -already ") == 0;
            std::exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Set keeps at most MaxCommandLineSize - 1 characters. A text of that length is stored whole;
// lengths MaxCommandLineSize and 50000 are cut to it, and Set still returns true.
TEST(CommandLineTest, LongTextsAreCutToTheBuffer) {
    const std::u16string Fits(FCommandLine::MaxCommandLineSize - 1, u'a');
    FCommandLine::Set(Fits.c_str());
    EXPECT_EQ(std::u16string(FCommandLine::Get()), Fits);

    for (SIZE_T Length : {SIZE_T(FCommandLine::MaxCommandLineSize), SIZE_T(50000)}) {
        const std::u16string TooLong(Length, u'b');
        EXPECT_TRUE(FCommandLine::Set(TooLong.c_str()));
        EXPECT_EQ(std::u16string(FCommandLine::Get()), TooLong.substr(0, FCommandLine::MaxCommandLineSize - 1));
    }
}

TEST(CommandLineTest, RemoveExeNameSkipsTheNameAndTheSpacesAfterIt) {
    struct FCase {
        const TCHAR* Input;
        const TCHAR* Remainder;
    };
    // A quoted name ends at its closing quote, and text glued after the quote is skipped up to the
    // next space. An unquoted name ends at the first space, so leading spaces give an empty name.
    // A tab does not end a name, and an unclosed quote consumes everything.
    const FCase Cases[] = {
        {u"\"C:\\Program Files\\Game\\Fencewatch.exe\" -windowed", u"-windowed"},
        {u"\"C:\\Game Dir\\Fencewatch.exe\"glued -log", u"-log"},
        {u"Fencewatch.exe    -a -b", u"-a -b"},
        {u"Fencewatch.exe", u""},
        {u"\"C:\\never closed -log", u""},
        {u"   -nosplash", u"-nosplash"},
        {u"Fencewatch.exe\t-log", u""},
        {u"", u""},
    };
    for (const FCase& Case : Cases) {
        const TCHAR* Result = FCommandLine::RemoveExeName(Case.Input);
        EXPECT_EQ(std::u16string(Result), std::u16string(Case.Remainder));
        // The result points into the given text.
        EXPECT_GE(Result, Case.Input);
    }
}

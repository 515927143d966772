/*
 * Tests the fatal-error path. check, checkf and LowLevelFatalError format a report of expression,
 * file, line and message, record it in ErrorHistory, hand it to ErrorOutputDevice and end the
 * process with exit code 3. Death tests run each case in a child process and match its standard
 * error. Custom devices show three things: a device that returns still ends the process, a second
 * failing thread waits while the first report is written, and nothing reaches the device while
 * bCriticalErrorInProgress is set. The cut of ReportFatalError's description is checked
 * in-process.
 */
#include "CoreTypes.h"

#include "Containers/String.h"
#include "Misc/CoreGlobals.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

class FatalErrorDeathTest : public ::testing::Test {
protected:
    // The threadsafe style re-executes the test binary for each death test, so a child starts
    // without the parent's threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

namespace {

std::string Narrow(const TCHAR* Text) {
    std::string Result;
    // Code units of 128 or above become '?', enough for the ASCII text the regexes match.
    for (; *Text; ++Text) Result += *Text < 128 ? char(*Text) : '?';
    return Result;
}

// An error device for child processes: prints what it is given and the error history, then
// ends the process the way a platform device would.
class FRecordingErrorDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        // Prints the device text and the history together, so one regex checks both.
        std::fprintf(stderr, "DEVICE<%s>HISTORY<%s>", Narrow(Text).c_str(), Narrow(ErrorHistory).c_str());
        std::fflush(stderr);
        // _exit skips atexit handlers and static destructors, and code 3 matches what the tests
        // expect from the core path.
        _exit(3);
    }
};

// An error device that forgets to end the process.
class FReturningErrorDevice : public FOutputDevice {
public:
    // Counts calls and returns. The tests can then see that the core path still ends the process,
    // or that a call never reached the device.
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override { ++Calls; }
    int32 Calls = 0;
};

// A platform-like device that takes its time over the report.
class FSlowErrorDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        // Only the caller that wins the critical error goes on; any other caller returns here.
        if (!BeginCriticalError()) return;
        bHandling = true;
        // bHandling is already true, so the other thread fails during this pause. The expected
        // output shows this report still completes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::fprintf(stderr, "REPORT<%s>", Narrow(Text).c_str());
        std::fflush(stderr);
        _exit(3);
    }
    std::atomic<bool> bHandling{false};
};

int CheckedValue(int Value) {
    // A printf-style message: %d takes Value and %s a UTF-16 string.
    checkf(Value == 2, u"Value was %d (%s)", Value, u"not two");
    return Value;
}

} // namespace

TEST_F(FatalErrorDeathTest, FailedCheckEndsWithExitCode3AndNamesExpressionFileAndLine) {
    // The expected text names the line of the check call, which is the next line.
    const int Line = __LINE__ + 1;
    // The regex ends with a space and two newlines, because an empty message still adds its line
    // break after the heading.
    EXPECT_EXIT(check(1 + 1 == 3), ::testing::ExitedWithCode(3),
                "Assertion failed: 1 \\+ 1 == 3 \\[File:.*FatalErrorTests\\.cpp\\] \\[Line: " + std::to_string(Line) +
                    "\\] \n\n");
}

TEST_F(FatalErrorDeathTest, FailedCheckfPutsTheFormattedMessageOnTheNextLine) {
    EXPECT_EXIT(CheckedValue(3), ::testing::ExitedWithCode(3),
                "Assertion failed: Value == 2 \\[File:.*FatalErrorTests\\.cpp\\] \\[Line: [0-9]+\\] \nValue was 3 "
                "\\(not two\\)\n");
}

TEST_F(FatalErrorDeathTest, LowLevelFatalErrorRecordsTheHistoryAndHandsTheErrorToTheDevice) {
    // Device is static so ErrorOutputDevice never points at a destroyed object. The empty
    // expression leaves two spaces after "Assertion failed:". The history holds the same report
    // headed by LowLevelFatalError and ended by \r\n\r\n.
    EXPECT_EXIT(
        {
            static FRecordingErrorDevice Device;
            ErrorOutputDevice = &Device;
            LowLevelFatalError("Runtime/Core/Private/Widgets", 42, u"Out of widgets: %d of %hs", 7, "seven");
        },
        ::testing::ExitedWithCode(3),
        "^DEVICE<Assertion failed:  \\[File:Runtime/Core/Private/Widgets\\] \\[Line: 42\\] \nOut of widgets: 7 of "
        "seven\n>HISTORY<LowLevelFatalError \\[File:Runtime/Core/Private/Widgets\\] \\[Line: 42\\] \nOut of "
        "widgets: 7 of seven\n\r\n\r\n>$");
}

TEST_F(FatalErrorDeathTest, TheCoreDeviceWritesTheErrorToStandardError) {
    // With the default device, the report is all that reaches standard error: the regex is
    // anchored at both ends.
    EXPECT_EXIT(LowLevelFatalError("Runtime/Core/Private/Thing", 7, u"broken %s", u"thing"),
                ::testing::ExitedWithCode(3),
                "^Assertion failed:  \\[File:Runtime/Core/Private/Thing\\] \\[Line: 7\\] \nbroken thing\n$");
}

TEST_F(FatalErrorDeathTest, FatalMessagesAreFormatted) {
    // %llu and %u show that the formatter takes 64-bit and unsigned arguments.
    EXPECT_EXIT(LowLevelFatalError(__FILE__, __LINE__, u"Ran out of memory allocating %llu bytes with alignment %u",
                                   1234ull, 16u),
                ::testing::ExitedWithCode(3), "Ran out of memory allocating 1234 bytes with alignment 16");
    const int32 Value = 7;
    EXPECT_EXIT(checkf(Value == 8, u"Value was %d, %s", Value, u"not 8"), ::testing::ExitedWithCode(3),
                "Value was 7, not 8");
}

TEST_F(FatalErrorDeathTest, AnErrorDeviceThatReturnsStillEndsTheProcess) {
    // Device counts one call and returns, yet the child still exits with 3.
    EXPECT_EXIT(
        {
            static FReturningErrorDevice Device;
            ErrorOutputDevice = &Device;
            check(false);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(FatalErrorDeathTest, ASecondFailingThreadWaitsForTheFirstReportToFinish) {
    // The regex requires the first report's text.
    EXPECT_EXIT(
        {
            static FSlowErrorDevice Device;
            ErrorOutputDevice = &Device;
            std::thread Other([] {
                // Spins until the first report has begun, so the second failure overlaps it.
                while (!Device.bHandling.load()) {
                }
                checkf(false, u"second");
            });
            checkf(false, u"first");
        },
        ::testing::ExitedWithCode(3), "REPORT<Assertion failed: false");
}

TEST(FatalErrorTest, NothingReachesTheDeviceWhileACriticalErrorIsInProgress) {
    FReturningErrorDevice Device;
    FOutputDevice* const Previous = ErrorOutputDevice;
    ErrorOutputDevice = &Device;
    // With a device that returns, ReportAssertionFailure returns too, so it can be called
    // in-process and counted.
    ReportAssertionFailure("x", "File", 1, u"first");
    EXPECT_EQ(Device.Calls, 1);
    // Set by hand to hold the critical-error state. It is reset, and the device restored, before
    // the assertion, so later tests see the normal state.
    bCriticalErrorInProgress = true;
    ReportAssertionFailure("x", "File", 2, u"second");
    bCriticalErrorInProgress = false;
    ErrorOutputDevice = Previous;
    EXPECT_EQ(Device.Calls, 1);
}

TEST(FatalErrorTest, ReportFatalErrorCutsTheDescriptionAndKeepsTheHistoryTerminated) {
    const FString Long = FString::ChrN(5000, u'm');
    // 5000 'm's exceed the room. The description is cut to 4095 characters counting its heading,
    // and the history holds the same text plus \r\n\r\n.
    ReportFatalError(u"Heading", "File", 9, *Long, true);
    const std::u16string Description(ErrorDescription);
    ASSERT_EQ(Description.size(), 4095u);
    EXPECT_EQ(Description.substr(0, 32), std::u16string(u"Heading [File:File] [Line: 9] \nm"));
    EXPECT_EQ(std::u16string(ErrorHistory), Description + u"\r\n\r\n");

    // A null file and a null message print as empty, and the heading keeps its shape.
    ReportFatalError(u"Short", nullptr, 1, nullptr, true);
    EXPECT_EQ(std::u16string(ErrorHistory), std::u16string(u"Short [File:] [Line: 1] \n\n\r\n\r\n"));
}

/*
 * Checks the logging output path: verbosity names and log-line layout, FOutputDevice's formatting
 * helpers, the process-wide FLogRedirector, the console feedback device and the file log device.
 * FRecordingDevice captures every line with its verbosity and category, and its subclasses count
 * Flush and TearDown calls or accept lines from any thread. Redirector tests depend on an owner
 * thread: lines logged elsewhere wait in a buffer until the owner logs or flushes. The fixture
 * resets ownership, devices and buffer around each test. Death tests run fatal paths and global
 * setup in a child process, then read back the log file it left.
 */
#include "Misc/OutputDevice.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/ConsoleFeedbackDevice.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FileOutputDevice.h"
#include "Misc/LogRedirector.h"
#include "Misc/Paths.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// One captured line; an empty Category stands for the none name.
struct FLine {
    std::u16string Text;
    EVerbosityLevel::Type Verbosity;
    std::u16string Category;
};

class FRecordingDevice : public FOutputDevice {
public:
    // Stores a copy of each line in arrival order, turning the none category into an empty string.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        Lines.push_back({Text, Verbosity, Category.IsNone() ? std::u16string() : std::u16string(*Category.ToString())});
    }
    std::vector<FLine> Lines;
};

namespace {
std::string Utf8(const FString& Text) { return ToUtf8ForTest(*Text); }
} // namespace

TEST(OutputDeviceTest, VerbosityNamesUseTheLowFourBits) {
    struct FCase {
        int32 Value;
        const TCHAR* Name;
    };
    // Only the low four bits choose the name: 0x15 ends in 5 and reads as Log, and 0x83 ends in 3
    // and reads as Warning. Values 8 to 15 share the unknown name.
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
    // The layout is Category:Verbosity: Message. The verbosity part is dropped for Log, and the
    // category part when the name is none. A flag bit such as BreakOnLog does not change the
    // layout, and a null message leaves only the prefix.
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
    // The frame counter is printed as three characters of its value modulo 1000: 1234 shows as
    // 234, and 5 as two spaces then 5.
    EXPECT_TRUE(std::regex_match(Utf8(Utc), std::regex(R"(\[\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d:\d{3}\]\[234\]C: M)")))
        << Utf8(Utc);
    GFrameCounter = 5;
    // SinceStart prints seconds with two decimals in place of the date and time.
    const FString SinceStart = FormatLogLine(EVerbosityLevel::Error, FName(), u"M", ELogTimes::SinceStart);
    EXPECT_TRUE(std::regex_match(Utf8(SinceStart), std::regex(R"(\[\d{4}\.\d\d\]\[  5\]Error: M)"))) << Utf8(SinceStart);
    // Resets the global frame counter so later tests don't see it.
    GFrameCounter = 0;
}

TEST(OutputDeviceTest, FormattedLinesArriveWholeWhateverTheirLength) {
    FRecordingDevice Device;
    // Each message must arrive unabridged, including ones thousands of characters long.
    for (int32 Length : {300, 511, 512, 600, 5000}) {
        const FString Long = FString::ChrN(Length, u'x');
        Device.LogFormat(u"%s", *Long);
        ASSERT_EQ(Device.Lines.back().Text.size(), SIZE_T(Length));
    }
    Device.LogFormatWithVerbosity(EVerbosityLevel::Warning, u"%d%%", 50);
    Device.CategorizedLogFormat(FName(u"LogTemp"), EVerbosityLevel::Error, u"%hs", "text");
    Device.Log(FString());
    Device.LogWithVerbosity(EVerbosityLevel::Display, u"shown");
    // Five long lines plus four helper calls make nine lines, in call order. Calls that name
    // neither verbosity nor category get Log and no category.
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

// ---- Log redirector ----

class FOwnerThreadDevice : public FRecordingDevice {
public:
    void Flush() override { ++Flushes; }
    void TearDown() override { ++TearDowns; }
    int32 Flushes = 0;
    int32 TearDowns = 0;
};

class FAnyThreadDevice : public FOwnerThreadDevice {
public:
    // Lets the redirector hand lines to this device off the owner thread, as at teardown and when
    // ownership moves.
    bool AcceptsAnyThread() const override { return true; }
};

inline std::vector<std::u16string> Texts(const FRecordingDevice& Device) {
    std::vector<std::u16string> Result;
    for (const FLine& Line : Device.Lines) Result.push_back(Line.Text);
    return Result;
}

template <typename FunctionType>
inline void OnOtherThread(FunctionType Function) {
    // Joins before returning, so the other thread's logging has finished when the caller's next
    // line runs.
    std::thread Thread(Function);
    Thread.join();
}

// The redirector is process-wide: each test starts with this thread as owner and leaves no
// device and no waiting line behind.
class LogRedirectorTest : public ::testing::Test {
protected:
    // Makes this thread the owner, then drains any lines left waiting by an earlier test.
    void SetUp() override {
        Redirector.MakeCurrentThreadOwner();
        Redirector.FlushBufferedLines();
    }
    // Unregisters both fixture devices before they are destroyed, since the process-wide
    // redirector would otherwise keep their pointers.
    void TearDown() override {
        Redirector.RemoveDevice(&Device);
        Redirector.RemoveDevice(&AnyThread);
        Redirector.FlushBufferedLines();
        Redirector.SetBacklogEnabled(false);
    }
    FLogRedirector& Redirector = FLogRedirector::Get();
    FOwnerThreadDevice Device;
    FAnyThreadDevice AnyThread;
};

TEST_F(LogRedirectorTest, LinesFromOtherThreadsWaitForTheOwnerAndArriveFirst) {
    Redirector.AddDevice(&Device);
    OnOtherThread([this] { Redirector.CategorizedLogFormat(FName(u"LogWorker"), EVerbosityLevel::Warning, u"from %s", u"worker"); });
    // The worker's line is held, not delivered, because Device does not accept other threads. The
    // owner's next log delivers it ahead of its own line.
    EXPECT_TRUE(Device.Lines.empty());
    Redirector.Log(u"from owner");
    ASSERT_EQ(Texts(Device), (std::vector<std::u16string>{u"from worker", u"from owner"}));
    EXPECT_EQ(Device.Lines[0].Category, u"LogWorker");
    EXPECT_EQ(Device.Lines[0].Verbosity, EVerbosityLevel::Warning);

    OnOtherThread([this] { Redirector.Log(u"late"); });
    // An explicit flush on the owner thread also delivers waiting lines.
    Redirector.FlushBufferedLines();
    EXPECT_EQ(Texts(Device).back(), u"late");
}

TEST_F(LogRedirectorTest, AnOwnerLineBeforeAnyDeviceReachesTheFirstDevice) {
    Redirector.Log(u"early");
    Redirector.AddDevice(&Device);
    // Registering delivers nothing. The owner's Flush hands over the early line and then flushes
    // the device once.
    EXPECT_TRUE(Device.Lines.empty());
    Redirector.Flush();
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"early"}));
    EXPECT_EQ(Device.Flushes, 1);
}

TEST_F(LogRedirectorTest, FlushOnAnotherThreadDoesNothing) {
    Redirector.AddDevice(&Device);
    OnOtherThread([this] {
        Redirector.Log(u"waiting");
        // Flush called off the owner thread neither delivers lines nor flushes devices.
        Redirector.Flush();
    });
    EXPECT_TRUE(Device.Lines.empty());
    EXPECT_EQ(Device.Flushes, 0);
}

TEST_F(LogRedirectorTest, BacklogReplaysEveryLineUntilDisabled) {
    Redirector.SetBacklogEnabled(true);
    Redirector.Log(u"one");
    OnOtherThread([this] { Redirector.Log(u"two"); });
    FRecordingDevice Late;
    // The backlog keeps lines from every thread in order and replays them to a device that was
    // never registered. After disabling, a replay delivers nothing.
    Redirector.ReplayBacklog(Late);
    EXPECT_EQ(Texts(Late), (std::vector<std::u16string>{u"one", u"two"}));
    Redirector.SetBacklogEnabled(false);
    FRecordingDevice Later;
    Redirector.ReplayBacklog(Later);
    EXPECT_TRUE(Later.Lines.empty());
}

TEST_F(LogRedirectorTest, DevicesAreRegisteredOnce) {
    Redirector.AddDevice(&Device);
    Redirector.AddDevice(&Device);
    // Duplicate and null registrations are ignored, so one log reaches Device once.
    Redirector.AddDevice(nullptr);
    Redirector.Log(u"once");
    EXPECT_EQ(Device.Lines.size(), 1u);
    EXPECT_TRUE(Redirector.HasDevice(&Device));
    Redirector.RemoveDevice(&Device);
    EXPECT_FALSE(Redirector.HasDevice(&Device));
    Redirector.Log(u"gone");
    EXPECT_EQ(Device.Lines.size(), 1u);
}

TEST_F(LogRedirectorTest, EmergencyFlushDeliversWaitingLinesToEveryDeviceAndFlushesThem) {
    Redirector.AddDevice(&Device);
    Redirector.AddDevice(&AnyThread);
    OnOtherThread([this] {
        Redirector.Log(u"last words");
        // EmergencyFlush from a non-owner thread still hands waiting lines to every device,
        // owner-only ones included, and flushes each of them.
        Redirector.EmergencyFlush();
    });
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"last words"}));
    EXPECT_EQ(Texts(AnyThread), (std::vector<std::u16string>{u"last words"}));
    EXPECT_EQ(Device.Flushes, 1);
    EXPECT_EQ(AnyThread.Flushes, 1);
    Redirector.FlushBufferedLines();
    EXPECT_EQ(Device.Lines.size(), 1u); // delivered exactly once
}

TEST_F(LogRedirectorTest, TearDownGivesWaitingLinesToAnyThreadDevicesAndForgetsAllDevices) {
    Redirector.AddDevice(&Device);
    Redirector.AddDevice(&AnyThread);
    OnOtherThread([this] { Redirector.Log(u"waiting"); });
    // At teardown, waiting lines go only to devices that accept any thread. Every device gets
    // TearDown and is unregistered, so a later log reaches none.
    Redirector.TearDown();
    EXPECT_TRUE(Device.Lines.empty());
    EXPECT_EQ(Texts(AnyThread), (std::vector<std::u16string>{u"waiting"}));
    EXPECT_EQ(Device.TearDowns, 1);
    EXPECT_EQ(AnyThread.TearDowns, 1);
    EXPECT_FALSE(Redirector.HasDevice(&Device));
    Redirector.Log(u"after");
    EXPECT_EQ(AnyThread.Lines.size(), 1u);
}

TEST_F(LogRedirectorTest, AnotherThreadCanTakeOwnership) {
    Redirector.AddDevice(&Device);
    Redirector.AddDevice(&AnyThread);
    OnOtherThread([this] { Redirector.Log(u"waiting"); });
    OnOtherThread([this] {
        Redirector.MakeCurrentThreadOwner();
        Redirector.Log(u"as owner");
    });
    // Device never sees the line logged before ownership moved, while AnyThread does. Once another
    // thread owns the redirector, this thread's lines no longer reach Device.
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"as owner"}));
    EXPECT_EQ(Texts(AnyThread), (std::vector<std::u16string>{u"waiting", u"as owner"}));
    Redirector.Log(u"not the owner any more");
    EXPECT_EQ(Device.Lines.size(), 1u);
}

// ---- Console feedback device ----

class ConsoleFeedbackTest : public LogRedirectorTest {
protected:
    // Clears the warnings-as-errors flag before the base teardown removes the devices.
    void TearDown() override {
        Feedback.bTreatWarningsAsErrors = false;
        LogRedirectorTest::TearDown();
    }
    FConsoleFeedbackDevice Feedback;
};

namespace {
class FFixedContext : public FContextSupplier {
public:
    FString GetContext() override { return FString(u"Level.ini(3)"); }
};
} // namespace

// Stdout shows only Warning, Error and Display lines, each laid out as a log line. Every line,
// printed or not, is forwarded to the redirector's devices.
TEST_F(ConsoleFeedbackTest, PrintsErrorsWarningsAndDisplayAndForwardsEveryLine) {
    Redirector.AddDevice(&Device);
    ::testing::internal::CaptureStdout();
    Feedback.CategorizedLogFormat(FName(u"LogInit"), EVerbosityLevel::Warning, u"careful");
    Feedback.CategorizedLogFormat(FName(u"LogInit"), EVerbosityLevel::Log, u"quiet");
    Feedback.LogWithVerbosity(EVerbosityLevel::Verbose, u"quieter");
    Feedback.LogWithVerbosity(EVerbosityLevel::Error, u"broken");
    Feedback.LogWithVerbosity(EVerbosityLevel::Display, u"shown");
    Feedback.bTreatWarningsAsErrors = true;
    FFixedContext Context;
    Feedback.SetContext(&Context);
    // With warnings treated as errors, the verbosity becomes Error both on stdout and downstream,
    // and the context supplier's text prefixes the printed line.
    Feedback.CategorizedLogFormat(FName(u"LogInit"), EVerbosityLevel::Warning, u"now an error");
    Feedback.SetContext(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "LogInit:Warning: careful\nError: broken\nDisplay: shown\nLevel.ini(3) : LogInit:Error: now an error\n");
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"careful", u"quiet", u"quieter", u"broken", u"shown",
                                                          u"now an error"}));
    EXPECT_EQ(Device.Lines.back().Verbosity, EVerbosityLevel::Error);
    EXPECT_TRUE(Feedback.Warnings.IsEmpty()); // collected only by commandlets
}

TEST_F(ConsoleFeedbackTest, ARegisteredFeedbackDeviceIsNotFedTwice) {
    Redirector.AddDevice(&Device);
    Redirector.AddDevice(&Feedback);
    FRecordingDevice Auxiliary;
    Feedback.AuxiliaryDevice = &Auxiliary;
    ::testing::internal::CaptureStdout();
    Redirector.LogWithVerbosity(EVerbosityLevel::Warning, u"once");
    // Reached through the redirector, Feedback prints the line and passes it to its auxiliary
    // device but does not send it back to the redirector, so Device gets it once.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: once\n");
    Redirector.RemoveDevice(&Feedback);
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"once"}));
    EXPECT_EQ(Texts(Auxiliary), (std::vector<std::u16string>{u"once"}));
}

TEST_F(ConsoleFeedbackTest, YesNoReadsTheAnswerLine) {
    struct FCase {
        const char* Input; // null: standard input closed
        bool bAnswer;
    };
    // An answer starting with y or Y is yes, and an empty or other answer is no. Input that ends
    // before any line is read counts as yes.
    const FCase Cases[] = {{"y\n", true}, {"Yes please\n", true}, {"n\n", false}, {"\n", false},
                           {"maybe\n", false}, {"", true}};
    const bool bWasClient = GIsClient;
    GIsClient = true;
    for (const FCase& Case : Cases) {
        std::FILE* Input = std::tmpfile();
        std::fputs(Case.Input, Input);
        std::rewind(Input);
        // Standard input points at the temporary file for one call and is then restored. clearerr
        // drops the end-of-file state that stdin kept from the previous case.
        const int SavedStdin = dup(0);
        dup2(fileno(Input), 0);
        std::clearerr(stdin);
        ::testing::internal::CaptureStdout();
        const bool bAnswer = Feedback.YesNo(FText::FromString(FString(u"Overwrite?")));
        const std::string Printed = ::testing::internal::GetCapturedStdout();
        dup2(SavedStdin, 0);
        close(SavedStdin);
        std::clearerr(stdin);
        std::fclose(Input);
        EXPECT_EQ(bAnswer, Case.bAnswer) << Case.Input;
        EXPECT_EQ(Printed, "Overwrite? (Y/N): ");
    }
    GIsClient = false;
    // When GIsClient is false, YesNo returns true.
    EXPECT_TRUE(Feedback.YesNo(FText::FromString(FString(u"Not a client"))));
    GIsClient = bWasClient;
}

class ConsoleFeedbackDeathTest : public ::testing::Test {
protected:
    // The threadsafe style re-runs the test program for each death test instead of forking the
    // current multithreaded process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The child silences stdout and reports the answer on stderr so the matcher can check it.
TEST_F(ConsoleFeedbackDeathTest, UnattendedYesNoAnswersYesWithoutReading) {
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"map -UNATTENDED");
            GIsClient = true;
            std::fclose(stdin); // reading would fail the run, not block it
            std::freopen("/dev/null", "w", stdout);
            const bool bAnswer = GetConsoleFeedbackDevice()->YesNo(FText::FromString(FString(u"Sure?")));
            std::fprintf(stderr, "answer=%d", bAnswer ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^answer=1$");
}

// ---- File log ----

namespace {
// Returns an empty string when the file cannot be opened, so a missing log fails the comparisons
// and not the helper.
std::string ReadFile(const std::string& Path) {
    std::string Contents;
    if (std::FILE* File = std::fopen(Path.c_str(), "rb")) {
        char Buffer[4096];
        for (SIZE_T Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Contents.append(Buffer, Read);
        std::fclose(File);
    }
    return Contents;
}

// Beside the test program: the same for a death test's child (which runs the program again)
// and apart from other build trees on the machine.
std::string TempLogPath(const char* Name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TestLogs" / Name).string();
}

FString Wide(const std::string& Text) { return FString(Text.c_str()); }

// Overlapping matches count too, since each search resumes one past the previous hit.
int CountOf(const std::string& Text, const std::string& Needle) {
    int Count = 0;
    for (SIZE_T At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++Count;
    return Count;
}

const char* const TimestampPattern = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)";
} // namespace

TEST(FileOutputDeviceTest, WritesFormattedLinesBetweenOpenAndCloseMarkers) {
    const std::string Path = TempLogPath("sub/dir/Game.log");
    {
        // Missing folders on the path are created when the file is opened.
        FFileOutputDevice File(*Wide(Path));
        EXPECT_EQ(std::u16string(File.GetFilename()), std::u16string(*Wide(Path)));
        File.CategorizedLogFormat(FName(u"LogTemp"), EVerbosityLevel::Warning, u"w\u00e9rd %d", 1);
        File.Log(u"plain");
        // A SetColor line does not appear in the file.
        File.Serialize(u"0010", EVerbosityLevel::SetColor, FName());
        File.Flush();
        // Lines end in CR LF, and text is written as UTF-8 (é as C3 A9). The file starts with a
        // marker that carries a timestamp.
        EXPECT_TRUE(std::regex_match(ReadFile(Path), std::regex(std::string("Log file open, ") + TimestampPattern +
                                                                "\r\nLogTemp:Warning: w\xC3\xA9rd 1\r\nplain\r\n")));
        File.TearDown();
        // After TearDown the closing marker has been written and further lines are dropped.
        File.Log(u"after teardown");
    }
    EXPECT_TRUE(std::regex_match(ReadFile(Path),
                                 std::regex(std::string("Log file open, ") + TimestampPattern +
                                            "\r\nLogTemp:Warning: w\xC3\xA9rd 1\r\nplain\r\nLog file closed, " +
                                            TimestampPattern + "\r\n")))
        << ReadFile(Path);
}

TEST(FileOutputDeviceTest, ReplacesOrAppendsAndStaysSilentWhenTheFileCannotBeMade) {
    const std::string Path = TempLogPath("Again.log");
    // Two replacing devices and then an appending one run in turn. The file ends with the second
    // and third devices' output: two open markers and two lines.
    for (bool bAppend : {false, false, true}) {
        FFileOutputDevice File(*Wide(Path), bAppend);
        File.Log(u"line");
    }
    // The second device replaced the first one's file; the third continued it.
    const std::string Contents = ReadFile(Path);
    EXPECT_EQ(CountOf(Contents, "Log file open, "), 2) << Contents;
    EXPECT_EQ(CountOf(Contents, "\r\nline\r\n"), 2) << Contents;

    // A path under an existing file cannot be created, so logging, flushing and teardown must then
    // do nothing rather than fail.
    FFileOutputDevice Blocked(*Wide(Path + "/inside-a-file.log"));
    Blocked.Log(u"nowhere");
    Blocked.Flush();
    Blocked.TearDown();
    EXPECT_EQ(std::u16string(*FFileOutputDevice::GetDefaultLogFilename()), std::u16string(*(FPaths::GameLogDir() + u"Fencewatch.log")));
}

TEST_F(LogRedirectorTest, LinesWaitingAtAFatalErrorReachTheLogFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string Path = TempLogPath("Fatal.log");
    EXPECT_EXIT(
        {
            static FFileOutputDevice File(*Wide(Path));
            static FOwnerThreadDevice OwnerOnly;
            FLogRedirector::Get().AddDevice(&OwnerOnly);
            FLogRedirector::Get().AddDevice(&File);
            FLogRedirector::Get().Log(u"before");
            std::thread Worker([] {
                // This line waits in the buffer because the worker is not the owner. The failed
                // check must still get it into the file before the child exits with status 3.
                FLogRedirector::Get().LogWithVerbosity(EVerbosityLevel::Error, u"worker saw it first");
                check(2 + 2 == 5);
            });
            Worker.join();
        },
        ::testing::ExitedWithCode(3), "Assertion failed: 2 \\+ 2 == 5");
    EXPECT_TRUE(std::regex_search(ReadFile(Path), std::regex("\r\nbefore\r\nError: worker saw it first\r\n"))) << ReadFile(Path);
}

TEST(SetupOutputDevicesDeathTest, AddsTheDefaultFileLogAndTheConsoleUnlessNoConsole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string Folder = TempLogPath("setup");
    // Each mode runs in its own child because setup registers process-wide devices. Calling
    // SetupOutputDevices twice must not register the console twice, and -NOCONSOLE keeps it out.
    for (bool bNoConsole : {false, true}) {
        EXPECT_EXIT(
            {
                std::filesystem::create_directories(Folder);
                std::filesystem::current_path(Folder);
                FCommandLine::Set(bNoConsole ? u"-log -NOCONSOLE" : u"-log");
                static FRecordingDevice Console;
                GLogConsole = &Console;
                SetupOutputDevices();
                SetupOutputDevices();
                FLogRedirector& Redirector = FLogRedirector::Get();
                Redirector.LogWithVerbosity(EVerbosityLevel::Display, u"hello");
                const bool bConsoleOk = Redirector.HasDevice(&Console) == !bNoConsole &&
                                        Console.Lines.size() == (bNoConsole ? 0u : 1u);
                Redirector.TearDown();
                const std::string Log = ReadFile(ToUtf8ForTest(*FPaths::ConvertRelativePathToFull(FFileOutputDevice::GetDefaultLogFilename())));
                const bool bFileOk = std::regex_search(Log, std::regex("\r\nDisplay: hello\r\nLog file closed, "));
                std::fprintf(stderr, "console=%d file=%d", bConsoleOk ? 1 : 0, bFileOk ? 1 : 0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "console=1 file=1");
    }
}

TEST(TimestampTest, DateThenTime) {
    // Date, then time, two digits per field, the same pattern the file markers use.
    const std::string Stamp = ToUtf8ForTest(GetTimestampText());
    EXPECT_TRUE(std::regex_match(Stamp, std::regex(TimestampPattern))) << Stamp;
    TCHAR Small[6];
    // With a six-character buffer the time text is cut to five characters plus the terminator.
    GetTimeText(Small, 6);
    EXPECT_EQ(std::u16string(Small).size(), 5u);
}

TEST_F(LogRedirectorTest, FileTextShowsOnlyLinesWithEscapedCharacters) {
    Redirector.AddDevice(&Device);
    const char Ansi[] = "plain line\n  caf\xE9 au lait\r\n\x00skip\xFF\0";
    // Input is split at line ends. Only lines holding a character beyond ASCII are logged, with
    // each such character written as its hex code in brackets, so café becomes caf[0xE9]. Leading
    // spaces are trimmed.
    LogFileTextLines(Ansi, int32(sizeof(Ansi) - 1));
    const TCHAR Wide[] = u"\t\u00e9t\u00e9\rnothing here\r\n\u4e2d";
    // The wide form follows the same rules: a lone \r ends a line, and the leading tab is trimmed.
    LogFileTextLines(Wide, int32(std::size(Wide) - 1));
    EXPECT_EQ(Texts(Device), (std::vector<std::u16string>{u"caf[0xE9] au lait", u"skip[0xFF]", u"[0xE9]t[0xE9]",
                                                          u"[0x4E2D]"}));
}

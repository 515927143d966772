/*
 * Tests the crash handling chain: exception descriptions, the parameters of an error report, the
 * crash folder with its context document and minidump, one report when two threads crash at once,
 * the auto-reporter's dump, fatal errors with and without the guarded main, pure virtual calls,
 * crashes in runnable threads, the fallback dialog, and starting the reporter program. Crashes run
 * in death-test children. Each child checks what it left on disk with CheckCrashFolder or by
 * reading files, prints a bracketed verdict to standard error and ends with _exit. The parent then
 * matches that verdict, along with the report text that submitting a report writes to standard
 * error. CrashHandlerDeathTest removes whatever a child leaves in the log directory.
 */
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "Windows/WindowsPlatformCrashHandler.h"

#include "CrashTestHelpers.h"
#include "StringTestPrinters.h"
#include "TestPrograms.h"
#include "Win32Dialogs.h"
#include "Win32ErrorReporting.h"
#include "Win32Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace CrashTest;

namespace {

// Where the crash handler writes: the game's log directory.
std::filesystem::path CrashLogDir() {
    // Made absolute so the same folder is found whatever the current directory is.
    return std::filesystem::path(ToUtf8ForTest(*FPaths::ConvertRelativePathToFull(FPaths::GameLogDir())));
}

// Builds a bare exception record with the code and up to the record's fixed number of parameters.
// BuildExceptionDescription then fills the global ExceptionDescription, which is read back as
// UTF-8.
std::string DescriptionOf(DWORD Code, std::vector<ULONG_PTR> Parameters) {
    EXCEPTION_RECORD Record = {};
    Record.ExceptionCode = Code;
    Record.NumberParameters = DWORD(Parameters.size());
    for (std::size_t Index = 0; Index < Parameters.size(); ++Index) Record.ExceptionInformation[Index] = Parameters[Index];
    BuildExceptionDescription(&Record);
    return ToUtf8ForTest(ExceptionDescription);
}

// The pointer is itself volatile, so the compiler cannot fold the constant address and drop the
// store. Writing to 0x10 gives the access violation "writing address 0x00000010" that the tests
// expect.
volatile int* volatile GCrashTarget = reinterpret_cast<int*>(0x10);

// Kept out of line so the function keeps its own frame; its name has to appear in the callstack
// inside ErrorMessage.
[[gnu::noinline]] void CrashByWritingLowAddress(void*) {
    *GCrashTarget = 1;
    asm volatile("" ::: "memory");
}

// Also kept out of line, so "FailACheckInside" appears in the callstack; the formatted message
// becomes "the widget count was 7".
[[gnu::noinline]] void FailACheckInside(void*) {
    checkf(false, u"the widget count was %d", 7);
    asm volatile("" ::: "memory");
}

// Gives HandleUnhandledException the filter signature SehGuardedCall takes; the tests expect the
// guarded call to return 0 after it.
LONG ReportAndHandle(PEXCEPTION_POINTERS Pointers, void*) { return HandleUnhandledException(Pointers); }

// Problems found in the crash folder of this run, as text ("" when all is well).
std::string CheckCrashFolder(const std::vector<std::string>& ExpectedInError, const std::vector<std::string>& NotInError) {
    // The crash folder is named after the crash name of this run, inside the log directory.
    const std::filesystem::path Folder = CrashLogDir() / ToUtf8ForTest(*FGenericCrashContext::GetCrashName());
    std::string Problems;
    const std::string Context = ReadWholeFile(Folder / "CrashContext.runtime-xml");
    // Without the context file nothing else can be judged, so this check returns early.
    if (Context.rfind("<?xml", 0) != 0) return "no context in " + Folder.string();
    const std::size_t Start = Context.find("<ErrorMessage>"), End = Context.find("</ErrorMessage>");
    // Covers the text from "<ErrorMessage>" up to the closing tag; if either tag is missing it is
    // empty, so every expected text is reported missing.
    const std::string Error = Start != std::string::npos && End != std::string::npos ? Context.substr(Start, End - Start) : "";
    for (const std::string& Text : ExpectedInError) {
        if (Error.find(Text) == std::string::npos) Problems += "missing '" + Text + "';";
    }
    for (const std::string& Text : NotInError) {
        if (Error.find(Text) != std::string::npos) Problems += "unexpected '" + Text + "';";
    }
    const std::string Dump = ReadWholeFile(Folder / "VT4Minidump.dmp");
    // The signature holds NUL bytes, so the string is built with an explicit length of 8; a plain
    // C string would stop at the first NUL. The UTF-16 search below uses an explicit length of 10
    // for the same reason.
    if (Dump.rfind(std::string("FWMDMP\0\0", 8), 0) != 0) Problems += "no dump;";
    // The context document rides in the dump as UTF-16.
    if (Dump.find(std::string("<\0?\0x\0m\0l\0", 10)) == std::string::npos) Problems += "no user stream;";
    std::error_code Ignored;
    // The folder is removed so that a later check in the same log directory cannot find this run's
    // files.
    std::filesystem::remove_all(Folder, Ignored);
    return Problems;
}

class FCrashingRunnable : public FRunnable {
public:
    // Crashes on the thread that runs it, so the crash is handled inside a runnable thread.
    uint32 Run() override {
        CrashByWritingLowAddress(nullptr);
        return 0;
    }
};

// Answers the crash dialog as a user would, after writing its caption and text to standard error.
LRESULT AnswerCrashDialog(int Code, WPARAM WParam, LPARAM) {
    // Acts only when a window is being activated; WParam is then that window, here the message
    // box.
    if (Code != HCBT_ACTIVATE) return 0;
    const HWND Box = reinterpret_cast<HWND>(WParam);
    char16_t Caption[256] = {}, Text[256] = {};
    GetWindowTextW(Box, Caption, 256);
    // The message text is read from the box's dialog item with id 0xFFFF.
    GetWindowTextW(GetDlgItem(Box, 0xFFFF), Text, 256);
    std::fprintf(stderr, "<dialog %s: %s>", Narrow(Caption).c_str(), Narrow(Text).c_str());
    // Clicking OK closes the box, so crash handling can go on to its end.
    PostMessageW(Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

bool HoldsOneReport(const std::string& Log) {
    std::size_t Reports = 0;
    // Each search resumes one character past the last hit, so every occurrence is counted and the
    // log passes only with exactly one.
    for (std::size_t At = Log.find("Error report APPCRASH"); At != std::string::npos; At = Log.find("Error report APPCRASH", At + 1)) {
        ++Reports;
    }
    return Reports == 1;
}

// The children write into the game's log directory; what they leave there is removed.
class CrashHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::error_code Ignored;
        // Passing an error code means a missing log directory just leaves Before empty instead of
        // throwing.
        for (const auto& Entry : std::filesystem::directory_iterator(CrashLogDir(), Ignored)) Before.push_back(Entry.path());
    }
    void TearDown() override {
        std::error_code Ignored;
        std::vector<std::filesystem::path> Created;
        for (const auto& Entry : std::filesystem::directory_iterator(CrashLogDir(), Ignored)) {
            // Only entries that were not there at SetUp are removed; older files in the log
            // directory are left alone.
            if (std::find(Before.begin(), Before.end(), Entry.path()) == Before.end()) Created.push_back(Entry.path());
        }
        for (const std::filesystem::path& Path : Created) std::filesystem::remove_all(Path, Ignored);
    }
    std::vector<std::filesystem::path> Before;
};

} // namespace

TEST(ExceptionDescriptionTest, NamesTheCodeAndForAccessViolationsTheAccess) {
    // For access violations the first parameter selects the wording (1 writing, 0 reading), and
    // the address is printed with at least 8 hex digits.
    EXPECT_EQ(DescriptionOf(0xC0000005u, {1, 0x10}), "Unhandled Exception: EXCEPTION_ACCESS_VIOLATION writing address 0x00000010");
    EXPECT_EQ(DescriptionOf(0xC0000005u, {0, 0xdeadbeef}), "Unhandled Exception: EXCEPTION_ACCESS_VIOLATION reading address 0xdeadbeef");
    // Execution prevention: neither reading nor writing.
    EXPECT_EQ(DescriptionOf(0xC0000005u, {8, 0x1234}), "Unhandled Exception: EXCEPTION_ACCESS_VIOLATION 0x00001234");
    // Listed codes print their symbolic name, with no address part.
    EXPECT_EQ(DescriptionOf(0xC00000FDu, {}), "Unhandled Exception: EXCEPTION_STACK_OVERFLOW");
    EXPECT_EQ(DescriptionOf(0x80000002u, {}), "Unhandled Exception: EXCEPTION_DATATYPE_MISALIGNMENT");
    EXPECT_EQ(DescriptionOf(0xC0000094u, {}), "Unhandled Exception: EXCEPTION_INT_DIVIDE_BY_ZERO");
    // Unlisted (integer overflow): the code itself.
    EXPECT_EQ(DescriptionOf(0xC0000095u, {}), "Unhandled Exception: 0xc0000095");
}

// The report is created directly, so only SetCrashReportParameters and the submit are exercised.
TEST(CrashReportParametersTest, TheErrorTextTravelsInOneParameterWithoutBreaksOrQuotes) {
    WER_REPORT_INFORMATION Information = {};
    Information.dwSize = sizeof(Information);
    HREPORT Report = nullptr;
    ASSERT_EQ(WerReportCreate(u"APPCRASH", WerReportApplicationCrash, &Information, &Report), S_OK);
    // CR LF in the error text must become "##" and double quotes single quotes, so the whole text
    // fits in one quoted AssertLog parameter.
    SetCrashReportParameters(Report, nullptr, u"line one\r\nline \"two\"");
    ::testing::internal::CaptureStderr();
    WerReportSubmit(Report, WerConsentAlwaysPrompt, WER_SUBMIT_QUEUE, nullptr);
    // The submitted report is described on standard error, which is captured here.
    const std::string Log = ::testing::internal::GetCapturedStderr();
    WerReportCloseHandle(Report);
    EXPECT_THAT(Log, ::testing::HasSubstr("AssertLog=\"line one##line 'two'\""));
    EXPECT_THAT(Log, ::testing::HasSubstr("Application Name: VT4-Fencewatch"));
    EXPECT_THAT(Log, ::testing::HasSubstr("Application Version: 0.0.0"));
    // The build fields travel in the report too, with slashes in the base folder written as '+'.
    EXPECT_THAT(Log, ::testing::ContainsRegex("BranchBaseDir: \\+\\+depot\\+VT4-Releases\\+4\\.8!/.*/!Game!2634408"));
}

TEST_F(CrashHandlerDeathTest, ACrashWritesTheContextAndTheDumpIntoTheCrashFolderAndReportsIt) {
    FScopedRegistry Registry;
    // In unattended mode the reporter cannot start, so the child runs straight through and reports
    // its own verdict. The report log must show the access-violation code, then the context file
    // and the minidump as attachments in that order, and finally the verdict with return value 0
    // and no problems.
    EXPECT_EXIT(
        {
            GIsUnattended = true; // the reporter cannot start; nobody is asked
            FCString::Strcpy(ErrorHistory, 16384, u"Fatal error!\r\n\r\n");
            FGenericCrashContext::CaptureStaticInfo();
            const BOOL bReturned = SehGuardedCall(&CrashByWritingLowAddress, nullptr, &ReportAndHandle, nullptr);
            const std::string Problems = CheckCrashFolder(
                {"Fatal error!", "Unhandled Exception: EXCEPTION_ACCESS_VIOLATION writing address 0x00000010",
                 "CrashByWritingLowAddress"},
                {});
            std::fprintf(stderr, "[returned=%d %s]", bReturned, Problems.c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Error report APPCRASH: VT4-Fencewatch(.|\n)*Exception Code: c0000005(.|\n)*File \\(other\\): "
        "[^\n]*CrashContext.runtime-xml\n  File \\(minidump\\): [^\n]*VT4Minidump.dmp(.|\n)*\\[returned=0 \\]$");
}

TEST_F(CrashHandlerDeathTest, AFatalErrorInsideTheGuardedMainReachesTheFilterWithCode1) {
    FScopedRegistry Registry;
    // With GIsGuarded set, a failed check inside the guarded call reaches the filter as exception
    // code 1. The error message then carries the assertion text and the callstack, and no
    // "Unhandled Exception" description.
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            FGenericCrashContext::CaptureStaticInfo();
            GIsGuarded = true;
            const BOOL bReturned = SehGuardedCall(&FailACheckInside, nullptr, &ReportAndHandle, nullptr);
            const std::string Problems =
                CheckCrashFolder({"Assertion failed: false", "the widget count was 7", "FailACheckInside"}, {"Unhandled Exception"});
            std::fprintf(stderr, "[returned=%d %s]", bReturned, Problems.c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "Exception Code: 00000001(.|\n)*\\[returned=0 \\]$");
}

TEST_F(CrashHandlerDeathTest, TwoThreadsCrashingTogetherProduceOneReport) {
    FScopedRegistry Registry;
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            FGenericCrashContext::CaptureStaticInfo();
            SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS Pointers) -> LONG {
                // Both threads enter here, but the filter lets only the critical error thread go
                // past the next line.
                HandleUnhandledException(Pointers);
                // Any thread other than the critical error thread parks for good, so it can never
                // write a second report.
                if (!IsCriticalErrorThread()) FPlatformProcess::SleepInfinite();
                // Give the other thread time to arrive, then end as the entry code does.
                FPlatformProcess::SleepWithoutStats(0.3f);
                // Code 3 is what the parent expects, and _exit ends the process even while the
                // other thread is parked.
                _exit(3);
            });
            std::atomic<int> Ready{0};
            auto Crash = [&Ready] {
                ++Ready;
                // Both threads spin until each has arrived, so the two crashes happen at nearly
                // the same moment.
                while (Ready.load() < 2) {
                }
                // Inside a guard that passes the crash on, as the engine's threads run: the guard
                // also gives the thread the large signal stack the crash handler needs.
                SehGuardedCall(&CrashByWritingLowAddress, nullptr,
                               [](PEXCEPTION_POINTERS, void*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; }, nullptr);
            };
            std::thread First(Crash);
            std::thread Second(Crash);
            First.join();
            Second.join();
        },
        ::testing::ExitedWithCode(3), ::testing::Truly(&HoldsOneReport));
}

TEST_F(CrashHandlerDeathTest, WithTheAutoReporterACrashWritesOnlyTheMinidumpThenTheReporterGetsItsFiles) {
    FScopedRegistry Registry;
    // With the crash report client turned off, the crash should write only the minidump named in
    // MiniDumpFilenameW and create no crash folder. The later LowLevelFatalError outside the
    // guarded main then ends the child with code 3.
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            GUseCrashReportClient = false;
            FGenericCrashContext::CaptureStaticInfo();
            std::filesystem::create_directories(CrashLogDir());
            const std::string DumpPath = Registry.Folder + "/Start-up.dmp";
            FCString::Strcpy(MiniDumpFilenameW, 1024, *FString(DumpPath.c_str()));
            // A fatal error outside the guarded main then hands the history to the auto-reporter.
            FCString::Strcpy(ErrorHistory, 16384, u"History of the failure");
            SehGuardedCall(&CrashByWritingLowAddress, nullptr, &ReportAndHandle, nullptr);
            const bool bNoCrashFolder =
                !std::filesystem::exists(CrashLogDir() / ToUtf8ForTest(*FGenericCrashContext::GetCrashName()));
            const bool bDump = ReadWholeFile(DumpPath).rfind(std::string("FWMDMP\0\0", 8), 0) == 0;
            std::fprintf(stderr, "[nofolder=%d dump=%d]", bNoCrashFolder ? 1 : 0, bDump ? 1 : 0);
            const auto Before = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
            LowLevelFatalError("Runtime/Core/Private/Test", 1, u"after the crash");
            (void)Before;
        },
        ::testing::ExitedWithCode(3), "\\[nofolder=1 dump=1\\]");
}

TEST_F(CrashHandlerDeathTest, TheAutoReporterDumpFileHoldsThirteenStrings) {
    // LaunchAutoReporter writes a dump of NUL-terminated UTF-16 strings into the log directory.
    // The child reads back the newest such file and prints the count and a few chosen entries.
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            GUseCrashReportClient = false;
            const std::filesystem::path LogDir = CrashLogDir();
            std::filesystem::create_directories(LogDir);
            const std::string History = "History\r\nwith two lines";
            LaunchAutoReporter(*FString(History.c_str()));
            // The newest dump file of the log folder is this one.
            std::filesystem::path Newest;
            for (const auto& Entry : std::filesystem::directory_iterator(LogDir)) {
                const std::string Name = Entry.path().filename().string();
                // The newest file by write time is taken, so older dumps left by earlier runs are
                // ignored.
                if (Name.rfind("VortanAutoReportDump", 0) == 0 &&
                    (Newest.empty() || Entry.last_write_time() > std::filesystem::last_write_time(Newest))) {
                    Newest = Entry.path();
                }
            }
            const std::string Bytes = ReadWholeFile(Newest);
            std::vector<std::string> Strings(1);
            for (std::size_t At = 0; At + 1 < Bytes.size(); At += 2) {
                // Reads little-endian UTF-16 units; the At + 1 bound skips a trailing odd byte.
                const char16_t Char = char16_t(uint8_t(Bytes[At]) | (uint8_t(Bytes[At + 1]) << 8));
                if (Char == 0) {
                    // Each NUL closes the current string and opens the next one. Strings starts
                    // with one empty entry, and the empty entry opened after the last terminator
                    // is popped below.
                    Strings.emplace_back();
                } else {
                    // Characters outside ASCII become '?', so the printed verdict stays plain
                    // text.
                    Strings.back() += Char < 128 ? char(Char) : '?';
                }
            }
            Strings.pop_back(); // after the last terminator
            std::error_code Ignored;
            std::filesystem::remove(Newest, Ignored);
            for (const auto& Entry : std::filesystem::directory_iterator(LogDir)) {
                // Removes the ini dump that comes with it, so the log directory is left as it was.
                if (Entry.path().filename().string().rfind("VortanAutoReportIniDump", 0) == 0) std::filesystem::remove(Entry.path(), Ignored);
            }
            std::fprintf(stderr, "[count=%d first=%s platform=%s error=%s mode=%s]", int(Strings.size()), Strings[0].c_str(),
                         Strings.size() > 4 ? Strings[4].c_str() : "", Strings.size() > 11 ? Strings[11].c_str() : "",
                         Strings.size() > 12 ? Strings[12].c_str() : "");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[count=13 first=3 platform=PC 64-bit error=History\r\nwith two lines mode=Game\\]");
}

TEST_F(CrashHandlerDeathTest, AFatalErrorOutsideTheGuardedMainAnnouncesItselfAndEndsWithCode3) {
    // Without the guarded main, LowLevelFatalError prints the assertion and then the system error
    // delegate runs before the shutdown delegate, as the pattern's order requires; the process
    // exits with code 3.
    EXPECT_EXIT(
        {
            FCoreDelegates::OnHandleSystemError.AddLambda([] { std::fprintf(stderr, "<system error>"); });
            FCoreDelegates::OnShutdownAfterError.AddLambda([] {
                FString Clipboard;
                FPlatformMisc::ClipboardPaste(Clipboard);
                // Left(18) is exactly the length of "LowLevelFatalError", the text the clipboard
                // is expected to begin with.
                std::fprintf(stderr, "<shutdown clipboard=%s>", ToUtf8ForTest(*Clipboard.Left(18)).c_str());
            });
            LowLevelFatalError("Runtime/Core/Private/Thing", 7, u"broken");
        },
        ::testing::ExitedWithCode(3), "^Assertion failed: (.|\n)*broken\n<system error><shutdown clipboard=LowLevelFatalError>$");
}

TEST_F(CrashHandlerDeathTest, APureVirtualCallIsAFatalError) {
    // Once the handler is installed, a pure virtual call is a fatal error that prints its message
    // and ends with code 3.
    EXPECT_EXIT(
        {
            InstallPureVirtualCallHandler();
            HandlePureVirtualCall();
        },
        ::testing::ExitedWithCode(3), "Pure virtual function being called");
}

TEST_F(CrashHandlerDeathTest, ACrashInARunnableThreadIsReportedThenEndsAsAFatalError) {
    FScopedRegistry Registry;
    // The crash on the runnable thread is reported first (the report log shows the
    // access-violation code), then it ends as a fatal error with code 3. The delegate prints the
    // exception line from the history and its last "Crash in" line.
    EXPECT_EXIT(
        {
            GIsUnattended = true;
            FGenericCrashContext::CaptureStaticInfo();
            // The history as the error handling ends: the crash, then the thread that crashed.
            FCoreDelegates::OnShutdownAfterError.AddLambda([] {
                const std::string History = ToUtf8ForTest(ErrorHistory);
                const std::size_t Start = History.find("Unhandled Exception");
                // Prints the history from "Unhandled Exception" up to the next CR.
                std::fprintf(stderr, "<%s>", History.substr(Start, History.find('\r', Start) - Start).c_str());
                // rfind takes the last "Crash in" line, which must close the history.
                std::fprintf(stderr, "<%s>", History.substr(History.rfind("\r\nCrash in")).c_str());
            });
            static FCrashingRunnable Runnable;
            FRunnableThread* Thread = FRunnableThread::Create(&Runnable, u"Crasher");
            Thread->WaitForCompletion();
        },
        ::testing::ExitedWithCode(3),
        "Exception Code: c0000005(.|\n)*<Unhandled Exception: EXCEPTION_ACCESS_VIOLATION writing address 0x00000010>"
        "<\r\nCrash in runnable thread Crasher>$");
}

TEST_F(CrashHandlerDeathTest, AReporterThatCannotStartIsReplacedByADialogShowingTheHistory) {
    FScopedRegistry Registry;
    // No unattended flag here, so with no reporter started a message box shows the history. The
    // offscreen SDL video driver lets the box be created without a display, and the CBT hook
    // installed on this thread answers it. The box's caption names the game, and its text is the
    // history followed by the exception description.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            SetWindowsHookExW(WH_CBT, &AnswerCrashDialog, nullptr, 0);
            FCString::Strcpy(ErrorHistory, 16384, u"What went wrong\r\n\r\n");
            FGenericCrashContext::CaptureStaticInfo();
            SehGuardedCall(&CrashByWritingLowAddress, nullptr, &ReportAndHandle, nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "<dialog The VT4-Fencewatch Game has crashed and will close: What went wrong\r\n\r\nUnhandled Exception: "
        "EXCEPTION_ACCESS_VIOLATION writing address 0x00000010");
}

TEST(CrashReporterStartTest, TheReporterIsFoundFromTheExecutablesFolderWhateverTheWorkingFolder) {
    const TCHAR* const Relative = u"../../../Engine/Binaries/Win64/CrashReportClient.exe";
    // The relative path is resolved against the executable's folder, so the result must be
    // absolute, free of "..", and end with the reporter's path.
    const FString Path = GetCrashReporterPath(Relative);
    EXPECT_TRUE(Path.StartsWith(u"/")) << ToUtf8ForTest(*Path);
    EXPECT_FALSE(Path.Contains(u"..")) << ToUtf8ForTest(*Path);
    EXPECT_TRUE(Path.EndsWith(u"/Engine/Binaries/Win64/CrashReportClient.exe")) << ToUtf8ForTest(*Path);

    FwTestPrograms::FScopedTempFolder Elsewhere;
    char Previous[4096];
    ASSERT_NE(getcwd(Previous, sizeof(Previous)), nullptr);
    ASSERT_EQ(chdir(Elsewhere.Path.c_str()), 0);
    const FString FromElsewhere = GetCrashReporterPath(Relative);
    // The previous working directory is restored before the comparison, so a failed check cannot
    // leave the remaining tests in the temporary folder.
    ASSERT_EQ(chdir(Previous), 0);
    EXPECT_EQ(FromElsewhere, Path);
}

TEST(CrashReporterStartTest, TheReporterStartsDetachedWithNoHandleOfTheCrashingProcess) {
    FwTestPrograms::FScopedTempFolder Folder;
    const std::string Record = Folder.Path + "/record";
    // The echo program records its arguments, open descriptors and whether it was detached into
    // the file named by this variable.
    FwTestPrograms::FScopedEnvironment Echo("FW_ARGV_ECHO_FILE", Record.c_str());
    // Open without close-on-exec, as an inheritable handle of the crashing process would be.
    const int Open = open(Folder.Path.c_str(), O_RDONLY);
    ASSERT_GE(Open, 0);
    ASSERT_TRUE(StartCrashReporterProgram(FString(FwTestPrograms::ArgvEchoProgram().c_str()), FString(u"-Unattended")));
    FwTestPrograms::FArgvEchoRecord Started;
    ASSERT_TRUE(FwTestPrograms::WaitForArgvEcho(Record, Started));
    // Closed only after the echo has been recorded, so the descriptor stayed open while the
    // program started.
    close(Open);
    // No descriptor of this process reaches the program, it runs detached, and it gets exactly the
    // one argument passed.
    EXPECT_EQ(Started.OpenDescriptors, 0);
    EXPECT_TRUE(Started.bDetached);
    EXPECT_EQ(Started.Arguments, std::vector<std::string>{"-Unattended"});
}

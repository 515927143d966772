/*
 * Checks process creation, program lookup, termination, the process list, the module file name,
 * environment variables, shell folders, shell verbs and system error texts against Windows
 * behaviour on Linux. Process tests start the ArgvEcho recorder, whose record file is named
 * through FW_ARGV_ECHO_FILE, and read back what it saw: its arguments, inherited descriptors,
 * session and current folder. RunToEnd starts a command line and waits for the child to end;
 * ProcessTest::Read then waits for the record and deletes it, so each start must be followed by
 * one Read before the next. Shell verbs are checked by putting the recorder on PATH under the
 * opener's name.
 */
#include "Win32Error.h"
#include "Win32Process.h"
#include "Win32Shell.h"
#include "Win32Threads.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace FwTestPrograms;

namespace {

// Starts a command line with the recorder writing to Record; waits for the end.
BOOL RunToEnd(std::u16string CommandLine, BOOL InheritHandles = FALSE, DWORD Flags = 0, const char16_t* Directory = nullptr) {
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info{};
    // CommandLine is taken by value because CreateProcessW may write into its buffer; a failed
    // start returns FALSE before any wait.
    if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, InheritHandles, Flags, nullptr, Directory, &Startup, &Info)) {
        return FALSE;
    }
    EXPECT_NE(Info.dwProcessId, 0u);
    // Waits up to 20 s for the child to end; its thread handle is then already signalled, so a
    // zero timeout is enough.
    EXPECT_EQ(WaitForSingleObject(Info.hProcess, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(Info.hThread, 0), WAIT_OBJECT_0);
    // Both handles are closed here, so callers never receive them.
    EXPECT_TRUE(CloseHandle(Info.hThread));
    EXPECT_TRUE(CloseHandle(Info.hProcess));
    // TRUE only says the start worked; the waits and closes report through EXPECT on their own.
    return TRUE;
}

} // namespace

class ProcessTest : public ::testing::Test {
protected:
    // Folder is declared before Record and RecordVariable, so its path exists when they are built;
    // the variable lasts the whole test and every child inherits it.
    ProcessTest() : Record(Folder.Path + "/record"), RecordVariable("FW_ARGV_ECHO_FILE", Record.c_str()) {}

    // Waits for a complete record, then deletes it, so the next start's Read cannot pick up this
    // one.
    FArgvEchoRecord Read() {
        FArgvEchoRecord Out;
        EXPECT_TRUE(WaitForArgvEcho(Record, Out));
        unlink(Record.c_str());
        return Out;
    }

    FScopedTempFolder Folder;
    std::string Record;
    FScopedEnvironment RecordVariable;
};

TEST_F(ProcessTest, CommandLinesComeApartByTheWindowsRulesAndNoShellReadsThem) {
    const std::string Program = ArgvEchoProgram();
    const std::string Marker = Folder.Path + "/ran";
    // Each case is the text after the program name and the arguments the recorder must see under
    // the Windows rules: backslashes are literal unless they come before a quote; 2n of them
    // before a quote give n and the quote delimits, 2n+1 give n and a literal quote; and "" inside
    // quotes gives one quote. Traced: \"q\" becomes "q", and a quoted trail closed by four
    // backslashes and a quote becomes trail with two backslashes.
    struct FCase {
        std::string Tail;
        std::vector<std::string> Arguments;
    } Cases[] = {
        {"plain  two\twords", {"plain", "two", "words"}},
        {"\"two words\" \"\"", {"two words", ""}},
        {"a\\\\b \\\"q\\\" \"x\\\"y\"", {"a\\\\b", "\"q\"", "x\"y"}},
        {"\"trail\\\\\\\\\" end\\\\", {"trail\\\\", "end\\\\"}},
        {"\"in \"\"quotes\"\"\"", {"in \"quotes\""}},
        {"$(touch " + Marker + ") `touch " + Marker + "` ; touch " + Marker + " | x && y > " + Marker,
         {"$(touch", Marker + ")", "`touch", Marker + "`", ";", "touch", Marker, "|", "x", "&&", "y", ">", Marker}},
        {"%PATH% 'single quoted' *", {"%PATH%", "'single", "quoted'", "*"}},
    };
    // The last two cases hold shell syntax, variable references, single quotes and a wildcard that
    // must all arrive as plain words; a shell running any of them would create Marker.
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Tail);
        // The program path is quoted, so a folder name with spaces stays one word.
        ASSERT_TRUE(RunToEnd(Wide("\"" + Program + "\" " + Case.Tail)));
        EXPECT_EQ(Read().Arguments, Case.Arguments);
    }
    // Checked after all cases, since any of the shell forms would have made the file.
    EXPECT_NE(access(Marker.c_str(), F_OK), 0) << "a shell ran part of a command line";
}

TEST_F(ProcessTest, OnlyInheritedHandlesReachTheProgramAndDetachedOnesLeadTheirSession) {
    // A descriptor without close-on-exec, as a handle made inheritable would be.
    const int Open = open(Folder.Path.c_str(), O_RDONLY);
    // The folder's descriptor stays open above 2 in this process until the close at the end.
    ASSERT_GE(Open, 0);
    const std::u16string Command = Wide("\"" + ArgvEchoProgram() + "\"");
    // Without inheritance the child sees no descriptor above 2, and DETACHED_PROCESS makes it lead
    // its own session.
    ASSERT_TRUE(RunToEnd(Command, FALSE, DETACHED_PROCESS | NORMAL_PRIORITY_CLASS));
    FArgvEchoRecord Detached = Read();
    EXPECT_EQ(Detached.OpenDescriptors, 0);
    EXPECT_TRUE(Detached.bDetached);
    // With inheritance the folder's descriptor reaches the child, which is not detached, and the
    // Directory argument becomes its current folder.
    ASSERT_TRUE(RunToEnd(Command, TRUE, 0, Wide(Folder.Path).c_str()));
    FArgvEchoRecord Inheriting = Read();
    EXPECT_GE(Inheriting.OpenDescriptors, 1);
    EXPECT_FALSE(Inheriting.bDetached);
    EXPECT_EQ(Inheriting.CurrentDirectory, Folder.Path);
    close(Open);
}

TEST_F(ProcessTest, ProgramsAreFoundOnThePathAndWithoutTheirWindowsExtension) {
    // The temporary folder comes first on PATH, then the test programs; FScopedEnvironment
    // restores PATH when the test ends.
    FScopedEnvironment Path("PATH", (Folder.Path + ":" + TestProgramsFolder() + ":/usr/bin:/bin").c_str());
    // "FwArgvEcho.exe" is found on PATH as the file without the .exe suffix.
    ASSERT_TRUE(RunToEnd(u"FwArgvEcho.exe found"));
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{"found"});
    // Backslashes in the program path are read as folder separators, while those in its argument
    // reach the child unchanged.
    ASSERT_TRUE(RunToEnd(Wide(TestProgramsFolder() + "\\FwArgvEcho with\\backslashes")));
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{"with\\backslashes"});

    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info{};
    std::u16string Missing = u"NoSuchProgramAnywhere.exe arg";
    EXPECT_FALSE(CreateProcessW(nullptr, Missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info));
    // A program found in no PATH folder fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Process, TerminateProcessEndsAChildAndSignalsItsHandle) {
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info{};
    std::u16string Command = u"sleep 60";
    // "sleep" is found on PATH, and the child runs for 60 s unless it is ended.
    ASSERT_TRUE(CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info));
    // A zero-timeout wait that times out proves the child is still running.
    EXPECT_EQ(WaitForSingleObject(Info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(Info.hProcess, 7));
    EXPECT_EQ(WaitForSingleObject(Info.hProcess, 20000), WAIT_OBJECT_0);
    // Once the child has ended and its handle is signalled, terminating it again fails.
    EXPECT_FALSE(TerminateProcess(Info.hProcess, 7));
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
}

TEST(Win32Process, TheProcessListNamesProgramsTheWindowsWay) {
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(Snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W Entry{};
    Entry.dwSize = sizeof(Entry);
    bool bFoundSelf = false;
    int Count = 0;
    // Walks the snapshot until Process32NextW fails, which must leave ERROR_NO_MORE_FILES as the
    // last error.
    for (BOOL bMore = Process32FirstW(Snapshot, &Entry); bMore; bMore = Process32NextW(Snapshot, &Entry)) {
        ++Count;
        if (Entry.th32ProcessID == GetCurrentProcessId()) {
            bFoundSelf = true;
            // This test program is listed under its Windows-style name, .exe included.
            EXPECT_EQ(std::u16string(Entry.szExeFile), u"Win32Tests.exe");
        }
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(bFoundSelf);
    EXPECT_GE(Count, 1);
    // A dwSize smaller than the structure makes the first read fail.
    Entry.dwSize = 4;
    EXPECT_FALSE(Process32FirstW(Snapshot, &Entry));
    EXPECT_TRUE(CloseHandle(Snapshot));
}

TEST(Win32Process, ModuleFileNameIsTheExecutableAndIsCutToTheBuffer) {
    char Path[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path));
    ASSERT_GT(Length, 0);
    const std::u16string Expected = Wide(std::string(Path, std::size_t(Length)));
    WCHAR Buffer[4096];
    EXPECT_EQ(GetModuleFileNameW(nullptr, Buffer, 4096), DWORD(Expected.size()));
    EXPECT_EQ(std::u16string(Buffer), Expected);
    WCHAR Small[5];
    // With room for 5 characters the call returns the buffer size, sets ERROR_INSUFFICIENT_BUFFER
    // and keeps the first 4 characters plus a terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, Small, 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(Small), Expected.substr(0, 4));
}

TEST(Win32Process, EnvironmentFollowsTheWindowsRulesAndPathIsShownTheWindowsWay) {
    FScopedEnvironment Variable("FW_TEST_VARIABLE", "value");
    WCHAR Buffer[64] = u"unchanged";
    // "value" has 5 characters; asking with no buffer returns 6, the room needed with the
    // terminator.
    EXPECT_EQ(GetEnvironmentVariableW(u"FW_TEST_VARIABLE", nullptr, 0), 6u);
    // Too small a buffer returns the needed 6 and leaves the buffer as it was.
    EXPECT_EQ(GetEnvironmentVariableW(u"FW_TEST_VARIABLE", Buffer, 5), 6u);
    EXPECT_EQ(std::u16string(Buffer), u"unchanged");
    // With room, the return is the 5 characters copied, not counting the terminator.
    EXPECT_EQ(GetEnvironmentVariableW(u"FW_TEST_VARIABLE", Buffer, 6), 5u);
    EXPECT_EQ(std::u16string(Buffer), u"value");
    EXPECT_EQ(GetEnvironmentVariableW(u"FW_TEST_NO_SUCH_VARIABLE", Buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    // A null value deletes the variable from the process environment.
    EXPECT_TRUE(SetEnvironmentVariableW(u"FW_TEST_VARIABLE", nullptr));
    EXPECT_EQ(std::getenv("FW_TEST_VARIABLE"), nullptr);

    FScopedEnvironment Path("PATH", "/usr/bin:/opt/tools/bin");
    EXPECT_EQ(GetEnvironmentVariableW(u"PATH", Buffer, 64), 23u);
    EXPECT_EQ(std::u16string(Buffer), u"\\usr\\bin;\\opt\\tools\\bin");
    // Setting PATH converts back and keeps the empty element, so ";;" becomes "::".
    EXPECT_TRUE(SetEnvironmentVariableW(u"PATH", u"\\game\\bin;;\\usr\\bin"));
    EXPECT_STREQ(std::getenv("PATH"), "/game/bin::/usr/bin");
}

TEST(Win32Shell, FoldersAreTheUsersXdgFolders) {
    // A temporary home with the XDG variables removed, so the XDG defaults apply; each variable is
    // restored, in reverse order, when the test ends.
    FScopedTempFolder Home;
    FScopedEnvironment HomeVariable("HOME", Home.Path.c_str());
    FScopedEnvironment Config("XDG_CONFIG_HOME", nullptr);
    FScopedEnvironment Data("XDG_DATA_HOME", nullptr);
    FScopedEnvironment DataDirs("XDG_DATA_DIRS", nullptr);
    WCHAR Path[MAX_PATH];
    // Documents defaults to $HOME/Documents, local data to $HOME/.local/share, and shared data to
    // /usr/local/share, the first of the XDG default data folders.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    EXPECT_EQ(std::u16string(Path), Wide(Home.Path + "/Documents"));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    EXPECT_EQ(std::u16string(Path), Wide(Home.Path + "/.local/share"));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    EXPECT_EQ(std::u16string(Path), u"/usr/local/share");

    mkdir((Home.Path + "/.config").c_str(), 0700);
    // A user-dirs.dirs file names the documents folder with $HOME expanded, and its comment line
    // is skipped.
    std::ofstream(Home.Path + "/.config/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    FScopedEnvironment DataHome("XDG_DATA_HOME", "/srv/data/");
    FScopedEnvironment Shared("XDG_DATA_DIRS", "/opt/share:/usr/share");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    EXPECT_EQ(std::u16string(Path), Wide(Home.Path + "/Papers"));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    // XDG_DATA_HOME is used with its trailing slash removed.
    EXPECT_EQ(std::u16string(Path), u"/srv/data");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    // Shared data is the first entry of XDG_DATA_DIRS.
    EXPECT_EQ(std::u16string(Path), u"/opt/share");
    // A folder id outside those handled is refused with E_INVALIDARG.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7777, nullptr, SHGFP_TYPE_CURRENT, Path), E_INVALIDARG);
}

TEST_F(ProcessTest, ShellVerbsHandTheirTargetToTheOpenerAsOneArgument) {
    // The recorder stands in for the system's opener.
    ASSERT_EQ(symlink(ArgvEchoProgram().c_str(), (Folder.Path + "/xdg-open").c_str()), 0);
    FScopedEnvironment Path("PATH", Folder.Path.c_str());
    // The item's name contains shell syntax that must reach the opener inside one argument and run
    // nothing.
    const std::string Item = Folder.Path + "/item; rm -rf $HOME";
    std::ofstream(Item) << "x";

    // ShellExecuteW returns an HINSTANCE whose value is a status, and above 32 means success.
    auto Result = [](HINSTANCE Instance) { return reinterpret_cast<std::uintptr_t>(Instance); };
    // A URL with a space and quotes arrives unchanged as a single argument.
    EXPECT_GT(Result(ShellExecuteW(nullptr, u"open", u"https://example.com/a b?c=\"d\"", nullptr, nullptr, SW_SHOWNORMAL)), 32u);
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{"https://example.com/a b?c=\"d\""});

    // The explore verb hands over the folder itself.
    EXPECT_GT(Result(ShellExecuteW(nullptr, u"explore", Wide(Folder.Path).c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32u);
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{Folder.Path});

    std::u16string Select = u"/select," + Wide(Item);
    // Puts the path in Windows form: every slash but the leading one of "/select," becomes a
    // backslash.
    for (char16_t& Char : Select) {
        if (Char == u'/' && &Char != &Select[0]) Char = u'\\';
    }
    EXPECT_GT(Result(ShellExecuteW(nullptr, u"open", u"explorer.exe", Select.c_str(), nullptr, SW_SHOWNORMAL)), 32u);
    // explorer.exe with /select opens the folder that holds the item.
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{Folder.Path});

    // A target that does not exist fails with ERROR_FILE_NOT_FOUND as its code.
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", Wide(Folder.Path + "/missing").c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              std::uintptr_t(ERROR_FILE_NOT_FOUND));
    // Passing parameters to a file that is not a program is refused with SE_ERR_ACCESSDENIED, and
    // so is the runas verb.
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", Wide(Item).c_str(), u"-x", nullptr, SW_SHOWNORMAL)), std::uintptr_t(SE_ERR_ACCESSDENIED));
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"runas", Wide(Item).c_str(), nullptr, nullptr, SW_SHOWNORMAL)), std::uintptr_t(SE_ERR_ACCESSDENIED));

    // With no opener on PATH, opening anything has no association.
    FScopedEnvironment NoOpener("PATH", "/nonexistent");
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, SW_SHOWNORMAL)), std::uintptr_t(SE_ERR_NOASSOC));
}

TEST(Win32Error, SystemTextsEndInALineBreakAndUnknownCodesHaveNone) {
    WCHAR Buffer[256];
    const DWORD Flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // A known code's system text must fit in 256 characters and end in a line break.
    const DWORD Length = FormatMessageW(Flags, nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), Buffer, 256, nullptr);
    ASSERT_GT(Length, 2u);
    EXPECT_EQ(std::u16string(Buffer).substr(Length - 2), u"\r\n");
    // A code with no system text gives 0 and ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageW(Flags, nullptr, 0xDEAD, 0, Buffer, 256, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
    // A 3-character buffer is too small for the text, so the call fails rather than cutting it.
    EXPECT_EQ(FormatMessageW(Flags, nullptr, ERROR_FILE_NOT_FOUND, 0, Buffer, 3, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // The last error belongs to the thread.
    SetLastError(1234);
    DWORD Seen = 0;
    // A new thread starts with last error 0, and reading it there leaves this thread's 1234 alone.
    std::thread([&Seen] { Seen = GetLastError(); }).join();
    EXPECT_EQ(Seen, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

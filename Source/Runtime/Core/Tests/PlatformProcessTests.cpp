/*
 * Checks the process layer against the running executable and a per-test environment. Folder and
 * name queries are compared with the /proc/self/exe link, and library loading uses a test library
 * and the PATH variable. URL launching is observed through a recorder program that writes its
 * arguments to a record file. LaunchURLTest gives each URL test its own temporary folder, registry
 * directory, record path and PATH. Checks that need freshly computed state, or that end the
 * process, run in death-test children.
 */
#include "HAL/PlatformProcess.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "Win32Error.h"
#include "Win32Process.h"
#include "Win32Registry.h"

#include "StringTestPrinters.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace FwTestPrograms;

namespace {

// readlink adds no terminator, so the string is built from the returned length; a failure (-1) or
// an empty result gives an empty string.
std::string ExecutablePath() {
    char Path[4096];
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path));
    return Length > 0 ? std::string(Path, std::size_t(Length)) : std::string();
}

// UTF-8 test text reaches FString through the helper's wide form.
FString ToFString(const std::string& Text) { return FString(FwTestPrograms::Wide(Text).c_str()); }

// The PATH variable as the engine sees it (Windows form).
FString WindowsPath() {
    TCHAR Buffer[4096] = {};
    GetEnvironmentVariableW(u"PATH", Buffer, 4096);
    return FString(Buffer);
}

// Writes a text value into the test's registry store.
void SetRegistryText(HKEY Root, const char16_t* SubKey, const char16_t* Name, const std::u16string& Text) {
    HKEY Key = nullptr;
    // ASSERT_EQ in a void helper returns only from this helper on failure, so the calling test
    // goes on; the key is created if it is missing.
    ASSERT_EQ(RegCreateKeyExW(Root, SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, nullptr), ERROR_SUCCESS);
    // The byte count is (characters + 1) * 2, which covers two-byte UTF-16 units plus the
    // terminating zero; for example, "abc" stores 8 bytes.
    ASSERT_EQ(RegSetValueExW(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Text.c_str()), DWORD((Text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(Key);
}

// The exact error text LaunchURL writes for each refused or unstartable address in these tests.
const FString UrlFailed(u"Failed launching URL");

} // namespace

TEST(PlatformProcessFolders, BaseDirAndExecutableNameComeFromTheRunningExecutable) {
    const std::string Path = ExecutablePath();
    const std::size_t Slash = Path.rfind('/');
    // BaseDir is the executable's folder with its trailing slash: for /x/bin/CoreTests, Slash is
    // 6, which gives "/x/bin/" here and "CoreTests" as the name below.
    EXPECT_EQ(FString(FPlatformProcess::BaseDir()), ToFString(Path.substr(0, Slash + 1)));
    // EXPECT_EQ on two character pointers compares addresses, so this shows BaseDir returns the
    // same buffer on each call.
    EXPECT_EQ(FPlatformProcess::BaseDir(), FPlatformProcess::BaseDir()) << "computed once";
    EXPECT_EQ(FString(FPlatformProcess::ExecutableName(false)), ToFString(Path.substr(Slash + 1)));
    EXPECT_EQ(FString(FPlatformProcess::ExecutableName(true)), FString(u"CoreTests"));
    // The module extension and binaries folder are the Windows ones, dll and Win64, although the
    // process runs on this system.
    EXPECT_EQ(FString(FPlatformProcess::GetModuleExtension()), FString(u"dll"));
    EXPECT_EQ(FString(FPlatformProcess::PlatformBinariesFolder()), FString(u"Win64"));

    char Previous[4096];
    ASSERT_NE(getcwd(Previous, sizeof(Previous)), nullptr);
    // Moving to the root first ensures the later check sees a change made by
    // SetCurrentWorkingDirectoryToBaseDir, not a directory the test was already in.
    ASSERT_EQ(chdir("/"), 0);
    FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();
    char Current[4096];
    ASSERT_NE(getcwd(Current, sizeof(Current)), nullptr);
    // getcwd gives no trailing slash, so one is appended to match the BaseDir form.
    EXPECT_EQ(std::string(Current) + "/", Path.substr(0, Slash + 1));
    // Restores the directory so that later tests using relative paths are unaffected.
    ASSERT_EQ(chdir(Previous), 0);
}

TEST(PlatformProcessFolders, UserFoldersEndInASlashAndAreKeptOnceComputed) {
    // The threadsafe style re-runs the test binary for the child, so these folders are computed
    // fresh from the variables set there. UserDir is HOME plus Documents/, UserSettingsDir is
    // XDG_DATA_HOME, and ApplicationSettingsDir is the first XDG_DATA_DIRS entry plus Cinder/.
    // Changing XDG_DATA_HOME afterwards must leave the kept value, and std::_Exit reports without
    // running exit handlers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child process computes them first, with folders the test chooses.
    EXPECT_EXIT(
        {
            setenv("HOME", "/home/player", 1);
            setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
            setenv("XDG_DATA_HOME", "/data/local", 1);
            setenv("XDG_DATA_DIRS", "/opt/shared:/usr/share", 1);
            const bool bFirst = FString(FPlatformProcess::UserDir()) == FString(u"/home/player/Documents/") &&
                                FString(FPlatformProcess::UserSettingsDir()) == FString(u"/data/local/") &&
                                FString(FPlatformProcess::ApplicationSettingsDir()) == FString(u"/opt/shared/Cinder/");
            setenv("XDG_DATA_HOME", "/elsewhere", 1);
            const bool bKept = FString(FPlatformProcess::UserSettingsDir()) == FString(u"/data/local/");
            std::_Exit(bFirst && bKept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlatformProcessLibraries, LibrariesLoadAndExportsAreFoundByNarrowName) {
    const FString Library = ToFString(TestLibraryFolder() + "/FwTestLibrary.dll");
    // The full path with its extension is loaded directly.
    void* Handle = FPlatformProcess::GetDllHandle(*Library);
    ASSERT_NE(Handle, nullptr);
    using FAnswer = int (*)();
    // The export is asked for by a wide name and must still be found.
    FAnswer Answer = reinterpret_cast<FAnswer>(FPlatformProcess::GetDllExport(Handle, u"FwTestLibraryAnswer"));
    ASSERT_NE(Answer, nullptr);
    EXPECT_EQ(Answer(), 42);
    // A character outside 7 bits reads as '?', which names no export.
    EXPECT_EQ(FPlatformProcess::GetDllExport(Handle, u"FwTestLibraryAnswer\u00e9"), nullptr);
    FPlatformProcess::FreeDllHandle(Handle);

    // A file that does not exist gives a null handle.
    EXPECT_EQ(FPlatformProcess::GetDllHandle(u"/nonexistent/Missing.dll"), nullptr);
    // This platform's executables keep no resources, so no file carries an API version.
    EXPECT_EQ(FPlatformProcess::GetDllApiVersion(*Library), -1);
    EXPECT_EQ(FPlatformProcess::GetDllApiVersion(u"/nonexistent/Missing.dll"), -1);
}

TEST(PlatformProcessLibraries, PushedDirectoriesAreSearchedUntilPopped) {
    // PATH holds only system folders here, so the bare library name can be found only through
    // pushed directories.
    FScopedEnvironment Path("PATH", "/usr/bin:/bin");
    const FString Folder = ToFString(TestLibraryFolder());
    EXPECT_EQ(FPlatformProcess::GetDllHandle(u"FwTestLibrary"), nullptr);
    // The folder that does not exist is pushed first; the lookup must pass over it to reach the
    // real folder pushed after it.
    FPlatformProcess::PushDllDirectory(u"/nonexistent");
    FPlatformProcess::PushDllDirectory(*Folder);
    void* Handle = FPlatformProcess::GetDllHandle(u"FwTestLibrary");
    EXPECT_NE(Handle, nullptr);
    if (Handle) FPlatformProcess::FreeDllHandle(Handle);
    // Popping is by name: removing Folder while /nonexistent is still pushed makes the library
    // unfindable again.
    FPlatformProcess::PopDllDirectory(*Folder);
    EXPECT_EQ(FPlatformProcess::GetDllHandle(u"FwTestLibrary"), nullptr);
    FPlatformProcess::PopDllDirectory(u"/nonexistent");

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Popping a directory that is no longer pushed ends the process with exit code 3 and output
    // naming PopDllDirectory.
    EXPECT_EXIT(FPlatformProcess::PopDllDirectory(u"/nonexistent"), ::testing::ExitedWithCode(3), "PopDllDirectory");
}

TEST(PlatformProcessLibraries, AddDllDirectoryPutsTheFolderFirstInPathOnce) {
    // Rooted folders of this system: a drive letter's ':' cannot live in this system's PATH.
    struct FCase {
        const char* OldPath; // this system's form, null for no PATH at all
        const char16_t* Expected;
    } Cases[] = {
        {"A:/game/binaries/win64:B", u"\\Game\\Binaries\\Win64;A;B"},
        {"A:/GAME/Binaries/WIN64:B:/Game/Binaries/Win64", u"\\Game\\Binaries\\Win64;A;B"},
        {"A::B", u"\\Game\\Binaries\\Win64;A;;B"},
        {"A:", u"\\Game\\Binaries\\Win64;A"},
        {nullptr, u"\\Game\\Binaries\\Win64;"},
    };
    // The folder is turned into backslash form without its trailing slash and put first, and ':'
    // separators become ';'. Entries equal to the folder ignoring case go, so
    // "A:/GAME/Binaries/WIN64:B:/Game/Binaries/Win64" gives "\Game\Binaries\Win64;A;B". Empty
    // entries stay ("A::B" gives "A;;B") but a trailing one does not ("A:" gives "A").
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.OldPath ? Case.OldPath : "(none)");
        FScopedEnvironment Path("PATH", Case.OldPath);
        FPlatformProcess::AddDllDirectory(u"/Game/Binaries/Win64/");
        EXPECT_EQ(WindowsPath(), FString(Case.Expected));
        // Again, spelled the platform's way: nothing is added (a lone trailing ";" goes).
        FPlatformProcess::AddDllDirectory(u"\\Game\\Binaries\\Win64");
        FString Again(Case.Expected);
        Again.RemoveFromEnd(u";");
        EXPECT_EQ(WindowsPath(), Case.OldPath ? FString(Case.Expected) : Again);
    }

    FScopedEnvironment Path("PATH", "/usr/bin:/bin");
    // Adding the library folder lets the plain file name be found although PATH otherwise holds
    // only system folders.
    FPlatformProcess::AddDllDirectory(*ToFString(TestLibraryFolder()));
    void* Handle = FPlatformProcess::GetDllHandle(u"FwTestLibrary.dll");
    EXPECT_NE(Handle, nullptr);
    if (Handle) FPlatformProcess::FreeDllHandle(Handle);
}

// Each test has its own registry store, its own record of the recorder program and no
// system opener on PATH unless it makes one.
class LaunchURLTest : public ::testing::Test {
protected:
    // Members are built in declaration order with Folder first, so Folder.Path is ready for the
    // other initialisers. The bin folder starts empty, so no system opener is found until
    // InstallRecorderAsOpener links one.
    LaunchURLTest()
        : Registry("FENCEWATCH_REGISTRY_DIR", (Folder.Path + "/registry").c_str()),
          Record(Folder.Path + "/record"),
          RecordVariable("FW_ARGV_ECHO_FILE", Record.c_str()),
          Path("PATH", (Folder.Path + "/bin").c_str()) {
        mkdir((Folder.Path + "/bin").c_str(), 0700);
    }

    // The user's choice of browser: the recorder with "--" before the quoted address.
    void ChooseRecorderAsBrowser(const std::u16string& Arguments = u"-- \"%1\"") {
        // The user choice names a ProgID, whose open command holds the quoted recorder path and
        // then the arguments, where %1 marks the address.
        SetRegistryText(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice",
                        u"Progid", u"FwTestBrowser");
        SetRegistryText(HKEY_CLASSES_ROOT, u"FwTestBrowser\\shell\\open\\command", u"",
                        u"\"" + FwTestPrograms::Wide(ArgvEchoProgram()) + u"\" " + Arguments);
    }
    // The recorder as the system's opener of the shell verbs.
    void InstallRecorderAsOpener() { ASSERT_EQ(symlink(ArgvEchoProgram().c_str(), (Folder.Path + "/bin/xdg-open").c_str()), 0); }

    // Waits for the recorder's file, then deletes it so that the next launch in the same test is
    // read fresh.
    FArgvEchoRecord Read() {
        FArgvEchoRecord Out;
        EXPECT_TRUE(WaitForArgvEcho(Record, Out)) << "nothing was started";
        unlink(Record.c_str());
        return Out;
    }

    FScopedTempFolder Folder;
    FScopedEnvironment Registry;
    std::string Record;
    FScopedEnvironment RecordVariable;
    FScopedEnvironment Path;
};

TEST_F(LaunchURLTest, TheAddressReachesTheBrowserAsOneArgumentWithoutHandles) {
    ChooseRecorderAsBrowser();
    struct FCase {
        const char16_t* URL;
        const char16_t* Parms;
        std::string Argument;
    } Cases[] = {
        {u"https://example.com/a b", u"x", "https://example.com/a b x"},
        {u"http://example.com/\"q\" \\\" \\", nullptr, "http://example.com/\"q\" \\\" \\"},
        {u"HTTPS://example.com/$(touch pwned);rm -rf ~ | x", nullptr, "HTTPS://example.com/$(touch pwned);rm -rf ~ | x"},
        {u"https://example.com/%1/trailing   ", u"", "https://example.com/%1/trailing"},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Argument));
        // Starting from non-empty text shows that a successful launch empties the error instead of
        // leaving it untouched.
        FString Error(u"stale");
        FPlatformProcess::LaunchURL(Case.URL, Case.Parms, &Error);
        EXPECT_TRUE(Error.IsEmpty());
        const FArgvEchoRecord Started = Read();
        EXPECT_EQ(Started.Arguments, (std::vector<std::string>{"--", Case.Argument}));
        // The recorder must report no inherited open descriptors and that it ran detached.
        EXPECT_EQ(Started.OpenDescriptors, 0);
        EXPECT_TRUE(Started.bDetached);
    }
}

TEST_F(LaunchURLTest, TheMachineWideBrowserServesWhenTheUserChoseNone) {
    // With no user choice stored, the machine-wide http open command serves, with its own
    // arguments.
    SetRegistryText(HKEY_CLASSES_ROOT, u"http\\shell\\open\\command", u"", u"\"" + FwTestPrograms::Wide(ArgvEchoProgram()) + u"\" --new \"%1\"");
    FPlatformProcess::LaunchURL(u"https://example.com", nullptr, nullptr);
    EXPECT_EQ(Read().Arguments, (std::vector<std::string>{"--new", "https://example.com"}));
}

TEST_F(LaunchURLTest, TextsThatAreNoWebAddressAreRefused) {
    ChooseRecorderAsBrowser();
    InstallRecorderAsOpener();
    // Each entry must give UrlFailed even though a browser and an opener are both installed: other
    // schemes, file paths, an option-like text and the empty string.
    const char16_t* Refused[] = {
        u"mailto:someone@example.com", u"file:///etc/passwd", u"C:/file.txt", u"KillAllPopUpBlockingWindows.bat",
        u"--remote-debugging-port=9222", u"javascript:alert(1)", u"ms-settings:privacy", u"",
    };
    for (const char16_t* URL : Refused) {
        SCOPED_TRACE(ToUtf8ForTest(URL));
        FString Error;
        FPlatformProcess::LaunchURL(URL, nullptr, &Error);
        EXPECT_EQ(Error, UrlFailed);
    }
    FPlatformProcess::LaunchURL(nullptr, nullptr, nullptr);
    // A launch is not awaited, so the test waits 100 ms before checking that no record file
    // appeared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(Record.c_str(), F_OK), 0) << "a refused text started a program";
}

TEST_F(LaunchURLTest, ABrowserThatCannotStartFallsBackToTheSystemOpener) {
    ChooseRecorderAsBrowser();
    // A browser path that does not exist makes the chosen browser fail to start.
    SetRegistryText(HKEY_CLASSES_ROOT, u"FwTestBrowser\\shell\\open\\command", u"", u"\"/nonexistent/browser\" \"%1\"");
    FString Error;
    FPlatformProcess::LaunchURL(u"https://example.com/page", u"p", &Error);
    EXPECT_EQ(Error, UrlFailed) << "no browser and no opener";

    InstallRecorderAsOpener();
    FPlatformProcess::LaunchURL(u"https://example.com/page", u"p", &Error);
    EXPECT_TRUE(Error.IsEmpty());
    // The opener receives address and parameters joined by a space as one argument, with no "--".
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{"https://example.com/page p"});

    // A command without a quoted program is no browser: the opener takes over, no error.
    SetRegistryText(HKEY_CLASSES_ROOT, u"FwTestBrowser\\shell\\open\\command", u"", u"browser %1");
    FPlatformProcess::LaunchURL(u"http://example.com", nullptr, &Error);
    EXPECT_TRUE(Error.IsEmpty());
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{"http://example.com"});
}

// A folder is opened as given; a path inside it that does not exist as a folder opens its
// containing folder.
TEST_F(LaunchURLTest, ExploreFolderOpensFoldersAndTheFolderOfAFile) {
    InstallRecorderAsOpener();
    FPlatformProcess::ExploreFolder(*ToFString(Folder.Path));
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{Folder.Path});
    FPlatformProcess::ExploreFolder(*ToFString(Folder.Path + "/record-to-be"));
    EXPECT_EQ(Read().Arguments, std::vector<std::string>{Folder.Path});
}

// Lookup by the executable's name works with or without ".exe", and both the name and the
// extension compare with case.
TEST(PlatformProcessQueries, RunningApplicationsAreFoundByTheirWindowsName) {
    EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(u"CoreTests"));
    EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(u"CoreTests.exe"));
    EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(u"coretests")) << "names compare with case";
    EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(u"CoreTests.EXE"));
    EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(u"NoSuchProgramRunsHere"));
    EXPECT_EQ(FPlatformProcess::GetCurrentProcessId(), uint32(getpid()));
    EXPECT_FALSE(FPlatformProcess::IsThisApplicationForeground()) << "this process has no windows";
}

TEST(PlatformProcessQueries, SleepInfiniteNeverReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can end only through the helper thread's std::_Exit(7) after 100 ms, so exit code
    // 7 shows SleepInfinite was still blocking then.
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::_Exit(7);
            }).detach();
            FPlatformProcess::SleepInfinite();
        },
        ::testing::ExitedWithCode(7), "");
}

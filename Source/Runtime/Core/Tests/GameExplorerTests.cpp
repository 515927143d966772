/*
 * Drives FWindowsPlatformMisc::HandleGameExplorer against COM fakes: each TFakeClass registers a
 * class factory for a CLSID while it lives, and the factory hands out reference-counted fakes that
 * either log Game Explorer calls into a shared FGameExplorerLog or write shell-link and
 * internet-shortcut contents to files. The fixture makes the run unattended, sends warnings to
 * FCollectingFeedback and points XDG_DATA_HOME at a temporary folder. Each test then reads back
 * the messages, the logged calls and the task files, and Run's result tells whether the normal run
 * goes on.
 */
#include "Containers/String.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Windows/WindowsPlatformMisc.h"
#include "TestPrograms.h"
#include "Win32GameExplorer.h"
#include "Win32Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace GameExplorerTests {

using namespace FwTestPrograms;

// Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII text compared here; a
// null pointer gives an empty string.
std::string Narrow(const char16_t* Text) {
    std::string Result;
    for (; Text && *Text; ++Text) Result += char(*Text);
    return Result;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream File(Path);
    // An unreadable or absent file yields "<missing>", so absence can be asserted as a plain
    // string comparison.
    return File ? std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()) : "<missing>";
}

// A component object counting its references; deleted by its last Release.
template <typename InterfaceType>
class TFakeObject : public InterfaceType, public IPersistFile {
public:
    TFakeObject(const IID& InIid) : Iid(InIid) {}
    virtual ~TFakeObject() = default;
    HRESULT QueryInterface(REFIID Wanted, void** Object) override {
        // Iid and IUnknown return the same interface pointer; IPersistFile lets the code under
        // test reach Save.
        if (IsEqualGUID(Wanted, Iid) || IsEqualGUID(Wanted, IID_IUnknown)) *Object = static_cast<InterfaceType*>(this);
        else if (IsEqualGUID(Wanted, IID_IPersistFile)) *Object = static_cast<IPersistFile*>(this);
        else return *Object = nullptr, E_NOINTERFACE;
        // Every successful query adds a reference, so the caller owns one; a failed query leaves
        // *Object null and adds none.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++References; }
    // Deletes itself when the count reaches zero; the count starts at 1 for whoever created the
    // object.
    ULONG Release() override {
        const ULONG Left = --References;
        if (Left == 0) delete this;
        return Left;
    }
    // Objects of this kind that cannot be saved leave Save unused.
    HRESULT Save(LPCWSTR, BOOL) override { return E_NOTIMPL; }

private:
    IID Iid;
    ULONG References = 1;
};

struct FGameExplorerLog {
    // bHasAccess is what VerifyAccess reports; AddResult and RemoveResult are returned as given;
    // Calls holds every call in order.
    bool bHasAccess = true;
    HRESULT AddResult = S_OK;
    HRESULT RemoveResult = S_OK;
    std::vector<std::string> Calls;
};

class FFakeGameExplorer : public TFakeObject<IGameExplorer> {
public:
    explicit FFakeGameExplorer(FGameExplorerLog& InLog) : TFakeObject(IID_IGameExplorer), Log(InLog) {}
    // Logs the definition, directory, scope as a number and the instance GUID as StringFromGUID2
    // text.
    HRESULT AddGame(BSTR Definition, BSTR Directory, GAME_INSTALL_SCOPE Scope, GUID* Instance) override {
        TCHAR GuidText[64];
        StringFromGUID2(*Instance, GuidText, 64);
        Log.Calls.push_back("Add " + Narrow(Definition) + " " + Narrow(Directory) + " " + std::to_string(Scope) + " " +
                            Narrow(GuidText));
        return Log.AddResult;
    }
    HRESULT RemoveGame(GUID Instance) override {
        TCHAR GuidText[64];
        StringFromGUID2(Instance, GuidText, 64);
        Log.Calls.push_back("Remove " + Narrow(GuidText));
        return Log.RemoveResult;
    }
    // Always returns S_OK, so a refusal arrives only through the out flag.
    HRESULT VerifyAccess(BSTR Definition, BOOL* HasAccess) override {
        Log.Calls.push_back("Verify " + Narrow(Definition));
        *HasAccess = Log.bHasAccess;
        return S_OK;
    }
    // Held by reference: the log must outlive the fake, which the fixture's Log member does.
    FGameExplorerLog& Log;
};

// Saves "<target>|<arguments>|<description>" as the link's file.
class FFakeShellLink : public TFakeObject<IShellLinkW> {
public:
    FFakeShellLink() : TFakeObject(IID_IShellLinkW) {}
    HRESULT SetPath(LPCWSTR File) override { return Target = Narrow(File), S_OK; }
    HRESULT SetArguments(LPCWSTR Text) override { return Arguments = Narrow(Text), S_OK; }
    HRESULT SetDescription(LPCWSTR Text) override { return Description = Narrow(Text), S_OK; }
    // The narrowed setter values are what the tests read back from the link's file.
    HRESULT Save(LPCWSTR FileName, BOOL) override {
        std::ofstream(SystemPath(FileName)) << Target << "|" << Arguments << "|" << Description;
        return S_OK;
    }
    static std::string SystemPath(LPCWSTR FileName) {
        std::string Path = Narrow(FileName);
        // Backslashes become slashes so the Windows-style path opens through std::ofstream.
        for (char& Char : Path) Char = Char == '\\' ? '/' : Char;
        return Path;
    }
    std::string Target, Arguments, Description;
};

class FFakeInternetShortcut : public TFakeObject<IUniformResourceLocatorW> {
public:
    FFakeInternetShortcut() : TFakeObject(IID_IUniformResourceLocatorW) {}
    HRESULT SetURL(LPCWSTR Url, DWORD) override { return Address = Narrow(Url), S_OK; }
    // An internet shortcut's file holds only its URL.
    HRESULT Save(LPCWSTR FileName, BOOL) override {
        std::ofstream(FFakeShellLink::SystemPath(FileName)) << Address;
        return S_OK;
    }
    std::string Address;
};

// Serves one fake class while it lives.
template <typename MakeFunction>
class TFakeClass : public IClassFactory {
public:
    TFakeClass(const CLSID& Class, MakeFunction InMake) : Make(InMake) {
        // Registers the factory in-process for multiple use and keeps the cookie for the
        // destructor, so the class can be created only within this object's scope.
        EXPECT_EQ(CoRegisterClassObject(Class, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &Cookie), S_OK);
    }
    ~TFakeClass() { EXPECT_EQ(CoRevokeClassObject(Cookie), S_OK); }
    HRESULT QueryInterface(REFIID Wanted, void** Object) override {
        *Object = IsEqualGUID(Wanted, IID_IClassFactory) || IsEqualGUID(Wanted, IID_IUnknown) ? this : nullptr;
        return *Object ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts: the factory lives on the test's stack and its lifetime follows scope, not
    // references.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Make returns an object holding one reference, the query adds the caller's, and the Release
    // drops the maker's, so the caller ends up the sole owner; a failed query deletes the object.
    HRESULT CreateInstance(IUnknown*, REFIID Iid, void** Object) override {
        IUnknown* Made = Make();
        const HRESULT Result = Made->QueryInterface(Iid, Object);
        Made->Release();
        return Result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    MakeFunction Make;
    DWORD Cookie = 0;
};
// Lets a declaration such as TFakeClass Explorer(CLSID, lambda) deduce the lambda's type.
template <typename MakeFunction>
TFakeClass(const CLSID&, MakeFunction) -> TFakeClass<MakeFunction>;

class FCollectingFeedback : public FFeedbackContext {
public:
    // Each warning is stored as one narrowed line, which the tests compare exactly.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.push_back(Narrow(Text)); }
    std::vector<std::string> Lines;
};

// The instance GUID in StringFromGUID2's braced form; it names the task folder and appears in the
// logged Add and Remove calls.
const std::string GuidText = "{6C3B5F21-8E4A-4D17-B295-3F0A7D61C458}";
// The expected messages must match the produced text exactly, word for word.
const std::string Parental = "The current level of parental controls do not allow you to run this game.";
const std::string AccessPermissions =
    "GameExplorer installation failed because you don't have access (check parental control levels and that you "
    "are running XP). You should not need Admin access";
const std::string InstallSucceeded = "GameExplorer installation was successful, quitting now.";
const std::string InstallFailed = "GameExplorer installation was a failure, quitting now.";

// Runs the check unattended (messages go to the warning device) with the local application-data
// folder in a temporary folder.
class GameExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The command line is saved only if one was set; otherwise TearDown restores an empty one.
        if (FCommandLine::IsInitialized()) PreviousCommandLine = FCommandLine::Get();
        bWasUnattended = GIsUnattended;
        GIsUnattended = true;
        PreviousWarningDevice = WarningOutputDevice;
        WarningOutputDevice = &Feedback;
    }
    void TearDown() override {
        WarningOutputDevice = PreviousWarningDevice;
        GIsUnattended = bWasUnattended;
        FCommandLine::Set(*PreviousCommandLine);
    }
    bool Run(const TCHAR* CommandLine) {
        FCommandLine::Set(CommandLine);
        // Clearing the lines first means each assertion sees only this run's messages.
        Feedback.Lines.clear();
        // True means the normal run goes on; false means it should end.
        return FWindowsPlatformMisc::HandleGameExplorer();
    }
    std::string TaskFile(const std::string& Relative) const {
        return ReadFile(AppData.Path + "/Microsoft/Windows/GameExplorer/" + GuidText + "/" + Relative);
    }
    // The running test binary's path, which the logged Verify and Add calls are expected to carry
    // as the game definition.
    static std::string Executable() {
        TCHAR Path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, Path, MAX_PATH);
        return Narrow(Path);
    }

    FScopedTempFolder AppData;
    // Declared after AppData, so the folder exists when the variable is set and outlives its
    // restoration.
    FScopedEnvironment DataHome{"XDG_DATA_HOME", AppData.Path.c_str()};
    FCollectingFeedback Feedback;
    FGameExplorerLog Log;

private:
    FString PreviousCommandLine;
    bool bWasUnattended = false;
    FFeedbackContext* PreviousWarningDevice = nullptr;
};

// With no fake registered, the Game Explorer class cannot be created: a plain run goes on
// silently, while either switch ends the run with a reason.
TEST_F(GameExplorerTest, WithoutGameExplorerPlainRunGoesOnAndInstallingReportsWhy) {
    struct FCase {
        const TCHAR* CommandLine;
        bool bGoesOn;
        std::vector<std::string> Messages;
    };
    const FCase Cases[] = {
        {TEXT("map -windowed"), true, {}},
        {TEXT("-installge"), false, {AccessPermissions}},
        {TEXT("-uninstallge"), false, {"GameExplorer uninstallation failed because you are probably not running Vista."}},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Run(Case.CommandLine), Case.bGoesOn) << Narrow(Case.CommandLine);
        EXPECT_EQ(Feedback.Lines, Case.Messages) << Narrow(Case.CommandLine);
    }
}

TEST_F(GameExplorerTest, ParentalControlsRefusingTheExecutableEndThePlainRun) {
    TFakeClass Explorer(CLSID_GameExplorer, [this] { return static_cast<IGameExplorer*>(new FFakeGameExplorer(Log)); });
    Log.bHasAccess = false;
    EXPECT_FALSE(Run(TEXT("")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{Parental});
    // A refused access stops the run after VerifyAccess, without calling AddGame.
    EXPECT_EQ(Log.Calls, std::vector<std::string>{"Verify " + Executable()});

    EXPECT_FALSE(Run(TEXT("-installge")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{AccessPermissions});

    Log.bHasAccess = true;
    Log.Calls.clear();
    // With access granted, a plain run goes on without messages.
    EXPECT_TRUE(Run(TEXT("")));
    EXPECT_TRUE(Feedback.Lines.empty());
}

TEST_F(GameExplorerTest, InstallRegistersTheGameAndWritesItsTasks) {
    TFakeClass Explorer(CLSID_GameExplorer, [this] { return static_cast<IGameExplorer*>(new FFakeGameExplorer(Log)); });
    TFakeClass Link(CLSID_ShellLink, [] { return static_cast<IShellLinkW*>(new FFakeShellLink()); });
    TFakeClass Shortcut(CLSID_InternetShortcut,
                        [] { return static_cast<IUniformResourceLocatorW*>(new FFakeInternetShortcut()); });
    // Both switches: only the installation happens.
    EXPECT_FALSE(Run(TEXT("-installge -uninstallge")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{InstallSucceeded});
    const std::string Exe = Executable();
    const std::string BaseDir = Narrow(FPlatformProcess::BaseDir());
    // Verify comes first, then Add with the executable, the base directory, scope 2 and the
    // instance GUID.
    EXPECT_EQ(Log.Calls, (std::vector<std::string>{"Verify " + Exe, "Add " + Exe + " " + BaseDir + " 2 " + GuidText}));
    // Each play task's link file holds target, arguments and description; the support task holds
    // the URL.
    EXPECT_EQ(TaskFile("PlayTasks/0/Play.lnk"), Exe + "||Play");
    EXPECT_EQ(TaskFile("PlayTasks/1/Editor.lnk"), Exe + "|editor|Editor");
    EXPECT_EQ(TaskFile("SupportTasks/0/Tolva.url"), "https://www.tolva.example/");

    // "allusers" changes only the scope; the tasks stay the current user's.
    Log.Calls.clear();
    EXPECT_FALSE(Run(TEXT("-installge -allusers")));
    // ASSERT stops the test before Calls[1] could be read out of range.
    ASSERT_EQ(Log.Calls.size(), 2u);
    EXPECT_EQ(Log.Calls[1], "Add " + Exe + " " + BaseDir + " 3 " + GuidText);

    // Uninstalling removes the same instance.
    Log.Calls.clear();
    EXPECT_FALSE(Run(TEXT("-uninstallge")));
    EXPECT_EQ(Log.Calls.back(), "Remove " + GuidText);
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{"GameExplorer uninstallation was successful, quitting now."});
    // A failed RemoveGame turns the same run into the failure message.
    Log.RemoveResult = E_FAIL;
    EXPECT_FALSE(Run(TEXT("-uninstallge")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{"GameExplorer uninstallation was a failure, quitting now."});
}

TEST_F(GameExplorerTest, InstallFailuresReportFailureAndKeepWhatWasDone) {
    TFakeClass Explorer(CLSID_GameExplorer, [this] { return static_cast<IGameExplorer*>(new FFakeGameExplorer(Log)); });
    TFakeClass Shortcut(CLSID_InternetShortcut,
                        [] { return static_cast<IUniformResourceLocatorW*>(new FFakeInternetShortcut()); });
    // No shell link class: the support task is still written, the outcome is a failure.
    EXPECT_FALSE(Run(TEXT("-installge")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{InstallFailed});
    EXPECT_EQ(TaskFile("PlayTasks/0/Play.lnk"), "<missing>");
    // Without the shell link class the play link is missing, yet the support shortcut is still
    // written.
    EXPECT_EQ(TaskFile("SupportTasks/0/Tolva.url"), "https://www.tolva.example/");

    // A refused registration writes no tasks.
    FScopedTempFolder OtherAppData;
    // Overrides the fixture's XDG_DATA_HOME for the rest of the test; being declared last, it is
    // destroyed before OtherAppData.
    FScopedEnvironment OtherDataHome("XDG_DATA_HOME", OtherAppData.Path.c_str());
    Log.AddResult = E_FAIL;
    EXPECT_FALSE(Run(TEXT("-installge")));
    EXPECT_EQ(Feedback.Lines, std::vector<std::string>{InstallFailed});
    // A failed AddGame leaves even the support task unwritten.
    EXPECT_EQ(ReadFile(OtherAppData.Path + "/Microsoft/Windows/GameExplorer/" + GuidText + "/SupportTasks/0/Tolva.url"),
              "<missing>");
}

} // namespace GameExplorerTests

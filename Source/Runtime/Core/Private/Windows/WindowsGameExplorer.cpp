/*
 * Registers the game with the Windows Game Explorer or removes it, as command-line switches ask,
 * and checks parental-control access on every start. HandleGameExplorer starts COM, creates the
 * Game Explorer object and verifies access for the running executable. With the install switch it
 * adds the game under a fixed instance GUID and writes the play and support shortcuts through
 * WriteGameTasks. With the uninstall switch it removes that instance. Either switch ends in a
 * dialog and a false return. Otherwise the function returns whether access was granted and shows a
 * parental-controls message when it was not.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "Win32GameExplorer.h"
#include "Win32Process.h"
#include "Win32Shell.h"

namespace WindowsGameExplorer {

// The game's own instance in the Game Explorer: adding and removing use the same one, and its
// text names the folder of the game's tasks.
constexpr GUID GameInstanceGuid = {0x6C3B5F21, 0x8E4A, 0x4D17, {0xB2, 0x95, 0x3F, 0x0A, 0x7D, 0x61, 0xC4, 0x58}};
const TCHAR* const PublisherWebPage = TEXT("https://www.tolva.example/");

// Wraps the message as localised text under the WindowsPlatform namespace and the given key.
FText PlatformMessage(const TCHAR* Key, const TCHAR* Source) {
    return FText::CreateLocalizedLiteral(Source, TEXT("WindowsPlatform"), Key);
}

// Releases a COM pointer if it is set and nulls it, so a second call does nothing.
template <typename InterfaceType>
void ReleaseObject(InterfaceType*& Object) {
    if (Object) Object->Release();
    Object = nullptr;
}

// Saves the object through its file interface, remembering the file; failures go unreported.
void SaveObject(IUnknown* Object, const FString& FileName) {
    // Objects without a file interface fail the query, and then nothing is saved.
    void* PersistFile = nullptr;
    if (SUCCEEDED(Object->QueryInterface(IID_IPersistFile, &PersistFile)) && PersistFile) {
        static_cast<IPersistFile*>(PersistFile)->Save(*FileName, TRUE);
        static_cast<IPersistFile*>(PersistFile)->Release();
    }
}

// Writes the play tasks (the game and its editor) and the support task (the publisher's page)
// below the current user's Game Explorer folder of this game. True when the shell link object
// could be made.
bool WriteGameTasks(const TCHAR* ExecutablePath) {
    TCHAR LocalAppData[MAX_PATH] = {};
    // Without the folder the tasks would land below the working directory: write none.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                LocalAppData))) {
        return false;
    }
    // StringFromGUID2 writes the braced form, which needs 39 characters including the terminator.
    TCHAR GuidText[64] = {};
    StringFromGUID2(GameInstanceGuid, GuidText, 64);
    // The result is the local app data folder, then Microsoft\Windows\GameExplorer\, then the
    // braced GUID, with PlayTasks and SupportTasks below it.
    const FString TaskFolder = FString(LocalAppData) + TEXT("\\Microsoft\\Windows\\GameExplorer\\") + GuidText;
    const FString PlayTasks = TaskFolder + TEXT("\\PlayTasks");
    const FString SupportTasks = TaskFolder + TEXT("\\SupportTasks");
    IFileManager& FileManager = GetFileManager();
    FileManager.MakeDirectory(*PlayTasks, true);
    FileManager.MakeDirectory(*SupportTasks, true);

    // One link object is saved twice, with only the arguments and description changed between
    // saves, so the Editor task keeps the executable path set for Play.
    IShellLinkW* Link = nullptr;
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&Link));
    // Only the shell link decides the result; a failure to create the internet shortcut does not
    // make it false.
    const bool bLinkCreated = Link != nullptr;
    if (Link) {
        Link->SetPath(ExecutablePath);
        Link->SetArguments(TEXT(""));
        Link->SetDescription(TEXT("Play"));
        // Each task has its own numbered subfolder, 0 for Play and 1 for Editor, made before the
        // file is saved into it.
        FileManager.MakeDirectory(*(PlayTasks + TEXT("\\0")), true);
        SaveObject(Link, PlayTasks + TEXT("\\0\\Play.lnk"));
        Link->SetArguments(TEXT("editor"));
        Link->SetDescription(TEXT("Editor"));
        FileManager.MakeDirectory(*(PlayTasks + TEXT("\\1")), true);
        SaveObject(Link, PlayTasks + TEXT("\\1\\Editor.lnk"));
        ReleaseObject(Link);
    }

    IUniformResourceLocatorW* Shortcut = nullptr;
    CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorW,
                     reinterpret_cast<void**>(&Shortcut));
    // The support task is a URL shortcut saved in SupportTasks\0.
    if (Shortcut) {
        Shortcut->SetURL(PublisherWebPage, 0);
        FileManager.MakeDirectory(*(SupportTasks + TEXT("\\0")), true);
        SaveObject(Shortcut, SupportTasks + TEXT("\\0\\Tolva.url"));
        ReleaseObject(Shortcut);
    }
    return bLinkCreated;
}

} // namespace WindowsGameExplorer

using namespace WindowsGameExplorer;

bool FWindowsPlatformMisc::HandleGameExplorer() {
    TCHAR ExecutablePath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, ExecutablePath, MAX_PATH);

    // Without COM none of the objects below can be made, so the function returns false before
    // creating any.
    if (FAILED(::CoInitialize(nullptr))) return false;

    IGameExplorer* GameExplorer = nullptr;
    CoCreateInstance(CLSID_GameExplorer, nullptr, CLSCTX_INPROC_SERVER, IID_IGameExplorer,
                     reinterpret_cast<void**>(&GameExplorer));
    // Access counts as granted when the Game Explorer object cannot be created, so a start there
    // is not blocked by the check.
    BOOL bHasAccess = TRUE;
    BSTR ExecutableText = SysAllocString(ExecutablePath);
    if (GameExplorer) GameExplorer->VerifyAccess(ExecutableText, &bHasAccess);

    const TCHAR* CommandLine = FCommandLine::Get();
    const bool bInstall = FParseHelpers::HasParam(CommandLine, TEXT("installge"));
    // When both switches are given, install wins.
    const bool bUninstall = !bInstall && FParseHelpers::HasParam(CommandLine, TEXT("uninstallge"));
    if (bInstall || bUninstall) {
        FText Message;
        // Install needs both access and the object; lacking either one falls through to the
        // permission message below.
        if (bInstall && bHasAccess && GameExplorer) {
            BSTR InstallDirectory = SysAllocString(FPlatformProcess::BaseDir());
            const GAME_INSTALL_SCOPE Scope =
                FParseHelpers::HasParam(CommandLine, TEXT("allusers")) ? GIS_ALL_USERS : GIS_CURRENT_USER;
            // AddGame takes the GUID through a pointer, so it gets a copy of the constant.
            GUID InstanceGuid = GameInstanceGuid;
            // A registration whose tasks could not all be written stays registered.
            const bool bAdded = SUCCEEDED(GameExplorer->AddGame(ExecutableText, InstallDirectory, Scope, &InstanceGuid));
            // WriteGameTasks runs only after AddGame succeeds, and if it fails the message becomes
            // the failure text.
            Message = bAdded && WriteGameTasks(ExecutablePath)
                          ? PlatformMessage(TEXT("GameExplorerInstallationSuccessful"),
                                            TEXT("GameExplorer installation was successful, quitting now."))
                          : PlatformMessage(TEXT("GameExplorerInstallationFailed"),
                                            TEXT("GameExplorer installation was a failure, quitting now."));
            SysFreeString(InstallDirectory);
        } else if (bInstall) {
            Message = PlatformMessage(TEXT("GameExplorerInstallationFailedDoToAccessPermissions"),
                                      TEXT("GameExplorer installation failed because you don't have access (check "
                                           "parental control levels and that you are running XP). You should not "
                                           "need Admin access"));
        } else if (GameExplorer) {
            Message = SUCCEEDED(GameExplorer->RemoveGame(GameInstanceGuid))
                          ? PlatformMessage(TEXT("GameExplorerUninstallationSuccessful"),
                                            TEXT("GameExplorer uninstallation was successful, quitting now."))
                          : PlatformMessage(TEXT("GameExplorerUninstallationFailed"),
                                            TEXT("GameExplorer uninstallation was a failure, quitting now."));
        } else {
            Message = PlatformMessage(TEXT("GameExplorerUninstallationFailedDoToNotRunningVista"),
                                      TEXT("GameExplorer uninstallation failed because you are probably not running "
                                           "Vista."));
        }
        // The return after any install or uninstall attempt is false, whatever the outcome shown.
        ShowMessageDialog(EMessageDialogType::Ok, Message);
        SysFreeString(ExecutableText);
        ReleaseObject(GameExplorer);
        ::CoUninitialize();
        return false;
    }

    // Same cleanup order as the switch path: the string, then the object, then COM.
    SysFreeString(ExecutableText);
    ReleaseObject(GameExplorer);
    ::CoUninitialize();
    if (bHasAccess) return true;
    ShowMessageDialog(EMessageDialogType::Ok,
                      FText::CreateLocalizedLiteral(
                          TEXT("The current level of parental controls do not allow you to run this game."),
                          TEXT("VortanEd"), TEXT("Error_ParentalControls")));
    return false;
}

// Miscellaneous services of the Windows platform: values the engine keeps in the registry
// between runs, the clipboard, environment variables, GUIDs, the network address, the
// processor's identification and core counts, exit requests, system error texts and the
// platform's start-up. All functions are static; they keep no state except the caches named
// on them. Any thread may call them unless a comment says otherwise.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformMisc.h"

struct FGuid;
struct FLinearColor;
struct FVector2D;
struct HKEY__;
namespace EMessageDialogType {
enum Type : int32;
}
namespace EMessageDialogResult {
enum Type : int32;
}

// The processor's identification, read once during static initialisation.
struct FProcessorInfo {
    // Whether the identification instruction answered (always on 64-bit processors).
    bool bHasCPUID = false;
    // The 12-character vendor text (for example "GenuineIntel" or "AuthenticAMD").
    FString Vendor;
    // The brand text as the processor reports it (leading blanks kept); empty when it has none.
    FString Brand;
    // Family, model and stepping (EAX of leaf 1).
    uint32 CPUInfo = 0;
    // Bytes per cache line; 1 until known.
    int32 CacheLineSize = 1;
};

struct FWindowsPlatformMisc : public FGenericPlatformMisc {
    // ---- Stored values (HKEY_CURRENT_USER\Software\<StoreId>\<Section>, value <Key>) ----
    // Writes Value as text, creating the key and its parents. False on failure, after writing
    // "FWindowsPlatformMisc::SetStoredValue: ERROR: Could not store value for '<Key>'. Error
    // Code <n>: <system text>" to the warning device. "/" in StoreId and Section become levels.
    static bool SetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName,
                               const FString& Value);
    // False, with OutValue unchanged, when there is no such value.
    static bool GetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName,
                               FString& OutValue);
    // The text of ValueName of SubKey below Key (a root such as HKEY_CURRENT_USER), looked for
    // in the 32-bit registry view first, then in the 64-bit one; the data is read as 16-bit
    // characters up to the first zero, whatever its registry type. False, with OutData
    // unchanged, when neither view has a non-empty value.
    static bool QueryRegKey(HKEY__* Key, const TCHAR* SubKey, const TCHAR* ValueName, FString& OutData);

    // ---- Clipboard (tied to the calling thread's active window) ----
    // Puts Text on the clipboard as Unicode text; nothing happens when another thread holds the
    // clipboard. A clipboard that refuses the data is a fatal error.
    static void ClipboardCopy(const TCHAR* Text);
    // The clipboard's Unicode text, else its 8-bit text widened (bytes of 128 and more become
    // "?"), else the empty text; also empty when the clipboard cannot be opened.
    static void ClipboardPaste(FString& Dest);

    // ---- Environment, identifiers, errors ----
    // Copies the variable's value into Result (ResultLength characters, terminator included)
    // and returns the system's count: the value's length, or the room it needs (terminator
    // included) when it does not fit, or 0 when the variable does not exist. Result is the empty
    // text whenever it does not hold the whole value.
    static uint32 GetEnvironmentVariable(const TCHAR* VariableName, TCHAR* Result, int32 ResultLength);
    // A new GUID from the system's generator.
    static void CreateGuid(FGuid& Result);
    // The hardware address of the first network adapter that has one (its bytes, in order);
    // empty when the system lists none.
    static TArray<uint8> GetMacAddress();
    // The calling thread's last system error code.
    static uint32 GetLastError();
    // Writes the system's text for Error (0: the calling thread's last error) into Buffer
    // (BufferLength characters), cut at its first line break; the empty text when the system
    // has none. Returns Buffer.
    static const TCHAR* FormatSystemError(TCHAR* Buffer, int32 BufferLength, int32 Error);
    // "\": the separator of this platform's file names (FPaths::MakePlatformFilename).
    static const TCHAR* PathSeparator() { return TEXT("\\"); }

    // ---- Component object model (per thread) ----
    // True when the calling thread's apartment was initialised now or already was.
    static bool CoInitialize();
    static void CoUninitialize();

    // ---- Dialogs (blocking; the thread that asks) ----
    // A system-modal box without owner: Ok (and unknown types) an OK box answering Cancel,
    // YesNo, OkCancel, YesNoCancel and CancelRetryContinue the standard boxes with their
    // answers, YesNoYesAllNoAll and YesNoYesAllNoAllCancel the custom dialog with the buttons
    // Yes, No, Yes to All, No to All (and Cancel), also answered by the keys Y, N (and Escape).
    // Only one custom dialog may be open at a time.
    static EMessageDialogResult::Type ShowMessageBox(EMessageDialogType::Type Type, const TCHAR* Text,
                                                     const TCHAR* Caption);

    // ---- Display (Windows/WindowsDisplayMetrics.cpp) ----
    // The colour of the screen pixel, each channel / 255, alpha 1; raised to InGamma when it is
    // above 1. Game thread.
    static FLinearColor GetScreenPixelColor(const FVector2D& InScreenPos, float InGamma = 1.0f);
    // The description of the first display adapter attached to the desktop (or primary), else
    // "GenericGPUBrand"; found on the first call and cached (no lock).
    static FString GetPrimaryGPUBrand();

    // ---- Exit ----
    // Without Force: posts the quit message to the calling thread's queue, sets bRequestingExit
    // and returns. With Force: makes the calling thread the log's owner, tears the log down and
    // ends the process at once with exit code 3 while a critical error is in progress, else 0;
    // it does not return.
    static void RequestExit(bool Force);
    // With "firstinstall" on the command line: flushes the log and writes the configuration
    // cache, and answers false (the run ends). Otherwise the Game Explorer set-up's answer.
    static bool HandleFirstInstall();

    // ---- Processor ----
    static const FProcessorInfo& GetProcessorInfo();
    static FString GetCPUVendor() { return GetProcessorInfo().Vendor; }
    static FString GetCPUBrand() { return GetProcessorInfo().Brand; }
    static int32 GetCacheLineSize() { return GetProcessorInfo().CacheLineSize; }
    // Physical cores, or the logical processors with the switch "usehyperthreading". Computed on
    // the first call after the command line is set, then cached (a call before that computes
    // without the switch and caches nothing). At least 1.
    static int32 NumberOfCores();
    // Logical processors the system reports; read once.
    static int32 NumberOfCoresIncludingHyperthreads();

    // ---- Operating system ----
    // The Windows label ("Windows 7", "Windows Server 2008 R2", ...; "Windows (unknown
    // version)" when not recognised) and the service-pack text (empty when none). Result bits:
    // 1 version not recognised, 2 "GetProductInfo" missing (6.x only), 4 the version query failed.
    static uint32 GetOSVersionLabels(FString& OutOSVersionLabel, FString& OutOSSubVersionLabel);
    // The same texts, worked out on the first call and kept (game thread; not locked).
    static void GetCachedOSVersionLabels(FString& OutOSVersionLabel, FString& OutOSSubVersionLabel);
    // Whether the system's major version is at least MajorVersion (MinorVersion is not tested).
    static bool VerifyWindowsMajorVersion(uint32 MajorVersion, uint32 MinorVersion);
    // 0 unsupported (before Windows 8), 1 laptop mode, 2 tablet mode; asked afresh each call.
    static int32 QueryConvertibleVovirMode();
    // The start-up modules of the platform, loaded through the module manager (missing ones are
    // skipped): "D3D11RHI" from Windows 6 on, then "OpenGLDrv"; later "XAudio2" and
    // "HeadMountedDisplay".
    static void LoadPreInitModules();
    static void LoadStartupModules();
    // The chunk installer: the "HTTPChunkInstaller" module's when that module exists (looked for
    // once), otherwise a generic installer. Chosen on the first call and kept; game thread.
    static class IPlatformChunkInstall* GetPlatformChunkInstall();
    // The installation's "MachineGuid" (local machine, "Software\Microsoft\Cryptography"); empty
    // when absent.
    static FString GetMachineGuid();

    // ---- Engine, root and game directories (see FPaths; texts valid for the process) ----
    // The engine directory, relative to the executable's directory ("../../../Engine/" as a
    // rule). The first call makes the executable's directory the working directory.
    static const TCHAR* EngineDir();
    // The absolute folder that holds the engine directory's "Engine" folder, ending in "/".
    static const TCHAR* RootDir();
    // The game (project) directory, ending in "/"; worked out again when the configuration's
    // ready state has changed since the previous call.
    static const TCHAR* GameDir();

    // ---- Start-up (engine pre-initialisation, main thread) ----
    // Turns the run time's fused-multiply-add paths off, asks for 1 ms timer resolution for the
    // whole run and reads the memory constants.
    static void PlatformInit();
    // With "AutomatedPerfTesting=<non-zero>", an unattended run (the switch "UNATTENDED", or
    // automation tests running) and the switch "KillAllPopUpBlockingWindows": asks the URL
    // launcher to run "KillAllPopUpBlockingWindows.bat", which it refuses (see LaunchURL).
    static void KillPopUpBlockingWindows();
    // Asks the Game Explorer whether the parental controls let this executable run; with the
    // switch "installge" registers the game there and writes its play and support tasks
    // ("allusers": for all users), with "uninstallge" removes the registration. Installing and
    // uninstalling show their outcome in a message dialog and answer false; otherwise false
    // (after a message) only when access is refused, or when the thread's component start-up
    // fails. True: the run may go on. Where there is no Game Explorer a plain run goes on.
    static bool HandleGameExplorer();
};

// The engine object's start-up and its release at shutdown: switches, the order in which Init
// brings up what the engine owns, and the audio devices.
#include "Engine/Engine.h"
#include "Engine/UserInterfaceSettings.h"

#include "Audio/AudioDevice.h"
#include "Audio/AudioDeviceRegistry.h"
#include "Engine/HardwareSurvey.h"
#include "Engine/ScalabilitySink.h"
#include "Engine/Screenshots.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CString.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ThumbnailImage.h"
#include "Modules/ModuleManager.h"

#include <atomic>

// The process-wide near clipping plane (the "r.SetNearClipPlane" command also sets it).
extern float GNearClippingPlane;

// Wakes every 50 seconds to keep the system from starting its screen saver. Controlled only by
// suspend, resume and kill from the game thread; bRunning is its one shared state.
class FScreenSaverInhibitorRunnable : public FRunnable {
public:
    uint32 Run() override {
        while (bRunning) {
            // Short sleeps, so that a kill does not wait out the whole period.
            for (int32 Second = 0; Second < 50 && bRunning; ++Second) FPlatformProcess::Sleep(1.0f);
            if (bRunning) SendScreenSaverPreventionInput();
        }
        return 0;
    }
    void Stop() override { bRunning = false; }

private:
    // The platform layer offers no screen-saver prevention input yet (a relative mouse move of zero
    // distance): once it does, the nudge is sent here.
    static void SendScreenSaverPreventionInput() {}

    std::atomic<bool> bRunning{true};
};

void UEngine::ParseCommandline() {
    const TCHAR* CmdLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CmdLine, u"nosound") || GIsRunningCommandlet) bSoundAllowed = false;
    if (FParseHelpers::HasParam(CmdLine, u"noailogging")) bDisableAILogging = true;
    if (FParseHelpers::HasParam(CmdLine, u"enableailogging")) bDisableAILogging = false;
}

void UEngine::Init(IEngineLoop* InEngineLoop) {
    EngineLoop = InEngineLoop;
    ResetFrameTimeAverage();
    // The engine object lives for the whole run; nothing else references it.
    AddToRoot();
    if (GIsClient) EnableScreenSaver(false);
    // Thumbnails of saved packages are stored as PNG.
    static FPngImageCompressor ThumbnailCompressor;
    FThumbnailImage::ThumbnailCompressor = &ThumbnailCompressor;
    LoadConfig();
    // A commandlet may be the very job that writes the default objects, so it does without them.
    if (!GIsRunningCommandlet) ResolveDefaultObjects();
    // The UI settings' cursors and scale rule stay loaded for the run.
    UUserInterfaceSettings::StaticClass()->GetDefaultObject<UUserInterfaceSettings>()->LoadResources();
    if (GConfig) {
        bool bScreenMessages = true;
        GConfig->GetBool(u"/Script/Engine.Engine", u"bEnableOnScreenDebugMessages", bScreenMessages, GEngineIni);
        bEnableOnScreenDebugMessages = bEnableOnScreenDebugMessagesDisplay = bScreenMessages;
    }
    GNearClippingPlane = NearClipPlane;
    StartAudioDevices();
    // A crash video belongs to the run that crashed; a new run must not send an old one.
    const FString CrashVideo = FPaths::GameLogDir() + u"CrashVideo.avi";
    GetFileManager().Delete(*CrashVideo);
    // The engine is the first to hear of every failure; its handlers make the contexts safe.
    OnTravelFailure.AddUObject(this, &UEngine::ReactToTravelFailure);
    OnNetworkFailure.AddUObject(this, &UEngine::ReactToNetworkFailure);
    InitializeEngineStats();
}

void UEngine::EnableScreenSaver(bool bEnable) {
    TCHAR Disallow[33] = {};
    FPlatformMisc::GetEnvironmentVariable(u"VT-DisallowScreenSaverInhibitor", Disallow, 33);
    if (FCString::ToBool(Disallow) || !SupportsMultithreading()) return;
    if (!ScreenSaverInhibitor) {
        ScreenSaverInhibitorRunnable = new FScreenSaverInhibitorRunnable();
        ScreenSaverInhibitor = FRunnableThread::Create(ScreenSaverInhibitorRunnable, u"ScreenSaverInhibitor", 16 * 1024);
        if (!ScreenSaverInhibitor) {
            delete ScreenSaverInhibitorRunnable;
            ScreenSaverInhibitorRunnable = nullptr;
            return;
        }
        ScreenSaverInhibitor->Suspend(true);
        ScreenSaverInhibitorSemaphore = 0;
    }
    if (bEnable) {
        if (ScreenSaverInhibitorSemaphore < 1) return;
        if (--ScreenSaverInhibitorSemaphore == 0) ScreenSaverInhibitor->Suspend(true);
    } else if (ScreenSaverInhibitorSemaphore++ == 0) {
        ScreenSaverInhibitor->Suspend(false);
    }
}

bool UEngine::StartAudioDevices() {
    if (!AudioDeviceManager && bSoundAllowed) {
        FString ModuleName;
        if (GConfig) GConfig->GetString(u"Audio", u"AudioDeviceModuleName", ModuleName, GEngineIni);
        if (ModuleName.IsEmpty()) return false;
        IModuleInterface* const Module = FModuleManager::LoadModuleAndGet<IModuleInterface>(FName(*ModuleName));
        // An audio back end is a module that also makes devices; any other module is no back end.
        AudioDeviceModule = dynamic_cast<IAudioDeviceModule*>(Module);
        if (!AudioDeviceModule) return false;
        AudioDeviceManager = new FAudioDeviceRegistry(AudioDeviceModule);
        uint32 Handle = FAudioDeviceRegistry::NoDevice;
        FAudioDevice* const Device = AudioDeviceManager->AcquireDevice(Handle, false);
        if (!Device) {
            StopAudioDevices();
        } else if (Device->StartDevice()) {
            MainAudioDeviceHandle = Handle;
            AudioDeviceManager->MakeActive(Handle);
        } else {
            AudioDeviceManager->ReleaseDevice(Handle);
            StopAudioDevices();
        }
    }
    return AudioDeviceManager != nullptr;
}

void UEngine::StopAudioDevices() {
    if (!AudioDeviceManager) return;
    AudioDeviceManager->ReleaseAll();
    delete AudioDeviceManager;
    AudioDeviceManager = nullptr;
    AudioDeviceModule = nullptr;
    MainAudioDeviceHandle = FAudioDeviceRegistry::NoDevice;
}

void UEngine::ReleaseEngineServices() {
    UnregisterScalabilitySink();
    FEngineAnalytics::Shutdown();
    if (ScreenSaverInhibitor) {
        ScreenSaverInhibitor->Suspend(false);
        ScreenSaverInhibitor->Kill(true);
        delete ScreenSaverInhibitor;
        ScreenSaverInhibitor = nullptr;
        delete ScreenSaverInhibitorRunnable;
        ScreenSaverInhibitorRunnable = nullptr;
        ScreenSaverInhibitorSemaphore = 0;
    }
    StopAudioDevices();
}

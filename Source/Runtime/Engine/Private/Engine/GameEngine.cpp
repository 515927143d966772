#include "Engine/GameEngine.h"

#include "ContentStreaming.h"

#include "Actors/GameMode.h"
#include "Audio/AudioChunkStreamer.h"
#include "Audio/AudioDevice.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "Misc/CString.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "RenderTimer.h"
#include "RenderingThread.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/BoolProperty.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "World/World.h"

bool GPauseRenderingRealtimeClock = false;
bool GDisallowNetworkTravel = false;
TMulticastDelegate<void()> UGameEngine::OnExitCommand;

IMPLEMENT_OBJECT_CLASS(UGameEngine, u"/Script/Engine", CLF_Config) {
    Builder.Property(u"MaxDeltaTime", &UGameEngine::MaxDeltaTime, CPF_Config);
    Builder.Property(u"GameInstance", &UGameEngine::GameInstance);
}

namespace GameEngineDetail {

// The configured game instance class; a path that names no game instance class gives the base.
UClass* GameInstanceClass() {
    const FString Path = GetGameMapsSetting(u"GameInstanceClass");
    UClass* const Class = Path.IsEmpty() ? nullptr : StaticLoadClassOfBase(UGameInstance::StaticClass(), nullptr, *Path);
    return Class ? Class : UGameInstance::StaticClass();
}

// Travel first (it may replace the context's world), then the world's own tick unless the engine
// idles.
void TickWorldTravelAndWorld(FWorldContext& Context, float DeltaSeconds, bool bIdleMode) {
    GEngine->TickWorldTravel(Context, DeltaSeconds);
    if (!bIdleMode && Context.World()) Context.World()->Tick(LEVELTICK_All, DeltaSeconds);
}

void CommitPendingMapChangeIfReady(FWorldContext& Context) { GEngine->CommitMapChangeIfRequested(Context); }

} // namespace GameEngineDetail

void UGameEngine::Init(IEngineLoop* InEngineLoop) {
    UEngine::Init(InEngineLoop);

    GameInstance = NewObject<UGameInstance>(this, GameEngineDetail::GameInstanceClass());
    GameInstance->InitForGameEngine();
    FWorldContext& Context = *GameInstance->GetWorldContext();

    UGameViewportClient* ViewportClient = nullptr;
    if (GIsClient) {
        UClass* ClientClass = GameViewportClientClass;
        if (!ClientClass || !ClientClass->IsChildOf(UGameViewportClient::StaticClass())) ClientClass = UGameViewportClient::StaticClass();
        ViewportClient = NewObject<UGameViewportClient>(this, ClientClass);
        ViewportClient->Init(Context, GameInstance, true);
        GameViewport = ViewportClient;
        Context.GameViewport = ViewportClient;
    }
    bCheckForMovieCapture = true;

    if (ViewportClient) {
        if (!GameViewportWindow.IsValid()) GameViewportWindow = CreateGameWindow();
        CreateGameViewport(ViewportClient);
        ShowGameViewportInWindow();
        FString Error;
        if (!ViewportClient->SetupInitialLocalPlayer(Error)) LowLevelFatalError(__FILE__, __LINE__, u"%s", *Error);
    }
    GameInstance->Start();
    bEngineInitialized = true;
}

void UGameEngine::Tick(float DeltaSeconds, bool bIdleMode) {
    if (DeltaSeconds < 0.0f) {
        LowLevelFatalError(__FILE__, __LINE__, u"Negative delta time! The platform clock went backwards (%f).", DeltaSeconds);
    }
    if (!GIsRunningCommandlet) DiscardClosedGameViewports();
    if (GIsClient && !GameViewport) {
        FPlatformMisc::RequestExit(false);
        return;
    }
    ProcessAsyncLoading(true, bAsyncLoadingUseFullTimeLimit, AsyncLoadingTimeLimit * 0.001f);

    // The current world is switched to each context's world while it ticks, and back after.
    const FWorldContext* const ActiveContext = GWorld ? FindWorldContext(GWorld) : nullptr;
    const FName ActiveContextName = ActiveContext ? ActiveContext->ContextName : FName();
    // A context added during the frame ticks in the same frame, so the count is read every time.
    for (int32 Index = 0; Index < GetWorldContexts().Num(); ++Index) {
        FWorldContext& Context = *GetWorldContexts()[Index];
        if (!Context.World()) continue;
        GWorld = Context.World();
        GameEngineDetail::TickWorldTravelAndWorld(Context, DeltaSeconds, bIdleMode);
        // Travel may have replaced the context's world (the old one is gone) or left it without one.
        UWorld* const World = Context.World();
        if (!World) continue;
        if (!bIdleMode && GameViewport) GameViewport->Tick(DeltaSeconds);
        RefreshTransitionType(World);
        if (!bIdleMode && !GIsRunningCommandlet) DrawViewports(true);
        // A client asked to wait for its streaming: complete it now (the flush clears the request).
        if (World->bBlockOnAsyncLoadRequested) World->FlushLevelStreaming(UWorld::FullFlush);
        if (World->IsServer()) World->UpdateLevelStreaming();
        GameEngineDetail::CommitPendingMapChangeIfReady(Context);
    }
    if (!ActiveContextName.IsNone()) GWorld = GetWorldContextFromHandle(ActiveContextName).World();
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().TickStreaming(DeltaSeconds);

    // The frame's sound: streamed chunks first, then the main device ranks and plays what the
    // worlds asked for (only UI sounds go on while the game is paused).
    FAudioChunkStreamer::Get().UpdateStreaming();
    if (FAudioDevice* AudioDevice = GetAudioDeviceForWorld(nullptr)) {
        AudioDevice->TickDevice(!GWorld || !GWorld->IsPaused());
    }

    // Copied into the command: the rendering thread must not read the game thread's flag.
    const bool bPauseClock = GPauseRenderingRealtimeClock;
    EnqueueRenderCommand([DeltaSeconds, bPauseClock] {
        if (!bPauseClock) GRenderingRealtimeClock.Tick(DeltaSeconds);
    });
}

void UGameEngine::RefreshTransitionType(UWorld* World) {
    if (TransitionType == TT_Connecting) {
        const FWorldContext& Context = GetWorldContextFromWorld(World);
        bool bStillConnecting = false;
        if (Context.OwningGameInstance) {
            for (const ULocalPlayer* Player : Context.OwningGameInstance->GetLocalPlayers()) {
                bStillConnecting = bStillConnecting || !Player->PlayerController;
            }
        }
        if (!bStillConnecting) TransitionType = TT_None;
    } else if (TransitionType == TT_None || TransitionType == TT_Paused) {
        // A world is paused while its world settings name a pauser; world settings come with
        // the world lifecycle, so no world is paused yet.
        TransitionType = TT_None;
    }
}

void UGameEngine::DrawViewports(bool) {
    if (!GameViewport) return;
    // The scene viewport draws the frame once the game window has one.
    GameViewport->LayoutPlayers();
}

UWorld* UGameEngine::GetGameWorld() const {
    for (const FWorldContext* Context : GetWorldContexts()) {
        if (Context->WorldType == EWorldType::Game && Context->World()) return Context->World();
    }
    return nullptr;
}

void UGameEngine::ShutdownWorlds() {
    UEngine::ShutdownWorlds();
    // Ending play on the actors, shutting the network drivers down, flushing level streaming
    // and cleaning each world up come with the world lifecycle and the network drivers.
    for (FWorldContext* Context : GetWorldContexts()) {
        UWorld* const World = Context->World();
        if (World && World->OwningGameInstance) World->OwningGameInstance->Shutdown();
    }
}

bool UGameEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"REATTACHCOMPONENTS") || FParseHelpers::MatchCommand(Cursor, u"REREGISTERCOMPONENTS")) {
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"EXIT") || FParseHelpers::MatchCommand(Cursor, u"QUIT")) {
        // A word such as "background" may follow; it changes nothing.
        FParseHelpers::Token(Cursor, false);
        Ar.Log(u"Closing by request");
        OnExitCommand.Broadcast();
        FPlatformMisc::RequestExit(false);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"GETMAXTICKRATE")) {
        Ar.LogFormat(u"%f", GetMaxTickRate(0.0f, false));
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"CANCEL")) {
        // Shutting the pending connection's network driver down comes with the network drivers.
        GetWorldContextFromWorld(InWorld).PendingNetGame = nullptr;
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"TOGGLECVAR")) {
        ToggleConsoleVariable(InWorld, Cursor, Ar);
        return true;
    }
    if (InWorld) {
        if (InWorld->Exec(InWorld, Cmd, Ar)) return true;
        if (InWorld->AuthorityGameMode && InWorld->AuthorityGameMode->ExecuteConsoleCommand(Cmd, Ar, nullptr)) return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"SET") || FParseHelpers::MatchCommand(Cursor, u"SETNOPEC")) {
        // Changed variables could give one side of a network game an edge: refused there, and
        // elsewhere the run may not host one afterwards.
        const FWorldContext* const Context = InWorld ? FindWorldContext(InWorld) : nullptr;
        if ((Context && Context->PendingNetGame) || GetNetMode(InWorld) != NM_Standalone) return true;
        GDisallowNetworkTravel = true;
    } else {
        Cursor = Cmd;
    }
    return UEngine::Exec(InWorld, Cursor, Ar);
}

void UGameEngine::ToggleConsoleVariable(UWorld* InWorld, const TCHAR* Args, FOutputDevice& Ar) {
    const FString Name = FParseHelpers::Token(Args, false);
    IConsoleVariable* const Variable = Name.IsEmpty() ? nullptr : FConsoleManager::Get().FindConsoleVariable(*Name);
    if (!Variable) {
        Ar.LogFormat(u"TOGGLECVAR: cvar '%s' was not found", *Name);
        return;
    }
    const FString Value1 = FParseHelpers::Token(Args, false);
    const FString Value2 = FParseHelpers::Token(Args, false);
    if (Value1.IsEmpty() || Value2.IsEmpty()) {
        Ar.Log(u"Usage: TOGGLECVAR CVarName Value1 Value2");
        return;
    }
    const FString& NewValue = Variable->GetString().Equals(Value1, ESearchCase::IgnoreCase) ? Value2 : Value1;
    Exec(InWorld, *FString::Printf(u"%s %s", *Name, *NewValue), FLogRedirector::Get());
}

/*
 * Connects a game instance's players to an on-screen viewport and to the console. Init stores the
 * world context and game instance and creates the console, which also receives log output. Console
 * lines go through Exec, which passes each command along a chain ending at the engine. The player
 * list is read from the game instance, and LayoutPlayers assigns each player a fraction of the
 * screen from a table filled in the constructor. The list of shown stat names is shared by every
 * viewport client.
 */
#include "Engine/GameViewportClient.h"
#include "Engine/VovirSceneViewport.h"

#include "Engine/Console.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "Engine/WorldContext.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"
#include "UObject/NativeClass.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UScriptViewportClient, u"/Script/Engine", 0) {}
IMPLEMENT_OBJECT_CLASS(UGameViewportClient, u"/Script/Engine", 0) {
    Builder.Property(u"ViewportConsole", &UGameViewportClient::ViewportConsole);
}

namespace {
constexpr const TCHAR* MapsSettingsSection = u"/Script/EngineSettings.GameMapsSettings";

// A static empty list, so the returned reference stays valid after the call.
const TArray<ULocalPlayer*>& NoPlayers() {
    static const TArray<ULocalPlayer*> Empty;
    return Empty;
}
} // namespace

UGameViewportClient::UGameViewportClient(const FObjectInitializer& Initializer) : UScriptViewportClient(Initializer) {
    // Each layout lists one rectangle per player, in player order. The values are fractions of the
    // viewport.
    auto Layout = [this](ESplitscreenLayout Which, std::initializer_list<FPlayerScreenRect> Rects) {
        for (const FPlayerScreenRect& Rect : Rects) SplitscreenLayouts[int32(Which)].Add(Rect);
    };
    Layout(ESplitscreenLayout::None, {{1.0f, 1.0f, 0.0f, 0.0f}});
    Layout(ESplitscreenLayout::TwoPlayerHorizontal, {{1.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}});
    Layout(ESplitscreenLayout::TwoPlayerVertical, {{0.5f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.5f, 0.0f}});
    Layout(ESplitscreenLayout::ThreePlayerFavorTop, {{1.0f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}});
    Layout(ESplitscreenLayout::ThreePlayerFavorBottom,
           {{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}});
    Layout(ESplitscreenLayout::FourPlayer,
           {{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}});
}

// The third argument is unused.
void UGameViewportClient::Init(FWorldContext& InWorldContext, UGameInstance* InOwningGameInstance, bool) {
    WorldContext = &InWorldContext;
    GameInstance = InOwningGameInstance;
    CreateConsole();
}

void UGameViewportClient::CreateConsole() {
    UObject* const Outer = GetOuter();
    const UClass* const ConsoleClass = Outer && Outer->IsA<UEngine>() ? static_cast<UEngine*>(Outer)->ConsoleClass : nullptr;
    // Creates at most one console, and only from a class that derives from UConsole.
    if (ViewportConsole || !ConsoleClass || !ConsoleClass->IsChildOf(UConsole::StaticClass())) return;
    ViewportConsole = NewObject<UConsole>(this, const_cast<UClass*>(ConsoleClass));
    // Registered as a log device, so log lines reach the console as well.
    FLogRedirector::Get().AddDevice(ViewportConsole);
}

FString UGameViewportClient::ConsoleCommand(const FString& Command) {
    // Longer lines are cut, not refused.
    const FString Line = Command.Left(1000);
    // The echo device gathers whatever the command prints, and that text is returned.
    FConsoleCommandEcho Output(ViewportConsole);
    Exec(GetWorld(), *Line, Output);
    return Output.Collected;
}

bool UGameViewportClient::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    // Handlers are tried in order: viewport commands, functions of this object, the game instance
    // (which takes OPEN), then the engine. The first one that handles the command stops the chain.
    if (ExecViewportCommand(InWorld, Cmd, Ar)) return true;
    if (CallFunctionByNameWithArguments(Cmd, Ar, this, false)) return true;
    if (GameInstance && GameInstance->Exec(InWorld, Cmd, Ar)) return true;
    UObject* const Outer = GetOuter();
    return Outer && Outer->IsA<UEngine>() && static_cast<UEngine*>(Outer)->Exec(InWorld, Cmd, Ar);
}

ULocalPlayer* UGameViewportClient::SetupInitialLocalPlayer(FString& OutError) {
    // Starting with one player means no split.
    ActiveSplitscreenLayout = ESplitscreenLayout::None;
    return GameInstance ? GameInstance->CreateInitialPlayer(OutError) : nullptr;
}

ULocalPlayer* UGameViewportClient::CreatePlayer(int32 ControllerId, FString& OutError, bool bSpawnActor) {
    return GameInstance ? GameInstance->CreateLocalPlayer(ControllerId, OutError, bSpawnActor) : nullptr;
}

bool UGameViewportClient::RemovePlayer(ULocalPlayer* Player) { return GameInstance && GameInstance->RemoveLocalPlayer(Player); }

UWorld* UGameViewportClient::GetWorld() const { return WorldContext ? WorldContext->World() : nullptr; }

const TArray<ULocalPlayer*>& UGameViewportClient::GetLocalPlayers() const {
    return GameInstance ? GameInstance->GetLocalPlayers() : NoPlayers();
}

void UGameViewportClient::SetViewport(FViewport* InViewport) {
    FViewport* const Previous = Viewport;
    Viewport = InViewport;
    bHasViewport = InViewport != nullptr;
    // Players are laid out only when a viewport first appears, not when one viewport replaces
    // another.
    if (!Previous && InViewport) LayoutPlayers();
}

void UGameViewportClient::SetViewportFrame(FVovirSceneViewport* InFrame) {
    ViewportFrame = InFrame;
    SetViewport(InFrame);
}

void UGameViewportClient::CloseRequested(FViewport*) {
    Viewport = nullptr;
    ViewportFrame = nullptr;
    // HasViewport then reports false, which lets the game instance's DiscardClosedViewportPlayers
    // remove this client's players.
    bHasViewport = false;
}

void UGameViewportClient::UpdateActiveSplitscreenType() {
    const int32 NumPlayers = GetLocalPlayers().Num();
    bool bUseSplitscreen = true;
    // Defaults used when there is no config or a key is missing.
    FString TwoPlayers(u"Horizontal");
    FString ThreePlayers(u"FavorTop");
    if (GConfig) {
        GConfig->GetBool(MapsSettingsSection, u"bUseSplitscreen", bUseSplitscreen, GEngineIni);
        GConfig->GetString(MapsSettingsSection, u"TwoPlayerSplitscreenLayout", TwoPlayers, GEngineIni);
        GConfig->GetString(MapsSettingsSection, u"ThreePlayerSplitscreenLayout", ThreePlayers, GEngineIni);
    }
    // One player, unknown layout names or splitscreen turned off all give no split. Four or more
    // players give the four-way layout.
    ESplitscreenLayout Layout = ESplitscreenLayout::None;
    if (bUseSplitscreen) {
        if (NumPlayers == 2) {
            if (TwoPlayers == u"Horizontal") Layout = ESplitscreenLayout::TwoPlayerHorizontal;
            else if (TwoPlayers == u"Vertical") Layout = ESplitscreenLayout::TwoPlayerVertical;
        } else if (NumPlayers == 3) {
            if (ThreePlayers == u"FavorTop") Layout = ESplitscreenLayout::ThreePlayerFavorTop;
            else if (ThreePlayers == u"FavorBottom") Layout = ESplitscreenLayout::ThreePlayerFavorBottom;
        } else if (NumPlayers > 3) {
            Layout = ESplitscreenLayout::FourPlayer;
        }
    }
    ActiveSplitscreenLayout = Layout;
}

void UGameViewportClient::LayoutPlayers() {
    UpdateActiveSplitscreenType();
    // Recomputed first, so the rectangles match the current number of players.
    const TArray<FPlayerScreenRect>& Rects = SplitscreenLayouts[int32(ActiveSplitscreenLayout)];
    const TArray<ULocalPlayer*>& Players = GetLocalPlayers();
    for (int32 Index = 0; Index < Players.Num(); ++Index) {
        const bool bHasRoom = Index < Rects.Num();
        // Players beyond the layout's rectangles get a default rectangle. For example, the fifth
        // player under the four-way layout.
        const FPlayerScreenRect Rect = bHasRoom ? Rects[Index] : FPlayerScreenRect();
        Players[Index]->ScreenSizeFraction = FVector2D(Rect.SizeX, Rect.SizeY);
        Players[Index]->ScreenOriginFraction = FVector2D(Rect.OriginX, Rect.OriginY);
    }
}

TArray<FString>& UGameViewportClient::ActiveStatNames() {
    // One list for the whole process, shared by every viewport client.
    static TArray<FString> Names;
    return Names;
}

bool UGameViewportClient::HasStatName(const FString& Name) {
    for (const FString& Entry : ActiveStatNames()) {
        if (Entry.Equals(Name, ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

int32 UGameViewportClient::ChangeStatName(const FString& Name, bool bEnable, bool bAll) {
    TArray<FString>& Names = ActiveStatNames();
    if (bEnable) {
        // Added only once, with case ignored.
        if (!HasStatName(Name)) Names.Add(Name);
    } else if (bAll) {
        Names.Empty();
    } else {
        // Walks backwards so each removal leaves the unvisited entries in place. Every
        // case-insensitive match goes.
        for (int32 Index = Names.Num() - 1; Index >= 0; --Index) {
            if (Names[Index].Equals(Name, ESearchCase::IgnoreCase)) Names.RemoveAt(Index);
        }
    }
    return Names.Num();
}

void UGameViewportClient::GetSubtitleRegion(FVector2D&, FVector2D& OutMax) const {
    // One player may use subtitles down to 0.9 of the height, and any other count down to half.
    // The minimum corner is left as the caller passed it.
    OutMax = FVector2D(1.0f, GetLocalPlayers().Num() == 1 ? 0.9f : 0.5f);
}

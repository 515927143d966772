// Input typed at the game window reaches the game: SDL events through the platform layer, the UI
// application and the viewport widget to the scene viewport, which turns key codes into keys, sums
// captured mouse motion into MouseX/MouseY axes once per frame and hands typed characters on to the
// viewport client; the client here hands keys and axes to a controller flying a default pawn.
#include "../Actors/PlayerControllerTestFixture.h"
#include "../../../Core/Tests/WindowsApplicationTestHelpers.h"

#include "Actors/DefaultPawn.h"
#include "Engine/GameViewportClient.h"
#include "Input/InputComponent.h"
#include "World/URL.h"

#include "Engine/VovirSceneViewport.h"
#include "Framework/Application/VovirApplication.h"
#include "Widgets/SViewport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Records what arrives and hands keys and axes to Target, as the game's client hands them to the
// controller of the player reading the device.
class UInputRecordingViewportClient : public UGameViewportClient {
    DECLARE_OBJECT_CLASS(UInputRecordingViewportClient, UGameViewportClient)
public:
    bool InputKey(FViewport*, int32 ControllerId, const FKey& Key, EInputEvent Event, float Amount, bool bGamepad) override {
        const char* Kinds[] = {"pressed", "released", "repeat", "double"};
        Lines += "key " + ToStd(Key.GetFName()) + " " + Kinds[int32(Event) & 3] + "; ";
        if (Target) Target->InputKey(Key, Event, Amount, bGamepad);
        return true;
    }
    bool InputAxis(FViewport*, int32, const FKey& Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad) override {
        char Text[96];
        std::snprintf(Text, sizeof(Text), "axis %s %.0f x%d; ", ToStd(Key.GetFName()).c_str(), Delta, int(NumSamples));
        Lines += Text;
        if (Target) Target->InputAxis(Key, Delta, DeltaTime, NumSamples, bGamepad);
        return true;
    }
    bool InputChar(FViewport*, int32, TCHAR Character) override {
        Lines += "char " + std::string(1, char(Character)) + "; ";
        return true;
    }
    static std::string ToStd(const FName& Name) {
        std::string Out;
        for (TCHAR C : Name.ToString()) Out += char(C);
        return Out;
    }
    std::string Lines;
    AController* Target = nullptr;
};

IMPLEMENT_OBJECT_CLASS(UInputRecordingViewportClient, u"/Script/EngineTest", CLF_None) {}

namespace {

struct FGameInputRig {
    FWindowsApplication* Platform = nullptr;
    TSharedPtr<FGenericWindow> Window;
    Uint32 SdlId = 0;
    UInputRecordingViewportClient* Client = nullptr;
    TSharedPtr<SViewport> Widget;
    TSharedPtr<FVovirSceneViewport> Scene;

    FGameInputRig() {
        FVovirApplication::Create();
        Platform = static_cast<FWindowsApplication*>(FVovirApplication::Get().GetPlatformApplication());
        TSharedRef<FGenericWindowDefinition> Definition = MakeShared<FGenericWindowDefinition>();
        Definition->XPosition = 50;
        Definition->YPosition = 60;
        Definition->Width = 320;
        Definition->Height = 240;
        Definition->Title = u"FencewatchInputWindow";
        Definition->HasOSWindowBorder = true;
        const TSharedRef<FGenericWindow> Made = Platform->MakeWindow();
        Platform->InitializeWindow(Made, Definition, nullptr, false);
        Made->Show();
        Window = Made;
        SDL_Window* Sdl = WindowsAppTest::FindSdlWindow("FencewatchInputWindow");
        SdlId = Sdl ? SDL_GetWindowID(Sdl) : 0;
        Client = EngineTest::MakeObject<UInputRecordingViewportClient>();
        Widget = MakeShared<SViewport>();
        Scene = MakeShared<FVovirSceneViewport>(Client, Widget, Window);
        Widget->SetViewportInterface(Scene.ToSharedRef());
        Scene->ResizeFrame(320, 240, EWindowMode::Windowed);
        Frame();
        // As the game engine does once the window is up.
        FVovirApplication::Get().RegisterGameViewport(Widget.ToSharedRef(), Made);
        Frame();
        Client->Lines.clear();
    }
    // One engine frame's input: the platform pump, the UI's input delivery and its end.
    void Frame() {
        PlatformPumpMessages(true);
        FVovirApplication::Get().PollGameDeviceState(0.0f);
        FVovirApplication::Get().FinishedInputThisFrame();
        FVovirApplication::Get().Tick(0.0f);
    }
    void Push(SDL_Event Event) { SDL_PushEvent(&Event); }
    void Key(Uint32 Type, SDL_Scancode Scancode) {
        SDL_Event Event{};
        Event.type = Type;
        Event.key.windowID = SdlId;
        Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        Event.key.keysym.scancode = Scancode;
        Event.key.keysym.sym = SDL_GetKeyFromScancode(Scancode);
        Push(Event);
    }
    void Text(const char* Typed) {
        SDL_Event Event{};
        Event.type = SDL_TEXTINPUT;
        Event.text.windowID = SdlId;
        std::snprintf(Event.text.text, sizeof(Event.text.text), "%s", Typed);
        Push(Event);
    }
    void Motion(int X, int Y, int Dx, int Dy) {
        SDL_Event Event{};
        Event.type = SDL_MOUSEMOTION;
        Event.motion.windowID = SdlId;
        Event.motion.x = X;
        Event.motion.y = Y;
        Event.motion.xrel = Dx;
        Event.motion.yrel = Dy;
        Push(Event);
    }
};

} // namespace

class GameInputTest : public PlayerControllerTest {
protected:
    // The value the pawn's binding of AxisName read at the last tick.
    static float BoundAxis(const APawn& Pawn, const TCHAR* AxisName) {
        for (const FInputAxisBinding& Binding : Pawn.InputComponent->AxisBindings) {
            if (Binding.AxisName == FName(AxisName)) return Binding.AxisValue;
        }
        return -1000.0f;
    }

    // Run in a child process: the platform layer starts its display once per process.
    void RouteInputAndReport() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        World->InitializeActorsForPlay(FURL(), true);
        ARecordingPlayerController* const Controller = SpawnLocalController();
        ADefaultPawn* const Pawn = World->SpawnActor<ADefaultPawn>();
        Controller->Possess(Pawn);
        FGameInputRig Rig;
        Rig.Client->Target = Controller;
        std::string Report = Rig.Scene->HasFocus() ? "focused " : "unfocused ";
        Report += Rig.Scene->HasMouseCapture() && Rig.Platform->IsUsingHighPrecisionMouseMode() ? "captured raw; " : "free; ";

        Rig.Key(SDL_KEYDOWN, SDL_SCANCODE_W);
        Rig.Text("w");
        Rig.Frame();
        Tick();
        char Value[64];
        std::snprintf(Value, sizeof(Value), "MoveForward %.1f; ", BoundAxis(*Pawn, u"DefaultPawn_MoveForward"));
        Report += Rig.Client->Lines + Value;
        Rig.Client->Lines.clear();
        Rig.Key(SDL_KEYUP, SDL_SCANCODE_W);
        Rig.Frame();
        Tick();
        std::snprintf(Value, sizeof(Value), "MoveForward %.1f; ", BoundAxis(*Pawn, u"DefaultPawn_MoveForward"));
        Report += Rig.Client->Lines + Value;
        Rig.Client->Lines.clear();

        // Three raw moves in one frame arrive as one axis event per direction; Y counts upward.
        Rig.Motion(100, 100, 4, 1);
        Rig.Motion(104, 101, 5, 2);
        Rig.Motion(109, 103, 6, 3);
        Rig.Frame();
        Tick();
        std::snprintf(Value, sizeof(Value), "Turn %.1f; ", BoundAxis(*Pawn, u"DefaultPawn_Turn"));
        Report += Rig.Client->Lines + Value;
        Rig.Client->Lines.clear();
        Rig.Frame();
        Report += Rig.Client->Lines.empty() ? "then still" : "then " + Rig.Client->Lines;

        std::fprintf(stderr, "[%s]", Report.c_str());
        std::fflush(stderr);
        _exit(0);
    }
};

TEST_F(GameInputTest, KeysCharactersAndCapturedMotionReachThePossessedPawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RouteInputAndReport(), ::testing::ExitedWithCode(0),
                "\\[focused captured raw; key W pressed; char w; MoveForward 1\\.0; key W released; MoveForward 0\\.0; "
                "axis MouseX 15 x3; axis MouseY -6 x3; Turn 15\\.0; then still\\]");
}

// The console's modes, the keys that move between them, editing of the input line and running
// a command.
#include "Engine/Console.h"

#include "Actors/PlayerController.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "HAL/PlatformMisc.h"
#include "Input/InputSettings.h"
#include "Input/Keys.h"
#include "Misc/LogRedirector.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// Both members become reflected properties. Only HistoryBuffer is a config property, which
// RunCommand writes out through SaveConfigProperties.
IMPLEMENT_OBJECT_CLASS_EX(UConsole, u"/Script/Engine", CLF_Config, CASTCLASS_None, u"Input") {
    Builder.Property(u"ConsoleTargetPlayer", &UConsole::ConsoleTargetPlayer);
    Builder.Property(u"HistoryBuffer", &UConsole::HistoryBuffer, CPF_Config);
}

const TCHAR* const UConsole::ConsolePrompt = u" > ";
const FName UConsole::TypingMode(u"Typing");
const FName UConsole::OpenMode(u"Open");

UConsole::UConsole(const FObjectInitializer& Initializer) : UObject(Initializer) {}

void UConsole::BeginDestroy() {
    // Unregisters the console from the log redirector before teardown, so log lines stop being
    // routed to it.
    FLogRedirector::Get().RemoveDevice(this);
    Super::BeginDestroy();
}

UGameViewportClient* UConsole::GetViewportClient() const {
    UObject* const Outer = GetOuter();
    // The viewport client is the outer only when the outer really is one. Otherwise this is null
    // and the world lookups that use it get no world.
    return Outer && Outer->IsA<UGameViewportClient>() ? static_cast<UGameViewportClient*>(Outer) : nullptr;
}

// ---- Modes ----

void UConsole::SwitchMode(FName NextMode) {
    // Leaving typing runs while Mode still holds the old mode, and each enter step is also given
    // the old mode. Mode changes only at the end. Any other target, such as None, only sets Mode.
    if (Mode == TypingMode) LeaveTyping();
    if (NextMode == TypingMode) {
        EnterTyping(Mode);
    } else if (NextMode == OpenMode) {
        EnterOpen(Mode);
    }
    Mode = NextMode;
}

void UConsole::EnterTyping(FName PreviousMode) {
    // Held keys are released only when coming from the closed console (None), not on a switch from
    // Typing to Open.
    if (PreviousMode.IsNone()) ReleaseHeldKeys();
    // The next character is dropped, so the character of the key that opened the console does not
    // land on the line.
    bSwallowInput = true;
}

void UConsole::EnterOpen(FName PreviousMode) {
    OutputScroll = 0;
    bControlDown = false;
    bSwallowInput = true;
    if (PreviousMode.IsNone()) ReleaseHeldKeys();
}

// Opens typing with a given line and puts the cursor at its end, e.g. "stat " leaves the cursor at
// 5.
void UConsole::BeginTyping(const FString& Text) {
    SwitchMode(TypingMode);
    SetInputLine(Text);
    SetInputCursor(Text.Len());
}

void UConsole::ReleaseHeldKeys() {
    // An explicit target player wins. Otherwise the engine's first local player of the viewport
    // client's world is used.
    ULocalPlayer* Player = ConsoleTargetPlayer;
    if (!Player && GEngine) {
        const UGameViewportClient* Client = GetViewportClient();
        Player = GEngine->GetFirstLocalPlayer(Client ? Client->GetWorld() : nullptr);
    }
    if (Player && Player->PlayerController) Player->PlayerController->ReleaseAllKeys();
}

// ---- Characters ----

bool UConsole::HandleChar(int32 ControllerId, const FString& Text) {
    if (Mode == TypingMode) return HandleCharTyping(ControllerId, Text);
    if (Mode == OpenMode) return HandleCharOpen(ControllerId, Text);
    // With the console closed, a character counts as handled only while the swallow flag is still
    // set, e.g. the character that follows the console key that just closed it.
    return bSwallowInput;
}

bool UConsole::HandleCharTyping(int32, const FString& Text) {
    // The character is reported handled even when swallowed, so it never goes elsewhere while
    // typing.
    if (!bSwallowInput) InsertText(Text);
    return true;
}

void UConsole::InsertText(const FString& Text) {
    for (int32 Index = 0; Index < Text.Len(); ++Index) {
        const TCHAR Char = Text[Index];
        // The console's font holds Latin-1 only.
        if (Char < 0x20 || Char > 0xFF) continue;
        // Each character is spliced in at the cursor and the cursor advances: inserting "ab" at
        // cursor 1 of "xy" gives "xaby" with the cursor at 3.
        FString Line = InputLine.Left(InputCursor);
        Line.AppendChar(Char);
        Line += InputLine.RightChop(InputCursor);
        SetInputLine(Line);
        SetInputCursor(InputCursor + 1);
    }
    // Matches are recomputed once after the whole text, even if every character was filtered out.
    RefreshMatches();
}

// ---- Keys ----

namespace {
// These are the bits of the left keys. Right keys use the same value shifted by 4, e.g. RightAlt
// is 0x40.
enum EHeldModifier : uint32 { HeldShift = 1, HeldControl = 2, HeldAlt = 4, HeldCommand = 8 };

// Left and right keys of one modifier share a bit pair: bit << 0 left, bit << 4 right.
uint32 ModifierBit(const FKey& Key) {
    if (Key == EKeys::LeftShift) return HeldShift;
    if (Key == EKeys::RightShift) return HeldShift << 4;
    if (Key == EKeys::LeftControl) return HeldControl;
    if (Key == EKeys::RightControl) return HeldControl << 4;
    if (Key == EKeys::LeftAlt) return HeldAlt;
    if (Key == EKeys::RightAlt) return HeldAlt << 4;
    if (Key == EKeys::LeftCommand) return HeldCommand;
    if (Key == EKeys::RightCommand) return HeldCommand << 4;
    return 0;
}
} // namespace

// Each side is tracked on its own, so releasing LeftShift while RightShift is down leaves 0x10
// set. Repeat events and non-modifier keys change nothing.
void UConsole::TrackModifier(const FKey& Key, EInputEvent Event) {
    const uint32 Bit = ModifierBit(Key);
    if (Bit == 0) return;
    if (Event == IE_Pressed) HeldModifiers |= Bit;
    if (Event == IE_Released) HeldModifiers &= ~Bit;
}

bool UConsole::HandleKey(int32 ControllerId, const FKey& Key, EInputEvent Event, float AmountDepressed, bool bGamepad) {
    // Modifiers are tracked first, so HeldModifiers stays current even for keys the line editor
    // consumes.
    TrackModifier(Key, Event);
    if (HandleInputLineKey(Key, Event, bGamepad)) return true;
    // In typing mode every key the line editor did not take is still reported handled.
    if (Mode == TypingMode) return true;
    if (Mode == OpenMode) {
        HandleKeyOpen(ControllerId, Key, Event, AmountDepressed, bGamepad);
        return true;
    }
    // A closed console reports the key unhandled.
    return false;
}

bool UConsole::HandleInputLineKey(const FKey& Key, EInputEvent Event, bool bGamepad) {
    // Any key press re-arms character input, so only the character right after a mode switch is
    // swallowed.
    if (Event == IE_Pressed) bSwallowInput = false;

    if (const UInputSettings* Settings = UInputSettings::Get()) {
        for (const FKey& ConsoleKey : Settings->ConsoleKeys) {
            if (ConsoleKey != Key) continue;
            // The console key cycles closed to typing, typing to open and open back to closed. It
            // does so only when Control is up and IsModifierHeld is false; otherwise it falls
            // through as an ordinary key.
            if (Event == IE_Pressed && !bControlDown && !IsModifierHeld()) {
                if (Mode.IsNone()) {
                    SwitchMode(TypingMode);
                } else if (Mode == TypingMode) {
                    SwitchMode(OpenMode);
                } else {
                    SwitchMode(FName());
                }
                // The console key's own character must not land on the line.
                bSwallowInput = true;
                return true;
            }
            break;
        }
    }
    // With the console closed, only the console key is handled here.
    if (Mode.IsNone()) return false;
    // Control and its shortcuts work even for gamepad events. Everything after this is keyboard
    // only.
    if (HandleControlKey(Key, Event)) return true;
    if (bGamepad) return false;

    // A first Escape clears a non-empty line and all match state. A second Escape, on the empty
    // line, closes the console.
    if (Key == EKeys::Escape && Event == IE_Released) {
        if (!InputLine.IsEmpty()) {
            SetInputLine(FString());
            SetInputCursor(0);
            MatchWindowStart = 0;
            MatchIndex = -1;
            Matches.Empty();
            bMatchApplied = false;
        } else {
            SwitchMode(FName());
        }
        return true;
    }
    if (Key == EKeys::Tab && Event == IE_Pressed) {
        // Tab applies the selected match once. After that it is consumed and does nothing until
        // bMatchApplied is cleared.
        if (!bMatchApplied) ApplySelectedMatch();
        return true;
    }
    if (Key == EKeys::Enter && Event == IE_Released) {
        if (!InputLine.IsEmpty()) {
            // The line is copied and cleared before the command runs, so anything the command
            // writes or reads sees an empty line.
            const FString Command = InputLine;
            SetInputLine(FString());
            SetInputCursor(0);
            RunCommand(Command);
            // Typing mode closes after one command, while Open mode stays up for the next one.
            if (Mode == TypingMode) SwitchMode(FName());
            RefreshMatches();
        } else {
            SwitchMode(FName());
        }
        return true;
    }
    if (Event != IE_Pressed && Event != IE_Repeat) {
        // Clicks released over the console still belong to whatever is under it.
        return Key != EKeys::LeftMouseButton && Key != EKeys::MiddleMouseButton && Key != EKeys::RightMouseButton;
    }
    if (Key == EKeys::Up) {
        // With Control held, Up is consumed but does nothing.
        if (!bControlDown) UpKey();
        return true;
    }
    if (Key == EKeys::Down) {
        if (!bControlDown) DownKey();
        return false;
    }
    if (Key == EKeys::BackSpace) {
        if (InputCursor > 0) {
            // Removes the character before the cursor: "abc" with the cursor at 2 becomes "ac"
            // with the cursor at 1.
            SetInputLine(InputLine.Left(InputCursor - 1) + InputLine.RightChop(InputCursor));
            SetInputCursor(InputCursor - 1);
            bMatchApplied = false;
        }
        return true;
    }
    if (Key == EKeys::Delete) {
        // Removes the character at the cursor and leaves the cursor where it is. At the end of the
        // line it does nothing.
        if (InputCursor < InputLine.Len()) SetInputLine(InputLine.Left(InputCursor) + InputLine.RightChop(InputCursor + 1));
        return true;
    }
    if (Key == EKeys::Left) {
        if (bControlDown) {
            // Back to the start of the word: after the last space or dot before the cursor.
            const int32 Space = InputLine.Find(u" ", ESearchCase::CaseSensitive, ESearchDir::FromEnd, InputCursor);
            const int32 Dot = InputLine.Find(u".", ESearchCase::CaseSensitive, ESearchDir::FromEnd, InputCursor);
            // The later of the last space and the last dot before the cursor wins. With neither
            // (INDEX_NONE), or only one at index 0, the cursor goes to 0.
            const int32 Target = Space > Dot ? Space : Dot;
            SetInputCursor(Target < 1 ? 0 : Target);
        } else if (InputCursor > 0) {
            SetInputCursor(InputCursor - 1);
        }
        return true;
    }
    if (Key == EKeys::Right) {
        if (bControlDown) {
            // The search runs from the start of the line, not from the cursor. The target is the
            // first space or dot, or else the line's end.
            const int32 Space = InputLine.Find(u" ", ESearchCase::CaseSensitive);
            const int32 Dot = InputLine.Find(u".", ESearchCase::CaseSensitive);
            int32 Target = InputLine.Len();
            if (Space != INDEX_NONE && Space < Target) Target = Space;
            if (Dot != INDEX_NONE && Dot < Target) Target = Dot;
            // The cursor never moves left: in "r.Foo bar", cursor 0 goes to 1 (the dot), while
            // cursor 3 stays at 3.
            const int32 Moved = InputCursor > Target ? InputCursor : Target;
            SetInputCursor(Moved < InputLine.Len() ? Moved : InputLine.Len());
        } else if (InputCursor < InputLine.Len()) {
            SetInputCursor(InputCursor + 1);
        }
        return true;
    }
    if (Key == EKeys::Home) {
        SetInputCursor(0);
        return true;
    }
    if (Key == EKeys::End) {
        SetInputCursor(InputLine.Len());
        return true;
    }
    // A key that types: the browsed match becomes the line its character is added to.
    if (Matches.Num() > 0 && !bMatchApplied && MatchIndex >= 0) ApplySelectedMatch();
    return false;
}

bool UConsole::HandleControlKey(const FKey& Key, EInputEvent Event) {
    // Control presses and releases are always consumed and set bControlDown. The shortcuts below
    // act only on a press while Control is down.
    if (Key == EKeys::LeftControl || Key == EKeys::RightControl) {
        if (Event == IE_Released) bControlDown = false;
        if (Event == IE_Pressed) bControlDown = true;
        return true;
    }
    if (!bControlDown || Event != IE_Pressed) return false;
    if (Key == EKeys::V) {
        FString Pasted;
        FPlatformMisc::ClipboardPaste(Pasted);
        // Pasted text goes through InsertText, so characters outside Latin-1 are dropped and
        // matches are refreshed.
        InsertText(Pasted);
        return true;
    }
    if (Key == EKeys::C) {
        // Copies the whole line; there is no selection.
        FPlatformMisc::ClipboardCopy(*InputLine);
        return true;
    }
    if (Key == EKeys::X) {
        // Cutting an empty line leaves the clipboard unchanged.
        if (!InputLine.IsEmpty()) {
            FPlatformMisc::ClipboardCopy(*InputLine);
            SetInputLine(FString());
            SetInputCursor(0);
        }
        return true;
    }
    return false;
}

// ---- Running a command ----

void UConsole::RunCommand(const FString& Command) {
    HistoryBuffer.Add(Command);
    // The oldest surplus entries are removed at once, so the history keeps only the newest
    // MaxHistory commands.
    if (HistoryBuffer.Num() > MaxHistory) HistoryBuffer.RemoveAt(0, HistoryBuffer.Num() - MaxHistory);
    // History is saved to config after every command.
    SaveConfigProperties(CPF_Config);

    WriteText(FString::Printf(u"\n>>> %s <<<", *Command));

    if (ConsoleTargetPlayer) {
        // A target player without a controller has nobody to run the command: it is dropped,
        // as it is when no controller of the world has a player.
        if (ConsoleTargetPlayer->PlayerController) ConsoleTargetPlayer->PlayerController->ConsoleCommand(Command);
        return;
    }
    UGameViewportClient* const Client = GetViewportClient();
    UWorld* const World = Client ? Client->GetWorld() : nullptr;
    bool bWorldHasControllers = false;
    if (World) {
        // Without a target player, the first player controller in the world that has a player runs
        // the command.
        for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
            bWorldHasControllers = true;
            auto* const Controller = static_cast<APlayerController*>(*It);
            if (Controller->Player) {
                Controller->ConsoleCommand(Command);
                return;
            }
        }
    }
    // The viewport client runs the command only when the world has no player controllers at all,
    // or when there is no world but there is a client.
    if (!bWorldHasControllers && Client) Client->ConsoleCommand(Command);
}

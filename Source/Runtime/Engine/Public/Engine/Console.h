// UConsole: the in-game command console, owned by the game viewport client (ViewportConsole),
// which offers it every input event first. A one-line editor that runs what is typed as a
// console command, remembers the commands run (HistoryBuffer, kept in the "Input"
// configuration), offers completions and keeps log output in a scrollback. Whoever creates it
// adds it to the log redirector; it removes itself when destroyed. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Input/InputMappings.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"

class APlayerController;
class UGameViewportClient;
class ULocalPlayer;
class UWorld;
struct FKey;
struct FVector2D;

// One offered command: what goes on the line and what the list shows (the command when empty).
struct FAutoCompleteCommand {
    FString Command;
    FString Desc;
};

// A node of the completion tree: the lower-cased character it stands for (-1 at the root) and
// the positions in the console's CompletionList of the commands offered for the prefix ending
// here. Owns its children.
struct FAutoCompleteNode {
    FAutoCompleteNode() = default;
    explicit FAutoCompleteNode(int32 InIndexChar) : IndexChar(InIndexChar) {}
    ~FAutoCompleteNode() { Empty(); }
    FAutoCompleteNode(const FAutoCompleteNode&) = delete;
    FAutoCompleteNode& operator=(const FAutoCompleteNode&) = delete;

    // The child for Char; null when there is none.
    FAutoCompleteNode* FindChild(int32 Char) const;
    FAutoCompleteNode& FindOrAddChild(int32 Char);
    // Frees the children and forgets the indices.
    void Empty();

    int32 IndexChar = -1;
    TArray<int32> AutoCompleteListIndices;
    TArray<FAutoCompleteNode*> Children;
};

class UConsole : public UObject, public FOutputDevice {
    DECLARE_OBJECT_CLASS_WITHIN(UConsole, UObject, UGameViewportClient)
public:
    explicit UConsole(const FObjectInitializer& Initializer);
    // Leaves the log: the redirector must never call a console that is being destroyed.
    void BeginDestroy() override;

    // Shown before the input line.
    static const TCHAR* const ConsolePrompt;
    // At most this many commands stay in HistoryBuffer once a command has been run.
    static constexpr int32 MaxHistory = 50;
    // Rows of the visible match window.
    static constexpr int32 MaxMatchRows = 20;

    // Closed (empty name), "Typing" (input line only) or "Open" (input line and scrollback).
    static const FName TypingMode;
    static const FName OpenMode;

    // ---- Modes, keys and commands (Console.cpp) ----
    bool IsActive() const { return !Mode.IsNone(); }
    FName GetMode() const { return Mode; }
    virtual void SwitchMode(FName NextMode);
    // Opens the input line holding Text, cursor at its end.
    virtual void BeginTyping(const FString& Text);
    virtual void SetInputLine(const FString& Text) { InputLine = Text; }
    // Not clamped: callers keep it within 0 .. length.
    virtual void SetInputCursor(int32 Position) { InputCursor = Position; }
    // Inserts the characters of Text from U+0020 to U+00FF at the cursor; others are dropped.
    virtual void InsertText(const FString& Text);
    // Remembers Command in the history (saved to the configuration), echoes it to the scrollback
    // and runs it through the target player's controller, else through the first controller of
    // the owner's world that has a player (none of them: the command is dropped), else through
    // the owning viewport client.
    virtual void RunCommand(const FString& Command);
    // The target player's controller lets go of every key it holds.
    virtual void ReleaseHeldKeys();

    // ---- Input entries: each answers whether the event was consumed ----
    virtual bool HandleKey(int32 ControllerId, const FKey& Key, EInputEvent Event, float AmountDepressed = 1.0f, bool bGamepad = false);
    virtual bool HandleChar(int32 ControllerId, const FString& Text);
    // Axes and touches pass through.
    virtual bool HandleAxis(int32, const FKey&, float, float, int32, bool) { return false; }
    virtual bool HandleTouch(int32, uint32, ETouchType::Type, const FVector2D&, uint32) { return false; }

    // ---- Completion and history browsing (ConsoleCompletion.cpp) ----
    // Fills CompletionList and CompletionRoot with every console variable and command, once
    // while bCompletionListBuilt is clear, and again when Force is set or the set of console
    // objects changed size.
    virtual void BuildCompletionList(bool bForce);
    // Matches for the current input line, largest command first (drawn upwards, so they read
    // in ascending order). An empty line has none.
    virtual void RefreshMatches();
    // Matches from HistoryBuffer, newest first, first row selected.
    void FillMatchesFromHistory();
    // The selected match goes on the line, cursor at its end.
    void ApplySelectedMatch();
    // Matches[max(MatchIndex, 0) + MatchWindowStart]; null when there are none.
    const FAutoCompleteCommand* GetSelectedMatch() const;

    // ---- Output (ConsoleOutput.cpp) ----
    // The log sink: lines of category "LogConsoleResponse" always; others when their verbosity
    // is at most "con.MinLogVerbosity" (0 by default: none).
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // Each "\n"-separated line of Text becomes a scrollback line (a final "\n" adds none).
    virtual void WriteText(const FString& Text);
    // Appends Line, dropping the oldest once more than MaxScrollbackSize lines are held.
    void AddOutputLine(const FString& Line);
    virtual void ClearScrollback();
    // The console settings' MaxScrollbackSize from the input configuration; 0 without one.
    static int32 GetMaxScrollbackSize();

    // The owning viewport client; null when made elsewhere.
    UGameViewportClient* GetViewportClient() const;

    // Whose controller runs commands; null: the first player of the owner's world.
    ULocalPlayer* ConsoleTargetPlayer = nullptr;
    // Scrollback, oldest first; OutputHead indexes the newest shown line, OutputScroll counts
    // lines scrolled back from it.
    TArray<FString> OutputLines;
    int32 OutputHead = 0;
    int32 OutputScroll = 0;
    // Commands run, oldest first. A configuration may hold more than MaxHistory; the next
    // command run trims it.
    TArray<FString> HistoryBuffer;
    FString InputLine;
    int32 InputCursor = 0;
    // Drops the character input of the key that changed the mode; the next key press clears it.
    uint32 bSwallowInput : 1 = 0;
    uint32 bControlDown : 1 = 0;
    TArray<FAutoCompleteCommand> CompletionList;
    // The selected match has been written into the input line.
    uint32 bMatchApplied : 1 = 0;
    int32 MatchWindowStart = 0;
    // Selected row of the match window; -1: none.
    int32 MatchIndex = 0;
    uint32 bCompletionListBuilt : 1 = 0;
    FAutoCompleteNode CompletionRoot;
    TArray<FAutoCompleteCommand> Matches;

protected:
    virtual bool HandleControlKey(const FKey& Key, EInputEvent Event);
    virtual bool HandleCharTyping(int32 ControllerId, const FString& Text);
    virtual bool HandleCharOpen(int32 ControllerId, const FString& Text) { return HandleCharTyping(ControllerId, Text); }
    // Scrollback keys of the open console.
    virtual bool HandleKeyOpen(int32 ControllerId, const FKey& Key, EInputEvent Event, float AmountDepressed, bool bGamepad);
    virtual void EnterTyping(FName PreviousMode);
    virtual void LeaveTyping() { bMatchApplied = false; }
    virtual void EnterOpen(FName PreviousMode);

private:
    // The keys every mode shares: the console keys, control keys and line editing.
    bool HandleInputLineKey(const FKey& Key, EInputEvent Event, bool bGamepad);
    // Shift, alt and command held, as seen in the keys this console was offered.
    void TrackModifier(const FKey& Key, EInputEvent Event);
    bool IsModifierHeld() const { return HeldModifiers != 0; }
    void UpKey();
    void DownKey();

    FName Mode;
    uint32 HeldModifiers = 0;
    // Console objects counted when the completion list was last built.
    int32 CompletedObjectCount = -1;
};

// The output device of a console command: collects each line followed by "\n", passes it to the
// log and shows it on Console (when given) unless "con.MinLogVerbosity" lets the line reach the
// console through the log already.
class FConsoleCommandEcho : public FOutputDevice {
public:
    explicit FConsoleCommandEcho(UConsole* InConsole) : Console(InConsole) {}
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;

    UConsole* Console;
    FString Collected;
};

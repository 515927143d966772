// The console as a log sink: which log lines it keeps, how text becomes scrollback lines, the
// scrollback's capacity and its scrolling keys. Drawing waits for the canvas.
#include "Engine/Console.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Input/Keys.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"

namespace {

// Looked up once: the variable is registered before main, or never.
const IConsoleVariable* MinLogVerbosityVariable() {
    static const IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"con.MinLogVerbosity");
    return Variable;
}

} // namespace

void UConsole::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    static const FName ConsoleResponse(u"LogConsoleResponse");
    if (Category != ConsoleResponse) {
        const IConsoleVariable* const MinVerbosity = MinLogVerbosityVariable();
        if (!MinVerbosity || int32(Verbosity) > MinVerbosity->GetInt()) return;
    }
    WriteText(FString(Text));
}

void UConsole::WriteText(const FString& Text) {
    int32 Start = 0;
    while (Start < Text.Len()) {
        int32 End = Start;
        while (End < Text.Len() && Text[End] != u'\n') ++End;
        AddOutputLine(Text.Mid(Start, End - Start));
        Start = End + 1;
    }
}

int32 UConsole::GetMaxScrollbackSize() {
    int32 Size = 0;
    if (GConfig) GConfig->GetInt(u"/Script/EngineSettings.ConsoleSettings", u"MaxScrollbackSize", Size, GInputIniFile);
    // A negative capacity would have every line remove one from an empty scrollback.
    return Size > 0 ? Size : 0;
}

void UConsole::AddOutputLine(const FString& Line) {
    const int32 MaxScrollbackSize = GetMaxScrollbackSize();
    // Once full the array keeps MaxScrollbackSize + 1 lines and the head stays one below the
    // capacity: the newest line sits in the slot the open view leaves empty at the bottom.
    if (OutputLines.Num() > MaxScrollbackSize) {
        OutputLines.RemoveAt(0);
        OutputHead = MaxScrollbackSize - 1;
    } else {
        ++OutputHead;
    }
    OutputLines.Add(Line);
}

void UConsole::ClearScrollback() {
    OutputHead = 0;
    OutputLines.Empty();
}

bool UConsole::HandleKeyOpen(int32, const FKey& Key, EInputEvent, float, bool) {
    const int32 Step = bControlDown ? 5 : 1;
    const int32 Oldest = OutputLines.Num() - 1;
    if (Key == EKeys::PageUp || Key == EKeys::MouseScrollUp) {
        if (OutputScroll < Oldest) OutputScroll = OutputScroll + Step < Oldest ? OutputScroll + Step : Oldest;
        return true;
    }
    if (Key == EKeys::PageDown || Key == EKeys::MouseScrollDown) {
        if (OutputScroll > 0) OutputScroll = OutputScroll - Step > 0 ? OutputScroll - Step : 0;
        return true;
    }
    return false;
}

// ---- The output device of console commands ----

void FConsoleCommandEcho::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    Collected += Text;
    Collected += u"\n";
    FLogRedirector::Get().Serialize(Text, Verbosity, Category);
    if (!Console) return;
    // Lines at or below the variable's level reach the console through the log already.
    const IConsoleVariable* const MinVerbosity = MinLogVerbosityVariable();
    if (!MinVerbosity || MinVerbosity->GetInt() < int32(Verbosity)) Console->WriteText(FString(Text));
}

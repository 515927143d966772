// The console's completion list (every console variable and command, indexed by a tree of
// lower-cased prefixes), the matches for the typed line and browsing of matches and history.
#include "Engine/Console.h"

#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/Char.h"

// ---- The tree ----

FAutoCompleteNode* FAutoCompleteNode::FindChild(int32 Char) const {
    // Linear search over the children, comparing the lower-cased character stored in each child.
    for (FAutoCompleteNode* Child : Children) {
        if (Child->IndexChar == Char) return Child;
    }
    return nullptr;
}

FAutoCompleteNode& FAutoCompleteNode::FindOrAddChild(int32 Char) {
    if (FAutoCompleteNode* Child = FindChild(Char)) return *Child;
    // Children are heap allocated and kept by their parent, whose Empty deletes them.
    FAutoCompleteNode* const Child = new FAutoCompleteNode(Char);
    Children.Add(Child);
    return *Child;
}

void FAutoCompleteNode::Empty() {
    // Deletes the direct children and clears this node's indices. The node itself stays in use, as
    // CompletionRoot does.
    for (FAutoCompleteNode* Child : Children) delete Child;
    Children.Empty();
    AutoCompleteListIndices.Empty();
}

namespace {

// Commands compare ignoring case; a command that ends first is the smaller.
bool IsLessIgnoringCase(const FString& A, const FString& B) {
    // "abc" sorts before "ABD" because c < d, and "ab" sorts before "abc" because it is shorter.
    const int32 Common = A.Len() < B.Len() ? A.Len() : B.Len();
    for (int32 Index = 0; Index < Common; ++Index) {
        const TCHAR CharA = FChar::ToLower(A[Index]);
        const TCHAR CharB = FChar::ToLower(B[Index]);
        if (CharA != CharB) return CharA < CharB;
    }
    return A.Len() < B.Len();
}

// Console objects a player can use: no ini placeholders or unregistered variables.
bool IsOffered(const IConsoleObject* Object) {
    return Object && (Object->GetFlags() & (CF_Unregistered | CF_IniPlaceholder)) == 0;
}

int32 CountOfferedObjects() {
    // Each call is a full pass over the console manager's objects.
    int32 Count = 0;
    FConsoleManager::Get().ForEachConsoleObject(
        FConsoleObjectVisitor::CreateLambda([&Count](const TCHAR*, IConsoleObject* Object) { Count += IsOffered(Object) ? 1 : 0; }),
        u"");
    return Count;
}

} // namespace

// ---- Building the list ----

void UConsole::BuildCompletionList(bool bForce) {
    // Objects registered later (plugins, other modules) change the count and rebuild the list.
    const int32 ObjectCount = CountOfferedObjects();
    // The list is rebuilt when forced, when it was never built, or when the offered count has
    // changed since the last build.
    if (bCompletionListBuilt && !bForce && ObjectCount == CompletedObjectCount) return;

    CompletionList.Empty();
    CompletionRoot.Empty();
    FConsoleManager::Get().ForEachConsoleObject(FConsoleObjectVisitor::CreateLambda([this](const TCHAR* Name, IConsoleObject* Object) {
                                                    // Each offered object adds one command with an empty
                                                    // description. The tree stores its index in this
                                                    // list.
                                                    if (IsOffered(Object)) CompletionList.Add(FAutoCompleteCommand{FString(Name), FString()});
                                                }),
                                                u"");
    // Every prefix of a command offers it: the node of each lower-cased prefix lists its index.
    for (int32 Index = 0; Index < CompletionList.Num(); ++Index) {
        const FString& Command = CompletionList[Index].Command;
        FAutoCompleteNode* Node = &CompletionRoot;
        for (int32 Char = 0; Char < Command.Len(); ++Char) {
            // "r.Foo" adds its index to the nodes r, r., r.f, r.fo and r.foo, so typing "R.F"
            // reaches the r.f node.
            Node = &Node->FindOrAddChild(FChar::ToLower(Command[Char]));
            Node->AutoCompleteListIndices.Add(Index);
        }
    }
    CompletedObjectCount = ObjectCount;
    bCompletionListBuilt = true;
}

// ---- Matches ----

void UConsole::RefreshMatches() {
    // A build is forced only the first time. Later calls still rebuild when the offered count has
    // changed.
    BuildCompletionList(!bCompletionListBuilt);
    MatchIndex = -1;
    MatchWindowStart = 0;
    Matches.Empty();

    const FAutoCompleteNode* Node = &CompletionRoot;
    for (int32 Index = 0; Index < InputLine.Len() && Node; ++Index) Node = Node->FindChild(FChar::ToLower(InputLine[Index]));
    // An empty line, or one that no command starts with, leaves Matches empty.
    if (!Node || Node == &CompletionRoot) return;
    for (const int32 ListIndex : Node->AutoCompleteListIndices) Matches.Add(CompletionList[ListIndex]);
    // The comparator swaps its arguments, so matches sort in descending order, ignoring case.
    Matches.Sort([](const FAutoCompleteCommand& A, const FAutoCompleteCommand& B) { return IsLessIgnoringCase(B.Command, A.Command); });
}

void UConsole::FillMatchesFromHistory() {
    Matches.Empty();
    MatchWindowStart = 0;
    // History is listed newest first with index 0 selected, so the first Up shows the last command
    // run.
    MatchIndex = 0;
    for (int32 Index = HistoryBuffer.Num() - 1; Index >= 0; --Index) {
        Matches.Add(FAutoCompleteCommand{HistoryBuffer[Index], FString::Printf(u"> %s", *HistoryBuffer[Index])});
    }
}

const FAutoCompleteCommand* UConsole::GetSelectedMatch() const {
    // A MatchIndex of -1 (nothing browsed) counts as 0, which selects the first match in the
    // window.
    const int32 Index = (MatchIndex > 0 ? MatchIndex : 0) + MatchWindowStart;
    return Index >= 0 && Index < Matches.Num() ? &Matches[Index] : nullptr;
}

void UConsole::ApplySelectedMatch() {
    const FAutoCompleteCommand* const Selected = GetSelectedMatch();
    if (!Selected) return;
    SetInputLine(Selected->Command);
    SetInputCursor(InputLine.Len());
    // This flag stops Tab, and a typing key, from applying the same match again.
    bMatchApplied = true;
}

void UConsole::UpKey() {
    if (Matches.Num() == 0) {
        FillMatchesFromHistory();
    } else {
        // Within the visible rows Up moves the selection. At the last row it scrolls the window
        // instead.
        const int32 VisibleRows = Matches.Num() < MaxMatchRows ? Matches.Num() : MaxMatchRows;
        if (MatchIndex + 1 < VisibleRows) {
            ++MatchIndex;
        } else if (MatchWindowStart + 1 < Matches.Num() - MaxMatchRows) {
            ++MatchWindowStart;
        }
    }
    ApplySelectedMatch();
}

void UConsole::DownKey() {
    // With fewer than two matches, Down does nothing.
    if (Matches.Num() < 2) return;
    if (MatchIndex > 0) {
        --MatchIndex;
    } else {
        // At index 0, Down scrolls the window back one step, never below 0.
        if (MatchWindowStart > 0) --MatchWindowStart;
        bMatchApplied = false;
    }
    ApplySelectedMatch();
}

/*
 * Handles the "stat <group>" console command by turning the group name into a toggle request.
 * ToggleStatGroup then passes that request to the registered delegates: one that disables all
 * stats, one that queries a group's state, and two that receive the toggle result.
 */
#include "Misc/StatCommand.h"

#include "Containers/String.h"
#include "Misc/Parse.h"
#include "UObject/NameTypes.h"

FStatsDisableAllDelegate StatsDisableAllDelegate;
FStatGroupQueryDelegate StatGroupQueryDelegate;
FStatGroupToggleDelegate StatGroupToggleDelegates[2];

bool StatCommand(const TCHAR* Cmd, FOutputDevice&) {
    const TCHAR* Cursor = Cmd;
    if (!FParseHelpers::MatchCommand(Cursor, u"stat")) return false;
    FString Rest(Cursor);
    Rest.TrimLeading();
    Rest.TrimTrailing();
    if (Rest.IsEmpty()) return false;

    const TCHAR* GroupCursor = *Rest;
    FString Group;
    // Only the first token counts: for "stat Unit+ extra", Group becomes "Unit+" and then "Unit".
    FParseHelpers::TokenToString(GroupCursor, Group, false);
    Group.RemoveFromEnd(u"+", ESearchCase::CaseSensitive);
    bool bA = true;
    bool bB = false;
    ToggleStatGroup(FName(*Group), bA, bB);
    // The command is reported as unhandled even after a toggle.
    return false;
}

bool ToggleStatGroup(const FName& Group, bool& bOutA, bool& bOutB) {
    bOutA = true;
    bOutB = false;
    static const FName NoneGroup(u"STATGROUP_None");
    if (Group == NoneGroup) {
        StatsDisableAllDelegate.Broadcast(true);
        return false;
    }
    FString Text = Group.ToString();
    Text.RemoveFromStart(u"STATGROUP_", ESearchCase::IgnoreCase);
    if (StatGroupQueryDelegate.IsBound()) {
        StatGroupQueryDelegate.Broadcast(Text, bOutA, bOutB);
        // The query fills bOutA and bOutB. The second toggle delegate fires when bOutA is true and
        // the first otherwise, each given the group name without its prefix.
        StatGroupToggleDelegates[bOutA ? 1 : 0].Broadcast(Text);
    }
    return true;
}

// The "stat" console command as this build has it: no statistics system, only stat groups
// switched on and off by whoever listens to the delegates below. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Delegates/MulticastDelegate.h"

class FName;
class FOutputDevice;
class FString;

// "stat none": every listener switches all its groups off (argument true).
DECLARE_MULTICAST_DELEGATE_OneParam(FStatsDisableAllDelegate, bool);
// Asks the listeners about a group (name without "STATGROUP_"): the first bool comes in true
// and may be changed, the second comes in false; the first then chooses which toggle runs.
DECLARE_MULTICAST_DELEGATE_ThreeParams(FStatGroupQueryDelegate, const FString&, bool&, bool&);
DECLARE_MULTICAST_DELEGATE_OneParam(FStatGroupToggleDelegate, const FString&);

extern FStatsDisableAllDelegate StatsDisableAllDelegate;
extern FStatGroupQueryDelegate StatGroupQueryDelegate;
// [0] runs when the query left its first bool false, [1] when it left it true.
extern FStatGroupToggleDelegate StatGroupToggleDelegates[2];

// "stat <group>[+]": toggles the group (ToggleStatGroup). A bare "stat" does nothing. Never
// reports the line as handled, so other handlers still see it.
bool StatCommand(const TCHAR* Cmd, FOutputDevice& Ar);
// Sets bOutA true and bOutB false. "STATGROUP_None" broadcasts StatsDisableAllDelegate and
// returns false. Any other group, while a query listener is bound, is queried and then handed
// to the toggle delegate the query chose; returns true.
bool ToggleStatGroup(const FName& Group, bool& bOutA, bool& bOutB);

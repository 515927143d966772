// The engine stats: their table, the STAT command that toggles them, and what the stats show.
#include "Engine/Engine.h"
#include "Engine/EngineStats.h"

#include "Engine/GameViewportClient.h"
#include "HAL/PlatformProcess.h"
#include "Math/MathUtility.h"
#include "Misc/CString.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"

// Requests for named profiling events; the profiler emits them while the count is above 0.
int32 GCycleStatsShouldEmitNamedEvents = 0;

namespace EngineStatsDetail {

// One table row: the STAT_-prefixed name, the render flag, the toggle run after the shown state
// flips (null for none), and the bIsRHS column flag.
struct FStatRow {
    const TCHAR* Name;
    bool bHasRender;
    FEngineStatToggleFunction Toggle;
    bool bIsRHS;
};

// The client argument is unused: the shown set is read through static UGameViewportClient calls,
// so all viewport clients share it.
bool IsShown(const UGameViewportClient* /*Client*/, const TCHAR* Name) { return UGameViewportClient::HasStatName(FString(Name)); }

void SetShown(UGameViewportClient* /*Client*/, const FString& Name, bool bShown) { UGameViewportClient::ChangeStatName(Name, bShown, false); }

void FlipShown(UGameViewportClient* Client, const FString& Name) { SetShown(Client, Name, !IsShown(Client, *Name)); }

} // namespace EngineStatsDetail

// ---- Table ----

void UEngine::InitializeEngineStats() {
    using namespace EngineStatsDetail;
    // In drawing order within each column.
    const FStatRow Rows[] = {
        {u"STAT_NamedEvents", true, &UEngine::ToggleStatNamedEvents, true},
        {u"STAT_FPS", true, &UEngine::ToggleStatFPS, true},
        {u"STAT_Summary", true, nullptr, true},
        {u"STAT_Unit", true, &UEngine::ToggleStatUnit, true},
        {u"STAT_Hitches", true, &UEngine::ToggleStatHitches, true},
        {u"STAT_AI", true, nullptr, true},
        {u"STAT_ColorList", true, nullptr, false},
        {u"STAT_Levels", true, nullptr, false},
        {u"STAT_Sounds", true, &UEngine::ToggleStatSounds, false},
        {u"STAT_Detailed", false, &UEngine::ToggleStatDetailed, false},
    };
    // Cleared first, so calling this again rebuilds the table instead of duplicating its rows.
    EngineStatTable.Empty();
    for (const FStatRow& Row : Rows) {
        FEngineStatEntry Entry;
        Entry.StatName = FName(Row.Name);
        Entry.CommandNameString = FString(Row.Name);
        // The strip is case-sensitive: "STAT_FPS" gives the command "FPS", but a "stat_" prefix
        // would not be stripped.
        Entry.CommandNameString.RemoveFromStart(u"STAT_", ESearchCase::CaseSensitive);
        Entry.CommandName = FName(*Entry.CommandNameString);
        Entry.CategoryName = FName(u"STATCAT_Engine");
        Entry.bHasRender = Row.bHasRender;
        Entry.ToggleFunction = Row.Toggle;
        Entry.bIsRHS = Row.bIsRHS;
        EngineStatTable.Add(Entry);
    }
}

// ---- Commands ----

bool UEngine::HandleEngineStatCommand(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Cmd) {
    // Rows are tried in table order and the first match wins. Cursor, not Cmd, is passed to the
    // toggle as its argument stream.
    for (const FEngineStatEntry& Entry : EngineStatTable) {
        const TCHAR* Cursor = Cmd;
        if (!FParseHelpers::MatchCommand(Cursor, *Entry.CommandNameString)) continue;
        // A row with a toggle needs a client, so it fails here before any flip. A row without a
        // toggle returns true.
        if (Entry.ToggleFunction && !ViewportClient) return false;
        // No stats system keeps the shown set in step with the command, so the command flips it,
        // before the toggle: the toggles read the new state.
        if (ViewportClient) EngineStatsDetail::FlipShown(ViewportClient, Entry.CommandNameString);
        return Entry.ToggleFunction ? (this->*Entry.ToggleFunction)(World, ViewportClient, Cursor) : true;
    }
    return false;
}

bool UEngine::IsEngineStat(const FString& Name) const {
    for (const FEngineStatEntry& Entry : EngineStatTable) {
        // The match ignores case and expects no prefix: "fps" matches, "STAT_FPS" does not.
        if (Entry.CommandNameString.Equals(Name, ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

// Name may carry arguments: "Detailed -Skip" runs as "STAT Detailed -Skip".
void UEngine::ExecEngineStat(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Name) {
    SetStatViewportClient(ViewportClient);
    Exec(World, *FString::Printf(u"STAT %s", Name), FLogRedirector::Get());
}

void UEngine::SetEngineStat(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Name, bool bShow) {
    // Each run flips the shown state, so the command runs only when the state differs from bShow.
    // Unknown names are ignored.
    if (ViewportClient && IsEngineStat(FString(Name)) && EngineStatsDetail::IsShown(ViewportClient, Name) != bShow) {
        ExecEngineStat(World, ViewportClient, Name);
    }
}

void UEngine::SetEngineStats(UWorld* World, UGameViewportClient* ViewportClient, const TArray<FString>& Names, bool bShow) {
    for (int32 Step = 0; Step < Names.Num(); ++Step) {
        // Hides run in reverse order. For {FPS, Unit}, showing goes FPS then Unit, and hiding goes
        // Unit then FPS.
        const int32 Index = bShow ? Step : Names.Num() - 1 - Step;
        SetEngineStat(World, ViewportClient, *Names[Index], bShow);
    }
}

// ---- Toggles ----

bool UEngine::ToggleStatNamedEvents(UWorld*, UGameViewportClient* ViewportClient, const TCHAR*) {
    if (!ViewportClient) return false;
    // The flip has already happened, so a shown state counts a request up and a hidden state
    // counts one down, floored at 0.
    if (EngineStatsDetail::IsShown(ViewportClient, u"NamedEvents")) {
        ++GCycleStatsShouldEmitNamedEvents;
    } else {
        GCycleStatsShouldEmitNamedEvents = FMath::Max(GCycleStatsShouldEmitNamedEvents - 1, 0);
    }
    // Not handled: the stats side sees the line too.
    return false;
}

bool UEngine::ToggleStatFPS(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR*) {
    if (ViewportClient && !EngineStatsDetail::IsShown(ViewportClient, u"FPS") && EngineStatsDetail::IsShown(ViewportClient, u"Detailed")) {
        // Hiding FPS while Detailed is shown turns Detailed off. The -Skip argument lets the flip
        // happen while ToggleStatDetailed returns early, leaving the other stats as they are.
        ExecEngineStat(World, ViewportClient, u"Detailed -Skip");
    }
    return true;
}

bool UEngine::ToggleStatUnit(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR*) {
    if (!ViewportClient) return false;
    // If UnitMax is shown, it is run again and Unit is forced shown, overriding any hide the flip
    // just made.
    if (EngineStatsDetail::IsShown(ViewportClient, u"UnitMax")) {
        ExecEngineStat(World, ViewportClient, u"UnitMax");
        EngineStatsDetail::SetShown(ViewportClient, u"Unit", true);
    }
    if (!EngineStatsDetail::IsShown(ViewportClient, u"Unit") && EngineStatsDetail::IsShown(ViewportClient, u"Detailed")) {
        ExecEngineStat(World, ViewportClient, u"Detailed -Skip");
    }
    return true;
}

bool UEngine::ToggleStatDetailed(UWorld* World, UGameViewportClient* ViewportClient, const TCHAR* Stream) {
    if (!ViewportClient) return false;
    if (FParseHelpers::HasParam(Stream, u"Skip")) return true;
    static const TArray<FString> DetailedStats = {u"FPS", u"Unit", u"UnitMax", u"UnitGraph", u"Raw"};
    // bShow is Detailed's new state, and UnitTime takes the opposite, so showing Detailed hides
    // UnitTime.
    const bool bShow = EngineStatsDetail::IsShown(ViewportClient, u"Detailed");
    SetEngineStats(World, ViewportClient, DetailedStats, bShow);
    SetEngineStat(World, ViewportClient, u"UnitTime", !bShow);
    return true;
}

bool UEngine::ToggleStatHitches(UWorld*, UGameViewportClient*, const TCHAR*) {
    // A hitch of its own, so that the list has something to show at once.
    FPlatformProcess::Sleep(0.11f);
    return false;
}

bool UEngine::ToggleStatSounds(UWorld*, UGameViewportClient* ViewportClient, const TCHAR* Stream) {
    if (!ViewportClient) return false;
    // A '?' prints the help, yet the flags are still set, so "?" alone gives SortDisabled.
    if (FCString::Strchr(Stream, u'?')) {
        static const TCHAR* const Help[] = {
            u"stat sounds description",
            u"  stat sounds off - Disables drawing stat sounds",
            u"  stat sounds sort=distance|class|name|waves|default",
            u"      distance - sort list by distance to player",
            u"      class - sort by sound class name",
            u"      name - sort by cue pathname",
            u"      waves - sort by waves' num",
            u"      default - sorting is no enabled",
            u"  stat sounds -debug - enables debugging mode like showing sound radius sphere and names, but only for cues with enabled property bDebug",
            u"",
            u"Ex. stat sounds sort=class -debug",
            u" This will show only debug sounds sorted by sound class",
        };
        for (const TCHAR* Line : Help) FLogRedirector::Get().Log(Line);
    }
    ViewportClient->SoundShowFlags = ParseStatSoundFlags(Stream);
    return true;
}

// "sort=class -debug" gives Debug | SortByClass, and a missing or unknown sort value gives
// SortDisabled. A leading "off" clears everything, so "off -debug" gives 0.
int32 ParseStatSoundFlags(const TCHAR* Args) {
    int32 Flags = 0;
    if (FParseHelpers::HasParam(Args, u"debug")) Flags |= EStatSoundFlags::Debug;
    if (FParseHelpers::HasParam(Args, u"longnames")) Flags |= EStatSoundFlags::LongNames;
    FString Sort;
    FParseHelpers::ValueToString(Args, u"sort=", Sort);
    if (Sort.Equals(u"distance", ESearchCase::IgnoreCase)) {
        Flags |= EStatSoundFlags::SortByDistance;
    } else if (Sort.Equals(u"class", ESearchCase::IgnoreCase)) {
        Flags |= EStatSoundFlags::SortByClass;
    } else if (Sort.Equals(u"name", ESearchCase::IgnoreCase)) {
        Flags |= EStatSoundFlags::SortByName;
    } else if (Sort.Equals(u"waves", ESearchCase::IgnoreCase)) {
        Flags |= EStatSoundFlags::SortByWavesNum;
    } else {
        Flags |= EStatSoundFlags::SortDisabled;
    }
    const TCHAR* Cursor = Args;
    if (FParseHelpers::MatchCommand(Cursor, u"off")) Flags = 0;
    return Flags;
}

// ---- What the stats show ----

FColor FrameRateStatColor(float FramesPerSecond) {
    // 29.4 fps is yellow and 29.5 is green.
    if (FramesPerSecond < 20.0f) return FColor(255, 0, 0);
    if (FramesPerSecond < 29.5f) return FColor(255, 255, 0);
    return FColor(0, 255, 0);
}

FColor AICountStatColor(int32 Count) {
    if (Count <= 12) return FColor(0, 255, 0);
    // Above 12 the colour shifts to red, becoming pure red from 20 up. For 13: Scale is 0.35, Red
    // is clamp(1.3) = 1 and Green is 0.7.
    const float Scale = 1.0f - FMath::Min(float(Count) * 0.05f, 1.0f);
    const float Red = FMath::Clamp(2.0f * (1.0f - Scale), 0.0f, 1.0f);
    const float Green = FMath::Clamp(2.0f * Scale, 0.0f, 1.0f);
    return FLinearColor(Red, Green, 0.0f).ToFColor(false);
}

void FHitchHistory::RecordFrame(double Now, float ThresholdSeconds) {
    // A LastTime of 0 means there is no earlier frame, so the first call only stamps the time.
    // With threshold 0.1, calls at 1.0 and 1.25 store 0.25 stamped 1.25.
    const bool bFirst = LastTime == 0.0;
    const float Duration = float(Now - LastTime);
    LastTime = Now;
    if (bFirst || Duration <= ThresholdSeconds) return;
    Durations[Next] = Duration;
    Stamps[Next] = Now;
    // Next is the next slot to write; once Count reaches Capacity, the oldest entry is
    // overwritten.
    Next = (Next + 1) % Capacity;
    Count = FMath::Min(Count + 1, Capacity);
}

TArray<float> FHitchHistory::VisibleHitches(double Now) const {
    TArray<float> Visible;
    for (int32 Step = 1; Step <= Count; ++Step) {
        // Hitches are read newest first: Step 1 is the slot before Next, and adding Capacity keeps
        // the index non-negative, so Next 0 gives Capacity - 1.
        const int32 Index = (Next - Step + Capacity) % Capacity;
        if (Now - Stamps[Index] <= ShowSeconds) Visible.Add(Durations[Index]);
    }
    return Visible;
}

FColor FHitchHistory::HitchColor(float Seconds) {
    if (Seconds <= 0.2f) return FColor(0, 255, 0);
    if (Seconds <= 0.3f) return FColor(255, 255, 0);
    return FColor(255, 0, 0);
}

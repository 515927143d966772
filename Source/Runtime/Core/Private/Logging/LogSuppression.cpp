/*
 * A registry of log categories by name that applies verbosity settings from the config file, the
 * command line and console "Log" commands. Several category objects may share a name; each newly
 * registered one copies the state of the others, so they act as one. Boot commands only record
 * per-name values in BootSettings, which ApplyBootSettings lays on categories as they register or
 * when ApplyConfiguration runs; console commands change registered categories directly.
 * ToggleMemory keeps the last nonzero level per name, so a toggle or "on" can restore it, and a
 * change to the Global pseudo-category spreads to every category.
 */
#include "Logging/LogSuppression.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Logging/LogCategory.h"
#include "Logging/LogMacros.h"
#include "Misc/CString.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"

// The pseudo-categories: "Global" stands for every category in commands, "BootGlobal" holds
// the ini's global setting. Declared like any other so that they list and toggle as such.
namespace LogSuppressionDetail {
DEFINE_LOG_CATEGORY_STATIC(BootGlobal, All, All);
DEFINE_LOG_CATEGORY_STATIC(Global, All, All);
} // namespace LogSuppressionDetail

namespace {
// A verbosity byte holds the level in its VerbosityMask bits and the break flag in the BreakOnLog
// bit.
constexpr uint8 LevelMask = EVerbosityLevel::VerbosityMask;
constexpr uint8 BreakFlag = EVerbosityLevel::BreakOnLog;

FORCEINLINE uint8 Min(uint8 A, uint8 B) { return A < B ? A : B; }
FORCEINLINE uint8 Max(uint8 A, uint8 B) { return A > B ? A : B; }
// Replaces the level of a verbosity value, keeping the break flag and any other high bits.
FORCEINLINE uint8 WithLevel(uint8 Value, uint8 Level) { return uint8((Value & ~LevelMask) | Level); }

// Function-local statics are built on first call, so they are ready even for categories registered
// during static initialisation.
const FName& BootGlobalName() {
    static const FName Name(u"BootGlobal");
    return Name;
}
const FName& ResetName() {
    static const FName Name(u"Reset");
    return Name;
}

// Printed line by line for a bare "Log" command.
const TCHAR* const HelpLines[] = {
    u"------- Log conventions",
    u"[cat]   = a category for the command to operate on, or 'global' for all categories.",
    u"[level] = verbosity level, one of: none, error, warning, display, log, verbose, all, default",
    u"At boot time, compiled in default is overridden by ini files setting, which is overridden by command line",
    u"------- Log console command usage",
    u"Log list            - list all log categories",
    u"Log list [string]   - list all log categories containing a substring",
    u"Log reset           - reset all log categories to their boot-time default",
    u"Log [cat]           - toggle the display of the category [cat]",
    u"Log [cat] off       - disable display of the category [cat]",
    u"Log [cat] on        - resume display of the category [cat]",
    u"Log [cat] [level]   - set the verbosity level of the category [cat]",
    u"Log [cat] break     - toggle the debug break on display of the category [cat]",
    u"------- Log command line",
    u"-LogCmds=\"[arguments],[arguments]...\"           - applies a list of console commands at boot time",
    u"-LogCmds=\"foo verbose, bar off\"         - turns on the foo category and turns off the bar category",
    u"------- Environment variables",
    u"Any command line option can be set via the environment variable VT-CmdLineArgs",
    u"set VT-CmdLineArgs=\"-LogCmds=foo verbose breakon, bar off\"",
    u"------- Config file",
    u"[Core.Log]",
    u"global=[default verbosity for things not listed later]",
    u"[cat]=[level]",
    u"foo=verbose break",
};

void WriteCategoryLine(FOutputDevice& Ar, const FString& Name, uint8 Verbosity, bool bBreak) {
    // Pads the name to 40 columns and the level name to 12.
    Ar.LogFormat(u"%-40s  %-12s  %s", *Name, ToString(EVerbosityLevel::Type(Verbosity)),
                 bBreak ? u" - DebugBreak" : u"");
}
} // namespace

FLogSuppression& FLogSuppression::Get() {
    // Allocated and never freed, so categories destroyed at exit can still unregister.
    static FLogSuppression* const Instance = new FLogSuppression();
    return *Instance;
}

FLogSuppression::FLogSuppression() = default;

// Collects every category registered under Name.
void FLogSuppression::FindRecords(const FName& Name, TArray<FLogCategory*>& Out) const {
    CategoriesByName.MultiFind(Name, Out, true);
}

// Each category with an already-registered name copies the state of those already there, so all
// objects of one name stay in step.
void FLogSuppression::RegisterCategory(FLogCategory* Category) {
    const FName Name = Category->CategoryName;
    CategoryNames.Add(Category, Name);
    TArray<FLogCategory*> Existing;
    FindRecords(Name, Existing);
    for (FLogCategory* Other : Existing) {
        if (Other == Category) {
            // Registering the same object twice is fatal, and so is a differing compile-time
            // verbosity under one name.
            LowLevelFatalError(__FILE__, __LINE__,
                               u"Log suppression category %s was somehow declared twice with the same data.",
                               *Name.ToString());
        }
        if (Other->CompileTimeVerbosity != Category->CompileTimeVerbosity) {
            LowLevelFatalError(__FILE__, __LINE__,
                               u"Log suppression category %s is defined multiple times with different compile time verbosity.",
                               *Name.ToString());
        }
        Category->Verbosity = Other->Verbosity;
        Category->bBreakOnLog = Other->bBreakOnLog;
        Category->DefaultVerbosity = Other->DefaultVerbosity;
    }
    CategoriesByName.Add(Name, Category);
    // Only the first category of a name takes the boot settings; later ones inherited them above.
    if (Existing.Num() == 0) ApplyBootSettings(Category, Name);
}

void FLogSuppression::UnregisterCategory(FLogCategory* Category) {
    const FName* Name = CategoryNames.Find(Category);
    if (!Name) return;
    CategoriesByName.Remove(*Name, Category);
    CategoryNames.Remove(Category);
}

void FLogSuppression::ApplyBootSettings(FLogCategory* Category, const FName& Name) {
    const uint8* Setting = BootSettings.Find(Name);
    // The name's own boot setting, else the global one; with neither, the category keeps its
    // constructor values.
    if (!Setting) Setting = BootSettings.Find(BootGlobalName());
    if (Setting) {
        Category->DefaultVerbosity = *Setting;
        Category->Verbosity = Min(*Setting & LevelMask, Category->CompileTimeVerbosity);
        Category->bBreakOnLog = (*Setting & BreakFlag) ? 1 : 0;
    }
    // Recorded so the first toggle or "on" restores this level.
    if (Category->Verbosity != 0) ToggleMemory.Add(Name, Category->Verbosity);
}

void FLogSuppression::ApplyConfiguration() {
    if (GConfig) {
        if (const FConfigSection* Section = GConfig->FindSection(u"Core.Log", false, true, GEngineIni)) {
            // Copied first: a setting never changes the section, but the section may live in a
            // file the cache could reorganise while commands run.
            TArray<FString> Commands;
            // Each key and value becomes a boot command, for example "foo=verbose break" gives
            // "foo verbose break". The key "global" becomes BootGlobal in ProcessCommandString.
            for (const auto& Pair : *Section) Commands.Add(Pair.Key.ToString() + u" " + Pair.Value);
            for (const FString& Command : Commands) ProcessCommandString(Command, true);
        }
    }
    // The boot settings are then laid again over every category already registered.
    for (const auto& Pair : CategoriesByName) ApplyBootSettings(Pair.Value, Pair.Key);
}

void FLogSuppression::ProcessCommandString(const FString& Commands, bool bFromBoot) {
    FString Text = Commands;
    Text.TrimLeading();
    // One pair of surrounding quotes is dropped, as written in -LogCmds="...".
    if (Text.StartsWith(u"\"", ESearchCase::CaseSensitive)) Text.RemoveAt(0);
    if (Text.EndsWith(u"\"", ESearchCase::CaseSensitive)) Text.RemoveAt(Text.Len() - 1);
    Text.TrimLeading();

    TArray<FString> Pieces;
    // Commands are comma-separated, and each may start with "Log ".
    Text.ParseIntoArray(Pieces, u",", true);
    for (FString& Piece : Pieces) {
        Piece.TrimLeading();
        if (Piece.StartsWith(u"Log ", ESearchCase::IgnoreCase)) Piece.RemoveAt(0, 4);
        TArray<FString> Words;
        Piece.ParseIntoArrayWS(Words);
        if (Words.Num() == 0) continue;

        FName Category(*Words[0]);
        // At boot, "global" names the stored global setting, not the Global category.
        if (bFromBoot && Category == NAME_Global) Category = BootGlobalName();

        TArray<FLogCategory*> Targets;
        uint8 Value = 0;
        // Boot commands start from the name's stored setting, else the global one, else 0. Console
        // commands start from the last registered category of that name, or from 0 with no targets
        // when none exists.
        if (bFromBoot) {
            const uint8* Setting = BootSettings.Find(Category);
            if (!Setting) Setting = BootSettings.Find(BootGlobalName());
            if (Setting) Value = *Setting;
        } else {
            FindRecords(Category, Targets);
            if (Targets.Num() > 0) {
                const FLogCategory* Last = Targets.Last();
                Value = uint8(Last->Verbosity | (Last->bBreakOnLog ? BreakFlag : 0));
            }
        }

        // The level "on" restores: what the name last showed, else everything.
        auto RememberedLevel = [this, &Category]() -> uint8 {
            const uint8* Level = ToggleMemory.Find(Category);
            return (Level && *Level != 0) ? *Level : uint8(EVerbosityLevel::VeryVerbose);
        };

        // At the console a bare name toggles: a shown category is hidden with level 0, and a
        // hidden one gets its remembered level back. The break flag is kept either way.
        if (Words.Num() == 1) {
            if (bFromBoot) {
                // A bare name at boot keeps the setting it already has.
            } else if (Category == ResetName()) {
                // "Reset" returns every category to its DefaultVerbosity, capped at its
                // compile-time verbosity, with the break flag taken from it.
                for (const auto& Pair : CategoryNames) {
                    FLogCategory* Record = Pair.Key;
                    Record->Verbosity = Min(Record->DefaultVerbosity & LevelMask, Record->CompileTimeVerbosity);
                    Record->bBreakOnLog = (Record->DefaultVerbosity & BreakFlag) ? 1 : 0;
                    if (Record->Verbosity != 0) ToggleMemory.Add(Pair.Value, Record->Verbosity);
                }
                continue;
            } else if ((Value & LevelMask) != 0) {
                Value = WithLevel(Value, 0);
            } else {
                Value = WithLevel(Value, RememberedLevel());
            }
        }

        // Words apply left to right, so a later level overrides an earlier one. Unknown words are
        // ignored, and "break break" cancels out.
        for (int32 WordIndex = 1; WordIndex < Words.Num(); ++WordIndex) {
            const TCHAR* Word = *Words[WordIndex];
            auto Is = [Word](const TCHAR* Candidate) { return FCString::Stricmp(Word, Candidate) == 0; };
            if (Is(u"none") || Is(u"fatal") || Is(u"off")) {
                Value = WithLevel(Value, EVerbosityLevel::Fatal);
            } else if (Is(u"error")) {
                Value = WithLevel(Value, EVerbosityLevel::Error);
            } else if (Is(u"warning")) {
                Value = WithLevel(Value, EVerbosityLevel::Warning);
            } else if (Is(u"display")) {
                Value = WithLevel(Value, EVerbosityLevel::Display);
            } else if (Is(u"log")) {
                Value = WithLevel(Value, EVerbosityLevel::Log);
            } else if (Is(u"verbose")) {
                Value = WithLevel(Value, EVerbosityLevel::Verbose);
            } else if (Is(u"veryverbose") || Is(u"all")) {
                Value = WithLevel(Value, EVerbosityLevel::VeryVerbose);
            } else if (Is(u"on")) {
                Value = WithLevel(Value, RememberedLevel());
            } else if (Is(u"default")) {
                // At boot, "default" leaves the value unchanged; at the console it takes the first
                // target's DefaultVerbosity, break flag included.
                if (!bFromBoot && Targets.Num() > 0) Value = Targets[0]->DefaultVerbosity;
            } else if (Is(u"break")) {
                Value ^= BreakFlag;
            }
        }

        if (bFromBoot) {
            // A global boot setting drops every setting stored before it. "foo verbose, global
            // log" keeps only the global entry, while "global log, foo verbose" keeps both.
            if (Category == BootGlobalName()) BootSettings.Empty();
            BootSettings.Add(Category, Value);
        } else {
            for (FLogCategory* Target : Targets) {
                // Each target is capped at its own compile-time verbosity.
                Target->Verbosity = Min(Value & LevelMask, Target->CompileTimeVerbosity);
                Target->bBreakOnLog = (Value & BreakFlag) ? 1 : 0;
            }
            // The Global pseudo-category is one of the targets here; its new state is then spread
            // to every category.
            if (Category == NAME_Global) ApplyGlobalVerbosity();
        }
        // Kept per name, so a later toggle or "on" restores this level.
        if ((Value & LevelMask) != 0) ToggleMemory.Add(Category, uint8(Value & LevelMask));
    }
}

// Spreads the Global category's change relative to its previous level. With old 4 and new 2, a
// category at 5 drops to 2 and one at 1 stays at 1. With old 2 and new 4, the one at 1 rises to 4
// unless its compile-time cap is lower, and the one at 5 stays. The break flag is copied only when
// the global flag itself changed.
void FLogSuppression::ApplyGlobalVerbosity() {
    TArray<FLogCategory*> GlobalRecords;
    FindRecords(FName(NAME_Global), GlobalRecords);
    if (GlobalRecords.Num() == 0) return;
    const FLogCategory* GlobalRecord = GlobalRecords.Last();

    const uint8 NewVerbosity = GlobalRecord->Verbosity;
    const uint8 OldVerbosity = OldGlobalVerbosity;
    OldGlobalVerbosity = NewVerbosity;
    const bool bGlobalBreak = GlobalRecord->bBreakOnLog != 0;
    const bool bBreakChanged = bGlobalBreak != bOldGlobalBreak;
    bOldGlobalBreak = bGlobalBreak;

    for (const auto& Pair : CategoryNames) {
        FLogCategory* Record = Pair.Key;
        uint8 Verbosity = Record->Verbosity;
        if (NewVerbosity < OldVerbosity) {
            Verbosity = Min(Verbosity, NewVerbosity);
        } else if (NewVerbosity > OldVerbosity) {
            Verbosity = Min(Max(Verbosity, NewVerbosity), Record->CompileTimeVerbosity);
        }
        if (Verbosity != 0) ToggleMemory.Add(Pair.Value, Verbosity);
        Record->Verbosity = Verbosity;
        if (bBreakChanged) Record->bBreakOnLog = bGlobalBreak ? 1 : 0;
    }
}

// Handles console commands that start with "LOG" and returns false for anything else.
bool FLogSuppression::Exec(UWorld*, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    if (!FParseHelpers::MatchCommand(Cursor, u"LOG")) return false;

    // Lists matching categories sorted case-insensitively by name; a name shared by several
    // categories appears once per category.
    if (FParseHelpers::MatchCommand(Cursor, u"LIST")) {
        const FString Pattern = FParseHelpers::Token(Cursor, false);
        struct FEntry {
            FString Name;
            uint8 Verbosity;
            bool bBreak;
        };
        TArray<FEntry> Entries;
        for (const auto& Pair : CategoryNames) {
            FString Name = Pair.Value.ToString();
            if (Pattern.IsEmpty() || Name.Contains(Pattern, ESearchCase::IgnoreCase)) {
                Entries.Add(FEntry{std::move(Name), Pair.Key->Verbosity, Pair.Key->bBreakOnLog != 0});
            }
        }
        Entries.StableSort([](const FEntry& A, const FEntry& B) { return FCString::Stricmp(*A.Name, *B.Name) < 0; });
        for (const FEntry& Entry : Entries) WriteCategoryLine(Ar, Entry.Name, Entry.Verbosity, Entry.bBreak);
        return true;
    }

    FString Rest(Cursor);
    Rest.TrimLeading();
    if (Rest.IsEmpty()) {
        for (const TCHAR* Line : HelpLines) Ar.Log(Line);
        return true;
    }

    // Levels by name before the command. Afterwards only categories whose level changed are
    // printed, with a name missing from the snapshot counting as 0.
    TMap<FName, uint8> Before;
    for (const auto& Pair : CategoriesByName) Before.Add(Pair.Key, Pair.Value->Verbosity);
    ProcessCommandString(Rest, false);
    for (const auto& Pair : CategoryNames) {
        const FLogCategory* Record = Pair.Key;
        if (Record->Verbosity != Before.FindRef(Pair.Value)) {
            WriteCategoryLine(Ar, Pair.Value.ToString(), Record->Verbosity, Record->bBreakOnLog != 0);
        }
    }
    return true;
}

// FURL: the address that names where to go, a local map or a server with the map it runs, with
// options that travel with the player and an arrival portal. Text form:
//   [protocol ":"] ["//"] [host [":" port] "/"] map {"?" option} ["#" portal]
// A value type that owns its strings. Parsing never fails loudly: a rejected text leaves the
// default URL with Valid 0. The process-wide defaults every URL starts from are read from
// section "URL" of the engine ini; all of this runs on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/NativeClassMacros.h"

class FArchive;
struct FUrlDefaults;

// How a parsed URL builds on its base.
enum ETravelType : uint8 {
    // Nothing from the base.
    TRAVEL_Absolute = 0,
    // Keeps the base's options.
    TRAVEL_Partial = 1,
    // Keeps the base's protocol, host, port, map, portal and options.
    TRAVEL_Relative = 2,
    TRAVEL_MAX = 3,
};
// Reflected from the engine's enumeration table.
DECLARE_SCRIPT_ENUM(ETravelType)

struct FURL {
    FString Protocol;
    FString Host;
    int32 Port = 0;
    // A long package name ("/Game/Maps/Arena"), or a file path for the local-file form.
    FString Map;
    // Never set by the parser; copied with the record.
    FString RedirectURL;
    // Options in the order added, each "Key" or "Key=Value".
    TArray<FString> Op;
    FString Portal;
    // 1 when the text parsed, 0 when it was rejected.
    int32 Valid = 1;

    // A local map: the defaults' protocol, host, port and portal (copied, not loaded), the map
    // the file's base name or, without a file (null), the default map. The default URL, to
    // which a rejected URL is reset, is the one without a file.
    FURL();
    explicit FURL(const TCHAR* LocalFilename);
    // Parses TextURL on top of Base as Type says (Base may be null for TRAVEL_Absolute). Loads
    // the defaults when they are not loaded yet. An option "-Key" removes Key from the options
    // and from section "DefaultPlayer" of the game ini, which is then written back.
    FURL(const FURL* Base, const TCHAR* TextURL, ETravelType Type);

    // Replaces the first option with the same key (the text before its first "=", ignoring
    // case), else appends.
    void AddOption(const TCHAR* Option);
    // Removes every option that begins with Key (ignoring case) and, for each, Key from
    // Section ("DefaultPlayer" when null) of the ini Filename (the game ini when empty),
    // writing that file back when something was taken out. A null Key does nothing.
    void RemoveOption(const TCHAR* Key, const TCHAR* Section = nullptr, const FString& Filename = FString());
    // The rest of the first option that begins with Match (ignoring case) where Match ends in
    // "=", or the option continues with "=" or ends: the value for "Game=", "" for a flag
    // asked by its key, "=value" for a valued option asked by its key. Default when none
    // qualifies or Match is empty. The result points into Op and lives until Op changes.
    const TCHAR* GetOption(const TCHAR* Match, const TCHAR* Default) const;
    bool HasOption(const TCHAR* Key) const { return GetOption(Key, nullptr) != nullptr; }
    // Adds every key of Section of the ini Filename (the game ini when empty) as "Key=Value"
    // through AddOption, so saved options replace options of the same key.
    void LoadURLConfig(const TCHAR* Section, const FString& Filename = FString());

    // The protocol is the default one (ignoring case).
    bool IsInternal() const;
    // Internal and without a host: a map of this process.
    bool IsLocalInternal() const;

    // The text form. Without bFullyQualified, the protocol, host and port are left out where
    // they are the defaults, so a local map prints as map, options and portal only.
    FString ToString(bool bFullyQualified = false) const;

    // Equal protocol, host, map, portal and options (ignoring case) and port.
    bool operator==(const FURL& Other) const;
    bool operator!=(const FURL& Other) const { return !(*this == Other); }

    // Loads the defaults (the engine calls this while it initialises).
    static void StaticInit();
    // Empties the defaults and marks them not loaded; the next parse loads them again.
    static void StaticExit();
    // The defaults as last loaded (empty and port 0 while not loaded).
    static const FUrlDefaults& GetDefaults();
    static bool AreDefaultsLoaded();
    // The map a URL names when its text names none: GameDefaultMap of the game maps settings,
    // loaded with the defaults.
    static const FString& GetGameDefaultMap();

private:
    void Parse(const TCHAR* Text);
    void AddOptionChars(const TCHAR* Option, int32 Length);
    void Reject();
};

// Reflected as struct "URL" of "/Script/Engine".
DECLARE_SCRIPT_STRUCT(FURL)

// Protocol, Host, Map, Portal, Op, then Port and Valid as 32-bit integers.
FArchive& operator<<(FArchive& Ar, FURL& Url);

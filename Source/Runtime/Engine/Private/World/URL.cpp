#include "World/URL.h"

#include "Misc/CString.h"
#include "Misc/Char.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"

IMPLEMENT_SCRIPT_STRUCT(FURL, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Protocol", &FURL::Protocol);
    Builder.Property(u"Host", &FURL::Host);
    Builder.Property(u"Port", &FURL::Port);
    Builder.Property(u"Map", &FURL::Map);
    Builder.Property(u"RedirectURL", &FURL::RedirectURL);
    Builder.Property(u"Op", &FURL::Op);
    Builder.Property(u"Portal", &FURL::Portal);
    Builder.Property(u"Valid", &FURL::Valid);
}

namespace {

constexpr const TCHAR* GUrlSection = TEXT("URL");
constexpr const TCHAR* GDefaultPlayerSection = TEXT("DefaultPlayer");
// The game maps settings object is not part of the engine yet; until it is, its GameDefaultMap
// is read from where that object keeps it in the engine ini.
constexpr const TCHAR* GGameMapsSettingsSection = TEXT("/Script/EngineSettings.GameMapsSettings");

struct FLoadedUrlDefaults {
    FUrlDefaults Url;
    FString GameDefaultMap;
    bool bLoaded = false;

    void Load() {
        Url.LoadFromConfig();
        GameDefaultMap.Empty();
        if (GConfig) GConfig->GetString(GGameMapsSettingsSection, TEXT("GameDefaultMap"), GameDefaultMap, GEngineIni);
        bLoaded = true;
    }
};

// A function-local record: URLs are made by static constructors of other files (reflection
// defaults) before this file's globals would be.
FLoadedUrlDefaults& LoadedDefaults() {
    static FLoadedUrlDefaults Record;
    return Record;
}
const FUrlDefaults& Defaults() { return LoadedDefaults().Url; }

const FString& GameIniOr(const FString& Filename) { return Filename.IsEmpty() ? GGameIni : Filename; }

// The first index of Char within Text[From, Length), or INDEX_NONE.
int32 FindCharIn(const TCHAR* Text, int32 Length, TCHAR Char, int32 From = 0) {
    for (int32 Index = From; Index < Length; ++Index) {
        if (Text[Index] == Char) return Index;
    }
    return INDEX_NONE;
}

// Whether Text (Length characters) begins with Word, ignoring case, and the character after it,
// if any, is not a letter or digit: "Level.umap" ends in the map extension, "x.umapx" does not.
bool BeginsWithWord(const TCHAR* Text, int32 Length, const TCHAR* Word, int32 WordLength) {
    if (WordLength == 0 || Length < WordLength) return false;
    if (FCString::Strnicmp(Text, Word, SIZE_T(WordLength)) != 0) return false;
    return Length == WordLength || !FChar::IsAlnum(Text[WordLength]);
}

// Whether the dot at Dot (Length characters to the end of the address) starts the map
// extension, the save-game extension or the demo extension, so the text before it is a file
// name rather than a host name.
bool StartsFileExtension(const TCHAR* Dot, int32 Length) {
    const FString& MapExtension = FPackageName::GetMapPackageExtension();
    const FString& SaveExt = Defaults().SaveExt;
    return BeginsWithWord(Dot, Length, *MapExtension, MapExtension.Len()) ||
           BeginsWithWord(Dot + 1, Length - 1, *SaveExt, SaveExt.Len()) ||
           BeginsWithWord(Dot + 1, Length - 1, TEXT("demo"), 4);
}

bool HoldsOptionMark(const FString& Text) {
    int32 Unused = INDEX_NONE;
    return Text.FindChar(TEXT('?'), Unused) || Text.FindChar(TEXT('#'), Unused);
}

// Takes Key out of a saved options section and writes the file back when that removed anything.
void RemoveSavedOption(const TCHAR* Key, const TCHAR* Section, const FString& Filename) {
    if (!GConfig) return;
    FConfigSection* Found = GConfig->FindSection(Section, false, true, Filename);
    if (!Found) return;
    // Find, not add: a key that is no name yet is in no section, and hostile addresses must not
    // grow the name table.
    const FName KeyName(Key, ENameFindMode::Find);
    if (KeyName.IsNone() || Found->Remove(KeyName) == 0) return;
    if (FConfigFile* File = GConfig->FindInCache(Filename)) File->bDirty = true;
    GConfig->Flush(false, Filename);
}

} // namespace

FURL::FURL() : FURL(nullptr) {}

FURL::FURL(const TCHAR* LocalFilename) {
    const FLoadedUrlDefaults& Record = LoadedDefaults();
    Protocol = Record.Url.Protocol;
    Host = Record.Url.Host;
    Port = Record.Url.Port;
    Portal = Record.Url.Portal;
    Map = LocalFilename ? FPaths::GetBaseFilename(FString(LocalFilename)) : Record.GameDefaultMap;
}

FURL::FURL(const FURL* Base, const TCHAR* TextURL, ETravelType Type) {
    if (!LoadedDefaults().bLoaded) LoadedDefaults().Load();
    const FUrlDefaults& Record = Defaults();
    Protocol = Record.Protocol;
    Host = Record.Host;
    Port = Record.Port;
    Portal = Record.Portal;
    Map = LoadedDefaults().GameDefaultMap;

    if (Base && Type == TRAVEL_Relative) {
        Protocol = Base->Protocol;
        Host = Base->Host;
        Map = Base->Map;
        Portal = Base->Portal;
        Port = Base->Port;
    }
    if (Base && (Type == TRAVEL_Relative || Type == TRAVEL_Partial)) Op = Base->Op;

    Parse(TextURL ? TextURL : TEXT(""));
    if (Valid && (HoldsOptionMark(Protocol) || HoldsOptionMark(Host) || HoldsOptionMark(Portal))) Reject();
}

// The address is read as views into the caller's text (no copy is cut up): R and RLength are
// what remains of it as each part is taken off the front.
void FURL::Parse(const TCHAR* Text) {
    const FUrlDefaults& Record = Defaults();
    const TCHAR* R = Text;
    while (*R == TEXT(' ')) ++R;
    int32 RLength = FCString::Strlen(R);

    // Options and portal: every segment after a "?" or "#" up to the next one.
    int32 Mark = 0;
    while (Mark < RLength && R[Mark] != TEXT('?') && R[Mark] != TEXT('#')) ++Mark;
    for (int32 At = Mark; At < RLength;) {
        const int32 Start = At + 1;
        int32 End = Start;
        while (End < RLength && R[End] != TEXT('?') && R[End] != TEXT('#')) ++End;
        if (R[At] == TEXT('#')) {
            Portal = FString(End - Start, R + Start);
        } else if (End > Start && R[Start] == TEXT('-')) {
            const FString Key(End - Start - 1, R + Start + 1);
            RemoveOption(*Key, GDefaultPlayerSection, GGameIni);
        } else {
            AddOptionChars(R + Start, End - Start);
        }
        At = End;
    }
    RLength = Mark;

    // A local file: a drive letter, or a rooted path that is no package name.
    if (RLength > 2 && ((R[0] != TEXT('[') && R[1] == TEXT(':')) ||
                        (R[0] == TEXT('/') && !FPackageName::CheckLongPackageName(FString(RLength, R), true)))) {
        Protocol = Record.Protocol;
        Map = FString(RLength, R);
        Portal = Record.Portal;
        Host.Empty();
        return;
    }

    // Protocol: a ":" that comes before any "[" or "." (a port follows a host, which has one).
    const int32 Colon = FindCharIn(R, RLength, TEXT(':'));
    int32 Bracket = FindCharIn(R, RLength, TEXT('['));
    int32 Dot = FindCharIn(R, RLength, TEXT('.'));
    if (Colon >= 2 && (Bracket == INDEX_NONE || Colon < Bracket) && (Dot == INDEX_NONE || Colon < Dot)) {
        Protocol = FString(Colon, R);
        R += Colon + 1;
        RLength -= Colon + 1;
    }
    if (RLength >= 2 && R[0] == TEXT('/') && R[1] == TEXT('/')) {
        R += 2;
        RLength -= 2;
        Host.Empty();
    }

    // Host: a dotted name that is not a file name, or a bracketed address.
    Dot = FindCharIn(R, RLength, TEXT('.'));
    Bracket = FindCharIn(R, RLength, TEXT('['));
    if (Bracket != INDEX_NONE || (Dot >= 1 && !StartsFileExtension(R + Dot, RLength - Dot))) {
        const int32 Slash = FindCharIn(R, RLength, TEXT('/'));
        int32 HostLength = Slash == INDEX_NONE ? RLength : Slash;
        const TCHAR* MapText = R + (Slash == INDEX_NONE ? RLength : Slash + 1);
        const int32 MapLength = Slash == INDEX_NONE ? 0 : RLength - Slash - 1;

        // An address in brackets holds colons of its own: the port's colon follows the "]".
        const int32 Close = FindCharIn(R, HostLength, TEXT(']'));
        const int32 PortColon = FindCharIn(R, HostLength, TEXT(':'), Close == INDEX_NONE ? 0 : Close);
        if (PortColon != INDEX_NONE) {
            // The digits end at the "/", "?" or "#" that ends the host part at the latest.
            Port = FCString::Atoi(R + PortColon + 1);
            HostLength = PortColon;
        }
        if (Close != INDEX_NONE && FindCharIn(R, HostLength, TEXT('[')) != INDEX_NONE) {
            Host = FString(Close > 1 ? Close - 1 : 0, R + 1);
        } else {
            Host = FString(HostLength, R);
        }
        if (Protocol.Equals(Record.Protocol, ESearchCase::IgnoreCase)) {
            Map = LoadedDefaults().GameDefaultMap;
        } else {
            Map.Empty();
        }
        R = MapText;
        RLength = MapLength;
    }

    // Map: a long package name as it is, else a file, else a map package under the content roots.
    if (RLength == 0) return;
    if (R[0] == TEXT('/')) {
        Map = FString(RLength, R);
        return;
    }
    const FString Name(RLength, R);
    FString LongName;
    if (FPaths::FileExists(Name)) {
        // A file outside every content root has no package name: nothing could load it.
        if (!FPackageName::TryFilenameToLongPackageName(Name, LongName)) return Reject();
        Map = LongName;
        return;
    }
    if (FPackageName::FindIllegalCharacters(Name)) return Reject();
    FString Filename;
    if (!FPackageName::FindPackageOnDisk(Name + FPackageName::GetMapPackageExtension(), &LongName, &Filename) ||
        !Filename.EndsWith(FPackageName::GetMapPackageExtension(), ESearchCase::IgnoreCase)) {
        return Reject();
    }
    Map = LongName;
}

void FURL::Reject() {
    *this = FURL();
    Valid = 0;
}

void FURL::AddOption(const TCHAR* Option) {
    if (Option) AddOptionChars(Option, FCString::Strlen(Option));
}

void FURL::AddOptionChars(const TCHAR* Option, int32 Length) {
    const int32 Equals = FindCharIn(Option, Length, TEXT('='));
    const int32 KeyLength = Equals == INDEX_NONE ? Length : Equals;
    for (FString& Existing : Op) {
        if (Existing.Len() < KeyLength || FCString::Strnicmp(*Existing, Option, SIZE_T(KeyLength)) != 0) continue;
        if (Existing.Len() == KeyLength || Existing[KeyLength] == TEXT('=')) {
            Existing = FString(Length, Option);
            return;
        }
    }
    Op.Add(FString(Length, Option));
}

void FURL::RemoveOption(const TCHAR* Key, const TCHAR* Section, const FString& Filename) {
    if (!Key) return;
    const int32 KeyLength = FCString::Strlen(Key);
    const TCHAR* SectionName = Section ? Section : GDefaultPlayerSection;
    const FString& File = GameIniOr(Filename);
    for (int32 Index = Op.Num() - 1; Index >= 0; --Index) {
        const FString& Option = Op[Index];
        if (Option.Len() < KeyLength || FCString::Strnicmp(*Option, Key, SIZE_T(KeyLength)) != 0) continue;
        Op.RemoveAt(Index);
        RemoveSavedOption(Key, SectionName, File);
    }
}

const TCHAR* FURL::GetOption(const TCHAR* Match, const TCHAR* Default) const {
    if (!Match || !*Match) return Default;
    const int32 MatchLength = FCString::Strlen(Match);
    const bool bMatchEndsWithEquals = Match[MatchLength - 1] == TEXT('=');
    for (const FString& Option : Op) {
        if (Option.Len() < MatchLength || FCString::Strnicmp(*Option, Match, SIZE_T(MatchLength)) != 0) continue;
        const TCHAR* Rest = *Option + MatchLength;
        if (bMatchEndsWithEquals || *Rest == TEXT('=') || *Rest == 0) return Rest;
    }
    return Default;
}

void FURL::LoadURLConfig(const TCHAR* Section, const FString& Filename) {
    TArray<FString> Lines;
    if (!GConfig || !GConfig->GetSection(Section, Lines, GameIniOr(Filename))) return;
    for (const FString& Line : Lines) AddOption(*Line);
}

bool FURL::IsInternal() const { return Protocol.Equals(Defaults().Protocol, ESearchCase::IgnoreCase); }

bool FURL::IsLocalInternal() const { return IsInternal() && Host.IsEmpty(); }

FString FURL::ToString(bool bFullyQualified) const {
    const FUrlDefaults& Record = Defaults();
    const bool bOtherHost = !Host.Equals(Record.Host, ESearchCase::IgnoreCase);
    FString Result;
    Result.Reserve(Protocol.Len() + Host.Len() + Map.Len() + Portal.Len() + 16);
    if (bFullyQualified || !Protocol.Equals(Record.Protocol, ESearchCase::IgnoreCase)) {
        Result += Protocol;
        Result += TEXT(':');
        if (bOtherHost) Result += TEXT("//");
    }
    if (bOtherHost || Port != Record.Port) {
        Result += Host;
        if (Port != Record.Port) {
            Result += TEXT(':');
            Result.AppendInt(Port);
        }
        Result += TEXT('/');
    }
    Result += Map;
    for (const FString& Option : Op) {
        Result += TEXT('?');
        Result += Option;
    }
    if (!Portal.IsEmpty()) {
        Result += TEXT('#');
        Result += Portal;
    }
    return Result;
}

bool FURL::operator==(const FURL& Other) const {
    if (Port != Other.Port || Op.Num() != Other.Op.Num()) return false;
    if (Protocol != Other.Protocol || Host != Other.Host || Map != Other.Map || Portal != Other.Portal) return false;
    for (int32 Index = 0; Index < Op.Num(); ++Index) {
        if (Op[Index] != Other.Op[Index]) return false;
    }
    return true;
}

void FURL::StaticInit() { LoadedDefaults().Load(); }

void FURL::StaticExit() { LoadedDefaults() = FLoadedUrlDefaults(); }

const FUrlDefaults& FURL::GetDefaults() { return Defaults(); }

bool FURL::AreDefaultsLoaded() { return LoadedDefaults().bLoaded; }

const FString& FURL::GetGameDefaultMap() { return LoadedDefaults().GameDefaultMap; }

FArchive& operator<<(FArchive& Ar, FURL& Url) {
    Ar << Url.Protocol << Url.Host << Url.Map << Url.Portal << Url.Op;
    Ar << Url.Port << Url.Valid;
    return Ar;
}

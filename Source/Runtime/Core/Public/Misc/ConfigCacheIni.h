// Configuration: ini files held in memory and the cache through which every subsystem reads and
// changes them. A file (FConfigFile) is a table of sections by name; a section (FConfigSection)
// is an ordered multimap from key name to value text. The cache (FConfigCacheIni; GConfig is
// the process-wide one) finds, loads, queries, updates and writes files by file name.
// Section names, file names and keys compare ignoring letter case. Reads never fail loudly: a
// missing file, section or key leaves the caller's variable as it was and returns false.
// No locks: a cache, file or section is used by one thread at a time (the game thread).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "UObject/NameTypes.h"

class FOutputDevice;
struct FVector;

// Receives one pair of a section: the key's text and the value.
DECLARE_DELEGATE_TwoParams(FKeyValueSink, const TCHAR*, const TCHAR*);

// Key/value pairs of one section. Several pairs may share a key (array values, kept in the
// order added); adding never merges or replaces. Find gives the value added last for a key;
// MultiFind lists newest first (oldest first with bMaintainOrder); FindPair and RemoveSingle
// compare values ignoring case; Remove(Key) removes every pair of the key.
class FConfigSection : public TMultiMap<FName, FString> {};

// One source file of a layered ini file.
struct FConfigLayerFile {
    FString FileName;
    // Loading the hierarchy fails when this file is missing.
    bool bRequired = false;
};

class FConfigFile : public TMap<FString, FConfigSection> {
public:
    // The file changed since it was last written.
    bool bDirty = false;
    // The file must never be written.
    bool bNoSave = false;
    // The base name the file was loaded under (such as "Engine"); the empty name until set.
    FName Name;
    // The layer files this file was combined from, by layer number 0 to 16.
    TMap<uint8, FConfigLayerFile> SourceLayers;
    // The combination of the layers alone, kept to compare against when writing a generated
    // file. Owned by this file; may be null.
    FConfigFile* SourceFile = nullptr;

    FConfigFile() = default;
    // Copies sections, flags, name and layers. The copy starts without a SourceFile: a source
    // file has exactly one owner, so code that hands one over moves the pointer itself.
    FConfigFile(const FConfigFile& Other);
    FConfigFile(FConfigFile&& Other) noexcept;
    FConfigFile& operator=(const FConfigFile& Other);
    FConfigFile& operator=(FConfigFile&& Other) noexcept;
    ~FConfigFile();

    // ---- Reading ini text (sections and pairs are added to what the file holds) ----
    // Takes the text literally: every key line adds a pair. Does not touch bDirty.
    void ParseIniText(const FString& Text);
    // Applies the text on top of the file: a key may start with an operator, '+' (add unless
    // an equal value exists), '.' (add), '-' (remove one equal value), '!' (remove the key);
    // a plain key replaces the newest value. Every key line sets bDirty.
    void MergeIniText(const FString& Text);
    // Replaces the sections with the parsed file (emptied also when it cannot be read). Does
    // nothing while GConfig exists with file operations disabled.
    void Read(const FString& Filename);
    // Merges the file; false, nothing changed, when it cannot be read.
    bool MergeFile(const FString& Filename);
    // Adds the sections and keys of Source that this file lacks, every value of such a key in
    // Source's order; keys already here keep their values. Sets bDirty when anything is added.
    void AddMissingKeys(const FConfigFile& Source);

    // ---- Typed access without the cache (no loading, no disk access) ----
    // False, Value unchanged, when section or key is missing or the value holds "LOCTEXT".
    bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value) const;
    // Creates the section and pair as needed; an existing (newest) value is replaced unless it
    // equals Value exactly. Sets bDirty on a change.
    void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value);
    // Whether the section holds Key with a value equal to Value ignoring case, or both texts
    // numbers equal as 32-bit floats.
    bool HasEquivalentValue(const TCHAR* SectionName, const FName& Key, const FString& Value) const;

    // ---- Writing ----
    // Writes the file when it is dirty, may be saved (bNoSave clear) and the command line
    // allows it ("nowrite", or "Multiprocess" without "MultiprocessSaveConfig", forbid it).
    // A file under the generated config directory gets only the keys whose values differ
    // from SourceFile; any other file gets every key, array keys with removal lines for the
    // values the layers define. The file on disk is replaced in one step, never left
    // half-written. True when nothing had to be written or saving succeeded; bDirty is
    // cleared on success and kept on failure.
    bool Write(const FString& Filename, bool bDoRemoteWrite = true, const FString& InitialText = FString());
    // Appends the lines of one key of a source file: removal lines for what the layers give
    // an array key, then one line per value.
    void AppendSourceFileKey(const TArray<FString>& Values, FString& Text, const FString& SectionName,
                             const FString& KeyName) const;
    // Rewrites DiskFilename with this file's sections, keeping the text of the disk file's
    // other sections as it is. With BaseIniName, DiskFilename is taken as one layer of that
    // base name: the layers below it become this file's SourceLayers and SourceFile (replacing
    // the old ones), so that only what differs from them is written (a generated file leaves
    // out equal values; a source file removes the array elements the layers below define).
    void WriteSectionsIntoFile(const FString& DiskFilename, const TCHAR* BaseIniName = nullptr);

    // ---- Layers and generated files ----
    // Fills this file from its layers and the generated (user-saved) file GeneratedFilename:
    // the layers combine into SourceFile (which must exist), the generated file is read over
    // this file, then the keys the layers have and this file lacks are added (the user is
    // asked first with "NOAUTOINIUPDATE"). A generated file of an older layout (a section
    // "IniVersion" or "Engine.Engine") or the switch "REGENERATEINIS" makes this file the
    // layers' result alone. False, this file unchanged, when a required layer is missing.
    bool GenerateFromLayers(const FString& GeneratedFilename, const TMap<uint8, FConfigLayerFile>& Layers,
                            bool bAllowGenerated);
    // Renames a section (names ignoring case). Into an existing section only the keys it lacks
    // are added, each with its first value, and the old section stays. Marks the file dirty
    // unless there was no section of the old name.
    void RenameSection(const TCHAR* OldName, const TCHAR* NewName);

private:
    void ProcessIniText(const FString& Text, bool bMerge);
};

// OnDisk: the process's cache, written back by Flush. InMemory: a scratch cache that gathers
// text and never writes.
enum class EConfigCacheKind : uint8 { OnDisk = 0, InMemory = 1 };

class FConfigCacheIni {
public:
    explicit FConfigCacheIni(EConfigCacheKind InKind);
    // Flushes and drops every file.
    virtual ~FConfigCacheIni();
    FConfigCacheIni(const FConfigCacheIni&) = delete;
    FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;

    // While disabled the cache neither reads, creates, writes nor deletes files.
    virtual void DisableFileOperations();
    virtual void EnableFileOperations();
    virtual bool AreFileOperationsDisabled();
    // Groups the values of KeyMany under the value of the KeyOne pair before them (see the
    // source for the exact rule); groups already in OutMap are extended.
    virtual void ParseOneToManyStrings(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyMany,
                                       TMap<FString, TArray<FString>>& OutMap, const FString& Filename);
    virtual void ParseOneToManyNames(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyMany,
                                     TMap<FName, TArray<FName>>& OutMap, const FString& Filename);
    // Prints, per file and largest first, the bytes its sections use and allocate, then the
    // totals with the file table's own storage.
    virtual void ShowMemoryUsage(FOutputDevice& Ar);
    // Bytes allocated by the file table and every file's sections (names and values included).
    virtual uint64 GetMaxMemoryUsage();
    // Calls Visitor once per pair of the section in storage order; false when the file (not
    // loaded when missing on disk) or the section is missing.
    virtual bool ForEachEntry(const FKeyValueSink& Visitor, const TCHAR* Section, const FString& Filename);

    // The loaded, created or already cached file; null for an empty name, or when the file is
    // not cached and either file operations are disabled or (without bCreateIfNotFound) it
    // does not exist on disk. The pointer stays valid until the file is dropped from the
    // cache or another file is added.
    FConfigFile* Find(const FString& Filename, bool bCreateIfNotFound);
    // The cached file, never loading; null when not cached.
    FConfigFile* FindInCache(const FString& Filename);
    // Writes the dirty files of that name (every file for an empty name), then with
    // bRemoveFromCache drops them. Does nothing for an InMemory cache.
    void Flush(bool bRemoveFromCache, const FString& Filename = FString());
    // Flush(true) of every file; called once at exit before GConfig is deleted.
    void Exit();

    // The section, or null. bForce adds a missing section; bForce or !bConst marks the file
    // dirty, since the caller may change the section.
    FConfigSection* FindSection(const TCHAR* Section, bool bForce, bool bConst, const FString& Filename);
    // Removes the section and brings the file on disk up to date: rewritten without it, or
    // deleted when no section is left (only where writing the file is allowed).
    void EmptySection(const TCHAR* Section, const FString& Filename);

    bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename);
    // The value, or the empty string.
    FString GetStr(const TCHAR* Section, const TCHAR* Key, const FString& Filename);
    // FCString::ToBool of the text.
    bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename);
    // The text's leading integer (0 when there is none).
    bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename);
    // The text's leading number as a float (0 when there is none).
    bool GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename);
    // The numbers after "X=", "Y=" and "Z=" (as SetVector writes them). Value is zeroed once the
    // key is found and filled up to the first missing component; true only when all three were
    // read.
    bool GetVector(const TCHAR* Section, const TCHAR* Key, FVector& Value, const FString& Filename);
    // Every value of the key, oldest first (Out is emptied first); returns the count.
    int32 GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Out, const FString& Filename);
    // The pairs as "Key=Value" lines (Out is emptied first); false without file or section.
    bool GetSection(const TCHAR* Section, TArray<FString>& Out, const FString& Filename);
    // The section names, last slot first; false, Out unchanged, without the file.
    bool GetSectionNames(const FString& Filename, TArray<FString>& Out);

    // Stores the text as the key's newest value unless it already equals it ignoring case;
    // creates file, section and key as needed and marks the file dirty. Nothing is written
    // until Flush.
    void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename);
    // "True" or "False".
    void SetBool(const TCHAR* Section, const TCHAR* Key, bool Value, const FString& Filename);
    // "%i".
    void SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Filename);
    // "%f".
    void SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Filename);
    // "X=%3.3f Y=%3.3f Z=%3.3f".
    void SetVector(const TCHAR* Section, const TCHAR* Key, const FVector& Value, const FString& Filename);

    // Prints every file, section and pair; with a base name only the files whose base file
    // name matches it, and without the "Files map:" heading and hash statistics.
    void DumpFiles(FOutputDevice& Ar, const TCHAR* BaseIniName = nullptr);
    void Dump(FOutputDevice& Ar, const TCHAR* BaseIniName = nullptr) { DumpFiles(Ar, BaseIniName); }

    // Set by the configuration start-up once the global ini files are loaded.
    bool bReadyForUse = false;

    // ---- Start-up ----
    // Upgrades the user's shared configuration folder, creates GConfig and loads the seven
    // global configurations (Engine, Game, Input, Compat, Glowmill, Scalability,
    // GameUserSettings) into their G*IniFile names, then marks GConfig ready. Once, on the
    // start-up thread, after the command line is set.
    static void InitializeGlobalConfig();
    // Loads the configuration BaseIniName into GConfig under the name of its generated file,
    // which goes to OutFinalIniFilename. Without bForceReload a file already cached under
    // that name is kept. With bAllowGenerated the generated file takes part and is written
    // back at once (unless the run is "Multiprocess"). True when the configuration is loaded;
    // a failed load leaves its (incomplete) file in the cache.
    static bool LoadGlobalIni(FString& OutFinalIniFilename, const TCHAR* BaseIniName, const TCHAR* Platform,
                              bool bForceReload, bool bRequireDefaultIni, bool bAllowGeneratedIniWhenCooked,
                              const TCHAR* GeneratedConfigDir);

private:
    TMap<FString, FConfigFile> Files;
    bool bFileOperationsDisabled = false;
    EConfigCacheKind Kind;
};

// A bool read once from the cache at construction: false unless the key is found. Held in a
// function-local static so a hot path reads its key once per process.
class FConfigBoolValue {
public:
    FConfigBoolValue(const TCHAR* Section, const TCHAR* Key, const FString& Filename);
    operator bool() const { return bValue; }

private:
    bool bValue = false;
};

// Fills Config from the ini file FileToLoad: merged into it with bDoCombine, otherwise read
// (which replaces its sections). A missing file leaves it as it was (empty after a read).
// IniName names the configuration the file belongs to.
void LoadIniContents(const FString& IniName, const FString& FileToLoad, FConfigFile& Config, bool bDoEmptyConfig,
                     bool bDoCombine);
inline void ProcessIniContents(const FString& IniName, const FString& FileToLoad, FConfigFile* Config,
                               bool bDoEmptyConfig, bool bDoCombine) {
    LoadIniContents(IniName, FileToLoad, *Config, bDoEmptyConfig, bDoCombine);
}

// The process-wide cache; null until the configuration start-up creates it.
extern FConfigCacheIni* GConfig;

// File names (keys in GConfig) of the global configurations; set by the start-up.
extern FString GEngineIniFile;
extern FString GGameIniFile;
extern FString GInputIniFile;
extern FString GCompatIniFile;
extern FString GGlowmillIniFile;
extern FString GScalabilityIniFile;
extern FString GGameUserSettingsIniFile;
// The same strings under their short names; GEditorIni stays empty (no editor in this build).
extern FString& GEngineIni;
extern FString& GGameIni;
extern FString GEditorIni;

// Applies the section of console variable settings Section of the ini file IniFilename (loaded
// into GConfig when not cached yet) in file order: each key names a console variable (a "_N"
// suffix of the key is not part of the name) that is set from the value at level SetBy, unless
// it is CF_Restricted. In "ConsoleVariables.ini" a name no variable is registered under becomes
// an ini placeholder holding the value at level ConsoleVariablesIni, which the variable takes
// over when code registers it; elsewhere such a name, and in every file a name registered as a
// command, changes nothing. No messages. Returns whether the section exists (nothing happens
// without GConfig); the caller then runs the variable sinks. Game thread only.
bool ApplyIniConsoleSettings(const TCHAR* Section, const FString& IniFilename, uint32 SetBy);

// Sets console variables from the "key=value" lines of the section of the ini file (through
// GConfig) at level SetBy, in file order. The value words True/Yes/On and False/No/Off (any
// letter case) become "1" and "0"; other values pass unchanged. Lines naming no variable, or a
// CF_Restricted one, change nothing, nor does a missing section. The variable refuses a level
// below its own. Game thread only.
void ApplyConsoleVariablesFromIniSection(const TCHAR* Section, const FString& IniFilename, uint32 SetBy);
// The same for the section "<Section>@<Group>", one of a quality group's levels.
void ApplyConsoleVariablesFromIniGroup(const TCHAR* Section, int32 Group, const FString& IniFilename, uint32 SetBy);

// ---- Layers of one configuration ----
// Fills Layers with the layer files of the base name Name: the engine's "Base.ini", the engine
// and project files of that name with their NotForLicensees and NoRedist variants, the platform
// files (Platform, "Windows" when null; none when empty) and the user files. Numbers 0 to 16
// are stable. Deletes the engine's obsolete "NoRedist/Base<Name>.ini" (and its folder when
// empty) as a side effect.
void BuildSourceLayers(const TCHAR* Name, const TCHAR* Platform, const FString& EngineConfigDir,
                       const FString& ProjectConfigDir, TMap<uint8, FConfigLayerFile>& Layers, bool bRequireDefaultIni);
// Reads layer 0 and merges the others over it into Target, then copies Layers to its
// SourceLayers. When none of the optional layers exists nothing is loaded and the call
// succeeds. False when a required layer is missing.
bool LoadSourceLayers(const TMap<uint8, FConfigLayerFile>& Layers, FConfigFile& Target);
// "<dir><Platform>/<Name>.ini" in standard form (Platform "WindowsNoEditor" when null), or
// the value of the command-line option "<Name>INI=" when given.
FString GetGeneratedIniFilename(const TCHAR* Name, const TCHAR* Platform, const FString& GeneratedConfigDir);
// Reads the generated file over Target's sections when it exists.
void ReadExistingGeneratedIni(const FString& GeneratedFilename, FConfigFile& Target);
// Loads one configuration outside the global start-up, from its layers (and generated file) or
// from the single file "<ProjectConfigDir>/<Name>.ini". Target's Name becomes Name.
void LoadIniByBaseName(FConfigFile& Target, const TCHAR* Name, const FString& EngineConfigDir,
                       const FString& ProjectConfigDir, bool bUseLayers, const TCHAR* Platform);

// Applies section "Startup" of the engine's "Config/ConsoleVariables.ini", then section
// "ConsoleVariables" of the engine ini, to the console variables at the level
// "ConsoleVariablesIni"; names no code registered become placeholders that take the value.
// Runs the variable sinks when either section exists. Start-up thread, once GConfig exists.
void ApplyConsoleVariablesFromIni();

// URL parts read from section "URL" of the engine ini; Port prefers the command-line option
// "Port=". Missing keys give empty texts and port 0.
struct FUrlDefaults {
    FString Protocol;
    FString Name;
    FString Host;
    FString Portal;
    FString SaveExt;
    int32 Port = 0;

    void LoadFromConfig();
};

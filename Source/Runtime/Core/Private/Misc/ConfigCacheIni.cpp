/*
 * Keeps parsed ini files in memory, keyed by filename. An FConfigFile maps section names to
 * sections, and each section can hold several values under one FName key (MultiFind).
 * FConfigCacheIni::Find loads a file through FConfigFile::Read when it is first asked for. The
 * getters call Find without creating, so reading never adds an entry. The setters create entries
 * and set bDirty, and Flush writes files back through FConfigFile::Write. Writes to disk are
 * skipped for an InMemory cache or while file operations are disabled. The cache can also report
 * its memory use.
 */
#include "Misc/ConfigCacheIni.h"

#include "Misc/CString.h"
#include "Misc/OutputDevice.h"
#include "Misc/ConfigFileIO.h"
#include "Misc/ConfigIniWriteRules.h"
#include "Misc/ValueText.h"

FConfigCacheIni* GConfig = nullptr;

FString GEngineIniFile;
FString GGameIniFile;
FString GInputIniFile;
FString GCompatIniFile;
FString GGlowmillIniFile;
FString GScalabilityIniFile;
FString GGameUserSettingsIniFile;
// These are references, not copies: GEngineIni and GGameIni name the same strings as
// GEngineIniFile and GGameIniFile.
FString& GEngineIni = GEngineIniFile;
FString& GGameIni = GGameIniFile;
FString GEditorIni;

namespace {

// Values written by localisation tools hold text that only the localisation system may read.
bool IsLocText(const FString& Value) { return Value.Contains(u"LOCTEXT", ESearchCase::CaseSensitive); }

// HasEquivalentValue calls this only on non-empty strings.
bool IsNumericText(const FString& Text) {
    return FValueText::IsValidFloat(*Text, *Text + Text.Len());
}

} // namespace

// ---- FConfigFile: life cycle ----

FConfigFile::FConfigFile(const FConfigFile& Other)
    : TMap<FString, FConfigSection>(Other), bDirty(Other.bDirty), bNoSave(Other.bNoSave), Name(Other.Name),
      SourceLayers(Other.SourceLayers) {}

FConfigFile::FConfigFile(FConfigFile&& Other) noexcept
    : TMap<FString, FConfigSection>(std::move(Other)), bDirty(Other.bDirty), bNoSave(Other.bNoSave), Name(Other.Name),
      SourceLayers(std::move(Other.SourceLayers)), SourceFile(Other.SourceFile) {
    // The source's pointer is nulled so that only this object's destructor deletes SourceFile.
    Other.SourceFile = nullptr;
}

FConfigFile& FConfigFile::operator=(const FConfigFile& Other) {
    if (this != &Other) {
        TMap<FString, FConfigSection>::operator=(Other);
        bDirty = Other.bDirty;
        bNoSave = Other.bNoSave;
        Name = Other.Name;
        SourceLayers = Other.SourceLayers;
        // A copy never shares SourceFile: the owned object is deleted and left null rather than
        // taken from Other.
        delete SourceFile;
        SourceFile = nullptr;
    }
    return *this;
}

FConfigFile& FConfigFile::operator=(FConfigFile&& Other) noexcept {
    if (this != &Other) {
        TMap<FString, FConfigSection>::operator=(std::move(Other));
        bDirty = Other.bDirty;
        bNoSave = Other.bNoSave;
        Name = Other.Name;
        SourceLayers = std::move(Other.SourceLayers);
        delete SourceFile;
        // Ownership of SourceFile passes here, and Other is nulled so that its destructor deletes
        // nothing.
        SourceFile = Other.SourceFile;
        Other.SourceFile = nullptr;
    }
    return *this;
}

FConfigFile::~FConfigFile() { delete SourceFile; }

// ---- FConfigFile: typed access ----

bool FConfigFile::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value) const {
    const FConfigSection* Found = Find(FString(Section));
    if (!Found) return false;
    const FString* Stored = Found->Find(FName(Key));
    // A value containing LOCTEXT is reported as absent: the result is false and Value is left
    // untouched.
    if (!Stored || IsLocText(*Stored)) return false;
    Value = *Stored;
    return true;
}

void FConfigFile::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value) {
    FConfigSection& Target = FindOrAdd(FString(Section));
    const FName KeyName(Key);
    if (FString* Stored = Target.Find(KeyName)) {
        // This comparison is case-sensitive, unlike FConfigCacheIni::SetString, and an identical
        // value leaves bDirty alone.
        if (FCString::Strcmp(**Stored, Value ? Value : u"") == 0) return;
        bDirty = true;
        *Stored = Value;
        return;
    }
    Target.Add(KeyName, FString(Value));
    bDirty = true;
}

// True when any value stored under Key matches ignoring case, or when both values are numeric and
// equal at float precision; for example "0.1" and "0.10" both parse to the same float and match.
bool FConfigFile::HasEquivalentValue(const TCHAR* SectionName, const FName& Key, const FString& Value) const {
    const FConfigSection* Section = Find(FString(SectionName));
    if (!Section) return false;
    TArray<FString> Values;
    Section->MultiFind(Key, Values);
    for (const FString& Candidate : Values) {
        if (Candidate.Equals(Value, ESearchCase::IgnoreCase)) return true;
        if (Candidate.Len() > 0 && Value.Len() > 0 && IsNumericText(Candidate) && IsNumericText(Value) &&
            float(FCString::Atod(*Candidate)) == float(FCString::Atod(*Value))) {
            return true;
        }
    }
    return false;
}

// ---- FConfigCacheIni ----

FConfigCacheIni::FConfigCacheIni(EConfigCacheKind InKind) : Kind(InKind) {}

// Writes and empties every file, unless Flush's own early returns (an InMemory cache, file
// operations disabled) apply.
FConfigCacheIni::~FConfigCacheIni() { Flush(true); }

void FConfigCacheIni::DisableFileOperations() { bFileOperationsDisabled = true; }
void FConfigCacheIni::EnableFileOperations() { bFileOperationsDisabled = false; }
bool FConfigCacheIni::AreFileOperationsDisabled() { return bFileOperationsDisabled; }

// A cached file is returned even while file operations are disabled. Without bCreateIfNotFound, a
// file missing on disk (size -1) gives null and is not cached. With it, an entry is added and Read
// runs even when no file exists.
FConfigFile* FConfigCacheIni::Find(const FString& Filename, bool bCreateIfNotFound) {
    if (Filename.IsEmpty()) return nullptr;
    if (FConfigFile* Cached = Files.Find(Filename)) return Cached;
    if (bFileOperationsDisabled) return nullptr;
    if (!bCreateIfNotFound && ConfigFileIO::FileSize(*Filename) < 0) return nullptr;
    FConfigFile& Loaded = Files.FindOrAdd(Filename);
    Loaded.Read(Filename);
    return &Loaded;
}

FConfigFile* FConfigCacheIni::FindInCache(const FString& Filename) { return Files.Find(Filename); }

// An empty Filename selects every cached file. The early returns come before the removal too, so
// bRemoveFromCache has no effect in those cases.
void FConfigCacheIni::Flush(bool bRemoveFromCache, const FString& Filename) {
    if (Kind == EConfigCacheKind::InMemory) return;
    if (bFileOperationsDisabled) return;
    for (auto& Pair : Files) {
        if (Filename.IsEmpty() || Pair.Key == Filename) Pair.Value.Write(Pair.Key, true, FString());
    }
    if (bRemoveFromCache) {
        if (Filename.IsEmpty()) {
            Files.Empty();
        } else {
            Files.Remove(Filename);
        }
    }
}

void FConfigCacheIni::Exit() { Flush(true); }

FConfigSection* FConfigCacheIni::FindSection(const TCHAR* Section, bool bForce, bool bConst, const FString& Filename) {
    FConfigFile* File = Find(Filename, bForce);
    if (!File) return nullptr;
    const FString SectionName(Section);
    FConfigSection* Found = File->Find(SectionName);
    if (!Found) {
        if (!bForce) return nullptr;
        Found = &File->FindOrAdd(SectionName);
    }
    // The file is marked dirty whenever bForce is set or bConst is clear, whether or not anything
    // changed.
    if (bForce || !bConst) File->bDirty = true;
    return Found;
}

void FConfigCacheIni::EmptySection(const TCHAR* Section, const FString& Filename) {
    FConfigFile* File = Find(Filename, false);
    if (!File) return;
    // Remove returns the number of entries removed, so zero means the section was absent and
    // nothing is written.
    if (File->Remove(FString(Section)) == 0) return;
    // While file operations are disabled, the removal stays in memory and is neither deleted on
    // disk nor flushed.
    if (bFileOperationsDisabled) return;
    if (File->Num() == 0) {
        // With no section left the file on disk is deleted rather than written empty. Deleting
        // is a write: a scratch cache, a file that must not be saved, or a run that may not
        // write ("nowrite", "Multiprocess") keeps the change in memory only.
        if (Kind == EConfigCacheKind::OnDisk && ConfigIniWriteRules::MayWrite(*File)) ConfigFileIO::DeleteFile(*Filename);
        return;
    }
    File->bDirty = true;
    Flush(false, Filename);
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename) {
    const FConfigFile* File = Find(Filename, false);
    return File && File->GetString(Section, Key, Value);
}

// Returns an empty string when the value is missing or holds LOCTEXT, which cannot be told apart
// from a stored empty value.
FString FConfigCacheIni::GetStr(const TCHAR* Section, const TCHAR* Key, const FString& Filename) {
    FString Result;
    GetString(Section, Key, Result, Filename);
    return Result;
}

// The typed getters leave Value unchanged on a miss, so a caller can preload a default.
bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename) {
    FString Text;
    if (!GetString(Section, Key, Text, Filename)) return false;
    Value = FCString::ToBool(*Text);
    return true;
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename) {
    FString Text;
    if (!GetString(Section, Key, Text, Filename)) return false;
    Value = FCString::Atoi(*Text);
    return true;
}

bool FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename) {
    FString Text;
    if (!GetString(Section, Key, Text, Filename)) return false;
    Value = float(FCString::Atod(*Text));
    return true;
}

int32 FConfigCacheIni::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Out, const FString& Filename) {
    // Out is emptied first, so a missing file, section or key yields an empty array and 0.
    Out.Empty();
    const FConfigFile* File = Find(Filename, false);
    const FConfigSection* Found = File ? File->Find(FString(Section)) : nullptr;
    if (!Found) return 0;
    Found->MultiFind(FName(Key), Out, true);
    return Out.Num();
}

// Each entry becomes one "Key=Value" line; a key holding A=1 and A=2 gives two lines, "A=1" and
// "A=2".
bool FConfigCacheIni::GetSection(const TCHAR* Section, TArray<FString>& Out, const FString& Filename) {
    Out.Empty();
    const FConfigFile* File = Find(Filename, false);
    const FConfigSection* Found = File ? File->Find(FString(Section)) : nullptr;
    if (!Found) return false;
    for (const auto& Pair : *Found) {
        FString Line = Pair.Key.ToString();
        Line += u"=";
        Line += Pair.Value;
        Out.Add(std::move(Line));
    }
    return true;
}

// Unlike GetArray and GetSection, Out is left as it was when the file is missing.
bool FConfigCacheIni::GetSectionNames(const FString& Filename, TArray<FString>& Out) {
    const FConfigFile* File = Find(Filename, false);
    if (!File) return false;
    Out.Empty();
    // Inserting at the front lists the names in the reverse of the map's iteration order.
    for (const auto& Pair : *File) Out.Insert(Pair.Key, 0);
    return true;
}

void FConfigCacheIni::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename) {
    // Creates the file entry if needed, except while file operations are disabled with nothing
    // cached; then Find returns null and nothing is stored.
    FConfigFile* File = Find(Filename, true);
    if (!File) return;
    FConfigSection& Target = File->FindOrAdd(FString(Section));
    const FName KeyName(Key);
    const TCHAR* const NewValue = Value ? Value : u"";
    if (FString* Stored = Target.Find(KeyName)) {
        // A change of letter case only is not stored.
        if (FCString::Stricmp(**Stored, NewValue) == 0) return;
        File->bDirty = true;
        *Stored = NewValue;
        return;
    }
    Target.Add(KeyName, FString(NewValue));
    File->bDirty = true;
}

void FConfigCacheIni::SetBool(const TCHAR* Section, const TCHAR* Key, bool Value, const FString& Filename) {
    // The comparison ignores case, so an existing "true" is kept as it is.
    SetString(Section, Key, Value ? u"True" : u"False", Filename);
}

void FConfigCacheIni::SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Filename) {
    TCHAR Text[1024];
    FCString::Sprintf(Text, u"%i", Value);
    SetString(Section, Key, Text, Filename);
}

void FConfigCacheIni::SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Filename) {
    TCHAR Text[1024];
    // "%f" writes six decimals, so 0.5 becomes "0.500000"; a stored "0.5" is therefore replaced
    // and the file is marked dirty.
    FCString::Sprintf(Text, u"%f", double(Value));
    SetString(Section, Key, Text, Filename);
}

// A KeyOne entry opens a group named by its value, and the group exists even with no members. Each
// following KeyMany entry joins it, and any other key closes it. For example, One=A, Many=x,
// Other=z, Many=y gives A:[x]. A KeyOne value seen twice adds to the same group.
void FConfigCacheIni::ParseOneToManyStrings(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyMany,
                                            TMap<FString, TArray<FString>>& OutMap, const FString& Filename) {
    const FConfigFile* File = Find(Filename, false);
    const FConfigSection* Found = File ? File->Find(FString(Section)) : nullptr;
    if (!Found) return;
    const FName OneName(KeyOne);
    const FName ManyName(KeyMany);
    // The current group is found again by its key for each value: adding a group may move
    // the others in memory.
    bool bHaveGroup = false;
    FString Group;
    for (const auto& Pair : *Found) {
        if (Pair.Key == OneName) {
            Group = Pair.Value;
            OutMap.FindOrAdd(Group);
            bHaveGroup = true;
        } else if (Pair.Key == ManyName && bHaveGroup) {
            OutMap.FindOrAdd(Group).Add(Pair.Value);
        } else {
            bHaveGroup = false;
        }
    }
}

// Uses the same grouping as ParseOneToManyStrings, with group names and members turned into FName.
void FConfigCacheIni::ParseOneToManyNames(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyMany,
                                          TMap<FName, TArray<FName>>& OutMap, const FString& Filename) {
    const FConfigFile* File = Find(Filename, false);
    const FConfigSection* Found = File ? File->Find(FString(Section)) : nullptr;
    if (!Found) return;
    const FName OneName(KeyOne);
    const FName ManyName(KeyMany);
    bool bHaveGroup = false;
    FName Group;
    for (const auto& Pair : *Found) {
        if (Pair.Key == OneName) {
            Group = FName(*Pair.Value);
            OutMap.FindOrAdd(Group);
            bHaveGroup = true;
        } else if (Pair.Key == ManyName && bHaveGroup) {
            OutMap.FindOrAdd(Group).Add(FName(*Pair.Value));
        } else {
            bHaveGroup = false;
        }
    }
}

FConfigBoolValue::FConfigBoolValue(const TCHAR* Section, const TCHAR* Key, const FString& Filename) {
    FString Text;
    // bValue keeps its initial value when GConfig is null or the key is missing or holds LOCTEXT.
    if (GConfig && GConfig->GetString(Section, Key, Text, Filename)) bValue = FCString::ToBool(*Text);
}

namespace {

// What the memory report counts, as used and allocated bytes: each table its elements and its
// occupancy bits (4 bytes per 32 slots), each string its characters at 2 bytes (length with
// terminator as used, capacity as allocated). The tables here do not expose their capacity, so
// their allocated size is counted as their used size.
struct FConfigByteCount {
    uint64 NumBytes = 0;
    uint64 MaxBytes = 0;

    void Table(int32 Count, SIZE_T ElementSize) {
        // For example, 40 elements of 16 bytes give 640 bytes, plus (40+31)/32 = 2 occupancy words
        // of 4 bytes: 648 bytes in all.
        const uint64 Bytes = uint64(Count) * ElementSize + uint64((Count + 31) / 32) * 4;
        NumBytes += Bytes;
        MaxBytes += Bytes;
    }
    void String(const FString& Text) {
        // An empty string counts 0 used bytes, while "abc" counts 4 characters including the
        // terminator, 8 bytes; the allocated side counts its capacity.
        NumBytes += Text.IsEmpty() ? 0 : uint64(Text.Len() + 1) * sizeof(TCHAR);
        MaxBytes += Text.GetAllocatedSize();
    }
    void File(const FString& Name, const FConfigFile& Config) {
        String(Name);
        Table(Config.Num(), sizeof(TPair<FString, FConfigSection>));
        for (const auto& SectionPair : Config) {
            String(SectionPair.Key);
            Table(SectionPair.Value.Num(), sizeof(TPair<FName, FString>));
            for (const auto& Pair : SectionPair.Value) String(Pair.Value);
        }
    }
};

} // namespace

uint64 FConfigCacheIni::GetMaxMemoryUsage() {
    FConfigByteCount TableCount;
    TableCount.Table(Files.Num(), sizeof(TPair<FString, FConfigFile>));
    // Adds 4 bytes per hash bucket of Files, then each file's allocated-side count; only MaxBytes
    // is summed.
    uint64 Total = TableCount.MaxBytes + uint64(Files.GetHashSize()) * 4;
    for (const auto& FilePair : Files) {
        FConfigByteCount FileCount;
        FileCount.File(FilePair.Key, FilePair.Value);
        Total += FileCount.MaxBytes;
    }
    return Total;
}

void FConfigCacheIni::ShowMemoryUsage(FOutputDevice& Ar) {
    struct FRow {
        FString Name;
        uint64 NumBytes;
        uint64 MaxBytes;
    };
    // Digits of the low 32 bits read as a signed number, as the report prints them.
    auto Digits = [](uint64 Value) {
        // For example, 1234 counts 4 digits, and a value whose low 32 bits read as -5 counts 2,
        // sign included.
        int64 Signed = int32(uint32(Value));
        int32 Count = Signed < 0 ? 2 : 1;
        for (Signed = Signed < 0 ? -Signed : Signed; Signed >= 10; Signed /= 10) ++Count;
        return Count;
    };
    TArray<FRow> Rows;
    int32 NameWidth = 0;
    int32 NumDigits = 0;
    int32 MaxDigits = 0;
    for (const auto& FilePair : Files) {
        FConfigByteCount Count;
        Count.File(FilePair.Key, FilePair.Value);
        Rows.Add(FRow{FilePair.Key, Count.NumBytes, Count.MaxBytes});
        NameWidth = FilePair.Key.Len() > NameWidth ? FilePair.Key.Len() : NameWidth;
        NumDigits = Digits(Count.NumBytes) > NumDigits ? Digits(Count.NumBytes) : NumDigits;
        MaxDigits = Digits(Count.MaxBytes) > MaxDigits ? Digits(Count.MaxBytes) : MaxDigits;
    }
    FConfigByteCount TableCount;
    TableCount.Table(Files.Num(), sizeof(TPair<FString, FConfigFile>));
    // The table overhead enters the totals but gets no row of its own.
    TableCount.NumBytes += uint64(Files.GetHashSize()) * 4;
    TableCount.MaxBytes += uint64(Files.GetHashSize()) * 4;

    const int32 NumWidth = 10 + NumDigits;
    const int32 MaxWidth = 10 + MaxDigits;
    Ar.Log(u"Config cache memory usage:");
    Ar.LogFormat(u"%*s %*s %*s", NameWidth, u"FileName", NumWidth, u"NumBytes", MaxWidth, u"MaxBytes");
    // Sorted by NumBytes, largest first; ties go to the larger MaxBytes.
    Rows.Sort([](const FRow& A, const FRow& B) {
        return A.NumBytes != B.NumBytes ? A.NumBytes > B.NumBytes : A.MaxBytes > B.MaxBytes;
    });
    uint64 TotalNum = TableCount.NumBytes;
    uint64 TotalMax = TableCount.MaxBytes;
    for (const FRow& Row : Rows) {
        Ar.LogFormat(u"%*s %*u %*u", NameWidth, *Row.Name, NumWidth, uint32(Row.NumBytes), MaxWidth, uint32(Row.MaxBytes));
        TotalNum += Row.NumBytes;
        TotalMax += Row.MaxBytes;
    }
    Ar.LogFormat(u"%*s %*u %*u", NameWidth, u"Total", NumWidth, uint32(TotalNum), MaxWidth, uint32(TotalMax));
}

bool FConfigCacheIni::ForEachEntry(const FKeyValueSink& Visitor, const TCHAR* Section, const FString& Filename) {
    const FConfigFile* File = Find(Filename, false);
    const FConfigSection* Found = File ? File->Find(FString(Section)) : nullptr;
    if (!Found) return false;
    // An unbound Visitor receives nothing, yet the call still returns true when the section
    // exists.
    for (const auto& Pair : *Found) Visitor.ExecuteIfBound(*Pair.Key.ToString(), *Pair.Value);
    return true;
}

/*
 * Builds a lookup from a project's lower-cased short name to its .uproject file, and answers
 * queries against it. Refresh reads every *.uprojectdirs list in the base folder and turns each
 * listed line into a full root folder. It then records each .uproject file found in a folder
 * directly below one of those roots. Refresh must run before any lookup; GetDefault builds one
 * dictionary rooted at RootDir on first use.
 */
#include "Misc/ProjectDictionary.h"

#include "HAL/FileManager.h"
#include "Misc/Char.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

namespace ProjectDictionaryDetail {

// Larger files would overflow the array counts; no folder list comes near this.
constexpr int64 MaxListBytes = 0x3FFFFFFF;

// The file as 8-bit text cut into lines at CR, LF or CR LF (bytes above 127 kept as their
// code). False when it cannot be read.
bool LoadAnsiLines(const FString& Filename, TArray<FString>& OutLines) {
    FArchive* Reader = GetFileManager().CreateFileReader(*Filename);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    TArray<uint8> Bytes;
    // An empty file gives no lines; an oversized one is not read and then fails below.
    if (Size > 0 && Size <= MaxListBytes) {
        Bytes.AddUninitialized(int32(Size));
        Reader->Serialize(Bytes.GetData(), Size);
    }
    const bool bOk = Reader->Close() && Size <= MaxListBytes;
    delete Reader;
    if (!bOk) return false;
    FString Line;
    // Runs one index past the end to flush the last line. A final empty line is dropped, so
    // "a\nb\n" gives two lines while "a\n\nb" gives three.
    for (int32 Index = 0; Index <= Bytes.Num(); ++Index) {
        const bool bEnd = Index == Bytes.Num();
        const uint8 Byte = bEnd ? uint8(0) : Bytes[Index];
        if (bEnd || Byte == '\r' || Byte == '\n') {
            if (!bEnd || !Line.IsEmpty()) OutLines.Add(Line);
            Line.Reset();
            // CR LF counts as one break, not two.
            if (!bEnd && Byte == '\r' && Index + 1 < Bytes.Num() && Bytes[Index + 1] == '\n') ++Index;
            continue;
        }
        // Zero bytes are skipped.
        if (Byte) Line.AppendChar(TCHAR(Byte));
    }
    return true;
}

} // namespace ProjectDictionaryDetail

FProjectDictionary::FProjectDictionary(const FString& InBaseDir) : BaseDir(InBaseDir) {}

void FProjectDictionary::Refresh() {
    ProjectRootDirs.Empty();
    ShortProjectNameDictionary.Empty();
    IFileManager& FileManager = GetFileManager();

    TArray<FString> ListFiles;
    // File names come back without their folder, so each is joined to BaseDir again before it is
    // read.
    FileManager.FindFiles(ListFiles, *FPaths::Combine(BaseDir, TEXT("*.uprojectdirs")), true, false);
    for (const FString& ListFile : ListFiles) {
        TArray<FString> Lines;
        if (!ProjectDictionaryDetail::LoadAnsiLines(FPaths::Combine(BaseDir, ListFile), Lines)) continue;
        for (const FString& RawLine : Lines) {
            int32 Start = 0;
            while (Start < RawLine.Len() && FChar::IsWhitespace(RawLine[Start])) ++Start;
            const FString Line = RawLine.Mid(Start);
            // Lines that are blank after trimming leading whitespace, and lines that start with
            // ';', are skipped.
            if (Line.IsEmpty() || Line[0] == TEXT(';')) continue;
            FString Root = FPaths::ConvertRelativePathToFull(BaseDir, Line);
            // A folder that climbs above its drive has no full form; it names no projects.
            if (Root.IsEmpty()) continue;
            FPaths::NormalizeDirectoryName(Root);
            bool bKnown = false;
            for (const FString& Existing : ProjectRootDirs) bKnown = bKnown || Existing.Equals(Root, ESearchCase::IgnoreCase);
            if (!bKnown) ProjectRootDirs.Add(Root);
        }
    }

    for (const FString& Root : ProjectRootDirs) {
        TArray<FString> Folders;
        // Only folders directly under a root are searched, one level deep.
        FileManager.FindFiles(Folders, *FPaths::Combine(Root, TEXT("*")), false, true);
        for (const FString& Folder : Folders) {
            TArray<FString> Projects;
            FileManager.FindFiles(Projects, *FPaths::Combine(Root, Folder, TEXT("*.uproject")), true, false);
            for (const FString& Project : Projects) {
                // The key is the lower-cased file name without its extension. Add replaces an
                // existing key, so when two projects share a name the last one found wins.
                ShortProjectNameDictionary.Add(FPaths::GetBaseFilename(Project).ToLower(), FPaths::Combine(Root, Folder, Project));
            }
        }
    }
}

// A name that is not in the dictionary gives an empty string.
FString FProjectDictionary::GetRelativeProjectPathForGame(const TCHAR* GameName, const FString& BaseDirectory) const {
    const FString* Found = ShortProjectNameDictionary.Find(FString(GameName).ToLower());
    if (!Found) return FString();
    FString Path = *Found;
    FPaths::MakePathRelativeTo(Path, *BaseDirectory);
    return Path;
}

FProjectDictionary& FProjectDictionary::GetDefault() {
    static FProjectDictionary Default = [] {
        FProjectDictionary Dictionary{FPaths::RootDir()};
        Dictionary.Refresh();
        return Dictionary;
    }();
    return Default;
}

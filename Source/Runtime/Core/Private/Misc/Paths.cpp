#include "Misc/Paths.h"

#include "Containers/Array.h"
#include "Misc/Char.h"

namespace PathsDetail {

FORCEINLINE bool IsSeparator(TCHAR Char) { return Char == u'/' || Char == u'\\'; }

// Index of the last "/" or "\", or INDEX_NONE.
int32 FindLastSeparator(const FString& Path) {
    return Path.FindLastCharByPredicate([](TCHAR Char) { return IsSeparator(Char); });
}

// The Windows separator: the engine's platform is Windows, whose physical file layer accepts
// both forms (the stand-in maps "\" back to "/").
constexpr const TCHAR* PlatformSeparator = u"\\";

void ToForwardSlashes(FString& Path) { Path.ReplaceInline(u"\\", u"/", ESearchCase::CaseSensitive); }

// A "/" goes between A and B unless A is empty or ends in a separator, even when B is empty.
void AppendJoined(FString& A, const TCHAR* B, int32 BLen) {
    if (!A.IsEmpty() && !IsSeparator(A[A.Len() - 1])) A.AppendChar(u'/');
    A.AppendChars(B, BLen);
}

// Removes every "./" that is a whole folder (at the start or after a "/"). A "./" ending a
// longer name ("x./y", "a../b") is part of that name and stays.
void RemoveCurrentDirectoryFolders(FString& Path) {
    const int32 Length = Path.Len();
    const TCHAR* Text = *Path;
    bool bFound = false;
    for (int32 Index = 0; Index + 1 < Length && !bFound; ++Index) {
        bFound = Text[Index] == u'.' && Text[Index + 1] == u'/' && (Index == 0 || Text[Index - 1] == u'/');
    }
    if (!bFound) return;
    FString Result;
    Result.Reserve(Length);
    for (int32 Index = 0; Index < Length; ++Index) {
        // The check looks at the original text: a removed folder always ends in "/", so the
        // character before the next one is a "/" in both texts.
        if (Text[Index] == u'.' && Index + 1 < Length && Text[Index + 1] == u'/' && (Index == 0 || Text[Index - 1] == u'/')) {
            ++Index;
            continue;
        }
        Result.AppendChar(Text[Index]);
    }
    Path = std::move(Result);
}

} // namespace PathsDetail

// ---- Joining ----

FString FPaths::Combine(const TCHAR* const* Paths, int32 NumPaths) {
    check(NumPaths >= 1);
    int32 Total = NumPaths;
    for (int32 Index = 0; Index < NumPaths; ++Index) Total += FCString::Strlen(Paths[Index]);
    FString Result;
    Result.Reserve(Total);
    Result.Append(Paths[0]);
    for (int32 Index = 1; Index < NumPaths; ++Index) {
        PathsDetail::AppendJoined(Result, Paths[Index], FCString::Strlen(Paths[Index]));
    }
    return Result;
}

// ---- Taking apart ----

FString FPaths::GetCleanFilename(const FString& InPath) {
    FString Path(InPath);
    for (;;) {
        const int32 Separator = PathsDetail::FindLastSeparator(Path);
        if (Separator == INDEX_NONE) return Path;
        if (Separator < Path.Len() - 1) return Path.RightChop(Separator + 1);
        Path = Path.LeftChop(1);
    }
}

FString FPaths::GetBaseFilename(const FString& Path, bool bRemovePath) {
    FString Name = bRemovePath ? GetCleanFilename(Path) : Path;
    int32 Dot;
    if (!Name.FindLastChar(u'.', Dot)) return Name;
    // Without the path cut off, a dot before the last separator belongs to a folder name.
    if (!bRemovePath && PathsDetail::FindLastSeparator(Name) > Dot) return Name;
    return Name.Left(Dot);
}

FString FPaths::GetExtension(const FString& Path, bool bIncludeDot) {
    const FString Name = GetCleanFilename(Path);
    int32 Dot;
    if (!Name.FindLastChar(u'.', Dot)) return FString();
    return Name.RightChop(bIncludeDot ? Dot : Dot + 1);
}

FString FPaths::GetPath(const FString& Path) {
    const int32 Separator = PathsDetail::FindLastSeparator(Path);
    return Separator == INDEX_NONE ? FString() : Path.Left(Separator);
}

// ---- Classifying ----

bool FPaths::IsRelative(const FString& Path) {
    const int32 Length = Path.Len();
    if (Length == 0) return true;
    const TCHAR* Text = *Path;
    const bool bRooted = PathsDetail::IsSeparator(Text[0]) || Path.StartsWith(u"root:/", ESearchCase::IgnoreCase) ||
                         (Length >= 2 && FChar::IsAlpha(Text[0]) && Text[1] == u':');
    return !bRooted;
}

bool FPaths::IsDrive(const FString& InPath) {
    FString Path = InPath.Replace(u"/", u"\\", ESearchCase::CaseSensitive);
    const int32 Length = Path.Len();
    if (Length == 0) return true;
    const TCHAR* Text = *Path;
    // A letter is a character with two cases; "1:" is no drive.
    if (Length == 2 && Text[1] == u':' && FChar::ToUpper(Text[0]) != FChar::ToLower(Text[0])) return true;
    if (Path.Compare(u"\\", ESearchCase::CaseSensitive) == 0 || Path.Compare(u"\\\\", ESearchCase::CaseSensitive) == 0) {
        return true;
    }
    const bool bNetwork = Path.StartsWith(u"\\\\", ESearchCase::CaseSensitive);
    if (bNetwork && Path.Find(u"\\", ESearchCase::CaseSensitive, ESearchDir::FromStart, 2) == INDEX_NONE) return true;

    if (Text[Length - 1] != u'\\') Path.AppendChar(u'\\'); // may move the text: Text is stale below
    // The folders below the drive or the server, each ending in "\".
    FString Folders;
    const int32 DriveEnd = Path.Find(u":\\", ESearchCase::CaseSensitive);
    if (DriveEnd != INDEX_NONE) {
        Folders = Path.RightChop(DriveEnd + 2);
    } else if (bNetwork) {
        const int32 ServerEnd = Path.Find(u"\\", ESearchCase::CaseSensitive, ESearchDir::FromStart, 2);
        Folders = Path.RightChop(ServerEnd + 1);
    }
    if (Folders.IsEmpty()) {
        // Nothing below a drive or server: a drive's root ("C:\") or a server's ("\\server\")
        // is a root like "C:" and "\\server"; anything else names no drive.
        const bool bDriveRoot = DriveEnd == 1 && FChar::ToUpper(Path[0]) != FChar::ToLower(Path[0]);
        return bDriveRoot || (DriveEnd == INDEX_NONE && bNetwork);
    }
    Folders.ReplaceInline(u"\\\\", u"\\", ESearchCase::CaseSensitive);
    int32 Depth = 0;
    int32 Start = 0;
    const TCHAR* FolderText = *Folders;
    for (int32 Index = 0; Index < Folders.Len(); ++Index) {
        if (FolderText[Index] != u'\\') continue;
        const int32 NameLength = Index - Start;
        const bool bParent = NameLength == 2 && FolderText[Start] == u'.' && FolderText[Start + 1] == u'.';
        Depth += bParent ? -1 : 1;
        Start = Index + 1;
    }
    return Depth <= 0;
}

// ---- Normalising ----

void FPaths::NormalizeFilename(FString& Path) { PathsDetail::ToForwardSlashes(Path); }

void FPaths::NormalizeDirectoryName(FString& Path) {
    PathsDetail::ToForwardSlashes(Path);
    if (Path.EndsWith(u"/", ESearchCase::CaseSensitive) && !Path.EndsWith(u"//", ESearchCase::CaseSensitive) &&
        !Path.EndsWith(u":/", ESearchCase::CaseSensitive)) {
        Path = Path.LeftChop(1);
    }
}

void FPaths::RemoveDuplicateSlashes(FString& Path) {
    while (Path.Contains(u"//", ESearchCase::CaseSensitive)) Path.ReplaceInline(u"//", u"/", ESearchCase::CaseSensitive);
}

void FPaths::MakePlatformFilename(FString& Path) {
    Path.ReplaceInline(u"\\", PathsDetail::PlatformSeparator, ESearchCase::CaseSensitive);
    Path.ReplaceInline(u"/", PathsDetail::PlatformSeparator, ESearchCase::CaseSensitive);
}

bool FPaths::CollapseRelativeDirectories(FString& Path) {
    static constexpr int32 ParentLength = 3; // "/.."
    while (!Path.IsEmpty()) {
        if (Path.StartsWith(u"..", ESearchCase::CaseSensitive) || Path.StartsWith(u"/..", ESearchCase::IgnoreCase)) {
            return false;
        }
        const int32 Parent = Path.Find(u"/..", ESearchCase::CaseSensitive);
        if (Parent == INDEX_NONE) break;

        // The folder the ".." undoes starts at the previous "/", skipping empty and "." folders
        // ("a/b//.." and "a/b/./.." both remove b). The search stops at the start of the text.
        const TCHAR* Text = *Path;
        int32 FolderStart = Parent;
        for (;;) {
            int32 Search = FolderStart - 1;
            while (Search >= 1 && Text[Search] != u'/') --Search;
            FolderStart = Search < 1 ? 0 : Search;
            if (FolderStart == 0) break;
            const bool bEmptyFolder = FolderStart == Parent - 1;
            const bool bCurrentFolder = Text[FolderStart + 1] == u'.' && Text[FolderStart + 2] == u'/';
            if (!bEmptyFolder && !bCurrentFolder) break;
        }

        // Removing a drive letter would change which disk the path is on.
        const int32 Colon = Path.Find(u":", ESearchCase::CaseSensitive, ESearchDir::FromStart, FolderStart);
        if (Colon != INDEX_NONE && Colon < Parent) return false;

        int32 RemoveCount = Parent + ParentLength - FolderStart;
        if (FolderStart == 0 && Text[0] != u'/') {
            // The first folder of a relative path has no "/" of its own: take the one after the
            // "/.." instead, so "a/../c" stays relative ("c", not the rooted "/c"). A first
            // folder of "." is no folder at all: "./.." climbs above the start.
            if (Text[0] == u'.' && Text[1] == u'/') return false;
            if (Parent + ParentLength < Path.Len() && Text[Parent + ParentLength] == u'/') ++RemoveCount;
        }
        Path.RemoveAt(FolderStart, RemoveCount, false);
    }
    PathsDetail::RemoveCurrentDirectoryFolders(Path);
    Path.TrimToNullTerminator();
    return true;
}

// ---- Converting ----

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& Path) {
    FString Full = IsRelative(Path) ? BasePath : FString();
    PathsDetail::AppendJoined(Full, *Path, Path.Len());
    PathsDetail::ToForwardSlashes(Full);
    // A path that climbs above its drive or start has no absolute form; handing back the
    // partly collapsed text would let a ".." through every later prefix check.
    if (!CollapseRelativeDirectories(Full)) return FString();
    if (Full.IsEmpty()) Full = u"/";
    return Full;
}

bool FPaths::MakePathRelativeTo(FString& Path, const TCHAR* RelativeTo, const FString& BaseDir) {
    FString Target = ConvertRelativePathToFull(BaseDir, Path);
    const FString SourceFull = ConvertRelativePathToFull(BaseDir, FString(RelativeTo));
    if (Target.IsEmpty() || SourceFull.IsEmpty()) return false;
    // The last component of RelativeTo is a file name (empty for a directory ending in "/").
    FString Source = GetPath(SourceFull);
    PathsDetail::ToForwardSlashes(Target);
    PathsDetail::ToForwardSlashes(Source);

    TArray<FString> TargetParts;
    TArray<FString> SourceParts;
    Target.ParseIntoArray(TargetParts, u"/", true);
    Source.ParseIntoArray(SourceParts, u"/", true);

    if (TargetParts.Num() && SourceParts.Num()) {
        const FString& TargetFirst = TargetParts[0];
        const FString& SourceFirst = SourceParts[0];
        if (TargetFirst.Len() >= 2 && SourceFirst.Len() >= 2 && TargetFirst[1] == u':' && SourceFirst[1] == u':' &&
            FChar::ToUpper(TargetFirst[0]) != FChar::ToUpper(SourceFirst[0])) {
            return false; // no relative path leads to another drive
        }
    }

    int32 Common = 0;
    while (Common < TargetParts.Num() && Common < SourceParts.Num() && TargetParts[Common] == SourceParts[Common]) ++Common;

    FString Result;
    for (int32 Index = Common; Index < SourceParts.Num(); ++Index) Result += u"../";
    for (int32 Index = Common; Index < TargetParts.Num(); ++Index) {
        if (Index > Common) Result.AppendChar(u'/');
        Result += TargetParts[Index];
    }
    Path = std::move(Result);
    return true;
}

void FPaths::MakeStandardFilename(FString& Path, const FString& BaseDir, const FString& RootDir,
                                  const FString& RelativePathToRoot) {
    if (Path.IsEmpty()) Path = BaseDir;

    FString WithSlashes(Path);
    PathsDetail::ToForwardSlashes(WithSlashes);
    const FString Root = ConvertRelativePathToFull(BaseDir, RootDir);

    // Network paths and absolute paths outside the root have no form relative to it.
    if (Path.StartsWith(u"\\\\", ESearchCase::CaseSensitive)) return;
    if (Path.Len() >= 2 && Path[1] == u':' && !WithSlashes.StartsWith(Root, ESearchCase::IgnoreCase)) return;
    if (WithSlashes.StartsWith(u"/", ESearchCase::CaseSensitive) && !WithSlashes.StartsWith(Root, ESearchCase::IgnoreCase)) {
        return;
    }

    FString Standard = ConvertRelativePathToFull(BaseDir, Path);
    if (Standard.IsEmpty()) return; // climbs above its start: no standard form
    NormalizeDirectoryName(Standard);
    CollapseRelativeDirectories(Standard);
    RemoveDuplicateSlashes(Standard);
    Path = Standard.Replace(*Root, *RelativePathToRoot, ESearchCase::IgnoreCase);
}

FString FPaths::ConvertToSandboxPath(const FString& Path, const TCHAR* SandboxName, const FString& BaseDir,
                                     const FString& SandboxesDir, const FString& RootDir) {
    FString SandboxDir = Combine(*SandboxesDir, SandboxName);
    PathsDetail::ToForwardSlashes(SandboxDir);
    FString Root(RootDir);
    CollapseRelativeDirectories(Root);
    PathsDetail::ToForwardSlashes(Root);
    // The root directory ends in "/" and the sandbox folder does not: without its own "/" the
    // first folder below the root would be glued to the sandbox name.
    if (Root.EndsWith(u"/", ESearchCase::CaseSensitive) && !SandboxDir.EndsWith(u"/", ESearchCase::CaseSensitive)) {
        SandboxDir.AppendChar(u'/');
    }

    const FString Full = ConvertRelativePathToFull(BaseDir, Path);
    if (Full.IsEmpty() || !Full.StartsWith(Root, ESearchCase::IgnoreCase)) {
        // A path that cannot be made absolute is named as given.
        LowLevelFatalError("Runtime/Core/Private/Misc/Paths", 808,
                           u"%s does not start with %s so this is not a valid sandbox path.",
                           Full.IsEmpty() ? *Path : *Full, *Root);
    }
    return Full.Replace(*Root, *SandboxDir, ESearchCase::IgnoreCase);
}

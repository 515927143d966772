/*
 * File and path helpers for the configuration cache. Whole-file text loading and saving go through
 * FFileHelper, with paths first made absolute by ConvertRelativePathToFull. Size and deletion call
 * the C library on a UTF-8 path built by ToNativePath. The two directory queries return fixed
 * answers.
 */
#include "Misc/ConfigFileSeam.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/FileHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// UTF-16 engine path to a terminated UTF-8 path for the C library, '\' turned into '/'.
TArray<ANSICHAR> ToNativePath(const TCHAR* Path) {
    TArray<ANSICHAR> Result;
    const int32 Len = FCString::Strlen(Path);
    Result.Reserve(Len + 1);
    for (int32 Index = 0; Index < Len; ++Index) {
        uint32 Char = Path[Index];
        if (Char == u'\\') Char = u'/';
        // A high surrogate followed by a low one becomes one code point, for example 0xD83D 0xDE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as four bytes; a lone
        // surrogate is encoded as three bytes.
        if (Char >= 0xD800 && Char <= 0xDBFF && Index + 1 < Len && Path[Index + 1] >= 0xDC00 && Path[Index + 1] <= 0xDFFF) {
            Char = 0x10000 + ((Char - 0xD800) << 10) + (Path[Index + 1] - 0xDC00);
            ++Index;
        }
        if (Char < 0x80) {
            Result.Add(ANSICHAR(Char));
        } else if (Char < 0x800) {
            Result.Add(ANSICHAR(0xC0 | (Char >> 6)));
            Result.Add(ANSICHAR(0x80 | (Char & 0x3F)));
        } else if (Char < 0x10000) {
            Result.Add(ANSICHAR(0xE0 | (Char >> 12)));
            Result.Add(ANSICHAR(0x80 | ((Char >> 6) & 0x3F)));
            Result.Add(ANSICHAR(0x80 | (Char & 0x3F)));
        } else {
            Result.Add(ANSICHAR(0xF0 | (Char >> 18)));
            Result.Add(ANSICHAR(0x80 | ((Char >> 12) & 0x3F)));
            Result.Add(ANSICHAR(0x80 | ((Char >> 6) & 0x3F)));
            Result.Add(ANSICHAR(0x80 | (Char & 0x3F)));
        }
    }
    // The terminating zero lets GetData() be passed straight to stat and unlink.
    Result.Add(0);
    return Result;
}

} // namespace

namespace ConfigFileSeam {

bool LoadFileToString(FString& Out, const TCHAR* Path) {
    FString Text;
    // The file manager resolves relative names against the executable's directory; the seam's
    // are relative to the working directory.
    if (!Path || !*Path || !FFileHelper::LoadFileToString(Text, *ConvertRelativePathToFull(FString(Path)))) return false;
    // A zero character would end the text early for every reader of it.
    TArray<TCHAR>& Chars = Text.GetCharArray();
    // Remove drops every zero, the terminator included, so one is added back only for non-empty
    // text, leaving an empty string with an empty array.
    Chars.Remove(TCHAR(0));
    if (Chars.Num() > 0) Chars.Add(0);
    Out = std::move(Text);
    return true;
}

bool SaveStringToFile(const FString& Text, const TCHAR* Path) {
    if (!Path || !*Path) return false;
    return FFileHelper::SaveStringToFile(Text, *ConvertRelativePathToFull(FString(Path)),
                                         FFileHelper::EEncodingOptions::AutoDetect);
}

int64 FileSize(const TCHAR* Path) {
    if (!Path || !*Path) return -1;
    struct stat Info;
    // A failed stat and a directory both give -1.
    if (::stat(ToNativePath(Path).GetData(), &Info) != 0 || !S_ISREG(Info.st_mode)) return -1;
    return int64(Info.st_size);
}

bool DeleteFile(const TCHAR* Path) {
    if (!Path || !*Path) return false;
    const TArray<ANSICHAR> Native = ToNativePath(Path);
    // errno is read only when unlink fails, so an already missing file also counts as deleted.
    return ::unlink(Native.GetData()) == 0 || errno == ENOENT;
}

FString ConvertRelativePathToFull(const FString& Path) {
    FString Joined;
    // Only a leading separator marks a path as absolute; anything else is joined to the working
    // directory.
    const bool bAbsolute = Path.Len() > 0 && (Path[0] == u'/' || Path[0] == u'\\');
    if (!bAbsolute) {
        char Buffer[4096];
        // When getcwd fails, Joined stays empty and the path ends up rooted at "/".
        if (::getcwd(Buffer, sizeof(Buffer))) Joined = FString(Buffer);
        Joined += u"/";
    }
    Joined += Path;

    // Collapse separators, "." and ".." segment by segment.
    TArray<FString> Segments;
    FString Segment;
    auto Flush = [&Segments, &Segment]() {
        if (Segment.IsEmpty() || Segment.Equals(FString(u"."))) {
        } else if (Segment.Equals(FString(u".."))) {
            // A ".." with nothing left to pop is dropped, so "/a/../../b" becomes "/b".
            if (Segments.Num() > 0) Segments.Pop();
        } else {
            Segments.Add(Segment);
        }
        Segment.Reset();
    };
    for (const TCHAR Char : Joined) {
        if (Char == u'/' || Char == u'\\') {
            Flush();
        } else {
            Segment.AppendChar(Char);
        }
    }
    // This is checked before the last Flush so that "dir/" keeps its trailing '/'; an empty
    // segment list gives "/".
    const bool bTrailingSlash = Joined.Len() > 0 && (Joined[Joined.Len() - 1] == u'/' || Joined[Joined.Len() - 1] == u'\\');
    Flush();
    FString Result;
    for (const FString& Part : Segments) {
        Result += u"/";
        Result += Part;
    }
    if (Result.IsEmpty() || bTrailingSlash) Result += u"/";
    return Result;
}

FString GeneratedConfigDir() { return FString(u"Saved/Config/"); }

bool GetSubstitutionDirectory(const TCHAR* Token, FString& OutDirectory) {
    (void)Token;
    (void)OutDirectory;
    return false;
}

} // namespace ConfigFileSeam

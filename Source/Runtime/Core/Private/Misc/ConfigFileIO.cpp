#include "Misc/ConfigFileIO.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConfigFileIODetail {

// UTF-16 engine path to a terminated UTF-8 path for the C library, '\' turned into '/'.
TArray<ANSICHAR> ToNativePath(const TCHAR* Path) {
    TArray<ANSICHAR> Result;
    const int32 Len = FCString::Strlen(Path);
    Result.Reserve(Len + 1);
    for (int32 Index = 0; Index < Len; ++Index) {
        uint32 Char = Path[Index];
        if (Char == u'\\') Char = u'/';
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
    Result.Add(0);
    return Result;
}

// Text files this large are not ini files; refusing them keeps every count below in range.
constexpr int64 MaxTextFileBytes = 0x3FFFFFFF;

bool ReadAllBytes(const TCHAR* Path, TArray<uint8>& Out) {
    FArchive* Reader = GetFileManager().CreateFileReader(Path);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    bool bOk = Size >= 0 && Size <= MaxTextFileBytes;
    if (bOk) {
        Out.Reset();
        Out.AddUninitialized(int32(Size));
        if (Size > 0) Reader->Serialize(Out.GetData(), Size);
    }
    bOk = Reader->Close() && bOk;
    delete Reader;
    return bOk;
}

void AppendCodePoint(TArray<TCHAR>& Out, uint32 CodePoint) {
    if (CodePoint == 0) return;
    if (CodePoint >= 0x10000) {
        CodePoint -= 0x10000;
        Out.Add(TCHAR(0xD800 + (CodePoint >> 10)));
        Out.Add(TCHAR(0xDC00 + (CodePoint & 0x3FF)));
    } else {
        Out.Add(TCHAR(CodePoint));
    }
}

// One code point of UTF-8; every invalid step (bad lead byte, missing or bad continuation,
// overlong form, surrogate, beyond U+10FFFF) gives '?' and advances one byte.
uint32 NextUtf8(const uint8*& Cursor, const uint8* End) {
    const uint8 Lead = *Cursor;
    if (Lead < 0x80) {
        ++Cursor;
        return Lead;
    }
    int32 Extra;
    uint32 CodePoint;
    uint32 Minimum;
    if ((Lead & 0xE0) == 0xC0) {
        Extra = 1; CodePoint = Lead & 0x1F; Minimum = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Extra = 2; CodePoint = Lead & 0x0F; Minimum = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Extra = 3; CodePoint = Lead & 0x07; Minimum = 0x10000;
    } else {
        ++Cursor;
        return u'?';
    }
    if (End - Cursor <= Extra) {
        ++Cursor;
        return u'?';
    }
    for (int32 Index = 1; Index <= Extra; ++Index) {
        const uint8 Next = Cursor[Index];
        if ((Next & 0xC0) != 0x80) {
            ++Cursor;
            return u'?';
        }
        CodePoint = (CodePoint << 6) | (Next & 0x3F);
    }
    if (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) {
        ++Cursor;
        return u'?';
    }
    Cursor += Extra + 1;
    return CodePoint;
}

bool WriteAll(int File, const uint8* Data, SIZE_T Count) {
    while (Count > 0) {
        const ssize_t Written = ::write(File, Data, Count);
        if (Written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Data += Written;
        Count -= SIZE_T(Written);
    }
    return true;
}

// mkdir -p of every directory above the file.
void MakeParentDirectories(TArray<ANSICHAR>& NativePath) {
    ANSICHAR* Path = NativePath.GetData();
    for (ANSICHAR* Slash = Path + 1; *Slash; ++Slash) {
        if (*Slash != '/') continue;
        *Slash = 0;
        ::mkdir(Path, 0777);
        *Slash = '/';
    }
}

} // namespace ConfigFileIODetail

namespace ConfigFileIO {

using namespace ConfigFileIODetail;

bool LoadFileToString(FString& Out, const TCHAR* Path) {
    TArray<uint8> Bytes;
    if (!Path || !*Path || !ReadAllBytes(Path, Bytes)) return false;

    const uint8* Cursor = Bytes.GetData();
    const uint8* End = Cursor + Bytes.Num();
    TArray<TCHAR> Chars;
    Chars.Reserve(Bytes.Num() + 1);
    if (Bytes.Num() >= 2 && ((Cursor[0] == 0xFF && Cursor[1] == 0xFE) || (Cursor[0] == 0xFE && Cursor[1] == 0xFF))) {
        const bool bLittleEndian = Cursor[0] == 0xFF;
        // A final odd byte is not half of any character and is dropped.
        for (Cursor += 2; Cursor + 1 < End; Cursor += 2) {
            const TCHAR Char = bLittleEndian ? TCHAR(Cursor[0] | (Cursor[1] << 8)) : TCHAR((Cursor[0] << 8) | Cursor[1]);
            if (Char) Chars.Add(Char);
        }
    } else {
        if (Bytes.Num() >= 3 && Cursor[0] == 0xEF && Cursor[1] == 0xBB && Cursor[2] == 0xBF) Cursor += 3;
        while (Cursor < End) AppendCodePoint(Chars, NextUtf8(Cursor, End));
    }
    Chars.Add(0);
    Out.Empty();
    Out.GetCharArray() = std::move(Chars);
    if (Out.GetCharArray().Num() == 1) Out.Empty();
    return true;
}

bool SaveStringToFile(const FString& Text, const TCHAR* Path) {
    if (!Path || !*Path) return false;

    bool bAllAnsi = true;
    for (const TCHAR Char : Text) {
        if (Char >= 0x80) {
            bAllAnsi = false;
            break;
        }
    }
    TArray<uint8> Bytes;
    if (bAllAnsi) {
        Bytes.Reserve(Text.Len());
        for (const TCHAR Char : Text) Bytes.Add(uint8(Char));
    } else {
        Bytes.Reserve(2 + 2 * Text.Len());
        Bytes.Add(0xFF);
        Bytes.Add(0xFE);
        for (const TCHAR Char : Text) {
            Bytes.Add(uint8(Char & 0xFF));
            Bytes.Add(uint8(Char >> 8));
        }
    }

    // The same absolute form the platform file layer gives a relative name.
    const FString FullPath = FPaths::ConvertRelativePathToFull(FString(Path));
    if (FullPath.IsEmpty()) return false;
    TArray<ANSICHAR> Target = ToNativePath(*FullPath);
    MakeParentDirectories(Target);

    // The temporary file sits beside the target so that the final rename stays on one file
    // system, where it replaces the target in one step.
    TArray<ANSICHAR> Temporary(Target.GetData(), Target.Num() - 1);
    for (const ANSICHAR* Suffix = ".tmp.XXXXXX"; *Suffix; ++Suffix) Temporary.Add(*Suffix);
    Temporary.Add(0);
    const int File = ::mkstemp(Temporary.GetData());
    if (File < 0) return false;

    // Keep the permissions of a file being replaced; a new file gets the usual ones.
    struct stat Existing;
    const mode_t Mode = ::stat(Target.GetData(), &Existing) == 0 ? (Existing.st_mode & 07777) : 0644;
    ::fchmod(File, Mode);

    bool bOk = WriteAll(File, Bytes.GetData(), SIZE_T(Bytes.Num())) && ::fsync(File) == 0;
    bOk = (::close(File) == 0) && bOk;
    bOk = bOk && ::rename(Temporary.GetData(), Target.GetData()) == 0;
    if (!bOk) {
        ::unlink(Temporary.GetData());
        return false;
    }
    // Make the rename itself durable: flush the directory entry.
    ANSICHAR* LastSlash = nullptr;
    for (ANSICHAR* Char = Target.GetData(); *Char; ++Char) {
        if (*Char == '/') LastSlash = Char;
    }
    if (LastSlash) {
        *LastSlash = 0;
        const int Directory = ::open(LastSlash == Target.GetData() ? "/" : Target.GetData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Directory >= 0) {
            ::fsync(Directory);
            ::close(Directory);
        }
    }
    return true;
}

int64 FileSize(const TCHAR* Path) {
    if (!Path || !*Path) return -1;
    return GetFileManager().FileSize(Path);
}

bool DeleteFile(const TCHAR* Path) {
    if (!Path || !*Path) return false;
    IFileManager& FileManager = GetFileManager();
    return FileManager.Delete(Path, false, true) || FileManager.FileSize(Path) < 0;
}

} // namespace ConfigFileIO

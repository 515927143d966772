// The Windows side of the file system seam: the working directory through the stand-in.
#include "HAL/FileSystemSeam.h"

#include "Containers/String.h"
#include "Win32Files.h"

const FString& FileSystemSeam::BaseDir() {
    // Computed on the first call and kept for the process, so later changes of the working
    // directory are not seen.
    static const FString Directory = [] {
        TArray<TCHAR> Buffer;
        DWORD Needed = GetCurrentDirectoryW(0, nullptr);
        DWORD Length = 0;
        // The size query counts the terminator and a copy that fits returns less than that. With
        // C:\Game the query gives 8, the copy gives 7, and the loop ends. A query of 0 leaves the
        // result empty.
        while (Needed > 0) {
            Buffer.SetNumUninitialized(int32(Needed));
            Length = GetCurrentDirectoryW(Needed, Buffer.GetData());
            if (Length < Needed) break;
            Needed = Length;
        }
        FString Result = Length > 0 && Needed > 0 ? FString(int32(Length), Buffer.GetData()) : FString();
        // Windows paths end without '/', so C:\Game becomes C:\Game/; an empty result becomes just
        // '/'.
        if (!Result.EndsWith(u"/", ESearchCase::CaseSensitive)) Result += u"/";
        return Result;
    }();
    return Directory;
}

FString FileSystemSeam::RootDir() { return FString(); }

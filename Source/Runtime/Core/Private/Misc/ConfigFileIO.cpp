/*
 * Wraps FFileHelper and the file manager for the configuration code. Each call refuses a null or
 * empty path before reading, saving, sizing or deleting the file.
 */
#include "Misc/ConfigFileIO.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"

namespace ConfigFileIO {

bool LoadFileToString(FString& Out, const TCHAR* Path) {
    FString Text;
    if (!Path || !*Path || !FFileHelper::LoadFileToString(Text, Path)) return false;
    // A zero character would end the text early for every reader of it.
    TArray<TCHAR>& Chars = Text.GetCharArray();
    // This also removes the terminator, which is added back only to non-empty text, so an empty
    // file gives an empty string.
    Chars.Remove(TCHAR(0));
    if (Chars.Num() > 0) Chars.Add(0);
    Out = std::move(Text);
    return true;
}

bool SaveStringToFile(const FString& Text, const TCHAR* Path) {
    if (!Path || !*Path) return false;
    return FFileHelper::SaveStringToFile(Text, Path, FFileHelper::EEncodingOptions::AutoDetect);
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

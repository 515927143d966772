#include "Windows/WindowsPlatformSurveyQueries.h"

#include "HAL/FileManager.h"
#include "Serialization/Archive.h"

// This build has no operating-system version service yet: the query counts as failed, as it
// does on Windows when the version cannot be read.
uint32 SurveyOSVersionLabels(FString& OutLabel, FString& OutSubVersion) {
    OutLabel = TEXT("Windows (unknown version)");
    OutSubVersion.Empty();
    return 4;
}

void SurveyOSVersionNumbers(uint32& OutMajor, uint32& OutMinor) {
    OutMajor = 0;
    OutMinor = 0;
}

bool SurveyIsWindowsVersion6OrLater() { return false; }

bool SurveyLoadReportLines(const FString& FileName, TArray<FString>& OutLines) {
    FArchive* Reader = GetFileManager().CreateFileReader(*FileName);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    TArray<ANSICHAR> Bytes;
    Bytes.SetNumUninitialized(int32(Size));
    Reader->Serialize(Bytes.GetData(), Size);
    const bool bRead = !Reader->IsError();
    delete Reader;
    if (!bRead) return false;
    FString Text;
    Text.GetCharArray().Reserve(Bytes.Num() + 1);
    for (ANSICHAR Byte : Bytes) {
        if (Byte == 0) break;
        Text.AppendChar(uint8(Byte) < 128 ? TCHAR(Byte) : TEXT('?'));
    }
    Text.ParseIntoArrayLines(OutLines, false);
    return true;
}

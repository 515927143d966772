#include "Windows/WindowsPlatformSurveyQueries.h"

#include "Misc/FileHelper.h"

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
    OutLines.Reset();
    return FFileHelper::LoadANSITextFileToStrings(*FileName, nullptr, OutLines);
}

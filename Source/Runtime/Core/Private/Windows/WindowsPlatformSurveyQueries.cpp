/*
 * Wraps the operating-system version queries and the report-file loading that the hardware survey
 * needs, passing results through with little change.
 */
#include "Windows/WindowsPlatformSurveyQueries.h"

#include "Misc/FileHelper.h"
#include "Windows/WindowsPlatformMisc.h"

#include "Win32Version.h"

uint32 SurveyOSVersionLabels(FString& OutLabel, FString& OutSubVersion) {
    return FWindowsPlatformMisc::GetOSVersionLabels(OutLabel, OutSubVersion);
}

void SurveyOSVersionNumbers(uint32& OutMajor, uint32& OutMinor) {
    OSVERSIONINFOEXW Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    // A failed query yields 0 for both numbers.
    const bool bRead = GetVersionExW(&Info) != FALSE;
    OutMajor = bRead ? Info.dwMajorVersion : 0;
    OutMinor = bRead ? Info.dwMinorVersion : 0;
}

bool SurveyIsWindowsVersion6OrLater() { return FWindowsPlatformMisc::VerifyWindowsMajorVersion(6, 0); }

bool SurveyLoadReportLines(const FString& FileName, TArray<FString>& OutLines) {
    // Reset first so lines from an earlier call never mix with this file's lines.
    OutLines.Reset();
    return FFileHelper::LoadANSITextFileToStrings(*FileName, nullptr, OutLines);
}

// What the hardware survey asks of the platform's operating-system identification and of the
// file helpers, in one place (WindowsPlatformSurveyQueries.cpp).
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"

// The label and service-pack text of the operating system; result bits 1 (version not
// recognised), 2 ("GetProductInfo" missing), 4 (the version query failed).
uint32 SurveyOSVersionLabels(FString& OutLabel, FString& OutSubVersion);
// A fresh version query's major and minor numbers (0 and 0 when it fails).
void SurveyOSVersionNumbers(uint32& OutMajor, uint32& OutMinor);
// Whether the system is Windows Vista (6.0) or later.
bool SurveyIsWindowsVersion6OrLater();
// The file as lines of 8-bit text (line breaks CR LF, CR or LF); false when it cannot be read.
bool SurveyLoadReportLines(const FString& FileName, TArray<FString>& OutLines);

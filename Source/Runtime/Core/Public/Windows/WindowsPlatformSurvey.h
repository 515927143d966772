// The Windows hardware survey: most of the record comes from the text report of the system's
// diagnostic tool ("dxdiag.exe" in the system folder), started in the background and read once
// its output file exists; the rest from system queries. The survey runs once per process and
// its outcome (done or failed) is final. Game thread only: nothing here is locked.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformSurvey.h"

struct FWindowsPlatformSurvey {
    // True, with a copy of the record, once the survey is done. The first call starts it; with
    // bWait the call polls every 2 seconds until the tool's report is read or the survey fails.
    // False now and on every later call when the tool is missing, does not start, or writes no
    // report within 300 seconds.
    static bool GetResults(FHardwareSurveyRecord& OutResults, bool bWait);
    // Starts the tool (or fails the survey when it cannot).
    static void BeginSurveyHardware();
    // Reads the tool's report once it is there and fills the record.
    static void TickSurveyHardware();

    // The tool's output file: "<game saved dir>/HardwareSurvey/dxdiag.txt", full path.
    static FString GetDxDiagOutputFile();
    // Fills the report's part of the record from its lines (memory, multimedia API, processor
    // name, up to eight displays), counting each failure in the record.
    static void ParseDxDiagReport(const TArray<FString>& Lines, FHardwareSurveyRecord& Record);
};

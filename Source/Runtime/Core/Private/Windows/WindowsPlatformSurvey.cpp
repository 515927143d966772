/*
 * Launches the system's dxdiag tool in the background to write a text report under the saved
 * folder, polls until that report appears, then parses it and adds figures read directly from
 * Windows into one FHardwareSurveyRecord. BeginSurveyHardware starts the tool and
 * TickSurveyHardware checks for the report and fills the record. GetResults drives both and can
 * block while polling. They share the pending, complete and failed flags, the start time and the
 * record, all at file scope. No parse or query stops on a problem: each one bumps ErrorCount and
 * overwrites the last error text and detail, so only the latest message of each kind survives.
 */
#include "Windows/WindowsPlatformSurvey.h"

#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Modules/SynthBenchmarkInterface.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Windows/WindowsPlatformSurveyQueries.h"
#include "Win32Error.h"
#include "Win32Locale.h"
#include "Win32Power.h"
#include "Win32Process.h"
#include "Win32Shell.h"
#include "Win32SplashWindow.h"
#include "Win32SystemInfo.h"
#include "Win32Threads.h"
#include "Win32Volume.h"
#include "Win32WinSat.h"

namespace WindowsPlatformSurvey {

// A report that has not appeared after this long means the tool hung or never wrote it.
constexpr double SurveyTimeoutSeconds = 300.0;
// Delay between ticks when GetResults waits, so reaching the 300 second timeout takes about 150
// polls.
constexpr float SurveyPollSeconds = 2.0f;

// True from a successful launch until the report is read or the timeout passes.
bool bSurveyPending = false;
bool bSurveyComplete = false;
// Once set, GetResults returns false on every later call.
bool bSurveyFailed = false;
// Taken from FPlatformTime::Seconds at launch; the timeout is measured against it.
double SurveyStartTimeSeconds = 0.0;
// Zeroed and refilled by TickSurveyHardware; GetResults copies it out only after bSurveyComplete
// is set.
FHardwareSurveyRecord SurveyResults;

// Copies at most MaxStringLength - 1 characters and then terminates, so longer text is cut short
// and a null Text gives an empty string.
void WriteSurveyText(TCHAR (&Destination)[FHardwareSurveyRecord::MaxStringLength], const TCHAR* Text) {
    int32 Index = 0;
    for (; Text && Text[Index] && Index < FHardwareSurveyRecord::MaxStringLength - 1; ++Index) {
        Destination[Index] = Text[Index];
    }
    // Index is where copying stopped, so the terminator follows the last copied character even
    // after truncation.
    Destination[Index] = 0;
}

void WriteSurveyText(TCHAR (&Destination)[FHardwareSurveyRecord::MaxStringLength], const FString& Text) {
    WriteSurveyText(Destination, *Text);
}

// Counts the problem and replaces the previous message; an omitted Detail clears the old detail
// text.
void SurveyError(FHardwareSurveyRecord& Record, const FString& Message, const FString& Detail = FString()) {
    ++Record.ErrorCount;
    WriteSurveyText(Record.LastSurveyError, Message);
    WriteSurveyText(Record.LastSurveyErrorDetail, Detail);
}

// Like SurveyError but writes into the performance-index fields; both share one ErrorCount.
void PerformanceIndexError(FHardwareSurveyRecord& Record, const FString& Message, const FString& Detail) {
    ++Record.ErrorCount;
    WriteSurveyText(Record.LastPerformanceIndexError, Message);
    WriteSurveyText(Record.LastPerformanceIndexErrorDetail, Detail);
}

// With Label "HRESULT" and 0x80004005 this gives "HRESULT: 0x80004005".
FString HexDetail(const TCHAR* Label, uint32 Value) { return FString::Printf(TEXT("%s: 0x%0x"), Label, Value); }

// The value of the Occurrence-th line (from 0) holding Key anywhere, ignoring case: the rest of
// that line after Key. False when there is no such line or its rest is empty.
bool GetLineFollowing(const TCHAR* Key, const TArray<FString>& Lines, int32 Occurrence, FString& OutValue) {
    const int32 KeyLength = FCString::Strlen(Key);
    int32 Seen = 0;
    for (const FString& Line : Lines) {
        const int32 Found = Line.Find(Key, ESearchCase::IgnoreCase);
        if (Found == INDEX_NONE) continue;
        // Matching lines before the wanted one are counted and skipped; with Occurrence 1 and Key
        // "Card name: " the second card's line is used.
        if (Seen++ < Occurrence) continue;
        // Everything after the key is kept, including trailing text such as units, which callers
        // strip themselves.
        OutValue = Line.Mid(Found + KeyLength);
        return !OutValue.IsEmpty();
    }
    return false;
}

bool IsDashesLine(const FString& Line) { return Line.StartsWith(TEXT("---"), ESearchCase::IgnoreCase); }

// A section is a line of dashes, a line starting with its name and another line of dashes; its
// lines run up to the next such three-line header.
bool GetSection(const TCHAR* Name, const TArray<FString>& Lines, TArray<FString>& OutSection) {
    const int32 Count = Lines.Num();
    // The bound leaves room for the three header lines, so a file with fewer than three lines has
    // no section.
    for (int32 Index = 0; Index + 2 < Count; ++Index) {
        if (!IsDashesLine(Lines[Index]) || !Lines[Index + 1].StartsWith(Name, ESearchCase::IgnoreCase) ||
            !IsDashesLine(Lines[Index + 2])) {
            continue;
        }
        // Cleared only once a header matches, so OutSection is untouched when false is returned.
        OutSection.Empty();
        for (int32 Line = Index + 3; Line < Count; ++Line) {
            // Any dashes, line, dashes pattern ends the section whatever its middle line says; the
            // stopping header is not included.
            if (Line + 2 < Count && IsDashesLine(Lines[Line]) && IsDashesLine(Lines[Line + 2])) break;
            OutSection.Add(Lines[Line]);
        }
        return true;
    }
    return false;
}

// Display is both the Displays slot and the occurrence passed to GetLineFollowing, so the Nth
// "Current Mode:", "Dedicated Memory:" and "Driver Version:" lines in the section are taken to
// belong to the Nth card.
void ParseDisplay(const TArray<FString>& Section, int32 Display, FHardwareSurveyRecord& Record) {
    FHardwareSurveyRecord::FDisplay& Entry = Record.Displays[Display];
    FString Value;
    if (!GetLineFollowing(TEXT("Current Mode: "), Section, Display, Value)) {
        SurveyError(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Current Mode:\" for display %d"),
                                            Display));
    } else {
        FString Width, Height;
        // For "1920 x 1080 (32 bit) (60Hz)", Width becomes "1920" and Height "1080 (32 bit)
        // (60Hz)".
        if (!Value.Split(TEXT(" x "), &Width, &Height, ESearchCase::IgnoreCase)) {
            SurveyError(Record,
                        FString::Printf(TEXT("Dxdiag: can't find \" x \" in line beginning \"Current Mode:\" for display %d"),
                                        Display),
                        Value);
        } else {
            Entry.CurrentModeWidth = FCString::Atoi(*Width);
            int32 Blank = INDEX_NONE;
            // The height ends at its first blank; a value with nothing after the height has none,
            // which is reported and leaves the -1 set by the caller.
            if (!Height.FindChar(TEXT(' '), Blank)) {
                SurveyError(Record,
                            FString::Printf(TEXT("Dxdiag: can't find trailing space char in line beginning \"Current "
                                                 "Mode:\" for display %d"),
                                            Display),
                            Value);
            } else {
                Entry.CurrentModeHeight = FCString::Atoi(*Height.Left(Blank));
            }
        }
    }

    // Stays -1 unless a whole number is parsed.
    Entry.GPUDedicatedMemoryMB = -1;
    if (!GetLineFollowing(TEXT("Dedicated Memory: "), Section, Display, Value)) {
        SurveyError(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Dedicated Memory:\" for display %d"),
                                            Display));
    } else {
        const int32 Unit = Value.Find(TEXT(" MB"), ESearchCase::IgnoreCase);
        // Unit below 1 rejects both a missing " MB" (INDEX_NONE) and one at position 0, which
        // would leave no number; "4096 MB" gives Unit 4 and Number "4096".
        if (Unit < 1) {
            SurveyError(Record,
                        FString::Printf(TEXT("Dxdiag: can't find \" MB\" in line beginning \"Dedicated Memory:\" for "
                                             "display %d"),
                                        Display),
                        Value);
        } else {
            const FString Number = Value.Left(Unit);
            if (Number.IsNumeric()) {
                Entry.GPUDedicatedMemoryMB = FCString::Atoi(*Number);
            } else {
                SurveyError(Record,
                            FString::Printf(TEXT("Dxdiag: can't parse integer in line beginning \"Dedicated Memory:\" "
                                                 "for display %d"),
                                            Display),
                            Number);
            }
        }
    }

    // Cleared first so a missing line leaves empty text.
    WriteSurveyText(Entry.GPUDriverVersion, TEXT(""));
    if (GetLineFollowing(TEXT("Driver Version: "), Section, Display, Value)) {
        WriteSurveyText(Entry.GPUDriverVersion, Value);
    } else {
        SurveyError(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Driver Version:\" for display %d"),
                                            Display));
    }
}

// One score of the assessment; 0 when it cannot be read.
float ReadAssessmentScore(IProvideWinSATResultsInfo* Results, WINSAT_ASSESSMENT_TYPE Type, FHardwareSurveyRecord& Record) {
    IProvideWinSATAssessmentInfo* Info = nullptr;
    HRESULT Result = Results->GetAssessmentInfo(Type, &Info);
    if (FAILED(Result) || !Info) {
        PerformanceIndexError(
            Record, FString::Printf(TEXT("GetAssessmentInfo() failed to get WinSAT assessment for sub-component %d"), int32(Type)),
            HexDetail(TEXT("HRESULT"), uint32(Result)));
        return 0.0f;
    }
    float Score = 0.0f;
    Result = Info->get_Score(&Score);
    // Info is released before the result is checked, so it is let go on both return paths.
    Info->Release();
    if (FAILED(Result)) {
        PerformanceIndexError(
            Record, FString::Printf(TEXT("get_Score() failed to get WinSAT WIE score for sub-component %d"), int32(Type)),
            HexDetail(TEXT("HRESULT"), uint32(Result)));
        return 0.0f;
    }
    return Score;
}

void ReadPerformanceIndexes(FHardwareSurveyRecord& Record) {
    // WinSAT needs Windows 6.0 or later; on earlier systems the indexes keep whatever the record
    // already holds.
    if (!SurveyIsWindowsVersion6OrLater()) {
        SurveyError(Record, TEXT("WIE failed. Not supported on this version of Windows."));
        return;
    }
    IQueryRecentWinSATAssessment* Query = nullptr;
    HRESULT Result = CoCreateInstance(CLSID_CQueryWinSAT, nullptr, CLSCTX_INPROC_SERVER, IID_IQueryRecentWinSATAssessment,
                                      reinterpret_cast<void**>(&Query));
    // A failed creation or a null interface ends the read, with the HRESULT as detail.
    if (FAILED(Result) || !Query) {
        SurveyError(Record, TEXT("CoCreateInstance() failed to get WinSAT"), HexDetail(TEXT("HRESULT"), uint32(Result)));
        return;
    }
    IProvideWinSATResultsInfo* Results = nullptr;
    Result = Query->get_Info(&Results);
    // Only the results interface is needed after this; it is released on each path below, at the
    // state failure or at the end.
    Query->Release();
    if (FAILED(Result) || !Results) {
        SurveyError(Record, TEXT("get_Info() failed to get WinSAT assessment results"),
                    HexDetail(TEXT("HRESULT"), uint32(Result)));
        return;
    }
    WINSAT_ASSESSMENT_STATE State = WINSAT_ASSESSMENT_STATE_UNKNOWN;
    Result = Results->get_AssessmentState(&State);
    if (FAILED(Result)) {
        SurveyError(Record, TEXT("get_AssessmentState() failed to get WinSAT assessment state"),
                    HexDetail(TEXT("HRESULT"), uint32(Result)));
        Results->Release();
        return;
    }
    bool bReadScores = false;
    switch (State) {
    case WINSAT_ASSESSMENT_STATE_VALID: bReadScores = true; break;
    // Results that no longer match the hardware are still read, but the mismatch is logged.
    case WINSAT_ASSESSMENT_STATE_INCOHERENT_WITH_HARDWARE:
        SurveyError(Record, TEXT("WinSAT assessment out-of-date. Using old results."));
        bReadScores = true;
        break;
    case WINSAT_ASSESSMENT_STATE_NOT_AVAILABLE:
        SurveyError(Record, TEXT("WinSAT assessment unavailable. User hasn't run Windows Experience Index Assessment."));
        break;
    default:
        SurveyError(Record, TEXT("WinSAT assessment state unknown"), FString::Printf(TEXT("WinSATState: %d"), int32(State)));
        break;
    }
    // Each score that cannot be read comes back as 0 and logs its own performance-index error.
    if (bReadScores) {
        Record.RAMPerformanceIndex = ReadAssessmentScore(Results, WINSAT_ASSESSMENT_MEMORY, Record);
        Record.CPUPerformanceIndex = ReadAssessmentScore(Results, WINSAT_ASSESSMENT_CPU, Record);
        const float First = ReadAssessmentScore(Results, WINSAT_ASSESSMENT_D3D, Record);
        const float Second = ReadAssessmentScore(Results, WINSAT_ASSESSMENT_D3D, Record);
        Record.GPUPerformanceIndex = (First + Second) * 0.5f;
    }
    Results->Release();
}

// Fills the CPU, disk, OS, locale, performance-index and flag fields from Windows calls; a failing
// step reports and moves on, so later fields are still filled.
void QuerySystem(FHardwareSurveyRecord& Record) {
    SYSTEM_INFO SystemInfo;
    GetSystemInfo(&SystemInfo);
    Record.CPUCount = int32(SystemInfo.dwNumberOfProcessors);
    // Processor kernels only: the survey runs before any renderer exists. A build without the
    // benchmark module keeps the results as they were.
    if (ISynthBenchmark* Benchmark = FModuleManager::LoadModuleAndGet<ISynthBenchmark>(FName(TEXT("SynthBenchmark")))) {
        Benchmark->Run(Record.SynthBenchmark, false, 10.0f);
    }

    if (Record.CPUCount > 0) {
        TArray<PROCESSOR_POWER_INFORMATION> Processors;
        // One zeroed entry per logical processor, so the buffer length passed below matches the
        // count GetSystemInfo gave.
        Processors.SetNumZeroed(Record.CPUCount);
        const NTSTATUS Status =
            CallNtPowerInformation(ProcessorInformation, nullptr, 0, Processors.GetData(),
                                   ULONG(Processors.Num() * sizeof(PROCESSOR_POWER_INFORMATION)));
        if (Status != STATUS_SUCCESS) {
            SurveyError(Record, TEXT("CallNtPowerInformation() failed to get processor power info"),
                        HexDetail(TEXT("NTSTATUS"), uint32(Status)));
        } else {
            // Only processor 0's maximum speed is kept: a MaxMhz of 3600 gives 3.6.
            Record.CPUClockGHz = float(Processors[0].MaxMhz) * 0.001f;
        }
    } else {
        SurveyError(Record,
                    TEXT("FWindowsPlatformSurvey::TickSurveyHardware() failed to get processor count from GetSystemInfo()"));
    }

    const FString Vendor = FWindowsPlatformMisc::GetCPUVendor();
    WriteSurveyText(Record.CPUBrand, Vendor);
    if (Vendor.IsEmpty()) {
        SurveyError(Record, TEXT("FWindowsPlatformSurvey::TickSurveyHardware() failed to get processor brand from "
                                 "FWindowsPlatformMisc::GetCPUVendor()"));
    }

    Record.HardDriveGB = -1;
    Record.CPUInfo = FWindowsPlatformMisc::GetProcessorInfo().CPUInfo;
    ULARGE_INTEGER TotalBytes;
    if (GetDiskFreeSpaceExW(FPlatformProcess::BaseDir(), nullptr, &TotalBytes, nullptr)) {
        // Shifting by 30 turns bytes into whole GiB, rounding down, so 512,110,190,592 bytes gives
        // 476; the size is that of the volume holding the base directory.
        Record.HardDriveGB = int32(TotalBytes.QuadPart >> 30);
    } else {
        SurveyError(Record, TEXT("GetDiskFreeSpaceEx() failed"), HexDetail(TEXT("ErrorCode"), GetLastError()));
    }

    FString OSLabel, OSSubVersion;
    const uint32 OSResult = SurveyOSVersionLabels(OSLabel, OSSubVersion);
    WriteSurveyText(Record.OSVersion, OSLabel);
    WriteSurveyText(Record.OSSubVersion, OSSubVersion);
    // The bits follow SurveyOSVersionLabels' result: 2 for a missing GetProductInfo, 1 for an
    // unrecognised version, 4 for a failed version query. Several can be set together.
    if (OSResult & 2) SurveyError(Record, TEXT("Failed to get GetProductInfo() function from GetProcAddress()."));
    if (OSResult & 1) {
        uint32 Major = 0;
        uint32 Minor = 0;
        // The numbers are fetched again only to go into the error detail.
        SurveyOSVersionNumbers(Major, Minor);
        SurveyError(Record, TEXT("GetVersionEx() returned unknown version"),
                    FString::Printf(TEXT("dwMajorVersion: %d  dwMinorVersion: %d"), int32(Major), int32(Minor)));
    }
    if (OSResult & 4) SurveyError(Record, TEXT("GetVersionEx() failed"), HexDetail(TEXT("ErrorCode"), GetLastError()));

    // Set without any query.
    Record.OSBits = 64;
    // Nine characters including the terminator is the size passed to GetLocaleInfoW; language "en"
    // and country "US" give "en-US".
    TCHAR Language[9] = {};
    TCHAR Country[9] = {};
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, Language, 9) &&
        GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, Country, 9)) {
        WriteSurveyText(Record.OSLanguage, FString::Printf(TEXT("%s-%s"), Language, Country));
    } else {
        SurveyError(Record, TEXT("GetLocaleInfo() failed"), HexDetail(TEXT("ErrorCode"), GetLastError()));
    }

    ReadPerformanceIndexes(Record);

    // Cleared first so the flag reflects only this query and stays clear when the query fails.
    Record.Flags &= ~FHardwareSurveyRecord::FLAG_LaptopComputer;
    SYSTEM_POWER_CAPABILITIES Power;
    const NTSTATUS PowerStatus = CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &Power, sizeof(Power));
    if (PowerStatus != STATUS_SUCCESS) {
        SurveyError(Record, TEXT("CallNtPowerInformation() failed to get system power capabilities"),
                    HexDetail(TEXT("NTSTATUS"), uint32(PowerStatus)));
    } else if (Power.SystemBatteriesPresent && !Power.BatteriesAreShortTerm) {
        Record.Flags |= FHardwareSurveyRecord::FLAG_LaptopComputer;
    }

    // The remote-session flag is only added here, never cleared.
    if (GetSystemMetrics(SM_REMOTESESSION) != 0) Record.Flags |= FHardwareSurveyRecord::FLAG_RemoteSession;
}

} // namespace WindowsPlatformSurvey

using namespace WindowsPlatformSurvey;

// The launch and every tick build the same absolute path, so the tool writes where the polls look.
FString FWindowsPlatformSurvey::GetDxDiagOutputFile() {
    return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::GameSavedDir(), TEXT("HardwareSurvey"), TEXT("dxdiag.txt")));
}

bool FWindowsPlatformSurvey::GetResults(FHardwareSurveyRecord& OutResults, bool bWait) {
    // A failed survey is never retried.
    if (bSurveyFailed) return false;
    if (!bSurveyComplete) {
        // The first call launches the tool; later calls before completion check for the report.
        if (bSurveyPending) TickSurveyHardware();
        else BeginSurveyHardware();
        // Only when waiting: sleeps and ticks until the report is parsed, the launch fails or the
        // timeout clears bSurveyPending.
        while (bWait && bSurveyPending) {
            FPlatformProcess::Sleep(SurveyPollSeconds);
            TickSurveyHardware();
        }
        // Without bWait this stays false until a later call finds the report.
        if (!bSurveyComplete) return false;
    }
    // The record is copied on each call, so the caller keeps its own copy.
    OutResults = SurveyResults;
    return true;
}

void FWindowsPlatformSurvey::BeginSurveyHardware() {
    TCHAR SystemFolder[MAX_PATH] = {};
    // A second launch while one is pending, or a failure to get the system folder, marks the whole
    // survey failed.
    if (bSurveyPending || FAILED(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, SystemFolder))) {
        bSurveyFailed = true;
        return;
    }
    FString ToolPath = FString(SystemFolder) + TEXT("/dxdiag.exe");
    IFileManager& FileManager = GetFileManager();
    // A missing or empty tool, with a size of zero or less, also fails the survey.
    if (FileManager.FileSize(*ToolPath) <= 0) {
        bSurveyFailed = true;
        return;
    }

    FString OutputFile = GetDxDiagOutputFile();
    FileManager.MakeDirectory(*FPaths::GetPath(OutputFile), true);
    // An old report has to go, because TickSurveyHardware takes any non-empty file at this path as
    // this run's finished report.
    FileManager.Delete(*OutputFile);
    // Converted to platform separators only after the file-manager calls, just before the paths go
    // on the command line.
    FPaths::MakePlatformFilename(ToolPath);
    FPaths::MakePlatformFilename(OutputFile);

    // The output path is quoted as the tool's path is: a saved folder below a user name with a
    // blank would otherwise reach the tool as two arguments.
    const FString Arguments = FString::Printf(TEXT("/t \"%s\""), *OutputFile);
    FString CommandLine = FString::Printf(TEXT("\"%s\" %s"), *ToolPath, *Arguments);
    STARTUPINFOW StartupInfo;
    FMemoryOps::Memzero(&StartupInfo, sizeof(StartupInfo));
    StartupInfo.cb = sizeof(StartupInfo);
    PROCESS_INFORMATION ProcessInfo;
    FMemoryOps::Memzero(&ProcessInfo, sizeof(ProcessInfo));
    // CreateProcessW may write into the command-line buffer, so the string's own writable buffer
    // is passed.
    TArray<TCHAR>& CommandLineChars = CommandLine.GetCharArray();
    // DETACHED_PROCESS keeps the tool off this process's console.
    if (CreateProcessW(nullptr, CommandLineChars.GetData(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS | DETACHED_PROCESS,
                       nullptr, nullptr, &StartupInfo, &ProcessInfo) &&
        ProcessInfo.hProcess) {
        // The tool is followed through its report file, never through its process.
        CloseHandle(ProcessInfo.hThread);
        CloseHandle(ProcessInfo.hProcess);
        // The start time is recorded only on success; the timeout counts from here.
        SurveyStartTimeSeconds = FPlatformTime::Seconds();
        bSurveyPending = true;
    } else {
        bSurveyFailed = true;
    }
}

void FWindowsPlatformSurvey::TickSurveyHardware() {
    // A tick with no launch pending marks the survey failed.
    if (!bSurveyPending) {
        bSurveyFailed = true;
        return;
    }
    // After 300 seconds the survey is abandoned for good.
    if (FPlatformTime::Seconds() - SurveyStartTimeSeconds > SurveyTimeoutSeconds) {
        bSurveyPending = false;
        bSurveyFailed = true;
        return;
    }
    const FString OutputFile = GetDxDiagOutputFile();
    TArray<FString> Lines;
    // An absent, empty or unreadable report means the tool is still working: the tick returns and
    // the next one tries again.
    if (GetFileManager().FileSize(*OutputFile) <= 0 ||
        !SurveyLoadReportLines(OutputFile, Lines)) {
        return;
    }

    // Fields that neither parsing nor the queries set stay zero; ErrorCount starts at 0 here.
    FMemoryOps::Memzero(&SurveyResults, sizeof(SurveyResults));
    // Cleared before parsing, so no later tick parses the report again.
    bSurveyPending = false;
    WriteSurveyText(SurveyResults.Platform, TEXT("Windows"));
    ParseDxDiagReport(Lines, SurveyResults);
    QuerySystem(SurveyResults);
    // Set last, so GetResults copies the record only after parsing and the system queries have
    // both finished.
    bSurveyComplete = true;
}

void FWindowsPlatformSurvey::ParseDxDiagReport(const TArray<FString>& Lines, FHardwareSurveyRecord& Record) {
    FString Value;
    // Stays -1 when the line, the unit or the number is missing; a non-numeric number leaves -1
    // without an error.
    Record.MemoryMB = -1;
    if (!GetLineFollowing(TEXT("Available OS Memory: "), Lines, 0, Value)) {
        SurveyError(Record, TEXT("Dxdiag: can't find line beginning \"Available OS Memory:\""));
    } else {
        // "Available OS Memory: 16234MB RAM" gives Unit 5 and MemoryMB 16234.
        const int32 Unit = Value.Find(TEXT("MB RAM"), ESearchCase::IgnoreCase);
        if (Unit < 1) {
            SurveyError(Record, TEXT("Dxdiag: can't find \"MB RAM\" in line beginning \"Available OS Memory:\""), Value);
        } else if (Value.Left(Unit).IsNumeric()) {
            Record.MemoryMB = FCString::Atoi(*Value.Left(Unit));
        }
    }

    if (GetLineFollowing(TEXT("DirectX Version: "), Lines, 0, Value)) {
        WriteSurveyText(Record.MultimediaAPI, Value);
    } else {
        SurveyError(Record, TEXT("Dxdiag: can't find line beginning \"DirectX Version:\""));
    }

    if (GetLineFollowing(TEXT("Processor: "), Lines, 0, Value)) {
        WriteSurveyText(Record.CPUNameString, Value);
    } else {
        SurveyError(Record, TEXT("Dxdiag: can't find line beginning \"Processor:\""));
    }

    Record.DisplayCount = 0;
    TArray<FString> Section;
    if (!GetSection(TEXT("Display Devices"), Lines, Section)) {
        SurveyError(Record, TEXT("Dxdiag: can't find section beginning \"Display Devices\""));
    } else {
        // Stops at the first card index with no "Card name:" line, or after MaxDisplayCount
        // entries.
        for (int32 Display = 0; Display < FHardwareSurveyRecord::MaxDisplayCount; ++Display) {
            if (!GetLineFollowing(TEXT("Card name: "), Section, Display, Value)) break;
            FHardwareSurveyRecord::FDisplay& Entry = Record.Displays[Display];
            WriteSurveyText(Entry.GPUCardName, Value);
            // -1 marks dimensions that ParseDisplay could not read.
            Entry.CurrentModeWidth = -1;
            Entry.CurrentModeHeight = -1;
            ParseDisplay(Section, Display, Record);
            ++Record.DisplayCount;
        }
    }
    // Zero cards and four or more are both reported; counts from 1 to 3 add no error.
    if (Record.DisplayCount == 0) {
        SurveyError(Record, TEXT("Dxdiag: display count zero"));
    } else if (Record.DisplayCount >= 4) {
        SurveyError(Record, FString::Printf(TEXT("Dxdiag: display count %d"), Record.DisplayCount));
    }
}

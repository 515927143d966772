// Win32 stand-in: error reports. There is no reporting service on this system: a submitted
// report is written to the process's log, its standard error, as a block of lines
// ("Error report <event type>: ...", one line per parameter and per file, in the order given)
// and nothing is sent anywhere. Files are named, not copied.
#pragma once

#include "Win32StandIn.h"

using HREPORT = struct HREPORT__*;
using HWND = struct HWND__*;

#define WerReportApplicationCrash 2
#define WerFileTypeMinidump 2
#define WerFileTypeOther 5
#define WER_FILE_ANONYMOUS_DATA 2u
#define WerConsentAlwaysPrompt 4
#define WER_SUBMIT_QUEUE 4u
#define WER_SUBMIT_BYPASS_DATA_THROTTLING 0x800u
#define WerReportQueued 1

using WER_REPORT_TYPE = int;
using WER_FILE_TYPE = int;
using WER_CONSENT = int;
using WER_SUBMIT_RESULT = int;

// 2208 bytes, as on 64-bit Windows.
struct WER_REPORT_INFORMATION {
    DWORD dwSize;
    HANDLE hProcess;
    WCHAR wzConsentKey[64];
    WCHAR wzFriendlyEventName[128];
    WCHAR wzApplicationName[128];
    WCHAR wzApplicationPath[260];
    WCHAR wzDescription[512];
    HWND hwndParent;
};
using PWER_REPORT_INFORMATION = WER_REPORT_INFORMATION*;

// E_INVALIDARG for a null event type or handle pointer, or an information record whose dwSize
// is not 2208.
HRESULT WerReportCreate(LPCWSTR EventType, WER_REPORT_TYPE Type, PWER_REPORT_INFORMATION ReportInformation,
                        HREPORT* ReportHandle);
// Index 0 to 9; a later value for the same index replaces the earlier one.
HRESULT WerReportSetParameter(HREPORT Report, DWORD ParameterIndex, LPCWSTR Name, LPCWSTR Value);
HRESULT WerReportAddFile(HREPORT Report, LPCWSTR Path, WER_FILE_TYPE FileType, DWORD FileFlags);
// Writes the report to the log; *SubmitResult WerReportQueued.
HRESULT WerReportSubmit(HREPORT Report, WER_CONSENT Consent, DWORD Flags, WER_SUBMIT_RESULT* SubmitResult);
HRESULT WerReportCloseHandle(HREPORT Report);

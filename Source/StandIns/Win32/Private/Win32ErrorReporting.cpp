// Error reports kept in memory until submitted, then written to standard error.
#include "Win32ErrorReporting.h"

#include "Win32Text.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace Win32StandIn {
namespace {

// The HREPORT handed out by WerReportCreate is a pointer to one of these; it lives from
// WerReportCreate until WerReportCloseHandle deletes it, and the setters only fill its fields for
// WerReportSubmit to print.
struct FErrorReport {
    std::string EventType;
    std::string ApplicationName;
    std::string ApplicationPath;
    std::string Description;
    // Ten slots indexed 0 to 9 by WerReportSetParameter, each holding a name at [0] and a value at
    // [1]; a slot where both are empty is left out of the printed report.
    std::string Parameters[10][2];
    std::vector<std::pair<int, std::string>> Files;
};

FErrorReport* ToReport(HREPORT Report) { return reinterpret_cast<FErrorReport*>(Report); }

// write may take only part of the text, so the loop resumes at the first byte not yet written; on
// an error or a zero-byte write it stops without reporting, leaving the report cut short.
void WriteAll(const std::string& Text) {
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Written = write(STDERR_FILENO, Text.data() + Done, Text.size() - Done);
        if (Written <= 0) return;
        Done += std::size_t(Written);
    }
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

HRESULT WerReportCreate(LPCWSTR EventType, WER_REPORT_TYPE, PWER_REPORT_INFORMATION Information, HREPORT* ReportHandle) {
    if (!EventType || !ReportHandle || (Information && Information->dwSize != sizeof(WER_REPORT_INFORMATION))) {
        return E_INVALIDARG;
    }
    // dwSize is checked against this size above, so if the structure's layout drifts from 2208
    // bytes every caller that fills dwSize correctly would get E_INVALIDARG.
    static_assert(sizeof(WER_REPORT_INFORMATION) == 2208, "the size callers put in dwSize");
    auto* Report = new FErrorReport;
    Report->EventType = Utf8FromWide(EventType);
    if (Information) {
        // The fixed arrays are converted at their full lengths (128, 260 and 512 characters) and
        // then cut at the first NUL below; a name "Game" followed by 124 NULs becomes "Game".
        Report->ApplicationName = Utf8FromWide(Information->wzApplicationName, 128);
        Report->ApplicationPath = Utf8FromWide(Information->wzApplicationPath, 260);
        Report->Description = Utf8FromWide(Information->wzDescription, 512);
        for (std::string* Field : {&Report->ApplicationName, &Report->ApplicationPath, &Report->Description}) {
            Field->resize(Field->find('\0') == std::string::npos ? Field->size() : Field->find('\0'));
        }
    }
    *ReportHandle = reinterpret_cast<HREPORT>(Report);
    return S_OK;
}

HRESULT WerReportSetParameter(HREPORT Report, DWORD Index, LPCWSTR Name, LPCWSTR Value) {
    // Value is required, but a null Name is accepted and stores an empty name; setting the same
    // Index again replaces that slot.
    if (!Report || Index > 9 || !Value) return E_INVALIDARG;
    ToReport(Report)->Parameters[Index][0] = Name ? Utf8FromWide(Name) : std::string();
    ToReport(Report)->Parameters[Index][1] = Utf8FromWide(Value);
    return S_OK;
}

HRESULT WerReportAddFile(HREPORT Report, LPCWSTR Path, WER_FILE_TYPE FileType, DWORD) {
    if (!Report || !Path) return E_INVALIDARG;
    // Only the type and the converted path are kept; the file itself is not opened or checked
    // here.
    ToReport(Report)->Files.emplace_back(FileType, SystemPathFromWide(Path));
    return S_OK;
}

HRESULT WerReportSubmit(HREPORT Report, WER_CONSENT, DWORD, WER_SUBMIT_RESULT* SubmitResult) {
    if (!Report) return E_INVALIDARG;
    const FErrorReport& Data = *ToReport(Report);
    // The header line reads "Error report <event>: <name> (<path>)", with empty parts left blank
    // when no information was given.
    std::string Text = "Error report " + Data.EventType + ": " + Data.ApplicationName + " (" + Data.ApplicationPath + ")\n";
    if (!Data.Description.empty()) Text += "  " + Data.Description + "\n";
    for (int Index = 0; Index < 10; ++Index) {
        if (Data.Parameters[Index][0].empty() && Data.Parameters[Index][1].empty()) continue;
        Text += "  " + Data.Parameters[Index][0] + ": " + Data.Parameters[Index][1] + "\n";
    }
    for (const auto& File : Data.Files) {
        // Only minidumps are named; every other file type is printed as "other".
        Text += std::string("  File (") + (File.first == WerFileTypeMinidump ? "minidump" : "other") + "): " + File.second + "\n";
    }
    WriteAll(Text);
    // WerReportQueued is reported whether or not WriteAll wrote the whole text.
    if (SubmitResult) *SubmitResult = WerReportQueued;
    return S_OK;
}

// The report is freed here, so the handle must not be used after this call.
HRESULT WerReportCloseHandle(HREPORT Report) {
    if (!Report) return E_INVALIDARG;
    delete ToReport(Report);
    return S_OK;
}

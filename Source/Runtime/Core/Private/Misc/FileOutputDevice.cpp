/*
 * Writes log lines to one file that is opened lazily, on the first line that needs it, and closed
 * by TearDown. Open creates the parent folders, opens the file for binary append or for truncating
 * write as bAppendIfExists selects, and writes a header line. Serialize formats each line with
 * FormatLogLine and ends it with CR LF. A failed open or a teardown sets a flag that stops Open
 * from trying again, so any later lines are dropped.
 */
#include "Misc/FileOutputDevice.h"

#include "Misc/Paths.h"

#include "Containers/String.h"
#include "Misc/CoreGlobals.h"
#include "Misc/LogRedirector.h"
#include "Misc/StdStreamText.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const TCHAR* LogLineTerminator = u"\r\n";

std::string ToUtf8Path(const TCHAR* Text) {
    std::string Result;
    const FString Wide(Text);
    // The formatter writes TCHAR text to 8-bit buffers as UTF-8.
    const int32 Capacity = Wide.Len() * 3 + 1;
    // Each UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair becomes four bytes
    // for two units, so three per unit plus the terminator is always enough.
    Result.resize(SIZE_T(Capacity));
    FCStringAnsi::FormatInto(Result.data(), Capacity, "%ls", *Wide);
    // Shrinks to what the formatter actually wrote, found by its terminating zero; for example,
    // "abc" reserves 10 bytes and ends at 3.
    Result.resize(std::char_traits<char>::length(Result.c_str()));
    return Result;
}

std::FILE* AsFile(void* Writer) { return static_cast<std::FILE*>(Writer); }

} // namespace

FFileOutputDevice::FFileOutputDevice(const TCHAR* InFilename, bool bInAppendIfExists) : bAppendIfExists(bInAppendIfExists) {
    if (InFilename && *InFilename) {
        FCString::Strcpy(Filename, 1024, InFilename);
    } else {
        FCString::Strcpy(Filename, 1024, *GetDefaultLogFilename());
    }
}

FFileOutputDevice::~FFileOutputDevice() { TearDown(); }

FString FFileOutputDevice::GetDefaultLogFilename() {
    // The name is the one the crash report attaches (<game name>.log).
    return FPaths::GameLogDir() + GGameName + u".log";
}

bool FFileOutputDevice::Open() {
    if (Writer) return true;
    // A failed open is never retried, and a torn-down device never reopens.
    if (bOpenFailed || bTornDown) return false;
    const std::string Path = ToUtf8Path(Filename);
    std::error_code Error;
    const std::filesystem::path Folder = std::filesystem::path(Path).parent_path();
    // A folder error is left in Error and ignored; fopen below reports the failure instead.
    if (!Folder.empty()) std::filesystem::create_directories(Folder, Error);
    std::FILE* File = std::fopen(Path.c_str(), bAppendIfExists ? "ab" : "wb");
    if (!File) {
        bOpenFailed = 1;
        return false;
    }
    // Writer must be set before WriteLine, which writes through it.
    Writer = File;
    WriteLine(FString::Printf(u"Log file open, %s", GetTimestampText()));
    return true;
}

void FFileOutputDevice::WriteLine(const FString& Line) {
    WriteTextToStream(AsFile(Writer), *Line);
    WriteTextToStream(AsFile(Writer), LogLineTerminator);
}

void FFileOutputDevice::Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) {
    if (Verbosity == EVerbosityLevel::SetColor) return;
    if (!Open()) return;
    WriteLine(FormatLogLine(Verbosity, Category, Text, GLogTimeMode));
}

void FFileOutputDevice::Flush() {
    if (Writer) std::fflush(AsFile(Writer));
}

void FFileOutputDevice::TearDown() {
    if (Writer) {
        // This Serialize still writes, because Writer is open and bTornDown is set only
        // afterwards, so Open returns true at once.
        Serialize(*FString::Printf(u"Log file closed, %s", GetTimestampText()), EVerbosityLevel::Log, FName());
        std::fclose(AsFile(Writer));
        Writer = nullptr;
    }
    bTornDown = 1;
}

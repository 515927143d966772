#include "FuzzTarget.h"

#include "HAL/FileManager.h"
#include "Serialization/Archive.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDevice.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace FuzzStartupDetail {

std::filesystem::path& ScratchPath() {
    static std::filesystem::path Path;
    return Path;
}

// The end of every fatal error in a fuzz target. The engine's own device ends the process with
// _exit, which libFuzzer cannot see: the input that caused it would be lost. Aborting instead
// lets it save the input as a crash, and fails a replay the same way.
class FFuzzErrorOutputDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override {
        for (const TCHAR* At = Text; At && *At; ++At) std::fputc(*At < 128 ? char(*At) : '?', stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
};

void RemoveScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(ScratchPath(), Ignored);
}

// libFuzzer ends its process without running exit handlers, so every run leaves its scratch
// folder behind. Takes those whose process is gone: only folders named exactly fw-fuzz-<pid>,
// and never one whose pid is alive (a fuzzer running beside this one, or a pid reused since).
void RemoveStaleScratchFolders(const std::filesystem::path& Base) {
    constexpr std::string_view Prefix = "fw-fuzz-";
    std::error_code Error;
    for (std::filesystem::directory_iterator It(Base, Error), End; !Error && It != End; It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        if (Name.size() <= Prefix.size() || Name.size() > Prefix.size() + 9 || Name.compare(0, Prefix.size(), Prefix) != 0) {
            continue;
        }
        const std::string Digits = Name.substr(Prefix.size());
        if (!std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; })) continue;
        const pid_t Pid = pid_t(std::stol(Digits));
        if (Pid <= 0 || Pid == getpid() || kill(Pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code Ignored;
        if (It->is_directory(Ignored) && !It->is_symlink(Ignored)) std::filesystem::remove_all(It->path(), Ignored);
    }
}

} // namespace FuzzStartupDetail

void StartEngineServicesForFuzzing() {
    static const bool bStarted = [] {
        using namespace FuzzStartupDetail;
        // Loading runs on the calling thread: one input is one synchronous load, and no thread
        // outlives it.
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        static FFuzzErrorOutputDevice FuzzErrorOutput;
        ErrorOutputDevice = &FuzzErrorOutput;
        // Inputs are written as files once per execution: a memory file system keeps that from
        // costing a disk flush each time (replacing a file's contents on ext4 waits for one).
        std::error_code Error;
        const std::filesystem::path Memory("/dev/shm");
        const std::filesystem::path Base = std::filesystem::is_directory(Memory, Error) && access("/dev/shm", W_OK) == 0
                                               ? Memory
                                               : std::filesystem::temp_directory_path();
        RemoveStaleScratchFolders(Base);
        ScratchPath() = Base / ("fw-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(ScratchPath());
        std::atexit(&RemoveScratchFolder);
        return true;
    }();
    (void)bStarted;
}

FString FuzzInputAsText(const uint8_t* Data, size_t Size) {
    FString Text;
    FFileHelper::BufferToString(Text, Data, int32(Size));
    return Text;
}

const FString& FuzzScratchFolder() {
    static const FString Folder = [] {
        const std::string Narrow = FuzzStartupDetail::ScratchPath().string() + "/";
        FString Out;
        for (char C : Narrow) Out.AppendChar(TCHAR(C));
        return Out;
    }();
    return Folder;
}

FString WriteFuzzInputFile(const FString& Name, const uint8_t* Data, size_t Size) {
    const FString Path = FuzzScratchFolder() + Name;
    FArchive* Writer = GetFileManager().CreateFileWriter(*Path);
    if (Writer) {
        if (Size > 0) Writer->Serialize(const_cast<uint8_t*>(Data), int64(Size));
        Writer->Close();
        delete Writer;
    }
    return Path;
}

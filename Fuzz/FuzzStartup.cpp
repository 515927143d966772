#include "FuzzTarget.h"

#include "HAL/FileManager.h"
#include "Serialization/Archive.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"
#include "HAL/ThreadingBase.h"
#include "Misc/FileHelper.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace FuzzStartupDetail {

std::filesystem::path& ScratchPath() {
    static std::filesystem::path Path;
    return Path;
}

void RemoveScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(ScratchPath(), Ignored);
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
        ScratchPath() = std::filesystem::temp_directory_path() / ("fw-fuzz-" + std::to_string(getpid()));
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

// The helper programs of the stand-in and platform tests (built beside the tests, see the
// Win32 stand-in's CMakeLists.txt), a temporary folder and the reader of the argument recorder.
#pragma once

#include "TestPaths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FwTestPrograms {

// Bytes widened one by one (for the ASCII paths and texts of the tests).
inline std::u16string Wide(const std::string& Text) {
    std::u16string Result;
    for (unsigned char Char : Text) Result += char16_t(Char);
    return Result;
}

// The program that records its start (ArgvEcho.c) and the folder of the test library
// "FwTestLibrary.dll" (TestLibrary.c), whose export FwTestLibraryAnswer returns 42.
inline std::string TestProgramsFolder() { return std::string(FwTestPaths::BuildRoot) + "/TestPrograms"; }
inline std::string ArgvEchoProgram() { return TestProgramsFolder() + "/FwArgvEcho"; }
inline std::string TestLibraryFolder() { return TestProgramsFolder() + "/Libraries"; }

struct FArgvEchoRecord {
    int OpenDescriptors = -1;
    bool bDetached = false;
    std::string CurrentDirectory;
    std::vector<std::string> Arguments;
};

// Waits (up to 20 s) for the recorder to write Path, then reads it. False when it never does.
inline bool WaitForArgvEcho(const std::string& Path, FArgvEchoRecord& Out) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (access(Path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream File(Path, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<std::string> Records;
    for (std::size_t Start = 0; Start < Text.size();) {
        const std::size_t End = Text.find('\0', Start);
        if (End == std::string::npos) return false;
        Records.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    if (Records.size() < 3) return false;
    Out.OpenDescriptors = std::atoi(Records[0].c_str() + 4);
    Out.bDetached = Records[1] == "detached=1";
    Out.CurrentDirectory = Records[2].substr(4);
    Out.Arguments.assign(Records.begin() + 3, Records.end());
    return true;
}

// A new empty folder, removed with everything in it at the end of the scope.
class FScopedTempFolder {
public:
    FScopedTempFolder() {
        char Template[] = "/tmp/fwtestXXXXXX";
        Path = mkdtemp(Template) ? Template : "";
    }
    ~FScopedTempFolder() {
        if (!Path.empty()) {
            nftw(Path.c_str(), [](const char* Name, const struct stat*, int, FTW*) { return std::remove(Name); }, 16,
                 FTW_DEPTH | FTW_PHYS);
        }
    }
    FScopedTempFolder(const FScopedTempFolder&) = delete;
    FScopedTempFolder& operator=(const FScopedTempFolder&) = delete;

    std::string Path;
};

// Sets an environment variable for the scope and puts back what was there before.
class FScopedEnvironment {
public:
    FScopedEnvironment(const char* InName, const char* Value) : Name(InName) {
        if (const char* Old = std::getenv(InName)) {
            bHadValue = true;
            OldValue = Old;
        }
        if (Value) setenv(InName, Value, 1);
        else unsetenv(InName);
    }
    ~FScopedEnvironment() {
        if (bHadValue) setenv(Name.c_str(), OldValue.c_str(), 1);
        else unsetenv(Name.c_str());
    }
    FScopedEnvironment(const FScopedEnvironment&) = delete;
    FScopedEnvironment& operator=(const FScopedEnvironment&) = delete;

private:
    std::string Name;
    std::string OldValue;
    bool bHadValue = false;
};

} // namespace FwTestPrograms

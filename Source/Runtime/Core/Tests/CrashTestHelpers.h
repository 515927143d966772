// Helpers of the crash tests: a temporary registry store and folder, the game log directory the
// crash handler writes into, and reading files back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace CrashTest {

// Points the registry store at a fresh folder for the object's life.
class FScopedRegistry {
public:
    FScopedRegistry() {
        char Template[] = "/tmp/fw-crash-XXXXXX";
        if (mkdtemp(Template)) Folder = Template;
        if (const char* Old = std::getenv("FENCEWATCH_REGISTRY_DIR")) Previous = Old, bHadPrevious = true;
        setenv("FENCEWATCH_REGISTRY_DIR", Folder.c_str(), 1);
    }
    ~FScopedRegistry() {
        if (bHadPrevious) {
            setenv("FENCEWATCH_REGISTRY_DIR", Previous.c_str(), 1);
        } else {
            unsetenv("FENCEWATCH_REGISTRY_DIR");
        }
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }
    std::string Folder;

private:
    std::string Previous;
    bool bHadPrevious = false;
};

inline std::string ReadWholeFile(const std::filesystem::path& Path) {
    std::ifstream Stream(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

inline std::string Narrow(const char16_t* Text) {
    std::string Result;
    for (; Text && *Text; ++Text) Result += *Text < 128 ? char(*Text) : '?';
    return Result;
}

} // namespace CrashTest

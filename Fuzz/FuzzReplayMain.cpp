// Runs a fuzz target over files without libFuzzer: every argument is a file or a folder whose
// files (sorted, not recursive) are each handed to LLVMFuzzerTestOneInput once. Built with the
// normal compiler, so CI replays the seed corpora and the regression inputs as ordinary tests.
// Exit code 0 when at least one file was run; a fault in a target ends the process.
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The engine's static start-up moves the working directory to the program's folder (as the
    // Windows launcher does); relative arguments mean the caller's folder, which the shell keeps.
    const char* CallerFolder = std::getenv("PWD");
    std::vector<std::filesystem::path> Files;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path Argument(argv[i]);
        if (Argument.is_relative() && CallerFolder) Argument = std::filesystem::path(CallerFolder) / Argument;
        std::error_code Error;
        if (std::filesystem::is_directory(Argument, Error)) {
            std::vector<std::filesystem::path> InFolder;
            for (const auto& Entry : std::filesystem::directory_iterator(Argument, Error)) {
                if (Entry.is_regular_file()) InFolder.push_back(Entry.path());
            }
            std::sort(InFolder.begin(), InFolder.end());
            Files.insert(Files.end(), InFolder.begin(), InFolder.end());
        } else if (std::filesystem::is_regular_file(Argument, Error)) {
            Files.push_back(Argument);
        }
    }
    for (const std::filesystem::path& File : Files) {
        std::ifstream Stream(File, std::ios::binary);
        const std::vector<char> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", File.string().c_str(), Bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::printf("%zu inputs run\n", Files.size());
    return Files.empty() ? 1 : 0;
}

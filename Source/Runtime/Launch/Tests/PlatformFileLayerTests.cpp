#include "LaunchEngineLoop.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFilemanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {
// The chain from the top down, as "Name>Name>...".
std::string DescribeChain() {
    std::string Chain;
    for (IPlatformFile* Layer = &FPlatformFileManager::Get().GetPlatformFile(); Layer; Layer = Layer->GetLowerLayer()) {
        if (!Chain.empty()) Chain += ">";
        for (const TCHAR* Name = Layer->GetName(); *Name; ++Name) Chain += char(*Name);
    }
    return Chain;
}
} // namespace

// The chain is process-wide and only grows, so each stacking runs in a child process.
TEST(PlatformFileLayersDeathTest, StackTheBuiltInLayersInOrderOverThePhysicalFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string Before = DescribeChain();
            const bool bChanged = StackPlatformFileLayers(u"-windowed -FileLog");
            std::fprintf(stderr, "%s|%d|%s\n", Before.c_str(), bChanged ? 1 : 0, DescribeChain().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^PhysicalFile\\|1\\|LogFile>CachedReadFile>PhysicalFile\n");
    // Without "FileLog" the diagnostic layer stays out; the read cache is always wanted.
    EXPECT_EXIT(
        {
            const bool bChanged = StackPlatformFileLayers(u"-FileLogging");
            std::fprintf(stderr, "%d|%s\n", bChanged ? 1 : 0, DescribeChain().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^1\\|CachedReadFile>PhysicalFile\n");
    // The sandbox layer of the game's own module goes over the read cache.
    const std::string Folder = (std::filesystem::temp_directory_path() / ("fw-launch-sandbox-" + std::to_string(::getpid()))).string();
    EXPECT_EXIT(
        {
            const bool bChanged = StackPlatformFileLayers(*(FString(u"-Sandbox=") + FString(Folder.c_str())));
            std::fprintf(stderr, "%d|%s\n", bChanged ? 1 : 0, DescribeChain().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^1\\|SandboxFile>CachedReadFile>PhysicalFile\n");
    std::filesystem::remove_all(Folder);
}

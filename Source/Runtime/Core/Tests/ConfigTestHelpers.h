// Shared pieces of the configuration tests: a temporary working directory, the generated config
// directory, byte-exact file access, and readable views of sections.
#pragma once

#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ConfigTest {

inline std::string ReadBytes(const std::string& Path) {
    std::ifstream Stream(Path, std::ios::binary);
    std::ostringstream Out;
    Out << Stream.rdbuf();
    return Out.str();
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
    const size_t Slash = Path.rfind('/');
    if (Slash != std::string::npos) std::system(("mkdir -p '" + Path.substr(0, Slash) + "'").c_str());
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    Stream << Bytes;
}

inline bool Exists(const std::string& Path) { return ::access(Path.c_str(), F_OK) == 0; }

inline FString Str(const std::string& Text) { return FString(Text.c_str()); }

// Values of a key in a section, oldest first; empty when section or key is missing.
inline std::vector<std::u16string> Values(const FConfigFile& File, const TCHAR* Section, const TCHAR* Key) {
    std::vector<std::u16string> Result;
    if (const FConfigSection* Found = File.Find(FString(Section))) {
        TArray<FString> Out;
        Found->MultiFind(FName(Key), Out, true);
        for (const FString& Value : Out) Result.push_back(*Value);
    }
    return Result;
}

// "Key=Value" per pair in storage order.
inline std::vector<std::u16string> Pairs(const FConfigFile& File, const TCHAR* Section) {
    std::vector<std::u16string> Result;
    if (const FConfigSection* Found = File.Find(FString(Section))) {
        for (const auto& Pair : *Found) Result.push_back(std::u16string(*Pair.Key.ToString()) + u"=" + *Pair.Value);
    }
    return Result;
}

inline std::vector<std::u16string> SectionNames(const FConfigFile& File) {
    std::vector<std::u16string> Result;
    for (const auto& Pair : File) Result.push_back(*Pair.Key);
    return Result;
}

// The generated (user-saved) config directory of the test program, absolute, ending in "/".
inline std::string GeneratedConfigDir() {
    const FString Full = FPaths::ConvertRelativePathToFull(FPaths::GeneratedConfigDir());
    std::string Result;
    for (const TCHAR Char : Full) Result += char(Char);
    return Result;
}

// Runs each test in a fresh temporary directory as the working directory, with an empty
// command line and an empty generated config directory; restores both afterwards.
class FTempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::system(("rm -rf '" + GeneratedConfigDir() + "'").c_str());
        char Template[] = "/tmp/fwconfigXXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Dir = Template;
        char Previous[4096];
        ASSERT_NE(::getcwd(Previous, sizeof(Previous)), nullptr);
        PreviousDir = Previous;
        ASSERT_EQ(::chdir(Dir.c_str()), 0);
        FCommandLine::Set(u"");
    }
    void TearDown() override {
        FCommandLine::Set(u"");
        (void)::chdir(PreviousDir.c_str());
        std::system(("rm -rf '" + Dir + "'").c_str());
        std::system(("rm -rf '" + GeneratedConfigDir() + "'").c_str());
    }
    // Absolute path of a file in the temporary directory.
    std::string Path(const std::string& Relative) const { return Dir + "/" + Relative; }
    // Absolute path of a file in the generated config directory.
    std::string GeneratedPath(const std::string& Relative) const { return GeneratedConfigDir() + Relative; }
    FString FPath(const std::string& Relative) const { return Str(Path(Relative)); }

    std::string Dir;
    std::string PreviousDir;
};

} // namespace ConfigTest

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

TEST(ShaderDirectories, TheShaderDirIsKeptBelowTheEngineDir) {
    const TCHAR* First = FPlatformProcess::ShaderDir();
    EXPECT_EQ(FString(First), FPaths::EngineDir() + u"Shaders");
    // Kept: the same text, not a new one.
    EXPECT_EQ(FPlatformProcess::ShaderDir(), First);
}

TEST(ShaderDirectories, CleaningTheWorkingDirRemovesItWithItsContents) {
    IFileManager& Files = GetFileManager();
    const FString WorkingDir = FPaths::ShaderWorkingDir();
    ASSERT_TRUE(Files.MakeDirectory(*(WorkingDir + u"Job1"), true));
    FArchive* Writer = Files.CreateFileWriter(*(WorkingDir + u"Job1/Input.usf"));
    ASSERT_NE(Writer, nullptr);
    // The caller owns the writer; deleting it needs the complete archive type, or the writer's
    // destructor never runs and its file handle stays open.
    delete Writer;

    FPlatformProcess::CleanShaderWorkingDir();
    EXPECT_FALSE(Files.DirectoryExists(*WorkingDir));
    // A missing directory is no error.
    FPlatformProcess::CleanShaderWorkingDir();
    EXPECT_FALSE(Files.DirectoryExists(*WorkingDir));
}

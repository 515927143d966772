/*
 * Checks that SHGetFolderPathW takes the system folder from FENCEWATCH_SYSTEM_DIR, falling back to
 * /usr/bin, and the local application data folder from XDG_DATA_HOME, which is created on disk
 * only when CSIDL_FLAG_CREATE is passed.
 */
#include "Win32Shell.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ShellFolderTests {

using namespace FwTestPrograms;

TEST(ShellFolderTest, SystemFolderAndFolderCreation) {
    char16_t Path[MAX_PATH];
    {
        // The inner scope ends this setting before the same variable is set again below.
        FScopedEnvironment System("FENCEWATCH_SYSTEM_DIR", nullptr);
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
        EXPECT_EQ(std::u16string(Path), u"/usr/bin");
    }
    FScopedTempFolder Temp;
    FScopedEnvironment System("FENCEWATCH_SYSTEM_DIR", Temp.Path.c_str());
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    EXPECT_EQ(std::u16string(Path), Wide(Temp.Path));

    const std::string DataHome = Temp.Path + "/data/home";
    FScopedEnvironment Data("XDG_DATA_HOME", DataHome.c_str());
    struct stat Info;
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path), S_OK);
    // Without the create flag the folder is only named, not made.
    EXPECT_NE(stat(DataHome.c_str(), &Info), 0);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, Path),
              S_OK);
    EXPECT_EQ(std::u16string(Path), Wide(DataHome));
    EXPECT_EQ(stat(DataHome.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
}

} // namespace ShellFolderTests

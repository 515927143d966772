/*
 * Exercises library loading with a test library whose export FwTestLibraryAnswer returns 42 and
 * whose real load sets FW_TEST_LIBRARY_LOADED to 1. LoadsAndAnswers is the shared probe: the tests
 * vary how the name is spelled and where it is searched for, then read GetLastError right after a
 * failed load.
 */
#include "Win32Error.h"
#include "Win32Library.h"
#include "Win32Process.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <string>

using namespace FwTestPrograms;

namespace {

using FAnswer = int (*)();

// Loads Name, checks the export and unloads; whether it loaded.
bool LoadsAndAnswers(const std::u16string& Name) {
    HMODULE Module = LoadLibraryW(Name.c_str());
    // Returns false only when the load fails; a missing or wrong export is recorded as a test
    // failure, but the result is still true.
    if (!Module) return false;
    FAnswer Answer = reinterpret_cast<FAnswer>(GetProcAddress(Module, "FwTestLibraryAnswer"));
    EXPECT_NE(Answer, nullptr);
    if (Answer) {
        EXPECT_EQ(Answer(), 42);
    }
    EXPECT_TRUE(FreeLibrary(Module));
    return true;
}

} // namespace

TEST(Win32Library, LibrariesLoadByPathWithTheWindowsExtensionRule) {
    const std::string Folder = TestLibraryFolder();
    EXPECT_TRUE(LoadsAndAnswers(Wide(Folder + "/FwTestLibrary.dll")));
    // A name with no extension gets .dll appended, while the trailing dot at the next-but-one call
    // stops that, so that file is not found.
    EXPECT_TRUE(LoadsAndAnswers(Wide(Folder + "/FwTestLibrary")));
    EXPECT_TRUE(LoadsAndAnswers(Wide(Folder + "\\FwTestLibrary.dll")));
    EXPECT_FALSE(LoadsAndAnswers(Wide(Folder + "/FwTestLibrary.")));
    // Nothing after the failed LoadLibraryW inside LoadsAndAnswers touches the last error, so it
    // still holds the load failure.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    HMODULE Module = LoadLibraryW(Wide(Folder + "/FwTestLibrary.dll").c_str());
    ASSERT_NE(Module, nullptr);
    EXPECT_EQ(GetProcAddress(Module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(Module));
}

TEST(Win32Library, BareNamesAreSearchedInTheDllDirectoryAndOnThePath) {
    const std::u16string Folder = Wide(TestLibraryFolder());
    // PATH lists only system folders, so a bare name fails until the test folder is added by one
    // of the two routes below.
    FScopedEnvironment Path("PATH", "/usr/bin:/bin");
    EXPECT_FALSE(LoadsAndAnswers(u"FwTestLibrary.dll"));

    ASSERT_TRUE(SetDllDirectoryW(Folder.c_str()));
    EXPECT_TRUE(LoadsAndAnswers(u"FwTestLibrary"));
    // Passing nullptr clears the DLL directory again, so the bare name fails once more.
    ASSERT_TRUE(SetDllDirectoryW(nullptr));
    EXPECT_FALSE(LoadsAndAnswers(u"FwTestLibrary"));

    // The engine edits PATH in its Windows form.
    std::u16string WindowsFolder = Folder;
    for (char16_t& Char : WindowsFolder) {
        if (Char == u'/') Char = u'\\';
    }
    // The Windows form uses ';' between entries and backslashes within them.
    ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", (WindowsFolder + u";\\usr\\bin").c_str()));
    EXPECT_TRUE(LoadsAndAnswers(u"FwTestLibrary.dll"));
}

TEST(Win32Library, ADataFileLoadRunsNoCodeAndHoldsNoResources) {
    // Cleared first, so the check after the data-file load proves that load ran none of the
    // library's code.
    FScopedEnvironment Marker("FW_TEST_LIBRARY_LOADED", nullptr);
    const std::u16string Path = Wide(TestLibraryFolder() + "/FwTestLibrary.dll");
    HMODULE Data = LoadLibraryExW(Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(std::getenv("FW_TEST_LIBRARY_LOADED"), nullptr);
    EXPECT_EQ(GetProcAddress(Data, "FwTestLibraryAnswer"), nullptr);
    // Every id asked for is refused with RESOURCE_TYPE_NOT_FOUND.
    for (int Id : {123, 191, 1010}) {
        EXPECT_EQ(FindResourceW(Data, MAKEINTRESOURCEW(Id), RT_RCDATA), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    }
    EXPECT_EQ(LoadResource(Data, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(Data, nullptr), 0u);
    EXPECT_TRUE(FreeLibrary(Data));

    EXPECT_EQ(LoadLibraryExW(u"/nonexistent/Nothing.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    EXPECT_TRUE(LoadsAndAnswers(Path));
    EXPECT_STREQ(std::getenv("FW_TEST_LIBRARY_LOADED"), "1");
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // SetErrorMode returns the previous mode, which is what the first call set.
    EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), UINT(SEM_FAILCRITICALERRORS));
}

/*
 * Pins down the string rules of FPaths with gtest cases: splitting a path into folder, name and
 * extension, joining parts, telling rooted from relative paths and drive roots, normalising
 * slashes, collapsing "." and "..", and converting between relative, full, standard and sandbox
 * forms. The fixed BaseDir, RootDir, RelativePathToRoot and SandboxesDir describe one executable
 * layout and are passed explicitly to every conversion that needs a base. Table cases print their
 * input on failure, and EXPECT_PATH_EQ compares UTF-8 text, so a change of case fails.
 */
#include "Misc/Paths.h"

#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <regex>

namespace PathTests {

// Exact comparison: path rules must not change case, which FString's == would hide.
#define EXPECT_PATH_EQ(Actual, Expected) EXPECT_EQ(ToUtf8ForTest(*FString(Actual)), ToUtf8ForTest(Expected))

// An executable at C:\Games\Fencewatch\Binaries\Win64\Fencewatch.exe below the root C:\Games\.
const FString BaseDir(u"C:/Games/Fencewatch/Binaries/Win64/");
// RelativePathToRoot is the climb from BaseDir to RootDir: three ".." for Win64, Binaries and the
// game folder, so BaseDir followed by it collapses to RootDir, as the fourth collapse case shows.
const FString RootDir(u"C:/Games/");
const FString RelativePathToRoot(u"../../../");
// Sandbox results are this folder, then the sandbox name, then the path below RootDir.
const FString SandboxesDir(u"C:/Games/Fencewatch/Saved/Sandboxes");

// Both members point at string literals, so a case array owns no text.
struct FTextCase {
    const TCHAR* Input;
    const TCHAR* Expected;
};

TEST(PathSplitting, FileNamesFoldersAndExtensions) {
    for (const FTextCase& Case : {FTextCase{u"C:\\Games\\file.txt", u"file.txt"}, FTextCase{u"dir/", u"dir"},
                                  FTextCase{u"a/b//", u"b"}, FTextCase{u"file", u"file"}, FTextCase{u"C:/", u"C:"}}) {
        // Trailing separators are dropped before the last component is taken, so "a/b//" gives "b"
        // and a bare "C:/" gives "C:".
        EXPECT_PATH_EQ(FPaths::GetCleanFilename(Case.Input), Case.Expected) << ToUtf8ForTest(Case.Input);
    }
    for (const FTextCase& Case : {FTextCase{u"file", u""}, FTextCase{u"/file", u""}, FTextCase{u"C:/a/b.txt", u"C:/a"},
                                  FTextCase{u"C:\\a\\b", u"C:\\a"}, FTextCase{u"a/b/", u"a/b"}}) {
        // Everything before the last separator of either kind is kept as written; "file" and
        // "/file" both give "", not "/".
        EXPECT_PATH_EQ(FPaths::GetPath(Case.Input), Case.Expected) << ToUtf8ForTest(Case.Input);
    }

    // Only a dot after the last separator starts an extension, so the folder "b.c" does not count;
    // passing false keeps the folders, and a name with no dot comes back whole.
    EXPECT_PATH_EQ(FPaths::GetBaseFilename(u"a/b.c/d.e"), u"d");
    EXPECT_PATH_EQ(FPaths::GetBaseFilename(u"a/b.c/d", false), u"a/b.c/d");
    EXPECT_PATH_EQ(FPaths::GetBaseFilename(u"C:\\Bin\\Game.exe", false), u"C:\\Bin\\Game");
    // A name that is only an extension leaves an empty base.
    EXPECT_PATH_EQ(FPaths::GetBaseFilename(u"Config/.ini"), u"");
    EXPECT_PATH_EQ(FPaths::GetBaseFilename(u"C:\\Bin\\Game"), u"Game");

    // Only the last dot counts, and true asks for the dot as well.
    EXPECT_PATH_EQ(FPaths::GetExtension(u"C:/x/archive.tar.gz"), u"gz");
    EXPECT_PATH_EQ(FPaths::GetExtension(u"C:/x/archive.tar.gz", true), u".gz");
    EXPECT_PATH_EQ(FPaths::GetExtension(u"a.b/c"), u"");
    EXPECT_PATH_EQ(FPaths::GetExtension(u"C:\\x.y\\file"), u"");
}

TEST(PathJoining, SeparatorGoesBetweenParts) {
    // A "/" is added only when the text so far is non-empty and does not already end in a
    // separator of either kind, and the next part is never trimmed, so "a/" and "/b" keep both
    // slashes while an empty last part still gets one.
    EXPECT_PATH_EQ(FPaths::Combine(u"a", u""), u"a/");
    EXPECT_PATH_EQ(FPaths::Combine(u"a/", u"/b"), u"a//b");
    // Existing backslashes are kept; parts may be literals or FString, in any number.
    EXPECT_PATH_EQ(FPaths::Combine(u"C:\\Games\\", u"Saved", FString(u"Logs"), u"x.log"), u"C:\\Games\\Saved/Logs/x.log");
    EXPECT_PATH_EQ(FPaths::Combine(u"", u"b"), u"b");
    EXPECT_PATH_EQ(FPaths::Combine(FString(u"only")), u"only");
}

TEST(PathClassifying, RelativeAndRooted) {
    // A single drive letter with a colon, a word root such as "Root:" in any case, or a leading
    // slash of either kind makes a path rooted; "1:/x" shows a digit is no drive, and the empty
    // string counts as relative.
    for (const TCHAR* Rooted : {u"C:foo", u"C:/x", u"c:\\x", u"Root:/Engine", u"ROOT:/", u"/x", u"\\x", u"\\\\server\\share"}) {
        EXPECT_FALSE(FPaths::IsRelative(Rooted)) << ToUtf8ForTest(Rooted);
    }
    for (const TCHAR* Relative : {u"", u"1:/x", u"a/b", u"..\\x", u"root/x", u"C"}) {
        EXPECT_TRUE(FPaths::IsRelative(Relative)) << ToUtf8ForTest(Relative);
    }
}

TEST(PathClassifying, DriveRoots) {
    // Accepted are the empty string, bare slashes, a drive letter with or without a separator, a
    // server with no share, and any path that ".." brings back to one of these, so
    // "\\\\server\\share" is not a drive but its parent is; "ab:/" and "1:" fail because a drive
    // is one letter.
    for (const TCHAR* Drive : {u"", u"C:", u"C:/", u"C:\\", u"/", u"\\", u"//", u"\\\\server", u"//server", u"//server/", u"C:/x/..",
                               u"C:\\x\\y\\..\\..\\", u"C:/x//..", u"\\\\server\\share\\.."}) {
        EXPECT_TRUE(FPaths::IsDrive(Drive)) << ToUtf8ForTest(Drive);
    }
    for (const TCHAR* NotDrive : {u"C:/x", u"1:", u"server", u"x/..", u"\\\\server\\share", u"C:/x/y/..", u"1:/", u"ab:/"}) {
        EXPECT_FALSE(FPaths::IsDrive(NotDrive)) << ToUtf8ForTest(NotDrive);
    }
}

TEST(PathNormalising, SlashesAndTrailingSeparators) {
    // Backslashes become "/" and one trailing separator is removed, except where that would leave
    // a bare drive or root, so "C:/" and "//" stay as given.
    for (const FTextCase& Case : {FTextCase{u"C:/", u"C:/"}, FTextCase{u"//", u"//"}, FTextCase{u"a/b/", u"a/b"},
                                  FTextCase{u"C:\\Games\\", u"C:/Games"}, FTextCase{u"a\\b", u"a/b"}}) {
        FString Path(Case.Input);
        FPaths::NormalizeDirectoryName(Path);
        EXPECT_PATH_EQ(Path, Case.Expected) << ToUtf8ForTest(Case.Input);
    }
    FString File(u"C:\\Games\\a/b.txt");
    FPaths::NormalizeFilename(File);
    EXPECT_PATH_EQ(File, u"C:/Games/a/b.txt");
    // Each run of "/" shrinks to one, after the drive and at the end alike; the final slash itself
    // stays.
    FString Slashes(u"C://a////b//");
    FPaths::RemoveDuplicateSlashes(Slashes);
    EXPECT_PATH_EQ(Slashes, u"C:/a/b/");
    FString Platform(u"C:/Games\\a/b.txt");
    // The expected text uses the backslash as the platform separator, so every "/" turns into one.
    FPaths::MakePlatformFilename(Platform);
    EXPECT_PATH_EQ(Platform, u"C:\\Games\\a\\b.txt");
}

// bResult is what CollapseRelativeDirectories returns; Expected is the path after the call,
// checked even when it fails.
struct FCollapseCase {
    const TCHAR* Input;
    const TCHAR* Expected;
    bool bResult;
};

TEST(PathCollapsing, FoldersAndParents) {
    // A "./" with more after it is dropped but a final "." stays ("a/./b/." gives "a/b/."), an
    // empty component from "//" goes with the folder that ".." removes, and "a/.." leaves the
    // empty string.
    const FCollapseCase Cases[] = {
        {u"a/b/../c", u"a/c", true},
        {u"a/b/c/../../d", u"a/d", true},
        {u"C:/a/../c", u"C:/c", true},
        {u"C:/Games/Fencewatch/Binaries/Win64/../../../", u"C:/Games/", true},
        {u"a/b//../c", u"a/c", true},
        {u"a/b/./../c", u"a/c", true},
        {u"a/./b/.", u"a/b/.", true},
        {u"./a", u"a", true},
        {u"a/..", u"", true},
        // A relative path stays relative when its first folder goes.
        {u"a/../c", u"c", true},
        {u"a/b/../../c/", u"c/", true},
        // "./" ending a longer name is part of that name.
        {u"x./y", u"x./y", true},
        {u"a../b", u"a../b", true},
        // Climbing above the start or the drive fails and keeps what was done so far.
        {u"../x", u"../x", false},
        {u"/../x", u"/../x", false},
        {u"C:/../x", u"C:/../x", false},
        {u"C:/x/y/../../../z", u"C:/../z", false},
        {u"./../x", u"./../x", false},
    };
    // The return value and the text are checked separately, so a failing collapse must still leave
    // the partly collapsed path.
    for (const FCollapseCase& Case : Cases) {
        FString Path(Case.Input);
        EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bResult) << ToUtf8ForTest(Case.Input);
        EXPECT_PATH_EQ(Path, Case.Expected) << ToUtf8ForTest(Case.Input);
    }
}

TEST(PathConverting, RelativeToFull) {
    struct FFullCase {
        const TCHAR* Base;
        const TCHAR* Path;
        const TCHAR* Expected;
    };
    // A relative path is appended to the base, with a "/" supplied when the base lacks one; an
    // absolute path, "Root:" ones included, ignores the base; either way the result gets forward
    // slashes and is collapsed, and an empty path keeps the base's trailing "/".
    for (const FFullCase& Case : {FFullCase{u"C:/x/", u"../y", u"C:/y"}, FFullCase{u"C:/x/", u"D:/abs", u"D:/abs"},
                                  FFullCase{u"C:\\x\\", u"y\\z.txt", u"C:/x/y/z.txt"}, FFullCase{u"C:/x", u"y", u"C:/x/y"},
                                  FFullCase{u"C:/x/", u"", u"C:/x/"}, FFullCase{u"C:/x/", u"\\\\server\\share", u"//server/share"},
                                  FFullCase{u"", u"a/..", u"/"}, FFullCase{u"C:/x/", u"Root:/Engine/../Game", u"Root:/Game"}}) {
        EXPECT_PATH_EQ(FPaths::ConvertRelativePathToFull(Case.Base, Case.Path), Case.Expected) << ToUtf8ForTest(Case.Path);
    }
}

TEST(PathConverting, ClimbingAboveTheDriveHasNoFullForm) {
    // The uncollapsed "C:/../y" would pass as a path below "C:/"; the empty result cannot.
    EXPECT_PATH_EQ(FPaths::ConvertRelativePathToFull(u"C:/x/", u"../../y"), u"");
    // An absolute path is collapsed too, so climbing above its own drive empties the result
    // although the base is ignored.
    EXPECT_PATH_EQ(FPaths::ConvertRelativePathToFull(u"C:/x/", u"C:\\..\\Windows"), u"");
    // A relative base gives the same empty result once the climb passes its start.
    EXPECT_PATH_EQ(FPaths::ConvertRelativePathToFull(u"x/", u"../../y"), u"");
}

// In every false case below, Expected equals Path, so a refused conversion leaves the path as it
// was.
struct FRelativeCase {
    const TCHAR* Path;
    const TCHAR* RelativeTo;
    bool bResult;
    const TCHAR* Expected;
};

TEST(PathConverting, MakePathRelativeTo) {
    // Drives and folders are compared ignoring case and slash kind, and a RelativeTo without a
    // trailing slash loses its last component, so "C:/a/d" acts as "C:/a/".
    const FRelativeCase Cases[] = {
        {u"C:/a/b/c.txt", u"C:/a/d/", true, u"../b/c.txt"},
        {u"C:/a/b/c.txt", u"D:/a/", false, u"C:/a/b/c.txt"},
        {u"c:\\A\\b\\c.txt", u"C:/a/", true, u"b/c.txt"},
        // The last component of RelativeTo is a file name.
        {u"C:/a/b/c.txt", u"C:/a/d/file.ini", true, u"../b/c.txt"},
        {u"C:/a/b/c.txt", u"C:/a/d", true, u"b/c.txt"},
        {u"C:/Games/", u"C:/Games/Fencewatch/Binaries/Win64/", true, u"../../../"},
        {u"C:/a/", u"C:/a/", true, u""},
        // Relative inputs are taken against the executable's directory.
        {u"../../Content/x.uasset", u"C:/Games/", true, u"Fencewatch/Content/x.uasset"},
        {u"C:/Games/Engine/Config/Base.ini", u"../../", true, u"../Engine/Config/Base.ini"},
        // No relative form exists for a path that climbs above its drive.
        {u"C:/x/../../y", u"C:/a/", false, u"C:/x/../../y"},
        {u"C:/a/b.txt", u"../../../../../../x/", false, u"C:/a/b.txt"},
    };
    for (const FRelativeCase& Case : Cases) {
        FString Path(Case.Path);
        // BaseDir anchors relative inputs on both sides, so "../../" as RelativeTo stands for the
        // game folder and the engine path comes out as "../Engine/Config/Base.ini".
        EXPECT_EQ(FPaths::MakePathRelativeTo(Path, Case.RelativeTo, BaseDir), Case.bResult)
            << ToUtf8ForTest(Case.Path) << " / " << ToUtf8ForTest(Case.RelativeTo);
        EXPECT_PATH_EQ(Path, Case.Expected) << ToUtf8ForTest(Case.Path) << " / " << ToUtf8ForTest(Case.RelativeTo);
    }
}

TEST(PathConverting, MakeStandardFilename) {
    // A path under RootDir, matched ignoring case, becomes RelativePathToRoot plus its part below
    // the root, with forward slashes, single slashes and no trailing separator; an empty input
    // stands for BaseDir itself.
    const FTextCase Cases[] = {
        {u"C:/Games/Fencewatch/Content/Map.umap", u"../../../Fencewatch/Content/Map.umap"},
        {u"c:\\games\\Engine\\Config\\", u"../../../Engine/Config"},
        {u"../../Content//x.uasset", u"../../../Fencewatch/Content/x.uasset"},
        {u"", u"../../../Fencewatch/Binaries/Win64"},
        // Outside the root, network paths, and paths with no full form stay as they are.
        {u"D:/Other/x.txt", u"D:/Other/x.txt"},
        {u"\\\\server\\share\\x", u"\\\\server\\share\\x"},
        {u"/usr/share/x", u"/usr/share/x"},
        {u"../../../../../x", u"../../../../../x"},
    };
    for (const FTextCase& Case : Cases) {
        FString Path(Case.Input);
        // Each case rewrites its own copy in place.
        FPaths::MakeStandardFilename(Path, BaseDir, RootDir, RelativePathToRoot);
        EXPECT_PATH_EQ(Path, Case.Expected) << ToUtf8ForTest(Case.Input);
    }
}

TEST(PathConverting, SandboxPathsReplaceTheRoot) {
    // The full form of the path has RootDir replaced by SandboxesDir, the sandbox name and a "/";
    // a relative path is first taken against BaseDir, so "..\\..\\Config" lands under the game
    // folder.
    EXPECT_PATH_EQ(FPaths::ConvertToSandboxPath(u"C:/Games/Fencewatch/Content/a.uasset", u"Cooked", BaseDir, SandboxesDir, RootDir),
                   u"C:/Games/Fencewatch/Saved/Sandboxes/Cooked/Fencewatch/Content/a.uasset");
    EXPECT_PATH_EQ(FPaths::ConvertToSandboxPath(u"..\\..\\Config\\x.ini", u"Cooked", BaseDir, SandboxesDir, RootDir),
                   u"C:/Games/Fencewatch/Saved/Sandboxes/Cooked/Fencewatch/Config/x.ini");
}

TEST(PathConvertingDeathTest, SandboxPathOutsideTheRootIsFatal) {
    // The threadsafe style re-executes the test binary for the child, so each death check starts
    // from a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A path outside RootDir ends the process with exit code 3, and its message, matched on
    // stderr, names both the path and the root.
    EXPECT_EXIT(FPaths::ConvertToSandboxPath(u"D:/x.txt", u"Cooked", BaseDir, SandboxesDir, RootDir),
                ::testing::ExitedWithCode(3), "D:/x.txt does not start with C:/Games/ so this is not a valid sandbox path.");
    // With the whole drive as root, a path climbing above it must not land in "<sandbox>/../".
    EXPECT_EXIT(FPaths::ConvertToSandboxPath(u"../../../../../Windows/x", u"Cooked", BaseDir, SandboxesDir, u"C:/"),
                ::testing::ExitedWithCode(3), "../../../../../Windows/x does not start with C:/");
}

} // namespace PathTests

// Names are the folder, the prefix, 32 uppercase hex digits and the extension; two calls must
// differ, and with no prefix or extension the name ends in ".tmp".
TEST(PathTempFiles, ANewNameInTheFolderThatNoFileHasYet) {
    FTempFolder Temp;
    const FString First = FPaths::CreateTempFilename(*Temp(), u"Dump", u".txt");
    const FString Second = FPaths::CreateTempFilename(*Temp(), u"Dump", u".txt");
    const std::regex Shape(FileText(Temp()) + "/Dump[0-9A-F]{32}\\.txt");
    EXPECT_TRUE(std::regex_match(FileText(First), Shape)) << FileText(First);
    EXPECT_TRUE(std::regex_match(FileText(Second), Shape)) << FileText(Second);
    EXPECT_NE(First, Second);
    EXPECT_FALSE(FPaths::FileExists(First)) << "the name is only chosen, not made";
    EXPECT_TRUE(std::regex_match(FileText(FPaths::CreateTempFilename(*Temp())), std::regex(".*/[0-9A-F]{32}\\.tmp")));
}

/*
 * Tests of how the sandbox layer maps paths, where writes and reads land, how its directory walks
 * merge both sides, and that a game path used before the project is known is fatal. Each test but
 * the death test works through FSandboxFixture, whose layer sits over the physical layer with its
 * sandbox in a temporary folder. FRootFolder gives a test a fresh folder below a directory of the
 * root, so its paths are redirected, while FTempFolder stays outside the root. Both tests that
 * switch the sandbox off switch it back on before they end.
 */
#include "FileHandleSeekConvention.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "SandboxTestHelpers.h"

#include <algorithm>
#include <vector>

using namespace SandboxTest;

namespace SandboxRedirectionTests {

using FSandboxRedirectionTest = FSandboxFixture;

TEST_F(FSandboxRedirectionTest, PathsBelowTheRootLandInTheSandbox) {
    const FString Sandbox = Layer.GetSandboxDirectory();
    // The fixture's switch names Box("Sandbox"), and the layer reports that directory back
    // absolute with one "/" added.
    EXPECT_EQ(FileText(Sandbox), FileText(Box("Sandbox")) + "/");
    // Below the game directory: under the game's name.
    EXPECT_EQ(Layer.ConvertToSandboxPath(*(FPaths::GameDir() + u"Maps/House.umap")), Sandbox + GGameName + u"/Maps/House.umap");
    // Below the engine directory (the root's "Engine/"): the same relative path.
    EXPECT_EQ(Layer.ConvertToSandboxPath(*(FPaths::EngineDir() + u"Config/Base.ini")), Sandbox + u"Engine/Config/Base.ini");
    // The same file reached through the absolute form of the engine directory maps to the same
    // sandbox path as its relative form.
    const FString AbsoluteEngine = FPaths::ConvertRelativePathToFull(FPaths::EngineDir()) + u"Config/Base.ini";
    EXPECT_EQ(Layer.ConvertToSandboxPath(*AbsoluteEngine), Sandbox + u"Engine/Config/Base.ini");
    // Absolute paths outside the root are never redirected.
    EXPECT_EQ(Layer.ConvertToSandboxPath(u"/elsewhere/file.txt"), FString(u"/elsewhere/file.txt"));
    EXPECT_EQ(Layer.ConvertToSandboxPath(u"D:/Data/file.txt"), FString(u"D:/Data/file.txt"));
    // Switched off, every path is its own.
    Layer.SetSandboxEnabled(false);
    EXPECT_FALSE(Layer.IsSandboxEnabled());
    // With the sandbox off, the expected path is the input as MakeStandardFilename rewrites it,
    // not the input unchanged.
    FString Standard = FPaths::EngineDir() + u"Config/Base.ini";
    FPaths::MakeStandardFilename(Standard);
    EXPECT_EQ(Layer.ConvertToSandboxPath(*(FPaths::EngineDir() + u"Config/Base.ini")), Standard);
    Layer.SetSandboxEnabled(true);
}

// Handles opened for reading must follow the shared seek-from-end convention whether they fall
// through to the file outside or find the sandbox copy.
TEST_F(FSandboxRedirectionTest, HandlesFromEitherSideSeekFromTheEndAsEveryHandleOfTheChainDoes) {
    FRootFolder Game(FPaths::GameDir());
    const std::string Outside = "outside: not in the sandbox";
    const std::string Inside = "inside: written through the sandbox";
    // Outside.txt goes straight through the physical layer, so only the game folder holds it;
    // Inside.txt goes through the layer, so only the sandbox holds it.
    ASSERT_TRUE(WriteThrough(GetPhysicalPlatformFile(), Game("Outside.txt"), Outside));
    ASSERT_TRUE(WriteThrough(Layer, Game("Inside.txt"), Inside));
    // Both handles come from the sandbox layer's OpenRead, one falling through to the file
    // outside, the other finding the sandbox copy.
    for (const auto& [Name, Contents] : {std::pair{"Outside.txt", Outside}, std::pair{"Inside.txt", Inside}}) {
        std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*Game(Name)));
        ASSERT_TRUE(Handle) << Name;
        FileHandleSeekConvention::ExpectSeekFromEndCountsBackFromTheEnd(*Handle, Contents, Name);
    }
}

// Follows one game file from existing only outside, through a sandboxed write, move and delete,
// until the outside original shows through again.
TEST_F(FSandboxRedirectionTest, WritesGoToTheSandboxAndReadsPreferIt) {
    FRootFolder Game(FPaths::GameDir());
    Game.Native.size();
    const std::string OutsideFile = Game.Native + "/Outside.txt";
    {
        // Written through the physical layer so the file exists only outside the sandbox; the
        // handle closes at the end of the block, before the layer reads the file.
        std::unique_ptr<IFileHandle> Direct(GetPhysicalPlatformFile().OpenWrite(*FString(OutsideFile.c_str())));
        ASSERT_TRUE(Direct);
        Direct->Write(reinterpret_cast<const uint8*>("outside"), 7);
    }
    const FString Outside = Game("Outside.txt");
    // With no sandbox copy, existence, contents and size (the 7 bytes of "outside") all come from
    // the file outside.
    EXPECT_TRUE(Layer.FileExists(*Outside));
    EXPECT_EQ(ReadThrough(Layer, Outside), "outside");
    EXPECT_EQ(Layer.FileSize(*Outside), 7);
    // Removing or moving a file that is only outside answers without touching it.
    EXPECT_TRUE(Layer.DeleteFile(*Outside));
    // MoveFile refuses a source that is only outside and returns false, while DeleteFile above
    // returned true; the physical check below shows that neither touched the file.
    EXPECT_FALSE(Layer.MoveFile(*Game("Moved.txt"), *Outside));
    EXPECT_FALSE(Layer.IsReadOnly(*Outside));
    EXPECT_TRUE(GetPhysicalPlatformFile().FileExists(*Outside));

    // A write lands in the sandbox; the file outside stays as it was.
    ASSERT_TRUE(WriteThrough(Layer, Outside, "sandboxed copy"));
    EXPECT_EQ(ReadThrough(Layer, Outside), "sandboxed copy");
    EXPECT_EQ(ReadThrough(GetPhysicalPlatformFile(), Outside), "outside");
    // The sandbox copy of a path below the game directory sits under the sandbox, then the game's
    // name, then the path relative to the game directory, here the test folder's name.
    const FString Sandboxed = Layer.GetSandboxDirectory() + GGameName + u"/" + FString(Game.Name().c_str()) + u"/Outside.txt";
    EXPECT_EQ(ReadThrough(GetPhysicalPlatformFile(), Sandboxed), "sandboxed copy");
    // Now that a sandbox copy exists, both absolute-path conversions name it.
    EXPECT_EQ(Layer.ConvertToAbsolutePathForRead(*Outside), Sandboxed);
    EXPECT_EQ(Layer.ConvertToAbsolutePathForWrite(*Outside), Sandboxed);

    // Now the sandbox copy is what moves and goes.
    EXPECT_TRUE(Layer.MoveFile(*Game("Moved.txt"), *Outside));
    EXPECT_EQ(ReadThrough(Layer, Game("Moved.txt")), "sandboxed copy");
    EXPECT_FALSE(GetPhysicalPlatformFile().FileExists(*Game("Moved.txt")));
    EXPECT_TRUE(Layer.DeleteFile(*Game("Moved.txt")));
    EXPECT_FALSE(Layer.FileExists(*Game("Moved.txt")));
    EXPECT_EQ(ReadThrough(Layer, Outside), "outside");
}

// Paths below a temporary folder are outside the root, so writes, reads and deletes through the
// layer reach that folder itself.
TEST_F(FSandboxRedirectionTest, PathsOutsideTheRootAreReachedDirectly) {
    FTempFolder Elsewhere;
    Elsewhere.WriteFile("plain.txt", "plain");
    ASSERT_TRUE(WriteThrough(Layer, Elsewhere("new.txt"), "new"));
    EXPECT_EQ(Elsewhere.ReadFile("new.txt"), "new");
    EXPECT_EQ(ReadThrough(Layer, Elsewhere("plain.txt")), "plain");
    EXPECT_TRUE(Layer.DeleteFile(*Elsewhere("plain.txt")));
    EXPECT_FALSE(Elsewhere.Exists("plain.txt"));
}

// The engine folder holds A.txt and B.txt outside and the layer adds sandbox copies of B.txt and
// C.txt, so a walk reports B and C from the sandbox, then only A from outside, B being hidden by
// its copy.
TEST_F(FSandboxRedirectionTest, WalksListSandboxEntriesFirstAndOutsideOnesOnce) {
    FRootFolder Engine(FPaths::EngineDir());
    const auto WriteOutside = [&](const char* Name, const char* Contents) {
        std::unique_ptr<IFileHandle> Direct(GetPhysicalPlatformFile().OpenWrite(*Engine(Name)));
        ASSERT_TRUE(Direct);
        Direct->Write(reinterpret_cast<const uint8*>(Contents), int64(strlen(Contents)));
    };
    WriteOutside("A.txt", "a");
    WriteOutside("B.txt", "b");
    ASSERT_TRUE(WriteThrough(Layer, Engine("B.txt"), "sandbox b"));
    ASSERT_TRUE(WriteThrough(Layer, Engine("C.txt"), "sandbox c"));

    // Records each visited entry's clean file name and full path, and returns true so the walk
    // goes on.
    struct FCollect : FDirectoryVisitor {
        bool Visit(const TCHAR* Name, bool bIsDirectory) override {
            Names.push_back(FileText(FPaths::GetCleanFilename(FString(Name))));
            Paths.push_back(FString(Name));
            return true;
        }
        std::vector<std::string> Names;
        std::vector<FString> Paths;
    } Visitor;
    EXPECT_TRUE(Layer.IterateDirectory(*Engine(), Visitor));
    ASSERT_EQ(Visitor.Names.size(), 3u);
    // The first two entries come from the sandbox side in no set order, so they are sorted before
    // the comparison.
    std::vector<std::string> SandboxSide(Visitor.Names.begin(), Visitor.Names.begin() + 2);
    std::sort(SandboxSide.begin(), SandboxSide.end());
    EXPECT_EQ(SandboxSide, (std::vector<std::string>{"B.txt", "C.txt"}));
    EXPECT_EQ(Visitor.Names[2], "A.txt");
    // Sandbox entries are named as the files outside would be.
    for (const FString& Path : Visitor.Paths) EXPECT_TRUE(Path.StartsWith(Engine())) << FileText(Path);

    // With the sandbox off, the walk and the read see only the physical folder: A.txt and B.txt,
    // with B's outside contents "b".
    Layer.SetSandboxEnabled(false);
    FCollect Plain;
    EXPECT_TRUE(Layer.IterateDirectory(*Engine(), Plain));
    std::sort(Plain.Names.begin(), Plain.Names.end());
    EXPECT_EQ(Plain.Names, (std::vector<std::string>{"A.txt", "B.txt"}));
    EXPECT_EQ(ReadThrough(Layer, Engine("B.txt")), "b");
    Layer.SetSandboxEnabled(true);
}

// A layer whose sandbox is set but whose project file is unknown must die with the stated message
// once a path below the game directory is written or walked.
TEST(SandboxRedirectionDeathTest, AGameEntryBeforeTheProjectIsKnownIsFatal) {
    // In the threadsafe style the child runs this test again from the start, which is why the
    // folder name travels through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again and ends without cleaning up, so the parent makes the
    // folder, hands its name down and removes it afterwards.
    std::string Root;
    bool bOwner = false;
    // In the child, the variable the parent set supplies the same folder instead of a new one.
    if (const char* Inherited = std::getenv("FW_SANDBOX_DEATH_ROOT"); Inherited && *Inherited) {
        Root = Inherited;
    } else {
        // mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder below
        // the absolute game directory, so paths inside it fall under the game redirection.
        std::string Template = FileText(FPaths::ConvertRelativePathToFull(FPaths::GameDir())) + "fw-sandbox-XXXXXX";
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Root = Template;
        ::setenv("FW_SANDBOX_DEATH_ROOT", Root.c_str(), 1);
        bOwner = true;
    }
    EXPECT_DEATH(
        {
            FSandboxFileLayer Layer;
            const std::string Switch = "-Sandbox=" + Root + "/Box";
            Layer.Initialize(&GetPhysicalPlatformFile(), *FString(Switch.c_str()));
            const FString Game = FString((Root + "/Game").c_str());
            WriteThrough(Layer, Game + u"/Only.txt", "x");
            struct FNothing : FDirectoryVisitor {
                bool Visit(const TCHAR*, bool) override { return true; }
            } Visitor;
            Layer.IterateDirectory(*Game, Visitor);
        },
        "SandboxFileWrapper tried to access project path before it was set.");
    // Only the process that made the folder removes it and clears the variable.
    if (bOwner) {
        std::system(("rm -rf '" + Root + "'").c_str());
        ::unsetenv("FW_SANDBOX_DEATH_ROOT");
    }
}

} // namespace SandboxRedirectionTests

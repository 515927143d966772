/*
 * Tests of how the -Sandbox value picks the sandbox directory, how far ":wipe" reaches, when the
 * layer asks to be used, and that the platform file manager finds the layer by its name. Each case
 * builds its own layer over the physical layer or over the manager's top layer and checks the
 * directory it chose.
 */
#include "HAL/PlatformFilemanager.h"
#include "Misc/CommandLine.h"
#include "SandboxTestHelpers.h"

using namespace SandboxTest;

namespace SandboxSetupTests {

// Initializes a fresh layer with "-Sandbox=<Value>" over the physical layer and returns the
// directory it chose; Initialize must succeed because an inner layer is given.
FString SandboxFor(const std::string& Value) {
    FSandboxFileLayer Layer;
    const std::string Switch = "-Sandbox=" + Value;
    EXPECT_TRUE(Layer.Initialize(&GetPhysicalPlatformFile(), *FString(Switch.c_str())));
    return Layer.GetSandboxDirectory();
}

TEST(SandboxSetup, TheValueChoosesTheDirectory) {
    const FString Sandboxes = FPaths::ConvertRelativePathToFull(FPaths::SandboxesDir());
    // A bare name lands in the engine's sandboxes folder, absolute and ending in "/".
    EXPECT_EQ(SandboxFor("MyBox"), Sandboxes + u"/MyBox/");
    EXPECT_EQ(SandboxFor("C:/Stage"), FString(u"C:/Stage/"));
    // Only the first colon is looked at, and that one belongs to the drive.
    EXPECT_EQ(SandboxFor("C:/Stage:wipe"), FString(u"C:/Stage:wipe/"));
    EXPECT_EQ(SandboxFor("/abs/Stage"), FString(u"/abs/Stage/"));
    // "User" is recognized in any letter case.
    for (const char* User : {"User", "user", "USER"}) {
        EXPECT_TRUE(SandboxFor(User).EndsWith(u"/My Games/VT4/")) << User;
    }
    const FString First = SandboxFor("Unique");
    const FString Second = SandboxFor("unique");
    EXPECT_NE(First, Second);
    EXPECT_TRUE(First.StartsWith(Sandboxes + u"/"));
    // A unique sandbox is the sandboxes folder, a "/", a 32-character name and a trailing "/".
    EXPECT_EQ(First.Len(), Sandboxes.Len() + 1 + 32 + 1);
    // The latest unique directory is handed to subprocesses as a "-sandbox=" switch so they share
    // it.
    EXPECT_TRUE(FCommandLine::GetSubprocessCommandline().Contains(*(u"-sandbox=" + Second)));
}

// A named sandbox holding nested folders and a read-only file must be gone entirely once a layer
// is initialized with that name and ":wipe".
TEST(SandboxSetup, WipeEmptiesTheNamedSandbox) {
    FSandboxFileLayer Probe;
    ASSERT_TRUE(Probe.Initialize(&GetPhysicalPlatformFile(), u"-Sandbox=WipeProbe"));
    // A name of this run's own, so parallel runs do not meet.
    FRootFolder Named(FPaths::SandboxesDir());
    const std::string Name = Named.Name();
    ASSERT_TRUE(WriteThrough(GetPhysicalPlatformFile(), Named("Sub/Deep/file.txt"), "x"));
    ASSERT_TRUE(WriteThrough(GetPhysicalPlatformFile(), Named("top.txt"), "y"));
    GetPhysicalPlatformFile().SetReadOnly(*Named("top.txt"), true);
    FSandboxFileLayer Wiping;
    ASSERT_TRUE(Wiping.Initialize(&GetPhysicalPlatformFile(), *FString(("-Sandbox=" + Name + ":wipe").c_str())));
    // The wipe removes the folder itself, not just its contents, and the layer still names that
    // folder as its sandbox.
    EXPECT_FALSE(GetPhysicalPlatformFile().DirectoryExists(*Named()));
    EXPECT_TRUE(Wiping.GetSandboxDirectory().EndsWith(*(FString(Name.c_str()) + u"/")));
}

// Every value names a temporary folder holding a file: were the wipe to take it, only that
// folder would go.
TEST(SandboxSetup, WipeNeverReachesBeyondTheSandboxesFolder) {
    FTempFolder Outside;
    ASSERT_FALSE(Outside().IsEmpty());
    // The folder that holds the sandboxes folder.
    FRootFolder BesideSandboxes(FPaths::GetPath(FPaths::SandboxesDir()));
    FString Base(FPlatformProcess::BaseDir());
    Base = FPaths::ConvertRelativePathToFull(Base);
    std::string Up;
    // Adds one "../" for each "/" except a trailing one: a base of "/opt/bin/" gives two, enough
    // to climb from the base directory to the filesystem root, and the outside path then follows
    // without its leading "/".
    for (int32 Index = 0; Index < Base.Len(); ++Index) {
        if (Base[Index] == u'/' && Index + 1 < Base.Len()) Up += "../";
    }
    struct FCase {
        const char* Kind;
        std::string Value;
        FString Victim;
    };
    // The third value climbs out of the sandboxes folder with "Box/../../" into a fresh folder
    // beside it.
    const FCase Cases[] = {
        {"absolute", FileText(Outside()), Outside()},
        {"dot-dot", Up + FileText(Outside()).substr(1), Outside()},
        {"name climbing out", "Box/../../" + BesideSandboxes.Name(), BesideSandboxes()},
    };
    for (const FCase& Case : Cases) {
        ASSERT_TRUE(WriteThrough(GetPhysicalPlatformFile(), Case.Victim + u"/keep.txt", "kept"));
        FSandboxFileLayer Layer;
        ASSERT_TRUE(Layer.Initialize(&GetPhysicalPlatformFile(), *FString(("-Sandbox=" + Case.Value + ":wipe").c_str())));
        // Each value resolves to its victim folder as the sandbox, yet keep.txt survives, since
        // none of them is a sandbox of the sandboxes folder.
        EXPECT_EQ(Layer.GetSandboxDirectory(), Case.Victim + u"/") << Case.Kind;
        EXPECT_EQ(ReadThrough(GetPhysicalPlatformFile(), Case.Victim + u"/keep.txt"), "kept") << Case.Kind;
    }
}

// An empty value followed by ":wipe" falls back to the cooked-content folder, and the program's
// base directory still exists afterwards.
TEST(SandboxSetup, AnOptionWithoutAValueNeverNamesTheProgramsFolder) {
    const FString Cooked = FPaths::ConvertRelativePathToFull(FPaths::Combine(*FPaths::GameSavedDir(), u"Cooked", u"WindowsNoEditor"));
    EXPECT_EQ(SandboxFor(":wipe"), Cooked + u"/");
    EXPECT_TRUE(GetPhysicalPlatformFile().DirectoryExists(FPlatformProcess::BaseDir()));
}

// With the switch the layer is always wanted; without it, only once the cooked folder exists,
// which the test can check only when that folder was absent at the start.
TEST(SandboxSetup, WithoutTheSwitchOnlyTheCookedFolderMakesItWanted) {
    FSandboxFileLayer Layer;
    IPlatformFile& Top = FPlatformFileManager::Get().GetPlatformFile();
    const FString Cooked = FPaths::Combine(*FPaths::GameSavedDir(), u"Cooked", u"WindowsNoEditor");
    const bool bCookedBefore = Top.DirectoryExists(*Cooked);
    EXPECT_TRUE(Layer.ShouldBeUsed(&Top, u"-Sandbox=Box"));
    if (!bCookedBefore) {
        EXPECT_FALSE(Layer.ShouldBeUsed(&Top, u""));
        ASSERT_TRUE(Top.CreateDirectoryTree(*Cooked));
        EXPECT_TRUE(Layer.ShouldBeUsed(&Top, u""));
        // Initialized with no switch, the layer takes the cooked folder as its sandbox; the folder
        // is then removed to restore the starting state.
        ASSERT_TRUE(Layer.Initialize(&Top, u""));
        EXPECT_EQ(Layer.GetSandboxDirectory(), FPaths::ConvertRelativePathToFull(Cooked) + u"/");
        Top.DeleteDirectoryRecursively(*Cooked);
    }
    // A layer that is not the top of the chain is not offered the default.
    FMemoryPlatformFile NotTop;
    // A memory layer is not the top of the manager's chain, so it is not offered the cooked
    // default.
    EXPECT_FALSE(Layer.ShouldBeUsed(&NotTop, u""));
}

} // namespace SandboxSetupTests

namespace SandboxSetupTests {

// The module registration makes the manager return the very instance that FSandboxFileLayer::Get
// gives.
TEST(SandboxFileModule, ThePlatformFileManagerFindsTheLayerByItsName) {
    IPlatformFile* Found = FPlatformFileManager::Get().FindPlatformFile(u"SandboxFile");
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found, &FSandboxFileLayer::Get());
    EXPECT_EQ(FileText(Found->GetName()), "SandboxFile");
}

} // namespace SandboxSetupTests

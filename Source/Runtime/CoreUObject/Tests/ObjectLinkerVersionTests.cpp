/*
 * Tests how an object reports its package file version and custom versions. With a loader
 * attached, the loader's summary is the only source. The package reaches it through its own
 * linker, and another object through AttachToLinker. Without a loader, the package's recorded
 * versions are used, or else the current file version and the program's registrations. The later
 * tests check the linker record that AttachToLinker keeps, when it clears, resets or may not move.
 */
#include "PackageWriterTestHelper.h"

#include "Serialization/CustomVersion.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

using namespace PackageWriterTest;

namespace ObjectLinkerVersionTests {
// Three distinct custom version keys: one stored in the package summary, one registered with the
// program, and one known to neither.
const FGuid StoredKey(0x4C1A0001u, 0x11, 0x22, 0x33);
const FGuid RegisteredKey(0x4C1A0002u, 0x11, 0x22, 0x33);
const FGuid UnknownKey(0x4C1A0003u, 0x11, 0x22, 0x33);
} // namespace ObjectLinkerVersionTests

using namespace ObjectLinkerVersionTests;
using ObjectLinkerVersionTest = LinkerTestBase;

TEST_F(ObjectLinkerVersionTest, LoadedObjectsAnswerTheirLoadersVersions) {
    FTestPackage P;
    AddThingClassImports(P);
    P.Summary.CustomVersions.SetVersion(StoredKey, 7, FString(u"Stored"));
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/VersionedPkg", P.Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    // An older file as the loader would record it; the package keeps what it was given.
    Linker->Summary.FileVersion = 440;
    Package->LinkerPackageVersion = 451;
    // With a loader present, this registration is not consulted: its key yields -1 below.
    FCustomVersionRegistration Registered(RegisteredKey, 3, u"Registered");

    // The package answers through its own loader; an object attached to the loader through it.
    UObject* Inside = Make(C->Thing, Package, u"Inside");
    Inside->AttachToLinker(Linker, 0, false);
    for (UObject* Object : {static_cast<UObject*>(Package), Inside}) {
        EXPECT_EQ(Object->GetPackageFileVersion(), 440);
        EXPECT_EQ(Object->GetLinkerCustomVersion(StoredKey), 7);
        // The loader's summary is the only source asked once there is a loader.
        EXPECT_EQ(Object->GetLinkerCustomVersion(RegisteredKey), -1);
    }
    // A null linker resets Inside's record to index -1.
    Inside->AttachToLinker(nullptr, -1, false);
}

TEST_F(ObjectLinkerVersionTest, ObjectsWithoutLoaderFallBackToPackageThenProgram) {
    FCustomVersionRegistration Registered(RegisteredKey, 3, u"Registered");
    UPackage* Package = MakePackage(u"/Game/NoLoaderPkg");
    UObject* Inside = Make(C->Thing, Package, u"Inside");
    // Nothing recorded: the current version and the program's registrations.
    EXPECT_EQ(Inside->GetPackageFileVersion(), FArchiveVersions::PackageFileVersion);
    EXPECT_EQ(Inside->GetLinkerCustomVersion(RegisteredKey), 3);
    EXPECT_EQ(Inside->GetLinkerCustomVersion(UnknownKey), -1);
    // Versions the package recorded take over.
    Package->LinkerPackageVersion = 430;
    Package->LinkerCustomVersions.SetVersion(StoredKey, 9, FString(u"Stored"));
    EXPECT_EQ(Inside->GetPackageFileVersion(), 430);
    EXPECT_EQ(Inside->GetLinkerCustomVersion(StoredKey), 9);
    // Once the package records custom versions, the registration is no longer asked, so its key
    // now yields -1.
    EXPECT_EQ(Inside->GetLinkerCustomVersion(RegisteredKey), -1);
}

namespace ObjectLinkerVersionTests {
FTestPackage MakeOneExportPackage() {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    // One export of the thing class, named Lamp.
    P.AddExport(Class, 0, u"Lamp", 0x1);
    return P;
}
} // namespace ObjectLinkerVersionTests

TEST_F(ObjectLinkerVersionTest, AttachingAgainToTheSameLinkerClearsTheExportReference) {
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/AttachAgain", MakeOneExportPackage().Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    UObject* Lamp = Make(C->Thing, Package, u"LampStandIn");
    Lamp->AttachToLinker(Linker, 0, false);
    // Export 0's object is filled in by hand so that the clearing below can be seen.
    Linker->ExportMap[0].Object = Lamp;
    EXPECT_EQ(GetLinkerOfObject(Lamp), Linker);
    EXPECT_EQ(GetLinkerIndexOfObject(Lamp), 0);

    // A true third argument clears the export entry's object, while the linker and index stay
    // recorded.
    Lamp->AttachToLinker(Linker, 0, true);
    EXPECT_EQ(Linker->ExportMap[0].Object, nullptr);
    EXPECT_EQ(GetLinkerOfObject(Lamp), Linker);
    EXPECT_EQ(GetLinkerIndexOfObject(Lamp), 0);
    // A null linker resets the entry.
    Lamp->AttachToLinker(nullptr, 7, false);
    EXPECT_EQ(GetLinkerOfObject(Lamp), nullptr);
    EXPECT_EQ(GetLinkerIndexOfObject(Lamp), -1);
}

TEST_F(ObjectLinkerVersionTest, MovingAnObjectToAnotherLinkerIsFatal) {
    // In the threadsafe style the death-test child runs the test again from the start rather than
    // forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FLinkerLoad* First = Load(u"/Game/AttachFirst", MakeOneExportPackage().Build());
    FLinkerLoad* Second = Load(u"/Game/AttachSecond", MakeOneExportPackage().Build());
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    UObject* Lamp = Make(C->Thing, nullptr, u"MovingLamp");
    Lamp->AttachToLinker(First, 0, false);
    // With a true third argument, a move to a different linker dies with the editor-only message.
    EXPECT_DEATH(Lamp->AttachToLinker(Second, 0, true), "It is only legal to change linkers in the editor");
    // Without detaching, the record simply moves.
    Lamp->AttachToLinker(Second, 0, false);
    EXPECT_EQ(GetLinkerOfObject(Lamp), Second);
    Lamp->AttachToLinker(nullptr, -1, false);
}

#include "PackageWriterTestHelper.h"

#include "Serialization/CustomVersion.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"

using namespace PackageWriterTest;

namespace ObjectLinkerVersionTests {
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
    FCustomVersionRegistration Registered(RegisteredKey, 3, u"Registered");

    // The package answers through its own loader; an object attached to the loader through it.
    UObject* Inside = Make(C->Thing, Package, u"Inside");
    AttachObjectToLinker(Inside, Linker, 0, false);
    for (UObject* Object : {static_cast<UObject*>(Package), Inside}) {
        EXPECT_EQ(Object->GetPackageFileVersion(), 440);
        EXPECT_EQ(Object->GetLinkerCustomVersion(StoredKey), 7);
        // The loader's summary is the only source asked once there is a loader.
        EXPECT_EQ(Object->GetLinkerCustomVersion(RegisteredKey), -1);
    }
    AttachObjectToLinker(Inside, nullptr, -1, false);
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
    EXPECT_EQ(Inside->GetLinkerCustomVersion(RegisteredKey), -1);
}

/*
 * Tests the start and end of a package's life on the LinkerTestBase fixture. One test checks that
 * a package made from nothing is not dirty, has no loader and carries the current file and
 * licensee versions. The other test loads a package through the fixture's Load helper, then
 * destroys it. It checks that the registry drops the linker and that the package and linker no
 * longer point at each other.
 */
#include "PackageWriterTestHelper.h"

#include "UObject/Linker.h"
#include "UObject/Package.h"

using namespace PackageWriterTest;

using PackageLifecycleTest = LinkerTestBase;

TEST_F(PackageLifecycleTest, ANewPackageStartsCleanWithCurrentVersionsAndNoLoader) {
    UPackage* Package = CreatePackageObject(nullptr, u"/Game/FreshPkg");
    ASSERT_NE(Package, nullptr);
    // Hands the package to the fixture's Owned list, as MakePackage does for packages made through
    // Load.
    Owned.Add(Package);
    EXPECT_FALSE(Package->IsDirty());
    EXPECT_EQ(Package->LinkerLoad, nullptr);
    EXPECT_EQ(Package->LinkerPackageVersion, FArchiveVersions::PackageFileVersion);
    EXPECT_EQ(Package->LinkerLicenseeVersion, FArchiveVersions::LicenseeVersion);
}

TEST_F(PackageLifecycleTest, DestroyingAPackageMakesTheRegistryForgetItsLoader) {
    FTestPackage P;
    AddThingClassImports(P);
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/DoomedPkg", P.Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    ASSERT_TRUE(FLinkerRegistry::Get().HasLoader(Linker));
    ASSERT_EQ(Package->LinkerLoad, Linker);

    // The fixture still holds the linker in Linkers and deletes it in TearDown, so the linker
    // outlives the package here and its fields can still be read.
    EXPECT_TRUE(Package->ConditionalBeginDestroy());
    EXPECT_FALSE(FLinkerRegistry::Get().HasLoader(Linker));
    EXPECT_EQ(Package->LinkerLoad, nullptr);
    // The loader, deleted by its owner later, no longer reaches the destroyed package.
    EXPECT_EQ(Linker->LinkerRoot, nullptr);
}

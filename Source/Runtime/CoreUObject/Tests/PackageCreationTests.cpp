// Packages by name: creation, outer packages named along a path (loaded through the loader's
// or created), and the names that are refused.
#include "ObjectTestHelpers.h"

#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

using namespace ObjectTest;

namespace {

class PackageCreationTest : public ObjectTestBase {};


} // namespace

TEST_F(PackageCreationTest, CreatesOnceFindsAfterwardsAndDropsATrailingDot) {
    UPackage* Made = CreatePackageObject(nullptr, u"/Game/Created.");
    Owned.Add(Made);
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->GetFName(), FName(u"/Game/Created"));
    EXPECT_TRUE(Made->HasAnyFlags(RF_Public));
    EXPECT_EQ(Made->GetClass(), UPackage::StaticClass());
    EXPECT_EQ(CreatePackageObject(nullptr, u"/Game/Created"), Made);
    // A short name is only ever found.
    EXPECT_EQ(CreatePackageObject(nullptr, u"ShortPkg"), nullptr);
    UObject* Short = Make(C->Package, nullptr, u"ShortPkg");
    EXPECT_EQ(CreatePackageObject(nullptr, u"ShortPkg"), Short);
}

TEST_F(PackageCreationTest, UnnamedPackagesAreTemporary) {
    UPackage* First = CreatePackageObject(nullptr, nullptr);
    UPackage* Second = CreatePackageObject(nullptr, u"");
    Owned.Add(First);
    Owned.Add(Second);
    ASSERT_TRUE(First && Second);
    EXPECT_TRUE(First->GetFName().GetPlainNameString().Equals(u"/Temp/Untitled"));
    EXPECT_EQ(Second->GetFName().GetNumber(), First->GetFName().GetNumber() + 1);
}

TEST_F(PackageCreationTest, OuterPackagesAlongThePathAreLoadedOrCreated) {
    UPackage* Inner = CreatePackageObject(nullptr, u"/Game/OuterMade./Game/InnerMade");
    Owned.Add(Inner);
    ASSERT_NE(Inner, nullptr);
    UObject* Outer = Inner->GetOuter();
    ASSERT_NE(Outer, nullptr);
    Owned.Insert(Outer, 0);
    EXPECT_EQ(Outer->GetFName(), FName(u"/Game/OuterMade"));
    EXPECT_TRUE(IsPackageObject(Outer));

    // An outer package already in memory is the one used.
    UObject* Existing = Make(C->Package, nullptr, u"/Game/ExistingOuter");
    UPackage* Below = CreatePackageObject(nullptr, u"/Game/ExistingOuter./Game/Below");
    Owned.Add(Below);
    ASSERT_NE(Below, nullptr);
    EXPECT_EQ(Below->GetOuter(), Existing);

    // Finding along a path creates the outers but never the last package.
    EXPECT_EQ(FindPackageAlongPath(nullptr, u"/Game/OuterMade./Game/NotThere"), nullptr);
    EXPECT_EQ(FindPackageAlongPath(nullptr, u"/Game/OuterMade./Game/InnerMade"), Inner);
}

TEST_F(PackageCreationTest, SubobjectSegmentsSwitchCreationOff) {
    UObject* Outer = nullptr;
    FString Path(u"/Game/NeverMade.Thing:Part");
    EXPECT_TRUE(ResolveObjectPath(Outer, Path, true));
    ASSERT_NE(Outer, nullptr);
    Owned.Add(Outer);
    EXPECT_EQ(Outer->GetFName(), FName(u"/Game/NeverMade"));
    // Creation is off after the subobject marker: "Thing" is not found, resolution stops there
    // and answers the marker, with the rest of the text unresolved.
    EXPECT_TRUE(Path.Equals(u"Thing.Part"));
}

TEST_F(PackageCreationTest, RefusedNamesAreFatal) {
    EXPECT_DEATH(CreatePackageObject(nullptr, u"/Game//Twice"),
                 "Attempted to create a package with name containing double slashes. PackageName: /Game//Twice");
    EXPECT_DEATH(CreatePackageObject(nullptr, u"None"), "Attempted to create a package named 'None'");
    EXPECT_DEATH(CreatePackageObject(nullptr, u"/Game/Pkg."  u"."), "Attempted to create a package with an empty package name.");
    EXPECT_DEATH(FindPackageAlongPath(nullptr, u"nOnE"), "Attempted to create a package named 'None'");
}

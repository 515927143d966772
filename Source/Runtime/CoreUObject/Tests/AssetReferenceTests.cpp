/*
 * Tests path-based asset references to "Crate" in the package "/Game/AssetRefPkg". They cover
 * string references resolving by path and through redirector chains, and asset pointers that keep
 * a found object in a weak pointer and retry the path only when a global tag moves. They also
 * cover the redirect collector's records of string references, its package filter and its path
 * redirections, and the mapping from module names to script package names.
 */
#include "ObjectTestHelpers.h"

#include "Misc/PackageName.h"
#include "Misc/RedirectCollector.h"
#include "Misc/StringAssetReference.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectHash.h"

using namespace ObjectTest;

namespace AssetReferenceTests {

class AssetReferenceTest : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        Pkg = Make(C->Package, nullptr, u"/Game/AssetRefPkg");
        Asset = Make(C->Thing, Pkg, u"Crate");
    }
    UObject* Pkg = nullptr;
    UObject* Asset = nullptr;
};

TEST_F(AssetReferenceTest, AStringReferenceResolvesItsPathExceptWhileLookupsAreForbidden) {
    const FStringAssetReference Reference(Asset);
    EXPECT_EQ(Reference.ToString(), FString(u"/Game/AssetRefPkg.Crate"));
    EXPECT_EQ(Reference.ResolveObject(), Asset);
    EXPECT_FALSE(FStringAssetReference(static_cast<const UObject*>(nullptr)).IsValid());
    EXPECT_EQ(FStringAssetReference().ResolveObject(), nullptr);
    EXPECT_EQ(FStringAssetReference(FString(u"/Game/AssetRefPkg.Missing")).ResolveObject(), nullptr);

    // While garbage collection is flagged, resolving returns null even for a live object. The flag
    // is reset so later tests are unaffected.
    GIsGarbageCollecting = true;
    EXPECT_EQ(Reference.ResolveObject(), nullptr);
    GIsGarbageCollecting = false;
}

TEST_F(AssetReferenceTest, AStringReferenceFollowsRedirectorsButNotInCircles) {
    UObjectRedirector* Old = NewObject<UObjectRedirector>(Pkg, UObjectRedirector::StaticClass(), FName(u"OldCrate"));
    Owned.Add(Old);
    UObjectRedirector* Older = NewObject<UObjectRedirector>(Pkg, UObjectRedirector::StaticClass(), FName(u"OlderCrate"));
    Owned.Add(Older);
    // The chain OlderCrate, OldCrate, Crate is followed to its end.
    Older->DestinationObject = Old;
    Old->DestinationObject = Asset;
    EXPECT_EQ(FStringAssetReference(FString(u"/Game/AssetRefPkg.OlderCrate")).ResolveObject(), Asset);
    // Now OlderCrate and OldCrate point at each other, and resolution gives null instead of
    // looping.
    Old->DestinationObject = Older;
    EXPECT_EQ(FStringAssetReference(FString(u"/Game/AssetRefPkg.OlderCrate")).ResolveObject(), nullptr);
}

TEST_F(AssetReferenceTest, AnAssetPointerRetriesItsPathOnlyAfterTheGlobalTagMoved) {
    FAssetPtr Pointer(FStringAssetReference(FString(u"/Game/AssetRefPkg.Later")));
    // Moving the global tag makes the next Get look the path up, after which the pointer carries
    // the current tag.
    FAssetPtr::InvalidateTag();
    EXPECT_EQ(Pointer.Get(), nullptr);
    EXPECT_EQ(Pointer.GetTag(), FAssetPtr::GetCurrentTag());

    // The object appears, but nothing was loaded since the last try: no new lookup.
    UObject* Later = Make(C->Thing, Pkg, u"Later");
    // The tag has not moved since the last try, so no lookup is made and the result stays null.
    EXPECT_EQ(Pointer.Get(), nullptr);
    FAssetPtr::InvalidateTag();
    EXPECT_EQ(Pointer.Get(), Later);
    // Held through the weak pointer from now on.
    EXPECT_EQ(Pointer.GetWeakPtr().Get(), Later);
    EXPECT_EQ(Pointer.Get(), Later);

    // Get follows the weak pointer, which stops resolving once Later is destroyed.
    Destroy(Later);
    EXPECT_EQ(Pointer.Get(), nullptr);
}

TEST_F(AssetReferenceTest, AnAssetPointerFromAnObjectAndTheEmptyOne) {
    const FAssetPtr Pointer(Asset);
    EXPECT_EQ(Pointer.GetUniqueID().ToString(), FString(u"/Game/AssetRefPkg.Crate"));
    EXPECT_EQ(Pointer.GetTag(), FAssetPtr::GetCurrentTag());
    const FAssetPtr Empty(static_cast<const UObject*>(nullptr));
    // The empty pointer's weak pointer is in the reset state (index -1, serial 0), and its tag is
    // 0.
    EXPECT_EQ(Empty.GetWeakPtr().GetObjectIndex(), -1);
    EXPECT_EQ(Empty.GetWeakPtr().GetSerialNumber(), 0);
    EXPECT_EQ(Empty.GetTag(), 0);
    EXPECT_FALSE(Empty.GetUniqueID().IsValid());
}

TEST_F(AssetReferenceTest, TheCollectorRecordsEachReferenceOnceAndHonoursItsFilter) {
    FRedirectCollector Collector;
    Collector.OnStringAssetReferenceLoaded(FString(u"/Game/Other.Thing"), Asset);
    // This path differs from the previous one only in case and is not recorded again, so recorded
    // paths are compared without regard to case.
    Collector.OnStringAssetReferenceLoaded(FString(u"/GAME/OTHER.THING"), Asset);
    ASSERT_EQ(Collector.GetStringAssetReferences().Num(), 1);
    const FRedirectCollector::FStringAssetReferenceEntry& Entry = Collector.GetStringAssetReferences()[0];
    // The entry records the referencer's class and path, and its package.
    EXPECT_TRUE(Entry.ReferencerClassAndPath.Equals(u"Thing /Game/AssetRefPkg.Crate", ESearchCase::CaseSensitive));
    EXPECT_TRUE(Entry.ReferencerPackage.Equals(u"/Game/AssetRefPkg", ESearchCase::CaseSensitive));

    // References from packages other than the filter's are dropped. The next filter shows that the
    // filter is matched without regard to case.
    Collector.SetPackageFilter(FString(u"/Game/Elsewhere"));
    Collector.OnStringAssetReferenceLoaded(FString(u"/Game/Third.Thing"), Asset);
    EXPECT_EQ(Collector.GetStringAssetReferences().Num(), 1);
    Collector.SetPackageFilter(FString(u"/game/assetrefpkg"));
    Collector.OnStringAssetReferenceLoaded(FString(u"/Game/Third.Thing"), Asset);
    EXPECT_EQ(Collector.GetStringAssetReferences().Num(), 2);

    // Serialized references are kept apart from loaded ones and are looked up by path.
    Collector.OnStringAssetReferenceSerialized(FString(u"/Game/Third.Thing"), FString(u"../../Content/A.uasset"));
    ASSERT_NE(Collector.GetSerializedStringAssetReferences().Find(FString(u"/Game/Third.Thing")), nullptr);

    // Without a redirection, the path comes back unchanged.
    EXPECT_EQ(Collector.GetAssetPathRedirection(FString(u"/Game/Old.A")), FString(u"/Game/Old.A"));
    Collector.AddAssetPathRedirection(FString(u"/Game/Old.A"), FString(u"/Game/New.A"));
    EXPECT_EQ(Collector.GetAssetPathRedirection(FString(u"/Game/Old.A")), FString(u"/Game/New.A"));
}

TEST(ScriptPackageNames, ModulesMapToTheirScriptPackages) {
    EXPECT_EQ(FPackageName::ConvertToLongScriptPackageName(FString(u"Engine")), FString(u"/Script/Engine"));
    // A name that already starts with "/" is taken as a long package name and returned unchanged.
    EXPECT_EQ(FPackageName::ConvertToLongScriptPackageName(FString(u"/Plugin/Tool")), FString(u"/Plugin/Tool"));
    // Only registered here; never loaded.
    FModuleManager::Get().RegisterStaticallyLinkedModule(
        FName(u"AssetRefTestModule"), FInitializeStaticallyLinkedModule::CreateStatic(+[]() -> IModuleInterface* { return nullptr; }));
    FPackageName::RegisterScriptModuleNames();
    EXPECT_EQ(FPackageName::FindScriptPackageName(FName(u"AssetRefTestModule")), FName(u"/Script/AssetRefTestModule"));
    // An unknown module gives the none name.
    EXPECT_EQ(FPackageName::FindScriptPackageName(FName(u"NoSuchModuleHere")), FName());
}

} // namespace AssetReferenceTests

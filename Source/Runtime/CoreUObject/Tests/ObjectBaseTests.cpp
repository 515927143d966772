/*
 * Checks the core object base through its public behaviour: how objects are registered, how their
 * flags are stored, the static-constructor form, the resource-size asset tag, the default answers
 * of the root virtuals, network naming, the destroy steps, class ancestry and the package-asset
 * rule. Each test builds objects through the fixture's Make helper and the class table C, and then
 * checks the results directly.
 */
#include "ObjectTestHelpers.h"

#include "UObject/UObjectHash.h"

#include <thread>

using namespace ObjectTest;

namespace {
// An empty fixture: every test here uses ObjectTestBase's setup, Make and Owned unchanged.
class ObjectBaseTest : public ObjectTestBase {};

// An object whose resource size the test chooses, and which overrides GetWorld.
class USizedObject : public UObject {
public:
    // Built directly with the internal-constructor form, with no flags, no outer and an empty
    // name, so tests can create it as a local object instead of through Make.
    USizedObject(UClass* Class, int64 InSize) : UObject(EC_InternalConstructor, Class, RF_NoFlags, nullptr, FName()), Size(InSize) {}
    // Returns the chosen size whatever the argument is, so CollectAssetTags sees any value,
    // including the negative one that must produce no tag.
    int64 GetResourceSizeBytes(int32) override { return Size; }
    // Overriding GetWorld is what makes ImplementsGetWorld answer true for this class, unlike a
    // plain object.
    UWorld* GetWorld() const override { return nullptr; }
    int64 Size;
};
} // namespace

// Besides class, outer and name, a made object must sit in the global object array, and its unique
// ID must index back to the same object there.
TEST_F(ObjectBaseTest, RecordHoldsClassNameOuterAndSlot) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Pkg");
    UObject* Obj = Make(C->Thing, Pkg, u"Chair", RF_Public);
    EXPECT_EQ(Obj->GetClass(), C->Thing);
    EXPECT_EQ(Obj->GetOuter(), Pkg);
    EXPECT_EQ(Obj->GetFName(), FName(u"Chair"));
    EXPECT_TRUE(IsObjectInObjectArray(Obj));
    EXPECT_EQ(GUObjectArray.IndexToObject(Obj->GetUniqueID()), Obj);
    // The object was made on the test's own thread, so the off-thread marker must be absent.
    EXPECT_FALSE(Obj->HasAnyFlags(RF_CreatedOffGameThread));
}

TEST_F(ObjectBaseTest, ClearingAndAtomicFlagsKeepHighBitsZero) {
    UObject* Obj = Make(C->Thing, nullptr, u"Flags", RF_Public | RF_Transient);
    // The mask mixes the top eight bits with RF_Public; only RF_Public was actually set, so
    // RF_Transient alone remains.
    Obj->ClearFlags(EObjectFlags(0xFF000000u | RF_Public));
    EXPECT_EQ(uint32(Obj->GetFlags()), uint32(RF_Transient));
    // Setting all 32 bits must read back as exactly RF_AllFlags, so bits outside RF_AllFlags are
    // never stored.
    Obj->SetFlags(EObjectFlags(0xFFFFFFFFu));
    EXPECT_EQ(uint32(Obj->GetFlags()), uint32(RF_AllFlags));
    Obj->AtomicallyClearFlags(RF_Unreachable);
    // The atomic clear path must keep the top eight bits zero as well.
    EXPECT_EQ(uint32(Obj->GetFlags()) >> 24, 0u);
    EXPECT_FALSE(Obj->HasAnyFlags(RF_Unreachable));
    Obj->ClearFlags(RF_AllFlags);
    Obj->AtomicallySetFlags(RF_Unreachable | RF_PendingKill);
    EXPECT_TRUE(Obj->HasAllFlags(RF_Unreachable | RF_PendingKill));
    // HasAllFlags needs every bit of the mask, and RF_Public was cleared on the line before the
    // atomic set.
    EXPECT_FALSE(Obj->HasAllFlags(RF_Unreachable | RF_Public));
}

// Each of four threads toggles its own distinct bit 20000 times and then leaves it set. If a
// read-modify-write were not atomic, one thread could overwrite another thread's final set, so all
// four bits must be present after every join.
TEST_F(ObjectBaseTest, AtomicFlagChangesFromManyThreadsAreNotLost) {
    UObject* Obj = Make(C->Thing, nullptr, u"Racy");
    const EObjectFlags Bits[4] = {RF_Public, RF_Standalone, RF_Transactional, RF_Transient};
    std::thread Threads[4];
    for (int32 t = 0; t < 4; ++t) {
        Threads[t] = std::thread([Obj, Bit = Bits[t]] {
            for (int32 i = 0; i < 20000; ++i) {
                Obj->AtomicallySetFlags(Bit);
                Obj->AtomicallyClearFlags(Bit);
            }
            Obj->AtomicallySetFlags(Bit);
        });
    }
    // Joining first makes sure every thread's final set has happened before the check.
    for (std::thread& T : Threads) T.join();
    EXPECT_TRUE(Obj->HasAllFlags(RF_Public | RF_Standalone | RF_Transactional | RF_Transient));
}

TEST_F(ObjectBaseTest, ObjectMadeOffGameThreadIsMarked) {
    UObject* Made = nullptr;
    // Made is captured by reference and read only after join, so the worker's write is visible.
    std::thread Worker([&] { Made = NewTestObject(C->Thing, nullptr, u"FromWorker"); });
    Worker.join();
    // Added to Owned only after the join, from the test thread.
    Owned.Add(Made);
    EXPECT_TRUE(Made->HasAnyFlags(RF_CreatedOffGameThread));
}

// The static-constructor form adds RF_Native and RF_RootSet to the given flags, has no class,
// keeps ID -1 and is never placed in the object array.
TEST_F(ObjectBaseTest, StaticRegistrationFormIsNativeRootedAndUnregistered) {
    UObject* Native = new UObject(EC_StaticConstructor, RF_Public);
    EXPECT_TRUE(Native->HasAllFlags(RF_Public | RF_Native | RF_RootSet));
    EXPECT_EQ(Native->GetUniqueID(), -1);
    EXPECT_EQ(Native->GetClass(), nullptr);
    EXPECT_FALSE(IsObjectInObjectArray(Native));
    const int32 CountBefore = GUObjectArray.GetObjectArrayNum();
    // Never registered: its destruction must leave the array and the hash alone.
    delete Native;
    EXPECT_EQ(GUObjectArray.GetObjectArrayNum(), CountBefore);
}

TEST_F(ObjectBaseTest, ResourceSizeTagRoundsToKilobytes) {
    struct FCase {
        int64 Bytes;
        const TCHAR* Expected; // null: no tag
    } Cases[] = {{1535, u"1"}, {1536, u"2"}, {0, u"0"}, {-1, nullptr}};
    for (const FCase& Case : Cases) {
        // A fresh local object for each case, destroyed at the end of the iteration.
        USizedObject Sized(C->Thing, Case.Bytes);
        TArray<FAssetRegistryTag> Tags;
        Sized.CollectAssetTags(Tags);
        if (Case.Expected == nullptr) {
            EXPECT_EQ(Tags.Num(), 0) << Case.Bytes;
            continue;
        }
        // ASSERT rather than EXPECT, so Tags[0] is never read when the tag count is wrong.
        ASSERT_EQ(Tags.Num(), 1) << Case.Bytes;
        EXPECT_EQ(Tags[0].Name, FName(u"ResourceSize"));
        EXPECT_EQ(Tags[0].Type, FAssetRegistryTag::TT_Numerical);
        EXPECT_TRUE(Tags[0].Value.Equals(Case.Expected)) << Case.Bytes;
    }
}

// A plain object relies on every root virtual's default. The subclass at the end shows that
// overriding GetWorld changes ImplementsGetWorld.
TEST_F(ObjectBaseTest, RootVersionsAnswerTheirBaseValues) {
    UObject* Obj = Make(C->Thing, nullptr, u"Base");
    EXPECT_TRUE(Obj->GetDetailedInfoText().Equals(u"No_Detailed_Info_Specified"));
    EXPECT_TRUE(Obj->GetDescriptionText().IsEmpty());
    EXPECT_EQ(Obj->GetResourceSizeBytes(0), -1);
    EXPECT_EQ(Obj->GetExporterName(), FName());
    EXPECT_EQ(Obj->ResolveFunctionCallSpace(nullptr, nullptr, nullptr), 2);
    EXPECT_TRUE(Obj->ShouldLoadOnClient());
    EXPECT_TRUE(Obj->ShouldLoadOnServer());
    EXPECT_FALSE(Obj->BeforeRootSave());
    EXPECT_FALSE(Obj->CanPostLoadOffGameThread());
    EXPECT_TRUE(Obj->CanFinishDestroy());
    EXPECT_EQ(Obj->CaptureStateForOverwrite(), nullptr);
    EXPECT_FALSE(Obj->ImplementsGetWorld());
    USizedObject WithWorld(C->Thing, 0);
    EXPECT_TRUE(WithWorld.ImplementsGetWorld());
}

// Sub is stable through its class-default-object outer, Loaded through RF_WasLoaded, and Plain has
// neither.
TEST_F(ObjectBaseTest, StableNetworkNameFollowsFlagsAndOuters) {
    UObject* Cdo = Make(C->Thing, nullptr, u"Default__Thing", RF_ClassDefaultObject);
    UObject* Sub = Make(C->Thing, Cdo, u"Sub");
    UObject* Plain = Make(C->Thing, nullptr, u"Plain");
    UObject* Loaded = Make(C->Thing, Plain, u"Loaded", RF_WasLoaded);
    EXPECT_TRUE(Sub->HasStableNetworkName());
    EXPECT_FALSE(Plain->HasStableNetworkName());
    EXPECT_TRUE(Loaded->HasStableNetworkName());
    // Its outer has no stable name, so the object cannot be named over the network.
    EXPECT_FALSE(Loaded->IsNetworkSupported());
    EXPECT_FALSE(Loaded->SupportsNetworking());
}

TEST_F(ObjectBaseTest, DestroyStepsAreRoutedOnce) {
    UObject* Obj = Make(C->Thing, nullptr, u"Doomed");
    // Each step returns true only the first time it is called, and false when it is repeated.
    EXPECT_TRUE(Obj->ConditionalBeginDestroy());
    EXPECT_FALSE(Obj->ConditionalBeginDestroy());
    EXPECT_TRUE(Obj->HasAnyFlags(RF_BeginDestroyed));
    // BeginDestroy leaves the tables under None.
    EXPECT_EQ(Obj->GetFName(), FName());
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Doomed")), nullptr);
    EXPECT_TRUE(Obj->ConditionalFinishDestroy());
    EXPECT_FALSE(Obj->ConditionalFinishDestroy());
}

TEST_F(ObjectBaseTest, ConstructingWhileRetrievingDispatchTableIsFatal) {
    // The block runs in a death-test child process, so setting the global there does not affect
    // later tests.
    EXPECT_DEATH(
        {
            GIsRetrievingVTablePtr = true;
            new UObject(EC_StaticConstructor, RF_NoFlags);
        },
        "We are currently retrieving VTable ptr. Please use FVTableHelper constructor instead.");
}

// The expected results mean Gadget derives from Thing, which derives from Object, while Widget and
// Package are off that branch.
TEST_F(ObjectBaseTest, IsAFollowsTheClassTree) {
    UObject* Gadget = Make(C->Gadget, nullptr, u"G");
    UObject* Thing = Make(C->Thing, nullptr, u"T");
    EXPECT_TRUE(Gadget->IsA(C->Thing));
    EXPECT_TRUE(Gadget->IsA(C->Object));
    EXPECT_TRUE(Gadget->IsA(C->Gadget));
    EXPECT_FALSE(Thing->IsA(C->Widget));
    EXPECT_FALSE(Gadget->IsA(C->Package));
    // A null class is fatal. The parentheses are escaped because the message is matched as a
    // regular expression.
    EXPECT_DEATH(Gadget->IsA(nullptr), "IsA\\(NULL\\) cannot yield meaningful results");
}

// Only Asset passes every condition: it is public, its outer is the package, and it is neither
// transient nor a class default object. Sub is public, but its outer is Asset.
TEST_F(ObjectBaseTest, PackageAssetNeedsPublicObjectDirectlyInPackage) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Assets");
    UObject* Asset = Make(C->Thing, Pkg, u"Asset", RF_Public);
    UObject* Transient = Make(C->Thing, Pkg, u"Scratch", RF_Public | RF_Transient);
    UObject* Cdo = Make(C->Thing, Pkg, u"Default__Thing", RF_Public | RF_ClassDefaultObject);
    UObject* Private = Make(C->Thing, Pkg, u"Private");
    UObject* Sub = Make(C->Thing, Asset, u"Sub", RF_Public);
    EXPECT_TRUE(Asset->IsPackageAsset());
    EXPECT_FALSE(Transient->IsPackageAsset());
    EXPECT_FALSE(Cdo->IsPackageAsset());
    EXPECT_FALSE(Private->IsPackageAsset());
    EXPECT_FALSE(Sub->IsPackageAsset());
}

// The bookkeeping of deferred dependency loading over real linkers: switches, the per-thread
// export tracker, structs being resolved and the default-object export lookup.
#include "PackageWriterTestHelper.h"
#include "Serialization/AsyncLoading.h"

#include <thread>

namespace DeferredDependencyLoadingTests {

using namespace PackageWriterTest;

// Tests of deferred-loading bookkeeping share this fixture. Its helpers make class records that
// the base fixture owns, and they load a package whose exports form an outer chain.
class DeferredDependencyLoading : public LinkerTestBase {
protected:
    // A struct record (a class) inside Outer, destroyed after the test.
    UClass* MakeStruct(UObject* Outer, const TCHAR* Name) {
        // The class is an internal-constructor UClass of C->Class with C->Object as its super.
        // Adding it to Owned hands its destruction to the base fixture, so tests detach it from
        // any linker before they end.
        UClass* New = new UClass(EC_InternalConstructor, C->Class, RF_Public, Outer, FName(Name));
        New->SetSuperStruct(C->Object);
        Owned.Add(New);
        return New;
    }
    // A package of three exports: a class "Door", its default object, and "Frame" inside
    // "Knob" inside the default object.
    FLinkerLoad* LoadDoorPackage(const TCHAR* Name) {
        FTestPackage P;
        // AddExport answers a 1-based package index, so Door is 1 and lands in ExportMap slot 0.
        // The default object is slot 1, Knob slot 2 and Frame slot 3; these are the slots the
        // tests below pass.
        const int32 Door = P.AddExport(0, 0, u"Door", 0x1);
        const int32 Default = P.AddExport(Door, 0, u"Default__Door", 0x1 | RF_ClassDefaultObject);
        const int32 Thing = AddThingClassImports(P);
        // Knob's outer is the default object and Frame's outer is Knob, which gives the chain 3 →
        // 2 → 1 that IsExportBeingResolved climbs.
        const int32 Knob = P.AddExport(Thing, Default, u"Knob");
        P.AddExport(Thing, Knob, u"Frame");
        return Load(Name, P.Build());
    }
};

// With no configuration loaded, deferral is off and deferred initialization reports itself
// disabled, while export creation is not reported disabled.
TEST_F(DeferredDependencyLoading, EverythingIsOffWithoutConfiguration) {
    EXPECT_FALSE(FDeferredDependencySettings::IsDeferralEnabled());
    EXPECT_TRUE(FDeferredDependencySettings::IsDeferredInitDisabled());
    EXPECT_FALSE(FDeferredDependencySettings::IsDeferredExportCreationDisabled());
}

TEST_F(DeferredDependencyLoading, NestedExportsAreBeingResolvedWithTheirOuterOnThisThreadOnly) {
    FLinkerLoad* Linker = LoadDoorPackage(u"/Game/DeferDoor");
    ASSERT_NE(Linker, nullptr);
    FExportResolutionTracker& Tracker = FExportResolutionTracker::Get();
    // Nothing is tracked yet, so even the deepest export answers false.
    EXPECT_FALSE(IsExportBeingResolved(*Linker, 3));

    Tracker.Add(Linker, 1); // the default object
    EXPECT_TRUE(IsExportBeingResolved(*Linker, 1));
    // Frame (slot 3) is not tracked itself but counts as being resolved because its outer chain
    // reaches slot 1. Door (slot 0) is not on that chain.
    EXPECT_TRUE(IsExportBeingResolved(*Linker, 3)); // Frame, in Knob, in the default object
    EXPECT_FALSE(IsExportBeingResolved(*Linker, 0));
    bool bSeenElsewhere = true;
    // The flag starts true so that a thread which never ran would fail. False shows that tracker
    // entries belong to the thread that added them.
    std::thread([&] { bSeenElsewhere = IsExportBeingResolved(*Linker, 3); }).join();
    EXPECT_FALSE(bSeenElsewhere);

    Tracker.Add(Linker, 2);
    // The walk only climbs outwards: Knob (slot 2) being tracked does not make its outer, slot 1,
    // count once slot 1 itself is removed.
    Tracker.Remove(Linker, 1);
    EXPECT_TRUE(Tracker.Contains(Linker, 2));
    EXPECT_FALSE(IsExportBeingResolved(*Linker, 1));
    Tracker.Remove(Linker, 2);
    EXPECT_FALSE(Tracker.Contains(Linker, 2));
    Tracker.Add(Linker, 0);
    // ForgetLinker drops every entry of the linker at once, without a Remove per export.
    Tracker.ForgetLinker(Linker);
    EXPECT_FALSE(Tracker.Contains(Linker, 0));

    // Outer references that loop (a damaged file) end the walk.
    Linker->ExportMap[2].OuterIndex = 4;
    // OuterIndex is a package index, so 4 points at slot 3 and 3 at slot 2. From slot 3 the walk
    // goes 3 → 2 → 3, and with no entry tracked the answer must still be false.
    Linker->ExportMap[3].OuterIndex = 3;
    EXPECT_FALSE(IsExportBeingResolved(*Linker, 3));
}

TEST_F(DeferredDependencyLoading, DefaultObjectExportOfAClassFromThisLinker) {
    FLinkerLoad* Linker = LoadDoorPackage(u"/Game/DeferDefaults");
    ASSERT_NE(Linker, nullptr);
    UClass* Door = MakeStruct(Linker->LinkerRoot, u"Door");
    // A class not yet attached to the linker has no default-object export here, so the lookup
    // answers -1.
    EXPECT_EQ(FindClassDefaultObjectExport(*Linker, Door), -1);
    AttachObjectToLinker(Door, Linker, 0, false);
    // Attached at slot 0, Door's default object is found at slot 1, the export built with Door as
    // its class.
    EXPECT_EQ(FindClassDefaultObjectExport(*Linker, Door), 1);
    // Detaching with a null linker and index -1 leaves no linker pointing at a class that Owned
    // destroys.
    AttachObjectToLinker(Door, nullptr, -1, false);
}

TEST_F(DeferredDependencyLoading, ResettingALinkerForgetsItsStructsAndDeferredState) {
    FLinkerLoad* Mine = LoadDoorPackage(u"/Game/DeferMine");
    FLinkerLoad* Other = LoadDoorPackage(u"/Game/DeferOther");
    ASSERT_NE(Mine, nullptr);
    ASSERT_NE(Other, nullptr);
    UClass* MineStruct = MakeStruct(Mine->LinkerRoot, u"Door");
    UClass* OtherStruct = MakeStruct(Other->LinkerRoot, u"Door");
    AttachObjectToLinker(MineStruct, Mine, 0, false);
    AttachObjectToLinker(OtherStruct, Other, 0, false);

    EXPECT_FALSE(HasUnresolvedDependencies(*Mine));
    // Structs of both linkers are added so the reset below can show that it only forgets structs
    // of the linker it is given.
    AddResolvingStruct(MineStruct);
    AddResolvingStruct(OtherStruct);
    EXPECT_TRUE(HasUnresolvedDependencies(*Mine));
    Mine->LoadFlags |= LoadFlag_DeferDependencyLoads;
    Mine->DeferredDefaultObjectIndex = 1;
    FExportResolutionTracker::Get().Add(Mine, 2);

    // After the reset, the defer flag, the deferred default index, the tracker entry and
    // MineStruct's resolving entry are all gone, while OtherStruct still resolves.
    ResetDeferredLoading(*Mine);
    EXPECT_FALSE(HasUnresolvedDependencies(*Mine));
    EXPECT_FALSE(IsResolvingStruct(MineStruct));
    EXPECT_TRUE(IsResolvingStruct(OtherStruct));
    EXPECT_EQ(Mine->LoadFlags & LoadFlag_DeferDependencyLoads, 0u);
    EXPECT_EQ(Mine->DeferredDefaultObjectIndex, -1);
    EXPECT_FALSE(FExportResolutionTracker::Get().Contains(Mine, 2));

    // Cleanup undoes what the reset did not: OtherStruct leaves the resolving set and both classes
    // are detached.
    RemoveResolvingStruct(OtherStruct);
    EXPECT_FALSE(HasUnresolvedDependencies(*Other));
    AttachObjectToLinker(MineStruct, nullptr, -1, false);
    AttachObjectToLinker(OtherStruct, nullptr, -1, false);
}

} // namespace DeferredDependencyLoadingTests

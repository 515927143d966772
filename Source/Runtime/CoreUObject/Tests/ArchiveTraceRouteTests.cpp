// The shortest chain of references from a root to an object.
#include "ObjectCopyTestHelpers.h"

#include "Serialization/ArchiveTraceRoute.h"
#include "UObject/Property.h"

namespace ArchiveTraceRouteTest {

// Two rooted routes reach Target: Holder, Middle, Middle2 (three hops) and Shortcut, TransientMid
// (two hops). TransientMid is transient, so which route is shortest depends on whether transient
// referencers are counted.
class ArchiveTraceRouteTest : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    void SetUp() override {
        ObjectCopyTestBase::SetUp();
        // Holder (rooted) -Ref-> Middle -Refs-> Middle2 -Ref-> Target
        // Shortcut (rooted) -Ref-> TransientMid (transient) -Ref-> Target
        Holder = New<UCopyTestNode>(Root, u"Holder");
        Middle = New<UCopyTestNode>(Root, u"Middle");
        Middle2 = New<UCopyTestNode>(Root, u"Middle2");
        Target = New<UCopyTestNode>(Root, u"Target");
        Shortcut = New<UCopyTestNode>(Root, u"Shortcut");
        TransientMid = New<UCopyTestNode>(Root, u"TransientMid", RF_Transient);
        Holder->Ref = Middle;
        // The leading null slot means Middle2 sits at index 1 of the array, so the search has to
        // pass an empty element to find it.
        Middle->Refs = {nullptr, Middle2};
        Middle2->Ref = Target;
        Shortcut->Ref = TransientMid;
        TransientMid->Ref = Target;
        Holder->AddToRoot();
        Shortcut->AddToRoot();
    }
    // The roots are cleared before the base fixture tears down, so no node stays rooted past the
    // test.
    void TearDown() override {
        Holder->RemoveFromRoot();
        Shortcut->RemoveFromRoot();
        ObjectCopyTestBase::TearDown();
    }
    // Writes each pair as "Name(Property)", with "null" where no property is recorded. The
    // expected strings below depend on the order in which the map yields its pairs.
    static FString PathText(const TMap<UObject*, UProperty*>& Path) {
        FString Out;
        for (const TPair<UObject*, UProperty*>& Pair : Path) {
            if (!Out.IsEmpty()) Out += u" ";
            Out += Pair.Key->GetFName().ToString();
            Out += u"(";
            Out += Pair.Value ? Pair.Value->GetFName().ToString() : FString(u"null");
            Out += u")";
        }
        return Out;
    }
    UCopyTestNode* Holder = nullptr;
    UCopyTestNode* Middle = nullptr;
    UCopyTestNode* Middle2 = nullptr;
    UCopyTestNode* Target = nullptr;
    UCopyTestNode* Shortcut = nullptr;
    UCopyTestNode* TransientMid = nullptr;
};

TEST_F(ArchiveTraceRouteTest, TransientReferencersCountOnlyWhenAsked) {
    const EObjectFlags HolderFlags = Holder->GetFlags();
    const TMap<UObject*, UProperty*> Path = FArchiveTraceRoute::FindShortestRootPath(Target, false, RF_NoFlags);
    // The target first, then the route from its end back to the root, each with its property
    // that holds the next object of the route.
    EXPECT_EQ(PathText(Path), FString(u"Target(null) Middle2(Ref) Middle(Refs) Holder(Ref)"));
    // The search must leave the root's flags as it found them.
    EXPECT_EQ(uint32(Holder->GetFlags()), uint32(HolderFlags));

    const TMap<UObject*, UProperty*> WithTransients = FArchiveTraceRoute::FindShortestRootPath(Target, true, RF_NoFlags);
    // With transient referencers counted, the two-hop route through TransientMid beats the
    // three-hop route.
    EXPECT_EQ(PathText(WithTransients), FString(u"Target(null) TransientMid(Ref) Shortcut(Ref)"));
}

TEST_F(ArchiveTraceRouteTest, ArrayReferencesAndUnreachableObjects) {
    // Middle holds Middle2 in its array.
    const TMap<UObject*, UProperty*> Path = FArchiveTraceRoute::FindShortestRootPath(Middle2, false, RF_NoFlags);
    // The three entries are Middle2, Middle and Holder.
    ASSERT_EQ(Path.Num(), 3);
    ASSERT_TRUE(Path.Contains(Middle));
    ASSERT_NE(Path[Middle], nullptr);
    EXPECT_EQ(Path[Middle]->GetFName(), FName(u"Refs"));

    UCopyTestNode* Loose = New<UCopyTestNode>(Root, u"Loose");
    // No property of a rooted node points at Loose, so the search finds no route and returns an
    // empty map.
    EXPECT_EQ(FArchiveTraceRoute::FindShortestRootPath(Loose, false, RF_NoFlags).Num(), 0);
}

TEST_F(ArchiveTraceRouteTest, AnObjectWithAKeepFlagIsItsOwnRoute) {
    // Passing RF_Standalone as the keep flag makes Target count as a root of its own. The flag is
    // cleared at the end so the other tests are unaffected.
    Target->SetFlags(RF_Standalone);
    const TMap<UObject*, UProperty*> Path = FArchiveTraceRoute::FindShortestRootPath(Target, false, RF_Standalone);
    EXPECT_EQ(PathText(Path), FString(u"Target(null)"));
    Target->ClearFlags(RF_Standalone);
}

} // namespace ArchiveTraceRouteTest

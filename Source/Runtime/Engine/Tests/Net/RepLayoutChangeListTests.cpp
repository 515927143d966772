// Comparing an object against a shadow, merging change lists and the whole-shadow difference.
#include "RepLayoutFixture.h"

namespace {

TArray<uint16> List(std::initializer_list<int32> Entries) {
    TArray<uint16> Out;
    for (int32 Entry : Entries) Out.Add(uint16(Entry));
    return Out;
}

} // namespace

class RepChangeListTest : public RepLayoutTest {
protected:
    // The shadow holds the sender as it is now; the test then changes the sender.
    void SetUp() override {
        RepLayoutTest::SetUp();
        Sender->Scores = {1, 2, 3};
        Sender->Items = {{1, 1.0f}, {2, 2.0f}};
        Sender->Title = FString(u"abc");
        FRepLayout::InitShadowState(Layout, Shadow, Class, Bytes(Sender), Tracker);
    }
    FRepShadowState Shadow;
};

TEST_F(RepChangeListTest, ChangesAreListedByHandleWithNestedListsForArrays) {
    EXPECT_EQ(ChangeList(Shadow, Sender), List({0}));

    const int32 Scores = HandleOf(u"Scores");
    const int32 Items = HandleOf(u"Items");
    struct FCase {
        void (*Change)(URepTestObject*);
        TArray<uint16> Expected;
    };
    const FCase Cases[] = {
        // Element 2 of a one-command element is 2 * 1 + 1.
        {[](URepTestObject* O) { O->Scores[2] = 30; }, List({Scores, 1, 3, 0, 0})},
        // A grown element has no shadow: all its commands are listed (element 2: 5 and 6).
        {[](URepTestObject* O) { O->Items.Add({3, 3.0f}); }, List({Items, 2, 5, 6, 0, 0})},
        // Shrinking alone: an empty nested list tells the new size.
        {[](URepTestObject* O) { O->Items.SetNum(1); }, List({Items, 0, 0, 0})},
        // Member 2 of element 1: 1 * 2 + 2.
        {[](URepTestObject* O) { O->Items[1].Weight = 5.0f; }, List({Items, 1, 4, 0, 0})},
        // Letter case alone is no change of a string.
        {[](URepTestObject* O) { O->Title = FString(u"ABC"); }, List({0})},
    };
    for (const FCase& Case : Cases) {
        URepTestObject* Changed = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        Changed->Scores = Sender->Scores;
        Changed->Items = Sender->Items;
        Changed->Title = Sender->Title;
        Case.Change(Changed);
        EXPECT_EQ(ChangeList(Shadow, Changed), Case.Expected) << int32(&Case - Cases);
    }
}

TEST_F(RepChangeListTest, MergeIsTheSortedUnionAndDropsElementsTheArrayNoLongerHas) {
    const int32 A = HandleOf(u"Health"), B = HandleOf(u"Speed"), C = HandleOf(u"Title");
    TArray<uint16> Merged;
    Layout->MergeChangeLists(Bytes(Sender), List({A, C, 0}), List({B, C, 0}), Merged);
    EXPECT_EQ(Merged, List({A, B, C, 0}));

    // Element 5 of Items, member 1 (5 * 2 + 1), after Items shrank to 2 elements.
    const int32 Items = HandleOf(u"Items");
    Layout->MergeChangeLists(Bytes(Sender), List({Items, 1, 11, 0, 0}), List({0}), Merged);
    EXPECT_EQ(Merged, List({Items, 0, 0, 0}));
    // Nested entries of both lists merge per element.
    Layout->MergeChangeLists(Bytes(Sender), List({A, Items, 1, 4, 0, 0}), List({Items, 1, 1, 0, C, 0}), Merged);
    EXPECT_EQ(Merged, List({A, Items, 2, 1, 4, 0, C, 0}));
}

TEST_F(RepChangeListTest, DiffAgainstShadowSeesValuesSizesAndAlwaysNotifiedProperties) {
    Sender->Scores.Empty(); // a RepNotifyAlways array counts as different while it has elements
    FRepLayout::InitShadowState(Layout, Shadow, Class, Bytes(Sender), Tracker);
    EXPECT_FALSE(Layout->DiffAgainstShadow(Shadow, Bytes(Sender)));
    Sender->Items.Add({9, 9.0f});
    EXPECT_TRUE(Layout->DiffAgainstShadow(Shadow, Bytes(Sender)));
    Sender->Items.SetNum(2);
    Sender->Nested.Values = {};
    Sender->Scores = {1};
    FRepLayout::InitShadowState(Layout, Shadow, Class, Bytes(Sender), Tracker);
    EXPECT_TRUE(Layout->DiffAgainstShadow(Shadow, Bytes(Sender)));
}

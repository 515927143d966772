// Duplicating real object trees: default and added subobjects, references inside and outside
// the copied tree, arrays of references, names, flags, seeds and the duplicate modes.
#include "ObjectCopyTestHelpers.h"

#include "UObject/ObjectDuplication.h"
#include "UObject/UObjectHash.h"

// Registers the two test classes under /Script/ObjectTest with no class flags and empty builder
// bodies.
IMPLEMENT_OBJECT_CLASS(UCopyTestNode, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UCopyTestOwner, u"/Script/ObjectTest", CLF_None) {}

namespace ObjectDuplicationTest {

class ObjectDuplicationTest : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    // Builds a tree rooted at Source, made of its default subobject Part and an added subobject
    // Extra, plus a sibling Outside that is not in the tree. References cross the tree's border
    // both ways, so duplication must remap the inner ones and keep the outer ones.
    void SetUp() override {
        ObjectCopyTestBase::SetUp();
        Source = New<UCopyTestOwner>(Root, u"Source");
        Outside = New<UCopyTestNode>(Root, u"Outside");
        Extra = New<UCopyTestNode>(Source, u"Extra");
        Source->Value = 7;
        Source->Label = FName(u"Tagged", 3);
        Source->Untracked = 5;
        // Refs holds Part twice and a null, so the copy must map both duplicates to one copy and
        // keep the null in place; of the five entries, index 4 is Extra.
        Source->Refs = {Source->Part, Outside, Source->Part, nullptr, Extra};
        Source->Part->Value = 11;
        // Part points back at its owner, a cycle the copy must close onto itself.
        Source->Part->Ref = Source;
        Extra->Value = 13;
        Extra->Ref = Outside;
        Extra->Refs = {Source->Part};
        // Dest is a separate package, so a copy placed there can keep the source's name.
        Dest = Make(C->Package, nullptr, u"/Game/CopyDest");
    }
    UCopyTestOwner* Source = nullptr;
    UCopyTestNode* Outside = nullptr;
    UCopyTestNode* Extra = nullptr;
    UObject* Dest = nullptr;
};

TEST_F(ObjectDuplicationTest, CopiesTheTreeAndMapsReferencesOntoTheCopies) {
    UCopyTestOwner* Copy = DuplicateObject(Source, Dest);
    ASSERT_NE(Copy, nullptr);
    ASSERT_NE(Copy, Source);
    EXPECT_EQ(Copy->GetOuter(), Dest);
    EXPECT_EQ(Copy->GetFName(), Source->GetFName());
    EXPECT_EQ(Copy->Value, 7);
    EXPECT_EQ(Copy->Label, FName(u"Tagged", 3));
    // The source holds 5 here, but the copy reads 0, so this field is not carried over.
    EXPECT_EQ(Copy->Untracked, 0);

    // The default subobject: one copy, inside the copy, referenced wherever the source's was.
    ASSERT_NE(Copy->Part, nullptr);
    EXPECT_NE(Copy->Part, Source->Part);
    EXPECT_EQ(Copy->Part->GetOuter(), Copy);
    EXPECT_EQ(Copy->Part->Value, 11);
    EXPECT_EQ(Copy->Part->Ref, Copy);
    // Source->Ref points at Source->Part, as checked below, so the copy's Ref must point at the
    // copied Part.
    EXPECT_EQ(Copy->Ref, Copy->Part);

    // Extra has no member on the owner, so its copy is found by name inside the copied owner.
    UObject* ExtraCopy = StaticFindObjectFast(nullptr, Copy, FName(u"Extra"));
    ASSERT_NE(ExtraCopy, nullptr);
    ASSERT_NE(ExtraCopy, Extra);
    UCopyTestNode* ExtraNode = static_cast<UCopyTestNode*>(ExtraCopy);
    EXPECT_EQ(ExtraNode->Value, 13);
    // Outside lies outside the copied tree, so this reference is kept as it is.
    EXPECT_EQ(ExtraNode->Ref, Outside);
    ASSERT_EQ(ExtraNode->Refs.Num(), 1);
    EXPECT_EQ(ExtraNode->Refs[0], Copy->Part);

    ASSERT_EQ(Copy->Refs.Num(), 5);
    EXPECT_EQ(Copy->Refs[0], Copy->Part);
    EXPECT_EQ(Copy->Refs[1], Outside);
    EXPECT_EQ(Copy->Refs[2], Copy->Part);
    EXPECT_EQ(Copy->Refs[3], nullptr);
    // Entries are remapped in place. Both Parts go to the one copied Part, Outside is kept, the
    // null stays, and Extra goes to its copy.
    EXPECT_EQ(Copy->Refs[4], ExtraCopy);

    // The source is untouched.
    EXPECT_EQ(Source->Ref, Source->Part);
    EXPECT_EQ(Source->Refs[4], Extra);

    // Exactly one object of each name inside the copy; nothing was copied from outside the tree.
    int32 PartsInCopy = 0;
    int32 OutsideCopies = 0;
    // Walks every slot of the global object array; empty slots give null and are skipped.
    for (FObjectArrayRawIterator It; It; ++It) {
        UObject* Object = static_cast<UObject*>(*It);
        if (!Object) continue;
        if (Object->GetOuter() == Copy && Object->GetFName() == FName(u"Part")) ++PartsInCopy;
        // Any object named Outside other than the original would be a stray copy.
        if (Object != Outside && Object->GetFName() == FName(u"Outside")) ++OutsideCopies;
    }
    EXPECT_EQ(PartsInCopy, 1);
    EXPECT_EQ(OutsideCopies, 0);

    // Every copy is finished once, as after a load; the sources are not.
    for (UCopyTestNode* Node : {static_cast<UCopyTestNode*>(Copy), Copy->Part, ExtraNode}) {
        EXPECT_EQ(Node->AfterDuplicateCalls, 1);
        EXPECT_FALSE(Node->bAfterDuplicateForPlay);
        EXPECT_EQ(Node->PostLoadCalls, 1);
        // Neither post-load flag is left once the finishing step has run.
        EXPECT_FALSE(Node->HasAnyFlags(EObjectFlags(RF_NeedPostLoad | RF_NeedPostLoadSubobjects)));
    }
    EXPECT_EQ(Source->AfterDuplicateCalls, 0);
    EXPECT_EQ(Outside->AfterDuplicateCalls, 0);
}

TEST_F(ObjectDuplicationTest, NamesFollowTheDestinationOuter) {
    // Into its own outer without a name: a generated unique name.
    UObject* Sibling = StaticDuplicateObject(Source, Root);
    ASSERT_NE(Sibling, nullptr);
    EXPECT_EQ(Sibling->GetOuter(), Root);
    EXPECT_NE(Sibling->GetFName(), Source->GetFName());

    // Into another outer: the source's name, unless that name is taken there.
    UObject* Moved = StaticDuplicateObject(Source, Dest);
    EXPECT_EQ(Moved->GetFName(), Source->GetFName());
    // Moved already holds the source's name in Dest, so this second copy gets a generated name.
    UObject* Again = StaticDuplicateObject(Source, Dest);
    EXPECT_NE(Again, Moved);
    EXPECT_NE(Again->GetFName(), Source->GetFName());

    // A given name is used as it stands.
    UObject* Named = StaticDuplicateObject(Source, Dest, u"Chosen");
    EXPECT_EQ(Named->GetFName(), FName(u"Chosen"));
}

TEST_F(ObjectDuplicationTest, CopiesKeepOnlyMaskedFlagsAndNeverRootOrDefaultObject) {
    Source->SetFlags(EObjectFlags(RF_RootSet | RF_Transient | RF_Public));
    // The mask drops RF_Transient; RF_RootSet is dropped too, even though the mask keeps it.
    UObject* Copy = StaticDuplicateObject(Source, Dest, nullptr, EObjectFlags(RF_AllFlags & ~RF_Transient));
    EXPECT_FALSE(Copy->HasAnyFlags(RF_RootSet));
    EXPECT_FALSE(Copy->HasAnyFlags(RF_Transient));
    EXPECT_TRUE(Copy->HasAnyFlags(RF_Public));
    Source->ClearFlags(RF_RootSet);

    // A class default object's copy is an ordinary object.
    UObject* Defaults = UCopyTestNode::StaticClass()->EnsureDefaultObject();
    ASSERT_TRUE(Defaults->HasAnyFlags(RF_ClassDefaultObject));
    UObject* DefaultsCopy = StaticDuplicateObject(Defaults, Dest, u"DefaultsCopy");
    EXPECT_FALSE(DefaultsCopy->HasAnyFlags(RF_ClassDefaultObject));
    EXPECT_FALSE(DefaultsCopy->HasAnyFlags(RF_RootSet));
}

TEST_F(ObjectDuplicationTest, SeededSourcesAreRedirectedAndLeftOutOfTheFinishingSteps) {
    // GivenPart already exists in Dest and serves as the ready-made copy of Source->Part.
    UCopyTestNode* GivenPart = New<UCopyTestNode>(Dest, u"GivenPart");
    // An object inside a seeded source is copied into the seed's copy.
    UCopyTestNode* InsidePart = New<UCopyTestNode>(Source->Part, u"InsidePart");
    Source->Refs.Add(InsidePart);
    TMap<UObject*, UObject*> Created;
    FObjectDuplicationParameters Parameters(Source, Dest);
    Parameters.DestinationName = FName(u"SeededCopy");
    // A seed maps a source object onto an existing object. References to Part resolve to
    // GivenPart, nothing new is made for Part, and GivenPart gets no after-duplicate or post-load
    // call.
    Parameters.SeedCopies.Add(Source->Part, GivenPart);
    // CreatedCopies receives source-to-copy pairs only for the objects actually made, so the
    // seeded Part is absent.
    Parameters.CreatedCopies = &Created;
    UCopyTestOwner* Copy = static_cast<UCopyTestOwner*>(DuplicateObjectWithParameters(Parameters));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Refs[0], GivenPart);
    EXPECT_EQ(Copy->Refs[2], GivenPart);
    EXPECT_EQ(GivenPart->AfterDuplicateCalls, 0);
    EXPECT_EQ(GivenPart->PostLoadCalls, 0);
    EXPECT_FALSE(Created.Contains(Source->Part));
    ASSERT_TRUE(Created.Contains(Source));
    EXPECT_EQ(Created[Source], Copy);
    ASSERT_TRUE(Created.Contains(Extra));
    EXPECT_EQ(static_cast<UCopyTestNode*>(Created[Extra])->Refs[0], GivenPart);
    ASSERT_TRUE(Created.Contains(InsidePart));
    // InsidePart's outer was Part, so its copy is placed under Part's seed, GivenPart.
    EXPECT_EQ(Created[InsidePart]->GetOuter(), GivenPart);
    EXPECT_EQ(Copy->Refs.Last(), Created[InsidePart]);
}

TEST_F(ObjectDuplicationTest, PlayInEditorModeTellsEveryCopy) {
    UCopyTestOwner* Copy = static_cast<UCopyTestOwner*>(
        StaticDuplicateObject(Source, Dest, u"ForPlay", RF_AllFlags, nullptr, EDuplicateMode::PlayInEditor));
    EXPECT_TRUE(Copy->bAfterDuplicateForPlay);
    EXPECT_TRUE(Copy->Part->bAfterDuplicateForPlay);
    EXPECT_EQ(Copy->Part->AfterDuplicateCalls, 1);
}

} // namespace ObjectDuplicationTest

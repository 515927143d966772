// Renaming objects: new names, new outers, the outer rule, clashes, the test mode, undo records
// and dirty packages.
#include "ObjectTestHelpers.h"

#include "UObject/NativeClass.h"
#include "UObject/ObjectVirtualDefaults.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

// Counts what a rename tells the object.
class URenameProbe : public UObject {
    DECLARE_OBJECT_CLASS(URenameProbe, UObject)
public:
    // Records the count and the arguments of each call; bForgetSuper skips the base call, which a
    // later test shows is fatal.
    void PostRename(UObject* OldOuter, FName OldName) override {
        ++PostRenameCalls;
        LastOldOuter = OldOuter;
        LastOldName = OldName;
        if (!bForgetSuper) UObject::PostRename(OldOuter, OldName);
    }
    int32 PostRenameCalls = 0;
    bool bForgetSuper = false;
    UObject* LastOldOuter = nullptr;
    FName LastOldName;
};
IMPLEMENT_OBJECT_CLASS(URenameProbe, u"/Script/ObjectTest", CLF_None) {}

namespace ObjectRenameTest {

using namespace ObjectTest;

// Installed as GUndo in SetUp, so each object that a rename saves for undo is appended to Saved.
class FRecordingUndoBuffer : public ITransactionBuffer {
public:
    void SaveObject(UObject* Object) override { Saved.Add(Object); }
    TArray<UObject*> Saved;
};

class ObjectRename : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        Pkg = NewTestPackage(u"/Game/RenameFrom");
        Other = NewTestPackage(u"/Game/RenameTo");
        Owned.Add(Pkg);
        Owned.Add(Other);
        // RF_Transactional is set so that a rename records Probe in the undo buffer.
        Probe = static_cast<URenameProbe*>(Make(URenameProbe::StaticClass(), Pkg, u"Probe", RF_Transactional));
        PreviousUndo = GUndo;
        // The previous buffer is restored in TearDown, which also clears GIsNormalRun because one
        // test sets it.
        GUndo = &Undo;
    }
    void TearDown() override {
        GUndo = PreviousUndo;
        GIsNormalRun = false;
        ObjectTestBase::TearDown();
    }
    UPackage* Pkg = nullptr;
    UPackage* Other = nullptr;
    URenameProbe* Probe = nullptr;
    FRecordingUndoBuffer Undo;
    ITransactionBuffer* PreviousUndo = nullptr;
};

TEST_F(ObjectRename, NewNameAndOuterAreHashedAndTheObjectIsTold) {
    EXPECT_TRUE(Probe->Rename(u"Moved", Other));
    EXPECT_EQ(Probe->GetOuter(), static_cast<UObject*>(Other));
    EXPECT_EQ(StaticFindObjectFast(nullptr, Other, FName(u"Moved")), Probe);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Probe")), nullptr);
    EXPECT_EQ(Probe->PostRenameCalls, 1);
    EXPECT_EQ(Probe->LastOldOuter, static_cast<UObject*>(Pkg));
    EXPECT_EQ(Probe->LastOldName, FName(u"Probe"));
    // Exactly one undo record, taken for the renamed object.
    ASSERT_EQ(Undo.Saved.Num(), 1);
    EXPECT_EQ(Undo.Saved[0], Probe);
}

TEST_F(ObjectRename, TheCurrentNameChangesNothing) {
    // Same name and same outer: the call succeeds, but PostRename does not run and nothing is
    // saved for undo.
    EXPECT_TRUE(Probe->Rename(u"Probe"));
    EXPECT_EQ(Probe->PostRenameCalls, 0);
    EXPECT_EQ(Undo.Saved.Num(), 0);
}

TEST_F(ObjectRename, ALetterCaseChangeRenames) {
    // The clash search finds the object itself; the text differs, so the rename goes through (the
    // name table keeps one spelling per name, so the stored text may stay as it was).
    EXPECT_TRUE(Probe->Rename(u"PROBE"));
    EXPECT_EQ(Probe->PostRenameCalls, 1);
    EXPECT_EQ(Probe->GetFName(), FName(u"Probe"));
}

TEST_F(ObjectRename, TestOnlyAnswersWithoutChangingAnything) {
    Make(C->Thing, Pkg, u"Taken");
    // With TestOnly, the clash check is made in the current outer only, and the result is returned
    // without renaming.
    EXPECT_TRUE(Probe->Rename(u"Free", nullptr, ERenameFlags::TestOnly));
    EXPECT_FALSE(Probe->Rename(u"Taken", nullptr, ERenameFlags::TestOnly));
    EXPECT_EQ(Probe->GetFName(), FName(u"Probe"));
    EXPECT_EQ(Probe->PostRenameCalls, 0);
    EXPECT_EQ(Undo.Saved.Num(), 0);
}

TEST_F(ObjectRename, GloballyUniqueLooksInEveryPackage) {
    Make(C->Thing, Other, u"Elsewhere");
    // Inside the current outer the name is free; across packages it is not.
    EXPECT_TRUE(Probe->Rename(u"Elsewhere", nullptr, ERenameFlags::TestOnly));
    EXPECT_FALSE(Probe->Rename(u"Elsewhere", nullptr, ERenameFlags::TestOnly | ERenameFlags::GloballyUnique));
}

TEST_F(ObjectRename, WithoutANameTheObjectGetsAFreshOneInItsOuter) {
    // With no name and no outer, a fresh name is picked in the current outer, and it still counts
    // as a rename.
    EXPECT_TRUE(Probe->Rename());
    EXPECT_NE(Probe->GetFName(), FName(u"Probe"));
    EXPECT_EQ(Probe->GetOuter(), static_cast<UObject*>(Pkg));
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, Probe->GetFName()), Probe);
    EXPECT_EQ(Probe->PostRenameCalls, 1);
}

TEST_F(ObjectRename, NonTransactionalSkipsTheUndoRecord) {
    EXPECT_TRUE(Probe->Rename(u"Quiet", nullptr, ERenameFlags::NonTransactional));
    EXPECT_EQ(Undo.Saved.Num(), 0);
    EXPECT_EQ(Probe->PostRenameCalls, 1);
}

TEST_F(ObjectRename, TheNewOutersPackageIsDirtiedUnlessAskedNot) {
    // GIsNormalRun is set before the dirty state is checked; TearDown resets it.
    GIsNormalRun = true;
    // DoNotDirty leaves both the old and the new package clean; the plain rename into Pkg then
    // dirties it.
    EXPECT_TRUE(Probe->Rename(u"Quiet", Other, ERenameFlags::DoNotDirty));
    EXPECT_FALSE(Other->IsDirty());
    EXPECT_FALSE(Pkg->IsDirty());
    EXPECT_TRUE(Probe->Rename(u"Loud", Pkg));
    EXPECT_TRUE(Pkg->IsDirty());
}

TEST_F(ObjectRename, AClassDefaultObjectMayMoveIntoAnyOuter) {
    UClass* WidgetsOnly = MakeClass(C->Class, u"RenameWidgetsOnly", C->Thing);
    // ClassWithin restricts outers to Widget, yet the class default object is still allowed to
    // move into a package.
    WidgetsOnly->ClassWithin = C->Widget;
    UObject* Cdo = Make(WidgetsOnly, nullptr, u"Default__RenameWidgetsOnly", RF_ClassDefaultObject);
    EXPECT_TRUE(Cdo->Rename(nullptr, Pkg));
    EXPECT_EQ(Cdo->GetOuter(), static_cast<UObject*>(Pkg));
}

TEST_F(ObjectRename, RenamingAgainstTheRulesIsFatal) {
    UClass* WidgetsOnly = MakeClass(C->Class, u"RenameWidgetsOnlyFatal", C->Thing);
    WidgetsOnly->ClassWithin = C->Widget;
    // Inner starts inside a Widget, which fits ClassWithin; moving it into a package breaks the
    // rule and is fatal.
    UObject* Inner = Make(WidgetsOnly, Make(C->Widget, nullptr, u"RenameHost"), u"Inner");
    EXPECT_DEATH(Inner->Rename(nullptr, Pkg),
                 "Cannot rename RenameWidgetsOnlyFatal .*Inner into Outer Package /Game/RenameFrom as it is not of "
                 "type Widget");
    Make(C->Thing, Pkg, u"Occupied");
    // Without TestOnly, a name clash aborts instead of returning false.
    EXPECT_DEATH(Probe->Rename(u"Occupied"),
                 "Renaming an object \\(RenameProbe /Game/RenameFrom\\.Probe\\) on top of an existing object "
                 "\\(Thing /Game/RenameFrom\\.Occupied\\) is not allowed");
}

TEST_F(ObjectRename, APostRenameThatSkipsTheBaseIsFatal) {
    Probe->bForgetSuper = true;
    // The message already uses the new name, so the check runs after the rename has been applied.
    EXPECT_DEATH(Probe->Rename(u"Unrouted"),
                 "RenameProbe /Game/RenameFrom\\.Unrouted failed to route PostRename\\.  Please call Super::PostRename\\(\\) in "
                 "your <className>::PostRename\\(\\) function\\. ");
    // A test rename never calls PostRename, so it cannot fail this way.
    EXPECT_TRUE(Probe->Rename(u"Unrouted", nullptr, ERenameFlags::TestOnly));
}

} // namespace ObjectRenameTest

/*
 * Tests how objects name themselves and how they are found by path. A fixture builds the chain
 * PathPkg, A, B (a Widget), D, and each test checks one of these: path strings, outer-chain walks,
 * class-wrapper stripping, segment resolution, lookups by text, command-text parsing, lookups
 * during garbage collection, or dirty marking. The expected strings show the joining rule. '.'
 * follows a package or joins below a subobject, while ':' separates a subobject whose outer is not
 * a package, as in PathPkg.A:B.D. The tests that change GIsGarbageCollecting or GIsNormalRun set
 * them back before ending.
 */
#include "ObjectTestHelpers.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

using namespace ObjectTest;

namespace {
class ObjectPathTest : public ObjectTestBase {
protected:
    // Builds the chain from the package inward so each Make call gets an outer that already
    // exists. D sits under B, which gives a path with both separators.
    void SetUp() override {
        ObjectTestBase::SetUp();
        Pkg = Make(C->Package, nullptr, u"PathPkg");
        A = Make(C->Thing, Pkg, u"A");
        B = Make(C->Widget, A, u"B");
        D = Make(C->Thing, B, u"D");
    }
    // Outermost object of the chain; the outer-walk tests compare against it.
    UObject* Pkg = nullptr;
    UObject* A = nullptr;
    UObject* B = nullptr;
    UObject* D = nullptr;
};
} // namespace

TEST_F(ObjectPathTest, PathAndFullNames) {
    // B's outer A is not a package, so B joins with ':'. A joins its package with '.'.
    EXPECT_TRUE(B->GetPathString().Equals(u"PathPkg.A:B"));
    // D's outer B is itself a subobject, so D joins with '.' after the ':' segment.
    EXPECT_TRUE(D->GetPathString().Equals(u"PathPkg.A:B.D"));
    EXPECT_TRUE(B->GetClassAndPathName().Equals(u"Widget PathPkg.A:B"));
    // A path relative to the object itself is empty, and it reads as None.
    EXPECT_TRUE(B->GetPathString(B).Equals(u"None"));
    // Relative to A, the path starts below A: first B, then D.
    EXPECT_TRUE(D->GetPathString(A).Equals(u"B.D"));
    // A package inside a package is joined by '.', as is an object inside the inner one.
    UObject* Inner = Make(C->Package, Pkg, u"Inner");
    UObject* InInner = Make(C->Thing, Inner, u"Item");
    EXPECT_TRUE(InInner->GetPathString().Equals(u"PathPkg.Inner.Item"));
    FString Appended(u"x=");
    // With no object, the name None is appended after the text already in the string.
    UObjectBaseUtility::AppendPathName(nullptr, nullptr, Appended);
    EXPECT_TRUE(Appended.Equals(u"x=None"));
}

TEST_F(ObjectPathTest, OuterChainWalks) {
    // The walk follows outers until one has no outer. A package with no outer is its own outermost
    // object.
    EXPECT_EQ(D->GetOutermostObject(), Pkg);
    EXPECT_EQ(Pkg->GetOutermostObject(), Pkg);
    EXPECT_EQ(D->FindOuterOfClass(C->Widget), B);
    EXPECT_EQ(B->FindOuterOfClass(C->Widget), nullptr); // the object itself does not count
    EXPECT_EQ(D->FindOuterOfClass(C->Package), Pkg);
    EXPECT_FALSE(D->OuterChainHasAnyFlags(RF_Transient));
    // A is in D's outer chain, so the query turns true for D but stays false for Pkg, which sits
    // above A.
    A->SetFlags(RF_Transient);
    EXPECT_TRUE(D->OuterChainHasAnyFlags(RF_Transient));
    EXPECT_FALSE(Pkg->OuterChainHasAnyFlags(RF_Transient));
}

TEST_F(ObjectPathTest, StripsClassWrapper) {
    struct FCase {
        const TCHAR* In;
        const TCHAR* Out;
    } Cases[] = {{u"Class'/Game/Pkg.Obj'", u"/Game/Pkg.Obj"}, {u"/Game/Pkg.Obj", u"/Game/Pkg.Obj"}, {u"Bad'Path", u"Bad'Path"}};
    for (const FCase& Case : Cases) {
        FString Text(Case.In);
        StripObjectClassPrefix(Text);
        EXPECT_TRUE(Text.Equals(Case.Out));
    }
    // With the second argument true, a malformed wrapper aborts with this message instead of
    // passing the text through.
    EXPECT_DEATH(
        {
            FString Bad(u"Bad'Path");
            StripObjectClassPrefix(Bad, true);
        },
        "Bad path name: Bad'Path, missing ' or an incorrect format");
}

TEST_F(ObjectPathTest, ResolvesAllButTheLastSegment) {
    UObject* Outer = nullptr;
    FString Text(u"PathPkg.A:B");
    // Every segment but the last is resolved: Outer becomes the deepest object found, and Text
    // keeps only the last segment.
    EXPECT_TRUE(ResolveObjectPath(Outer, Text));
    EXPECT_EQ(Outer, A);
    EXPECT_TRUE(Text.Equals(u"B"));

    // A missing segment stops resolution; without a subobject segment that is a failure.
    Outer = nullptr;
    Text = u"PathPkg.Missing.B";
    EXPECT_FALSE(ResolveObjectPath(Outer, Text));
    // Outer stops at the last segment that was found, and Text keeps the unresolved rest.
    EXPECT_EQ(Outer, Pkg);
    EXPECT_TRUE(Text.Equals(u"Missing.B"));

    // A prefix on a text without '.' reads no configuration: it is an ordinary path whose ':'
    // marks a subobject segment, so the unresolved rest answers true.
    Outer = nullptr;
    Text = u"engine-ini:NoDots";
    EXPECT_TRUE(ResolveObjectPath(Outer, Text));
    EXPECT_EQ(Outer, nullptr);
    // The ':' in the remaining text comes back rewritten as '.'.
    EXPECT_TRUE(Text.Equals(u"engine-ini.NoDots"));

    Outer = nullptr;
    // This text has a '.', so the prefix is read as a configuration reference. With nothing found,
    // the call fails and Text is left as given.
    Text = u"engine-ini:/Script/Nowhere.Section.NoSuchKey";
    EXPECT_FALSE(ResolveObjectPath(Outer, Text));
    EXPECT_TRUE(Text.Equals(u"engine-ini:/Script/Nowhere.Section.NoSuchKey"));
}

TEST_F(ObjectPathTest, FindsObjectsByPathText) {
    EXPECT_EQ(StaticFindObject(nullptr, nullptr, u"PathPkg.A:B"), B);
    // The Class'...' wrapper is stripped before the lookup.
    EXPECT_EQ(StaticFindObject(nullptr, nullptr, u"Widget'PathPkg.A:B'"), B);
    // Relative to an outer, '.' also reaches B where the full path uses ':'.
    EXPECT_EQ(StaticFindObject(nullptr, Pkg, u"A.B.D"), D);
    // A class filter that does not match B's class gives no result.
    EXPECT_EQ(StaticFindObject(C->Package, nullptr, u"PathPkg.A:B"), nullptr);
    EXPECT_EQ(StaticFindObject(nullptr, nullptr, u"PathPkg.Nope"), nullptr);
    // With ANY_PACKAGE, the path may start below the package.
    EXPECT_EQ(StaticFindObject(nullptr, ANY_PACKAGE, u"A:B"), B);
    EXPECT_EQ(StaticFindObject(nullptr, ANY_PACKAGE, u"B.D"), D);
}

TEST_F(ObjectPathTest, ParsesObjectReferencesFromCommandText) {
    // Out starts non-null so the first call shows that "none" clears it.
    UObject* Out = A;
    EXPECT_TRUE(ParseObjectReference(u"Show Target=none", u"Target=", nullptr, Out, nullptr));
    EXPECT_EQ(Out, nullptr);
    EXPECT_TRUE(ParseObjectReference(u"Show Target=PathPkg.A:B", u"Target=", C->Widget, Out, nullptr));
    EXPECT_EQ(Out, B);
    bool bInvalid = false;
    // A named object that cannot be found fails the call and sets the optional invalid flag.
    EXPECT_FALSE(ParseObjectReference(u"Show Target=PathPkg.Nope", u"Target=", nullptr, Out, nullptr, &bInvalid));
    EXPECT_TRUE(bInvalid);
    // Without the key in the command text, the call fails.
    EXPECT_FALSE(ParseObjectReference(u"Show Other=x", u"Target=", nullptr, Out, nullptr));
}

TEST_F(ObjectPathTest, FindingByPathDuringGarbageCollectionOnGameThread) {
    GIsGarbageCollecting = true;
    // The IfSafe variant returns null while collecting instead of asserting.
    EXPECT_EQ(StaticFindObjectIfSafe(nullptr, nullptr, u"PathPkg"), nullptr);
    GIsGarbageCollecting = false;
    EXPECT_EQ(StaticFindObjectIfSafe(nullptr, nullptr, u"PathPkg"), Pkg);
    // The plain lookup asserts with this message while collecting. The death test runs this block
    // in a separate process, so the flag it sets does not reach the rest of the test.
    EXPECT_DEATH(
        {
            GIsGarbageCollecting = true;
            StaticFindObject(nullptr, nullptr, u"PathPkg");
        },
        "Illegal call to StaticFindObject\\(\\) while collecting garbage!");
}

TEST_F(ObjectPathTest, MarkingDirtyReachesTheOutermostPackageInNormalRuns) {
    // Made directly as a UPackage so that IsDirty and the dirty event apply to it.
    UPackage* Package = new UPackage(EC_InternalConstructor, C->Package, RF_NoFlags, nullptr, FName(u"/Game/Dirty"));
    Owned.Add(Package);
    UObject* Inner = Make(C->Thing, Make(C->Thing, Package, u"Level"), u"Actor");
    UObject* Scratch = Make(C->Thing, Package, u"Scratch", RF_Transient);
    TArray<bool> Previous;
    // The listener checks that each event names this package and records the dirty state it had
    // before.
    const FDelegateHandle Handle =
        UPackage::PackageMarkedDirtyEvent.AddLambda([&](UPackage* Dirtied, bool bWasDirty) {
            EXPECT_EQ(Dirtied, Package);
            Previous.Add(bWasDirty);
        });
    // Outside a normal run, marking does nothing: no event fires and the package stays clean.
    GIsNormalRun = false;
    Inner->MarkOutermostPackageDirty();
    EXPECT_FALSE(Package->IsDirty());
    GIsNormalRun = true;
    // A transient object does not dirty its package, and no event fires for it.
    Scratch->MarkOutermostPackageDirty();
    EXPECT_FALSE(Package->IsDirty());
    Inner->MarkOutermostPackageDirty();
    EXPECT_TRUE(Package->IsDirty());
    // Already dirty: nothing changes, but the event still reports the previous state.
    Inner->MarkOutermostPackageDirty();
    GIsNormalRun = false;
    UPackage::PackageMarkedDirtyEvent.Remove(Handle);
    // There are two events: the clean-to-dirty mark and the repeat. The skipped calls produced
    // none.
    ASSERT_EQ(Previous.Num(), 2);
    EXPECT_FALSE(Previous[0]);
    EXPECT_TRUE(Previous[1]);
}

/*
 * Tests the object hash lookups. Objects are found by outer and name, with class, exact-class and
 * excluded-flag filters, and outerless lookups compare against the end of the full path.
 * Path-and-name lookups use a colon after a package member, and objects can be collected by outer,
 * by class and as derived classes. Other tests cover removal from a shared name bucket, unnamed
 * objects that never enter the hash, rename moving an object's entry, and a fatal lookup during
 * garbage collection.
 */
#include "ObjectTestHelpers.h"

#include "UObject/UObjectHash.h"

using namespace ObjectTest;

namespace {
class ObjectHashTest : public ObjectTestBase {};
} // namespace

TEST_F(ObjectHashTest, FindsByNameAndOuterWithClassTests) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Hash");
    UObject* Widget = Make(C->Widget, Pkg, u"Lamp");
    // A second Thing named Lamp in another package, which lookups scoped to Pkg must not return.
    Make(C->Thing, Make(C->Package, nullptr, u"/Game/Other"), u"Lamp");
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Lamp")), Widget);
    // A Widget counts as a Thing by class, but exact-class matching rejects it.
    EXPECT_EQ(StaticFindObjectFast(C->Thing, Pkg, FName(u"Lamp")), Widget);
    EXPECT_EQ(StaticFindObjectFast(C->Thing, Pkg, FName(u"Lamp"), /*bExactClass*/ true), nullptr);
    EXPECT_EQ(StaticFindObjectFast(C->Widget, Pkg, FName(u"Lamp"), true), Widget);
    EXPECT_EQ(StaticFindObjectFast(C->Gadget, Pkg, FName(u"Lamp")), nullptr);
    // The last argument lists flags the result must not have. Here RF_Public is unset and the
    // widget is found; once it is set, the same lookup returns null.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Lamp"), false, false, RF_Public), Widget);
    Widget->SetFlags(RF_Public);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Lamp"), false, false, RF_Public), nullptr);
    // Objects still being loaded are invisible outside loading work.
    Widget->ClearFlags(RF_Public);
    Widget->SetFlags(RF_AsyncLoading);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Lamp")), nullptr);
    // The hash-table search itself still returns the async-loading widget, so the skip belongs to
    // StaticFindObjectFast.
    EXPECT_EQ(FindObjectInHashTables(nullptr, Pkg, FName(u"Lamp"), false, false, RF_NoFlags), Widget);
    Widget->ClearFlags(RF_AsyncLoading);
}

TEST_F(ObjectHashTest, OuterlessLookupMatchesTheEndOfThePath) {
    UObject* Pkg = Make(C->Package, nullptr, u"Pkg");
    UObject* Obj = Make(C->Thing, Pkg, u"Obj");
    UObject* Group = Make(C->Package, nullptr, u"MyGroup");
    UObject* InGroup = Make(C->Thing, Group, u"Item");
    // With the any-package flag the name is compared, ignoring case, against the end of the full
    // path: "pkg.obj" finds Pkg.Obj.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"pkg.obj"), false, true), Obj);
    // Not top-level: without the any-package flag nothing is found.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Pkg.Obj")), nullptr);
    // A top-level package is found by its bare name without the flag.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Pkg")), Pkg);
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Elsewhere.Obj"), false, true), nullptr);
    // The end comparison ignores where segments begin.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Group.Item"), false, true), InGroup);
}

TEST_F(ObjectHashTest, SubobjectsOfPackageMembersUseTheColonSeparator) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Map");
    UObject* Level = Make(C->Thing, Pkg, u"Level");
    UObject* Actor = Make(C->Thing, Level, u"Actor");
    UObject* Part = Make(C->Thing, Actor, u"Part");
    // A subobject of a package member follows a colon, while Actor's own subobject follows a dot
    // again. The lower-case "/game/map" still matches.
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Actor"), u"/game/map.Level:Actor", false, RF_NoFlags), Actor);
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Part"), u"/Game/Map.Level:Actor.Part", false, RF_NoFlags), Part);
    // With dots only, the path does not match, since Actor's outer is a package member and not the
    // package.
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Actor"), u"/Game/Map.Level.Actor", false, RF_NoFlags), nullptr);
    // The Widget class filter rejects the Thing at that path.
    EXPECT_EQ(FindObjectByNameAndPath(C->Widget, FName(u"Actor"), u"/Game/Map.Level:Actor", false, RF_NoFlags), nullptr);
}

TEST_F(ObjectHashTest, SharedNameBucketSurvivesRemovals) {
    // Three objects named Shared share one name bucket. Removing the first-made (A) and then the
    // last-made (D) must leave B findable.
    UObject* P1 = Make(C->Package, nullptr, u"P1");
    UObject* P2 = Make(C->Package, nullptr, u"P2");
    UObject* P3 = Make(C->Package, nullptr, u"P3");
    UObject* A = Make(C->Thing, P1, u"Shared");
    UObject* B = Make(C->Thing, P2, u"Shared");
    UObject* D = Make(C->Thing, P3, u"Shared");
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Shared"), u"P2.Shared", false, RF_NoFlags), B);
    Destroy(A);
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Shared"), u"P3.Shared", false, RF_NoFlags), D);
    Destroy(D);
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Shared"), u"P2.Shared", false, RF_NoFlags), B);
    // P1's Shared is gone.
    EXPECT_EQ(FindObjectByNameAndPath(nullptr, FName(u"Shared"), u"P1.Shared", false, RF_NoFlags), nullptr);
    Destroy(B);
    // After the last removal the bucket is empty and even the any-package lookup finds nothing.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(u"Shared"), false, true), nullptr);
}

TEST_F(ObjectHashTest, UnnamedObjectsAreNeverFoundOrCollected) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Unnamed");
    // The creation path names every object; the direct form can leave one unnamed.
    UObject* Anonymous = new UObject(EC_InternalConstructor, C->Gadget, RF_NoFlags, Pkg, FName());
    Owned.Add(Anonymous);
    // Never hashed, so neither the name lookup nor the outer and class collections below see it.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName()), nullptr);
    TArray<UObject*> Inner, OfClass;
    CollectObjectsWithOuter(Pkg, Inner);
    CollectObjectsOfClass(C->Gadget, OfClass);
    EXPECT_FALSE(Inner.Contains(Anonymous));
    EXPECT_FALSE(OfClass.Contains(Anonymous));
}

TEST_F(ObjectHashTest, RenameMovesTheObjectAndKeepsTheOuterWhenNoneIsGiven) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Rename");
    UObject* Other = Make(C->Package, nullptr, u"/Game/Rename2");
    UObject* Obj = Make(C->Thing, Pkg, u"Before");
    // Given only a name, Rename keeps the outer and drops the old name's entry.
    Obj->Rename(u"After");
    EXPECT_EQ(Obj->GetOuter(), Pkg);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Before")), nullptr);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"After")), Obj);
    // Without a new name the object is given a fresh unique one in its new outer.
    Obj->Rename(nullptr, Other);
    // The old entry under Pkg is gone, and Pkg's outer collection below no longer lists the
    // object.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"After")), nullptr);
    EXPECT_NE(Obj->GetFName(), FName(u"After"));
    EXPECT_EQ(StaticFindObjectFast(nullptr, Other, Obj->GetFName()), Obj);
    TArray<UObject*> InPkg;
    CollectObjectsWithOuter(Pkg, InPkg);
    EXPECT_FALSE(InPkg.Contains(Obj));
}

TEST_F(ObjectHashTest, CollectsObjectsWithOuterByGeneration) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Nest");
    UObject* Child = Make(C->Thing, Pkg, u"Child");
    UObject* Grandchild = Make(C->Thing, Child, u"Grandchild");
    UObject* Great = Make(C->Thing, Grandchild, u"Great");
    // An unreachable child is left out of both collections: Direct holds only Child, and Nested
    // holds Child, Grandchild and Great, three in all.
    Make(C->Thing, Child, u"Gone", RF_Unreachable);
    TArray<UObject*> Direct, Nested;
    CollectObjectsWithOuter(Pkg, Direct, false);
    CollectObjectsWithOuter(Pkg, Nested, true);
    ASSERT_EQ(Direct.Num(), 1);
    EXPECT_EQ(Direct[0], Child);
    EXPECT_EQ(Nested.Num(), 3);
    EXPECT_TRUE(Nested.Contains(Grandchild) && Nested.Contains(Great));
    TArray<UObject*> TopLevel;
    // A null outer collects top-level objects only.
    CollectObjectsWithOuter(nullptr, TopLevel, false);
    EXPECT_TRUE(TopLevel.Contains(Pkg));
    EXPECT_FALSE(TopLevel.Contains(Child));
}

TEST_F(ObjectHashTest, CollectsObjectsOfDerivedClasses) {
    UObject* T = Make(C->Thing, nullptr, u"CT");
    UObject* W = Make(C->Widget, nullptr, u"CW");
    UObject* G = Make(C->Gadget, nullptr, u"CG");
    UObject* Dead = Make(C->Gadget, nullptr, u"CDead", RF_Unreachable);
    TArray<UObject*> All, Exact;
    // The flag chooses whether objects of derived classes are included.
    CollectObjectsOfClass(C->Thing, All, true);
    CollectObjectsOfClass(C->Thing, Exact, false);
    EXPECT_TRUE(All.Contains(T) && All.Contains(W) && All.Contains(G));
    EXPECT_FALSE(All.Contains(Dead));
    EXPECT_TRUE(Exact.Contains(T));
    EXPECT_FALSE(Exact.Contains(W));
    TSet<UClass*> Derived;
    CollectDerivedClasses(C->Thing, Derived);
    // Other tests may leave their own subclasses of Thing behind: every class found must derive
    // from Thing, and the shared tree's two must be among them.
    EXPECT_TRUE(Derived.Contains(C->Widget) && Derived.Contains(C->Gadget));
    // The base class itself is not among its derived classes.
    EXPECT_FALSE(Derived.Contains(C->Thing));
    for (UClass* Found : Derived) {
        EXPECT_TRUE(Found->IsChildOf(C->Thing));
    }
}

TEST_F(ObjectHashTest, LookupDuringGarbageCollectionOnGameThreadIsFatal) {
    // The global is set inside the death statement, so only the child process running it sees the
    // change; the parentheses in the expected message are escaped for the regex.
    EXPECT_DEATH(
        {
            GIsGarbageCollecting = true;
            StaticFindObjectFast(nullptr, nullptr, FName(u"Anything"));
        },
        "Illegal call to StaticFindObjectFast\\(\\) while serializing object data or garbage collecting!");
}

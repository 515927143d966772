/*
 * Tests the two destruction phases of a collectable object. Each conditional entry point runs its
 * phase once and returns true only on the first call. Begin-destroy takes the object out of the
 * name lookup but keeps its outer. Finish-destroy checks only its own flag and destroys the
 * reflected property values along the class's destructor chain. Calling either phase body
 * directly, outside its conditional wrapper, dies with a fixed message.
 */
#include "GarbageCollectionTestHelpers.h"

#include "UObject/UObjectHash.h"

using namespace GCTest;

namespace {

class ObjectDestructionTest : public GarbageCollectionTestBase {};

} // namespace

TEST_F(ObjectDestructionTest, EachPhaseRunsOnceAndOnlyItsOwnFlagIsTested) {
    UGCTestObject* Obj = MakeCollectable(C->Thing, Pkg, u"Doomed");
    EXPECT_TRUE(Obj->ConditionalBeginDestroy());
    // The second call returns false because RF_BeginDestroyed is already set, so the phase body is
    // not run again and the count stays at one.
    EXPECT_FALSE(Obj->ConditionalBeginDestroy());
    EXPECT_EQ(Obj->BeginDestroyCalls, 1);
    EXPECT_TRUE(Obj->HasAnyFlags(RF_BeginDestroyed));
    // Gone from the name lookups, still inside its outer (the linker side: LoadingCollectorTest).
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Doomed")), nullptr);
    EXPECT_EQ(Obj->GetOuter(), Pkg);

    // Finish-destroy tests only its own flag.
    UGCTestObject* Fresh = MakeCollectable(C->Thing, Pkg, u"Fresh");
    // Fresh never began destroying, yet finish-destroy still runs, since it checks
    // RF_FinishDestroyed and not RF_BeginDestroyed.
    EXPECT_TRUE(Fresh->ConditionalFinishDestroy());
    EXPECT_FALSE(Fresh->ConditionalFinishDestroy());
    EXPECT_EQ(Fresh->FinishDestroyCalls, 1);
    EXPECT_EQ(Fresh->BeginDestroyCalls, 0);
    EXPECT_TRUE(Fresh->HasAllFlags(RF_FinishDestroyed));
    EXPECT_FALSE(Fresh->HasAnyFlags(RF_BeginDestroyed));
}

TEST_F(ObjectDestructionTest, FinishDestroyDestroysTheReflectedValuesOfTheDestructionChain) {
    UClass* Class = MakeGCClass(u"GCWithValues");
    // Second is added before First, yet the chain's head is First. Both report one destroy call
    // below, so the chain reaches from First on to Second.
    UGCTestProperty* Second = AddProp(Class, K->OtherProperty, u"Second", L->Weak);
    UGCTestProperty* First = AddProp(Class, K->OtherProperty, u"First", L->Single);
    Class->LinkProperties(false);
    ASSERT_EQ(Class->DestructorChain, First);
    UGCTestObject* Obj = MakeCollectable(Class);
    Obj->ConditionalBeginDestroy();
    // Begin-destroy leaves the property values alone; only finish-destroy walks the chain.
    EXPECT_EQ(First->DestroyCalls, 0);
    Obj->ConditionalFinishDestroy();
    EXPECT_EQ(First->DestroyCalls, 1);
    EXPECT_EQ(Second->DestroyCalls, 1);
}

TEST_F(ObjectDestructionTest, DestroyPhasesCalledDirectlyAreFatal) {
    UGCTestObject* Obj = MakeCollectable(C->Thing, nullptr, u"Direct");
    // The qualified call skips the conditional wrapper, so the check inside the base phase fires
    // and the process dies.
    EXPECT_DEATH(Obj->UObject::BeginDestroy(),
                 "Trying to call UObject::BeginDestroy from outside of UObject::ConditionalBeginDestroy on object "
                 "Direct. Please fix up the calling code.");
    EXPECT_DEATH(Obj->UObject::FinishDestroy(),
                 "Trying to call UObject::FinishDestroy from outside of UObject::ConditionalFinishDestroy on object "
                 "Direct. Please fix up the calling code.");
}

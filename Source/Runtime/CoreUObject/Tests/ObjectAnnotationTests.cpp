/*
 * Exercises the object mark table and the sparse and dense object annotations through the global
 * object array's delete listeners. The tests expect a mark entry to exist only while an object has
 * at least one bit, and one delete listener to be registered while any entry exists. Destruction
 * must wipe an object's entry, so a new object at the same address starts clean. The fixture
 * clears every mark on teardown, so the listener counts each test reads start from a state without
 * marks.
 */
#include "ObjectTestHelpers.h"

#include "UObject/ObjectMarks.h"
#include "UObject/UObjectAnnotation.h"

using namespace ObjectTest;

namespace {
class ObjectAnnotationTest : public ObjectTestBase {
protected:
    void TearDown() override {
        RemoveMarksFromAllObjects(OBJECTMARK_ALLMARKS);
        ObjectTestBase::TearDown();
    }
};
} // namespace

// A zero mask adds nothing and the first real bit adds one listener. ObjectHasMarks is true when
// any bit of the mask is set, so TagImp alone satisfies TagImp | TagExp.
TEST_F(ObjectAnnotationTest, MarksComeAndGoWithTheirListener) {
    UObject* Obj = Make(C->Thing, nullptr, u"Marked");
    const int32 Listeners = GUObjectArray.NumDeleteListeners();
    AddObjectMarks(Obj, 0);
    EXPECT_EQ(NumMarkedObjects(), 0);
    AddObjectMarks(Obj, OBJECTMARK_TagImp);
    EXPECT_EQ(GUObjectArray.NumDeleteListeners(), Listeners + 1);
    EXPECT_TRUE(ObjectHasMarks(Obj, OBJECTMARK_TagImp | OBJECTMARK_TagExp));
    EXPECT_FALSE(ObjectHasMarks(Obj, OBJECTMARK_TagExp));
    RemoveObjectMarks(Obj, OBJECTMARK_TagExp); // bits it lacks: entry stays
    EXPECT_EQ(NumMarkedObjects(), 1);
    RemoveObjectMarks(Obj, OBJECTMARK_TagImp);
    EXPECT_EQ(NumMarkedObjects(), 0);
    EXPECT_EQ(GUObjectArray.NumDeleteListeners(), Listeners);
}

// The object is built by placement new in raw memory and torn down by its destructor alone, so
// that destructor path must drop both the entry and the listener its single mark brought.
TEST_F(ObjectAnnotationTest, DestroyedObjectLeavesNoMarksForItsSuccessor) {
    void* Memory = ::operator new(sizeof(UObject));
    UObject* Obj = new (Memory) UObject(EC_InternalConstructor, C->Thing, RF_NoFlags, nullptr, FName(u"Short"));
    AddObjectMarks(Obj, OBJECTMARK_TagExp);
    const int32 Listeners = GUObjectArray.NumDeleteListeners();
    Obj->~UObject();
    EXPECT_EQ(NumMarkedObjects(), 0);
    EXPECT_EQ(GUObjectArray.NumDeleteListeners(), Listeners - 1);
    // Built in the same memory: must not inherit the marks.
    UObject* Successor = new (Memory) UObject(EC_InternalConstructor, C->Thing, RF_NoFlags, nullptr, FName(u"Successor"));
    EXPECT_FALSE(ObjectHasMarks(Successor, OBJECTMARK_ALLMARKS));
    Successor->~UObject();
    ::operator delete(Memory);
}

// 0x18 is 0x10 plus 0x08: A loses both and its entry goes, B keeps 0x01, and D is untouched,
// leaving the two entries of B and D.
TEST_F(ObjectAnnotationTest, RemovingMarksFromAllObjectsKeepsOtherBits) {
    UObject* A = Make(C->Thing, nullptr, u"MA");
    UObject* B = Make(C->Thing, nullptr, u"MB");
    UObject* D = Make(C->Thing, nullptr, u"MD");
    AddObjectMarks(A, 0x18);
    AddObjectMarks(B, 0x10 | 0x01);
    AddObjectMarks(D, 0x02);
    RemoveMarksFromAllObjects(0x18);
    EXPECT_FALSE(ObjectHasMarks(A, OBJECTMARK_ALLMARKS));
    EXPECT_TRUE(ObjectHasMarks(B, 0x01));
    EXPECT_FALSE(ObjectHasMarks(B, 0x10));
    EXPECT_TRUE(ObjectHasMarks(D, 0x02));
    EXPECT_EQ(NumMarkedObjects(), 2);
    RemoveMarksFromAllObjects(OBJECTMARK_ALLMARKS);
    EXPECT_EQ(NumMarkedObjects(), 0);
}

TEST_F(ObjectAnnotationTest, AnnotationWithoutAutoRemovalNeverListens) {
    FSparseObjectAnnotation<int32, false> Manual;
    UObject* Obj = Make(C->Thing, nullptr, u"Manual");
    const int32 Listeners = GUObjectArray.NumDeleteListeners();
    Manual.Add(Obj, 7);
    EXPECT_EQ(GUObjectArray.NumDeleteListeners(), Listeners);
    EXPECT_EQ(Manual.Get(Obj), 7);
    Manual.Add(Obj, 0); // the default value removes
    EXPECT_EQ(Manual.Num(), 0);
    EXPECT_EQ(Manual.Get(Obj), 0);
}

// With Low's index below High's, adding only Low leaves High beyond the dense array, which answers
// the default 0. With auto-removal on, destroying High clears its 9, so an object reusing that
// slot also reads 0.
TEST_F(ObjectAnnotationTest, DenseAnnotationAnswersDefaultBeyondItsArray) {
    FDenseObjectAnnotation<int32, true> Dense;
    UObject* Low = Make(C->Thing, nullptr, u"DenseLow");
    UObject* High = Make(C->Thing, nullptr, u"DenseHigh");
    // Slots freed by earlier tests come back in any order.
    if (High->GetUniqueID() < Low->GetUniqueID()) std::swap(Low, High);
    ASSERT_LT(Low->GetUniqueID(), High->GetUniqueID());
    Dense.Add(Low, 5);
    EXPECT_EQ(Dense.Get(Low), 5);
    EXPECT_EQ(Dense.Get(High), 0);
    Dense.Add(High, 9);
    Destroy(High);
    UObject* Reuser = Make(C->Thing, nullptr, u"DenseReuser");
    EXPECT_EQ(Dense.Get(Reuser), 0);
    Dense.Remove(Low);
    EXPECT_EQ(Dense.Get(Low), 0);
}

// The loading thread's loaded-objects list: each object once, in the order of first addition,
// also after the list was drained, trimmed or appended to directly.
#include "UObject/LoadedObjectList.h"

#include "UObject/ObjectInitializer.h"

#include <gtest/gtest.h>

namespace LoadedObjectListTest {

// Only the addresses are used: the list never looks inside its objects.
struct FFakeObjects {
    alignas(16) uint8 Storage[16 * 8] = {};
    UObject* operator[](int32 Index) { return reinterpret_cast<UObject*>(Storage + Index * 16); }
};

class LoadedObjectList : public ::testing::Test {
protected:
    void SetUp() override { FObjectThreadContext::Get().LoadedObjects.Reset(); }
    void TearDown() override { FObjectThreadContext::Get().LoadedObjects.Reset(); }
    static TArray<UObject*>& List() { return FObjectThreadContext::Get().LoadedObjects; }
    FFakeObjects Objects;
};

TEST_F(LoadedObjectList, KeepsFirstAdditionOrderWithoutRepeats) {
    const int32 Order[] = {3, 1, 3, 4, 1, 5, 4, 0};
    for (int32 Index : Order) AddLoadedObjectOnce(Objects[Index]);
    EXPECT_EQ(List(), (TArray<UObject*>{Objects[3], Objects[1], Objects[4], Objects[5], Objects[0]}));
}

TEST_F(LoadedObjectList, FollowsChangesMadeToTheListDirectly) {
    AddLoadedObjectOnce(Objects[0]);
    AddLoadedObjectOnce(Objects[1]);

    // Drained at the end of a load: everything may be added again.
    List().Reset();
    AddLoadedObjectOnce(Objects[1]);
    AddLoadedObjectOnce(Objects[0]);
    EXPECT_EQ(List(), (TArray<UObject*>{Objects[1], Objects[0]}));

    // Appended to directly: those count as present.
    List().Add(Objects[2]);
    AddLoadedObjectOnce(Objects[2]);
    AddLoadedObjectOnce(Objects[3]);
    EXPECT_EQ(List(), (TArray<UObject*>{Objects[1], Objects[0], Objects[2], Objects[3]}));

    // Trimmed (a failed package's objects removed): the removed ones may come back.
    List().RemoveAt(3);
    List().RemoveAt(0);
    AddLoadedObjectOnce(Objects[0]);
    AddLoadedObjectOnce(Objects[1]);
    AddLoadedObjectOnce(Objects[3]);
    EXPECT_EQ(List(), (TArray<UObject*>{Objects[0], Objects[2], Objects[1], Objects[3]}));

    // Emptied and refilled past its old length, ending on a different object.
    List().Empty();
    for (int32 Index : {4, 5, 6, 7, 2}) List().Add(Objects[Index]);
    AddLoadedObjectOnce(Objects[0]);
    AddLoadedObjectOnce(Objects[5]);
    EXPECT_EQ(List(), (TArray<UObject*>{Objects[4], Objects[5], Objects[6], Objects[7], Objects[2], Objects[0]}));
}

} // namespace LoadedObjectListTest

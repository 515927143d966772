// Command lists record commands and run them in order on the executing thread; the immediate
// list runs first when another list is executed on the rendering thread.
#include "RHICommandList.h"

#include <gtest/gtest.h>

#include <vector>

namespace RHICommandListTests {

TEST(RHICommandListTests, RecordsRunInAppendOrderAndTheListEmptiesWithANewUID) {
    std::vector<int32> Order;
    FRHICommandListBase List;
    const uint32 FirstUID = List.GetUID();
    // Larger payloads than the first small chunk, so records span chunks.
    for (int32 Index = 0; Index < 300; ++Index) {
        char Payload[64] = {};
        Payload[0] = char(Index);
        List.EnqueueLambda([&Order, Index, Payload](FRHICommandListBase& CmdList) {
            EXPECT_TRUE(CmdList.IsExecuting());
            Order.push_back(Index + Payload[0] - char(Index));
        });
    }
    EXPECT_EQ(List.GetNumCommands(), 300u);
    FRHICommandListExecutor::ExecuteList(List);
    ASSERT_EQ(Order.size(), 300u);
    for (int32 Index = 0; Index < 300; ++Index) EXPECT_EQ(Order[Index], Index);
    EXPECT_FALSE(List.HasCommands());
    EXPECT_FALSE(List.IsExecuting());
    const uint32 SecondUID = List.GetUID();
    EXPECT_NE(SecondUID, FirstUID);
    // Executing an empty list is harmless and still takes a new UID.
    FRHICommandListExecutor::ExecuteList(List);
    EXPECT_NE(List.GetUID(), SecondUID);
    // The list is reusable after execution.
    List.EnqueueLambda([&Order](FRHICommandListBase&) { Order.push_back(-1); });
    FRHICommandListExecutor::ExecuteList(List);
    EXPECT_EQ(Order.back(), -1);
}

TEST(RHICommandListTests, DestroyingAListRunsWhatItStillHolds) {
    const int32 LiveBefore = FRHICommandListExecutor::GetNumLiveLists();
    int32 Ran = 0;
    {
        FRHICommandListBase List;
        EXPECT_EQ(FRHICommandListExecutor::GetNumLiveLists(), LiveBefore + 1);
        List.EnqueueLambda([&Ran](FRHICommandListBase&) { ++Ran; });
    }
    EXPECT_EQ(Ran, 1);
    EXPECT_EQ(FRHICommandListExecutor::GetNumLiveLists(), LiveBefore);
}

TEST(RHICommandListTests, ExecutingAnotherListFirstRunsTheImmediateListsRecords) {
    // No rendering thread runs here, so this thread counts as the rendering thread.
    FRHICommandListImmediate& Immediate = FRHICommandListExecutor::GetImmediateCommandList();
    std::vector<int32> Order;
    Immediate.EnqueueLambda([&Order](FRHICommandListBase&) { Order.push_back(1); });
    FRHICommandListBase List;
    // A record that appends to the immediate list while the immediate list is not executing.
    List.EnqueueLambda([&Order, &Immediate](FRHICommandListBase&) {
        Order.push_back(2);
        Immediate.EnqueueLambda([&Order](FRHICommandListBase&) { Order.push_back(3); });
    });
    FRHICommandListExecutor::ExecuteList(List);
    EXPECT_EQ(Order, (std::vector<int32>{1, 2}));
    Immediate.ImmediateFlush();
    EXPECT_EQ(Order, (std::vector<int32>{1, 2, 3}));
    EXPECT_FALSE(Immediate.HasCommands());
}

TEST(RHICommandListTests, ADrawFromUserMemoryKeepsItsVerticesUntilExecuted) {
    FRHICommandListBase List;
    void* Vertices = nullptr;
    List.BeginDrawPrimitiveUP(4, 1, 3, 12, Vertices);
    ASSERT_NE(Vertices, nullptr);
    static_cast<float*>(Vertices)[8] = 1.5f;
    List.EndDrawPrimitiveUP();
    EXPECT_EQ(List.GetNumCommands(), 1u);
    // A second draw can begin once the first ended.
    List.BeginDrawPrimitiveUP(4, 1, 3, 12, Vertices);
    List.EndDrawPrimitiveUP();
    // Without a back end there is no context: the records run and draw nothing.
    EXPECT_EQ(List.GetContext(), nullptr);
    FRHICommandListExecutor::ExecuteList(List);
    EXPECT_FALSE(List.HasCommands());
}

} // namespace RHICommandListTests

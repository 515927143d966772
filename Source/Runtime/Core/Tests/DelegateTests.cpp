/*
 * Exercises single-cast and multicast delegates: binding free functions, lambdas, raw methods and
 * shared-object methods with extra payload arguments, how handles identify bindings, and what
 * happens when a bound object dies. FWeakInstance is a hand-written delegate instance whose target
 * can be marked dead through a flag, so the multicast list's dropping of dead entries can be
 * driven without destroying anything. GLastText is shared state that RecordWithSuffix writes and
 * the text-delegate checks read back. The death and exit cases set gtest's threadsafe style, which
 * re-runs the test binary for the child instead of forking it.
 */
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "StringTestPrinters.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
// The delegate itself supplies two int32 arguments; BindStatic and CreateStatic can append payload
// arguments after them, as AddWithOffset's Offset shows.
DECLARE_DELEGATE_RetVal_TwoParams(int32, FCombineDelegate, int32, int32);
DECLARE_DELEGATE_OneParam(FTextDelegate, const FString&);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnValue, int32);

// Payload target: A and B come from the call and Offset from the binding, so binding with 100 and
// executing (1, 2) gives 1 + 2 + 100 = 103.
int32 AddWithOffset(int32 A, int32 B, int32 Offset) { return A + B + Offset; }

// Keeps its last value when an ExecuteIfBound on an unbound delegate runs nothing, which is how
// the test sees that no call happened.
FString GLastText;
void RecordWithSuffix(const FString& Text, FString Suffix) { GLastText = Text + Suffix; }

struct FCounter {
    int32 Total = 0;
    TArray<int32> Seen;
    void Accumulate(int32 Value) { Total += Value; }
    // Packs the broadcast value and the payload into one number, so value 5 with tag 7 is recorded
    // as 5 * 100 + 7 = 507.
    void Record(int32 Value, int32 Tag) { Seen.Add(Value * 100 + Tag); }
    int32 Scaled(int32 A, int32 B) const { return (A + B) * 10; }
};

// A binding whose target can go away, as object bindings of the object system do.
struct FWeakTarget {
    bool bAlive = true;
    int32 Calls = 0;
};

// Reads bAlive on every call, so a test can kill a binding by flipping a flag. ExecuteIfSafe
// returns false and skips Execute for a dead target, while Execute itself only counts calls and
// does not check. Clone copies the pointer, so every clone shares one FWeakTarget.
class FWeakInstance final : public TDelegateInstanceInterface<void(int32)> {
public:
    explicit FWeakInstance(FWeakTarget* InTarget) : Target(InTarget) {}
    void Execute(int32) const override { ++Target->Calls; }
    bool ExecuteIfSafe(int32 Value) const override {
        if (!Target->bAlive) return false;
        Execute(Value);
        return true;
    }
    bool IsSafeToExecute() const override { return Target->bAlive; }
    TDelegateInstanceInterface<void(int32)>* Clone() const override { return new FWeakInstance(*this); }

private:
    // Not owned: the FWeakTarget must outlive every delegate that holds this instance.
    FWeakTarget* Target;
};

// Each call makes a separate binding, so adding the same target twice gives two list entries that
// both run.
FOnValue::FDelegate MakeWeak(FWeakTarget& Target) { return FOnValue::FDelegate::CreateFromInstance(new FWeakInstance(&Target)); }
} // namespace

TEST(Delegate, BindsFunctionsLambdasAndMethodsWithPayloads) {
    FCombineDelegate Combine;
    EXPECT_FALSE(Combine.IsBound());
    EXPECT_FALSE(Combine.GetHandle().IsValid());

    // Payload 100 is stored with the binding, so Execute(1, 2) calls AddWithOffset(1, 2, 100).
    Combine.BindStatic(&AddWithOffset, 100);
    EXPECT_TRUE(Combine.IsBound());
    EXPECT_EQ(Combine.Execute(1, 2), 103);

    FCounter Counter;
    // Rebinding replaces the static binding; Scaled gives (1 + 2) * 10 = 30.
    Combine.BindRaw(&Counter, &FCounter::Scaled);
    EXPECT_EQ(Combine.Execute(1, 2), 30);
    EXPECT_TRUE(Combine.IsBoundToObject(&Counter));

    int32 Calls = 0;
    // Calls is captured by value into a mutable lambda, so the delegate's own copy counts up: 3 *
    // 4 + 1 = 13, then 3 * 4 + 2 = 14, while the local Calls stays 0.
    Combine.BindLambda([Calls](int32 A, int32 B) mutable { return A * B + ++Calls; });
    EXPECT_EQ(Combine.Execute(3, 4), 13);
    EXPECT_EQ(Combine.Execute(3, 4), 14) << "a functor keeps its state between calls";

    FTextDelegate Text = FTextDelegate::CreateStatic(&RecordWithSuffix, FString(u"!"));
    const FTextDelegate Copy = Text;
    EXPECT_EQ(Copy.GetHandle(), Text.GetHandle()) << "a copy keeps the handle";
    EXPECT_TRUE(Copy.ExecuteIfBound(FString(u"hi")));
    EXPECT_TRUE(GLastText.Equals(FString(u"hi!")));
    // Unbinding the original leaves Copy bound; ExecuteIfBound on Text then returns false and
    // GLastText keeps its earlier value.
    Text.Unbind();
    EXPECT_FALSE(Text.ExecuteIfBound(FString(u"lost")));
    EXPECT_TRUE(GLastText.Equals(FString(u"hi!")));

    // Two bindings of identical lambdas still get different handles, because a handle names a
    // binding and not what it calls.
    const FCombineDelegate First = FCombineDelegate::CreateLambda([](int32 A, int32) { return A; });
    const FCombineDelegate Second = FCombineDelegate::CreateLambda([](int32 A, int32) { return A; });
    EXPECT_NE(First.GetHandle(), Second.GetHandle());
}

// A shared object that hands out references to itself, with a method taking a payload.
struct FSharedListener : TSharedFromThis<FSharedListener> {
    int32 Total = 0;
    void Accumulate(int32 Value, int32 Scale) { Total += Value * Scale; }
    int32 Combine(int32 A, int32 B) const { return A - B + Total; }
};

TEST(Delegate, ASharedObjectBindingIsCalledWhileItLivesAndUnboundOnceItDies) {
    TSharedPtr<FSharedListener> Listener = MakeShared<FSharedListener>();
    Listener->Total = 100;
    // Three ways to bind one shared object: from a TSharedPtr, a TSharedRef, and a raw pointer.
    // With Total 100, Combine(5, 2) gives 5 - 2 + 100 = 103 through each of them.
    const FCombineDelegate ByPtr = FCombineDelegate::CreateSP(Listener, &FSharedListener::Combine);
    const FCombineDelegate ByRef = FCombineDelegate::CreateSP(Listener.ToSharedRef(), &FSharedListener::Combine);
    FCombineDelegate BySelf;
    // Binding from a raw pointer works because FSharedListener derives from TSharedFromThis.
    BySelf.BindSP(Listener.Get(), &FSharedListener::Combine);
    const FCombineDelegate* const Bound[] = {&ByPtr, &ByRef, &BySelf};
    for (const FCombineDelegate* Delegate : Bound) {
        EXPECT_TRUE(Delegate->IsBound());
        EXPECT_TRUE(Delegate->IsBoundToObject(Listener.Get()));
        EXPECT_EQ(Delegate->Execute(5, 2), 103);
    }
    // Taken while the object lives, to show that copies see its death too.
    const FCombineDelegate Copy = ByPtr;

    // The bindings do not keep the object alive.
    const TWeakPtr<FSharedListener> Watch(Listener);
    // This drops the only strong reference; Watch going invalid proves no delegate kept the object
    // alive.
    Listener.Reset();
    EXPECT_FALSE(Watch.IsValid());
    for (const FCombineDelegate* Delegate : {Bound[0], Bound[1], Bound[2], &Copy}) {
        EXPECT_FALSE(Delegate->IsBound());
        EXPECT_FALSE(Delegate->ExecuteIfBound(1, 1));
    }
}

TEST(MulticastDelegate, ADeadSharedObjectIsSkippedAndItsEntryDropped) {
    FOnValue Event;
    TSharedRef<FSharedListener> Lives = MakeShared<FSharedListener>();
    TSharedPtr<FSharedListener> Dies = MakeShared<FSharedListener>();
    Event.AddSP(Lives, &FSharedListener::Accumulate, 10);
    Event.AddSP(Dies, &FSharedListener::Accumulate, 1);
    // The payload scales each call: Lives adds 2 * 10 = 20 and Dies adds 2 * 1 = 2.
    Event.Broadcast(2);
    EXPECT_EQ(Lives->Total, 20);
    EXPECT_EQ(Dies->Total, 2);

    Dies.Reset();
    // Still bound, because one live entry remains.
    EXPECT_TRUE(Event.IsBound());
    // Lives goes to 20 + 3 * 10 = 50; the dead entry is skipped and removed during this broadcast.
    Event.Broadcast(3);
    EXPECT_EQ(Lives->Total, 50);
    EXPECT_EQ(Event.GetInvocationListSize(), 1) << "the dead entry is compacted away";

    FOnValue Lonely;
    {
        TSharedPtr<FSharedListener> Gone = MakeShared<FSharedListener>();
        Lonely.AddSP(Gone, &FSharedListener::Accumulate, 1);
    }
    // The only entry's object is gone, so the event reports unbound; the broadcast after it must
    // still run without failing.
    EXPECT_FALSE(Lonely.IsBound());
    Lonely.Broadcast(1);
}

TEST(DelegateDeathTest, ExecutingABindingWhoseObjectDiedIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FCombineDelegate Delegate;
    {
        TSharedPtr<FSharedListener> Gone = MakeShared<FSharedListener>();
        Delegate.BindSP(Gone, &FSharedListener::Combine);
    }
    // Execute, unlike ExecuteIfBound, does not tolerate a dead target, so the child must die
    // printing that message.
    EXPECT_DEATH(Delegate.Execute(1, 2), "Executing a delegate whose object is gone");
}

TEST(MulticastDelegate, CallsTheMostRecentlyAddedFirstAndRemovesByHandleOrObject) {
    FOnValue Event;
    EXPECT_FALSE(Event.IsBound());
    FCounter Counter;
    TArray<int32> Order;
    Event.AddLambda([&Order](int32) { Order.Add(1); });
    const FDelegateHandle Second = Event.AddLambda([&Order](int32) { Order.Add(2); });
    // Two raw bindings on one object, the second with payload 7; RemoveAll later removes both of
    // them.
    Event.AddRaw(&Counter, &FCounter::Accumulate);
    Event.AddRaw(&Counter, &FCounter::Record, 7);
    EXPECT_TRUE(Event.IsBound());
    EXPECT_TRUE(Event.IsBoundToObject(&Counter));

    Event.Broadcast(5);
    // Broadcast runs the newest entry first, so the second lambda records before the first.
    EXPECT_EQ(Order, (TArray<int32>{2, 1}));
    EXPECT_EQ(Counter.Total, 5);
    EXPECT_EQ(Counter.Seen, (TArray<int32>{507}));

    EXPECT_TRUE(Event.Remove(Second));
    // Removing a handle a second time, or removing a default invalid handle, reports false.
    EXPECT_FALSE(Event.Remove(Second));
    EXPECT_FALSE(Event.Remove(FDelegateHandle()));
    // RemoveAll returns how many entries it removed: here the two FCounter bindings.
    EXPECT_EQ(Event.RemoveAll(&Counter), 2);
    EXPECT_FALSE(Event.IsBoundToObject(&Counter));
    Order.Empty();
    Event.Broadcast(1);
    EXPECT_EQ(Order, (TArray<int32>{1}));
    EXPECT_EQ(Counter.Total, 5);

    const FOnValue::FDelegate Single = FOnValue::FDelegate::CreateLambda([&Order](int32 Value) { Order.Add(Value); });
    // Add returns the handle of the delegate it was given, so the caller can remove it later by
    // that handle.
    EXPECT_EQ(Event.Add(Single), Single.GetHandle());
    EXPECT_FALSE(Event.Add(FOnValue::FDelegate()).IsValid()) << "an unbound delegate adds nothing";
    Event.Clear();
    EXPECT_FALSE(Event.IsBound());
    EXPECT_EQ(Event.GetInvocationListSize(), 0);
}

TEST(MulticastDelegate, ChangesDuringABroadcastAreSafe) {
    FOnValue Event;
    int32 SelfRemovingCalls = 0;
    int32 AddedCalls = 0;
    int32 VictimCalls = 0;
    FDelegateHandle SelfHandle;
    FDelegateHandle VictimHandle;
    // Added before the self-removing entry, so it would run right after it; removing it
    // mid-broadcast must stop that call.
    VictimHandle = Event.AddLambda([&VictimCalls](int32) { ++VictimCalls; });
    SelfHandle = Event.AddLambda([&](int32) {
        ++SelfRemovingCalls;
        // Removes itself (its own captures stay valid until the broadcast ends) and the
        // entry that would run next, and adds one that this broadcast must not run.
        EXPECT_TRUE(Event.Remove(SelfHandle));
        EXPECT_TRUE(Event.Remove(VictimHandle));
        Event.AddLambda([&AddedCalls](int32) { ++AddedCalls; });
        // The nested broadcast runs only the lambda just added, so AddedCalls is 1 once the outer
        // broadcast ends, even though the outer broadcast never runs that lambda.
        Event.Broadcast(0); // nested: runs only the new entry
    });
    Event.Broadcast(1);
    EXPECT_EQ(SelfRemovingCalls, 1);
    EXPECT_EQ(VictimCalls, 0);
    EXPECT_EQ(AddedCalls, 1);
    // Only the added lambda is left, so AddedCalls goes to 2.
    Event.Broadcast(2);
    EXPECT_EQ(SelfRemovingCalls, 1);
    EXPECT_EQ(AddedCalls, 2);

    // The newest entry runs first, so it empties the list before the added lambda's turn.
    Event.AddLambda([&Event](int32) { Event.Clear(); });
    Event.Broadcast(3);
    EXPECT_EQ(AddedCalls, 2) << "entries cleared during a broadcast no longer run in it";
    EXPECT_FALSE(Event.IsBound());
    EXPECT_EQ(Event.GetInvocationListSize(), 0);
    Event.Broadcast(4);
    EXPECT_EQ(AddedCalls, 2);
}

TEST(MulticastDelegate, DeadEntriesAreCompactedOnceTheListReachesTheThreshold) {
    FWeakTarget Dead;
    Dead.bAlive = false;
    FWeakTarget Alive;

    FOnValue Single;
    Single.Add(MakeWeak(Dead));
    // A list holding only dead entries reports unbound even though the entry is still stored.
    EXPECT_FALSE(Single.IsBound());
    Single.Broadcast(1);
    EXPECT_EQ(Single.GetInvocationListSize(), 1) << "below the threshold of 2 the dead entry stays";
    EXPECT_EQ(Single.GetCompactionThreshold(), 2);

    FOnValue Event;
    Event.Add(MakeWeak(Alive));
    Event.Add(MakeWeak(Dead));
    Event.Add(MakeWeak(Alive));
    // Both live entries run and the dead one is skipped and dropped, leaving 2 entries; in every
    // case shown the threshold reads twice the entries left (2 for one, 4 for two).
    Event.Broadcast(1);
    EXPECT_EQ(Alive.Calls, 2);
    EXPECT_EQ(Dead.Calls, 0);
    EXPECT_EQ(Event.GetInvocationListSize(), 2);
    EXPECT_EQ(Event.GetCompactionThreshold(), 4);

    // Two more dead entries: 4 entries reach the threshold of 4.
    Event.Add(MakeWeak(Dead));
    // 3 entries are below the threshold of 4, so the dead entry is kept.
    Event.Broadcast(1);
    EXPECT_EQ(Event.GetInvocationListSize(), 3) << "3 entries are below the threshold";
    Event.Add(MakeWeak(Dead));
    // The list now holds 4 entries, reaching the threshold, so both dead entries are dropped,
    // leaving the 2 live ones.
    Event.Broadcast(1);
    EXPECT_EQ(Event.GetInvocationListSize(), 2);
    EXPECT_EQ(Event.GetCompactionThreshold(), 4);
    // Each of the three broadcasts ran both live entries: 3 * 2 = 6.
    EXPECT_EQ(Alive.Calls, 6);
}

TEST(DelegateHandle, IdentifiersStartLowInAFreshProcessAndCountUpByOne) {
    // Delegates bound by static initialisers (the core ticker's CPU-usage callback) take the
    // first few identifiers; 0 is never handed out.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process, so identifiers used earlier in this binary do not count; the child
    // exits 0 only if the first identifier is from 1 to 63 and the next is exactly one higher.
    EXPECT_EXIT(
        {
            const uint64 First = FDelegateHandle::GenerateNewId();
            const uint64 Second = FDelegateHandle::GenerateNewId();
            std::_Exit(First >= 1 && First < 64 && Second == First + 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DelegateHandle, IdentifiersStayUniqueWhenBoundOnSeveralThreads) {
    constexpr int32 NumThreads = 4;
    constexpr int32 PerThread = 20000;
    // One vector per thread, so no two threads ever push into the same vector.
    std::vector<std::vector<uint64>> Ids(NumThreads);
    std::vector<std::thread> Threads;
    for (int32 Index = 0; Index < NumThreads; ++Index) {
        Threads.emplace_back([&Ids, Index] {
            // Each of 4 threads makes 20000 bindings, so 80000 identifiers are collected in all.
            for (int32 Count = 0; Count < PerThread; ++Count) Ids[Index].push_back(FSimpleDelegate::CreateLambda([] {}).GetHandle().GetId());
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    std::vector<uint64> All;
    for (const std::vector<uint64>& List : Ids) All.insert(All.end(), List.begin(), List.end());
    // Sorting puts any duplicate next to its twin, so adjacent_find finds one exactly when two
    // bindings share an identifier.
    std::sort(All.begin(), All.end());
    EXPECT_EQ(std::adjacent_find(All.begin(), All.end()), All.end()) << "two bindings share an identifier";
    // All is sorted, so front() is the smallest identifier; it being nonzero shows 0 was never
    // handed out.
    EXPECT_NE(All.front(), 0u);
}

TEST(DelegateDeathTest, ExecutingAnUnboundDelegateIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FCombineDelegate Unbound;
    // An unbound Execute fails an assertion, and the child must exit with code 3 after printing
    // the assertion text.
    EXPECT_EXIT(Unbound.Execute(1, 2), ::testing::ExitedWithCode(3), "Assertion failed");
}

/*
 * Checks the shared, weak and self-shared pointer templates: reference counts through copies,
 * resets, moves and casts, destruction when the last owner goes, pins of expired weak pointers,
 * and counting under concurrent copies. FTracked adds one to a caller's int32 on each destruction,
 * so a test can tell how many objects died and when.
 */
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct FTracked {
    explicit FTracked(int32* InDestroyed) : Destroyed(InDestroyed) {}
    // Virtual, so an FDerived owned through an FTracked pointer still runs its whole destructor.
    virtual ~FTracked() { ++*Destroyed; }
    int32* Destroyed;
};

struct FDerived : FTracked {
    using FTracked::FTracked;
};

struct FSelfAware : TSharedFromThis<FSelfAware> {
    int32 Value = 7;
};

TEST(SharedPointerTest, LastReferenceDestroysTheObject) {
    int32 Destroyed = 0;
    {
        TSharedRef<FTracked> A(new FTracked(&Destroyed));
        TSharedPtr<FTracked> B = A;
        TSharedRef<FTracked> C = A;
        // A, B and C share one object.
        EXPECT_EQ(A.GetSharedReferenceCount(), 3);
        B.Reset();
        // C now owns a second object, leaving A the first one's sole owner; nothing has died yet.
        C = TSharedRef<FTracked>(new FTracked(&Destroyed));
        EXPECT_EQ(Destroyed, 0);
        EXPECT_TRUE(A.IsUnique());
    }
    // Both objects die at the scope's end, the first with A and the second with C.
    EXPECT_EQ(Destroyed, 2);

    // Self-assignment and moves keep exactly one owner.
    TSharedPtr<FTracked> P(new FTracked(&Destroyed));
    // Self-assignment must not release the object, or the move below would carry a dead pointer.
    P = P;
    TSharedPtr<FTracked> Q = std::move(P);
    EXPECT_FALSE(P.IsValid());
    EXPECT_EQ(Q.GetSharedReferenceCount(), 1);
    // Q was the sole owner, so clearing it destroys the third object.
    Q = nullptr;
    EXPECT_EQ(Destroyed, 3);
}

TEST(SharedPointerTest, WeakPointersPinOnlyLiveObjects) {
    int32 Destroyed = 0;
    TWeakPtr<FTracked> Weak;
    {
        TSharedPtr<FTracked> Owner(new FTracked(&Destroyed));
        Weak = Owner;
        EXPECT_TRUE(Weak.IsValid());
        EXPECT_EQ(Weak.Pin().Get(), Owner.Get());
    }
    EXPECT_EQ(Destroyed, 1);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_FALSE(Weak.Pin().IsValid());
}

TEST(SharedPointerTest, ConversionsKeepTheDestroyFunctionOfTheMadeType) {
    int32 Destroyed = 0;
    {
        TSharedRef<FDerived> Derived(new FDerived(&Destroyed));
        TSharedPtr<FTracked> Base = Derived;
        // Back is a third strong reference beside Derived and Base.
        TSharedPtr<FDerived> Back = StaticCastSharedPtr<FDerived>(Base);
        EXPECT_EQ(Back.Get(), &Derived.Get());
        EXPECT_EQ(Derived.GetSharedReferenceCount(), 3);
    }
    EXPECT_EQ(Destroyed, 1);
}

TEST(SharedPointerTest, SharedFromThis) {
    TSharedRef<FSelfAware> Owner = MakeShared<FSelfAware>();
    TSharedRef<FSelfAware> Again = Owner->AsShared();
    EXPECT_EQ(&Again.Get(), &Owner.Get());
    EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);
}

TEST(SharedPointerDeathTest, SharedFromThisNeedsAnOwner) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FSelfAware Unowned;
    EXPECT_DEATH(Unowned.AsShared(), "no shared reference owns");
}

TEST(SharedPointerTest, ThreadSafeCountsSurviveConcurrentCopies) {
    int32 Destroyed = 0;
    {
        TSharedRef<FTracked, ESPMode::ThreadSafe> Shared(new FTracked(&Destroyed));
        std::vector<std::thread> Threads;
        for (int32 Thread = 0; Thread < 4; ++Thread) {
            // Each lambda captures Shared by value, so every thread holds one more reference for
            // as long as it runs.
            Threads.emplace_back([Shared] {
                for (int32 Index = 0; Index < 20000; ++Index) {
                    TSharedPtr<FTracked, ESPMode::ThreadSafe> Copy = Shared;
                    TWeakPtr<FTracked, ESPMode::ThreadSafe> Weak = Copy;
                    // Pinning always succeeds here, since Copy keeps the object alive while Weak
                    // is pinned.
                    Copy = Weak.Pin();
                }
            });
        }
        for (std::thread& Thread : Threads) Thread.join();
        // Each thread's captured copy is released as the thread ends, so after the joins only
        // Shared remains.
        EXPECT_EQ(Shared.GetSharedReferenceCount(), 1);
    }
    EXPECT_EQ(Destroyed, 1);
}

} // namespace

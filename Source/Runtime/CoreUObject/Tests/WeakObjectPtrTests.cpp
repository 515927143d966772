/*
 * Checks what FWeakObjectPtr resolves to as objects are destroyed, have their index reused, or
 * carry the pending-kill and unreachable flags. Each test makes objects of C->Thing with the
 * fixture's Make, ends them with Destroy, and compares the pointer's answers before and after.
 * Tests that set RF_PendingKill or RF_Unreachable clear them again before leaving or destroying
 * the object. Two helpers cover the rest: a small archive that swaps in a replacement object
 * drives SerializeReference, and a listener class checks that object-bound delegates skip dead
 * targets.
 */
#include "ObjectTestHelpers.h"

#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/WeakObjectPtr.h"
#include "Serialization/Archive.h"

using namespace ObjectTest;

namespace {
class WeakObjectPtrTest : public ObjectTestBase {};
} // namespace

TEST_F(WeakObjectPtrTest, NullPointerNeverResolvesNorExpires) {
    FWeakObjectPtr Weak(nullptr);
    EXPECT_EQ(Weak.GetObjectIndex(), -1);
    EXPECT_EQ(Weak.GetSerialNumber(), 0);
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_FALSE(Weak.IsValid(true, true));
    // IsStale stays false because the pointer never named an object, unlike one whose target later
    // went away.
    EXPECT_FALSE(Weak.IsStale());
    EXPECT_TRUE(Weak == FWeakObjectPtr());
}

TEST_F(WeakObjectPtrTest, PointerToDestroyedObjectStaysDeadWhenIndexIsReused) {
    UObject* Old = Make(C->Thing, nullptr, u"Old");
    FWeakObjectPtr Weak(Old);
    EXPECT_EQ(Weak.Get(), Old);
    EXPECT_TRUE(Weak.IsValid());
    const int32 Index = Old->GetUniqueID();
    Destroy(Old);
    UObject* New = Make(C->Thing, nullptr, u"New");
    // The remaining checks only mean something when the freed slot is handed to New, so the test
    // stops here if it is not.
    ASSERT_EQ(New->GetUniqueID(), Index);
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_EQ(Weak.GetEvenIfUnreachable(), nullptr);
    EXPECT_FALSE(Weak.IsValid(true, true));
    EXPECT_TRUE(Weak.IsStale());
    FWeakObjectPtr ToNew(New);
    // Only the serial number tells the two apart. Weak keeps the old serial for the reused index
    // while ToNew gets a larger one, so Weak stays null instead of resolving to New.
    EXPECT_GT(ToNew.GetSerialNumber(), Weak.GetSerialNumber());
    EXPECT_FALSE(ToNew == Weak);
}

TEST_F(WeakObjectPtrTest, ResolutionFollowsPendingKillAndUnreachable) {
    UObject* Obj = Make(C->Thing, nullptr, u"Target");
    FWeakObjectPtr Weak(Obj);
    Obj->SetFlags(RF_PendingKill);
    // Get with no argument treats pending kill as gone; passing true accepts it.
    EXPECT_EQ(Weak.Get(), nullptr);
    EXPECT_EQ(Weak.Get(true), Obj);
    EXPECT_FALSE(Weak.IsValid(false));
    EXPECT_TRUE(Weak.IsValid(true));
    EXPECT_TRUE(Weak.IsStale(true));
    EXPECT_FALSE(Weak.IsStale(false));
    Obj->SetFlags(RF_Unreachable);
    // Unreachable is refused even when pending kill is allowed; only GetEvenIfUnreachable and the
    // index-and-serial test still see the object.
    EXPECT_EQ(Weak.Get(true), nullptr);
    EXPECT_EQ(Weak.GetEvenIfUnreachable(), Obj);
    EXPECT_FALSE(Weak.IsValid(true));
    EXPECT_TRUE(Weak.IsValid(true, true)); // thread-safe test: index and serial only
    EXPECT_TRUE(Weak.IsStale());
    EXPECT_FALSE(Weak.IsStale(false, true));
    Obj->ClearFlags(RF_Unreachable | RF_PendingKill);
}

TEST_F(WeakObjectPtrTest, EqualityComparesTargets) {
    UObject* A = Make(C->Thing, nullptr, u"EqA");
    UObject* B = Make(C->Thing, nullptr, u"EqB");
    FWeakObjectPtr ToA(A), AlsoA(A), ToB(B);
    EXPECT_TRUE(ToA == AlsoA);
    EXPECT_FALSE(ToA == ToB);
    EXPECT_TRUE(ToA.EqualsObject(A));
    EXPECT_FALSE(ToA.EqualsObject(B));
    // Both targets gone: both resolve to null, so they compare equal.
    Destroy(A);
    Destroy(B);
    EXPECT_TRUE(ToA == ToB);
    EXPECT_TRUE(ToA.EqualsObject(nullptr));
}

TEST_F(WeakObjectPtrTest, ResolvingDoesNotAllocateSerialNumbers) {
    UObject* Obj = Make(C->Thing, nullptr, u"Unreferenced");
    const int32 Index = Obj->GetUniqueID();
    FWeakObjectPtr Unrelated;
    EXPECT_EQ(Unrelated.Get(), nullptr);
    // Resolving an unrelated empty pointer must not give Obj's index a serial. Only constructing a
    // weak pointer to Obj moves it from 0 to nonzero.
    EXPECT_EQ(GetSerialNumberTable().GetSerialNumber(Index), 0);
    FWeakObjectPtr Weak(Obj);
    EXPECT_NE(GetSerialNumberTable().GetSerialNumber(Index), 0);
}

namespace {
// Answers every object reference it visits with Replacement and counts the visits.
class FWeakRefSwapArchive : public FArchive {
public:
    UObject* Replacement = nullptr;
    UObject* Seen = nullptr;
    int32 Visits = 0;
    // Records the incoming target before overwriting it, so a test can check both what the pointer
    // handed over and whether it took the replacement back.
    FArchive& SerializeObject(UObject*& Value) override {
        ++Visits;
        Seen = Value;
        Value = Replacement;
        return *this;
    }
};
} // namespace

TEST_F(WeakObjectPtrTest, ArchiveOperatorRepointsOnlyWhenLoadingOrReplacing) {
    UObject* Old = Make(C->Thing, nullptr, u"WeakArOld");
    UObject* New = Make(C->Thing, nullptr, u"WeakArNew");
    struct FCase {
        bool bLoading, bCollecting, bMayReplace;
        int32 Visits;
        bool bRepointed;
    };
    // Visits is how often SerializeReference should call SerializeObject, and bRepointed whether
    // Weak ends on New. For example, the third row collects without bModifiesReferences, so it
    // expects no visit and Weak still resolves to Old.
    const FCase Cases[] = {
        {false, false, false, 1, false}, // saving: the target is written, the pointer stays
        {true, false, false, 1, true},   // loading: the pointer takes what was read
        {false, true, false, 0, false},  // collecting references: weak pointers are passed over
        {false, true, true, 1, true},    // collecting with permission to replace
    };
    for (const FCase& Case : Cases) {
        FWeakObjectPtr Weak(Old);
        Old->SetFlags(RF_PendingKill); // the target is handed over even when pending kill
        FWeakRefSwapArchive Ar;
        Ar.bLoading = Case.bLoading;
        Ar.bSaving = !Case.bLoading;
        Ar.bCollectingReferences = Case.bCollecting;
        Ar.bModifiesReferences = Case.bMayReplace;
        Ar.Replacement = New;
        Weak.SerializeReference(Ar);
        // The flag is cleared before checking, so Resolve is judged on which object Weak names
        // rather than on the flag.
        Old->ClearFlags(RF_PendingKill);
        EXPECT_EQ(Ar.Visits, Case.Visits);
        if (Case.Visits) {
            EXPECT_EQ(Ar.Seen, Old);
        }
        EXPECT_EQ(Weak.Resolve(), Case.bRepointed ? New : Old);
    }
}

TEST_F(WeakObjectPtrTest, ResolveEvenIfUnreachableIgnoresFlagsButNotReuse) {
    UObject* Obj = Make(C->Thing, nullptr, u"WeakUnreach");
    FWeakObjectPtr Weak(Obj);
    Obj->SetFlags(RF_Unreachable | RF_PendingKill);
    EXPECT_EQ(Weak.ResolveEvenIfUnreachable(), Obj);
    EXPECT_EQ(Weak.Resolve(true), nullptr);
    EXPECT_FALSE(Weak.IsStillValid(true));
    EXPECT_TRUE(Weak.IsExpired());
    Obj->ClearFlags(RF_Unreachable | RF_PendingKill);
    Destroy(Obj);
    // Flags are ignored by ResolveEvenIfUnreachable, but destruction is not: once the serial no
    // longer matches it returns null too.
    EXPECT_EQ(Weak.ResolveEvenIfUnreachable(), nullptr);
}

namespace {
DECLARE_DELEGATE_RetVal_OneParam(int32, FObjectQuery, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FObjectEvent, int32);

class UListenerObject : public UObject {
public:
    UListenerObject(UClass* InClass, const TCHAR* Name)
        : UObject(EC_InternalConstructor, InClass, RF_NoFlags, nullptr, FName(Name)) {}
    int32 Offset(int32 Value) const { return Value + Base; }
    void Add(int32 Value, int32 Scale) { Total += Value * Scale; }
    int32 Base = 0;
    int32 Total = 0;
};
} // namespace

// Delegates bound to objects hold them weakly: a destroyed or pending-kill object is never called.
TEST_F(WeakObjectPtrTest, DelegatesBoundToAnObjectStopCallingItOnceItIsGone) {
    UListenerObject* Listener = new UListenerObject(C->Thing, u"DelegateListener");
    UListenerObject* Other = new UListenerObject(C->Thing, u"OtherListener");
    Listener->Base = 40;
    FObjectQuery Query;
    Query.BindUObject(Listener, &UListenerObject::Offset);
    const FObjectQuery Copy = FObjectQuery::CreateUObject(static_cast<const UListenerObject*>(Listener), &UListenerObject::Offset);
    FObjectEvent Event;
    Event.AddUObject(Listener, &UListenerObject::Add, 2);
    // The payloads 2 and 3 become Scale, so Broadcast(1) adds 2 to Listener's total and 3 to
    // Other's.
    Event.AddUObject(Other, &UListenerObject::Add, 3);
    EXPECT_TRUE(Query.IsBoundToObject(Listener));
    // Base 40 plus 2 gives 42; the const-bound copy gives 40 plus 3, which is 43.
    EXPECT_EQ(Query.Execute(2), 42);
    EXPECT_EQ(Copy.Execute(3), 43);
    Event.Broadcast(1);
    EXPECT_EQ(Listener->Total, 2);
    EXPECT_EQ(Other->Total, 3);

    Other->MarkPendingKill();
    Event.Broadcast(1);
    // Pending kill alone is enough to skip Other: its total stays 3 while Listener's goes from 2
    // to 4.
    EXPECT_EQ(Other->Total, 3);
    EXPECT_EQ(Listener->Total, 4);

    delete Listener;
    EXPECT_FALSE(Query.IsBound());
    EXPECT_FALSE(Copy.ExecuteIfBound(1));
    // Event reports unbound even though Other is still allocated, since its only other binding is
    // pending kill. The following Broadcast must not reach the deleted Listener.
    EXPECT_FALSE(Event.IsBound());
    Event.Broadcast(1);
    delete Other;
}

/*
 * Tests reference holders (plain C++ objects that report references through a single rooted global
 * referencer) along with text buffers and object message tokens. Judging by the counts the tests
 * check, holders register with the global referencer when constructed or copied and drop out when
 * destroyed. At collection the referencer's class function, CollectHolderReferences, asks each
 * registered holder for its references, so held objects survive and pending-kill ones are nulled
 * in the holder. Further tests cover recreating the referencer after it is destroyed, saving and
 * loading a text buffer through an archive, and how a message token picks its display text.
 */
#include "GarbageCollectionTestHelpers.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/GCObjectReferencer.h"
#include "UObject/ObjectMessageToken.h"
#include "UObject/TextBuffer.h"

using namespace ObjectTest;

namespace ReferenceHolderTests {

// Reports nothing, so only its registration with the referencer is observable.
class FCountingHolder : public FReferenceHolder {
public:
    void ReportReferences(FReferenceCollector&) override {}
};

class ReferenceHolderTest : public ObjectTestBase {
protected:
};

// Keeps one object through the global referencer.
class FSingleHolder : public FReferenceHolder {
public:
    // Held is passed by reference, so the collector can null it when its target is pending kill.
    void ReportReferences(FReferenceCollector& Collector) override { Collector.AddReferencedObject(Held); }
    UObject* Held = nullptr;
};

class ReferenceHolderCollectionTest : public GCTest::GarbageCollectionTestBase {};

// Holders made after the end of start-up, when every class's reference token stream is already
// sealed, are still asked for their references at each collection.
TEST_F(ReferenceHolderCollectionTest, AHolderMadeAfterStartUpKeepsItsObjectAndLosesAPendingKillOne) {
    RunIsolated([&] {
        // The referencer's class must use CollectHolderReferences as its class function, otherwise
        // holders would never be asked for references.
        EXPECT_EQ(UGCObjectReferencer::StaticClass()->ReferenceCollectorFn, &UGCObjectReferencer::CollectHolderReferences);
        EXPECT_TRUE(UGCObjectReferencer::StaticClass()->HasAllClassFlags(CLF_Intrinsic | CLF_Transient));
        // Builds the stream so it holds the class-function token that reaches the holders.
        UGCObjectReferencer::StaticClass()->BuildReferenceTokens();

        GCTest::UGCTestObject* Kept = MakeCollectable(C->Thing, nullptr, u"HeldOnly");
        GCTest::UGCTestObject* Doomed = MakeCollectable(C->Thing, nullptr, u"HeldButKilled");
        GCTest::UGCTestObject* Loose = MakeCollectable(C->Thing, nullptr, u"NotHeld");
        const FWeakObjectPtr WeakKept(Kept);
        const FWeakObjectPtr WeakDoomed(Doomed);
        const FWeakObjectPtr WeakLoose(Loose);
        FSingleHolder KeepHolder;
        KeepHolder.Held = Kept;
        FSingleHolder DoomedHolder;
        DoomedHolder.Held = Doomed;
        // Marked pending kill after being handed to the holder, so the collection must clear the
        // holder's pointer rather than keep the object.
        Doomed->MarkPendingKill();

        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(WeakKept.Get(), Kept);
        EXPECT_EQ(KeepHolder.Held, Kept);
        EXPECT_EQ(DoomedHolder.Held, nullptr);
        // GetEvenIfUnreachable returning null means the object was actually destroyed, not just
        // flagged.
        EXPECT_EQ(WeakDoomed.GetEvenIfUnreachable(), nullptr);
        EXPECT_EQ(WeakLoose.GetEvenIfUnreachable(), nullptr);

        // Once the holder lets go, the object goes with the next collection.
        KeepHolder.Held = nullptr;
        CollectGarbageBlocking(RF_NoFlags, true);
        EXPECT_EQ(WeakKept.GetEvenIfUnreachable(), nullptr);
    });
}

// First registers at construction, so the referencer starts with exactly one holder here.
TEST_F(ReferenceHolderTest, HoldersRegisterOnceWithOneGlobalReferencer) {
    FCountingHolder First;
    UGCObjectReferencer* Referencer = GetGlobalReferencer();
    ASSERT_NE(Referencer, nullptr);
    EXPECT_TRUE(Referencer->IsRooted());
    EXPECT_EQ(Referencer->GetClass(), UGCObjectReferencer::StaticClass());
    EXPECT_EQ(Referencer->GetClass()->GetFName(), FName(u"GCObjectReferencer"));
    EXPECT_EQ(UTextBuffer::StaticClass()->GetFName(), FName(u"TextBuffer"));
    EXPECT_EQ(Referencer->GetOuter(), static_cast<UObject*>(GetTransientPackageObject()));
    EXPECT_EQ(Referencer->GetClass()->ReferenceCollectorFn, &UGCObjectReferencer::CollectHolderReferences);
    {
        FCountingHolder Second;
        EXPECT_EQ(GetGlobalReferencer(), Referencer);
        // Second already registered itself when constructed; AddObject adds no duplicate, so the
        // count is 2 rather than 3.
        Referencer->AddObject(&Second);
        EXPECT_EQ(Referencer->ReferencedHolders.Num(), 2);
        EXPECT_EQ(Referencer->ReferencedHolders.Last(), &Second);
        // Copy construction registers the copy too, giving 3; all three scoped entries leave again
        // at destruction.
        FCountingHolder Copy(Second);
        EXPECT_EQ(Referencer->ReferencedHolders.Num(), 3);
    }
    ASSERT_EQ(Referencer->ReferencedHolders.Num(), 1);
    EXPECT_EQ(Referencer->ReferencedHolders[0], &First);
}

TEST_F(ReferenceHolderTest, ADestroyedReferencerIsMadeAgainByTheNextHolder) {
    InitGlobalReferencer();
    UGCObjectReferencer* Old = GetGlobalReferencer();
    ASSERT_NE(Old, nullptr);
    // Destroying the referencer also clears the global pointer.
    Old->ConditionalBeginDestroy();
    Old->ConditionalFinishDestroy();
    EXPECT_EQ(GetGlobalReferencer(), nullptr);
    {
        // Constructing any holder makes a fresh referencer and registers with it.
        FCountingHolder Next;
        ASSERT_NE(GetGlobalReferencer(), nullptr);
        EXPECT_NE(GetGlobalReferencer(), Old);
        EXPECT_TRUE(GetGlobalReferencer()->ReferencedHolders.Contains(&Next));
    }
    // Old is still in the root set, so it is unrooted before being deleted by hand.
    Old->RemoveFromRoot();
    delete Old;
}

TEST_F(ReferenceHolderTest, ATextBufferCollectsTextAndStoresItAfterTheObject) {
    UTextBuffer* Buffer = static_cast<UTextBuffer*>(Make(UTextBuffer::StaticClass(), GetTransientPackageObject(), u"Buffer"));
    FOutputDevice& Device = *Buffer;
    Device.Log(u"ab");
    // Verbosity does not change what is stored, and the empty log below appends nothing, so the
    // text stays "abc".
    Device.LogWithVerbosity(EVerbosityLevel::Error, u"c");
    Device.Log(u"");
    EXPECT_TRUE(Buffer->GetText().Equals(u"abc", ESearchCase::CaseSensitive));

    // Non-default positions, so the round trip below shows that both are serialized along with the
    // text.
    Buffer->ReadPos = 2;
    Buffer->TopPos = 3;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Buffer->SerializeToArchive(Writer);
    UTextBuffer* Loaded = static_cast<UTextBuffer*>(Make(UTextBuffer::StaticClass(), GetTransientPackageObject(), u"Loaded"));
    FMemoryReader Reader(Bytes, true);
    Loaded->SerializeToArchive(Reader);
    EXPECT_EQ(Loaded->ReadPos, 2);
    EXPECT_EQ(Loaded->TopPos, 3);
    EXPECT_TRUE(Loaded->GetText().Equals(u"abc", ESearchCase::CaseSensitive));
}

TEST_F(ReferenceHolderTest, AnObjectTokenShowsItsLabelTheProvidersTextOrTheName) {
    UObject* Crate = Make(C->Thing, nullptr, u"TokenCrate");
    // A null object shows "<None>".
    EXPECT_TRUE(FObjectMessageToken::Create(nullptr)->ToText().ToString().Equals(u"<None>", ESearchCase::CaseSensitive));
    EXPECT_TRUE(FObjectMessageToken::Create(Crate)->ToText().ToString().Equals(u"TokenCrate", ESearchCase::CaseSensitive));
    const TSharedRef<FObjectMessageToken> Labelled = FObjectMessageToken::Create(Crate, FText::FromString(FString(u"The crate")));
    EXPECT_TRUE(Labelled->ToText().ToString().Equals(u"The crate", ESearchCase::CaseSensitive));
    EXPECT_EQ(Labelled->GetKind(), EMessageTokenKind::Object);
    EXPECT_EQ(Labelled->GetObject().Get(), Crate);
    EXPECT_FALSE(Labelled->GetActivatedDelegate().IsBound());

    // A bound display-name provider overrides the object name when no label is given.
    FObjectMessageToken::DisplayNameProvider() = FObjectMessageToken::FDisplayNameProvider::CreateLambda(
        [](const UObject* Object, bool) { return FText::FromString(FString(Object ? u"Provided" : u"Nothing")); });
    EXPECT_TRUE(FObjectMessageToken::Create(Crate)->ToText().ToString().Equals(u"Provided", ESearchCase::CaseSensitive));
    // Reset to an unbound provider so later tests see the default naming again.
    FObjectMessageToken::DisplayNameProvider() = FObjectMessageToken::FDisplayNameProvider();
}

} // namespace ReferenceHolderTests

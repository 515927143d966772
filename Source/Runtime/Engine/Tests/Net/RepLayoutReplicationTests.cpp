// ReplicateProperties and ReceiveProperties between two objects: the wire format with and
// without checksums, notifies, roles, history, shared compares, conditions and unresolved
// references.
#include "RepLayoutFixture.h"

namespace {

// Gives most replicated members a value other than their default. bAlive, Nested.Scale and Slots 0
// and 2 keep their defaults, so the test also checks that untouched values arrive unchanged.
void ChangeEverything(URepTestObject* Object, UObject* Target) {
    Object->Health = 75;
    Object->Speed = 2.5f;
    Object->bHidden = 1;
    Object->Location = FVector(1.0f, 2.0f, 3.0f);
    Object->Scores = {4, 5};
    Object->Items = {{1, 0.5f}, {2, 1.5f}};
    Object->Nested.Values = {9};
    Object->Nested.bEnabled = true;
    Object->Target = Target;
    Object->Title = FString(u"Door");
    Object->Tag = FName(u"Open");
    // These are sent from the sender's view, so the receiver must end with Role 1 and RemoteRole
    // 3.
    Object->Role = 3;
    Object->RemoteRole = 1;
    Object->Slots[1] = 8;
    Object->Secret = 42;
}

} // namespace

// The test parameter is the value given to net.DoPropertyChecksum.
class RepReplicationTest : public RepLayoutTest, public ::testing::WithParamInterface<int32> {};

TEST_P(RepReplicationTest, EveryKindRoundTripsAndTheReceiverSwapsRolesAndNotifies) {
    SetConsoleInt(u"net.DoPropertyChecksum", GetParam());
    UObject* Target = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
    // Registering Target under the same id on both maps lets the reference resolve on arrival, so
    // no unmapped reference is reported.
    SendMap->Register(Target, 7);
    RecvMap->Register(Target, 7);
    // A receiver health of 10 before the update is the old value OnRep_Health must be given.
    Receiver->Health = 10;
    ChangeEverything(Sender, Target);

    FPackageMapBitWriter Writer(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, Writer));
    EXPECT_EQ(Channel.LastHeaderProperty, Layout->Parents[Layout->FirstHeaderParent].Property);
    // Starting the flag at true proves that Receive writes false, rather than leaving it
    // untouched.
    bool bHasUnmapped = true;
    ASSERT_TRUE(Receive(Writer, nullptr, &bHasUnmapped));
    EXPECT_FALSE(bHasUnmapped);

    EXPECT_EQ(Receiver->Health, 75);
    EXPECT_EQ(Receiver->Speed, 2.5f);
    EXPECT_EQ(Receiver->bHidden, 1);
    EXPECT_EQ(Receiver->bAlive, 0);
    EXPECT_EQ(Receiver->Location, FVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Receiver->Scores, Sender->Scores);
    ASSERT_EQ(Receiver->Items.Num(), 2);
    EXPECT_EQ(Receiver->Items[1].Count, 2);
    EXPECT_EQ(Receiver->Items[1].Weight, 1.5f);
    EXPECT_EQ(Receiver->Nested.Values, Sender->Nested.Values);
    EXPECT_TRUE(Receiver->Nested.bEnabled);
    EXPECT_EQ(Receiver->Target, Target);
    EXPECT_EQ(Receiver->Title, FString(u"Door"));
    EXPECT_EQ(Receiver->Tag, FName(u"Open"));
    EXPECT_EQ(Receiver->Slots[1], 8);
    EXPECT_EQ(Receiver->Secret, 42);
    // Roles are sent from the sender's point of view.
    EXPECT_EQ(Receiver->Role, 1);
    EXPECT_EQ(Receiver->RemoteRole, 3);

    // The notify gets the value before the update; the array notify takes no parameter.
    Layout->CallRepNotifies(RecvState, Receiver);
    EXPECT_EQ(Receiver->HealthNotifies, 1);
    EXPECT_EQ(Receiver->LastOldHealth, 10);
    EXPECT_EQ(Receiver->ScoreNotifies, 1);
    EXPECT_EQ(RecvState.RepNotifies.Num(), 0);

    // The sent values are the shadow now: the next pass has nothing to send.
    Channel.Frame = 2;
    FPackageMapBitWriter Again(SendMap, 0, true);
    EXPECT_FALSE(Send(SendState, Again));
    EXPECT_EQ(Again.GetNumBits(), 0);
}

// Runs the round trip with checksums off (0) and on (1).
INSTANTIATE_TEST_SUITE_P(Checksums, RepReplicationTest, ::testing::Values(0, 1));

// The largest case adds up to 1 + 8 + 32 (marker) + 32 (value) + 32 + 32 (checksums) + 8 (handle
// 0) + 32 (its marker) = 177 bits. Each block must also be accepted on receipt.
TEST_F(RepLayoutTest, BlockCostsOneBitPlusHandlesAndValuesAndChecksumsAddMarkers) {
    struct FCase {
        int32 Checksum;
        bool bHealth;
        int64 Bits;
    };
    // Checksum bit, handle byte, 32-bit value, handle 0 byte; checksums add a marker after each
    // handle and a marker checksum and a value checksum after the value.
    const FCase Cases[] = {{0, false, 1 + 8}, {1, false, 1 + 8 + 32}, {0, true, 1 + 8 + 32 + 8},
                           {1, true, 1 + 8 + 32 + 32 + 32 + 32 + 8 + 32}};
    for (const FCase& Case : Cases) {
        SetConsoleInt(u"net.DoPropertyChecksum", Case.Checksum);
        TArray<uint16> Changed;
        // The changed list is closed with handle 0, so the case without Health sends only the
        // terminator.
        if (Case.bHealth) Changed.Add(HandleOf(u"Health"));
        Changed.Add(0);
        FPackageMapBitWriter Writer(SendMap, 0, true);
        Layout->SendChangedProperties(SendState, Bytes(Sender), Writer, Changed);
        EXPECT_EQ(Writer.GetNumBits(), Case.Bits) << int32(&Case - Cases);
        EXPECT_TRUE(Receive(Writer));
    }
}

TEST_F(RepLayoutTest, BlocksWithUnknownHandlesOrMissingBitsAreRejected) {
    // A clear first bit says no checksums, followed by handle 200, which is past any handle the
    // class has.
    FPackageMapBitWriter Unknown(SendMap, 0, true);
    Unknown.WriteBit(false);
    uint32 Handle = 200;
    Unknown.SerializeIntPacked(Handle);
    EXPECT_FALSE(Receive(Unknown));

    // A nested handle past the element's commands.
    FPackageMapBitWriter Nested(SendMap, 0, true);
    Nested.WriteBit(false);
    Handle = HandleOf(u"Scores");
    Nested.SerializeIntPacked(Handle);
    // The one-element count makes 1 the only valid nested handle, since a one-command element e
    // uses e × 1 + 1. Handle 5 lies beyond it.
    uint16 Count = 1;
    Nested << Count;
    Handle = 5;
    Nested.SerializeIntPacked(Handle);
    EXPECT_FALSE(Receive(Nested));

    // A block cut off in the middle of a value.
    Sender->Health = 5;
    FPackageMapBitWriter Whole(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, Whole));
    FBitWriter Cut(0, true);
    // A Health-only block is 1 + 8 + 32 + 8 bits. Cutting it to 20 bits leaves just 11 of the 32
    // value bits.
    Cut.SerializeBits(const_cast<uint8*>(Whole.GetData()), 20);
    EXPECT_FALSE(Receive(Cut));
}

TEST_F(RepLayoutTest, LostPacketsAreMergedIntoTheNextSendAndAcknowledgedOnesRetire) {
    Sender->Health = 1;
    Sender->Title = FString(u"x");
    FPackageMapBitWriter First(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, First));
    // Tying the first send to packet 10 lets the NAK of packet 10 find that history entry and
    // count it.
    FRepLayout::StampSentPackets(SendState, 10, 10, true);
    FRepLayout::MarkNakForResend(SendState, 10);
    EXPECT_EQ(SendState.NumNaks, 1);

    Channel.Frame = 2;
    Sender->Speed = 3.0f;
    FPackageMapBitWriter Second(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, Second));
    // History is a ring indexed modulo MaxHistory, and HistoryEnd - 1 is the newest entry.
    const FRepHistoryEntry& Entry = SendState.History[(SendState.HistoryEnd - 1) % FRepShadowState::MaxHistory];
    // Health and Title come from the lost send and Speed from the new one, merged in sorted handle
    // order.
    TArray<uint16> Expected = {HandleOf(u"Health"), HandleOf(u"Speed"), HandleOf(u"Title"), 0};
    EXPECT_EQ(Entry.Changed, Expected);
    EXPECT_EQ(SendState.NumNaks, 0);
    // The NAK'd entry was merged into the new one and retired, leaving a single outstanding entry
    // and no NAKs.
    EXPECT_EQ(SendState.HistoryEnd - SendState.HistoryStart, 1);
    // The resent block carries the lost values too.
    ASSERT_TRUE(Receive(Second));
    EXPECT_EQ(Receiver->Title, FString(u"x"));

    // While packet 11 is outstanding the state is not ready for dormancy.
    FRepLayout::StampSentPackets(SendState, 11, 11, true);
    EXPECT_FALSE(FRepLayout::IsReadyForDormancy(&SendState));
    Channel.Frame = 3;
    // With 11 reported as acked, this send finds nothing new and returns false. Readiness is then
    // checked only after MarkOpenAcked.
    Channel.AckPacketId = 11;
    FPackageMapBitWriter Quiet(SendMap, 0, true);
    EXPECT_FALSE(Send(SendState, Quiet));
    FRepLayout::MarkOpenAcked(SendState);
    EXPECT_TRUE(FRepLayout::IsReadyForDormancy(&SendState));
}

TEST_F(RepLayoutTest, AFullHistoryRingIsMergedAndRetiredByTheNextSend) {
    // AckPacketId stays -1, so none of the 31 stamped sends is acknowledged and every entry stays
    // in the ring.
    for (int32 Pass = 1; Pass <= 31; ++Pass) {
        Channel.Frame = Pass;
        Sender->Health = Pass;
        FPackageMapBitWriter Writer(SendMap, 0, true);
        ASSERT_TRUE(Send(SendState, Writer));
        FRepLayout::StampSentPackets(SendState, Pass, Pass, true);
    }
    EXPECT_EQ(SendState.HistoryEnd - SendState.HistoryStart, 31);
    Channel.Frame = 32;
    Sender->Speed = 1.0f;
    FPackageMapBitWriter Writer(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, Writer));
    // The send opened the 32nd entry, merged the 31 older ones into it and retired them.
    EXPECT_EQ(SendState.HistoryEnd - SendState.HistoryStart, 1);
    const FRepHistoryEntry& Entry = SendState.History[(SendState.HistoryEnd - 1) % FRepShadowState::MaxHistory];
    // Health is in the list only because of the merged older entries, since it did not change on
    // pass 32. Speed is the new change.
    TArray<uint16> Expected = {HandleOf(u"Health"), HandleOf(u"Speed"), 0};
    EXPECT_EQ(Entry.Changed, Expected);
}

TEST_F(RepLayoutTest, ConnectionsShareOneCompareButConditionalChangesGoOnlyWhereActive) {
    FRepShadowState Owner, Other;
    InitSendState(Owner);
    InitSendState(Other);
    struct FCase {
        int32 AllowSkipping;
        const FRepShadowState* ExpectedComparer;
    };
    // With skipping allowed, the compare done for Owner in a frame is expected to serve Other too,
    // so Owner is the last comparer. With skipping off, Other compares for itself and, sending
    // second, is last.
    const FCase Cases[] = {{1, &Owner}, {0, &Other}};
    int32 Frame = 0;
    for (const FCase& Case : Cases) {
        SetConsoleInt(u"net.AllowPropertySkipping", Case.AllowSkipping);
        Channel.Frame = ++Frame;
        Sender->Health = Frame;
        // This first pair of sends brings both shadows up to date, so the sends that follow carry
        // only the new Health and Secret. Their results are not checked.
        FPackageMapBitWriter W1(SendMap, 0, true), W2(SendMap, 0, true);
        Send(Owner, W1, REPFLAG_OwnerConnection);
        Send(Other, W2, 0);

        Channel.Frame = ++Frame;
        Sender->Health = Frame;
        Sender->Secret = Frame;
        FPackageMapBitWriter ToOwner(SendMap, 0, true), ToOther(SendMap, 0, true);
        ASSERT_TRUE(Send(Owner, ToOwner, REPFLAG_OwnerConnection));
        ASSERT_TRUE(Send(Other, ToOther, 0));
        EXPECT_EQ(Tracker->LastComparer, Case.ExpectedComparer);

        URepTestObject* AtOwner = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        URepTestObject* AtOther = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        ASSERT_TRUE(Receive(ToOwner, AtOwner));
        ASSERT_TRUE(Receive(ToOther, AtOther));
        EXPECT_EQ(AtOwner->Health, Frame);
        EXPECT_EQ(AtOther->Health, Frame);
        EXPECT_EQ(AtOwner->Secret, Frame);
        // Secret is owner-only, so the connection sent with flags 0 never receives it and AtOther
        // keeps 0.
        EXPECT_EQ(AtOther->Secret, 0);
    }
}

TEST_F(RepLayoutTest, TheRemoteRoleFollowsItsActiveFlagAndFlagChangesRebuildConditions) {
    Sender->RemoteRole = 2;
    // While RemoteRole is inactive, its change to 2 is not sent, and the send reports nothing.
    Tracker->SetActive(ParentOf(u"RemoteRole"), false);
    FPackageMapBitWriter Off(SendMap, 0, true);
    EXPECT_FALSE(Send(SendState, Off));

    Tracker->SetActive(ParentOf(u"RemoteRole"), true);
    // The count goes up on each SetActive call, giving 2 after off then on.
    EXPECT_EQ(Tracker->ActiveChangeCount, 2);
    Channel.Frame = 2;
    FPackageMapBitWriter On(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, On));
    ASSERT_TRUE(Receive(On));
    // Once active again, the value arrives and is swapped into the receiver's Role.
    EXPECT_EQ(Receiver->Role, 2);
}

TEST_F(RepLayoutTest, UnresolvedReferencesAreKeptAndReadAgainWhenTheirObjectArrives) {
    // Late is registered only on the sending map, so id 9 is written but the receiver cannot
    // resolve it.
    UObject* Late = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
    SendMap->Register(Late, 9);
    Sender->Target = Late;
    FPackageMapBitWriter Writer(SendMap, 0, true);
    ASSERT_TRUE(Send(SendState, Writer));
    bool bHasUnmapped = false;
    ASSERT_TRUE(Receive(Writer, nullptr, &bHasUnmapped));
    EXPECT_TRUE(bHasUnmapped);
    EXPECT_EQ(Receiver->Target, nullptr);
    ASSERT_EQ(RecvState.UnmappedRefs.Num(), 1);

    bool bCalledBefore = false, bHasMore = false;
    // The id is still unknown here, so BeforeNetReceive is not called and the reference stays
    // pending.
    Layout->ResolveUnmapped(RecvState, RecvMap, *RecvMap, Receiver, bCalledBefore, bHasMore);
    EXPECT_FALSE(bCalledBefore);
    EXPECT_TRUE(bHasMore);

    // After registering the id, the retry resolves Target, calls BeforeNetReceive once and clears
    // the pending list.
    RecvMap->Register(Late, 9);
    Layout->ResolveUnmapped(RecvState, RecvMap, *RecvMap, Receiver, bCalledBefore, bHasMore);
    EXPECT_TRUE(bCalledBefore);
    EXPECT_FALSE(bHasMore);
    EXPECT_EQ(Receiver->Target, Late);
    EXPECT_EQ(Receiver->BeforeReceiveCount, 1);
    EXPECT_EQ(RecvState.UnmappedRefs.Num(), 0);
}

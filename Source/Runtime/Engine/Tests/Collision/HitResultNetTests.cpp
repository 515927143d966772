// The network form of hit results: packed positions and normals, and the fields left out when a
// reader can restore them.
#include "Collision/HitResult.h"

#include "Serialization/Archive.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

// Records each bounded integer a writer sends, with its bound.
class FBoundedIntRecorder : public FArchive {
public:
    // bSaving marks the archive as writing, so NetSerialize passes each value to SerializeInt
    // rather than reading into it.
    FBoundedIntRecorder() { bSaving = true; }
    // The recorder keeps the value and its bound but writes no bits, so it can check what is sent
    // but cannot be read back.
    void SerializeInt(uint32& Value, uint32 Max) override { Ints.emplace_back(Value, Max); }
    std::vector<std::pair<uint32, uint32>> Ints;
};

using FInts = std::vector<std::pair<uint32, uint32>>;

// Writes Sent into a growable bit writer and reports the write's success flag and bit count. It
// then reads a fresh hit from those bits; that read must succeed even when the write reported a
// clamp.
FHitResult RoundTrip(FHitResult& Sent, bool& bOutSuccess, int64& OutBits) {
    FBitWriter Writer(0, true);
    Sent.NetSerialize(Writer, nullptr, bOutSuccess);
    OutBits = Writer.GetNumBits();
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FHitResult Received;
    bool bRead = false;
    EXPECT_TRUE(Received.NetSerialize(Reader, nullptr, bRead));
    EXPECT_TRUE(bRead);
    EXPECT_FALSE(Reader.IsError());
    return Received;
}

} // namespace

// The first integer, bounded by 20, picks a size. Each component's bound is then 1 << (size + 2),
// and each rounded component is biased by half that bound. For (1, 2, 3), size 1 gives bound 8 and
// bias 4, so the values sent are 5, 6 and 7.
TEST(HitResultNet, PackedPositionsUseTheBitsTheirSizeNeeds) {
    struct FCase {
        FVector Value;
        FInts Expected;
        bool bFits;
    };
    const float Infinity = std::numeric_limits<float>::infinity();
    const FCase Cases[] = {
        {FVector(1, 2, 3), {{1, 20}, {5, 8}, {6, 8}, {7, 8}}, true},
        {FVector(0, 0, 0), {{0, 20}, {2, 4}, {2, 4}, {2, 4}}, true},
        {FVector(2.5f, -2.5f, 0), {{1, 20}, {7, 8}, {2, 8}, {4, 8}}, true},  // rounds halves up: (3, -2, 0)
        {FVector(1048576, 0, 0), {{19, 20}, {(1u << 21) - 1, 1u << 21}, {1u << 20, 1u << 21}, {1u << 20, 1u << 21}}, false},
        {FVector(Infinity, 5, 5), {{0, 20}, {2, 4}, {2, 4}, {2, 4}}, false},
    };
    // For the large case, 1048576 plus the bias 2^20 is 2^21, one past the top value 2^21 - 1, so
    // it is clamped and bFits is false. An infinite component sends zeros at the smallest size and
    // also reports false.
    for (const FCase& Case : Cases) {
        FBoundedIntRecorder Recorder;
        FVector_NetQuantize Value(Case.Value);
        bool bFits = true;
        EXPECT_TRUE(Value.NetSerialize(Recorder, nullptr, bFits));
        EXPECT_EQ(bFits, Case.bFits) << Case.Value.X;
        EXPECT_EQ(Recorder.Ints, Case.Expected) << Case.Value.X;
    }
}

TEST(HitResultNet, PackedNormalsKeepUnitDirections) {
    FBoundedIntRecorder Recorder;
    // Each component is mapped from [-1, 1] onto [0, 65535]: 0 becomes 32768 and 1 becomes 65535.
    FVector_NetQuantizeNormal Up(FVector(0, 0, 1));
    bool bFits = false;
    Up.NetSerialize(Recorder, nullptr, bFits);
    EXPECT_TRUE(bFits);
    EXPECT_EQ(Recorder.Ints, (FInts{{32768, 65536}, {32768, 65536}, {65535, 65536}}));

    // Components outside [-1, 1] are clamped one by one rather than the vector being normalised.
    // So 2 goes to 65535, -2 goes to 0, and bFits turns false.
    FVector_NetQuantizeNormal TooLong(FVector(2, -2, 0));
    FBoundedIntRecorder Clamped;
    TooLong.NetSerialize(Clamped, nullptr, bFits);
    EXPECT_FALSE(bFits);
    EXPECT_EQ(Clamped.Ints, (FInts{{65535, 65536}, {0, 65536}, {32768, 65536}}));

    // A real write followed by a read shows that -1 comes back exactly.
    FBitWriter Writer(0, true);
    FVector_NetQuantizeNormal Down(FVector(0, 0, -1));
    Down.NetSerialize(Writer, nullptr, bFits);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FVector_NetQuantizeNormal Read;
    Read.NetSerialize(Reader, nullptr, bFits);
    EXPECT_EQ(FVector(Read), FVector(0, 0, -1.0f));
}

TEST(HitResultNet, FieldsTheReaderCanRestoreAreLeftOut) {
    // In Plain, the location equals the impact point and the normal equals the impact normal. Item
    // and face index are -1 and penetration is 0. These are the values the reader restores without
    // them being sent, which is why Plain costs fewer bits than Full below.
    FHitResult Plain;
    Plain.bBlockingHit = true;
    Plain.Time = 0.25f;
    Plain.Location = Plain.ImpactPoint = FVector(10, 20, 30);
    Plain.Normal = Plain.ImpactNormal = FVector(0, 0, 1);
    Plain.TraceStart = FVector(0, 0, 0);
    Plain.TraceEnd = FVector(40, 80, 120);
    Plain.Item = -1;
    Plain.FaceIndex = -1;
    bool bOk = false;
    int64 PlainBits = 0;
    FHitResult Received = RoundTrip(Plain, bOk, PlainBits);
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(Received.bBlockingHit);
    EXPECT_FALSE(Received.bStartPenetrating);
    EXPECT_EQ(Received.Time, 0.25f);
    EXPECT_EQ(FVector(Received.ImpactPoint), FVector(10, 20, 30));
    EXPECT_EQ(FVector(Received.ImpactNormal), FVector(0, 0, 1));
    EXPECT_EQ(FVector(Received.TraceEnd), FVector(40, 80, 120));
    EXPECT_EQ(Received.Item, -1);
    EXPECT_EQ(Received.FaceIndex, -1);
    EXPECT_EQ(Received.PenetrationDepth, 0.0f);

    // Each field that differs is sent, and costs bits.
    FHitResult Full = Plain;
    Full.bStartPenetrating = true;
    Full.ImpactPoint = FVector(11, 20, 30);
    Full.ImpactNormal = FVector(1, 0, 0);
    Full.PenetrationDepth = 0.5f;
    Full.Item = 3;
    Full.FaceIndex = 7;
    int64 FullBits = 0;
    Received = RoundTrip(Full, bOk, FullBits);
    EXPECT_GT(FullBits, PlainBits);
    EXPECT_TRUE(Received.bStartPenetrating);
    EXPECT_EQ(FVector(Received.ImpactPoint), FVector(11, 20, 30));
    EXPECT_EQ(FVector(Received.ImpactNormal), FVector(1, 0, 0));
    EXPECT_EQ(Received.PenetrationDepth, 0.5f);
    EXPECT_EQ(Received.Item, 3);
    EXPECT_EQ(Received.FaceIndex, 7);

    // Out of range positions arrive clamped; the hit is still sent whole.
    FHitResult Far = Plain;
    // 2000000 is beyond the packed range. With bias 2^20 and top value 2^21 - 1, the received X is
    // 2^20 - 1 = 1048575.
    Far.TraceEnd = FVector(2000000, 0, 0);
    Received = RoundTrip(Far, bOk, FullBits);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(Received.TraceEnd.X, 1048575.0f);
    EXPECT_EQ(Received.Time, 0.25f);
}

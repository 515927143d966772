/*
 * Checks the wire forms that the math types' NetSerialize methods write and read, on byte archives
 * and on bit streams. Save and Load wrap a memory writer or reader around a byte array, can force
 * byte swapping, and expect NetSerialize to return true. FloatBytes builds the host-order bytes of
 * a float list, and ToVector turns an engine array into a std::vector so EXPECT_EQ can compare and
 * print both. The tests pin down four forms: vectors as raw floats, planes as rounded shorts,
 * quaternions as three floats with a non-negative W, and rotators as 16-bit angles each behind a
 * presence bit.
 */
#include "Containers/Array.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "MathTestHelpers.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using MathTest::Near;

namespace NetSerializeMathTests {

template <typename T>
TArray<uint8> Save(T Value, bool bByteSwap = false) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer.bForceByteSwapping = bByteSwap;
    bool bSuccess = false;
    EXPECT_TRUE(Value.NetSerialize(Writer, nullptr, bSuccess));
    return Bytes;
}

template <typename T>
T Load(const TArray<uint8>& Bytes, bool bByteSwap = false) {
    FMemoryReader Reader(Bytes);
    Reader.bForceByteSwapping = bByteSwap;
    T Value;
    bool bSuccess = false;
    EXPECT_TRUE(Value.NetSerialize(Reader, nullptr, bSuccess));
    EXPECT_FALSE(Reader.IsError());
    return Value;
}

// Copies each float's four bytes in host order, the order an unswapped memory writer produces. For
// example, {1.5f, -2} gives eight bytes.
std::vector<uint8> FloatBytes(std::initializer_list<float> Values) {
    std::vector<uint8> Out;
    for (float F : Values) {
        uint8 B[4];
        std::memcpy(B, &F, 4);
        Out.insert(Out.end(), B, B + 4);
    }
    return Out;
}

std::vector<uint8> ToVector(const TArray<uint8>& Bytes) { return std::vector<uint8>(Bytes.begin(), Bytes.end()); }

} // namespace NetSerializeMathTests

TEST(NetSerializeMathTest, VectorsArePlainFloats) {
    using namespace NetSerializeMathTests;
    EXPECT_EQ(ToVector(Save(FVector(1.5f, -2, 3))), FloatBytes({1.5f, -2, 3}));
    EXPECT_EQ(ToVector(Save(FVector2D(0.25f, 7))), FloatBytes({0.25f, 7}));
    // 1e-30f shows that tiny components survive exactly, with no quantising.
    EXPECT_EQ(Load<FVector>(Save(FVector(1.5f, -2, 1e-30f))), FVector(1.5f, -2, 1e-30f));
    EXPECT_EQ(Load<FVector2D>(Save(FVector2D(0.25f, 7))), FVector2D(0.25f, 7));
    // Byte swapping reverses each float on its own.
    const std::vector<uint8> Swapped = ToVector(Save(FVector2D(1, 2), true));
    EXPECT_EQ(Swapped, (std::vector<uint8>{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}));
    // The vector forms leave the success flag as it was.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    bool bSuccess = false;
    FVector V(1, 2, 3);
    V.NetSerialize(Writer, nullptr, bSuccess);
    EXPECT_FALSE(bSuccess);
}

TEST(NetSerializeMathTest, PlaneIsSentAsRoundedShorts) {
    using namespace NetSerializeMathTests;
    const TArray<uint8> Bytes = Save(FPlane(-1.5f, 2.5f, 0.4f, -0.6f));
    // Halves round upward: -1.5 to -1 and 2.5 to 3.
    EXPECT_EQ(ToVector(Bytes), (std::vector<uint8>{0xFF, 0xFF, 3, 0, 0, 0, 0xFF, 0xFF}));
    // Components come back as whole numbers following floor(x + 0.5): besides the halves, 0.4
    // lands on 0 and -0.6 on -1.
    EXPECT_EQ(Load<FPlane>(Bytes), FPlane(-1, 3, 0, -1));
    // The ends of the signed 16-bit range survive unchanged, so whole values in range are exact.
    EXPECT_EQ(Load<FPlane>(Save(FPlane(-32768, 32767, 7, 0))), FPlane(-32768, 32767, 7, 0));
}

TEST(NetSerializeMathTest, QuaternionIsSentNormalisedWithNonNegativeW) {
    using namespace NetSerializeMathTests;
    // W is negative here, so the writer flips the whole quaternion. Because q and -q are the same
    // rotation, the received value can still be compared with the altered original.
    FQuat Negative(0.1f, 0.2f, 0.3f, -0.9f);
    TArray<uint8> Bytes;
    {
        FMemoryWriter Writer(Bytes);
        bool bSuccess = false;
        Negative.NetSerialize(Writer, nullptr, bSuccess);
        EXPECT_TRUE(bSuccess);
    }
    // Only X, Y and Z go out, three floats of four bytes each, and the receiver rebuilds W from
    // them.
    EXPECT_EQ(Bytes.Num(), 12);
    // The caller's value was normalised and negated.
    EXPECT_GT(Negative.W, 0.0f);
    EXPECT_NEAR(Negative.SizeSquared(), 1.0f, 1e-5f);
    const FQuat Received = Load<FQuat>(Bytes);
    EXPECT_TRUE(Near(Received, Negative, 1e-5f));
    EXPECT_GE(Received.W, 0.0f);
    // The zero quaternion goes out as the identity.
    EXPECT_EQ(ToVector(Save(FQuat(0, 0, 0, 0))), FloatBytes({0, 0, 0}));
    EXPECT_EQ(Load<FQuat>(Save(FQuat(0, 0, 0, 0))), FQuat::Identity);
}

TEST(NetSerializeMathTest, ReceivedQuaternionBeyondUnitLengthIsRenormalised) {
    using namespace NetSerializeMathTests;
    TArray<uint8> Bytes;
    // 0.6² + 0.8² + 0.01² = 1.0001, which is over one, so no real W fits. W becomes zero and X, Y
    // and Z are scaled back to unit length, leaving Z near 0.01.
    for (uint8 B : FloatBytes({0.6f, 0.8f, 0.01f})) Bytes.Add(B);
    const FQuat Q = Load<FQuat>(Bytes);
    EXPECT_EQ(Q.W, 0.0f);
    EXPECT_NEAR(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z, 1.0f, 1e-5f);
    EXPECT_NEAR(Q.Z, 0.01f, 1e-4f);
}

TEST(NetSerializeMathTest, RotatorCompressesEachAngleBehindAPresenceBit) {
    using namespace NetSerializeMathTests;
    // On a byte archive each presence bit takes a byte; the bit streams pack them.
    EXPECT_EQ(ToVector(Save(FRotator(0, 0, 0))), (std::vector<uint8>{0, 0, 0}));
    // -90 is 49152 (0xC000), 180 is 32768, 360 wraps to 0 and is not sent.
    EXPECT_EQ(ToVector(Save(FRotator(-90, 180, 360))), (std::vector<uint8>{1, 0x00, 0xC0, 1, 0x00, 0x80, 0}));
    // Pitch -90 returns as 270 because angles travel as unsigned 16-bit fractions of a turn and
    // come back in [0, 360).
    EXPECT_EQ(Load<FRotator>(Save(FRotator(-90, 180, 360))), FRotator(270, 180, 0));
    // The smallest step is 360 / 65536 degrees; 0.0027 rounds to 0 and is not sent.
    EXPECT_EQ(Load<FRotator>(Save(FRotator(360.0f / 65536.0f, 0.0027f, -0.0027f))), FRotator(360.0f / 65536.0f, 0, 0));
    // The fixed seed gives the same 200 rotators on every run. The 0.003 degree tolerance is just
    // above half of the 360 / 65536 ≈ 0.0055 step, which is the worst rounding error. Differences
    // are wrapped first, so 359.999 against 0 still counts as near.
    MathTest::FTestRandom Random(71);
    for (int I = 0; I < 200; ++I) {
        const FRotator R = Random.Rotator();
        const FRotator Back = Load<FRotator>(Save(R));
        for (float A : {Back.Pitch, Back.Yaw, Back.Roll}) ASSERT_TRUE(A >= 0.0f && A < 360.0f);
        ASSERT_NEAR(FRotator::NormalizeAxis(Back.Pitch - R.Pitch), 0.0f, 0.003f);
        ASSERT_NEAR(FRotator::NormalizeAxis(Back.Yaw - R.Yaw), 0.0f, 0.003f);
        ASSERT_NEAR(FRotator::NormalizeAxis(Back.Roll - R.Roll), 0.0f, 0.003f);
    }
    bool bSuccess = false;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FRotator R(1, 2, 3);
    // Unlike the vector forms, the rotator form sets bSuccess to true.
    EXPECT_TRUE(R.NetSerialize(Writer, nullptr, bSuccess));
    EXPECT_TRUE(bSuccess);
}

TEST(NetSerializeMathTest, ShortReadShowsInTheArchiveError) {
    // The bytes hold Pitch's presence byte and only one of its two angle bytes, so the read runs
    // out part way through Pitch.
    TArray<uint8> Bytes;
    Bytes.Add(1);
    Bytes.Add(0x34);
    FMemoryReader Reader(Bytes);
    FRotator R(10, 20, 30);
    bool bSuccess = false;
    R.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_TRUE(Reader.IsError());
    // Nothing stale survives a failed read.
    EXPECT_EQ(R.Yaw, 0.0f);
    EXPECT_EQ(R.Roll, 0.0f);
}

TEST(NetSerializeMathTest, RotatorOnABitStream) {
    // Zero angles cost their presence bit alone.
    {
        FBitWriter Writer(0, true);
        FRotator Zero(0, 0, 0);
        bool bSuccess = false;
        Zero.NetSerialize(Writer, nullptr, bSuccess);
        EXPECT_EQ(Writer.GetNumBits(), 3);
    }
    FBitWriter Writer(0, true);
    FRotator Sent(-90, 180, 360);
    bool bSuccess = false;
    Sent.NetSerialize(Writer, nullptr, bSuccess);
    // Pitch and Yaw each cost a presence bit plus 16 angle bits. Roll wraps to zero and costs its
    // bit alone, 35 bits in all.
    EXPECT_EQ(Writer.GetNumBits(), 1 + 16 + 1 + 16 + 1);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FRotator Received(1, 2, 3);
    Received.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(Received, FRotator(270, 180, 0));
    // Cut short inside Yaw's angle: the reader's error flag says so.
    FBitReader Short(Writer.GetData(), 20);
    FRotator Partial(1, 2, 3);
    Partial.NetSerialize(Short, nullptr, bSuccess);
    EXPECT_TRUE(Short.IsError());
}

TEST(NetSerializeMathTest, QuaternionAndVectorsOnABitStream) {
    FBitWriter Writer(0, true);
    bool bSuccess = false;
    FQuat Q = FRotator(10, 20, 30).Quaternion();
    FVector V(1, 2, 3);
    FVector2D V2(4, 5);
    Q.NetSerialize(Writer, nullptr, bSuccess);
    V.NetSerialize(Writer, nullptr, bSuccess);
    V2.NetSerialize(Writer, nullptr, bSuccess);
    // On a bit stream the quaternion is still three 32-bit floats and the vectors stay raw floats,
    // packed with no padding.
    EXPECT_EQ(Writer.GetNumBits(), 96 + 96 + 64);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FQuat QIn;
    FVector VIn;
    FVector2D V2In;
    QIn.NetSerialize(Reader, nullptr, bSuccess);
    VIn.NetSerialize(Reader, nullptr, bSuccess);
    V2In.NetSerialize(Reader, nullptr, bSuccess);
    EXPECT_FALSE(Reader.IsError());
    // Compared as rotations, not component by component, since the writer may have negated Q.
    EXPECT_TRUE(MathTest::SameRotation(QIn, Q, 1e-6f));
    EXPECT_EQ(VIn, V);
    EXPECT_EQ(V2In, V2);
}

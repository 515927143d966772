/*
 * Checks the native operation tables registered for the core math and time structs. The suite
 * registers them once through RegisterCoreNativeStructOps before any test, and Ops looks a table
 * up by struct name. TrueQueries turns a table's fourteen capability queries into the list of slot
 * numbers that answer true, so each struct's capabilities compare as one short list. Beyond the
 * table, the tests exercise default construction, the network forms of Rotator, Plane, Quat and
 * Vector, and the copy, compare, serialize and text operations of DateTime.
 */
#include "ReflectionTestHelpers.h"

#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Misc/DateTime.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NativeStructOps.h"

#include <cmath>

namespace {

class CoreNativeStructOpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterCoreNativeStructOps(); }
    static const FNativeStructOps& Ops(const TCHAR* Name) {
        // Records a test failure when no table is registered under the name.
        const FNativeStructOps* Found = FindNativeStructOps(FName(Name));
        EXPECT_NE(Found, nullptr);
        return *Found;
    }
    // The query slots that answer true, as slot numbers.
    static TArray<int32> TrueQueries(const FNativeStructOps& O) {
        TArray<int32> Slots;
        const bool Answers[] = {O.IsConstructionTrivial(), O.IsZeroConstructible(), O.NeedsDestruction(), O.HasCustomSerializer(),
                                O.WantsPostSerialize(), O.HasCustomNetSerializer(), O.HasCustomNetDeltaSerializer(), O.IsPlainData(),
                                O.HasNativeCopy(), O.HasNativeIdentical(), O.HasNativeExportTextItem(), O.HasNativeImportTextItem(),
                                O.HasNativeAddStructReferencedObjects(), O.HasNativeSerializeFromMismatchedTag()};
        // The slot numbers are fixed labels paired by position with the queries above, and they
        // are not consecutive. For example, {1, 2, 10, 14} means trivial construction, zero
        // construction, a custom net serializer and plain data.
        const int32 Numbers[] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25};
        for (int32 i = 0; i < 14; ++i) {
            if (Answers[i]) Slots.Add(Numbers[i]);
        }
        return Slots;
    }
};

} // namespace

TEST_F(CoreNativeStructOpsTest, TablesOfTheCoreStructs) {
    struct FCase {
        const TCHAR* Name;
        int32 Size, Alignment;
        TArray<int32> Queries;
    };
    // Each row gives the name, size, alignment and true slots. DateTime's {2, 6, 15, 17, 19, 21}
    // is zero construction, a custom serializer, native copy, native identical, and native text
    // export and import; Timespan differs only by lacking slot 21, the import.
    const FCase Cases[] = {
        {u"Vector", 12, 4, {1, 2, 10, 14}},       {u"Vector2D", 8, 4, {1, 2, 10, 14}},
        {u"Vector4", 16, 16, {1, 2}},             {u"Plane", 16, 16, {1, 2, 10, 14}},
        {u"Rotator", 12, 4, {1, 2, 10, 14}},      {u"Quat", 16, 16, {1, 10, 14}},
        {u"Transform", 48, 16, {14}},             {u"Matrix", 64, 16, {1, 2, 14}},
        {u"Box", 28, 4, {1, 2, 14}},              {u"BoxSphereBounds", 28, 4, {1, 2}},
        {u"OrientedBox", 60, 4, {}},              {u"Sphere", 16, 4, {1, 2}},
        {u"IntPoint", 8, 4, {1, 2}},              {u"RandomStream", 8, 4, {1, 2}},
        {u"IntRect", 16, 4, {2}},                 {u"TwoVectors", 24, 4, {2}},
        {u"LinearColor", 16, 4, {1, 2, 14}},      {u"Color", 4, 4, {1, 2, 14}},
        {u"Guid", 16, 4, {2, 19, 21}},            {u"DateTime", 8, 8, {2, 6, 15, 17, 19, 21}},
        {u"Timespan", 8, 8, {2, 6, 15, 17, 19}},
    };
    for (const FCase& Case : Cases) {
        const FNativeStructOps& O = Ops(Case.Name);
        EXPECT_EQ(O.GetSize(), Case.Size) << Case.Size;
        EXPECT_EQ(O.GetAlignment(), Case.Alignment) << Case.Size;
        EXPECT_EQ(TrueQueries(O), Case.Queries) << Case.Size << " " << Case.Queries.Num();
        bool bResult = true;
        // Without a native comparison, IdenticalValue answers false and sets the out flag to
        // false, so the case row itself can be passed as both values.
        if (!O.HasNativeIdentical()) {
            EXPECT_FALSE(O.IdenticalValue(&Case, &Case, 0, bResult));
            EXPECT_FALSE(bResult);
        }
    }
}

TEST_F(CoreNativeStructOpsTest, ConstructionWritesTheDefaultValues) {
    FQuat Quat(9, 9, 9, 9);
    // Construction overwrites the 9s with the identity rotation: X through Z become 0 and W
    // becomes 1.
    Ops(u"Quat").ConstructValue(&Quat);
    EXPECT_EQ(Quat.X, 0.f);
    EXPECT_EQ(Quat.W, 1.f);
    // Transform has 16-byte alignment, so the raw buffer is aligned to match. Its twelve floats
    // come out as the identity rotation (0,0,0,1), then a zero translation and a unit scale, each
    // followed by a fourth lane of 0.
    alignas(16) float Transform[12];
    Ops(u"Transform").ConstructValue(Transform);
    const float ExpectedTransform[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0};
    for (int32 i = 0; i < 12; ++i) EXPECT_EQ(Transform[i], ExpectedTransform[i]) << i;
    float Oriented[15];
    Ops(u"OrientedBox").ConstructValue(Oriented);
    // OrientedBox yields a zero center, then the three unit axes, then extents of 1, 1, 1.
    const float ExpectedOriented[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    for (int32 i = 0; i < 15; ++i) EXPECT_EQ(Oriented[i], ExpectedOriented[i]) << i;
    Ops(u"Quat").ConstructValue(nullptr);  // nothing
}

TEST_F(CoreNativeStructOpsTest, RotatorNetworkForm) {
    FRotator Sent(90.f, -90.f, 0.f);
    FBitWriter Writer(0, true);
    bool bSuccess = false;
    EXPECT_TRUE(Ops(u"Rotator").NetSerializeValue(Writer, nullptr, bSuccess, &Sent));
    EXPECT_TRUE(bSuccess);
    // Pitch, yaw and roll each send a presence bit, followed by a 16-bit value only when the angle
    // is nonzero. Roll is 0 and sends just its bit, for 35 bits in all.
    EXPECT_EQ(Writer.GetNumBits(), 1 + 16 + 1 + 16 + 1);
    FBitReader Raw(Writer.GetData(), Writer.GetNumBits());
    uint16 Pitch = 0, Yaw = 0;
    EXPECT_EQ(Raw.ReadBit(), 1);
    Raw << Pitch;
    EXPECT_EQ(Raw.ReadBit(), 1);
    Raw << Yaw;
    EXPECT_EQ(Raw.ReadBit(), 0);
    // 90 degrees is a quarter turn, 65536 / 4 = 16384; -90 wraps to 270 degrees, three quarters,
    // 49152.
    EXPECT_EQ(Pitch, 16384);
    EXPECT_EQ(Yaw, 49152);

    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FRotator Received(1, 1, 1);
    EXPECT_TRUE(Ops(u"Rotator").NetSerializeValue(Reader, nullptr, bSuccess, &Received));
    EXPECT_EQ(Received.Pitch, 90.f);
    // Read back from the compressed form, yaw comes out as 270, not -90.
    EXPECT_EQ(Received.Yaw, 270.f);
    EXPECT_EQ(Received.Roll, 0.f);
}

TEST_F(CoreNativeStructOpsTest, PlaneQuatAndVectorNetworkForms) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FPlane Plane(-1.5f, 2.5f, 0.4f, -0.6f);
    bool bSuccess = false;
    Ops(u"Plane").NetSerializeValue(Writer, nullptr, bSuccess, &Plane);
    // Each plane component becomes an int16 rounded half up: -1.5 becomes -1, 2.5 becomes 3, 0.4
    // becomes 0 and -0.6 becomes -1.
    ASSERT_EQ(Bytes.Num(), 8);
    const int16* Shorts = reinterpret_cast<const int16*>(Bytes.GetData());
    EXPECT_EQ(Shorts[0], -1);
    EXPECT_EQ(Shorts[1], 3);
    EXPECT_EQ(Shorts[2], 0);
    EXPECT_EQ(Shorts[3], -1);

    // (0, 0, 0, -1) goes as the negated (-0, -0, -0) and comes back as the identity.
    TArray<uint8> QuatBytes;
    FMemoryWriter QuatWriter(QuatBytes);
    FQuat Quat(0.f, 0.f, 0.f, -1.f);
    Ops(u"Quat").NetSerializeValue(QuatWriter, nullptr, bSuccess, &Quat);
    // Only three floats are written; W is not sent and is rebuilt when the value is read.
    ASSERT_EQ(QuatBytes.Num(), 12);
    const float* Floats = reinterpret_cast<const float*>(QuatBytes.GetData());
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Floats[i], 0.f);
        // signbit tells -0 from +0, which compare equal.
        EXPECT_TRUE(std::signbit(Floats[i])) << i;
    }
    FMemoryReader QuatReader(QuatBytes);
    FQuat Received(5, 5, 5, 5);
    bSuccess = false;
    Ops(u"Quat").NetSerializeValue(QuatReader, nullptr, bSuccess, &Received);
    EXPECT_TRUE(bSuccess);
    EXPECT_EQ(Received.W, 1.f);

    TArray<uint8> VectorBytes;
    FMemoryWriter VectorWriter(VectorBytes);
    FVector Vector(1, 2, 3);
    bSuccess = false;
    EXPECT_TRUE(Ops(u"Vector").NetSerializeValue(VectorWriter, nullptr, bSuccess, &Vector));
    EXPECT_FALSE(bSuccess);  // the vector forms leave the flag alone
    // Vector writes 12 bytes here, the size of three floats.
    EXPECT_EQ(VectorBytes.Num(), 12);
}

TEST_F(CoreNativeStructOpsTest, DateAndSpanTicks) {
    const FNativeStructOps& Date = Ops(u"DateTime");
    FDateTime A(2026, 12, 16, 10, 5, 0);
    FDateTime B;
    EXPECT_TRUE(Date.CopyValue(&B, &A, 1));
    bool bSame = false;
    EXPECT_TRUE(Date.IdenticalValue(&A, &B, 0, bSame));
    EXPECT_TRUE(bSame);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    EXPECT_TRUE(Date.SerializeValue(Writer, &A));
    // Binary serialization writes exactly the struct's 8 bytes.
    EXPECT_EQ(Bytes.Num(), 8);
    FString Text;
    EXPECT_TRUE(Date.ExportTextItem(Text, &A, nullptr, nullptr, 0, nullptr));
    // The text form is year.month.day-hour.minute.second, with zero-padded two-digit time fields.
    EXPECT_EQ(Text, FString(u"2026.12.16-10.05.00"));
    FDateTime Read;
    const TCHAR* Buffer = *Text;
    // Parsing the exported text gives back a value equal to the original.
    EXPECT_TRUE(Date.ImportTextItem(Buffer, &Read, 0, nullptr, nullptr));
    EXPECT_EQ(Read, A);
    // A span writes its text but has no native import: member-wise text takes over.
    EXPECT_FALSE(Ops(u"Timespan").HasNativeImportTextItem());
}

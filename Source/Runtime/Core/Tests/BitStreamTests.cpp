/*
 * Tests bit-level serialization: a bit-range copy checked against a bit-by-bit reference, then
 * FBitWriter and FBitReader on capacity, growth, errors, reset and marks, and finally proxy
 * archives that forward to an inner archive. Most tests write with a writer and then build a
 * reader over its GetData() and GetNumBits(), so the two must agree on layout. Bits fill each byte
 * from its low bit up. Once a stream is in error, its later reads return zero or leave the
 * caller's value alone.
 */
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "Serialization/BitsCopy.h"
#include "Serialization/ArchiveProxy.h"

#include "ArchiveTestHelpers.h"
#include "StringTestPrinters.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace BitStreamTests {

using namespace ArchiveTestHelpers;

// Returns bit Bit of the buffer, counting from the low bit of byte 0: bit 10 is bit 2 of Data[1].
// It does no bounds check, so the caller must stay inside the buffer.
bool GetBit(const uint8* Data, int64 Bit) { return (Data[Bit >> 3] >> (Bit & 7)) & 1; }

// ---- Bit copy ----

TEST(BitsCopyTest, MatchesBitByBitCopyAndLeavesOtherBits) {
    // A fixed seed makes every trial repeatable, and the assert message names the failing offsets
    // and count.
    std::mt19937 Random(1234);
    std::vector<uint8> Source(24), Dest(24), Expected(24);
    for (int32 Trial = 0; Trial < 4000; ++Trial) {
        for (uint8& Byte : Source) Byte = uint8(Random());
        for (uint8& Byte : Dest) Byte = uint8(Random());
        // Offsets reach 39 and counts reach 139, so the last bit touched is at most 39 + 139 =
        // 178, inside the 192 bits of the 24-byte buffers.
        const int64 SrcBit = Random() % 40;
        const int64 DestBit = Random() % 40;
        // Mostly short runs (the merge paths) with some long ones (the byte loop).
        const int64 Count = Trial % 4 == 0 ? Random() % 140 : Random() % 17;
        // The reference starts from the old destination, so any bit outside the copied range that
        // BitsCopy changes makes the compare fail.
        Expected = Dest;
        for (int64 Index = 0; Index < Count; ++Index) {
            const int64 Bit = DestBit + Index;
            // Clears the destination bit, then ORs in the source bit at the same position.
            Expected[Bit >> 3] = uint8((Expected[Bit >> 3] & ~(1u << (Bit & 7))) |
                                       (uint32(GetBit(Source.data(), SrcBit + Index)) << (Bit & 7)));
        }
        BitsCopy(Dest.data(), DestBit, Source.data(), SrcBit, Count);
        // A count of 0 is drawn too, and then Dest must come back unchanged.
        ASSERT_EQ(Dest, Expected) << "src " << SrcBit << " dest " << DestBit << " count " << Count;
    }
}

TEST(BitsCopyTest, ReadsAndWritesOnlyTheBytesHoldingTheBits) {
    // Exactly sized heap blocks: the address sanitizer reports any byte touched beyond them.
    for (int64 SrcBit = 0; SrcBit < 8; ++SrcBit) {
        for (int64 Count = 1; Count <= 40; ++Count) {
            // SrcBit * 3 mod 8 gives destination offsets 0,3,6,1,4,7,2,5, so each source alignment
            // is paired with a different destination alignment.
            const int64 DestBit = (SrcBit * 3) & 7;
            // Each buffer holds exactly the bytes its bits span: SrcBit 5 with Count 4 gives (5 +
            // 4 + 7) / 8 = 2 bytes.
            std::vector<uint8> Source(size_t((SrcBit + Count + 7) / 8), 0xA5);
            std::vector<uint8> Dest(size_t((DestBit + Count + 7) / 8), 0);
            BitsCopy(Dest.data(), DestBit, Source.data(), SrcBit, Count);
            for (int64 Index = 0; Index < Count; ++Index) {
                ASSERT_EQ(GetBit(Dest.data(), DestBit + Index), GetBit(Source.data(), SrcBit + Index));
            }
        }
    }
}

// ---- Writer ----

TEST(BitWriterTest, StreamFlagsAndCapacity) {
    // A fixed writer with room for 8 bits, which is one byte.
    FBitWriter Fixed(8, false);
    EXPECT_TRUE(Fixed.IsSaving());
    EXPECT_TRUE(Fixed.IsPersistent());
    // The writer's NetVersion is the archive net version with the top bit set, which is why later
    // checks find it negative.
    EXPECT_EQ(uint32(Fixed.NetVersion), 0x80000000u | uint32(FArchiveVersions::NetVersion));
    EXPECT_EQ(Fixed.GetBuffer().Num(), 1);

    uint8 Bytes[2] = {0xFF, 0xFF};
    // 9 bits do not fit in 8, so the whole write is refused: the error is set, no bits are counted
    // and the byte stays zero.
    Fixed.SerializeBits(Bytes, 9);
    EXPECT_TRUE(Fixed.IsError());
    EXPECT_EQ(Fixed.GetNumBits(), 0);
    EXPECT_EQ(Fixed.GetData()[0], 0);

    FBitWriter Growing(8, true);
    // The growing writer doubles its 8-bit capacity to 16 and keeps all 9 bits.
    Growing.SerializeBits(Bytes, 9);
    EXPECT_FALSE(Growing.IsError());
    EXPECT_EQ(Growing.GetMaxBits(), 16);
    EXPECT_EQ(Growing.GetBuffer().Num(), 2);
    EXPECT_EQ(Growing.GetNumBits(), 9);
    EXPECT_EQ(Growing.GetNumBytes(), 2);
    // A request larger than the doubled capacity grows to exactly what it needs.
    uint8 Many[8] = {};
    Growing.Serialize(Many, 8);
    // 9 + 64 = 73 bits is more than the doubled 32, so capacity becomes 73 and the buffer ceil(73
    // / 8) = 10 bytes.
    EXPECT_EQ(Growing.GetMaxBits(), 73);
    EXPECT_EQ(Growing.GetBuffer().Num(), 10);
}

TEST(BitWriterTest, RefusesCountsNoBufferCanHold) {
    uint8 Byte = 0xFF;
    FBitWriter Growing(0, true);
    // A negative bit count is an error even for a writer that may grow.
    Growing.SerializeBits(&Byte, -1);
    EXPECT_TRUE(Growing.IsError());
    FBitWriter Huge(0, true);
    Huge.SerializeBits(&Byte, FBitWriter::MaxCapacityBits + 1);
    EXPECT_TRUE(Huge.IsError());
    EXPECT_EQ(Huge.GetNumBits(), 0);
    // A capacity over the limit set at construction leaves the writer in error with no room at
    // all.
    FBitWriter TooLarge(FBitWriter::MaxCapacityBits + 1, false);
    EXPECT_TRUE(TooLarge.IsError());
    EXPECT_EQ(TooLarge.GetMaxBits(), 0);
}

TEST(BitWriterTest, SingleBitsAndBytesLandLowBitFirst) {
    FBitWriter Writer(64, false);
    Writer.WriteBit(true);
    Writer.WriteBit(false);
    Writer.WriteBit(true);
    uint8 Byte = 0xC3;
    Writer << Byte; // straddles bytes 0 and 1
    uint8 Zero = 0;
    Writer.SerializeBits(&Zero, 1);
    uint8 One = 0xFF;
    Writer.SerializeBits(&One, 1); // only bit 0 of the source counts
    // 3 single bits + 8 + 1 + 1 = 13 bits.
    EXPECT_EQ(Writer.GetNumBits(), 13);
    EXPECT_EQ(Writer.GetData()[0], 0x1D);     // 101 then 0xC3's low bits 11000
    EXPECT_EQ(Writer.GetData()[1], 0x16); // 0xC3's high bits 110, a 0, a 1
}

// Describes one bounded-integer case: the value and its Max, and for SerializeInt and WriteInt the
// bits each writes and the value a reader gets back.
struct FIntCase {
    uint32 Value;
    uint32 Max;
    int64 SerializeIntBits;
    uint32 SerializeIntReadBack;
    int64 WriteIntBits;
    uint32 WriteIntReadBack;
};

TEST(BitWriterTest, BoundedIntegersTakeTheBitsTheMaximumNeeds) {
    // The bit count can depend on the value and not only on Max: with Max 10, the values 2 and 7
    // take 3 bits while 0, 1, 8 and 9 take 4. Max 0 and 1 take no bits, and reads give 0.
    const FIntCase Cases[] = {
        {0, 8, 3, 0, 3, 0},
        {5, 8, 3, 5, 3, 5},
        {7, 8, 3, 7, 3, 7},
        {9, 8, 3, 7, 3, 1}, // clamped by SerializeInt, cut by WriteInt
        {0, 10, 4, 0, 4, 0},
        {1, 10, 4, 1, 4, 1},
        {2, 10, 3, 2, 3, 2},
        {7, 10, 3, 7, 3, 7},
        {8, 10, 4, 8, 4, 8},
        {9, 10, 4, 9, 4, 9},
        {1, 1, 0, 0, 0, 0},
        {5, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 32, 0xFFFFFFFEu, 31, 0x7FFFFFFFu},
        {0x12345678u, 0x80000000u, 31, 0x12345678u, 31, 0x12345678u},
    };
    for (const FIntCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Value << " max " << Case.Max);
        FBitWriter Clamping(0, true);
        uint32 Value = Case.Value;
        Clamping.SerializeInt(Value, Case.Max);
        // On a saving archive SerializeInt takes the value by reference but leaves it unchanged,
        // even when it writes a clamped value such as 7 for 9.
        EXPECT_EQ(Value, Case.Value); // the caller's value is not touched
        EXPECT_EQ(Clamping.GetNumBits(), Case.SerializeIntBits);
        FBitReader ClampedReader(Clamping.GetData(), Clamping.GetNumBits());
        EXPECT_EQ(ClampedReader.ReadInt(Case.Max), Case.SerializeIntReadBack);
        EXPECT_FALSE(ClampedReader.IsError());
        // The reader must use exactly the bits the writer produced, no more and no fewer.
        EXPECT_EQ(ClampedReader.GetBitsLeft(), 0);

        FBitWriter Cutting(0, true);
        Cutting.WriteInt(Case.Value, Case.Max);
        EXPECT_EQ(Cutting.GetNumBits(), Case.WriteIntBits);
        FBitReader CutReader(Cutting.GetData(), Cutting.GetNumBits());
        // The 0xDEAD starting value shows that SerializeInt on load overwrites the value even when
        // zero bits are read.
        uint32 ReadBack = 0xDEAD;
        CutReader.SerializeInt(ReadBack, Case.Max);
        EXPECT_EQ(ReadBack, Case.WriteIntReadBack);
    }
}

TEST(BitWriterTest, FixedWriterRefusesAnIntegerThatDoesNotFit) {
    // 3 below Max 4 takes 2 bits, and 6 below Max 8 needs 3 more: 2 + 3 = 5 is more than the 4-bit
    // capacity.
    FBitWriter Writer(4, false);
    Writer.WriteInt(3, 4); // 2 bits
    Writer.WriteInt(6, 8); // 3 more do not fit: nothing is written
    EXPECT_TRUE(Writer.IsError());
    EXPECT_EQ(Writer.GetNumBits(), 2);
    EXPECT_EQ(Writer.GetData()[0], 0x03);
    Writer.WriteBit(true); // the error does not stop later writes that fit
    EXPECT_EQ(Writer.GetNumBits(), 3);
}

TEST(BitWriterTest, ResetZeroesAndRestoresTheStreamFlags) {
    // 12 + 12 = 24 bits are more than 16, so the second write fails.
    FBitWriter Writer(16, false);
    uint8 Bytes[3] = {0xFF, 0xFF, 0xFF};
    Writer.SerializeBits(Bytes, 12);
    Writer.SerializeBits(Bytes, 12); // overflows
    ASSERT_TRUE(Writer.IsError());
    // Reset zeroes the written bytes and clears the error. It keeps the 16-bit capacity and the
    // saving, persistent and NetVersion flags.
    Writer.Reset();
    EXPECT_FALSE(Writer.IsError());
    EXPECT_EQ(Writer.GetNumBits(), 0);
    EXPECT_EQ(Writer.GetMaxBits(), 16);
    EXPECT_EQ(Writer.GetData()[0], 0);
    EXPECT_EQ(Writer.GetData()[1], 0);
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_TRUE(Writer.IsPersistent());
    EXPECT_LT(Writer.NetVersion, 0);
    // A bit written false after a reset reads back false: the old ones are gone.
    Writer.WriteBit(false);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    EXPECT_EQ(Reader.ReadBit(), 0);
}

TEST(BitWriterMarkTest, PopRewindsBitsAndErrorState) {
    FBitWriter Writer(64, false);
    uint8 Ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Writer.SerializeBits(Ones, 5);
    // The mark records the 5 bits already written and the writer's error state at that moment,
    // which is no error here.
    const FBitWriterMark Mark(Writer);
    EXPECT_EQ(Mark.GetNumBits(), 5);
    Writer.SerializeBits(Ones, 20);
    // 5 + 20 + 64 bits are more than the 64-bit capacity.
    Writer.SerializeBits(Ones, 64); // overflow after the mark
    ASSERT_TRUE(Writer.IsError());
    // Pop returns to 5 bits, clears the error recorded as absent, and zeroes the 20 bits written
    // after the mark. That is why bytes 1..7 of the 8-byte buffer read 0 and byte 0 holds five
    // ones, 0x1F.
    Mark.Pop(Writer);
    EXPECT_FALSE(Writer.IsError());
    EXPECT_EQ(Writer.GetNumBits(), 5);
    EXPECT_EQ(Writer.GetData()[0], 0x1F);
    for (int32 Index = 1; Index < 8; ++Index) EXPECT_EQ(Writer.GetData()[Index], 0) << Index;

    // A mark taken in error restores the error.
    Writer.SerializeBits(Ones, 64);
    // Taken while the writer is in error, so Pop sets the error again even after Reset cleared it.
    const FBitWriterMark ErrorMark(Writer);
    Writer.Reset();
    ErrorMark.Pop(Writer);
    EXPECT_TRUE(Writer.IsError());
}

// ---- Reader ----

TEST(BitReaderTest, StreamFlagsAndConstruction) {
    const uint8 Source[2] = {0xA5, 0x01};
    // 9 bits over two bytes, so the reader uses only bit 0 of the second byte.
    FBitReader Reader(Source, 9);
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_TRUE(Reader.IsPersistent());
    EXPECT_LT(Reader.NetVersion, 0);
    EXPECT_EQ(Reader.GetNumBits(), 9);
    EXPECT_EQ(Reader.GetBitsLeft(), 9);
    EXPECT_FALSE(Reader.AtEnd());

    // A null buffer with a bit count reads as that many zero bits, without error.
    FBitReader Zeroed(nullptr, 12);
    uint8 Out[2] = {0xFF, 0xFF};
    Zeroed.SerializeBits(Out, 12);
    EXPECT_EQ(Out[0], 0);
    EXPECT_EQ(Out[1], 0);
    EXPECT_TRUE(Zeroed.AtEnd());
    EXPECT_FALSE(Zeroed.IsError());

    // A negative bit count puts the reader in error with no bits, and ReadBit then returns 0.
    FBitReader Negative(Source, -5);
    EXPECT_TRUE(Negative.IsError());
    EXPECT_EQ(Negative.GetNumBits(), 0);
    EXPECT_EQ(Negative.ReadBit(), 0);
}

TEST(BitReaderTest, ReadingPastTheEndSetsTheErrorAndReadsNothing) {
    const uint8 Source[1] = {0xFF};
    FBitReader Reader(Source, 8);
    uint8 Six = 0;
    Reader.SerializeBits(&Six, 6);
    EXPECT_EQ(Six, 0x3F);
    uint8 Three = 0xFF;
    // 6 + 3 = 9 bits are more than the 8 held: nothing is read, the destination byte is zeroed,
    // and the position stays at 6.
    Reader.SerializeBits(&Three, 3);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Three, 0);
    EXPECT_EQ(Reader.GetPosBits(), 6);
    EXPECT_EQ(Reader.ReadBit(), 0); // one bit is left, but the stream is in error
    EXPECT_TRUE(Reader.AtEnd());

    // A value cut off in its middle.
    const uint8 Short[1] = {0x07};
    // Max 8 needs 3 bits but only 2 are held. The read fails partway, leaves a partial value below
    // 8, and stops at bit 2.
    FBitReader IntReader(Short, 2);
    uint32 Value = 0xDEAD;
    IntReader.SerializeInt(Value, 8);
    EXPECT_TRUE(IntReader.IsError());
    EXPECT_LT(Value, 8u);
    EXPECT_EQ(IntReader.GetPosBits(), 2);
    Value = 0xBEEF;
    IntReader.SerializeInt(Value, 8); // already in error: untouched
    EXPECT_EQ(Value, 0xBEEFu);
    EXPECT_EQ(IntReader.ReadInt(8), 0u);
}

TEST(BitReaderTest, RefusesCountsBeyondItsData) {
    const uint8 Source[4] = {1, 2, 3, 4};
    struct FCase {
        int64 Count;
        int32 FirstByteAfter; // a negative count has nothing to zero
    };
    // A negative count leaves the destination alone. A count over the 32 held bits zeroes it
    // before failing. In both cases the position stays at 0.
    const FCase Cases[] = {{-1, 0xEE}, {-8, 0xEE}, {INT64_MIN, 0xEE}, {33, 0}, {64, 0}};
    for (const FCase& Case : Cases) {
        FBitReader Reader(Source, 32);
        uint8 Out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        Reader.SerializeBits(Out, Case.Count);
        EXPECT_TRUE(Reader.IsError()) << Case.Count;
        EXPECT_EQ(Out[0], Case.FirstByteAfter) << Case.Count;
        EXPECT_EQ(Reader.GetPosBits(), 0);
    }
    // Byte counts whose bit count would overflow are refused without touching the destination.
    FBitReader Reader(Source, 32);
    uint8 Out = 0xEE;
    // INT64_MAX / 4 bytes is more bits than an int64 can hold.
    Reader.Serialize(&Out, INT64_MAX / 4);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Out, 0xEE);
}

// Counted loads from untrusted data must not allocate for counts the data cannot hold.
TEST(BitReaderTest, HostileCountsFailBeforeAllocating) {
    TArray<uint8> Stream;
    // A count of 0x7FFFFFFF followed by only four more bytes: the load must fail with capacity
    // still 0, not reserve for the count.
    AppendInt32(Stream, 0x7FFFFFFF);
    AppendInt32(Stream, 0);
    {
        FBitReader Reader(Stream.GetData(), Stream.Num() * 8);
        TArray<uint8> Bytes;
        Reader << Bytes;
        EXPECT_TRUE(Reader.IsError());
        EXPECT_EQ(Bytes.Max(), 0);
    }
    {
        FBitReader Reader(Stream.GetData(), Stream.Num() * 8);
        FString Text;
        Reader << Text;
        EXPECT_TRUE(Reader.IsError());
        EXPECT_EQ(Text.GetCharArray().Max(), 0);
    }
    {
        FBitReader Reader(Stream.GetData(), Stream.Num() * 8);
        TArray<int32> Ints;
        Reader << Ints;
        EXPECT_TRUE(Reader.IsError());
        EXPECT_EQ(Ints.Max(), 0);
    }
}

// Writes a message of every kind of value, then reads it back from every truncation of it: a
// cut stream must end in error without reading outside its buffer (the address sanitizer
// watches the exactly sized copies), and a whole one must read back exactly.
TEST(BitReaderTest, EveryTruncationOfAMessageFailsCleanly) {
    // Starts empty and grows, so every write below succeeds, as the assert after the writes
    // checks.
    FBitWriter Writer(0, true);
    Writer.WriteBit(true);
    Writer.WriteInt(5, 10);
    uint32 Packed = 300;
    Writer.SerializeIntPacked(Packed);
    FString Text(u"door");
    Writer << Text;
    TArray<uint16> Shorts = {1, 2, 0xFFFF};
    Writer << Shorts;
    uint8 Tail[2] = {0xAB, 0x05};
    Writer.SerializeBits(Tail, 11);
    ASSERT_FALSE(Writer.IsError());
    const int64 TotalBits = Writer.GetNumBits();

    for (int64 Bits = 0; Bits <= TotalBits; ++Bits) {
        // The copy holds exactly ceil(Bits / 8) bytes of the message.
        std::vector<uint8> Copy(Writer.GetData(), Writer.GetData() + (Bits + 7) / 8);
        FBitReader Reader(Copy.data(), Bits);
        // Reads go in the order of the writes. After a truncation sets the error, each later read
        // yields zero or leaves its target alone, so the loop runs to the end.
        const uint8 Bit = Reader.ReadBit();
        const uint32 Bounded = Reader.ReadInt(10);
        uint32 ReadPacked = 0;
        Reader.SerializeIntPacked(ReadPacked);
        FString ReadText;
        Reader << ReadText;
        TArray<uint16> ReadShorts;
        Reader << ReadShorts;
        uint8 ReadTail[2] = {0, 0};
        Reader.SerializeBits(ReadTail, 11);
        // Every strict prefix must end in error at the end of the stream, however many fields it
        // held whole.
        if (Bits < TotalBits) {
            EXPECT_TRUE(Reader.IsError()) << Bits;
            EXPECT_TRUE(Reader.AtEnd());
        } else {
            EXPECT_FALSE(Reader.IsError());
            EXPECT_EQ(Bit, 1);
            EXPECT_EQ(Bounded, 5u);
            EXPECT_EQ(ReadPacked, 300u);
            EXPECT_EQ(ReadText, Text);
            EXPECT_EQ(ReadShorts, Shorts);
            EXPECT_EQ(ReadTail[0], 0xAB);
            EXPECT_EQ(ReadTail[1], 0x05);
            EXPECT_TRUE(Reader.AtEnd());
        }
    }
}

TEST(BitReaderTest, SetDataTakesBitsFromAnotherArchive) {
    const uint8 Source[3] = {0xF0, 0x0F, 0x55};
    FBitReader Outer(Source, 24);
    Outer.ReadBit();
    FBitReader Inner;
    // The outer reader is at bit 1, so the inner one takes bits 1..12 and the outer one moves to
    // 13.
    Inner.SetData(Outer, 12);
    EXPECT_FALSE(Inner.IsError());
    EXPECT_EQ(Inner.GetNumBits(), 12);
    EXPECT_EQ(Outer.GetPosBits(), 13);
    uint8 Out[2] = {};
    Inner.SerializeBits(Out, 12);
    // 0xF0 and 0x0F hold bits 0000 1111 1111 0000, low bit first. Bits 1..8 are 0001 1111, which
    // is 0xF8, and bits 9..12 are 1110, which is 0x07.
    EXPECT_EQ(Out[0], 0xF8); // bits 1..8 of the source
    EXPECT_EQ(Out[1], 0x07);

    // The outer stream holds 11 bits where 20 are wanted: the inner one must not pass for data.
    Inner.SetData(Outer, 20);
    EXPECT_TRUE(Outer.IsError());
    EXPECT_TRUE(Inner.IsError());
    EXPECT_EQ(Inner.ReadBit(), 0);

    // A good source clears an earlier error.
    FBitReader Fresh(Source, 24);
    Inner.SetData(Fresh, 8);
    EXPECT_FALSE(Inner.IsError());
    // Max 256 takes 8 bits, so ReadInt returns the whole first byte.
    EXPECT_EQ(Inner.ReadInt(256), 0xF0u);
}

TEST(BitReaderTest, AppendDataAddsWholeBytes) {
    const uint8 First[1] = {0x12};
    const uint8 Second[2] = {0x34, 0x05};
    FBitReader Reader(First, 8);
    // Appending after 8 whole bits gives 8 + 11 = 19 bits. ReadInt(8) takes the last 3, 101 from
    // 0x05.
    Reader.AppendDataFromChecked(Second, 11);
    EXPECT_EQ(Reader.GetNumBits(), 19);
    EXPECT_EQ(Reader.ReadInt(256), 0x12u);
    EXPECT_EQ(Reader.ReadInt(256), 0x34u);
    EXPECT_EQ(Reader.ReadInt(8), 0x05u);
    EXPECT_TRUE(Reader.AtEnd());
}

TEST(BitReaderDeathTest, AppendDataToAPartByteIsFatal) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint8 Source[2] = {0x12, 0x34};
    // After 7 bits the reader is not on a byte boundary, so appending must end the process with
    // code 3 and a message containing "whole bytes".
    EXPECT_EXIT(
        {
            FBitReader Reader(Source, 7);
            Reader.AppendDataFromChecked(Source, 8);
        },
        ::testing::ExitedWithCode(3), "whole bytes");
}

TEST(BitReaderMarkTest, PopAndCopy) {
    const uint8 Source[3] = {0xB6, 0x6D, 0xDB};
    FBitReader Reader(Source, 24);
    // Max 8 takes 3 bits from 0xB6, so the mark sits at bit 3.
    Reader.ReadInt(8); // 3 bits
    const FBitReaderMark Mark(Reader);
    uint8 Skipped[2];
    Reader.SerializeBits(Skipped, 13);

    TArray<uint8> Copied = {0xFF, 0xFF, 0xFF, 0xFF};
    // Copy replaces the array with the 13 bits read since the mark, packed into ceil(13 / 8) = 2
    // bytes from bit 0.
    Mark.Copy(Reader, Copied);
    ASSERT_EQ(Copied.Num(), 2);
    for (int64 Bit = 0; Bit < 13; ++Bit) EXPECT_EQ(GetBit(Copied.GetData(), Bit), GetBit(Source, 3 + Bit)) << Bit;
    // The second byte holds bits 8..12 in its low five bits.
    EXPECT_EQ(Copied[1] >> 5, 0); // the rest of the last byte is zero

    TArray<uint8> Untouched = {7};
    // With no bits read since the mark, Copy leaves the array as it was, one element.
    FBitReaderMark(Reader).Copy(Reader, Untouched); // nothing read since
    EXPECT_EQ(Untouched.Num(), 1);

    Mark.Pop(Reader);
    EXPECT_EQ(Reader.GetPosBits(), 3);
    EXPECT_EQ(Reader.ReadBit(), GetBit(Source, 3));
}

// ---- Proxies ----

TEST(ArchiveProxyTest, ForwardsTheStreamAndSnapshotsTheFlags) {
    // Six bytes: the first two decode as the packed 300, and the last four as the int32 42.
    TArray<uint8> Stored = Bytes({0x59, 0x04, 0x2A, 0, 0, 0});
    FMemoryReader Inner(Stored);
    // The proxy copies the inner archive's flags when it is built.
    Inner.bForceUnicode = true;
    FArchiveProxy Proxy(Inner);
    EXPECT_TRUE(Proxy.IsLoading());
    EXPECT_TRUE(Proxy.IsForcingUnicode());
    EXPECT_EQ(Proxy.GetArchiveName(), FString(u"FMemoryReader"));
    EXPECT_EQ(Proxy.TotalSize(), 6);

    // The packed form is the proxy's own, its bytes come through the inner archive.
    uint32 Packed = 0;
    Proxy.SerializeIntPacked(Packed);
    EXPECT_EQ(Packed, 300u);
    int32 Value = 0;
    Proxy << Value;
    EXPECT_EQ(Value, 42);
    EXPECT_EQ(Inner.Tell(), 6);
    EXPECT_TRUE(Proxy.AtEnd());

    Inner.bForceUnicode = false; // later changes are not followed
    EXPECT_TRUE(Proxy.IsForcingUnicode());
    // The inner archive has no bytes left, so the read sets its error, which the proxy reports.
    // Close then returns false.
    Proxy << Value; // past the end: the inner archive's error, seen through GetError
    EXPECT_TRUE(Proxy.GetError());
    EXPECT_FALSE(Proxy.Close());
}

TEST(ArchiveProxyTest, NamesTravelAsText) {
    const FName Names[] = {FName(u"Door_3"), FName(u"Lamp"), FName()};
    TArray<uint8> Stored;
    {
        FMemoryWriter Inner(Stored);
        FNameAsTextProxyArchive Proxy(Inner);
        // The block ends the proxy and the writer before Stored is read back.
        for (FName Name : Names) Proxy << Name;
    }
    FMemoryReader Check(Stored);
    FString Text;
    // The first name was stored as plain text.
    Check << Text;
    EXPECT_EQ(Text, FString(u"Door_3"));

    FMemoryReader Inner(Stored);
    FNameAsTextProxyArchive Proxy(Inner);
    for (const FName& Expected : Names) {
        // Starting from another name shows that each load replaces it, FName() included.
        FName Loaded(u"Other");
        Proxy << Loaded;
        EXPECT_EQ(Loaded, Expected) << ToUtf8ForTest(*Expected.ToString());
    }
    EXPECT_EQ(Names[0].GetNumber(), 4); // the suffix 3 is the number 4

    // Four zero bytes are read as an empty string, which loads the name as None.
    TArray<uint8> Empty = Bytes({0, 0, 0, 0});
    FMemoryReader EmptyInner(Empty);
    FNameAsTextProxyArchive EmptyProxy(EmptyInner);
    FName Loaded(u"Other");
    EmptyProxy << Loaded;
    EXPECT_TRUE(Loaded.IsNone());
}

} // namespace BitStreamTests

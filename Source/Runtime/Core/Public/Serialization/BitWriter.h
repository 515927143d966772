// FBitWriter: a saving archive that packs values at bit granularity into its own byte buffer,
// least significant bit first (see BitsCopy.h). It carries the network layer's packets: a value
// bounded by a known maximum costs only the bits the maximum needs (SerializeInt, WriteInt).
// A fixed-size writer that runs out of room sets the error flag and writes nothing more of that
// value; a resizable one doubles its capacity. It never logs and never stops the process.
// One thread at a time.
#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

class FBitWriter : public FArchive {
public:
    // The largest capacity in bits: the buffer's byte count must fit its int32 count.
    static constexpr int64 MaxCapacityBits = int64(2147483647) * 8;

    // A zeroed buffer of (InMaxBits + 7) / 8 bytes. With bInAllowResize, writing past the
    // capacity grows the buffer instead of failing. A negative InMaxBits counts as 0.
    explicit FBitWriter(int64 InMaxBits = 0, bool bInAllowResize = false);

    // Count bytes, as Count * 8 bits.
    virtual void Serialize(void* Src, int64 Count) override;
    // The low LengthBits bits of Src (bit 0 of its first byte first).
    virtual void SerializeBits(void* Src, int64 LengthBits) override;
    // Value clamped to ValueMax - 1, in as many bits as the maximum needs (see WriteInt).
    virtual void SerializeInt(uint32& Value, uint32 ValueMax) override;

    // Back to no bits written, every byte zeroed, the archive fields reset; the capacity stays.
    void Reset();
    void WriteBit(bool bBit);
    // Value's own bits, low first, while the bits written so far plus the next bit's weight stay
    // below ValueMax: maximum 8 takes 3 bits; maximum 10 takes 3 or 4 bits depending on the
    // value; maximum 1 or 0 takes none. Unlike SerializeInt the value is not clamped, so one
    // at or above ValueMax is cut to the bits the loop reaches (9 with maximum 8 reads back as 1).
    void WriteInt(uint32 Value, uint32 ValueMax);

    // The buffer: GetNumBytes() bytes hold the written bits, the bits past them are zero.
    FORCEINLINE const uint8* GetData() const { return Buffer.GetData(); }
    FORCEINLINE const TArray<uint8>& GetBuffer() const { return Buffer; }
    FORCEINLINE int64 GetNumBits() const { return Num; }
    FORCEINLINE int64 GetNumBytes() const { return (Num + 7) >> 3; }
    FORCEINLINE int64 GetMaxBits() const { return Max; }

private:
    friend struct FBitWriterMark;

    void SetStreamFlags();
    // Makes room for LengthBits more bits; false (with bError set) when there is none.
    bool AllowAppend(int64 LengthBits);
    void WriteBoundedInt(uint32 Value, uint32 ValueMax);

    TArray<uint8> Buffer;
    int64 Num;
    int64 Max;
    bool bAllowResize;
};

// A position in a writer to rewind to: undoes what was written after it (a value that turned
// out not to fit, say) along with any error it caused.
struct FBitWriterMark {
    FBitWriterMark() : bOverflowed(false), Num(0) {}
    explicit FBitWriterMark(const FBitWriter& Writer) : bOverflowed(Writer.bError), Num(Writer.Num) {}

    // The writer goes back to the marked bit count and error state; the bits written since are
    // zeroed. The mark must come from this writer, at or below its capacity.
    void Pop(FBitWriter& Writer) const;
    int64 GetNumBits() const { return Num; }

private:
    bool bOverflowed;
    int64 Num;
};

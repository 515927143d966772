// FBitReader: a loading archive over bits packed by FBitWriter, least significant bit first. Its
// data comes from the network and is untrusted: a read that would pass the end reads nothing,
// zeroes the caller's destination and sets the error flag, after which every read yields zeros
// and AtEnd is true. It never logs and never stops the process. One thread at a time.
#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

class FBitReader : public FArchive {
public:
    // Holds (CountBits + 7) / 8 bytes copied from Src, or zeroed when Src is null. A negative
    // count, or one beyond FBitWriter::MaxCapacityBits, gives an empty reader in error.
    explicit FBitReader(const uint8* Src = nullptr, int64 CountBits = 0);

    // Count bytes, as Count * 8 bits.
    virtual void Serialize(void* Dest, int64 Count) override;
    // Zeroes (LengthBits + 7) / 8 bytes of Dest, then fills its low LengthBits bits.
    virtual void SerializeBits(void* Dest, int64 LengthBits) override;
    // A value written by FBitWriter::SerializeInt or WriteInt with the same maximum. On error
    // Value is left as it was (when already in error) or holds the bits read before the end.
    virtual void SerializeInt(uint32& Value, uint32 ValueMax) override;
    // True when in error or every bit has been read.
    virtual bool AtEnd() override { return bError || Pos >= Num; }
    // Byte position and size (the bit position rounded down, the bit count rounded up), so that
    // the archive's counted loads (strings, arrays) refuse counts the data cannot hold before
    // allocating for them.
    virtual int64 Tell() override { return Pos >> 3; }
    virtual int64 TotalSize() override { return (Num + 7) >> 3; }

    // Replaces the data with CountBits bits read from Src (which advances) and clears the error
    // flag. When Src fails to deliver them, this reader is in error too.
    void SetData(FArchive& Src, int64 CountBits);
    // Appends CountBits bits of Src as whole bytes; the bits held so far must fill whole bytes.
    void AppendDataFromChecked(const uint8* Src, int64 CountBits);
    // 0 or 1 (0 past the end).
    uint8 ReadBit();
    // 0 when nothing can be read.
    uint32 ReadInt(uint32 ValueMax);

    FORCEINLINE int64 GetBitsLeft() const { return Num - Pos; }
    FORCEINLINE int64 GetNumBits() const { return Num; }
    FORCEINLINE int64 GetPosBits() const { return Pos; }
    // The byte holding the next bit to read.
    FORCEINLINE const uint8* GetData() const { return Buffer.GetData() + (Pos >> 3); }

private:
    friend struct FBitReaderMark;

    void SetStreamFlags();
    // Empties the reader and sets its error: a size the buffer cannot hold.
    void RejectSize();

    TArray<uint8> Buffer;
    int64 Num;
    int64 Pos;
};

// A read position to return to, or to copy the bits read since.
struct FBitReaderMark {
    FBitReaderMark() : Pos(0) {}
    explicit FBitReaderMark(const FBitReader& Reader) : Pos(Reader.Pos) {}

    // The reader goes back to the marked position (which must lie within its data).
    void Pop(FBitReader& Reader) const;
    // Out becomes the bits read since the mark, from its bit 0, with the rest of its last byte
    // zero; Out is left alone when nothing was read since the mark.
    void Copy(const FBitReader& Reader, TArray<uint8>& Out) const;
    int64 GetPos() const { return Pos; }

private:
    int64 Pos;
};

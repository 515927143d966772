/*
 * Implements MD5 and SHA-1 as incremental hashes that share one block-buffering routine. It also
 * keeps a process-wide table of expected SHA-1 hashes keyed by file name, and a task that checks
 * data against that table. Callers feed bytes with Update and then call Final once: FMD5 writes
 * its digest and wipes itself, while FSHA1 keeps its digest for GetHash and needs Reset before
 * reuse. InitializeFileHashesFromBuffer fills the hash table, and GetFileSHAHash and
 * FAsyncSHAVerify read it.
 */
#include "Misc/SecureHash.h"

#include "Containers/Map.h"
#include "HAL/MemoryOps.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

namespace SecureHashDetail {

// Bits must be from 1 to 31, because a shift by 32 is undefined in C++; every caller here passes a
// constant in that range.
FORCEINLINE uint32 RotateLeft(uint32 Value, int32 Bits) { return (Value << Bits) | (Value >> (32 - Bits)); }

// Padding: one 1-bit, then zeros up to 56 bytes modulo 64; the 8-byte length follows.
constexpr uint8 Padding[64] = {0x80};

// Gives the number of padding bytes that brings the length to 56 modulo 64. For example, 10
// buffered bytes need 46, 60 need 60 (running into the next block), and 56 need a full 64.
FORCEINLINE int32 PaddingLength(uint32 LowBitCount) {
    const int32 Index = int32((LowBitCount >> 3) & 63);
    return Index < 56 ? 56 - Index : 120 - Index;
}

// Adds Length bytes to a 64-bit bit count kept as two words, low first.
FORCEINLINE void AddBits(uint32 (&BitCount)[2], uint64 Length) {
    // The new bytes are added as bits to the joined 64-bit count, so a carry passes from the low
    // word into the high one.
    const uint64 Total = ((uint64(BitCount[1]) << 32) | BitCount[0]) + (Length << 3);
    BitCount[0] = uint32(Total);
    BitCount[1] = uint32(Total >> 32);
}

// Buffers partial blocks and transforms each full 64-byte block (of the buffer or straight
// from Data).
template <typename HasherType, typename TransformType>
FORCEINLINE void UpdateBlocks(uint8 (&Buffer)[64], uint32 (&BitCount)[2], const uint8* Data, uint64 Length,
                              HasherType* Hasher, TransformType Transform) {
    // Index is the number of bytes already buffered, taken before the count grows. With 10 bytes
    // buffered and a Length of 100, 54 bytes fill and transform the buffer, no full block follows,
    // and the last 46 are buffered.
    const uint32 Index = (BitCount[0] >> 3) & 63;
    AddBits(BitCount, Length);
    const uint64 PartLength = 64 - Index;
    uint64 Offset = 0;
    if (Length >= PartLength) {
        FMemoryOps::Memcpy(Buffer + Index, Data, SIZE_T(PartLength));
        (Hasher->*Transform)(Buffer);
        for (Offset = PartLength; Offset + 63 < Length; Offset += 64) (Hasher->*Transform)(Data + Offset);
        if (Offset < Length) FMemoryOps::Memcpy(Buffer, Data + Offset, SIZE_T(Length - Offset));
    } else if (Length > 0) {
        FMemoryOps::Memcpy(Buffer + Index, Data, SIZE_T(Length));
    }
}

// ---- MD5 (RFC 1321) ----

// floor(|sin(i + 1)| * 2^32).
constexpr uint32 Md5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Four rounds of sixteen steps; each round has its own function, word order and shifts.
template <int32 Round>
FORCEINLINE void Md5Round(uint32& A, uint32& B, uint32& C, uint32& D, const uint32 (&Words)[16]) {
    constexpr int32 Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    // Each round differs only in its mixing function, its word order and its four rotations, which
    // cycle with Step & 3.
    for (int32 Step = 0; Step < 16; ++Step) {
        uint32 Mixed;
        int32 Word;
        if constexpr (Round == 0) {
            Mixed = (B & C) | (~B & D);
            Word = Step;
        } else if constexpr (Round == 1) {
            Mixed = (B & D) | (C & ~D);
            Word = (5 * Step + 1) & 15;
        } else if constexpr (Round == 2) {
            Mixed = B ^ C ^ D;
            Word = (3 * Step + 5) & 15;
        } else {
            Mixed = C ^ (B | ~D);
            Word = (7 * Step) & 15;
        }
        const uint32 Sum = A + Mixed + Md5Sines[Round * 16 + Step] + Words[Word];
        // The registers move along one place each step, so B is the only newly computed word.
        A = D;
        D = C;
        C = B;
        B = B + RotateLeft(Sum, Shifts[Round][Step & 3]);
    }
}

// ---- File hash tables ----

struct FFileHashEntry {
    // Points into the buffer the table was loaded from, or, when bOwnsHash is set, at a heap copy
    // that the entry owns.
    const uint8* Hash = nullptr;
    bool bOwnsHash = false;
};

// Keys are lower-case file names without folders. The tables own the hashes they copied.
struct FFileHashTables {
    TMap<FString, FFileHashEntry> FullFile;
    TMap<FString, FFileHashEntry> Script;
    // Frees only owned copies; hashes that point into a caller's buffer are left alone.
    ~FFileHashTables() {
        for (TMap<FString, FFileHashEntry>* Table : {&FullFile, &Script}) {
            for (auto& Pair : *Table) {
                if (Pair.Value.bOwnsHash) FMemoryOps::Free(const_cast<uint8*>(Pair.Value.Hash));
            }
        }
    }
};

// There is one pair of tables for the process: full-file hashes, and hashes marked as script
// entries.
TMap<FString, FFileHashEntry>& FileHashTable(bool bFullFile) {
    static FFileHashTables Tables;
    return bFullFile ? Tables.FullFile : Tables.Script;
}

constexpr int32 ShaSize = 20;

} // namespace SecureHashDetail

FArchive& operator<<(FArchive& Ar, FSHAHash& Hash) { return Ar.SerializeShaHash(Hash.Hash); }

// ---- FMD5 ----

FMD5::FMD5() : State{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}, BitCount{0, 0}, Buffer{} {}

void FMD5::Update(const uint8* Input, int32 Length) {
    check(Length >= 0);
    SecureHashDetail::UpdateBlocks(Buffer, BitCount, Input, uint64(Length), this, &FMD5::Transform);
}

// Padding plus the 8 length bytes always ends exactly on a block boundary. Afterwards the object
// is all zeros rather than freshly set up, so the next message needs a new FMD5.
void FMD5::Final(uint8* Digest) {
    using namespace SecureHashDetail;
    uint8 Bits[8];
    // The length is captured before padding changes the bit count, low byte first.
    for (int32 Index = 0; Index < 8; ++Index) Bits[Index] = uint8(BitCount[Index >> 2] >> ((Index & 3) * 8));
    Update(Padding, PaddingLength(BitCount[0]));
    Update(Bits, 8);
    for (int32 Index = 0; Index < 16; ++Index) Digest[Index] = uint8(State[Index >> 2] >> ((Index & 3) * 8));
    // Nothing of the message may stay behind in memory.
    FMemoryOps::Memzero(this, sizeof(*this));
}

void FMD5::Transform(const uint8* Block) {
    using namespace SecureHashDetail;
    uint32 Words[16];
    for (int32 Index = 0; Index < 16; ++Index) {
        const uint8* Bytes = Block + Index * 4;
        // Words are read little-endian whatever the machine's byte order.
        Words[Index] = uint32(Bytes[0]) | (uint32(Bytes[1]) << 8) | (uint32(Bytes[2]) << 16) | (uint32(Bytes[3]) << 24);
    }
    uint32 A = State[0], B = State[1], C = State[2], D = State[3];
    Md5Round<0>(A, B, C, D, Words);
    Md5Round<1>(A, B, C, D, Words);
    Md5Round<2>(A, B, C, D, Words);
    Md5Round<3>(A, B, C, D, Words);
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

// ---- FSHA1 ----

FSHA1::FSHA1() : Buffer{}, Digest{}, Workspace{}, Block(Workspace) { Reset(); }

// Block must point at this object's own Workspace, never at the source's, which is why copying is
// written out by hand.
FSHA1::FSHA1(const FSHA1& Other) : Block(Workspace) { *this = Other; }

FSHA1& FSHA1::operator=(const FSHA1& Other) {
    FMemoryOps::Memcpy(State, Other.State, sizeof(State));
    FMemoryOps::Memcpy(BitCount, Other.BitCount, sizeof(BitCount));
    FMemoryOps::Memcpy(Buffer, Other.Buffer, sizeof(Buffer));
    FMemoryOps::Memcpy(Digest, Other.Digest, sizeof(Digest));
    FMemoryOps::Memcpy(Workspace, Other.Workspace, sizeof(Workspace));
    Block = Workspace;
    return *this;
}

// Buffer is not cleared: with the bit count at zero, the next Update writes from the start of the
// buffer, so stale bytes are never read.
void FSHA1::Reset() {
    State[0] = 0x67452301;
    State[1] = 0xEFCDAB89;
    State[2] = 0x98BADCFE;
    State[3] = 0x10325476;
    State[4] = 0xC3D2E1F0;
    BitCount[0] = 0;
    BitCount[1] = 0;
}

void FSHA1::Update(const uint8* Data, uint64 Length) {
    SecureHashDetail::UpdateBlocks(Buffer, BitCount, Data, Length, this, &FSHA1::Transform);
}

// Count is in code units; 300 units go in chunks of 128, 128 and 44, so the 256-byte stack buffer
// is always big enough.
void FSHA1::UpdateWithString(const TCHAR* Text, uint32 Count) {
    // Two bytes per code unit, low byte first whatever the machine's byte order.
    uint8 Bytes[256];
    while (Count > 0) {
        const uint32 Chunk = Count < 128 ? Count : 128;
        for (uint32 Index = 0; Index < Chunk; ++Index) {
            Bytes[Index * 2] = uint8(Text[Index]);
            Bytes[Index * 2 + 1] = uint8(Text[Index] >> 8);
        }
        Update(Bytes, uint64(Chunk) * 2);
        Text += Chunk;
        Count -= Chunk;
    }
}

// Final does not reset: the digest is kept for GetHash, and another Update would continue from the
// padded state.
void FSHA1::Final() {
    using namespace SecureHashDetail;
    uint8 Bits[8];
    // The length goes high word first, and each word high byte first.
    for (int32 Index = 0; Index < 8; ++Index) {
        Bits[Index] = uint8(BitCount[Index < 4 ? 1 : 0] >> ((3 - (Index & 3)) * 8));
    }
    Update(Padding, uint64(PaddingLength(BitCount[0])));
    Update(Bits, 8);
    // The digest is the five state words, each written high byte first.
    for (int32 Index = 0; Index < 20; ++Index) Digest[Index] = uint8(State[Index >> 2] >> ((3 - (Index & 3)) * 8));
}

void FSHA1::GetHash(uint8* OutHash) const { FMemoryOps::Memcpy(OutHash, Digest, sizeof(Digest)); }

// A one-shot hash on a fresh stack object; OutHash receives 20 bytes.
void FSHA1::HashBuffer(const void* Data, uint64 Length, uint8* OutHash) {
    FSHA1 Sha;
    Sha.Update(static_cast<const uint8*>(Data), Length);
    Sha.Final();
    Sha.GetHash(OutHash);
}

// One step of SHA-1: Mixed is the round's function of B, C and D.
#define FW_SHA1_STEP(MixedExpr, Constant)                                              \
    do {                                                                               \
        const uint32 Word = Step < 16 ? Block[Step] : NextScheduleWord(Block, Step);   \
        const uint32 Next = RotateLeft(A, 5) + (MixedExpr) + E + (Constant) + Word;    \
        E = D;                                                                         \
        D = C;                                                                         \
        C = RotateLeft(B, 30);                                                         \
        B = A;                                                                         \
        A = Next;                                                                      \
    } while (0)

namespace SecureHashDetail {
// The schedule only ever looks 16 words back, so it rolls through the workspace in place.
FORCEINLINE uint32 NextScheduleWord(uint32* Block, int32 Step) {
    // Slots (Step+13), (Step+8), (Step+2) and Step, modulo 16, hold the words 3, 8, 14 and 16
    // steps back, and the oldest is overwritten. For example, step 16 reads slots 13, 8, 2 and 0
    // and writes slot 0.
    const uint32 Word =
        RotateLeft(Block[(Step + 13) & 15] ^ Block[(Step + 8) & 15] ^ Block[(Step + 2) & 15] ^ Block[Step & 15], 1);
    Block[Step & 15] = Word;
    return Word;
}
} // namespace SecureHashDetail

void FSHA1::Transform(const uint8* Data) {
    using namespace SecureHashDetail;
    for (int32 Index = 0; Index < 16; ++Index) {
        const uint8* Bytes = Data + Index * 4;
        Block[Index] = (uint32(Bytes[0]) << 24) | (uint32(Bytes[1]) << 16) | (uint32(Bytes[2]) << 8) | uint32(Bytes[3]);
    }
    uint32 A = State[0], B = State[1], C = State[2], D = State[3], E = State[4];
    // Four rounds of twenty steps, each with its own function and constant.
    int32 Step = 0;
    for (; Step < 20; ++Step) FW_SHA1_STEP((B & C) | (~B & D), 0x5A827999u);
    for (; Step < 40; ++Step) FW_SHA1_STEP(B ^ C ^ D, 0x6ED9EBA1u);
    for (; Step < 60; ++Step) FW_SHA1_STEP((B & C) | (B & D) | (C & D), 0x8F1BBCDCu);
    for (; Step < 80; ++Step) FW_SHA1_STEP(B ^ C ^ D, 0xCA62C1D6u);
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
}

#undef FW_SHA1_STEP

// The buffer is a run of entries, each a zero-terminated name followed by 20 hash bytes; a "+++"
// name sends every later entry to the script table. Without bCopyHashes the entries point into
// Buffer, which must then outlive the tables.
void FSHA1::InitializeFileHashesFromBuffer(const uint8* Buffer, int32 BufferSize, bool bCopyHashes) {
    using namespace SecureHashDetail;
    bool bScriptEntries = false;
    int32 Offset = 0;
    while (Offset < BufferSize) {
        int32 NameEnd = Offset;
        while (NameEnd < BufferSize && Buffer[NameEnd] != 0) ++NameEnd;
        // An unterminated name, or an empty one (the zero padding a resource may end with),
        // ends the table.
        if (NameEnd >= BufferSize || NameEnd == Offset) break;
        const int32 NameLength = NameEnd - Offset;
        const uint8* Name = Buffer + Offset;
        Offset = NameEnd + 1;
        if (NameLength == 3 && Name[0] == '+' && Name[1] == '+' && Name[2] == '+') {
            bScriptEntries = true;
            continue;
        }
        // A name whose 20 hash bytes are cut short ends the table.
        if (BufferSize - Offset < ShaSize) break;

        // Names are widened byte by byte.
        FString Key;
        Key.Reserve(NameLength);
        for (int32 Index = 0; Index < NameLength; ++Index) Key.AppendChar(TCHAR(Name[Index]));
        // Lower-cased so that lookups by GetFileSHAHash, which lower-cases too, ignore letter
        // case.
        Key.ToLowerInline();

        FFileHashEntry Entry;
        Entry.Hash = Buffer + Offset;
        if (bCopyHashes) {
            uint8* Copy = static_cast<uint8*>(FMemoryOps::Malloc(ShaSize));
            FMemoryOps::Memcpy(Copy, Buffer + Offset, ShaSize);
            Entry.Hash = Copy;
            Entry.bOwnsHash = true;
        }
        Offset += ShaSize;

        TMap<FString, FFileHashEntry>& Table = FileHashTable(!bScriptEntries);
        // A repeated name replaces the earlier entry, freeing its hash if the table owned it.
        if (FFileHashEntry* Existing = Table.Find(Key)) {
            if (Existing->bOwnsHash) FMemoryOps::Free(const_cast<uint8*>(Existing->Hash));
            *Existing = Entry;
        } else {
            Table.Add(std::move(Key), std::move(Entry));
        }
    }
}

bool FSHA1::GetFileSHAHash(const TCHAR* Pathname, uint8* OutHash, bool bIsFullFileHash) {
    using namespace SecureHashDetail;
    // Only the file name counts, so files with the same name in different folders share an entry.
    // OutHash may be null to test only whether an entry exists.
    const FString Key = FPaths::GetCleanFilename(FString(Pathname)).ToLower();
    const FFileHashEntry* Entry = FileHashTable(bIsFullFileHash).Find(Key);
    if (!Entry) return false;
    if (OutHash) FMemoryOps::Memcpy(OutHash, Entry->Hash, ShaSize);
    return true;
}

// ---- FAsyncSHAVerify ----

FAsyncSHAVerify::FAsyncSHAVerify(void* InData, int32 InDataSize, bool bInOwnsData, const TCHAR* InPath)
    : Data(InData), DataSize(InDataSize), Path(InPath), bOwnsData(bInOwnsData) {}

void FAsyncSHAVerify::DoWork() {
    Result = EResult::NoHashRegistered;
    // An empty path or a missing registered hash leaves the result as NoHashRegistered; owned data
    // is freed whatever the result.
    if (Path.Len() > 0 && FSHA1::GetFileSHAHash(*Path, ExpectedHash.Hash, true)) {
        FSHAHash Actual;
        FSHA1::HashBuffer(Data, DataSize > 0 ? uint64(DataSize) : 0, Actual.Hash);
        Result = Actual == ExpectedHash ? EResult::Matched : EResult::Mismatched;
    }
    if (bOwnsData) {
        FMemoryOps::Free(Data);
        Data = nullptr;
    }
}

#include "UObject/NameTypes.h"

#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "Serialization/Archive.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace {

constexpr int32 NameHashBucketCount = 4096;
constexpr int32 NameHashBucketMask = NameHashBucketCount - 1;
constexpr int32 EntryBlockSize = 65536;
constexpr int32 EntryHeaderSize = 16;
constexpr int32 HardcodedIndexRange = FName::FirstRuntimeNameIndex;
constexpr const char* NamesSourceFile = "Runtime/Core/Private/UObject/VortanNames";

// The table hash is the right-shifting update h = (h >> 8) ^ T[(h ^ c) & 0xFF] over the
// most-significant-bit-first CRC table of 0x04C11DB7, starting at 0 with no final XOR. The update
// is linear in h and c, so eight bytes can be folded at once with seven derived tables (Tk[i] is
// Tk-1[i] pushed through one more zero byte); the result is identical to the byte-wise form.
struct FNameHashTables {
    uint32 T[8][256];
    constexpr FNameHashTables() : T() {
        for (uint32 Index = 0; Index < 256; ++Index) {
            uint32 Crc = Index << 24;
            for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : (Crc << 1);
            T[0][Index] = Crc;
        }
        for (int32 Table = 1; Table < 8; ++Table) {
            for (uint32 Index = 0; Index < 256; ++Index) {
                const uint32 Prev = T[Table - 1][Index];
                T[Table][Index] = (Prev >> 8) ^ T[0][Prev & 0xFF];
            }
        }
    }
};
constexpr FNameHashTables NameHashTables;

// C-locale case folding: only a-z / A-Z change, whatever the locale of the process.
constexpr uint32 UpperAscii(uint32 Char) { return (Char - u'a' < 26u) ? Char - 32 : Char; }
constexpr uint32 LowerAscii(uint32 Char) { return (Char - u'A' < 26u) ? Char + 32 : Char; }

// Upper-cases the eight bytes of Word that are a-z; bytes of 128 and above are left alone.
constexpr uint64 UpperAscii8(uint64 Word) {
    const uint64 Low7 = Word & 0x7F7F7F7F7F7F7F7Full;
    const uint64 AtLeastA = Low7 + 0x1F1F1F1F1F1F1F1Full; // top bit set where the 7-bit value >= 'a'
    const uint64 AboveZ = Low7 + 0x0505050505050505ull;   // top bit set where the 7-bit value > 'z'
    const uint64 IsLower = AtLeastA & ~AboveZ & ~Word & 0x8080808080808080ull;
    return Word ^ (IsLower >> 2);
}

// Lower-cases the eight bytes of Word that are A-Z; bytes of 128 and above are left alone.
constexpr uint64 LowerAscii8(uint64 Word) {
    const uint64 Low7 = Word & 0x7F7F7F7F7F7F7F7Full;
    const uint64 AtLeastA = Low7 + 0x3F3F3F3F3F3F3F3Full; // top bit set where the 7-bit value >= 'A'
    const uint64 AboveZ = Low7 + 0x2525252525252525ull;   // top bit set where the 7-bit value > 'Z'
    const uint64 IsUpper = AtLeastA & ~AboveZ & ~Word & 0x8080808080808080ull;
    return Word ^ (IsUpper >> 2);
}
static_assert(LowerAscii8(0x5B5A41403F7A61C1ull) == 0x5B7A61403F7A61C1ull);
static_assert(UpperAscii8(0x7B7A61605F5A41E1ull) == 0x7B5A41605F5A41E1ull);

constexpr uint32 HashStep(uint32 Hash, uint32 Byte) { return (Hash >> 8) ^ NameHashTables.T[0][(Hash ^ Byte) & 0xFF]; }

static_assert(PLATFORM_LITTLE_ENDIAN, "LoadBytes8 puts the first character in the lowest byte");

// Eight characters, all below 256, as eight bytes with the first one lowest. Compile-time
// evaluation (the hash checks below) reads them one by one.
template <typename CharType>
constexpr uint64 LoadBytes8(const CharType* Text) {
    if (std::is_constant_evaluated()) {
        uint64 Word = 0;
        for (int32 Byte = 0; Byte < 8; ++Byte) Word |= uint64(std::make_unsigned_t<CharType>(Text[Byte])) << (8 * Byte);
        return Word;
    }
    if constexpr (sizeof(CharType) == 1) {
        uint64 Word;
        __builtin_memcpy(&Word, Text, 8);
        return Word;
    } else {
        uint64 Units[2];
        __builtin_memcpy(Units, Text, 16);
        // Each 16-bit unit has a zero high byte: squeeze the low bytes together, four per half.
        for (uint64& Half : Units) {
            Half = (Half | (Half >> 8)) & 0x0000FFFF0000FFFFull;
            Half = (Half | (Half >> 16)) & 0x00000000FFFFFFFFull;
        }
        return Units[0] | (Units[1] << 32);
    }
}

// The 8-bit hash of a text whose characters are all below 256 (8-bit text, or wide text of plain
// ASCII, which is stored as 8-bit text and must hash the same).
template <typename CharType>
constexpr uint32 HashAnsi(const CharType* Text, int32 Len) {
    using UnsignedType = std::make_unsigned_t<CharType>;
    uint32 Hash = 0;
    int32 Pos = 0;
    const auto& T = NameHashTables.T;
    // Folds the eight bytes of Word into the hash, first byte lowest.
    auto Fold8 = [&T](uint64 Word) {
        const uint32 Low = uint32(Word);
        const uint32 High = uint32(Word >> 32);
        return T[7][Low & 0xFF] ^ T[6][(Low >> 8) & 0xFF] ^ T[5][(Low >> 16) & 0xFF] ^ T[4][Low >> 24] ^
               T[3][High & 0xFF] ^ T[2][(High >> 8) & 0xFF] ^ T[1][(High >> 16) & 0xFF] ^ T[0][High >> 24];
    };
    for (; Pos + 8 <= Len; Pos += 8) Hash = Fold8(UpperAscii8(LoadBytes8(Text + Pos)) ^ Hash);
    // The last 1 to 7 bytes in one step. Folding R bytes equals folding eight whose first 8 - R
    // are zero and whose last R are the rest mixed with the hash; the part of the hash that is
    // not mixed in (R < 4) is shifted out instead. With 8 or more characters the rest is read
    // as the last eight characters, so no loop depends on R.
    if (const int32 Rest = Len - Pos; Rest > 0) {
        const int32 Unused = 8 * (8 - Rest);
        uint64 Word = 0;
        if (Len >= 8) {
            Word = LoadBytes8(Text + Len - 8) >> Unused;
        } else {
            for (int32 Byte = 0; Byte < Rest; ++Byte) Word |= uint64(UnsignedType(Text[Pos + Byte])) << (8 * Byte);
        }
        const uint64 Mixed = ((UpperAscii8(Word) ^ Hash) << Unused);
        Hash = (Rest < 4 ? Hash >> (8 * Rest) : 0) ^ Fold8(Mixed);
    }
    return Hash;
}

constexpr uint32 HashAnsiBytewise(const ANSICHAR* Text, int32 Len) {
    uint32 Hash = 0;
    for (int32 Pos = 0; Pos < Len; ++Pos) Hash = HashStep(Hash, UpperAscii(uint8(Text[Pos])));
    return Hash;
}

// Each 16-bit unit upper-cased, then its low and high byte.
constexpr uint32 HashWide(const WIDECHAR* Text, int32 Len) {
    uint32 Hash = 0;
    for (int32 Pos = 0; Pos < Len; ++Pos) {
        const uint32 Upper = UpperAscii(Text[Pos]);
        Hash = HashStep(Hash, Upper & 0xFF);
        Hash = HashStep(Hash, Upper >> 8);
    }
    return Hash;
}

static_assert(HashAnsi("abc", 3) == 0xCDC14898u && HashAnsi("ABC", 3) == 0xCDC14898u);
static_assert(HashAnsi(u"Abc_Def{z}", 10) == HashAnsi("aBC_dEF{Z}", 10));
static_assert(HashAnsi("MeshEmitterDynamicParameter_zZ{\x7f", 32) ==
              HashAnsiBytewise("MESHEMITTERDYNAMICPARAMETER_ZZ{\x7f", 32));
static_assert(HashAnsi("a\xe1\xc1z`{@[", 8) == HashAnsiBytewise("A\xe1\xc1Z`{@[", 8));
constexpr bool HashAnsiMatchesBytewiseForEveryLength() {
    const char Mixed[] = "MeshEmitter\xe9ynamicParameter_zZ{\x7f";
    const char Upper[] = "MESHEMITTER\xe9YNAMICPARAMETER_ZZ{\x7f";
    const char16_t Wide[] = u"MeshEmitterDynamicParameter_zZ{\x7f";
    const char WideUpper[] = "MESHEMITTERDYNAMICPARAMETER_ZZ{\x7f";
    for (int32 Len = 0; Len < int32(sizeof(Mixed)) - 1; ++Len) {
        if (HashAnsi(Mixed, Len) != HashAnsiBytewise(Upper, Len)) return false;
        if (HashAnsi(Wide, Len) != HashAnsiBytewise(WideUpper, Len)) return false;
    }
    return true;
}
static_assert(HashAnsiMatchesBytewiseForEveryLength());

template <typename CharType>
FORCEINLINE int32 TextLength(const CharType* Text) {
    const CharType* End = Text;
    while (*End) ++End;
    return int32(End - Text);
}

FORCEINLINE bool IsAsciiDigit(uint32 Char) { return Char - u'0' < 10u; }

// The "_N" rule: the text ends in a run of digits preceded by '_', the run has no leading zero
// unless it is a single 0, and its value is at most 2147483647. OutBaseLen is the length before
// the '_' (not yet cut).
template <typename CharType>
bool ParseNumberSuffix(const CharType* Name, int32 Len, int32& OutBaseLen, int32& OutValue) {
    if (Len <= 0 || !IsAsciiDigit(Name[Len - 1])) return false;
    int32 Pos = Len - 1;
    while (Pos > 0 && IsAsciiDigit(Name[Pos])) --Pos;
    if (Name[Pos] != u'_') return false;
    const int32 FirstDigit = Pos + 1;
    if (Len - FirstDigit > 1 && Name[FirstDigit] == u'0') return false;
    int64 Value = 0;
    for (int32 Digit = FirstDigit; Digit < Len; ++Digit) {
        Value = Value * 10 + (Name[Digit] - u'0');
        if (Value > 2147483647) return false; // saturates long before int64 could overflow
    }
    OutBaseLen = Pos;
    OutValue = int32(Value);
    return true;
}

// ---- Process-wide state. All of it is zero-initialised before any static constructor runs,
// so names made by static initialisers in any order find it valid. ----
FNameTable GNameTable;
FNameEntry* NameHash[NameHashBucketCount];
bool bNameTableInitialized;
alignas(FCriticalSection) unsigned char NameCriticalSectionStorage[sizeof(FCriticalSection)];
FCriticalSection* NameCriticalSection;
// The 64 KB block entries are carved from; guarded by NameCriticalSection.
uint8* CurrentEntryBlock;
int32 CurrentEntryBlockUsed = EntryBlockSize;

// The look-up side of each bucket. With 4096 buckets a table of 50,000 names has chains of about
// twelve entries, and walking a chain costs a cache miss per entry. Each bucket therefore also
// keeps its entries' full hashes packed together: a look-up scans the hashes of a whole bucket in
// one cache line and touches the text of an entry only when its hash matches. The bucket chains
// stay as they are; this is an index over them, holding the same entries.
//
// A bucket's first 15 entries live in two static arrays: one 64-byte line holds the count and
// their hashes (256 KB for all buckets, the part every look-up scans), two more their entry
// pointers and the overflow pointer. All three lines are at addresses known from the hash alone,
// so nothing stands between the hash and the scan, and the pointer lines are fetched while the
// hashes are compared. Entries from the 16th on go to overflow groups of 16 (one line of hashes,
// two of pointers).
constexpr int32 InlineSlots = 15;
constexpr int32 SlotsPerGroup = 16;
struct alignas(64) FNameSlotGroup {
    uint32 Hashes[SlotsPerGroup];
    FNameEntry* Entries[SlotsPerGroup];
};
static_assert(sizeof(FNameSlotGroup) == 192 && offsetof(FNameSlotGroup, Entries) == 64);

// Slots are only appended, under NameCriticalSection: the slot is written, then Count is raised
// with a release store, and readers load Count with acquire before reading slots below it. When
// the overflow groups are full they are copied into an array twice as large, which is published
// (release) before Count is raised past the old size; a reader that loads Count and then
// Overflow (both acquire) therefore always sees at least Count written slots. Replaced arrays are
// never freed, since a reader may still be scanning one; they add at most as much again as the
// live arrays. Each array ends in a pointer to the array it replaced, which readers never touch,
// so the replaced ones stay reachable rather than leaked.
struct alignas(64) FNameBucketHashes {
    int32 Count;
    uint32 Hashes[InlineSlots];
};
struct alignas(64) FNameBucketEntries {
    FNameEntry* Entries[InlineSlots];
    FNameSlotGroup* Overflow;
};
static_assert(sizeof(FNameBucketHashes) == 64 && sizeof(FNameBucketEntries) == 128);
FNameBucketHashes NameBucketHashes[NameHashBucketCount];
FNameBucketEntries NameBucketEntries[NameHashBucketCount];
// Overflow groups allocated per bucket; only used under the lock.
int32 NameBucketOverflowCapacity[NameHashBucketCount];

void EnsureCriticalSection() {
    if (!NameCriticalSection) NameCriticalSection = new (NameCriticalSectionStorage) FCriticalSection();
}

void LockNameTable() {
    EnsureCriticalSection();
    if (!NameCriticalSection->TryLock()) NameCriticalSection->Lock();
}

// Under the lock. Chunks are published before any index inside them is handed out.
void EnsureChunkFor(int32 Index) {
    while (Index / FNameTable::ChunkSize >= GNameTable.NumChunks) {
        const SIZE_T Bytes = SIZE_T(FNameTable::ChunkSize) * sizeof(FNameEntry*);
        FNameEntry** Chunk = static_cast<FNameEntry**>(FMemoryOps::Malloc(Bytes));
        FMemoryOps::Memzero(Chunk, Bytes);
        if (FPlatformAtomics::InterlockedCompareExchangePointer(&GNameTable.Chunks[GNameTable.NumChunks], Chunk,
                                                                static_cast<FNameEntry**>(nullptr)) == nullptr) {
            __atomic_store_n(&GNameTable.NumChunks, GNameTable.NumChunks + 1, __ATOMIC_RELEASE);
        } else {
            FMemoryOps::Free(Chunk);
        }
    }
}

// Under the lock. Entries are bump-allocated, 8-byte aligned, and never freed; a text too long
// for a block gets a block of its own.
FNameEntry* AllocateEntry(int32 Size) {
    const int32 Rounded = (Size + 7) & ~7;
    if (Rounded > EntryBlockSize) return static_cast<FNameEntry*>(FMemoryOps::Malloc(SIZE_T(Rounded)));
    if (EntryBlockSize - CurrentEntryBlockUsed < Rounded) {
        CurrentEntryBlock = static_cast<uint8*>(FMemoryOps::Malloc(EntryBlockSize));
        CurrentEntryBlockUsed = 0;
    }
    FNameEntry* Entry = reinterpret_cast<FNameEntry*>(CurrentEntryBlock + CurrentEntryBlockUsed);
    CurrentEntryBlockUsed += Rounded;
    return Entry;
}

// Under the lock, after the entry is reachable through its index slot.
void AppendBucketSlot(int32 BucketIndex, uint32 Hash, FNameEntry* Entry) {
    FNameBucketHashes& Slots = NameBucketHashes[BucketIndex];
    FNameBucketEntries& SlotEntries = NameBucketEntries[BucketIndex];
    const int32 Count = Slots.Count;
    if (Count < InlineSlots) {
        Slots.Hashes[Count] = Hash;
        SlotEntries.Entries[Count] = Entry;
    } else {
        const int32 Slot = Count - InlineSlots;
        int32& Capacity = NameBucketOverflowCapacity[BucketIndex];
        if (Slot == Capacity * SlotsPerGroup) {
            const int32 NewCapacity = Capacity ? Capacity * 2 : 1;
            const SIZE_T GroupBytes = SIZE_T(NewCapacity) * sizeof(FNameSlotGroup);
            FNameSlotGroup* NewGroups = static_cast<FNameSlotGroup*>(
                FMemoryOps::Malloc(GroupBytes + sizeof(FNameSlotGroup*), alignof(FNameSlotGroup)));
            FMemoryOps::Memcpy(reinterpret_cast<uint8*>(NewGroups) + GroupBytes, &SlotEntries.Overflow, sizeof(FNameSlotGroup*));
            if (SlotEntries.Overflow) FMemoryOps::Memcpy(NewGroups, SlotEntries.Overflow, SIZE_T(Capacity) * sizeof(FNameSlotGroup));
            __atomic_store_n(&SlotEntries.Overflow, NewGroups, __ATOMIC_RELEASE);
            Capacity = NewCapacity;
        }
        FNameSlotGroup& Group = SlotEntries.Overflow[Slot / SlotsPerGroup];
        Group.Hashes[Slot % SlotsPerGroup] = Hash;
        Group.Entries[Slot % SlotsPerGroup] = Entry;
    }
    __atomic_store_n(&Slots.Count, Count + 1, __ATOMIC_RELEASE);
}

template <typename CharType>
FORCEINLINE const CharType* EntryText(const FNameEntry* Entry) {
    if constexpr (sizeof(CharType) == 1) return Entry->GetAnsiName();
    else return Entry->GetWideName();
}

// Case-insensitive (C locale) equality of an entry's text, stored as StoredChar, with Len
// characters of Name (a wide query of plain ASCII is compared against 8-bit entries).
template <typename StoredChar, typename QueryChar>
FORCEINLINE bool EntryTextEquals(const FNameEntry* Entry, const QueryChar* Name, int32 Len) {
    const StoredChar* Text = EntryText<StoredChar>(Entry);
    int32 Pos = 0;
    if constexpr (sizeof(StoredChar) == 1) {
        // Eight characters at a time. A word of the entry is only read while every character
        // before it matched a non-zero query character, so the entry's terminator lies at or
        // after the word's start; the entry's text starts 8-aligned and its size is rounded up
        // to 8 bytes, so the word is inside the entry.
        for (; Pos + 8 <= Len; Pos += 8) {
            uint64 Stored;
            __builtin_memcpy(&Stored, Text + Pos, 8);
            const uint64 Query = LoadBytes8(Name + Pos);
            if (Stored != Query && LowerAscii8(Stored) != LowerAscii8(Query)) return false;
        }
    }
    for (; Pos < Len; ++Pos) {
        const uint32 A = std::make_unsigned_t<StoredChar>(Text[Pos]);
        const uint32 B = std::make_unsigned_t<QueryChar>(Name[Pos]);
        if (A != B && LowerAscii(A) != LowerAscii(B)) return false; // also stops at a shorter entry's zero
    }
    return Text[Len] == 0;
}

} // namespace

// Friend of FNameEntry: the parts of find-or-add that touch its private fields.
struct FNameTableDetail {
    static FName MakeName(int32 Index, int32 Number) { return FName(Index, Number); }

    static_assert(offsetof(FNameEntry, HashNext) == 8 && offsetof(FNameEntry, AnsiName) == EntryHeaderSize,
                  "entry header is index word, padding, next link");

    // Lock-free. The slots are scanned newest first, the order of the bucket chain, so a text
    // that a hard-coded index added a second time resolves as the chain would resolve it.
    template <typename StoredChar, typename QueryChar>
    static FORCEINLINE FNameEntry* Find(int32 BucketIndex, const QueryChar* Name, int32 Len, uint32 Hash) {
        const FNameBucketHashes& Slots = NameBucketHashes[BucketIndex];
        const FNameBucketEntries& SlotEntries = NameBucketEntries[BucketIndex];
        __builtin_prefetch(&SlotEntries.Entries[0]);
        __builtin_prefetch(&SlotEntries.Entries[8]);
        const int32 Count = __atomic_load_n(&Slots.Count, __ATOMIC_ACQUIRE);
        if (FW_UNLIKELY(Count > InlineSlots)) {
            const FNameSlotGroup* Groups = __atomic_load_n(&SlotEntries.Overflow, __ATOMIC_ACQUIRE);
            const int32 Last = Count - InlineSlots - 1;
            int32 InGroup = Last % SlotsPerGroup + 1;
            for (const FNameSlotGroup* Group = Groups + Last / SlotsPerGroup; Group >= Groups; --Group) {
                if (FNameEntry* Found = FindInSlots<StoredChar>(Group->Hashes, Group->Entries, InGroup, Name, Len, Hash)) {
                    return Found;
                }
                InGroup = SlotsPerGroup;
            }
        }
        return FindInSlots<StoredChar>(Slots.Hashes, SlotEntries.Entries, Count < InlineSlots ? Count : InlineSlots, Name, Len, Hash);
    }

    template <typename StoredChar, typename QueryChar>
    static FORCEINLINE FNameEntry* FindInSlots(const uint32* Hashes, FNameEntry* const* Entries, int32 Num,
                                               const QueryChar* Name, int32 Len, uint32 Hash) {
        constexpr int32 WideBit = sizeof(StoredChar) == 2 ? 1 : 0;
        for (int32 Slot = Num - 1; Slot >= 0; --Slot) {
            if (Hashes[Slot] != Hash) continue;
            FNameEntry* Entry = Entries[Slot];
            if ((Entry->IndexWord & 1) == WideBit && EntryTextEquals<StoredChar>(Entry, Name, Len)) return Entry;
        }
        return nullptr;
    }

    // Name holds Len characters (not necessarily terminated there), all representable as
    // StoredChar; Hash is the table hash of the text in that width.
    template <typename StoredChar, typename QueryChar>
    static FORCEINLINE bool FindOrAdd(const QueryChar* Name, int32 Len, uint32 Hash, ENameFindMode FindType, int32& InOutIndex) {
        if (InOutIndex < 0) {
            if (FNameEntry* Found = Find<StoredChar>(int32(Hash & NameHashBucketMask), Name, Len, Hash)) {
                InOutIndex = Found->GetIndex();
                return true;
            }
            if (FindType == ENameFindMode::Find) return false;
        }
        return Add<StoredChar>(Name, Len, Hash, InOutIndex);
    }

    // The locked part of FindOrAdd, kept out of line so that the look-up path stays small.
    template <typename StoredChar, typename QueryChar>
    static FORCENOINLINE bool Add(const QueryChar* Name, int32 Len, uint32 Hash, int32& InOutIndex) {
        constexpr bool bWide = sizeof(StoredChar) == 2;
        FNameEntry** Bucket = &NameHash[Hash & NameHashBucketMask];
        const int32 BucketIndex = int32(Hash & NameHashBucketMask);
        LockNameTable();
        if (InOutIndex < 0) {
            // Another thread may have added the text since the lock-free walk.
            if (FNameEntry* Found = Find<StoredChar>(BucketIndex, Name, Len, Hash)) {
                InOutIndex = Found->GetIndex();
                NameCriticalSection->Unlock();
                return true;
            }
        }
        FNameEntry* const OldHead = *Bucket;
        if (InOutIndex < 0) {
            const int32 NewIndex = GNameTable.NumElements;
            if (NewIndex >= FNameTable::MaxIndices) {
                NameCriticalSection->Unlock();
                LowLevelFatalError(NamesSourceFile, __LINE__, u"Name table is full (%i names).", NewIndex);
                ReportAssertionFailure(nullptr, NamesSourceFile, __LINE__, u"Name table is full (%i names).", NewIndex);
                return false;
            }
            EnsureChunkFor(NewIndex);
            __atomic_store_n(&GNameTable.NumElements, NewIndex + 1, __ATOMIC_RELEASE);
            InOutIndex = NewIndex;
        } else {
            checkf(InOutIndex < GNameTable.NumElements, u"Hard-coded name index %i is outside the reserved range.", InOutIndex);
        }

        const int32 Size = EntryHeaderSize + (Len + 1) * int32(sizeof(StoredChar));
        FNameEntry* Entry = AllocateEntry(Size);
        Entry->IndexWord = InOutIndex * 2 + (bWide ? 1 : 0);
        Entry->HashNext = OldHead;
        StoredChar* Text = const_cast<StoredChar*>(EntryText<StoredChar>(Entry));
        for (int32 Pos = 0; Pos < Len; ++Pos) Text[Pos] = StoredChar(Name[Pos]);
        Text[Len] = 0;

        // The entry is complete before anyone can reach it: first through its index slot, then
        // through the bucket chain and the bucket's look-up slots.
        FNameEntry** Chunk = GNameTable.Chunks[InOutIndex / FNameTable::ChunkSize];
        FNameEntry* Existing = FPlatformAtomics::InterlockedCompareExchangePointer(
            &Chunk[InOutIndex % FNameTable::ChunkSize], Entry, static_cast<FNameEntry*>(nullptr));
        if (Existing != nullptr) {
            const FString NewText = Entry->GetPlainString();
            const FString OldText = Existing->GetPlainString();
            NameCriticalSection->Unlock();
            LowLevelFatalError(NamesSourceFile, 690,
                               u"Hardcoded name '%s' at index %i was duplicated (or unexpected concurrency). Existing entry is '%s'.",
                               *NewText, InOutIndex, *OldText);
            ReportAssertionFailure(nullptr, NamesSourceFile, 690,
                                   u"Hardcoded name '%s' at index %i was duplicated (or unexpected concurrency). Existing entry is '%s'.",
                                   *NewText, InOutIndex, *OldText);
            return false;
        }
        FPlatformAtomics::InterlockedCompareExchangePointer(Bucket, Entry, OldHead);
        AppendBucketSlot(Hash & NameHashBucketMask, Hash, Entry);
        NameCriticalSection->Unlock();
        return true;
    }
};

namespace {

template <typename StoredChar, typename QueryChar>
FORCEINLINE void FindOrAddForName(FName& Out, const QueryChar* Name, int32 Len, uint32 Hash, int32 Number,
                                  ENameFindMode FindType, int32 HardcodeIndex) {
    int32 Index = HardcodeIndex;
    if (FNameTableDetail::FindOrAdd<StoredChar>(Name, Len, Hash, FindType, Index)) {
        Out = FNameTableDetail::MakeName(Index, Number);
    } else {
        Out = FName();
    }
}

template <typename CharType>
void InitFromText(FName& Out, const CharType* Name, int32 Number, ENameFindMode FindType, bool bSplitName,
                  int32 HardcodeIndex) {
    if (FW_UNLIKELY(!bNameTableInitialized)) FName::InitNameTable();
    // One pass for the length and, for wide text, whether any character needs 16 bits.
    uint32 AllBits = 0;
    const CharType* End = Name;
    // Four characters a step: a character is read only once the one before it is known not to
    // be the terminator.
    for (;; End += 4) {
        if (!End[0]) break;
        AllBits |= uint32(std::make_unsigned_t<CharType>(End[0]));
        if (!End[1]) { End += 1; break; }
        AllBits |= uint32(std::make_unsigned_t<CharType>(End[1]));
        if (!End[2]) { End += 2; break; }
        AllBits |= uint32(std::make_unsigned_t<CharType>(End[2]));
        if (!End[3]) { End += 3; break; }
        AllBits |= uint32(std::make_unsigned_t<CharType>(End[3]));
    }
    int32 Len = int32(End - Name);
    if (Number == 0 && bSplitName && Len > 0 && IsAsciiDigit(Name[Len - 1])) {
        int32 BaseLen = 0;
        int32 Value = 0;
        if (ParseNumberSuffix(Name, Len, BaseLen, Value)) {
            Len = BaseLen < NAME_SIZE - 1 ? BaseLen : NAME_SIZE - 1;
            Number = int32(uint32(Value) + 1u);
            if constexpr (sizeof(CharType) == 2) {
                if (AllBits >= 128) { // the suffix is ASCII: decide the width on the base alone
                    AllBits = 0;
                    for (int32 Pos = 0; Pos < Len; ++Pos) AllBits |= Name[Pos];
                }
            }
        }
    }
    if (Len == 0) {
        Out = FName();
        return;
    }
    if (sizeof(CharType) == 1 || AllBits < 128) {
        // 8-bit text, and wide text of plain ASCII, are stored, hashed and compared as 8 bits.
        FindOrAddForName<ANSICHAR>(Out, Name, Len, HashAnsi(Name, Len), Number, FindType, HardcodeIndex);
    } else if constexpr (sizeof(CharType) == 2) {
        FindOrAddForName<WIDECHAR>(Out, Name, Len, HashWide(Name, Len), Number, FindType, HardcodeIndex);
    }
}

struct FHardcodedName {
    EName Index;
    const TCHAR* Text;
};

#define FW_HARDCODED_NAME(Name) {NAME_##Name, TEXT(#Name)}
constexpr FHardcodedName HardcodedNames[] = {
    FW_HARDCODED_NAME(None), FW_HARDCODED_NAME(ByteProperty), FW_HARDCODED_NAME(IntProperty),
    FW_HARDCODED_NAME(BoolProperty), FW_HARDCODED_NAME(FloatProperty), FW_HARDCODED_NAME(ObjectProperty),
    FW_HARDCODED_NAME(NameProperty), FW_HARDCODED_NAME(DelegateProperty), FW_HARDCODED_NAME(ClassProperty),
    FW_HARDCODED_NAME(ArrayProperty), FW_HARDCODED_NAME(StructProperty), FW_HARDCODED_NAME(VectorProperty),
    FW_HARDCODED_NAME(RotatorProperty), FW_HARDCODED_NAME(StrProperty), FW_HARDCODED_NAME(TextProperty),
    FW_HARDCODED_NAME(InterfaceProperty), FW_HARDCODED_NAME(MulticastDelegateProperty),
    FW_HARDCODED_NAME(WeakObjectProperty), FW_HARDCODED_NAME(LazyObjectProperty),
    FW_HARDCODED_NAME(AssetObjectProperty), FW_HARDCODED_NAME(UInt64Property), FW_HARDCODED_NAME(UInt32Property),
    FW_HARDCODED_NAME(UInt16Property), FW_HARDCODED_NAME(Int64Property), FW_HARDCODED_NAME(Int16Property),
    FW_HARDCODED_NAME(Int8Property), FW_HARDCODED_NAME(AssetSubclassOfProperty),
    FW_HARDCODED_NAME(Core), FW_HARDCODED_NAME(Engine), FW_HARDCODED_NAME(Editor), FW_HARDCODED_NAME(CoreUObject),
    FW_HARDCODED_NAME(Cylinder), FW_HARDCODED_NAME(BoxSphereBounds), FW_HARDCODED_NAME(Sphere), FW_HARDCODED_NAME(Box),
    FW_HARDCODED_NAME(Vector2D), FW_HARDCODED_NAME(IntRect), FW_HARDCODED_NAME(IntPoint), FW_HARDCODED_NAME(Vector4),
    FW_HARDCODED_NAME(Name), FW_HARDCODED_NAME(Vector), FW_HARDCODED_NAME(Rotator), FW_HARDCODED_NAME(SHVector),
    FW_HARDCODED_NAME(Color), FW_HARDCODED_NAME(Plane), FW_HARDCODED_NAME(Matrix), FW_HARDCODED_NAME(LinearColor),
    FW_HARDCODED_NAME(AdvanceFrame), FW_HARDCODED_NAME(Pointer), FW_HARDCODED_NAME(Double), FW_HARDCODED_NAME(Quat),
    FW_HARDCODED_NAME(Self), FW_HARDCODED_NAME(Transform),
    FW_HARDCODED_NAME(Object), FW_HARDCODED_NAME(Camera), FW_HARDCODED_NAME(Actor),
    FW_HARDCODED_NAME(ObjectRedirector), FW_HARDCODED_NAME(ObjectArchetype), FW_HARDCODED_NAME(Class),
    FW_HARDCODED_NAME(State), FW_HARDCODED_NAME(TRUE), FW_HARDCODED_NAME(FALSE), FW_HARDCODED_NAME(Enum),
    FW_HARDCODED_NAME(Default), FW_HARDCODED_NAME(Skip), FW_HARDCODED_NAME(Input), FW_HARDCODED_NAME(Package),
    FW_HARDCODED_NAME(Groups), FW_HARDCODED_NAME(Interface), FW_HARDCODED_NAME(Components), FW_HARDCODED_NAME(Global),
    FW_HARDCODED_NAME(Super), FW_HARDCODED_NAME(Outer), FW_HARDCODED_NAME(Map), FW_HARDCODED_NAME(Role),
    FW_HARDCODED_NAME(RemoteRole), FW_HARDCODED_NAME(PersistentLevel), FW_HARDCODED_NAME(TheWorld),
    FW_HARDCODED_NAME(PackageMetaData), FW_HARDCODED_NAME(InitialState), FW_HARDCODED_NAME(Game),
    FW_HARDCODED_NAME(SelectionColor), FW_HARDCODED_NAME(UI), FW_HARDCODED_NAME(ExecuteUbergraph),
    FW_HARDCODED_NAME(DeviceID), FW_HARDCODED_NAME(RootStat), FW_HARDCODED_NAME(MoveActor),
    FW_HARDCODED_NAME(All), FW_HARDCODED_NAME(MeshEmitterVertexColor), FW_HARDCODED_NAME(TextureOffsetParameter),
    FW_HARDCODED_NAME(TextureScaleParameter), FW_HARDCODED_NAME(ImpactVel), FW_HARDCODED_NAME(SlideVel),
    FW_HARDCODED_NAME(TextureOffset1Parameter), FW_HARDCODED_NAME(MeshEmitterDynamicParameter),
    FW_HARDCODED_NAME(ExpressionInput), FW_HARDCODED_NAME(Untitled), FW_HARDCODED_NAME(Timer), FW_HARDCODED_NAME(Team),
    FW_HARDCODED_NAME(Low), FW_HARDCODED_NAME(High), FW_HARDCODED_NAME(NetworkGUID), FW_HARDCODED_NAME(GameThread),
    FW_HARDCODED_NAME(RenderThread), FW_HARDCODED_NAME(OtherChildren), FW_HARDCODED_NAME(Location),
    FW_HARDCODED_NAME(Rotation), FW_HARDCODED_NAME(BSP), FW_HARDCODED_NAME(EditorSettings),
    FW_HARDCODED_NAME(DGram), FW_HARDCODED_NAME(Stream), FW_HARDCODED_NAME(GameNetDriver),
    FW_HARDCODED_NAME(PendingNetDriver), FW_HARDCODED_NAME(BeaconNetDriver), FW_HARDCODED_NAME(FlushNetDormancy),
    FW_HARDCODED_NAME(DemoNetDriver),
    FW_HARDCODED_NAME(Linear), FW_HARDCODED_NAME(Point), FW_HARDCODED_NAME(Aniso), FW_HARDCODED_NAME(LightMapResolution),
    FW_HARDCODED_NAME(UnGrouped), FW_HARDCODED_NAME(VoiceChat),
    FW_HARDCODED_NAME(Playing), FW_HARDCODED_NAME(Spectating), FW_HARDCODED_NAME(Inactive),
    FW_HARDCODED_NAME(PerfWarning), FW_HARDCODED_NAME(Info), FW_HARDCODED_NAME(Init), FW_HARDCODED_NAME(Exit),
    FW_HARDCODED_NAME(Cmd), FW_HARDCODED_NAME(Warning), FW_HARDCODED_NAME(Error),
    FW_HARDCODED_NAME(FontCharacter), FW_HARDCODED_NAME(InitChild2StartBone), FW_HARDCODED_NAME(SoundCueLocalized),
    FW_HARDCODED_NAME(SoundCue), FW_HARDCODED_NAME(RawDistributionFloat), FW_HARDCODED_NAME(RawDistributionVector),
    FW_HARDCODED_NAME(InterpCurveFloat), FW_HARDCODED_NAME(InterpCurveVector2D), FW_HARDCODED_NAME(InterpCurveVector),
    FW_HARDCODED_NAME(InterpCurveTwoVectors), FW_HARDCODED_NAME(InterpCurveQuat),
    FW_HARDCODED_NAME(AI), FW_HARDCODED_NAME(NavMesh),
    FW_HARDCODED_NAME(PerformanceCapture),
    FW_HARDCODED_NAME(EditorLayout), FW_HARDCODED_NAME(EditorKeyBindings),
};
#undef FW_HARDCODED_NAME
static_assert(FW_ARRAY_COUNT(HardcodedNames) == 148, "the hard-coded name list has 148 entries");

FORCEINLINE void EnsureNameTable() {
    if (FW_UNLIKELY(!bNameTableInitialized)) FName::InitNameTable();
}

} // namespace

// ---- FNameEntry ----

void FNameEntry::AppendText(FString& Out) const {
    TArray<TCHAR>& Chars = Out.GetCharArray();
    if (IsWide()) {
        Out.AppendChars(WideName, TextLength(WideName));
        return;
    }
    const int32 Len = TextLength(AnsiName);
    if (Len == 0) return;
    const int32 Start = Chars.Num() ? Chars.Num() - 1 : 0;
    Chars.AddUninitialized(Chars.Num() ? Len : Len + 1);
    TCHAR* Dest = Chars.GetData() + Start;
    for (int32 Pos = 0; Pos < Len; ++Pos) {
        const uint8 Byte = uint8(AnsiName[Pos]);
        Dest[Pos] = Byte < 128 ? TCHAR(Byte) : TCHAR(u'?');
    }
    Dest[Len] = 0;
}

FString FNameEntry::GetPlainString() const {
    FString Result;
    AppendText(Result);
    return Result;
}

int32 FNameEntry::GetSize(const TCHAR* Text) {
    const int32 Len = TextLength(Text);
    for (int32 Pos = 0; Pos < Len; ++Pos) {
        if (Text[Pos] >= 128) return EntryHeaderSize + 2 * (Len + 1);
    }
    return EntryHeaderSize + Len + 1;
}

FArchive& FNameEntry::Serialize(FArchive& Ar, FNameEntry& Entry) {
    if (!Ar.IsLoading()) {
        FString Text = Entry.GetPlainString();
        return Ar << Text;
    }
    int32 StoredCount = 0;
    Ar << StoredCount;
    const bool bWide = StoredCount < 0;
    const int64 Count = bWide ? -int64(StoredCount) : int64(StoredCount);
    const int64 BytesPerChar = bWide ? 2 : 1;
    Entry.IndexWord = 0;
    Entry.AnsiName[0] = 0;
    Entry.WideName[0] = 0;
    // The buffer holds NAME_SIZE characters; a larger count would overrun it.
    if (Count > NAME_SIZE) {
        Ar.SetError();
        return Ar;
    }
    if (!Ar.CanLoadCount(Count, BytesPerChar)) return Ar;
    Entry.IndexWord = bWide ? 1 : 0;
    if (Count == 0) return Ar;
    const bool bErrorBefore = Ar.IsError();
    if (bWide) {
        Ar.Serialize(Entry.WideName, Count * 2);
        Entry.WideName[Count - 1] = 0;
    } else {
        Ar.Serialize(Entry.AnsiName, Count);
        Entry.AnsiName[Count - 1] = 0;
    }
    if (Ar.IsError() && !bErrorBefore) {
        Entry.AnsiName[0] = 0;
        Entry.WideName[0] = 0;
    }
    return Ar;
}

// ---- FName ----

FName::FName(const ANSICHAR* Name, ENameFindMode FindType) : Index(0), Number(0) {
    if (Name) InitFromAnsi(*this, Name, 0, FindType, true);
}

FName::FName(const WIDECHAR* Name, ENameFindMode FindType) : Index(0), Number(0) {
    if (Name) InitFromWide(*this, Name, 0, FindType, true);
}

FName::FName(const WIDECHAR* Name, int32 InNumber, ENameFindMode FindType) : Index(0), Number(0) {
    if (Name) InitFromWide(*this, Name, InNumber, FindType, true);
}

FName FName::FromPlainAnsi(const ANSICHAR* Name) {
    FName Result;
    if (Name) InitFromAnsi(Result, Name, 0, ENameFindMode::Add, false);
    return Result;
}

FName FName::FromPlainWide(const WIDECHAR* Name) {
    FName Result;
    if (Name) InitFromWide(Result, Name, 0, ENameFindMode::Add, false);
    return Result;
}

void FName::InitFromAnsi(FName& Out, const ANSICHAR* Name, int32 InNumber, ENameFindMode FindType, bool bSplitName,
                         int32 HardcodeIndex) {
    InitFromText(Out, Name, InNumber, FindType, bSplitName, HardcodeIndex);
}

void FName::InitFromWide(FName& Out, const WIDECHAR* Name, int32 InNumber, ENameFindMode FindType, bool bSplitName,
                         int32 HardcodeIndex) {
    InitFromText(Out, Name, InNumber, FindType, bSplitName, HardcodeIndex);
}

bool FName::FindOrAddAnsiEntry(const ANSICHAR* Name, ENameFindMode FindType, bool bCaseInsensitive, int32& InOutIndex) {
    checkf(bCaseInsensitive, u"Names are only ever case-insensitive.");
    EnsureNameTable();
    const int32 Len = TextLength(Name);
    return FNameTableDetail::FindOrAdd<ANSICHAR>(Name, Len, HashAnsi(Name, Len), FindType, InOutIndex);
}

bool FName::FindOrAddWideEntry(const WIDECHAR* Name, ENameFindMode FindType, bool bCaseInsensitive, int32& InOutIndex) {
    checkf(bCaseInsensitive, u"Names are only ever case-insensitive.");
    EnsureNameTable();
    const int32 Len = TextLength(Name);
    return FNameTableDetail::FindOrAdd<WIDECHAR>(Name, Len, HashWide(Name, Len), FindType, InOutIndex);
}

bool FName::SplitNumberSuffix(const WIDECHAR* Name, WIDECHAR* OutBase, int32 BaseCapacity, int32& OutNumber) {
    if (!Name || BaseCapacity <= 0) return false;
    int32 BaseLen = 0;
    int32 Value = 0;
    if (!ParseNumberSuffix(Name, TextLength(Name), BaseLen, Value)) return false;
    if (BaseLen > BaseCapacity - 1) BaseLen = BaseCapacity - 1;
    FMemoryOps::Memcpy(OutBase, Name, SIZE_T(BaseLen) * sizeof(WIDECHAR));
    OutBase[BaseLen] = 0;
    OutNumber = Value;
    return true;
}

FNameTable& FName::GetNameTable() { return GNameTable; }

bool FName::IsInitialized() { return bNameTableInitialized; }

void FName::InitNameTable() {
    // Set first: registering the hard-coded names below makes names, which must not re-enter.
    bNameTableInitialized = true;
    for (FNameEntry*& Head : NameHash) Head = nullptr;
    for (FNameBucketHashes& Slots : NameBucketHashes) Slots.Count = 0;

    LockNameTable();
    EnsureChunkFor(GNameTable.NumElements + HardcodedIndexRange - 1);
    __atomic_store_n(&GNameTable.NumElements, GNameTable.NumElements + HardcodedIndexRange, __ATOMIC_RELEASE);
    NameCriticalSection->Unlock();

    for (const FHardcodedName& Hardcoded : HardcodedNames) {
        FName Temp;
        InitFromWide(Temp, Hardcoded.Text, 0, ENameFindMode::Add, false, Hardcoded.Index);
    }
}

int32 FName::Compare(const FName& Other) const {
    if (Index == Other.Index) return int32(uint32(Number) - uint32(Other.Number));
    EnsureNameTable();
    const FNameEntry* A = GetEntry(*this);
    const FNameEntry* B = GetEntry(Other);
    // Characters are compared as unsigned values after C-locale lower-casing; 8-bit text is
    // widened byte by byte when the other side is wide.
    auto CharAt = [](const FNameEntry* Entry, int32 Pos) -> uint32 {
        return Entry->IsWide() ? uint32(Entry->GetWideName()[Pos]) : uint32(uint8(Entry->GetAnsiName()[Pos]));
    };
    for (int32 Pos = 0;; ++Pos) {
        const uint32 CharA = LowerAscii(CharAt(A, Pos));
        const uint32 CharB = LowerAscii(CharAt(B, Pos));
        if (CharA != CharB) return int32(CharA) - int32(CharB);
        if (CharA == 0) return 0;
    }
}

void FName::AppendString(FString& Out) const {
    EnsureNameTable();
    GetEntry(*this)->AppendText(Out);
    if (Number != 0) {
        Out.AppendChar(u'_');
        Out.AppendInt(int32(uint32(Number) - 1u));
    }
}

void FName::ToString(FString& Out) const {
    EnsureNameTable();
    const FNameEntry* Entry = GetEntry(*this);
    const int32 Len = Entry->IsWide() ? TextLength(Entry->GetWideName()) : TextLength(Entry->GetAnsiName());
    Out.Empty(Len + 6);
    AppendString(Out);
}

FString FName::ToString() const {
    FString Result;
    ToString(Result);
    return Result;
}

FString FName::GetPlainNameString() const {
    EnsureNameTable();
    return GetEntry(*this)->GetPlainString();
}

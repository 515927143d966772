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
// is linear in h and c, so four bytes can be folded at once with three derived tables (Tk[i] is
// Tk-1[i] pushed through one more zero byte); the result is identical to the byte-wise form.
struct FNameHashTables {
    uint32 T[4][256];
    constexpr FNameHashTables() : T() {
        for (uint32 Index = 0; Index < 256; ++Index) {
            uint32 Crc = Index << 24;
            for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : (Crc << 1);
            T[0][Index] = Crc;
        }
        for (int32 Table = 1; Table < 4; ++Table) {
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

// Upper-cases the four bytes of Word that are a-z; bytes of 128 and above are left alone.
constexpr uint32 UpperAscii4(uint32 Word) {
    const uint32 Low7 = Word & 0x7F7F7F7Fu;
    const uint32 AtLeastA = Low7 + 0x1F1F1F1Fu; // top bit set where the 7-bit value >= 'a'
    const uint32 AboveZ = Low7 + 0x05050505u;   // top bit set where the 7-bit value > 'z'
    const uint32 IsLower = AtLeastA & ~AboveZ & ~Word & 0x80808080u;
    return Word ^ (IsLower >> 2);
}

constexpr uint32 HashStep(uint32 Hash, uint32 Byte) { return (Hash >> 8) ^ NameHashTables.T[0][(Hash ^ Byte) & 0xFF]; }

// The 8-bit hash of a text whose characters are all below 256 (8-bit text, or wide text of plain
// ASCII, which is stored as 8-bit text and must hash the same).
template <typename CharType>
constexpr uint32 HashAnsi(const CharType* Text, int32 Len) {
    using UnsignedType = std::make_unsigned_t<CharType>;
    uint32 Hash = 0;
    int32 Pos = 0;
    for (; Pos + 4 <= Len; Pos += 4) {
        const uint32 Word = uint32(UnsignedType(Text[Pos])) | uint32(UnsignedType(Text[Pos + 1])) << 8 |
                            uint32(UnsignedType(Text[Pos + 2])) << 16 | uint32(UnsignedType(Text[Pos + 3])) << 24;
        Hash ^= UpperAscii4(Word);
        Hash = NameHashTables.T[3][Hash & 0xFF] ^ NameHashTables.T[2][(Hash >> 8) & 0xFF] ^
               NameHashTables.T[1][(Hash >> 16) & 0xFF] ^ NameHashTables.T[0][Hash >> 24];
    }
    for (; Pos < Len; ++Pos) Hash = HashStep(Hash, UpperAscii(UnsignedType(Text[Pos])));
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
// keeps its entries' full hashes in a packed array: a look-up scans the hashes of a whole bucket
// in a cache line or two and touches the text of an entry only when its hash matches. The
// bucket chains stay as they are; this is an index over them, holding the same entries.
//
// A group is one 64-byte line of sixteen hashes followed by the sixteen entry pointers they
// belong to (192 bytes, 64-byte aligned). Entry I of a bucket is slot I % 16 of group I / 16.
constexpr int32 SlotsPerGroup = 16;
struct alignas(64) FNameSlotGroup {
    uint32 Hashes[SlotsPerGroup];
    FNameEntry* Entries[SlotsPerGroup];
};
static_assert(sizeof(FNameSlotGroup) == 192 && offsetof(FNameSlotGroup, Entries) == 64);

// Slots are only appended, under NameCriticalSection: the slot is written, then Count is raised
// with a release store. When the groups are full they are copied into an array twice as large,
// which is published (release) before Count is raised past the old size; a reader that loads
// Count and then Groups (both acquire) therefore always sees at least Count written slots.
// Replaced arrays are never freed, since a reader may still be scanning one; they add at most
// as much again as the live arrays. Each array ends in a pointer to the array it replaced, which
// readers never touch, so the replaced ones stay reachable rather than leaked.
struct FNameBucketSlots {
    FNameSlotGroup* Groups;
    int32 Count;
    int32 GroupCapacity; // only read under the lock
};
FNameBucketSlots NameBucketSlots[NameHashBucketCount];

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
void AppendBucketSlot(FNameBucketSlots& Slots, uint32 Hash, FNameEntry* Entry) {
    const int32 Count = Slots.Count;
    if (Count == Slots.GroupCapacity * SlotsPerGroup) {
        const int32 NewCapacity = Slots.GroupCapacity ? Slots.GroupCapacity * 2 : 1;
        const SIZE_T GroupBytes = SIZE_T(NewCapacity) * sizeof(FNameSlotGroup);
        FNameSlotGroup* NewGroups = static_cast<FNameSlotGroup*>(
            FMemoryOps::Malloc(GroupBytes + sizeof(FNameSlotGroup*), alignof(FNameSlotGroup)));
        FMemoryOps::Memcpy(reinterpret_cast<uint8*>(NewGroups) + GroupBytes, &Slots.Groups, sizeof(FNameSlotGroup*));
        if (Slots.Groups) FMemoryOps::Memcpy(NewGroups, Slots.Groups, SIZE_T(Slots.GroupCapacity) * sizeof(FNameSlotGroup));
        __atomic_store_n(&Slots.Groups, NewGroups, __ATOMIC_RELEASE);
        Slots.GroupCapacity = NewCapacity;
    }
    FNameSlotGroup& Group = Slots.Groups[Count / SlotsPerGroup];
    Group.Hashes[Count % SlotsPerGroup] = Hash;
    Group.Entries[Count % SlotsPerGroup] = Entry;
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
    for (int32 Pos = 0; Pos < Len; ++Pos) {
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
    static FNameEntry* Find(const FNameBucketSlots& Slots, const QueryChar* Name, int32 Len, uint32 Hash) {
        constexpr int32 WideBit = sizeof(StoredChar) == 2 ? 1 : 0;
        const int32 Count = __atomic_load_n(&Slots.Count, __ATOMIC_ACQUIRE);
        const FNameSlotGroup* Groups = __atomic_load_n(&Slots.Groups, __ATOMIC_ACQUIRE);
        for (int32 Slot = Count - 1; Slot >= 0; --Slot) {
            const FNameSlotGroup& Group = Groups[Slot / SlotsPerGroup];
            if (Group.Hashes[Slot % SlotsPerGroup] != Hash) continue;
            FNameEntry* Entry = Group.Entries[Slot % SlotsPerGroup];
            if ((Entry->IndexWord & 1) == WideBit && EntryTextEquals<StoredChar>(Entry, Name, Len)) return Entry;
        }
        return nullptr;
    }

    // Name holds Len characters (not necessarily terminated there), all representable as
    // StoredChar; Hash is the table hash of the text in that width.
    template <typename StoredChar, typename QueryChar>
    static bool FindOrAdd(const QueryChar* Name, int32 Len, uint32 Hash, ENameFindMode FindType, int32& InOutIndex) {
        constexpr bool bWide = sizeof(StoredChar) == 2;
        FNameEntry** Bucket = &NameHash[Hash & NameHashBucketMask];
        FNameBucketSlots& Slots = NameBucketSlots[Hash & NameHashBucketMask];
        if (InOutIndex < 0) {
            if (FNameEntry* Found = Find<StoredChar>(Slots, Name, Len, Hash)) {
                InOutIndex = Found->GetIndex();
                return true;
            }
            if (FindType == ENameFindMode::Find) return false;
        }

        LockNameTable();
        if (InOutIndex < 0) {
            // Another thread may have added the text since the lock-free walk.
            if (FNameEntry* Found = Find<StoredChar>(Slots, Name, Len, Hash)) {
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
        AppendBucketSlot(Slots, Hash, Entry);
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
    for (; *End; ++End) AllBits |= uint32(std::make_unsigned_t<CharType>(*End));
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
    for (FNameBucketSlots& Slots : NameBucketSlots) Slots.Count = 0;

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

/*
 * Implements the base archive's state and the stored form of its primitive values, all built on
 * the virtual Serialize, Tell and TotalSize and on the error flags that derived archives supply.
 * One call serves both directions: each method checks IsLoading and either fills the caller's
 * value from the stream or writes it out, so saving and loading must make the same calls in the
 * same order. Loading checks counts against the remaining bytes before allocating, and empties
 * strings and byte arrays whose own read fails. Custom versions live in a heap container owned by
 * the archive and are filled lazily on first use after a reset.
 */
#include "Serialization/Archive.h"

#include "Containers/Map.h"
#include "Misc/LogRedirector.h"
#include "Serialization/CustomVersion.h"

namespace {

constexpr const char* ArchiveSourceFile = "Runtime/Core/Private/Serialization/Archive";

// The engine version that ResetFields stamps on each archive; SetCurrentEngineVersion changes it,
// so archives reset afterwards take the new value while others keep the one they have.
FEngineVersionBase CurrentEngineVersion;

// Bytes above 127 were replaced by '?' while loading 8-bit text: the log shows the lines that
// held them with each such byte escaped.
void ReportReplacedAnsiBytes(const ANSICHAR* Bytes, int32 Count) { LogFileTextLines(Bytes, Count); }

// Texts up to this many bytes are converted on the stack.
constexpr int32 StackTextBytes = 128;

} // namespace

// ---- Construction, copying, reset ----

FArchive::FArchive() : CustomVersions(new FCustomVersionContainer) { ResetFields(); }

// The copy gets its own custom version container, so the two archives can diverge;
// SerializedProperty starts empty, and the pending-reset flag is copied so that a copy of a fresh
// archive still fills its versions on first use.
FArchive::FArchive(const FArchive& Other) : CustomVersions(new FCustomVersionContainer(*Other.CustomVersions)) {
    CopyFields(Other);
    SerializedProperty = nullptr;
    bCustomVersionsNeedReset = Other.bCustomVersionsNeedReset;
}

// Self-assignment is skipped; unlike the copy constructor, SerializedProperty and
// bCustomVersionsNeedReset keep this archive's own values.
FArchive& FArchive::operator=(const FArchive& Other) {
    if (this != &Other) {
        CopyFields(Other);
        *CustomVersions = *Other.CustomVersions;
    }
    return *this;
}

// Both constructors allocate the container and assignment copies into it without replacing the
// pointer, so each archive deletes exactly the one it made.
FArchive::~FArchive() { delete CustomVersions; }

// Custom versions are only marked for rebuilding, not cleared here: what they become depends on
// the direction, which is set after a reset.
void FArchive::ResetFields() {
    NetVersion = FArchiveVersions::NetVersion;
    PackageFileVersion = FArchiveVersions::PackageFileVersion;
    LicenseeVersion = FArchiveVersions::LicenseeVersion;
    EngineVersion = CurrentEngineVersion;
    bLoading = bSaving = bTransacting = bWantsUntaggedProperties = bForceUnicode = bPersistent = false;
    bError = bCriticalError = bContainsCode = bContainsMap = bForceByteSwapping = false;
    bIgnoreArchetypeReferences = bNoDelta = bSkipOuterReference = bSkipClassReference = false;
    bCollectingReferences = bModifiesReferences = bCountingMemory = bSkipBulkData = bFilterEditorOnly = bSaveGame = false;
    bRequiresLocalizationGather = false;
    SerializingDefaults = 0;
    PortFlags = 0;
    MaxSerializeSize = 0;
    ContextPointer1 = nullptr;
    SerializedProperty = nullptr;
    bCustomVersionsNeedReset = true;
}

// Everything but SerializedProperty and the custom versions; bFilterEditorOnly is never inherited.
void FArchive::CopyFields(const FArchive& Other) {
    NetVersion = Other.NetVersion;
    PackageFileVersion = Other.PackageFileVersion;
    LicenseeVersion = Other.LicenseeVersion;
    EngineVersion = Other.EngineVersion;
    bLoading = Other.bLoading;
    bSaving = Other.bSaving;
    bTransacting = Other.bTransacting;
    bWantsUntaggedProperties = Other.bWantsUntaggedProperties;
    bForceUnicode = Other.bForceUnicode;
    bPersistent = Other.bPersistent;
    bError = Other.bError;
    bCriticalError = Other.bCriticalError;
    bContainsCode = Other.bContainsCode;
    bContainsMap = Other.bContainsMap;
    bForceByteSwapping = Other.bForceByteSwapping;
    bIgnoreArchetypeReferences = Other.bIgnoreArchetypeReferences;
    bNoDelta = Other.bNoDelta;
    bSkipOuterReference = Other.bSkipOuterReference;
    bSkipClassReference = Other.bSkipClassReference;
    bCollectingReferences = Other.bCollectingReferences;
    bModifiesReferences = Other.bModifiesReferences;
    bCountingMemory = Other.bCountingMemory;
    bSkipBulkData = Other.bSkipBulkData;
    bFilterEditorOnly = false;
    bSaveGame = Other.bSaveGame;
    bRequiresLocalizationGather = Other.bRequiresLocalizationGather;
    SerializingDefaults = Other.SerializingDefaults;
    PortFlags = Other.PortFlags;
    MaxSerializeSize = Other.MaxSerializeSize;
    ContextPointer1 = Other.ContextPointer1;
}

void FArchive::Reset() { ResetFields(); }

void FArchive::SetCurrentEngineVersion(const FEngineVersionBase& Version) { CurrentEngineVersion = Version; }

const FEngineVersionBase& FArchive::GetCurrentEngineVersion() { return CurrentEngineVersion; }

// ---- Virtual operations ----

FArchive& FArchive::SerializeStringAssetReference(FStringAssetReference& Value) {
    LowLevelFatalError(ArchiveSourceFile, 163, u"FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead.");
    ReportAssertionFailure(nullptr, ArchiveSourceFile, 163,
                           u"FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead.");
    return *this;
}

FArchive& FArchive::SerializeAssetPtr(FAssetPtr& Value) {
    LowLevelFatalError(ArchiveSourceFile, 156, u"FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead.");
    ReportAssertionFailure(nullptr, ArchiveSourceFile, 156,
                           u"FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead.");
    return *this;
}

FArchive& FArchive::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    LowLevelFatalError(ArchiveSourceFile, 149,
                       u"FArchive does not support FLazyObjectPtr serialization. Use FArchiveUObject instead.");
    ReportAssertionFailure(nullptr, ArchiveSourceFile, 149,
                           u"FArchive does not support FLazyObjectPtr serialization. Use FArchiveUObject instead.");
    return *this;
}

// Whole bytes are moved, so 13 bits move 2 bytes; on load the last partial byte keeps only its low
// LengthBits & 7 bits (13 bits keep 5, mask 0x1F on byte 1), so bits past the length read as zero.
void FArchive::SerializeBits(void* Data, int64 LengthBits) {
    Serialize(Data, (LengthBits + 7) / 8);
    if (IsLoading() && (LengthBits & 7) != 0) {
        static_cast<uint8*>(Data)[LengthBits / 8] &= uint8((1u << (LengthBits & 7)) - 1u);
    }
}

void FArchive::SerializeInt(uint32& Value, uint32 Max) { ByteOrderSerialize(&Value, 4); }

// Little-endian 7-bit groups. Saving 300: 300 & 0x7F is 44, stored as 44 << 1 | 1 = 0x59; 300 >> 7
// is 2, stored as 0x04. Loading 0x59 adds 44 and continues; 0x04 adds 2 << 7 = 256 and stops,
// giving 300.
void FArchive::SerializeIntPacked(uint32& Value) {
    if (IsLoading()) {
        Value = 0;
        uint8 Count = 0;
        uint8 Byte;
        do {
            Byte = 0; // a failed read leaves 0, which ends the value
            Serialize(&Byte, 1);
            Value += uint32(Byte >> 1) << ((7 * Count) % 32);
            ++Count;
        } while (Byte & 1);
    } else {
        // Bit 0 of each byte says another byte follows; bits 1-7 carry the next 7-bit group.
        uint8 Bytes[5];
        int32 Count = 0;
        uint32 Remaining = Value;
        while (Remaining >= 128) {
            Bytes[Count++] = uint8(((Remaining & 0x7F) << 1) | 1);
            Remaining >>= 7;
        }
        // The final group has bit 0 clear, which ends the value; 0 is the single byte 0x00, and at
        // most five bytes are used for 32 bits.
        Bytes[Count++] = uint8(Remaining << 1);
        Serialize(Bytes, Count);
    }
}

FString FArchive::GetArchiveName() const { return FString(u"FArchive"); }

// A Tell of -1 means the archive has no position, and such an archive is never at its end.
bool FArchive::AtEnd() {
    const int64 Pos = Tell();
    return Pos != -1 && Pos >= TotalSize();
}

// ---- Primitives ----

int64 FArchive::GetRemainingBytes() {
    // -1 means no bound is known, and callers then skip their size checks; a position past the end
    // gives 0, not a negative count.
    const int64 Pos = Tell();
    const int64 Size = TotalSize();
    if (Pos < 0 || Size < 0) return -1;
    return Size > Pos ? Size - Pos : 0;
}

// Dividing rather than multiplying keeps a huge count from overflowing: with 100 bytes left and 8
// bytes per element, 12 passes and 13 fails. With the remaining size unknown, only a negative
// count is rejected; every rejection sets the error flag.
bool FArchive::CanLoadCount(int64 Count, int64 MinBytesPerElement) {
    if (Count < 0) {
        SetError();
        return false;
    }
    const int64 Remaining = GetRemainingBytes();
    if (Remaining >= 0 && Count > Remaining / (MinBytesPerElement > 0 ? MinBytesPerElement : 1)) {
        SetError();
        return false;
    }
    return true;
}

void FArchive::ByteSwap(void* Value, int32 Length) {
    uint8* Bytes = static_cast<uint8*>(Value);
    for (int32 Low = 0, High = Length - 1; Low < High; ++Low, --High) {
        const uint8 Temp = Bytes[Low];
        Bytes[Low] = Bytes[High];
        Bytes[High] = Temp;
    }
}

FArchive& FArchive::ByteOrderSerialize(void* Value, int32 Length) {
    // A loaded value arrives in the writer's byte order, so it is reversed after the read.
    if (!bForceByteSwapping) {
        Serialize(Value, Length);
    } else if (IsLoading()) {
        Serialize(Value, Length);
        ByteSwap(Value, Length);
    } else {
        // The caller's value stays as it was: a reversed copy goes out.
        uint8 Swapped[16];
        checkf(Length <= 16, u"ByteOrderSerialize handles values of at most 16 bytes (%i given).", Length);
        FMemoryOps::Memcpy(Swapped, Value, SIZE_T(Length));
        ByteSwap(Swapped, Length);
        Serialize(Swapped, Length);
    }
    return *this;
}

// The stored count covers the terminator: positive for one byte per character, negative for UTF-16
// units, 0 for the empty string. Loading forces the last unit to 0 whatever was stored.
FArchive& FArchive::SerializeString(FString& Value) {
    TArray<TCHAR>& Chars = Value.GetCharArray();
    if (IsLoading()) {
        int32 SaveNum = 0;
        *this << SaveNum;
        const bool bLoadUnicode = SaveNum < 0;
        // A SaveNum of -5 means 5 UTF-16 units, 10 bytes.
        const int64 Count = bLoadUnicode ? -int64(SaveNum) : int64(SaveNum);
        const int64 BytesPerChar = bLoadUnicode ? 2 : 1;
        // -2147483648 has no positive count; the limit and the remaining data bound the rest.
        const int64 Remaining = GetRemainingBytes();
        // With 20 bytes left, a Unicode count of 11 needs 22 bytes and fails. Any failure here is
        // critical, and Value keeps its old text.
        if (Count > 2147483647 || (MaxSerializeSize > 0 && Count > MaxSerializeSize) ||
            (Remaining >= 0 && Count * BytesPerChar > Remaining)) {
            SetCriticalError();
            return *this;
        }
        Chars.Empty(int32(Count));
        if (Count == 0) return *this;
        // Only a failure of this string's own read empties it; an error set before this call does
        // not.
        const bool bErrorBefore = bError;
        Chars.AddUninitialized(int32(Count));
        TCHAR* Text = Chars.GetData();
        if (bLoadUnicode) {
            Serialize(Text, Count * 2);
            Text[Count - 1] = 0;
            for (int64 Index = 0; Index < Count; ++Index) {
                // A 0xFFFF unit ends the text early; TrimToNullTerminator drops everything after
                // it.
                if (Text[Index] == 0xFFFF) {
                    Text[Index] = 0;
                    Value.TrimToNullTerminator();
                    break;
                }
            }
        } else {
            ANSICHAR Stack[StackTextBytes];
            TArray<ANSICHAR> Heap;
            ANSICHAR* Bytes = Stack;
            if (Count > StackTextBytes) {
                Heap.SetNumUninitialized(int32(Count));
                Bytes = Heap.GetData();
            }
            Serialize(Bytes, Count);
            Bytes[Count - 1] = 0;
            bool bReplaced = false;
            for (int64 Index = 0; Index < Count; ++Index) {
                const uint8 Byte = uint8(Bytes[Index]);
                // Bytes above 127 become '?', and the raw bytes are logged once after the loop.
                bReplaced |= Byte > 127;
                Text[Index] = Byte > 127 ? TCHAR(u'?') : TCHAR(Byte);
            }
            if (bReplaced) ReportReplacedAnsiBytes(Bytes, int32(Count));
        }
        // A terminator alone, or characters that never arrived, leave the empty string.
        if (Count == 1 || (bError && !bErrorBefore)) Chars.Empty();
        return *this;
    }

    const int32 Num = Chars.Num();
    const TCHAR* Text = Chars.GetData();
    bool bSaveUnicode = bForceUnicode;
    // UTF-16 is chosen when forced or when any character before the first terminator is above 127,
    // so a character above 127 after an embedded terminator is saved in one byte.
    for (int32 Index = 0; !bSaveUnicode && Index < Num && Text[Index]; ++Index) bSaveUnicode = Text[Index] > 127;
    int32 SaveNum = bSaveUnicode ? -Num : Num;
    *this << SaveNum;
    CountBytes(SIZE_T(Num) * 2, SIZE_T(Chars.Max()) * 2);
    if (SaveNum == 0) return *this;
    if (bSaveUnicode) {
        Serialize(const_cast<TCHAR*>(Text), int64(Num) * 2);
    } else {
        ANSICHAR Stack[StackTextBytes];
        TArray<ANSICHAR> Heap;
        ANSICHAR* Bytes = Stack;
        if (Num > StackTextBytes) {
            Heap.SetNumUninitialized(Num);
            Bytes = Heap.GetData();
        }
        // The '?' can only be reached for characters after an embedded terminator, since any
        // earlier one above 127 chose UTF-16.
        for (int32 Index = 0; Index < Num; ++Index) Bytes[Index] = Text[Index] < 128 ? ANSICHAR(Text[Index]) : '?';
        Serialize(Bytes, Num);
    }
    return *this;
}

FArchive& FArchive::SerializeGuid(FGuid& Value) { return *this << Value.A << Value.B << Value.C << Value.D; }

// On save the count is the current size; on load the same int32 is overwritten with the stored
// count, because << works in both directions.
FArchive& FArchive::SerializeByteArray(TArray<uint8>& Value) {
    CountBytes(SIZE_T(Value.Num()), SIZE_T(Value.Max()));
    int32 Count = Value.Num();
    *this << Count;
    if (IsLoading()) {
        if (!CanLoadCount(Count, 1)) {
            Value.Empty();
            return *this;
        }
        Value.Empty(Count);
        Value.AddUninitialized(Count);
        const bool bErrorBefore = bError;
        Serialize(Value.GetData(), Count);
        // A read that fails partway leaves uninitialised bytes, so the whole array is dropped.
        if (bError && !bErrorBefore) Value.Empty();
    } else {
        Serialize(Value.GetData(), Count);
    }
    return *this;
}

FArchive& FArchive::SerializeStringArray(TArray<FString>& Value) {
    CountBytes(SIZE_T(Value.Num()) * sizeof(FString), SIZE_T(Value.Max()) * sizeof(FString));
    int32 Count = Value.Num();
    *this << Count;
    if (IsLoading()) {
        // Every string takes at least its 4-byte count.
        if (!CanLoadCount(Count, 4)) {
            Value.Empty();
            return *this;
        }
        Value.Empty(Count);
        const bool bErrorBefore = bError;
        for (int32 Index = 0; Index < Count && (bErrorBefore || !bError); ++Index) *this << Value[Value.AddDefaulted()];
    } else {
        for (int32 Index = 0; Index < Count; ++Index) *this << Value[Index];
    }
    return *this;
}

FArchive& FArchive::SerializeIntPair(int32& Key, int32& Value) { return *this << Key << Value; }

FArchive& FArchive::SerializeIntPairArray(TArray<TPair<int32, int32>>& Value) {
    CountBytes(SIZE_T(Value.Num()) * sizeof(TPair<int32, int32>), SIZE_T(Value.Max()) * sizeof(TPair<int32, int32>));
    int32 Count = Value.Num();
    *this << Count;
    if (IsLoading()) {
        // Each pair is two int32 values, at least 8 bytes.
        if (!CanLoadCount(Count, 8)) {
            Value.Empty();
            return *this;
        }
        Value.Empty(Count);
        const bool bErrorBefore = bError;
        for (int32 Index = 0; Index < Count && (bErrorBefore || !bError); ++Index) *this << Value[Value.AddDefaulted()];
    } else {
        for (int32 Index = 0; Index < Count; ++Index) *this << Value[Index];
    }
    return *this;
}

// Twenty raw bytes, with no count and no byte swapping.
FArchive& FArchive::SerializeShaHash(uint8 (&Hash)[20]) {
    Serialize(Hash, 20);
    return *this;
}

// Stored as a 4-byte word, swapped like any integer; any nonzero word loads as true.
FArchive& FArchive::SerializeBool(bool& Value) {
    uint32 Word = Value ? 1u : 0u;
    ByteOrderSerialize(&Word, 4);
    if (IsLoading()) Value = Word != 0;
    return *this;
}

// ---- Custom versions ----

const FCustomVersionContainer& FArchive::GetCustomVersions() {
    // Only here is the direction known: a loader starts from every registered version, a saver
    // from none and gains entries through UsingCustomVersion.
    if (bCustomVersionsNeedReset) {
        bCustomVersionsNeedReset = false;
        if (IsLoading()) {
            *CustomVersions = FCustomVersionContainer::GetRegistered();
        } else {
            CustomVersions->Empty();
        }
    }
    return *CustomVersions;
}

void FArchive::SetCustomVersions(const FCustomVersionContainer& Container) {
    *CustomVersions = Container;
    bCustomVersionsNeedReset = false;
}

void FArchive::UsingCustomVersion(const FGuid& Key) {
    // A loader's versions come from its stream, so it records nothing here.
    if (IsLoading()) return;
    const FCustomVersion* Registered = FCustomVersionContainer::GetRegistered().GetVersion(Key);
    if (!Registered) {
        // Data saved without its version would be misread by every later loader.
        LowLevelFatalError(ArchiveSourceFile, __LINE__, u"Custom version %08X%08X%08X%08X is used but was never registered.",
                           Key.A, Key.B, Key.C, Key.D);
        ReportAssertionFailure(nullptr, ArchiveSourceFile, __LINE__,
                               u"Custom version %08X%08X%08X%08X is used but was never registered.", Key.A, Key.B, Key.C,
                               Key.D);
        return;
    }
    // Called for its side effect: a pending reset would otherwise empty the container after this
    // entry was set.
    GetCustomVersions();
    CustomVersions->SetVersion(Key, Registered->Version, Registered->FriendlyName);
}

int32 FArchive::CustomVer(const FGuid& Key) {
    const FCustomVersion* Version = GetCustomVersions().GetVersion(Key);
    // -1 when the key is absent.
    return Version ? Version->Version : -1;
}

void FArchive::SetCustomVersion(const FGuid& Key, int32 Version, const FString& FriendlyName) {
    // Applies any pending reset first, so the version set here is not wiped by the next
    // GetCustomVersions.
    GetCustomVersions();
    CustomVersions->SetVersion(Key, Version, FriendlyName);
}

/*
 * Keeps a block of raw payload that is read from disk when first needed, possibly on a pool
 * thread, and written either inline or handed to a package saver for the end of the file.
 * Serialize reads the header and checks it against the bytes the archive still holds. It then
 * either leaves the payload on disk for later, starts a background read, or reads it at once. Lock
 * and Unlock bracket every access, and the first Lock either completes a pending read or reads
 * synchronously. Typed subclasses supply the per-element serializer, and FFormatContainer keeps
 * one byte block per format name.
 */
#include "Serialization/BulkData.h"

#include "Async/AsyncWork.h"
#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/Archive.h"
#include "Serialization/AsyncLoading.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/LinkerSave.h"
#include "UObject/Object.h"
#include "UObject/Package.h"

#include <cstring>

namespace BulkDataDetail {

// A size of zero or less allocates nothing and returns null, and a non-positive alignment is
// passed on as 0.
void* AllocateBulkBuffer(int64 Size, int32 Alignment) {
    return Size > 0 ? FMemoryOps::Malloc(SIZE_T(Size), uint32(Alignment > 0 ? Alignment : 0)) : nullptr;
}

// Returns null when there is no owner or when its outermost object does not carry the package cast
// flag.
UPackage* OutermostPackageOf(const UObject* Object) {
    UObject* Outermost = Object ? Object->GetOutermostObject() : nullptr;
    return Outermost && HasAnyCastFlags(Outermost, CASTCLASS_Package) ? static_cast<UPackage*>(Outermost) : nullptr;
}

} // namespace BulkDataDetail

// The payload of one block read from its file on a pool thread. The block waits for it before it
// is destroyed or serialized again, so the block outlives the work.
struct FBulkDataReadWork {
    // Buffer comes from StartAsyncLoading, and FinishAsyncLoading hands it back to whoever waits
    // for the work.
    FBulkDataReadWork(FBulkData* InBlock, const FString& InFilename, int64 InOffset, void* InBuffer)
        : Block(InBlock), Filename(InFilename), Offset(InOffset), Buffer(InBuffer) {}
    void DoWork();

    FBulkData* Block;
    FString Filename;
    int64 Offset;
    void* Buffer;
};

// Forwards its arguments to the task, which builds the read work from them: block, filename,
// offset and destination buffer.
struct FBulkDataAsyncLoad {
    template <typename... ArgTypes>
    explicit FBulkDataAsyncLoad(ArgTypes&&... Args) : Task(std::forward<ArgTypes>(Args)...) {}
    FAsyncTask<FBulkDataReadWork> Task;
};

// A friend in all but name: reads through the block's own element serializer.
class FBulkDataAsyncReader {
public:
    static void Read(FBulkData& Block, FArchive& Ar, void* Buffer) { Block.SerializeBulkData(Ar, Buffer); }
};

// If the file cannot be opened, the work returns without writing, and the buffer is still handed
// back as allocated.
void FBulkDataReadWork::DoWork() {
    FArchive* Reader = GetFileManager().CreateFileReader(*Filename, FILEREAD_None);
    if (Reader == nullptr) return;
    Reader->Seek(Offset);
    FBulkDataAsyncReader::Read(*Block, *Reader, Buffer);
    delete Reader;
}

using namespace BulkDataDetail;

FBulkData::FBulkData(const FBulkData& Other)
    : BulkDataFlags(Other.BulkDataFlags), ElementCount(Other.ElementCount), BulkDataAlignment(Other.BulkDataAlignment) {
    // The element size is the derived kind's, not known while the base is being made: the copy
    // is made from the byte count the other block reports.
    const int64 Size = Other.GetBulkDataSize();
    // A source whose payload is not in memory gives a copy with no buffer.
    if (Other.BulkData && Size > 0) {
        BulkData = AllocateBulkBuffer(Size, BulkDataAlignment);
        std::memcpy(BulkData, Other.BulkData, SIZE_T(Size));
    }
}

FBulkData& FBulkData::operator=(const FBulkData& Other) {
    if (this == &Other) return *this;
    check(LockStatus == LOCKSTATUS_Unlocked);
    // Zeroing the count first makes the size zero, so the Lock below finds nothing to load and
    // allocates nothing, and Realloc then sizes the buffer from the other block's count.
    ElementCount = 0;
    FreeData();
    BulkDataAlignment = Other.BulkDataAlignment;
    // Realloc requires a read-write lock.
    Lock(LOCK_READ_WRITE);
    void* Dest = Realloc(Other.ElementCount);
    const int64 Size = GetBulkDataSize();
    if (Dest && Other.BulkData && Size > 0) std::memcpy(Dest, Other.BulkData, SIZE_T(Size));
    Unlock();
    return *this;
}

// Waits for any read still in flight, because the pool thread writes into its buffer and refers to
// this block.
FBulkData::~FBulkData() {
    if (void* Pending = FinishAsyncLoading()) FMemoryOps::Free(Pending);
    FreeData();
}

// Read once from config, with 131072 bytes by default. A negative value turns background reads
// off.
int32 FBulkData::GetMinSizeForAsyncLoading() {
    static const int32 MinSize = [] {
        int32 Value = 131072;
        if (GConfig != nullptr) GConfig->GetInt(u"Core.System", u"MinBulkDataSizeForAsyncLoading", Value, GEngineIni);
        return Value;
    }();
    return MinSize;
}

// OwnerPackage is only set when the payload was read through the owner's own linker, so this is
// null otherwise.
FLinkerLoad* FBulkData::GetOwnerLinker() const {
    UObject* Package = OwnerPackage.Get();
    return Package ? GetPackageLinkerField(static_cast<UPackage*>(Package)) : nullptr;
}

bool FBulkData::CanLoadFromDisk() const { return !Filename.IsEmpty() || GetOwnerLinker() != nullptr; }

// For example, with the default minimum a 200000-byte payload loads in the background, while
// exactly 131072 bytes loads synchronously unless BULKDATA_AlwaysAsync is set.
bool FBulkData::ShouldLoadAsynchronously() const {
    if (Filename.IsEmpty() || !SupportsMultithreading() || !IsOnGameThread()) return false;
    const int32 MinSize = GetMinSizeForAsyncLoading();
    if (MinSize < 0) return false;
    return (BulkDataFlags & BULKDATA_AlwaysAsync) != 0 || GetBulkDataSize() > int64(MinSize);
}

// The buffer is sized from the current element count. A size of zero gives a null buffer, and the
// read still runs.
void FBulkData::StartAsyncLoading() {
    check(AsyncLoad == nullptr);
    void* Buffer = AllocateBulkBuffer(GetBulkDataSize(), BulkDataAlignment);
    AsyncLoad = new FBulkDataAsyncLoad(this, Filename, BulkDataOffsetInFile, Buffer);
    // Without a pool the read runs here and now.
    AsyncLoad->Task.StartBackgroundTask(GWorkerThreadPool);
}

// Polls with 1 ms sleeps. The caller takes ownership of the returned buffer and must free or adopt
// it; null means no read was pending.
void* FBulkData::FinishAsyncLoading() {
    if (AsyncLoad == nullptr) return nullptr;
    while (!AsyncLoad->Task.IsDone()) FPlatformProcess::Sleep(0.001f);
    void* Buffer = AsyncLoad->Task.GetTask().Buffer;
    delete AsyncLoad;
    AsyncLoad = nullptr;
    return Buffer;
}

// A borrowed pointer is only dropped, never freed.
void FBulkData::FreeData() {
    if (bShouldFreeOnEmpty && BulkData) FMemoryOps::Free(BulkData);
    BulkData = nullptr;
}

void FBulkData::MakeSureBulkDataIsLoaded() {
    if (BulkData) return;
    if (AsyncLoad != nullptr) {
        // The finished background buffer becomes this block's own buffer.
        BulkData = FinishAsyncLoading();
        bShouldFreeOnEmpty = true;
        return;
    }
    // A size of zero leaves the buffer null and reads nothing.
    const int64 Size = GetBulkDataSize();
    BulkData = AllocateBulkBuffer(Size, BulkDataAlignment);
    bShouldFreeOnEmpty = true;
    if (Size > 0) LoadDataIntoMemory(BulkData);
}

// Dest must hold GetBulkDataSize bytes.
void FBulkData::LoadDataIntoMemory(void* Dest) {
    if (AsyncLoad != nullptr) {
        void* Read = FinishAsyncLoading();
        if (Read) {
            std::memcpy(Dest, Read, SIZE_T(GetBulkDataSize()));
            FMemoryOps::Free(Read);
        }
        return;
    }
    // The package's own reader, while it is open and this thread owns it: no second open.
    const bool bLoadingThread = IsOnGameThread() || IsInAsyncLoadingWork();
    FLinkerLoad* Linker = bLoadingThread ? GetOwnerLinker() : nullptr;
    // The linker's position is saved and restored so its own reading carries on where it was.
    if (Linker != nullptr && Linker->OwnerThread == FPlatformTLS::GetCurrentThreadId() && Linker->FileArchive != nullptr &&
        !(Linker->LoadFlags & 0x02000000u)) {
        const int64 Return = Linker->Tell();
        Linker->Seek(BulkDataOffsetInFile);
        SerializeBulkData(*Linker, Dest);
        Linker->Seek(Return);
        return;
    }
    // With no filename and no usable linker, Dest is left untouched.
    if (Filename.IsEmpty()) return;
    FArchive* Reader = GetFileManager().CreateFileReader(*Filename, FILEREAD_None);
    if (!Reader) return;
    Reader->Seek(BulkDataOffsetInFile);
    SerializeBulkData(*Reader, Dest);
    delete Reader;
}

void* FBulkData::Lock(uint32 LockFlags) {
    check(LockStatus == LOCKSTATUS_Unlocked);
    MakeSureBulkDataIsLoaded();
    if (LockFlags & LOCK_READ_WRITE) {
        LockStatus = LOCKSTATUS_ReadWriteLock;
    } else if (LockFlags & LOCK_READ_ONLY) {
        LockStatus = LOCKSTATUS_ReadOnlyLock;
    } else {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Unknown lock flag %i"), int32(LockFlags));
    }
    return BulkData;
}

// Loading from a const lock changes the buffer, so the lock state must be writable from const
// methods.
const void* FBulkData::LockReadOnly() const {
    check(LockStatus == LOCKSTATUS_Unlocked);
    const_cast<FBulkData*>(this)->MakeSureBulkDataIsLoaded();
    LockStatus = LOCKSTATUS_ReadOnlyLock;
    return BulkData;
}

void FBulkData::Unlock() const {
    check(LockStatus != LOCKSTATUS_Unlocked);
    LockStatus = LOCKSTATUS_Unlocked;
    // A single-use block drops its buffer on the first unlock, so the next Lock reads it from disk
    // again.
    if (BulkDataFlags & BULKDATA_SingleUse) const_cast<FBulkData*>(this)->FreeData();
}

void* FBulkData::Realloc(int32 InElementCount) {
    check(LockStatus == LOCKSTATUS_ReadWriteLock);
    check(InElementCount >= 0);
    ElementCount = InElementCount;
    const int64 Size = GetBulkDataSize();
    // Shrinking to zero elements frees the buffer and returns null.
    if (Size == 0) {
        FreeData();
        return nullptr;
    }
    // Dropping the borrowed pointer makes the realloc below allocate a fresh buffer, which does
    // not carry the old contents.
    if (BulkData && !bShouldFreeOnEmpty) {
        // A buffer this block does not own is never resized in place.
        BulkData = nullptr;
    }
    BulkData = FMemoryOps::Realloc(BulkData, SIZE_T(Size), uint32(BulkDataAlignment));
    bShouldFreeOnEmpty = true;
    return BulkData;
}

void FBulkData::GetCopy(void** Dest, bool bDiscardInternalCopy) {
    check(LockStatus == LOCKSTATUS_Unlocked);
    check(Dest);
    const int64 Size = GetBulkDataSize();
    // The internal copy may only be let go when it can be read again from disk or is single use.
    const bool bMayDiscard = bDiscardInternalCopy && (CanLoadFromDisk() || (BulkDataFlags & BULKDATA_SingleUse));
    if (*Dest == nullptr) {
        // With no caller buffer, an owned in-memory buffer is handed over whole instead of copied.
        if (BulkData && bMayDiscard && bShouldFreeOnEmpty) {
            *Dest = BulkData;
            BulkData = nullptr;
            return;
        }
        *Dest = AllocateBulkBuffer(Size, BulkDataAlignment);
        if (!*Dest) return;
        if (BulkData) {
            std::memcpy(*Dest, BulkData, SIZE_T(Size));
        } else {
            LoadDataIntoMemory(*Dest);
        }
        return;
    }
    // A caller-supplied buffer must hold GetBulkDataSize bytes.
    if (BulkData) {
        if (Size > 0) std::memcpy(*Dest, BulkData, SIZE_T(Size));
        if (bMayDiscard) FreeData();
    } else if (Size > 0) {
        LoadDataIntoMemory(*Dest);
    }
}

void FBulkData::StoreCompressedOnDisk(bool bCompressed) {
    if (bCompressed == IsStoredCompressedOnDisk()) return;
    // The payload must be in memory before its stored form changes, or it could not be read.
    MakeSureBulkDataIsLoaded();
    if (bCompressed) {
        BulkDataFlags |= BULKDATA_SerializeCompressedZLIB;
        // Compressed payloads never stay forced inline.
        BulkDataFlags &= ~uint32(BULKDATA_ForceInlinePayload);
    } else {
        BulkDataFlags &= ~uint32(BULKDATA_SerializeCompressedZLIB);
    }
}

void FBulkData::SerializeBulkData(FArchive& Ar, void* Data) {
    const int64 Size = GetBulkDataSize();
    // Unused blocks and empty blocks read and write nothing.
    if ((BulkDataFlags & BULKDATA_Unused) || Size == 0) return;
    const bool bCompressed = (BulkDataFlags & BULKDATA_SerializeCompressedZLIB) != 0;
    // A whole-block copy is used unless the subclass or flags demand per-element work. Loading
    // allows any element size, while saving allows only byte elements. For example, an int block
    // on a byte-swapping archive goes element by element so each value is swapped.
    const bool bBlockCopy = !RequiresSingleElementSerialization(Ar) &&
                            !(BulkDataFlags & BULKDATA_ForceSingleElementSerialization) &&
                            (!Ar.IsSaving() || GetElementSize() == 1);
    if (bBlockCopy) {
        if (bCompressed) {
            Ar.SerializeCompressed(Data, Size, CompressZlib);
        } else {
            Ar.Serialize(Data, Size);
        }
        return;
    }
    if (bCompressed) {
        TArray<uint8> Bytes;
        // The whole compressed stream is inflated first, then split into elements through a memory
        // reader that keeps the outer archive's byte swapping.
        if (Ar.IsLoading()) {
            Bytes.AddZeroed(int32(Size));
            Ar.SerializeCompressed(Bytes.GetData(), Size, CompressZlib);
            FMemoryReader Reader(Bytes, true);
            Reader.bForceByteSwapping = Ar.IsByteSwapping();
            for (int64 Index = 0; Index < ElementCount; ++Index) SerializeElement(Reader, Data, Index);
        } else {
            FMemoryWriter Writer(Bytes, true);
            Writer.bForceByteSwapping = Ar.IsByteSwapping();
            for (int64 Index = 0; Index < ElementCount; ++Index) SerializeElement(Writer, Data, Index);
            Ar.SerializeCompressed(Bytes.GetData(), Bytes.Num(), CompressZlib);
        }
        return;
    }
    for (int64 Index = 0; Index < ElementCount; ++Index) SerializeElement(Ar, Data, Index);
}

void FBulkData::Serialize(FArchive& Ar, UObject* Owner, int32 Index) {
    (void)Index;
    check(LockStatus == LOCKSTATUS_Unlocked);
    // Reference collectors, non-persistent archives and archives that skip bulk data see no header
    // at all.
    if (!Ar.IsPersistent() || Ar.IsObjectReferenceCollector() || Ar.SkipsBulkData()) return;

    // Kept so the flags can be rewritten once the save path decides where the payload goes.
    const int64 FlagsPosition = Ar.Tell();
    Ar << BulkDataFlags << ElementCount;

    if (Ar.IsLoading()) {
        Filename.Empty();
        OwnerPackage.Reset();
        Ar << BulkDataSizeOnDisk << BulkDataOffsetInFile;
        // A read still in flight for the previous payload is waited for and its buffer dropped
        // before the header is replaced.
        if (void* Stale = FinishAsyncLoading()) FMemoryOps::Free(Stale);
        FreeData();

        UPackage* Package = BulkDataDetail::OutermostPackageOf(Owner);
        FLinkerLoad* Linker = Package ? GetPackageLinkerField(Package) : nullptr;
        // Offsets of payloads at the end of a package file count from its payload area.
        if (Linker != nullptr && (BulkDataFlags & BULKDATA_PayloadAtEndOfFile)) {
            // For example, a stored offset of 100 with a payload area starting at 5000 gives 5100.
            BulkDataOffsetInFile += Linker->Summary.BulkDataStartOffset;
        }

        // A header from a damaged file must not make the block allocate or read past the data:
        // the element count and size are checked against what the archive still holds.
        const int64 Size = GetBulkDataSize();
        const bool bHasPayload = !(BulkDataFlags & BULKDATA_Unused) && Size > 0;
        const int64 Remaining = Ar.GetRemainingBytes();
        const bool bInline = !(BulkDataFlags & BULKDATA_PayloadAtEndOfFile);
        const int64 StoredSize = IsStoredCompressedOnDisk() ? int64(BulkDataSizeOnDisk) : Size;
        // For example, an inline payload at position 1000 with 500 bytes remaining gives a total
        // of 1500, so a stored size of 600 is rejected. A negative remaining count means unknown
        // and skips the range check.
        bool bBad = Ar.IsError() || ElementCount < 0 || Size > int64(0x7FFFFFFF);
        if (!bBad && bHasPayload) {
            if (IsStoredCompressedOnDisk() && BulkDataSizeOnDisk < 0) bBad = true;
            if (!bInline && BulkDataOffsetInFile < 0) bBad = true;
            if (!bBad && Remaining >= 0) {
                const int64 Total = Ar.Tell() + Remaining;
                const int64 Start = bInline ? Ar.Tell() : BulkDataOffsetInFile;
                if (Start > Total || StoredSize > Total - Start) bBad = true;
            }
        }
        if (bBad) {
            Ar.SetError();
            // A zero count makes the size zero, so later locks allocate and read nothing.
            ElementCount = 0;
            return;
        }

        if (Linker != nullptr) Filename = Linker->Filename;
        // Read through the owner's own loader: the payload can wait for its first use.
        if (Linker != nullptr && static_cast<FArchive*>(Linker) == &Ar) {
            OwnerPackage = Package;
            // Reading through the owner's linker leaves an end-of-file payload on disk until first
            // use. An inline one must still be consumed so the archive moves past it.
            if (!bInline) return;
        }
        if (bHasPayload && ShouldLoadAsynchronously()) {
            StartAsyncLoading();
            // An inline payload is skipped by its stored size, which is the compressed size when
            // compressed.
            if (bInline) Ar.Seek(Ar.Tell() + StoredSize);
            return;
        }
        BulkData = AllocateBulkBuffer(Size, BulkDataAlignment);
        bShouldFreeOnEmpty = true;
        // An end-of-file payload is read by seeking there and back, so the header's reader
        // continues after it.
        if (!bInline) {
            const int64 Return = Ar.Tell();
            Ar.Seek(BulkDataOffsetInFile);
            SerializeBulkData(Ar, BulkData);
            Ar.Seek(Return);
        } else {
            SerializeBulkData(Ar, BulkData);
        }
        return;
    }

    if (Ar.IsSaving()) {
        if (UPackage* Package = BulkDataDetail::OutermostPackageOf(Owner)) {
            if (Package->HasAnyPackageFlags(PackageFlag_StoredCompressed)) BulkDataFlags |= BULKDATA_SerializeCompressedZLIB;
        }
        // The saved flags never carry forced per-element serialization.
        BulkDataFlags &= ~uint32(BULKDATA_ForceSingleElementSerialization);
        MakeSureBulkDataIsLoaded();
        const int64 SizeOnDiskPosition = Ar.Tell();
        int32 PlaceholderSize = -1;
        // Placeholders of -1 hold the size and offset slots until the real values are known.
        Ar << PlaceholderSize;
        const int64 OffsetPosition = Ar.Tell();
        int64 PlaceholderOffset = -1;
        Ar << PlaceholderOffset;

        // A package saver collects the payload for the end of the file, where it can be read on
        // first use instead of with the body.
        FLinkerSave* Saver = FLinkerSave::FromArchive(Ar);
        // The flags are rewritten with BULKDATA_PayloadAtEndOfFile set. The saver is given the
        // slot positions to patch when it writes the payload.
        if (Saver != nullptr && !(BulkDataFlags & BULKDATA_ForceInlinePayload)) {
            BulkDataFlags |= BULKDATA_PayloadAtEndOfFile;
            const int64 BodyEnd = Ar.Tell();
            Ar.Seek(FlagsPosition);
            Ar << BulkDataFlags;
            Ar.Seek(BodyEnd);
            Saver->AddBulkPayload(this, SizeOnDiskPosition, OffsetPosition);
            return;
        }
        BulkDataFlags &= ~uint32(BULKDATA_PayloadAtEndOfFile);
        const int64 PayloadStart = Ar.Tell();
        SerializeBulkData(Ar, BulkData);
        const int64 PayloadEnd = Ar.Tell();
        // The offset is the absolute position in this archive, and the size is the number of bytes
        // written, so it is the compressed size when compressed.
        BulkDataOffsetInFile = PayloadStart;
        BulkDataSizeOnDisk = int32(PayloadEnd - PayloadStart);

        // Patches the three header slots, then returns to the end of the payload so writing
        // continues after it.
        Ar.Seek(FlagsPosition);
        Ar << BulkDataFlags;
        Ar.Seek(SizeOnDiskPosition);
        Ar << BulkDataSizeOnDisk;
        Ar.Seek(OffsetPosition);
        Ar << BulkDataOffsetInFile;
        Ar.Seek(PayloadEnd);
    }
}

void FByteBulkData::SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) {
    Ar << static_cast<uint8*>(Data)[ElementIndex];
}

void FWordBulkData::SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) {
    Ar << static_cast<uint16*>(Data)[ElementIndex];
}

// Byte-swapping archives go element by element so each two-byte word is swapped.
bool FWordBulkData::RequiresSingleElementSerialization(FArchive& Ar) const { return Ar.IsByteSwapping(); }

void FIntBulkData::SerializeElement(FArchive& Ar, void* Data, int64 ElementIndex) {
    Ar << static_cast<uint32*>(Data)[ElementIndex];
}

bool FIntBulkData::RequiresSingleElementSerialization(FArchive& Ar) const { return Ar.IsByteSwapping(); }

FFormatContainer::~FFormatContainer() {
    // The container owns every block it made.
    for (auto& Pair : Formats) delete Pair.Value;
}

// Asking for an unknown name adds an empty block under it.
FByteBulkData& FFormatContainer::GetFormat(FName Format) {
    FByteBulkData** Found = Formats.Find(Format);
    if (Found) return **Found;
    FByteBulkData* Block = new FByteBulkData();
    Formats.Add(Format, Block);
    return *Block;
}

void FFormatContainer::Serialize(FArchive& Ar, UObject* Owner, const TArray<FName>* FormatsToSave, bool bSingleUse,
                                 int32 Alignment) {
    if (Ar.IsLoading()) {
        int32 Count = 0;
        Ar << Count;
        // Each stored format takes at least its name and a bulk data header.
        if (!Ar.CanLoadCount(Count, 20)) return;
        // Loading stops at the first archive error.
        for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) {
            FName Name;
            Ar << Name;
            FByteBulkData& Block = GetFormat(Name);
            Block.SetBulkDataAlignment(Alignment);
            Block.Serialize(Ar, Owner, -1);
        }
        return;
    }
    TArray<FName> Saved;
    for (auto& Pair : Formats) {
        // A null list saves every format. Blocks with no payload are skipped either way.
        if (FormatsToSave && !FormatsToSave->Contains(Pair.Key)) continue;
        if (Pair.Value->GetBulkDataSize() > 0) Saved.Add(Pair.Key);
    }
    int32 Count = Saved.Num();
    Ar << Count;
    for (FName& Name : Saved) {
        Ar << Name;
        FByteBulkData& Block = *Formats.FindChecked(Name);
        // Saved blocks are forced inline, and when asked they are marked single use; those flags
        // are written into the stored header.
        const uint32 Added = BULKDATA_ForceInlinePayload | (bSingleUse ? uint32(BULKDATA_SingleUse) : 0u);
        const uint32 Before = Block.GetBulkDataFlags();
        Block.SetBulkDataFlags(Added);
        Block.Serialize(Ar, Owner, -1);
        // Only flags that were not already set are cleared again, so the block keeps its own
        // flags.
        Block.ClearBulkDataFlags(Added & ~Before);
    }
}

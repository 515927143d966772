// Bulk data in real package files read by the loading linker: inline payloads read with their
// object, end-of-file payloads (compressed here) left for their first use and read through the
// package's loader or, once it is gone, from the file, and large or always-async payloads read
// on the worker pool while loading goes on.
#include "PackageWriterTestHelper.h"

#include "Misc/WorkerThreadPool.h"
#include "Serialization/BulkData.h"
#include "UObject/NativeClass.h"
#include "UObject/Package.h"

namespace BulkDataPackageTest {

// Its body: a small inline block of 32-bit values, a byte block at the end of the file, an
// always-async inline byte block, then an int32 sentinel.
class UBulkDataHolder : public UObject {
    DECLARE_OBJECT_CLASS(UBulkDataHolder, UObject)
    void SerializeToArchive(FArchive& Ar) override {
        Small.Serialize(Ar, this);
        Deferred.Serialize(Ar, this);
        Streamed.Serialize(Ar, this);
        Ar << Sentinel;
    }
    FIntBulkData Small;
    FByteBulkData Deferred;
    FByteBulkData Streamed;
    int32 Sentinel = 0;
};

} // namespace BulkDataPackageTest

using namespace BulkDataPackageTest;
using namespace PackageWriterTest;

IMPLEMENT_OBJECT_CLASS(UBulkDataHolder, u"/Script/LinkerTest", CLF_None) {}

namespace BulkDataPackageTest {

void PutHeader(TArray<uint8>& Body, uint32 Flags, int32 Count, int32 SizeOnDisk, int64 Offset) {
    FTestPackage::PutInt(Body, int32(Flags));
    FTestPackage::PutInt(Body, Count);
    FTestPackage::PutInt(Body, SizeOnDisk);
    FTestPackage::PutInt(Body, int32(Offset));
    FTestPackage::PutInt(Body, int32(Offset >> 32));
}

uint8 DeferredByte(int32 Index) { return uint8(Index * 7 + 1); }
uint8 StreamedByte(int32 Index) { return uint8(255 - Index); }

constexpr int32 DeferredCount = 300;
constexpr int32 StreamedCount = 64;

// The package: one holder export; returns the file bytes.
TArray<uint8> BuildHolderPackage() {
    TArray<uint8> Payload;
    for (int32 Index = 0; Index < DeferredCount; ++Index) Payload.Add(DeferredByte(Index));
    TArray<uint8> Compressed;
    FMemoryWriter Writer(Compressed, true);
    Writer.SerializeCompressed(Payload.GetData(), Payload.Num(), CompressZlib);

    FTestPackage P;
    const int32 Class = AddThingClassImports(P, u"BulkDataHolder");
    TArray<uint8> Body;
    // Inline offsets are file positions: patched once the layout is known.
    PutHeader(Body, 0, 4, 16, 0);
    const int32 SmallOffsetAt = Body.Num() - 8;
    for (int32 Value : {11, 22, 33, 44}) FTestPackage::PutInt(Body, Value);
    PutHeader(Body, BULKDATA_PayloadAtEndOfFile | BULKDATA_SerializeCompressedZLIB, DeferredCount, Compressed.Num(), 0);
    PutHeader(Body, BULKDATA_AlwaysAsync, StreamedCount, StreamedCount, 0);
    const int32 StreamedOffsetAt = Body.Num() - 8;
    for (int32 Index = 0; Index < StreamedCount; ++Index) Body.Add(StreamedByte(Index));
    FTestPackage::PutInt(Body, 0x5EED);
    P.AddExport(Class, 0, u"Holder", 0x1, Body);

    FPackageLayout Layout;
    TArray<uint8> Bytes = P.Build(&Layout);
    const int64 BodyStart = Layout.BodyOffsets[0];
    PatchInt(Bytes, BodyStart + SmallOffsetAt, int32(BodyStart + SmallOffsetAt + 8));
    PatchInt(Bytes, BodyStart + StreamedOffsetAt, int32(BodyStart + StreamedOffsetAt + 8));
    // The payload area follows the exports; the deferred payload is its first entry.
    EXPECT_EQ(P.Summary.BulkDataStartOffset, int64(Bytes.Num()));
    Bytes.Append(Compressed);
    return Bytes;
}

class BulkDataPackage : public LinkerTestBase {
protected:
    void SetUp() override {
        LinkerTestBase::SetUp();
        // A real pool, so that the always-async block is read on another thread.
        SavedPool = GWorkerThreadPool;
        Pool = FWorkerThreadPool::Allocate();
        ASSERT_TRUE(Pool->Create(2));
        GWorkerThreadPool = Pool;
    }
    void TearDown() override {
        GWorkerThreadPool = SavedPool;
        Pool->Destroy();
        delete Pool;
        LinkerTestBase::TearDown();
    }
    FWorkerThreadPool* SavedPool = nullptr;
    FWorkerThreadPool* Pool = nullptr;
};

} // namespace BulkDataPackageTest

TEST_F(BulkDataPackage, PayloadsComeInlineDeferredAndFromTheWorkerPool) {
    FLinkerLoad* Linker = Load(u"/Game/BulkHolder", BuildHolderPackage());
    ASSERT_NE(Linker, nullptr);
    Linker->LoadAllExports(true);
    auto* Holder = static_cast<UBulkDataHolder*>(Linker->ExportMap[0].Object);
    ASSERT_NE(Holder, nullptr);
    EXPECT_TRUE(Sink().Lines.IsEmpty());
    // Every header and the inline payloads were passed: the value after them reads right.
    EXPECT_EQ(Holder->Sentinel, 0x5EED);

    // Inline and small: read with the object.
    ASSERT_TRUE(Holder->Small.IsBulkDataLoaded());
    const uint32* Small = static_cast<const uint32*>(Holder->Small.LockReadOnly());
    EXPECT_EQ(Small[0], 11u);
    EXPECT_EQ(Small[3], 44u);
    Holder->Small.Unlock();

    // Always async: handed to the pool, taken over by the first lock.
    EXPECT_FALSE(Holder->Streamed.IsBulkDataLoaded());
    EXPECT_TRUE(Holder->Streamed.IsAsyncLoadingPending());
    const uint8* Streamed = static_cast<const uint8*>(Holder->Streamed.LockReadOnly());
    EXPECT_FALSE(Holder->Streamed.IsAsyncLoadingPending());
    for (int32 Index = 0; Index < StreamedCount; ++Index) ASSERT_EQ(Streamed[Index], StreamedByte(Index)) << Index;
    Holder->Streamed.Unlock();

    // At the end of the file: nothing read yet; the offset counts from the payload area.
    EXPECT_FALSE(Holder->Deferred.IsBulkDataLoaded());
    EXPECT_TRUE(Holder->Deferred.CanLoadFromDisk());
    EXPECT_EQ(Holder->Deferred.GetBulkDataOffsetInFile(), Linker->Summary.BulkDataStartOffset);
    EXPECT_EQ(Holder->Deferred.GetFilename(), Linker->Filename);
    // Through the package's own reader (its position is left where it was).
    const int64 ReaderPosition = Linker->Tell();
    const uint8* Deferred = static_cast<const uint8*>(Holder->Deferred.LockReadOnly());
    for (int32 Index = 0; Index < DeferredCount; ++Index) ASSERT_EQ(Deferred[Index], DeferredByte(Index)) << Index;
    Holder->Deferred.Unlock();
    EXPECT_EQ(Linker->Tell(), ReaderPosition);

    // Once the loader is gone the block reads its file again.
    Linker->DetachLinker();
    void* Copy = nullptr;
    Holder->Deferred.GetCopy(&Copy, true);
    EXPECT_FALSE(Holder->Deferred.IsBulkDataLoaded());
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(static_cast<uint8*>(Copy)[299], DeferredByte(299));
    FMemoryOps::Free(Copy);
    const uint8* Again = static_cast<const uint8*>(Holder->Deferred.LockReadOnly());
    EXPECT_EQ(Again[150], DeferredByte(150));
    Holder->Deferred.Unlock();
}

// Saving a block of an object in a package flagged stored-compressed compresses the payload.
TEST_F(BulkDataPackage, StoredCompressedPackagesCompressTheirPayloads) {
    UPackage* Package = MakePackage(u"/Game/BulkCompressed");
    Package->SetPackageFlags(PackageFlag_StoredCompressed);
    auto* Holder = static_cast<UBulkDataHolder*>(Make(UBulkDataHolder::StaticClass(), Package, u"Packed"));
    uint8* Data = static_cast<uint8*>(Holder->Deferred.Lock(LOCK_READ_WRITE));
    Data = static_cast<uint8*>(Holder->Deferred.Realloc(4096));
    for (int32 Index = 0; Index < 4096; ++Index) Data[Index] = uint8(Index & 3);
    Holder->Deferred.Unlock();

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Holder->Deferred.Serialize(Writer, Holder);
    EXPECT_TRUE(Holder->Deferred.IsStoredCompressedOnDisk());
    EXPECT_LT(Holder->Deferred.GetBulkDataSizeOnDisk(), 4096);

    FByteBulkData Read;
    FMemoryReader Reader(Bytes, true);
    Read.Serialize(Reader, nullptr);
    ASSERT_FALSE(Reader.IsError());
    ASSERT_EQ(Read.GetElementCount(), 4096);
    const uint8* ReadData = static_cast<const uint8*>(Read.LockReadOnly());
    EXPECT_EQ(ReadData[4095], 3);
    EXPECT_EQ(ReadData[1026], 2);
    Read.Unlock();
}

#include "Serialization/AsyncFileReaderArchive.h"

#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadSingleton.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "UObject/PackageFileSummary.h"

#include <cstring>

namespace AsyncFileReaderDetail {

// Reads for package data go ahead of streaming reads of lower priority.
constexpr int32 PackageReadPriority = 3;

// Asked of the IO system once per process: it does not change while the process runs.
int64 MinimumReadSize(FIOSystem& IOSystem) {
    static const int64 Size = IOSystem.GetMinimumReadSize();
    return Size;
}

} // namespace AsyncFileReaderDetail

using namespace AsyncFileReaderDetail;

FAsyncFileReaderArchive::FAsyncFileReaderArchive(const TCHAR* InFilename, FIOSystem* InIOSystem)
    : Filename(InFilename), IOSystem(InIOSystem ? InIOSystem : FAsyncIOSystemBase::Get()) {
    bLoading = true;
    bPersistent = true;
    FileSize = GetFileManager().FileSize(InFilename);
    if (FileSize < 0 || !IOSystem) {
        SetError();
        FileSize = -1;
    } else {
        UncompressedFileSize = FileSize;
    }
    bSingleThreaded = !SupportsMultithreading();
}

FAsyncFileReaderArchive::~FAsyncFileReaderArchive() { FlushCache(); }

bool FAsyncFileReaderArchive::WindowContains(const FWindow& Window, int64 Offset, int64 Size) const {
    return Window.Buffer && Offset >= Window.Start && Offset + Size <= Window.End;
}

bool FAsyncFileReaderArchive::IsReadOutstanding(const FWindow& Window) const {
    return FPlatformAtomics::InterlockedCompareExchange(const_cast<volatile int32*>(&Window.ReadCounter), 0, 0) != 0;
}

void FAsyncFileReaderArchive::FreeWindow(FWindow& Window) {
    check(!IsReadOutstanding(Window));
    if (Window.Buffer) FMemoryOps::Free(Window.Buffer);
    Window.Buffer = nullptr;
    Window.Start = Window.End = 0;
}

void FAsyncFileReaderArchive::Pump() {
    if (bSingleThreaded && IOSystem) IOSystem->TickOnCaller();
}

int64 FAsyncFileReaderArchive::FindChunk(int64 Offset) const {
    for (int32 Index = 0; Index < CompressedChunks->Num(); ++Index) {
        const FCompressedChunk& Chunk = (*CompressedChunks)[Index];
        if (Chunk.UncompressedOffset <= Offset && Offset < int64(Chunk.UncompressedOffset) + Chunk.UncompressedSize) {
            return Index;
        }
    }
    return -1;
}

void FAsyncFileReaderArchive::RequestChunk(int32 WindowIndex, int64 ChunkIndex) {
    FWindow& Window = Windows[WindowIndex];
    const FCompressedChunk& Chunk = (*CompressedChunks)[int32(ChunkIndex)];
    FreeWindow(Window);
    Window.Start = Chunk.UncompressedOffset;
    Window.End = int64(Chunk.UncompressedOffset) + Chunk.UncompressedSize;
    // Zeroed, so that a read the IO system could not serve shows zeros rather than old memory.
    Window.Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Chunk.UncompressedSize > 0 ? Chunk.UncompressedSize : 1)));
    std::memset(Window.Buffer, 0, SIZE_T(Chunk.UncompressedSize > 0 ? Chunk.UncompressedSize : 1));
    // The IO system raises the counter as it queues the read and lowers it when it is done.
    IOSystem->QueueCompressedRead(Filename, Chunk.CompressedOffset, Chunk.CompressedSize, Chunk.UncompressedSize,
                                  Window.Buffer, int32(CompressionFlags), &Window.ReadCounter, PackageReadPriority);
}

bool FAsyncFileReaderArchive::Precache(int64 PrecacheOffset, int64 PrecacheSize) {
    if (!IOSystem || FileSize < 0) return false;
    FWindow& Window0 = Windows[0];
    if (WindowContains(Window0, PrecacheOffset, PrecacheSize)) {
        if (IsReadOutstanding(Window0)) Pump();
        return !IsReadOutstanding(Window0);
    }
    if (IsReadOutstanding(Windows[0]) || IsReadOutstanding(Windows[1])) return false;

    if (CompressedChunks && PrecacheOffset < UncompressedFileSize) {
        // Window 1 holds the chunk asked for ahead: it becomes the current window.
        FreeWindow(Window0);
        Window0.Start = Windows[1].Start;
        Window0.End = Windows[1].End;
        Window0.Buffer = Windows[1].Buffer;
        Windows[1].Buffer = nullptr;
        Windows[1].Start = Windows[1].End = 0;

        CurrentChunkIndex = FindChunk(PrecacheOffset);
        if (CurrentChunkIndex < 0) return false;
        if (!WindowContains(Window0, PrecacheOffset, PrecacheSize)) RequestChunk(0, CurrentChunkIndex);
        if (CurrentChunkIndex + 1 < CompressedChunks->Num()) RequestChunk(1, CurrentChunkIndex + 1);
        return false;
    }

    // A plain file, or the raw part after the last chunk: one window of at least the IO
    // system's minimum read size.
    FreeWindow(Window0);
    const int64 WantedEnd = PrecacheOffset + (PrecacheSize > MinimumReadSize(*IOSystem) ? PrecacheSize
                                                                                        : MinimumReadSize(*IOSystem));
    Window0.Start = PrecacheOffset;
    Window0.End = WantedEnd < FileSize ? WantedEnd : FileSize;
    const int64 Size = Window0.End - Window0.Start;
    if (Size <= 0) {
        Window0.Start = Window0.End = 0;
        return false;
    }
    Window0.Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Size)));
    std::memset(Window0.Buffer, 0, SIZE_T(Size));
    IOSystem->QueueRead(Filename, Window0.Start, Size, Window0.Buffer, &Window0.ReadCounter, PackageReadPriority);
    return false;
}

void FAsyncFileReaderArchive::WaitForPrecache(int64 Offset, int64 Size) {
    FThreadIdleScope Idle;
    while (!Precache(Offset, Size)) {
        Pump();
        FPlatformProcess::SleepWithoutStats(0.0f);
    }
}

void FAsyncFileReaderArchive::WaitForWindow0() {
    if (!IsReadOutstanding(Windows[0])) return;
    FThreadIdleScope Idle;
    while (IsReadOutstanding(Windows[0])) {
        Pump();
        FPlatformProcess::SleepWithoutStats(0.0f);
    }
}

void FAsyncFileReaderArchive::SerializePiece(uint8* Data, int64 Count) {
    if (!WindowContains(Windows[0], CurrentPos, Count) && !Precache(CurrentPos, Count)) WaitForPrecache(CurrentPos, Count);
    WaitForWindow0();
    std::memcpy(Data, Windows[0].Buffer + (CurrentPos - Windows[0].Start), SIZE_T(Count));
    CurrentPos += Count;
}

void FAsyncFileReaderArchive::Serialize(void* Data, int64 Count) {
    if (Count == 0) return;
    uint8* Dest = static_cast<uint8*>(Data);
    // A read that can never be served (past the data, before it, or a failed file) would wait
    // for a window that never comes: it is an error and gives zeros instead.
    if (Count < 0 || FileSize < 0 || CurrentPos < 0 || Count > TotalSize() - CurrentPos) {
        if (Count > 0) std::memset(Dest, 0, SIZE_T(Count));
        SetError();
        return;
    }
    while (Count > 0) {
        int64 Piece = Count;
        if (CompressedChunks && CurrentPos < UncompressedFileSize) {
            // A read across chunks is served chunk by chunk: no window holds two chunks.
            const int64 Chunk = FindChunk(CurrentPos);
            if (Chunk < 0) {
                std::memset(Dest, 0, SIZE_T(Count));
                SetError();
                return;
            }
            const FCompressedChunk& Info = (*CompressedChunks)[int32(Chunk)];
            const int64 ChunkEnd = int64(Info.UncompressedOffset) + Info.UncompressedSize;
            if (ChunkEnd - CurrentPos < Piece) Piece = ChunkEnd - CurrentPos;
        } else if (CurrentPos + Count > FileSize) {
            // The raw part is read at its own file offsets: bytes past the file cannot come.
            std::memset(Dest, 0, SIZE_T(Count));
            SetError();
            return;
        }
        SerializePiece(Dest, Piece);
        Dest += Piece;
        Count -= Piece;
    }
}

void FAsyncFileReaderArchive::FlushCache() {
    if (IsReadOutstanding(Windows[0]) || IsReadOutstanding(Windows[1])) {
        FThreadIdleScope Idle;
        while (IsReadOutstanding(Windows[0]) || IsReadOutstanding(Windows[1])) {
            Pump();
            FPlatformProcess::SleepWithoutStats(0.0f);
        }
    }
    FreeWindow(Windows[0]);
    FreeWindow(Windows[1]);
}

bool FAsyncFileReaderArchive::SetCompressionMap(TArray<FCompressedChunk>* InCompressedChunks, ECompressionFlags InFlags) {
    if (!InCompressedChunks || InCompressedChunks->Num() == 0) return false;
    CompressedChunks = InCompressedChunks;
    CompressionFlags = InFlags;
    CurrentChunkIndex = 0;
    FlushCache();
    const FCompressedChunk& Last = CompressedChunks->Last();
    UncompressedFileSize = int64(Last.UncompressedOffset) + Last.UncompressedSize;
    TrailingRawSize = FileSize - (int64(Last.CompressedOffset) + Last.CompressedSize);
    return true;
}

bool FAsyncFileReaderArchive::Close() {
    FlushCache();
    return !IsError();
}

// A loading archive over a package file that never reads a whole file at once: it asks the
// asynchronous IO system for a window of the file, hands out bytes from it, and waits only when
// a read needs bytes that have not arrived. Files written in compressed chunks are read chunk
// by chunk with the next chunk already requested. One archive belongs to one thread (the game
// thread or the loading thread); the IO thread only fills the windows and lowers the counters.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Serialization/Archive.h"

class FIOSystem;
struct FCompressedChunk;

class FAsyncFileReaderArchive : public FArchive {
public:
    // Reads InFilename through IOSystem (the process-wide asynchronous IO system when null,
    // which must then exist). A file whose size cannot be read leaves the archive in error.
    explicit FAsyncFileReaderArchive(const TCHAR* InFilename, FIOSystem* IOSystem = nullptr);
    // Waits for reads in flight, then frees the windows.
    virtual ~FAsyncFileReaderArchive() override;

    FAsyncFileReaderArchive(const FAsyncFileReaderArchive&) = delete;
    FAsyncFileReaderArchive& operator=(const FAsyncFileReaderArchive&) = delete;

    virtual int64 Tell() override { return CurrentPos; }
    // The uncompressed data plus the raw bytes after the last compressed chunk.
    virtual int64 TotalSize() override { return UncompressedFileSize + TrailingRawSize; }
    virtual void Seek(int64 InPos) override { CurrentPos = InPos; }
    // Copies Count bytes at the current position, waiting for them when needed. A read that
    // reaches past the data or that no window can hold sets the error and gives zeros.
    virtual void Serialize(void* Data, int64 Count) override;
    // True when Offset .. Offset + Size is in memory; otherwise starts reading it (unless a
    // read is in flight) and answers false. Never waits.
    virtual bool Precache(int64 PrecacheOffset, int64 PrecacheSize) override;
    // Waits for reads in flight and frees both windows.
    virtual void FlushCache() override;
    // Reads the file through the chunk map from here on. The archive keeps the pointer; the
    // caller keeps the array alive and unchanged. False, with nothing changed, for an empty or
    // null map.
    virtual bool SetCompressionMap(TArray<FCompressedChunk>* InCompressedChunks, ECompressionFlags InFlags) override;
    virtual bool Close() override;
    virtual FString GetArchiveName() const override { return Filename; }

private:
    struct FWindow {
        int64 Start = 0;
        int64 End = 0;
        uint8* Buffer = nullptr;
        // Outstanding reads; the IO system lowers it when the bytes are in place.
        volatile int32 ReadCounter = 0;
    };

    bool WindowContains(const FWindow& Window, int64 Offset, int64 Size) const;
    bool IsReadOutstanding(const FWindow& Window) const;
    void FreeWindow(FWindow& Window);
    void RequestChunk(int32 Window, int64 ChunkIndex);
    // The chunk whose uncompressed range holds Offset, or -1.
    int64 FindChunk(int64 Offset) const;
    // Waits (pumping when single-threaded) until Precache answers true for the range.
    void WaitForPrecache(int64 Offset, int64 Size);
    void WaitForWindow0();
    void Pump();
    // Copies Count bytes at CurrentPos from window 0 once they are there; the range must lie in
    // one chunk or in the raw part.
    void SerializePiece(uint8* Data, int64 Count);

    FString Filename;
    FIOSystem* IOSystem = nullptr;
    int64 FileSize = -1;
    int64 UncompressedFileSize = 0;
    int64 TrailingRawSize = 0;
    int64 CurrentPos = 0;
    FWindow Windows[2];
    TArray<FCompressedChunk>* CompressedChunks = nullptr;
    int64 CurrentChunkIndex = 0;
    ECompressionFlags CompressionFlags = CompressNone;
    bool bSingleThreaded = false;
};

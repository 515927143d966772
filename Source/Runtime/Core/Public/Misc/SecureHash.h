// Message digests: MD5 (RFC 1321, 16 bytes) for identifier texts and SHA-1 (FIPS 180-1, 20
// bytes) for fingerprints of data, plus the process-wide table of signed-file hashes that the
// executable carries. A hashing object is used by one thread at a time; the file hash table is
// filled during single-threaded start-up and only read afterwards.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class FArchive;

// A SHA-1 digest; archives store its 20 bytes raw.
struct FSHAHash {
    uint8 Hash[20] = {};

    friend bool operator==(const FSHAHash& A, const FSHAHash& B) { return __builtin_memcmp(A.Hash, B.Hash, 20) == 0; }
    friend bool operator!=(const FSHAHash& A, const FSHAHash& B) { return !(A == B); }
};

FArchive& operator<<(FArchive& Ar, FSHAHash& Hash);

class FMD5 {
public:
    FMD5();
    // Adds Length bytes (Length >= 0).
    void Update(const uint8* Input, int32 Length);
    // Pads the message, writes the 16-byte digest to Digest, then clears the whole context to
    // zero: construct a new FMD5 before hashing again.
    void Final(uint8* Digest);

private:
    void Transform(const uint8* Block);

    uint32 State[4];
    // Message length in bits, low word first.
    uint32 BitCount[2];
    uint8 Buffer[64];
};

class FSHA1 {
public:
    FSHA1();
    // A copy hashes on independently: its block pointer points at its own workspace.
    FSHA1(const FSHA1& Other);
    FSHA1& operator=(const FSHA1& Other);

    // Back to the initial state, ready for a new message.
    void Reset();
    void Update(const uint8* Data, uint64 Length);
    // Hashes the Count 16-bit code units of Text as two bytes each, low byte first (no
    // terminator): "abc" hashes the bytes 61 00 62 00 63 00.
    void UpdateWithString(const TCHAR* Text, uint32 Count);
    // Pads the message and stores the digest (read it with GetHash). Reset before reuse.
    void Final();
    // Copies the 20-byte digest of the last Final.
    void GetHash(uint8* OutHash) const;

    // The 20-byte SHA-1 of Length bytes in one call.
    static void HashBuffer(const void* Data, uint64 Length, uint8* OutHash);

    // Fills the file hash tables from Buffer: entries of a zero-terminated 8-bit file name
    // followed by its 20-byte hash; the name "+++" (no hash) divides the full-file entries
    // before it from the script entries after it. The walk ends at the size, at an empty name,
    // or at an entry that would run past the size. With bCopyHashes each hash is copied;
    // otherwise the tables point into Buffer, which must then live as long as the process.
    // Start-up only (not thread-safe against lookups).
    static void InitializeFileHashesFromBuffer(const uint8* Buffer, int32 BufferSize, bool bCopyHashes = false);
    // Looks up the file name of Pathname (without folders, any case) in the full-file table
    // (bIsFullFileHash) or the script table. Copies the hash to OutHash when found and OutHash
    // is not null; returns whether it was found.
    static bool GetFileSHAHash(const TCHAR* Pathname, uint8* OutHash, bool bIsFullFileHash = true);

private:
    void Transform(const uint8* Data);

    uint32 State[5];
    // Message length in bits, low word first.
    uint32 BitCount[2];
    uint8 Buffer[64];
    uint8 Digest[20];
    // The sixteen words of the block being transformed, reused as the rolling message schedule.
    uint32 Workspace[16];
    uint32* Block;
};

// Checks bytes read from a file against the hash the file hash table holds for it. The
// hash-checking reader hands one to the global thread pool when it closes (or runs it at once
// without a pool).
class FAsyncSHAVerify {
public:
    enum class EResult : uint8 {
        NotRun,
        // No path was given, or the table holds no hash for it: nothing to compare.
        NoHashRegistered,
        Matched,
        // The bytes differ from what was signed: the file was changed or damaged.
        Mismatched,
    };

    // Data (DataSize bytes) must stay valid until DoWork has run; with bOwnsData it came from
    // the global allocator and DoWork frees it. Path may be null or empty.
    FAsyncSHAVerify(void* Data, int32 DataSize, bool bOwnsData, const TCHAR* Path);
    // Looks the path up, hashes the data when a hash is registered and compares, then frees
    // owned data. Runs once; any thread.
    void DoWork();
    // The outcome of DoWork; NotRun before it.
    EResult GetResult() const { return Result; }

    void* Data;
    int32 DataSize;
    FSHAHash ExpectedHash;
    FString Path;
    bool bOwnsData;

private:
    EResult Result = EResult::NotRun;
};

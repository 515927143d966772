#include "LinkerHashCheckingReader.h"

#include "Logging/LogMacros.h"
#include "Misc/SecureHash.h"

DEFINE_LOG_CATEGORY_STATIC(LogLinkerHashCheck, Log, All);

FLinkerHashCheckingReader::FLinkerHashCheckingReader(void* Data, int64 Size, const TCHAR* InPath)
    // The verification step frees the block, so the base reader must not.
    : FBufferReader(Data, Size, false, true), Path(InPath) {}

FLinkerHashCheckingReader::~FLinkerHashCheckingReader() { Close(); }

FString FLinkerHashCheckingReader::GetArchiveName() const { return FString(u"FBufferReaderWithSHA"); }

bool FLinkerHashCheckingReader::Close() {
    if (!bVerified) {
        bVerified = true;
        // Hash sizes are int32: a longer block is hashed short, and so never matches.
        constexpr int64 MaxHashedSize = 0x7FFFFFFF;
        const int32 HashedSize = int32(ReaderSize <= MaxHashedSize ? ReaderSize : MaxHashedSize);
        FAsyncSHAVerify Verify(ReaderData, HashedSize, true, *Path);
        Verify.DoWork();
        ReaderData = nullptr;
        if (Verify.GetResult() == FAsyncSHAVerify::EResult::Mismatched) {
            // The file was changed or damaged after it was signed; what was read from it stays
            // loaded, but the difference must not go unnoticed.
            bMismatch = true;
            FW_LOG(LogLinkerHashCheck, Warning, u"%s does not match its registered content hash", *Path);
        }
    }
    return !bError && !bMismatch;
}

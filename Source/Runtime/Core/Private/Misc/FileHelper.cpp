#include "Misc/FileHelper.h"

#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformProcess.h"
#include "Misc/TextEncoding.h"
#include "Serialization/Archive.h"

#include <atomic>

namespace FileHelperDetail {

// Byte arrays count with int32, and the text decoded from a file needs one more unit for its
// terminator.
constexpr int64 MaxWholeFileBytes = 0x7FFFFFFE;

IFileManager& ManagerOr(IFileManager* FileManager) { return FileManager ? *FileManager : GetFileManager(); }

// Writes the bytes to a fresh temporary file beside the target and moves it over the target, so
// that a process that dies, or a disk that fills, mid-write leaves the target as it was: the
// target is only ever replaced by a file whose every byte was written.
bool ReplaceFileWithBytes(IFileManager& FileManager, const TCHAR* Filename, const uint8* Data, int64 Count) {
    if (!Filename || !*Filename) return false;
    static std::atomic<uint32> Counter{0};
    const FString Temporary = FString::Printf(u"%s.%u-%u.tmp", Filename, FPlatformProcess::GetCurrentProcessId(),
                                              Counter.fetch_add(1, std::memory_order_relaxed));
    FArchive* Writer = FileManager.CreateFileWriter(*Temporary, 0);
    if (!Writer) return false;
    if (Count > 0) Writer->Serialize(const_cast<uint8*>(Data), Count);
    const bool bWritten = Writer->Close();
    delete Writer;
    if (!bWritten || !FileManager.Move(Filename, *Temporary, true, false, false, false)) {
        FileManager.Delete(*Temporary, false, true, true);
        return false;
    }
    return true;
}

// One step of UTF-8 from a bounded buffer, by the rules of DecodeUtf8CodePoint (which stops at
// a zero byte): near the end the remaining bytes are decoded from a zero-padded copy, so no
// byte past End is read.
uint32 DecodeBounded(const uint8*& Cursor, const uint8* End) {
    constexpr int64 LongestSequence = 6;
    if (End - Cursor >= LongestSequence) {
        const ANSICHAR* Chars = reinterpret_cast<const ANSICHAR*>(Cursor);
        const uint32 CodePoint = DecodeUtf8CodePoint(Chars);
        Cursor = reinterpret_cast<const uint8*>(Chars);
        return CodePoint;
    }
    ANSICHAR Padded[LongestSequence + 1] = {};
    const int64 Left = End - Cursor;
    FMemoryOps::Memcpy(Padded, Cursor, SIZE_T(Left));
    const ANSICHAR* Chars = Padded;
    const uint32 CodePoint = DecodeUtf8CodePoint(Chars);
    const int64 Consumed = Chars - Padded;
    // A sequence never consumes the padding: its continuation test fails on a zero byte.
    Cursor += Consumed < Left ? Consumed : Left;
    return CodePoint;
}

} // namespace FileHelperDetail

bool FFileHelper::LoadFileToBytes(TArray<uint8>& Result, const TCHAR* Filename, uint32 ReadFlags) {
    FArchive* Reader = GetFileManager().CreateFileReader(Filename, ReadFlags);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    if (Size < 0 || Size > FileHelperDetail::MaxWholeFileBytes) {
        delete Reader;
        return false;
    }
    // Zeroed: a failed read leaves the bytes it did not reach as they were.
    Result.Reset();
    Result.AddZeroed(int32(Size));
    Reader->Serialize(Result.GetData(), Size);
    const bool bOk = Reader->Close();
    delete Reader;
    return bOk;
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename) {
    FArchive* Reader = GetFileManager().CreateFileReader(Filename, 0);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    if (Size < 0 || Size > FileHelperDetail::MaxWholeFileBytes) {
        delete Reader;
        return false;
    }
    TArray<uint8> Bytes;
    Bytes.AddZeroed(int32(Size));
    Reader->Serialize(Bytes.GetData(), Size);
    const bool bOk = Reader->Close();
    delete Reader;
    BufferToString(Result, Bytes.GetData(), Bytes.Num());
    return bOk;
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size) {
    TArray<TCHAR>& Chars = Result.GetCharArray();
    Chars.Reset();
    if (!Buffer || Size <= 0) {
        Result.Empty();
        return;
    }
    const bool bEven = (Size & 1) == 0;
    if (bEven && ((Buffer[0] == 0xFF && Buffer[1] == 0xFE) || (Buffer[0] == 0xFE && Buffer[1] == 0xFF))) {
        const bool bLittleEndian = Buffer[0] == 0xFF;
        const int32 Units = Size / 2 - 1;
        Chars.Reserve(Units + 1);
        Chars.AddUninitialized(Units);
        TCHAR* Out = Chars.GetData();
        const uint8* Unit = Buffer + 2;
        for (int32 Index = 0; Index < Units; ++Index, Unit += 2) {
            Out[Index] = bLittleEndian ? TCHAR(Unit[0] | (Unit[1] << 8)) : TCHAR((Unit[0] << 8) | Unit[1]);
        }
    } else {
        const uint8* Cursor = Buffer;
        const uint8* End = Buffer + Size;
        if (Size > 2 && Cursor[0] == 0xEF && Cursor[1] == 0xBB && Cursor[2] == 0xBF) Cursor += 3;
        // No step makes more units than it consumes bytes, so this is the only allocation.
        Chars.AddUninitialized(int32(End - Cursor) + 1);
        TCHAR* const First = Chars.GetData();
        TCHAR* Out = First;
        while (Cursor < End) {
            if (*Cursor < 0x80) {
                *Out++ = TCHAR(*Cursor++);
                continue;
            }
            uint32 CodePoint = FileHelperDetail::DecodeBounded(Cursor, End);
            if (CodePoint >= 0x10000) {
                CodePoint -= 0x10000;
                *Out++ = TCHAR(0xD800 + (CodePoint >> 10));
                *Out++ = TCHAR(0xDC00 + (CodePoint & 0x3FF));
            } else {
                *Out++ = TCHAR(CodePoint);
            }
        }
        Chars.SetNum(int32(Out - First), false);
    }
    if (Chars.Num() == 0) {
        Result.Empty();
        return;
    }
    Chars.Add(0);
}

bool FFileHelper::LoadANSITextFileToStrings(const TCHAR* Filename, IFileManager* FileManager, TArray<FString>& Records) {
    FArchive* Reader = FileHelperDetail::ManagerOr(FileManager).CreateFileReader(Filename, 0);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    if (Size < 0 || Size > FileHelperDetail::MaxWholeFileBytes) {
        delete Reader;
        return false;
    }
    TArray<uint8> Bytes;
    Bytes.AddZeroed(int32(Size) + 1);
    Reader->Serialize(Bytes.GetData(), Size);
    const bool bRead = Reader->Close();
    delete Reader;
    // Lines of a file that could not be read whole would be lines it does not hold.
    if (!bRead) return false;

    const uint8* Cursor = Bytes.GetData();
    // The zero after the data ends the last line, as a zero inside the file ends the text.
    for (;;) {
        const uint8* LineEnd = Cursor;
        while (*LineEnd != 0 && *LineEnd != '\r' && *LineEnd != '\n') ++LineEnd;
        FString Line;
        TArray<TCHAR>& Chars = Line.GetCharArray();
        if (LineEnd > Cursor) {
            Chars.Reserve(int32(LineEnd - Cursor) + 1);
            for (const uint8* Byte = Cursor; Byte < LineEnd; ++Byte) Chars.Add(*Byte < 0x80 ? TCHAR(*Byte) : TCHAR(u'?'));
            Chars.Add(0);
        }
        Records.Add(std::move(Line));
        if (*LineEnd == 0) break;
        Cursor = LineEnd + ((LineEnd[0] == '\r' && LineEnd[1] == '\n') ? 2 : 1);
    }
    return true;
}

bool FFileHelper::SaveBytesToFile(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager) {
    return FileHelperDetail::ReplaceFileWithBytes(FileHelperDetail::ManagerOr(FileManager), Filename, Bytes.GetData(),
                                                  Bytes.Num());
}

bool FFileHelper::SaveStringToFile(const FString& Text, const TCHAR* Filename, EEncodingOptions EncodingOptions,
                                   IFileManager* FileManager) {
    IFileManager& Manager = FileHelperDetail::ManagerOr(FileManager);
    const int32 Len = Text.Len();
    if (Len == 0) return FileHelperDetail::ReplaceFileWithBytes(Manager, Filename, nullptr, 0);

    const TCHAR* Chars = *Text;
    EEncodingOptions Encoding = EncodingOptions;
    if (Encoding == EEncodingOptions::AutoDetect) {
        Encoding = EEncodingOptions::ForceAnsi;
        for (int32 Index = 0; Index < Len; ++Index) {
            if (Chars[Index] > 0x7F) {
                Encoding = EEncodingOptions::ForceUnicode;
                break;
            }
        }
    }

    TArray<uint8> Bytes;
    switch (Encoding) {
        case EEncodingOptions::ForceUnicode:
            Bytes.AddUninitialized(2 + 2 * Len);
            Bytes[0] = 0xFF;
            Bytes[1] = 0xFE;
            for (int32 Index = 0; Index < Len; ++Index) {
                Bytes[2 + 2 * Index] = uint8(Chars[Index] & 0xFF);
                Bytes[3 + 2 * Index] = uint8(Chars[Index] >> 8);
            }
            break;
        case EEncodingOptions::ForceUTF8:
        case EEncodingOptions::ForceUTF8WithoutBOM: {
            const bool bMark = Encoding == EEncodingOptions::ForceUTF8;
            const int64 Count = WideToUtf8Length(Chars, Len);
            if (Count + 3 > FileHelperDetail::MaxWholeFileBytes) return false;
            Bytes.AddUninitialized(int32(Count) + (bMark ? 3 : 0));
            uint8* Out = Bytes.GetData();
            if (bMark) {
                *Out++ = 0xEF;
                *Out++ = 0xBB;
                *Out++ = 0xBF;
            }
            WideToUtf8(Chars, Len, reinterpret_cast<ANSICHAR*>(Out));
            break;
        }
        default:
            Bytes.AddUninitialized(Len);
            for (int32 Index = 0; Index < Len; ++Index) Bytes[Index] = Chars[Index] > 0x7F ? uint8('?') : uint8(Chars[Index]);
            break;
    }
    return FileHelperDetail::ReplaceFileWithBytes(Manager, Filename, Bytes.GetData(), Bytes.Num());
}

bool FFileHelper::GenerateNextNumberedFilename(const FString& BasePath, const FString& Extension, FString& OutFilename,
                                               IFileManager* FileManager) {
    constexpr int32 LastNumber = 99999;
    // Never handed out twice in one process, so a name freed later is not reused either.
    static int32 LastUsedNumber = 0;
    IFileManager& Manager = FileHelperDetail::ManagerOr(FileManager);
    OutFilename.Empty();
    for (int32 Number = LastUsedNumber + 1; Number <= LastNumber; ++Number) {
        FString Candidate = FString::Printf(u"%s%05i.%s", *BasePath, Number, *Extension);
        if (Manager.FileSize(*Candidate) < 0) {
            LastUsedNumber = Number;
            OutFilename = std::move(Candidate);
            return true;
        }
    }
    return false;
}

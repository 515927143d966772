// FFileHelper: whole files in one call, through the file manager (so plain files, pak archives
// and sandboxes behave alike): bytes to and from byte arrays, text to and from FString with the
// text encoding detected on reading and chosen on writing, 8-bit text files as lines, and
// numbered output names. Reentrant; calls on different files are independent.
//
// Text files read as UTF-16 little-endian after FF FE, big-endian after FE FF (both only for an
// even byte count), otherwise UTF-8 with a leading EF BB BF skipped; bytes that are not UTF-8
// become '?'. Saving never leaves a target half-written: the bytes go to a temporary file beside
// it, which then replaces the target.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class IFileManager;

struct FFileHelper {
    // How SaveStringToFile encodes text.
    enum class EEncodingOptions : uint8 {
        // UTF-16 little-endian with FF FE when any character is above 0x7F, else 8-bit.
        AutoDetect = 0,
        // 8-bit; characters above 0x7F become '?'.
        ForceAnsi = 1,
        // UTF-16 little-endian with FF FE.
        ForceUnicode = 2,
        // UTF-8 with EF BB BF.
        ForceUTF8 = 3,
        ForceUTF8WithoutBOM = 4,
    };

    // The whole file into Result (its count is set, its allocation kept). False, Result
    // untouched, when the file cannot be opened or is 2 GiB or larger; false after a read error,
    // with the bytes read so far in Result. ReadFlags go to the file manager (EFileRead).
    static bool LoadFileToBytes(TArray<uint8>& Result, const TCHAR* Filename, uint32 ReadFlags = 0);

    // The whole file decoded as text. False, Result untouched, when the file cannot be opened;
    // false after a read error.
    static bool LoadFileToString(FString& Result, const TCHAR* Filename);

    // Decodes Size bytes as described above into Result (emptied first). Characters beyond
    // U+FFFF become surrogate pairs.
    static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

    // Appends the lines of an 8-bit text file to Records: CR LF, a lone CR and a lone LF each end
    // a line, bytes above 0x7F become '?', a zero byte ends the text. A file ending in a break
    // gives a final empty line, an empty file one empty line. False, Records untouched, when the
    // file cannot be opened or read whole. FileManager null: the global one.
    static bool LoadANSITextFileToStrings(const TCHAR* Filename, IFileManager* FileManager, TArray<FString>& Records);

    // Replaces the file with the bytes. False when it cannot be written; the old file is then
    // still as it was. FileManager null: the global one.
    static bool SaveBytesToFile(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager = nullptr);

    // Replaces the file with the text in the encoding chosen (no terminator is written; an empty
    // text gives an empty file). UTF-8 forms write a surrogate pair as one 4-byte sequence, and
    // lone surrogates, U+FFFE and U+FFFF as '?'.
    static bool SaveStringToFile(const FString& Text, const TCHAR* Filename,
                                 EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
                                 IFileManager* FileManager = nullptr);

    // The first name "<BasePath><number as 5 digits>.<Extension>" after the last number this
    // process handed out whose file does not exist; numbers go up to 99999 and are never handed
    // out twice. False (OutFilename empty) when none is left.
    static bool GenerateNextNumberedFilename(const FString& BasePath, const FString& Extension, FString& OutFilename,
                                             IFileManager* FileManager = nullptr);
};

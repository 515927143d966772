/*
 * Narrows a TCHAR string to ANSI, using the inline buffer when text and terminator fit, otherwise
 * a heap buffer that the destructor frees.
 */
#include "Containers/StringConv.h"

#include "HAL/MemoryOps.h"

FTCHARToANSI::FTCHARToANSI(const TCHAR* Source) {
    if (!Source) return;
    while (Source[SourceLength]) ++SourceLength;
    if (SourceLength + 1 <= int32(sizeof(InlineBuffer))) {
        Converted = InlineBuffer;
    } else {
        HeapBuffer = static_cast<ANSICHAR*>(FMemoryOps::Malloc(SIZE_T(SourceLength) + 1));
        Converted = HeapBuffer;
    }
    for (int32 Index = 0; Index <= SourceLength; ++Index) {
        const TCHAR Char = Source[Index];
        // Units above 127 become '?'; the loop includes the terminator.
        Converted[Index] = Char <= 127 ? ANSICHAR(Char) : '?';
    }
}

FTCHARToANSI::~FTCHARToANSI() {
    if (HeapBuffer) FMemoryOps::Free(HeapBuffer);
}

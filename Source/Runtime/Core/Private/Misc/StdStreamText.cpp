/*
 * Writes 16-bit text to a C stream as 8-bit units, converting at most 512 bytes at a time into a
 * stack buffer.
 */
#include "Misc/StdStreamText.h"

#include "Misc/CStringConversion.h"

void WriteTextToStream(std::FILE* Stream, const TCHAR* Text) {
    if (!Text) return;
    // Whole characters go out in chunks; a lone surrogate becomes '?'.
    char Chunk[512];
    for (;;) {
        int32 Used = 0;
        int64 SourceUnits = 0;
        CStringConversion::Convert<ANSICHAR>(Text, -1, int64(sizeof(Chunk)), [&](ANSICHAR Unit) { Chunk[Used++] = Unit; },
                                             &SourceUnits);
        if (Used > 0) std::fwrite(Chunk, 1, SIZE_T(Used), Stream);
        Text += SourceUnits;
        // Zero consumed units means no progress, so the loop ends instead of spinning.
        if (!*Text || SourceUnits == 0) return;
    }
}

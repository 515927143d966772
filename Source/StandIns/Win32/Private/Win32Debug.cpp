// The debugger channel over the tracer field of /proc/self/status and standard error.
#include "Win32Debug.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BOOL IsDebuggerPresent() {
    // Read with plain system calls: this runs on fatal paths where the C library's streams and
    // allocator may be in any state.
    const int File = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (File < 0) return FALSE;
    char Buffer[4096];
    const ssize_t Read = read(File, Buffer, sizeof(Buffer) - 1);
    close(File);
    if (Read <= 0) return FALSE;
    Buffer[Read] = 0;
    const char* Field = std::strstr(Buffer, "TracerPid:");
    if (!Field) return FALSE;
    Field += 10;
    while (*Field == ' ' || *Field == '\t') ++Field;
    return (*Field >= '1' && *Field <= '9') ? TRUE : FALSE;
}

void OutputDebugStringW(LPCWSTR OutputString) {
    if (!OutputString || !IsDebuggerPresent()) return;
    // UTF-16 to UTF-8 in chunks; a lone surrogate becomes '?'.
    char Chunk[512];
    int Used = 0;
    for (const WCHAR* Char = OutputString; *Char; ++Char) {
        std::uint32_t Code = *Char;
        if (Code >= 0xD800 && Code <= 0xDBFF && Char[1] >= 0xDC00 && Char[1] <= 0xDFFF) {
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Char[1] - 0xDC00);
            ++Char;
        } else if (Code >= 0xD800 && Code <= 0xDFFF) {
            Code = '?';
        }
        if (Used > int(sizeof(Chunk)) - 4) {
            (void)!write(STDERR_FILENO, Chunk, size_t(Used));
            Used = 0;
        }
        if (Code < 0x80) {
            Chunk[Used++] = char(Code);
        } else if (Code < 0x800) {
            Chunk[Used++] = char(0xC0 | (Code >> 6));
            Chunk[Used++] = char(0x80 | (Code & 0x3F));
        } else if (Code < 0x10000) {
            Chunk[Used++] = char(0xE0 | (Code >> 12));
            Chunk[Used++] = char(0x80 | ((Code >> 6) & 0x3F));
            Chunk[Used++] = char(0x80 | (Code & 0x3F));
        } else {
            Chunk[Used++] = char(0xF0 | (Code >> 18));
            Chunk[Used++] = char(0x80 | ((Code >> 12) & 0x3F));
            Chunk[Used++] = char(0x80 | ((Code >> 6) & 0x3F));
            Chunk[Used++] = char(0x80 | (Code & 0x3F));
        }
    }
    if (Used > 0) (void)!write(STDERR_FILENO, Chunk, size_t(Used));
}

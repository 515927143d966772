// Win32 stand-in: the processors of this machine (count, cores, identification) and the C run
// time's switch of its mathematics code paths.
#pragma once

#include "Win32StandIn.h"

#define PROCESSOR_ARCHITECTURE_AMD64 9

// Processors are those of this system that are online, at most 64 (one Windows processor group).
struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

void GetSystemInfo(LPSYSTEM_INFO SystemInfo);

enum LOGICAL_PROCESSOR_RELATIONSHIP {
    RelationProcessorCore = 0,
    RelationNumaNode = 1,
    RelationCache = 2,
    RelationProcessorPackage = 3,
};

// 32 bytes, as on 64-bit Windows.
struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
    ULONG_PTR ProcessorMask;
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
    union {
        struct {
            BYTE Flags; // 1 when the core runs more than one logical processor
        } ProcessorCore;
        std::uint64_t Reserved[2];
    };
};
using PSYSTEM_LOGICAL_PROCESSOR_INFORMATION = SYSTEM_LOGICAL_PROCESSOR_INFORMATION*;

// One RelationProcessorCore entry per physical core (the mask holds its logical processors)
// and one RelationProcessorPackage entry per processor package, from the kernel's topology
// (/sys, else /proc/cpuinfo; a processor it says nothing about is a core of its own).
// *ReturnedLength is the buffer's size in bytes; FALSE with ERROR_INSUFFICIENT_BUFFER and the
// size needed in *ReturnedLength when Buffer is null or too small.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION Buffer, LPDWORD ReturnedLength);

// The processor identification instruction: EAX, EBX, ECX, EDX of leaf FunctionId (sub-leaf 0)
// into CPUInfo[0..3].
void __cpuid(int CPUInfo[4], int FunctionId);

// The C run time's choice of fused-multiply-add code paths in its mathematics functions.
// Recorded and returned; this system's C library picks its code paths when the program starts
// and cannot be switched afterwards.
int _set_FMA3_enable(int Flag);

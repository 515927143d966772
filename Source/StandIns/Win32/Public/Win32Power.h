// Win32 stand-in: the power information the engine asks for: each processor's clock limits and
// whether the machine runs on batteries, from the kernel (/sys, /proc).
#pragma once

#include "Win32StandIn.h"

using NTSTATUS = LONG;
#define STATUS_SUCCESS NTSTATUS(0)
#define STATUS_BUFFER_TOO_SMALL NTSTATUS(0xC0000023u)
#define STATUS_INVALID_PARAMETER NTSTATUS(0xC000000Du)
#define STATUS_NOT_IMPLEMENTED NTSTATUS(0xC0000002u)

enum POWER_INFORMATION_LEVEL {
    SystemPowerCapabilities = 4,
    ProcessorInformation = 11,
};

// 24 bytes per processor. Clocks in MHz; the idle states are 0 here.
struct PROCESSOR_POWER_INFORMATION {
    ULONG Number;
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

struct BATTERY_REPORTING_SCALE {
    DWORD Granularity;
    DWORD Capacity;
};

// 76 bytes, as on Windows. Only the battery fields and the lid are read from this system; the
// rest is 0.
struct SYSTEM_POWER_CAPABILITIES {
    BYTE PowerButtonPresent;
    BYTE SleepButtonPresent;
    BYTE LidPresent;
    BYTE SystemS1;
    BYTE SystemS2;
    BYTE SystemS3;
    BYTE SystemS4;
    BYTE SystemS5;
    BYTE HiberFilePresent;
    BYTE FullWake;
    BYTE VideoDimPresent;
    BYTE ApmPresent;
    BYTE UpsPresent;
    BYTE ThermalControl;
    BYTE ProcessorThrottle;
    BYTE ProcessorMinThrottle;
    BYTE ProcessorMaxThrottle;
    BYTE FastSystemS4;
    BYTE spare2[3];
    BYTE DiskSpinDown;
    BYTE spare3[8];
    BYTE SystemBatteriesPresent;
    BYTE BatteriesAreShortTerm;
    BATTERY_REPORTING_SCALE BatteryScale[3];
    std::int32_t AcOnLineWake;
    std::int32_t SoftLidWake;
    std::int32_t RtcWake;
    std::int32_t MinDeviceWakeState;
    std::int32_t DefaultLowLatencyWake;
};
static_assert(sizeof(SYSTEM_POWER_CAPABILITIES) == 76, "the record size Windows callers pass");

// ProcessorInformation: one PROCESSOR_POWER_INFORMATION per processor of GetSystemInfo, in the
// order of its processor mask; STATUS_BUFFER_TOO_SMALL when OutputBufferLength holds fewer. The
// maximum clock is the kernel's frequency limit (cpufreq), else the clock /proc/cpuinfo shows,
// else 0. SystemPowerCapabilities: batteries are present when the kernel lists a power supply
// of type "Battery" that powers the system (not a device's own); they are never short-term.
// The input buffer is not read. STATUS_INVALID_PARAMETER for any other level or a null output.
NTSTATUS CallNtPowerInformation(POWER_INFORMATION_LEVEL InformationLevel, PVOID InputBuffer, ULONG InputBufferLength,
                                PVOID OutputBuffer, ULONG OutputBufferLength);

// Where the kernel's files are read from ("" for the root), for tests of callers.
void Win32StandInSetPowerInformationRoot(const char* Root);

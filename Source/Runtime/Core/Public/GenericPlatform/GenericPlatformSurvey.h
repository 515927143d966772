// The hardware survey's record: what the platform found out about the machine (operating
// system, memory, processor, displays, disk, performance scores, laptop and remote-session
// state), with the failures it met on the way. Plain data of fixed size, copied to callers.
#pragma once

#include "CoreTypes.h"

// One measured test of the synthetic benchmark (40 bytes; the survey record keeps seven of
// them). A rating of the machine against the reference one is
// 100 * ReferenceTimePerRun / TimePerRun.
struct FSynthBenchmarkStat {
    // The test's name; null until the test is set up.
    const TCHAR* Description = nullptr;
    // Seconds summed over all runs; -1 until measured.
    float TotalTime = -1.0f;
    // TotalTime divided by the number of runs; -1 until measured.
    float TimePerRun = -1.0f;
    // The time per run of the reference machine.
    float ReferenceTimePerRun = -1.0f;
    // Names the unit of TimePerRun; null until the test is set up.
    const TCHAR* Unit = nullptr;
    // Percentage; 0 until measured.
    float Confidence = 0.0f;
};
static_assert(sizeof(FSynthBenchmarkStat) == 40, "benchmark entries are 40 bytes");

// The synthetic benchmark's results: two processor tests followed by five graphics tests.
struct FSynthBenchmarkResults {
    static constexpr int32 ProcessorStatCount = 2;
    static constexpr int32 GraphicsStatCount = 5;
    FSynthBenchmarkStat Stats[7];
};

struct FHardwareSurveyRecord {
    // Every text holds at most 259 characters and a terminator; longer values are cut.
    static constexpr int32 MaxStringLength = 260;
    static constexpr int32 MaxDisplayCount = 8;
    // Flags bits.
    static constexpr uint32 FLAG_LaptopComputer = 0x1;
    static constexpr uint32 FLAG_RemoteSession = 0x2;

    struct FDisplay {
        // -1 until read.
        int32 CurrentModeWidth = -1;
        int32 CurrentModeHeight = -1;
        TCHAR GPUCardName[MaxStringLength] = {};
        // Dedicated video memory in MB; -1 until read.
        int32 GPUDedicatedMemoryMB = -1;
        TCHAR GPUDriverVersion[MaxStringLength] = {};
    };

    TCHAR Platform[MaxStringLength] = {};
    TCHAR OSVersion[MaxStringLength] = {};
    TCHAR OSSubVersion[MaxStringLength] = {};
    int32 OSBits = 0;
    // "<ISO 639 language>-<ISO 3166 country>" of the system's default locale.
    TCHAR OSLanguage[MaxStringLength] = {};
    TCHAR MultimediaAPI[MaxStringLength] = {};
    // Total size of the executable's drive in GB; -1 when unknown.
    int32 HardDriveGB = 0;
    // -1 when unknown.
    int32 MemoryMB = 0;
    // Performance scores; 0 when unknown.
    float CPUPerformanceIndex = 0.0f;
    float GPUPerformanceIndex = 0.0f;
    float RAMPerformanceIndex = 0.0f;
    uint32 Flags = 0;
    int32 CPUCount = 0;
    float CPUClockGHz = 0.0f;
    TCHAR CPUBrand[MaxStringLength] = {};
    TCHAR CPUNameString[MaxStringLength] = {};
    uint32 CPUInfo = 0;
    int32 DisplayCount = 0;
    FDisplay Displays[MaxDisplayCount];
    // Failures met by the survey: how many, and the last one's message and detail.
    int32 ErrorCount = 0;
    TCHAR LastSurveyError[MaxStringLength] = {};
    TCHAR LastSurveyErrorDetail[MaxStringLength] = {};
    TCHAR LastPerformanceIndexError[MaxStringLength] = {};
    TCHAR LastPerformanceIndexErrorDetail[MaxStringLength] = {};
    FSynthBenchmarkResults SynthBenchmark;
};

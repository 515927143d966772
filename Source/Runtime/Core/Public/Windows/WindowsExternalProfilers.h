// The Windows connectors to outside profilers, each over its tool's library, loaded by name
// when the tool is installed. At start-up one connector of each kind is made and initialised;
// those whose library is missing are destroyed at once, so only installed tools stay
// registered. A connector made by hand registers itself until Initialize fails or it is
// deleted. Game thread only.
#pragma once

#include "ProfilingDebugging/ExternalProfiler.h"

// "AQtime" over "aqProf.dll": pausing calls EnableProfiling(0), resuming EnableProfiling(-1).
class FAQtimeExternalProfiler : public FExternalProfiler {
public:
    FAQtimeExternalProfiler();
    virtual ~FAQtimeExternalProfiler() override;
    virtual void PauseProfiler() override;
    virtual void ResumeProfiler() override;
    virtual const TCHAR* GetProfilerName() const override { return TEXT("AQtime"); }
    // Loads the library and finds its entry point; false (library freed again) when either is
    // missing. Call once.
    bool Initialize();

private:
    using FEnableProfilingFunction = void (*)(int32 Enable);
    void* DllHandle;
    FEnableProfilingFunction EnableProfilingFunction;
};

// "VSPerf" over "VSPerf120.dll": StopProfile and StartProfile at the global level for the
// current process and thread.
class FVSPerfExternalProfiler : public FExternalProfiler {
public:
    FVSPerfExternalProfiler();
    virtual ~FVSPerfExternalProfiler() override;
    virtual void PauseProfiler() override;
    virtual void ResumeProfiler() override;
    virtual const TCHAR* GetProfilerName() const override { return TEXT("VSPerf"); }
    // Needs both entry points; false (library freed again) otherwise. Call once.
    bool Initialize();

private:
    using FProfileFunction = int32 (*)(int32 Level, uint32 Id);
    void* DllHandle;
    FProfileFunction StopProfileFunction;
    FProfileFunction StartProfileFunction;
};

// "VTune" over "VtuneApi.dll", else "VtuneApi32e.dll": VTPause and VTResume, under their plain
// or their decorated names.
class FVTuneExternalProfiler : public FExternalProfiler {
public:
    FVTuneExternalProfiler();
    virtual ~FVTuneExternalProfiler() override;
    virtual void PauseProfiler() override;
    virtual void ResumeProfiler() override;
    virtual const TCHAR* GetProfilerName() const override { return TEXT("VTune"); }
    // Needs both entry points; false (library freed again) otherwise. Call once.
    bool Initialize();

private:
    using FPauseResumeFunction = void (*)();
    void* DllHandle;
    FPauseResumeFunction VTPauseFunction;
    FPauseResumeFunction VTResumeFunction;
};

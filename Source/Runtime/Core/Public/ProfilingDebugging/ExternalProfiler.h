// Connectors to outside profiling tools: each lets code pause and resume the tool's data
// collection around the work being measured. A connector registers itself with the modular
// features registry under GetFeatureName() while it lives; consumers ask the registry for the
// connectors of the tools that are present (none when no tool is installed).
// Game thread only, like the registry.
#pragma once

#include "CoreTypes.h"
#include "Features/IModularFeature.h"

class FName;

class FExternalProfiler : public IModularFeature {
public:
    // Registers this connector under GetFeatureName().
    FExternalProfiler();
    // Removes this connector from the registry.
    virtual ~FExternalProfiler();

    FExternalProfiler(const FExternalProfiler&) = delete;
    FExternalProfiler& operator=(const FExternalProfiler&) = delete;

    // Call straight into the tool; the engine keeps no pause state.
    virtual void PauseProfiler() = 0;
    virtual void ResumeProfiler() = 0;
    // The tool's name ("AQtime", "VSPerf", "VTune"); valid for the process's life.
    virtual const TCHAR* GetProfilerName() const = 0;

    // "ExternalProfiler": the registry's type name of every connector, made once per process.
    static const FName& GetFeatureName();
};

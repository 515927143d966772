// The interface of the module "SynthBenchmark", declared here so that Core (the hardware
// survey) can call it through the module manager without depending on the module.
#pragma once

#include "GenericPlatform/GenericPlatformSurvey.h"
#include "Modules/ModuleInterface.h"

class ISynthBenchmark : public IModuleInterface {
public:
    // Times the processor kernels into the results; with bGPUBenchmark also asks the module
    // "Renderer" to time its graphics kernels, raising its work scale up to WorkScale while
    // the graphics runs take too little time to be measured.
    virtual void Run(FSynthBenchmarkResults& InOut, bool bGPUBenchmark, float WorkScale) = 0;
};

// The null back end: an RHI that draws nothing. Chosen with "nullrhi", for commandlets, and
// where the platform has no back end of its own. Game thread.
#pragma once

#include "RHI.h"

class FNullDrvRHI : public FDynamicRHI {
public:
    // Also fixes the shader platform the engine compiles for, from the back end's shader format.
    FNullDrvRHI();
    void Init() override;
    void Shutdown() override;
    void RHITick(float) override {}
    void RHIBeginFrame() override {}
    void RHIEndFrame() override {}
    void RHIPushEvent(const TCHAR*) override {}
    void RHIPopEvent() override {}
    const TCHAR* GetName() const override { return u"NullDrv"; }
};

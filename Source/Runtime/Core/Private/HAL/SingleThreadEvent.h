// The event used when multithreading is off: with one thread, the awaited work has always run
// before anyone waits, so waits succeed at once.
#pragma once

#include "HAL/Event.h"

class FSingleThreadEvent final : public FEvent {
public:
    bool Create(bool bIsManualReset) override {
        bManualReset = bIsManualReset;
        return true;
    }
    bool IsManualReset() override { return bManualReset; }
    void Trigger() override { bTriggered = true; }
    void Reset() override { bTriggered = false; }
    bool Wait(uint32 WaitTime, bool bIgnoreIdleStats) override {
        (void)WaitTime;
        (void)bIgnoreIdleStats;
        // A manual-reset event stays signalled, an auto-reset one is consumed.
        bTriggered = bManualReset;
        return true;
    }

private:
    bool bTriggered = false;
    bool bManualReset = false;
};

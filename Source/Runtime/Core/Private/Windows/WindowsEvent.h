// FEvent over a native event object.
#pragma once

#include "HAL/Event.h"

class FWindowsEvent final : public FEvent {
public:
    ~FWindowsEvent() override;
    bool Create(bool bIsManualReset) override;
    bool IsManualReset() override { return bManualReset; }
    void Trigger() override;
    void Reset() override;
    bool Wait(uint32 WaitTime, bool bIgnoreIdleStats) override;

private:
    // Null until Create succeeds; the destructor closes it only when it is set.
    void* Event = nullptr; // native handle
    // Records the mode passed to Create, which IsManualReset reports.
    bool bManualReset = false;
};

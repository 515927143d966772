// Thread-local storage and thread ids of the Windows platform. Any thread may call these.
#pragma once

#include "CoreTypes.h"

struct FWindowsPlatformTLS {
    // The calling thread's native id; never 0.
    static uint32 GetCurrentThreadId();
    // A new slot that reads null on every thread, or 0xFFFFFFFF when none is left. Slot numbers
    // start at 0, so 0 is a valid slot.
    static uint32 AllocTlsSlot();
    static void FreeTlsSlot(uint32 SlotIndex);
    static void SetTlsValue(uint32 SlotIndex, void* Value);
    static void* GetTlsValue(uint32 SlotIndex);
    static FORCEINLINE bool IsValidTlsSlot(uint32 SlotIndex) { return SlotIndex != 0xFFFFFFFFu; }
};

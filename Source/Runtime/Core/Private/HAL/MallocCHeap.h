// An allocator over the C run-time heap. It stands as the platform's base allocator until the
// binned allocator takes that place; it locks inside the C library, so it needs no proxy.
#pragma once

#include "HAL/MemoryBase.h"

class FMallocCHeap final : public FMalloc {
public:
    void* Malloc(SIZE_T Count, uint32 Alignment) override;
    void* Realloc(void* Original, SIZE_T NewCount, uint32 Alignment) override;
    void Free(void* Original) override;
    bool IsInternallyThreadSafe() const override { return true; }
    bool GetAllocationSize(void* Original, SIZE_T& SizeOut) override;
    const TCHAR* GetDescriptiveName() override { return u"CHeap"; }
};

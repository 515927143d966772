#include "GenericPlatform/GenericPlatformMemory.h"

bool FGenericPlatformMemory::bIsOOM = false;

void FGenericPlatformMemory::OnOutOfMemory(uint64 Size, uint32 Alignment) {
    bIsOOM = true;
    LowLevelFatalError(__FILE__, __LINE__, u"Ran out of memory allocating %llu bytes with alignment %u",
                       (unsigned long long)Size, Alignment);
}

/*
 * Keeps shader parameter slots by name: AddParameterAllocation records a buffer index, base index
 * and size, and FindParameter copies them out and flags the entry as bound. Adding a name already
 * present replaces its slot.
 */
#include "ShaderParameterMap.h"

bool FShaderParameterMap::FindParameter(const TCHAR* Name, uint16& OutBufferIndex, uint16& OutBaseIndex, uint16& OutSize) const {
    const FParameterAllocation* const Allocation = ParameterMap.Find(FString(Name));
    if (!Allocation) return false;
    OutBufferIndex = Allocation->BufferIndex;
    OutBaseIndex = Allocation->BaseIndex;
    OutSize = Allocation->Size;
    // Written through a const lookup, so bBound must be a mutable field.
    Allocation->bBound = true;
    return true;
}

bool FShaderParameterMap::ContainsParameter(const TCHAR* Name) const { return ParameterMap.Contains(FString(Name)); }

void FShaderParameterMap::AddParameterAllocation(const TCHAR* Name, uint16 BufferIndex, uint16 BaseIndex, uint16 Size) {
    FParameterAllocation Allocation;
    Allocation.BufferIndex = BufferIndex;
    Allocation.BaseIndex = BaseIndex;
    Allocation.Size = Size;
    // TMap::Add replaces any earlier allocation with the same name.
    ParameterMap.Add(FString(Name), Allocation);
}

// FShaderParameterMap: what the shader compiler reports for one compiled shader, one allocation
// per parameter that survived compilation. Shader constructors bind their parameter records
// against it (ShaderParameters.h). Built once per compile, then read by the constructing thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"

// Where one parameter lives: its constant buffer, its first register or byte there and its size.
// bBound records that some binding asked for it, so unused parameters can be reported.
struct FParameterAllocation {
    uint16 BufferIndex = 0;
    uint16 BaseIndex = 0;
    uint16 Size = 0;
    mutable bool bBound = false;
};

class FShaderParameterMap {
public:
    // When Name is present: writes its three values, marks it bound and returns true.
    // Otherwise writes nothing and returns false.
    bool FindParameter(const TCHAR* Name, uint16& OutBufferIndex, uint16& OutBaseIndex, uint16& OutSize) const;
    // Whether Name is present; does not mark it bound.
    bool ContainsParameter(const TCHAR* Name) const;
    // The compiler's report; a second allocation of the same name replaces the first.
    void AddParameterAllocation(const TCHAR* Name, uint16 BufferIndex, uint16 BaseIndex, uint16 Size);
    // The allocation of Name, or null; valid until the map changes.
    const FParameterAllocation* FindAllocation(const TCHAR* Name) const { return ParameterMap.Find(FString(Name)); }

private:
    TMap<FString, FParameterAllocation> ParameterMap;
};

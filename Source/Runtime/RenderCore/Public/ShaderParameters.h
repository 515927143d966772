// The binding records a shader class holds, one per parameter it sets at draw time: a loose
// constant, a resource (texture, sampler, view) or a whole uniform buffer. Each is filled once,
// when the shader is constructed from compiler output, by looking its name up in the parameter
// map, and persists with the shader. A record is used by the thread that owns its shader.
#pragma once

#include "CoreTypes.h"

class FArchive;
class FShaderParameterMap;

// Passed to every Bind. Only the exact value SPF_Mandatory makes a missing name fatal.
enum EShaderParameterFlags : uint32 {
    SPF_Optional = 0,
    SPF_Mandatory = 1,
};

// A loose constant: which constant buffer, where it starts there, its size (0 while unbound).
class FShaderParameter {
public:
    // Not found: the fields keep their values; fatal when Flags is SPF_Mandatory.
    void Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags = SPF_Optional);
    bool IsBound() const { return NumBytes > 0; }
    uint16 GetBufferIndex() const { return BufferIndex; }
    uint16 GetBaseIndex() const { return BaseIndex; }
    uint16 GetNumBytes() const { return NumBytes; }

    // Stored as BaseIndex, NumBytes, BufferIndex (2 bytes each): older data has this order.
    friend FArchive& operator<<(FArchive& Ar, FShaderParameter& Parameter);

private:
    uint16 BufferIndex = 0;
    uint16 BaseIndex = 0;
    uint16 NumBytes = 0;
};

// A texture, sampler or resource view: its first slot and slot count (0 while unbound).
class FShaderResourceParameter {
public:
    // Not found: the fields keep their values; fatal when Flags is SPF_Mandatory.
    void Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags = SPF_Optional);
    bool IsBound() const { return NumResources > 0; }
    uint16 GetBaseIndex() const { return BaseIndex; }
    uint16 GetNumResources() const { return NumResources; }

    // BaseIndex then NumResources, 2 bytes each.
    friend FArchive& operator<<(FArchive& Ar, FShaderResourceParameter& Parameter);

private:
    uint16 BaseIndex = 0;
    uint16 NumResources = 0;
};

// A whole uniform buffer: its constant-buffer slot. Made by a uniform buffer declaration's
// parameter factory and owned by the shader that holds it.
class FShaderUniformBufferParameter {
public:
    virtual ~FShaderUniformBufferParameter() = default;

    // Not found: unbound (BaseIndex kept); fatal when Flags is SPF_Mandatory.
    void Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags = SPF_Optional);
    bool IsBound() const { return bIsBound; }
    uint16 GetBaseIndex() const { return BaseIndex; }

    // BaseIndex (2 bytes), then the bound flag as a 4-byte 0 or 1.
    friend FArchive& operator<<(FArchive& Ar, FShaderUniformBufferParameter& Parameter);

private:
    uint16 BaseIndex = 0;
    bool bIsBound = false;
};

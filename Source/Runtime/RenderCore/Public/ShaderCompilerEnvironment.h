// FShaderCompilerEnvironment: what a shader compile is given besides its source file. Shader and
// vertex factory types fill it (generated include files, resource tables) before the compile is
// queued; one thread fills one environment.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/Array.h"
#include "Containers/String.h"

// Where the resource member "<buffer>_<member>" of a uniform buffer is bound: its buffer's shader
// variable name, the member's base type and its index among the buffer's resource members.
struct FResourceTableEntry {
    FString UniformBufferName;
    uint16 Type = 0;
    uint16 ResourceIndex = 0;
};

class FShaderCompilerEnvironment {
public:
    // Include file name ("UniformBuffers/View.usf") → its text; these files exist only here.
    TMap<FString, FString> IncludeFileNameToContentsMap;
    // "<shader variable name>_<member name>" → where that resource member is bound.
    TMap<FString, FResourceTableEntry> ResourceTableMap;
    // Shader variable name → the hash of its uniform buffer's RHI layout.
    TMap<FString, uint32> ResourceTableLayoutHashes;
    // Preprocessor definitions the shader is compiled with: name → value text.
    TMap<FString, FString> Definitions;
    // Compiler flags by number, in the order they were added.
    TArray<uint32> CompilerFlags;
    // Render target index → the pixel format the shader writes there, where it is not the default.
    TMap<uint32, uint8> RenderTargetOutputFormats;

    void SetDefine(const TCHAR* Name, const TCHAR* Value) { Definitions.Add(FString(Name), FString(Value)); }
};

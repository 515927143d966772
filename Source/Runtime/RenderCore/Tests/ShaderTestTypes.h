// Do-nothing functions for the shader and vertex factory types the tests register.
#pragma once

#include "RHIDefinitions.h"

class FMaterial;
class FShader;
class FShaderCompilerEnvironment;
class FShaderType;

namespace ShaderTestTypes {
inline FShader* ConstructNothing() { return nullptr; }
inline bool ShouldCacheAlways(EShaderPlatform, const FMaterial*, const FShaderType*) { return true; }
inline void ModifyNothing(EShaderPlatform, const FMaterial*, FShaderCompilerEnvironment&) {}
inline bool NoTessellation() { return false; }
} // namespace ShaderTestTypes

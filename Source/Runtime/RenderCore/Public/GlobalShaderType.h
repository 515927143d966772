// The type of a global shader: one shader per platform, used without a material or a vertex
// factory. Besides what every shader type has, a global type says for which shader platforms it
// is compiled and what it adds to the compile environment. Registered like every shader type.
#pragma once

#include "Shader.h"

class FGlobalShaderType : public FShaderType {
public:
    // Whether the type is compiled for Platform.
    using FShouldCacheType = bool (*)(EShaderPlatform Platform);
    // Adds the type's definitions and compiler flags for Platform.
    using FModifyCompilationEnvironmentType = void (*)(EShaderPlatform Platform, FShaderCompilerEnvironment& Environment);

    // A null ShouldCache compiles the type for every platform; a null modifier adds nothing.
    FGlobalShaderType(const TCHAR* InName, const TCHAR* InSourceFilename, const TCHAR* InFunctionName,
                      EShaderFrequency InFrequency, FConstructSerializedType InConstructSerializedRef,
                      FShouldCacheType InShouldCache = nullptr, FModifyCompilationEnvironmentType InModify = nullptr)
        : FShaderType(InName, InSourceFilename, InFunctionName, InFrequency, InConstructSerializedRef),
          ShouldCacheRef(InShouldCache), ModifyCompilationEnvironmentRef(InModify) {}

    FGlobalShaderType* GetGlobalShaderType() override { return this; }

    // Types whose answers come from data rather than a function override these.
    virtual bool ShouldCache(EShaderPlatform Platform) const { return ShouldCacheRef ? ShouldCacheRef(Platform) : true; }
    virtual void ModifyCompilationEnvironment(EShaderPlatform Platform, FShaderCompilerEnvironment& Environment) const {
        if (ModifyCompilationEnvironmentRef) ModifyCompilationEnvironmentRef(Platform, Environment);
    }

private:
    FShouldCacheType ShouldCacheRef;
    FModifyCompilationEnvironmentType ModifyCompilationEnvironmentRef;
};

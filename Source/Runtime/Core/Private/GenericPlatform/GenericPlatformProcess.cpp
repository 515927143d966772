/*
 * Shader directory helpers. ShaderDir builds the engine's Shaders path on its first call and
 * returns a pointer into that cached string, and CleanShaderWorkingDir deletes the shader working
 * directory.
 */
#include "GenericPlatform/GenericPlatformProcess.h"

#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

const TCHAR* FGenericPlatformProcess::ShaderDir() {
    static FString CachedShaderDir;
    if (CachedShaderDir.IsEmpty()) CachedShaderDir = FPaths::EngineDir() / TEXT("Shaders");
    return *CachedShaderDir;
}

void FGenericPlatformProcess::CleanShaderWorkingDir() {
    GetFileManager().DeleteDirectory(*FPaths::ShaderWorkingDir(), false, true);
}

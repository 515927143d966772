// Shader types: one statically constructed type object per shader class, naming the class's
// source file, entry point and frequency and making its shader objects when a shader map loads.
// Type objects link themselves into one global list before the entry function and unlink at
// exit; persistent data refers to a type by its name, which resolves to null once the type is
// gone. Registration is single-threaded; lookups may come from any thread after start-up.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/CriticalSection.h"
#include "RHIDefinitions.h"
#include "RegistrationLink.h"
#include "UniformBuffer.h"

class FArchive;
class FName;
class FShader;
class FShaderCompilerEnvironment;

// What shader serialization recorded of a type's stored layout, so a change can be detected.
struct FShaderSerializationHistory {
    TArray<uint32> TokenBits;
    int32 NumTokens = 0;
    TArray<uint32> FullLengths;
};

class FShaderType {
public:
    // Returns a new default-constructed shader object of the type; the caller owns it.
    using FConstructSerializedType = FShader* (*)();

    // The strings must outlive the type (string literals): they are not copied.
    FShaderType(const TCHAR* InName, const TCHAR* InSourceFilename, const TCHAR* InFunctionName, EShaderFrequency InFrequency,
                FConstructSerializedType InConstructSerializedRef);
    virtual ~FShaderType();
    FShaderType(const FShaderType&) = delete;
    FShaderType& operator=(const FShaderType&) = delete;

    // The derived kinds answer their own query with themselves; the base answers null to all.
    virtual class FGlobalShaderType* GetGlobalShaderType() { return nullptr; }
    virtual class FMaterialShaderType* GetMaterialShaderType() { return nullptr; }
    virtual class FMeshMaterialShaderType* GetMeshMaterialShaderType() { return nullptr; }

    // A new shader object for loading into; the caller owns it.
    FShader* ConstructForDeserialization() const { return ConstructSerializedRef(); }

    // Adds the generated uniform buffer includes and resource tables of the buffers this type
    // references; the text is generated on the first request per platform.
    void AddUniformBufferIncludesToEnvironment(FShaderCompilerEnvironment& Environment, EShaderPlatform Platform) {
        UniformBufferDeclarations.AddIncludes(Environment, Platform);
    }

    int32 GetHashIndex() const { return HashIndex; }
    const TCHAR* GetName() const { return Name; }
    const TCHAR* GetShaderFilename() const { return SourceFilename; }
    const TCHAR* GetFunctionName() const { return FunctionName; }
    EShaderFrequency GetFrequency() const { return Frequency; }
    FUniformBufferDeclarationCache& GetUniformBufferDeclarations() { return UniformBufferDeclarations; }
    const FShaderSerializationHistory& GetSerializationHistory() const { return SerializationHistory; }
    // Guards the reference counts of this type's shaders and its shader id map.
    FCriticalSection& GetLock() { return Lock; }
    // The next type of the global list, or null.
    FShaderType* GetNext() const { return GlobalListLink.GetNextOwner(); }

    // The head of the global list (newest first), or null.
    static FShaderType* GetTypeList();
    // The registered type named Name, or null.
    static FShaderType* GetShaderTypeByName(FName Name);
    static FShaderType* GetShaderTypeByName(const TCHAR* Name);

private:
    int32 HashIndex;
    const TCHAR* Name;
    const TCHAR* SourceFilename;
    const TCHAR* FunctionName;
    EShaderFrequency Frequency;
    FConstructSerializedType ConstructSerializedRef;
    FCriticalSection Lock;
    FUniformBufferDeclarationCache UniformBufferDeclarations;
    FShaderSerializationHistory SerializationHistory;
    TRegistrationLink<FShaderType> GlobalListLink{this};
};

// A type reference stored by name (the archive's name form; null is the empty name). Loading a
// name no registered type has gives null; the name is consumed either way.
FArchive& operator<<(FArchive& Ar, FShaderType*& Ref);

// The SHA-1 of the shader source file Filename (no extension) under the engine's "Shaders"
// folder; all zeros when the file does not exist. Hashed once per name, then cached; any thread.
struct FSHAHash GetShaderFileHash(const TCHAR* Filename);

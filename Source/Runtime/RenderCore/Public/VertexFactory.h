// Vertex factories turn a mesh's vertex buffers into vertex shader input. Here: the type object
// of each vertex factory class (registered at start-up like shader types, found by name), the
// binding of one shader to one vertex factory type with its per-frequency parameters, and the
// building of vertex declaration elements from stream components. Types are registered
// single-threaded before the entry function; a factory and its bindings are used by the
// rendering thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/SecureHash.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "Shader.h"
#include "UniformBuffer.h"

class FArchive;
class FMaterial;
class FName;
class FShaderCompilerEnvironment;
class FShaderParameterMap;
class FVertexBuffer;

// The parameters one vertex factory type binds in a shader of one frequency.
class FVertexFactoryShaderParameters {
public:
    virtual ~FVertexFactoryShaderParameters() = default;
    virtual void Bind(const FShaderParameterMap& ParameterMap) = 0;
    virtual void Serialize(FArchive& Ar) = 0;
};

// What a vertex factory class can do; bits of one word, stored with its type.
enum EVertexFactoryFlags : uint32 {
    VFF_UsedWithMaterials = 1u << 0,
    // The light-map permutations require it (together with "r.AllowStaticLighting").
    VFF_SupportsStaticLighting = 1u << 1,
    VFF_SupportsDynamicLighting = 1u << 2,
    VFF_SupportsPrecisePrevWorldPos = 1u << 3,
    // Read by the shadow-depth permutations.
    VFF_SupportsPositionOnly = 1u << 4,
};

class FVertexFactoryType {
public:
    // Null when the vertex factory has no parameters for the frequency; the caller owns it.
    using FConstructParametersType = FVertexFactoryShaderParameters* (*)(EShaderFrequency Frequency);
    using FShouldCacheType = bool (*)(EShaderPlatform Platform, const FMaterial* Material, const FShaderType* ShaderType);
    using FModifyCompilationEnvironmentType = void (*)(EShaderPlatform Platform, const FMaterial* Material,
                                                       FShaderCompilerEnvironment& Environment);
    using FSupportsTessellationShadersType = bool (*)();

    // The strings must outlive the type (string literals): they are not copied.
    FVertexFactoryType(const TCHAR* InName, const TCHAR* InShaderFilename, uint32 InFlags, FConstructParametersType InConstructParameters,
                       FShouldCacheType InShouldCache, FModifyCompilationEnvironmentType InModifyCompilationEnvironment,
                       FSupportsTessellationShadersType InSupportsTessellationShaders);
    virtual ~FVertexFactoryType() = default;
    FVertexFactoryType(const FVertexFactoryType&) = delete;
    FVertexFactoryType& operator=(const FVertexFactoryType&) = delete;

    int32 GetHashIndex() const { return HashIndex; }
    const TCHAR* GetName() const { return Name; }
    const TCHAR* GetShaderFilename() const { return ShaderFilename; }
    uint32 GetFlags() const { return Flags; }
    bool HasFlag(EVertexFactoryFlags Flag) const { return (Flags & Flag) != 0; }

    FVertexFactoryShaderParameters* CreateShaderParameters(EShaderFrequency Frequency) const {
        return ConstructParameters ? ConstructParameters(Frequency) : nullptr;
    }
    bool ShouldCache(EShaderPlatform Platform, const FMaterial* Material, const FShaderType* ShaderType) const {
        return ShouldCacheRef(Platform, Material, ShaderType);
    }
    void ModifyCompilationEnvironment(EShaderPlatform Platform, const FMaterial* Material, FShaderCompilerEnvironment& Environment) const {
        ModifyCompilationEnvironmentRef(Platform, Material, Environment);
    }
    bool SupportsTessellationShaders() const { return SupportsTessellationShadersRef(); }

    // As FShaderType's: generated uniform buffer includes and resource tables.
    void AddUniformBufferIncludesToEnvironment(FShaderCompilerEnvironment& Environment, EShaderPlatform Platform) {
        UniformBufferDeclarations.AddIncludes(Environment, Platform);
    }
    FUniformBufferDeclarationCache& GetUniformBufferDeclarations() { return UniformBufferDeclarations; }
    const FShaderSerializationHistory& GetSerializationHistory(EShaderFrequency Frequency) const { return SerializationHistory[Frequency]; }

    // The next type of the global list, or null.
    FVertexFactoryType* GetNext() const { return GlobalListLink.GetNextOwner(); }
    // The head of the global list (newest first), or null.
    static FVertexFactoryType* GetTypeList();
    // The registered type whose name equals Name, or null.
    static FVertexFactoryType* GetVFByName(FName Name);

private:
    int32 HashIndex;
    const TCHAR* Name;
    const TCHAR* ShaderFilename;
    uint32 Flags;
    FConstructParametersType ConstructParameters;
    FShouldCacheType ShouldCacheRef;
    FModifyCompilationEnvironmentType ModifyCompilationEnvironmentRef;
    FSupportsTessellationShadersType SupportsTessellationShadersRef;
    FUniformBufferDeclarationCache UniformBufferDeclarations;
    FShaderSerializationHistory SerializationHistory[SF_NumFrequencies];
    TRegistrationLink<FVertexFactoryType> GlobalListLink{this};
};

// A type reference stored by name, as for shader types; an unknown name loads as null.
FArchive& operator<<(FArchive& Ar, FVertexFactoryType*& Ref);

// The vertex factory part of one shader: the parameters the type binds for the shader's
// frequency, and the hash of the type's shader file when it was bound.
class FVertexFactoryShaderBinding {
public:
    FVertexFactoryShaderBinding() = default;
    // Makes the type's parameters for Frequency (none when the type has none) and binds them.
    FVertexFactoryShaderBinding(FVertexFactoryType* InType, const FShaderParameterMap& ParameterMap, EShaderFrequency InFrequency);
    ~FVertexFactoryShaderBinding();
    FVertexFactoryShaderBinding(const FVertexFactoryShaderBinding&) = delete;
    FVertexFactoryShaderBinding& operator=(const FVertexFactoryShaderBinding&) = delete;

    // Stored as: type name, frequency (1 byte), hash (20 bytes), a 4-byte end offset, then the
    // parameters. The end offset lets a loader skip parameters whose type no longer exists.
    // Returns true when the stored binding is outdated (its type is gone).
    bool Serialize(FArchive& Ar);

    FVertexFactoryShaderParameters* GetParameters() const { return Parameters; }
    FVertexFactoryType* GetType() const { return Type; }
    EShaderFrequency GetFrequency() const { return Frequency; }
    const FSHAHash& GetHash() const { return VFHash; }

private:
    FVertexFactoryShaderParameters* Parameters = nullptr;
    FVertexFactoryType* Type = nullptr;
    EShaderFrequency Frequency = SF_Vertex;
    FSHAHash VFHash;
};

// One attribute as a vertex factory's data gives it: where it lies in which buffer.
struct FVertexStreamComponent {
    const FVertexBuffer* VertexBuffer = nullptr;
    uint8 Offset = 0;
    uint8 Stride = 0;
    EVertexElementType Type = VET_None;
    uint8 bUseInstanceIndex = 0;
};

// One vertex buffer bound as a stream. Offset is always 0 for streams made from components.
struct FVertexStream {
    const FVertexBuffer* VertexBuffer = nullptr;
    uint32 Stride = 0;
    uint32 Offset = 0;
    uint8 bUseInstanceIndex = 0;
};

// At most MaxVertexElementCount streams, kept inline: declarations are built without allocation.
class FVertexStreamList {
public:
    // The index of the stream with the same buffer, stride and offset (the instancing flag is not
    // compared), appending Stream when there is none. A seventeenth stream is a fatal error.
    int32 FindOrAdd(const FVertexStream& Stream);
    int32 Num() const { return Count; }
    const FVertexStream& operator[](int32 Index) const { return Streams[Index]; }
    void Empty() { Count = 0; }

private:
    FVertexStream Streams[MaxVertexElementCount];
    int32 Count = 0;
};

// The stream-building part of a vertex factory; concrete factories make their declarations
// from the elements these functions return.
class FVertexFactory {
public:
    // The declaration element reading Component as attribute AttributeIndex, adding its buffer
    // to the full stream list (or the position-only list).
    FVertexElement MakeStreamElement(const FVertexStreamComponent& Component, uint8 AttributeIndex) {
        return MakeElement(Streams, Component, AttributeIndex);
    }
    FVertexElement MakePositionStreamElement(const FVertexStreamComponent& Component, uint8 AttributeIndex) {
        return MakeElement(PositionStreams, Component, AttributeIndex);
    }
    const FVertexStreamList& GetStreams() const { return Streams; }
    const FVertexStreamList& GetPositionStreams() const { return PositionStreams; }

private:
    static FVertexElement MakeElement(FVertexStreamList& List, const FVertexStreamComponent& Component, uint8 AttributeIndex);

    FVertexStreamList Streams;
    FVertexStreamList PositionStreams;
};

// Uniform buffer declarations: the layouts of the constant data and resources that engine code
// hands to shaders in one block, declared once in engine code and linked into one global list at
// start-up. Shader source files include "UniformBuffers/<ShaderVariableName>.usf", which exists
// only in memory: its text is generated here from the declaration, per shader platform.
// Declarations are statically constructed and live for the whole run; the list is read-only
// once the entry function runs.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RegistrationLink.h"

class FShaderCompilerEnvironment;
struct FResourceTableEntry;
class FShaderUniformBufferParameter;
class FUniformBufferDeclaration;

// What a member holds. Values 6 to 9 are resources, bound by slot rather than stored in the
// constant data.
enum EUniformBufferBaseType : int32 {
    UBMT_INVALID = 0,
    UBMT_BOOL = 1,
    UBMT_INT32 = 2,
    UBMT_UINT32 = 3,
    UBMT_FLOAT32 = 4,
    UBMT_STRUCT = 5,
    UBMT_SRV = 6,
    UBMT_UAV = 7,
    UBMT_SAMPLER = 8,
    UBMT_TEXTURE = 9,
};

inline bool IsUniformBufferResourceType(int32 BaseType) { return BaseType >= UBMT_SRV && BaseType <= UBMT_TEXTURE; }

// Precision of a floating-point member: "float", "half", "fixed".
enum EShaderPrecisionModifier : int32 {
    EShaderPrecisionModifier_Float = 0,
    EShaderPrecisionModifier_Half = 1,
    EShaderPrecisionModifier_Fixed = 2,
};

// One member, in declaration order. Offsets are bytes from the start of the constant data.
struct FUniformBufferMember {
    const TCHAR* Name = u"";
    // The shading-language type of a resource member ("Texture2D", "SamplerState").
    const TCHAR* ShaderType = u"";
    uint32 Offset = 0;
    EUniformBufferBaseType BaseType = UBMT_INVALID;
    EShaderPrecisionModifier Precision = EShaderPrecisionModifier_Float;
    uint32 NumRows = 1;
    uint32 NumColumns = 1;
    // 0 for a member that is not an array.
    uint32 NumElements = 0;
    // The nested layout of a UBMT_STRUCT member, else null.
    const FUniformBufferDeclaration* Struct = nullptr;
};

class FUniformBufferDeclaration {
public:
    // Makes the binding record shaders hold for this buffer; the caller owns it.
    using FParameterFactory = FShaderUniformBufferParameter* (*)();

    // StructName and ShaderVariableName must outlive the declaration (string literals): the
    // shader variable name is compared by pointer everywhere. bRegister links the declaration at
    // the head of the global list; nested layouts pass false.
    FUniformBufferDeclaration(const TCHAR* InStructName, const TCHAR* InShaderVariableName, uint32 InSize,
                              const TArray<FUniformBufferMember>& InMembers, FParameterFactory InParameterFactory = nullptr,
                              bool bRegister = true);
    FUniformBufferDeclaration(const FUniformBufferDeclaration&) = delete;
    FUniformBufferDeclaration& operator=(const FUniformBufferDeclaration&) = delete;

    const TCHAR* GetStructTypeName() const { return StructTypeName; }
    const TCHAR* GetShaderVariableName() const { return ShaderVariableName; }
    uint32 GetSize() const { return Size; }
    const TArray<FUniformBufferMember>& GetMembers() const { return Members; }
    const FRHIUniformBufferLayout& GetLayout() const { return Layout; }
    // A new binding record (a plain one without a factory); the caller owns it.
    FShaderUniformBufferParameter* ConstructTypedParameter() const;
    // The next declaration of the global list, or null.
    FUniformBufferDeclaration* GetNext() const { return GlobalListLink.GetNextOwner(); }

private:
    const TCHAR* StructTypeName;
    const TCHAR* ShaderVariableName;
    uint32 Size;
    TArray<FUniformBufferMember> Members;
    FParameterFactory ParameterFactory;
    FRHIUniformBufferLayout Layout;
    // Unlinked when not registered.
    TRegistrationLink<FUniformBufferDeclaration> GlobalListLink{this};
};

// The head of the global list (newest first), or null.
FUniformBufferDeclaration* GetUniformBufferDeclarationList();
// The registered declaration whose struct name is StructName (case-insensitive), or null.
FUniformBufferDeclaration* FindUniformBufferDeclarationByName(const TCHAR* StructName);

// The complete include text of one declaration; "\n" alone for one without members. With
// explicit padding, float1 fields fill the gaps before members so the layout does not depend on
// the shader compiler's packing.
FString GenerateUniformBufferDeclaration(const TCHAR* Name, const FUniformBufferDeclaration& Declaration, bool bExplicitPadding);

// Whether generated text for Platform spells out padding: the OpenGL formats pack the buffer
// themselves.
bool UsesExplicitUniformBufferPadding(EShaderPlatform Platform);

// Adds the resource table entries of Declaration's resource members and its layout hash.
void AddResourceTableEntries(const FUniformBufferDeclaration& Declaration, TMap<FString, FResourceTableEntry>& ResourceTableMap,
                             TMap<FString, uint32>& ResourceTableLayoutHashes);

// The uniform buffers one shader type or vertex factory type references, keyed by the shader
// variable name pointer, with their generated text per platform, made on the first request for
// that platform. Filled at start-up, then used by the compile-queuing thread.
class FUniformBufferDeclarationCache {
public:
    struct FEntry {
        FString Declaration[SP_NumPlatforms];
    };

    // Adds a referenced buffer by its shader variable name (the registered pointer).
    void AddReference(const TCHAR* ShaderVariableName) { Entries.FindOrAdd(ShaderVariableName); }
    // Regenerates every entry's text for Platform; names without a registered declaration keep
    // their text.
    void Cache(EShaderPlatform Platform);
    // Adds "UniformBuffers/<name>.usf" for every entry, their resource table entries, and appends
    // their include lines to "GeneratedUniformBuffers.usf". Caches Platform first if needed.
    void AddIncludes(FShaderCompilerEnvironment& Environment, EShaderPlatform Platform);

    const TMap<const TCHAR*, FEntry>& GetEntries() const { return Entries; }
    bool IsCached(EShaderPlatform Platform) const { return bCached[Platform]; }

private:
    TMap<const TCHAR*, FEntry> Entries;
    bool bCached[SP_NumPlatforms] = {};
};

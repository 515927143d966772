/*
 * Registers uniform buffer declarations in a global linked list and turns a declaration's members
 * into shader source text. GenerateUniformBufferDeclaration walks the members once, recursing into
 * nested structures. It gathers a constant buffer body, loose resource declarations, a mirror
 * struct and that struct's initialiser, then wraps them all in an include guard.
 * FUniformBufferDeclarationCache generates this text once per platform, on its first AddIncludes
 * call for that platform. It then gives each entry to the compile environment as a virtual include
 * and adds the declaration's resources to the environment's resource table.
 */
#include "UniformBuffer.h"

#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "ShaderCompilerEnvironment.h"
#include "ShaderParameters.h"

namespace UniformBufferDetail {

// Constant-initialised, so declarations constructed before this file's initialisers still link.
TRegistrationLink<FUniformBufferDeclaration>* GDeclarationList = nullptr;

// The four texts one declaration's member walk builds.
struct FDeclarationTexts {
    // The cbuffer body: numeric members under prefixed names, plus padding floats when explicit
    // padding is asked for.
    FString ConstantBufferMembers;
    // Resource members, emitted between the cbuffer and the struct under prefixed names.
    FString ResourceMembers;
    // The mirror struct body, which uses unprefixed member names and nests a struct for each
    // nested structure.
    FString StructMembers;
    // The brace initialiser for the mirror struct. It lists prefixed names in member order, and
    // each nested structure adds its own brace pair.
    FString Initializer;
};

// Float members pick float, half or fixed according to their precision. The other numeric types
// ignore precision.
const TCHAR* GetNumericTypeName(const FUniformBufferMember& Member) {
    switch (Member.BaseType) {
    case UBMT_BOOL: return u"bool";
    case UBMT_INT32: return u"int";
    case UBMT_UINT32: return u"uint";
    case UBMT_FLOAT32:
        switch (Member.Precision) {
        case EShaderPrecisionModifier_Float: return u"float";
        case EShaderPrecisionModifier_Half: return u"half";
        case EShaderPrecisionModifier_Fixed: return u"fixed";
        default: return u"";
        }
    default:
        LowLevelFatalError(__FILE__, __LINE__, u"Unrecognized uniform buffer struct member base type.");
    }
}

// A matrix's rows after the first and each array element after the first start on a 16-byte
// register, as the shading language packs constant buffers.
uint32 GetNumericMemberSize(const FUniformBufferMember& Member, FString& OutDimensions) {
    uint32 Size;
    // Scalars leave OutDimensions empty, so the type name is used on its own.
    if (Member.NumRows >= 2) {
        OutDimensions = FString::Printf(u"%ux%u", Member.NumRows, Member.NumColumns);
        Size = 16 * (Member.NumRows - 1) + 4 * Member.NumColumns;
    } else if (Member.NumColumns >= 2) {
        OutDimensions = FString::Printf(u"%u", Member.NumColumns);
        Size = 4 * Member.NumColumns;
    } else {
        Size = 4;
    }
    // Example: a float3 array of 4 has a base size of 12, rounded up to 16 for each of the 3 later
    // elements, giving 12 + 48 = 60. A float4x4 is 16*3 + 16 = 64.
    if (Member.NumElements > 0) Size += ((Size + 15) & ~15u) * (Member.NumElements - 1);
    return Size;
}

// Numeric and nested members come first in every layout of this program; the constant buffer
// stops at the first resource member, so a numeric member after it would not be addressable and
// is left out.
void WalkMembers(const FUniformBufferDeclaration& Declaration, const FString& Prefix, bool bExplicitPadding, FDeclarationTexts& Texts) {
    Texts.Initializer += u"{";
    // This is the position just after the opening brace, where the first element's comma lands and
    // is later blanked.
    const int32 ListStart = Texts.Initializer.Len();
    const TArray<FUniformBufferMember>& Members = Declaration.GetMembers();
    // The cursor holds the byte just past the last member emitted, measured in this declaration's
    // own offsets. A recursive call starts again from 0.
    uint32 Cursor = 0;
    int32 Index = 0;
    for (; Index < Members.Num(); ++Index) {
        const FUniformBufferMember& Member = Members[Index];
        // The index stops at the first resource, and the second loop resumes from there.
        if (IsUniformBufferResourceType(Member.BaseType)) break;
        const FString ArraySuffix = Member.NumElements > 0 ? FString::Printf(u"[%u]", Member.NumElements) : FString();
        const FString PrefixedName = Prefix + Member.Name;
        if (Member.BaseType == UBMT_STRUCT) {
            Texts.StructMembers += u"struct {\r\n";
            // The comma goes before the nested braces, so the whole nested list becomes one
            // element of this list.
            Texts.Initializer += u",";
            // Nested names join with underscores: member B of structure A under prefix Name_
            // becomes Name_A_B.
            WalkMembers(*Member.Struct, PrefixedName + u"_", bExplicitPadding, Texts);
            Texts.StructMembers += FString::Printf(u"} %s%s;\r\n", Member.Name, *ArraySuffix);
            // A structure that is not an array still takes its size: the members after it
            // must not be padded back over it.
            Cursor += Member.Struct->GetSize() * (Member.NumElements > 0 ? Member.NumElements : 1);
            continue;
        }
        const TCHAR* const TypeName = GetNumericTypeName(Member);
        FString Dimensions;
        const uint32 Size = GetNumericMemberSize(Member, Dimensions);
        // Steps from the cursor to the member's offset in 4-byte floats. For example, cursor 12
        // and offset 16 emit one float named _Name_PrePadding12. Without explicit padding the loop
        // only moves the cursor forward.
        for (; Cursor < Member.Offset; Cursor += 4) {
            if (bExplicitPadding) Texts.ConstantBufferMembers += FString::Printf(u"\tfloat1 _%sPrePadding%u;\r\n", *Prefix, Cursor);
        }
        // The cursor is set from the offset rather than advanced, so an offset at or behind the
        // cursor emits no padding.
        Cursor = Member.Offset + Size;
        Texts.ConstantBufferMembers += FString::Printf(u"\t%s%s %s%s;\r\n", TypeName, *Dimensions, *PrefixedName, *ArraySuffix);
        Texts.StructMembers += FString::Printf(u"\t%s%s %s%s;\r\n", TypeName, *Dimensions, Member.Name, *ArraySuffix);
        Texts.Initializer += u",";
        Texts.Initializer += PrefixedName;
    }
    // Resources go only to ResourceMembers and the struct, never into the cbuffer.
    for (; Index < Members.Num(); ++Index) {
        const FUniformBufferMember& Member = Members[Index];
        if (!IsUniformBufferResourceType(Member.BaseType)) continue;
        const FString PrefixedName = Prefix + Member.Name;
        Texts.ResourceMembers += FString::Printf(u"%s %s;\r\n", Member.ShaderType, *PrefixedName);
        Texts.StructMembers += FString::Printf(u"\t%s %s;\r\n", Member.ShaderType, Member.Name);
        Texts.Initializer += u",";
        Texts.Initializer += PrefixedName;
    }
    Texts.Initializer += u"}";
    // Each element adds a leading comma. The first one is turned into a blank, so {,a,b} becomes {
    // a,b}, and an empty list stays {}.
    if (Texts.Initializer.Len() > ListStart && Texts.Initializer[ListStart] == u',') Texts.Initializer[ListStart] = u' ';
}

const FUniformBufferDeclaration* FindDeclarationByShaderVariable(const TCHAR* ShaderVariableName) {
    // A linear search of the registration list, newest first, so the latest declaration with a
    // given name is found.
    for (const FUniformBufferDeclaration* It = GetUniformBufferDeclarationList(); It; It = It->GetNext()) {
        if (It->GetShaderVariableName() == ShaderVariableName) return It;
    }
    return nullptr;
}

} // namespace UniformBufferDetail

FUniformBufferDeclaration::FUniformBufferDeclaration(const TCHAR* InStructName, const TCHAR* InShaderVariableName, uint32 InSize,
                                                     const TArray<FUniformBufferMember>& InMembers, FParameterFactory InParameterFactory,
                                                     bool bRegister)
    : StructTypeName(InStructName), ShaderVariableName(InShaderVariableName), Size(InSize), Members(InMembers),
      ParameterFactory(InParameterFactory) {
    // Resources are placed after all numeric data unless a resource member exists, in which case
    // the first resource's offset becomes ResourceOffset.
    Layout.ConstantBufferSize = Size;
    Layout.ResourceOffset = Size;
    for (const FUniformBufferMember& Member : Members) {
        if (!IsUniformBufferResourceType(Member.BaseType)) continue;
        if (Layout.Resources.Num() == 0) Layout.ResourceOffset = Member.Offset;
        // Each resource's base type is kept in member order.
        Layout.Resources.Add(uint8(Member.BaseType));
    }
    // An unregistered declaration is never found by the name lookups or by the cache.
    if (bRegister) GlobalListLink.LinkHead(UniformBufferDetail::GDeclarationList);
}

FShaderUniformBufferParameter* FUniformBufferDeclaration::ConstructTypedParameter() const {
    // Without a factory a plain parameter is built. Either way the result comes back as a pointer
    // to a newly made object.
    return ParameterFactory ? ParameterFactory() : new FShaderUniformBufferParameter();
}

FUniformBufferDeclaration* GetUniformBufferDeclarationList() {
    return TRegistrationLink<FUniformBufferDeclaration>::GetOwner(UniformBufferDetail::GDeclarationList);
}

FUniformBufferDeclaration* FindUniformBufferDeclarationByName(const TCHAR* StructName) {
    for (FUniformBufferDeclaration* It = GetUniformBufferDeclarationList(); It; It = It->GetNext()) {
        // Struct names match without regard to case.
        if (FCString::Stricmp(It->GetStructTypeName(), StructName) == 0) return It;
    }
    return nullptr;
}

FString GenerateUniformBufferDeclaration(const TCHAR* Name, const FUniformBufferDeclaration& Declaration, bool bExplicitPadding) {
    // A declaration with no members yields only a newline, with no guard and no cbuffer.
    if (Declaration.GetMembers().Num() == 0) return FString(u"\n");
    UniformBufferDetail::FDeclarationTexts Texts;
    UniformBufferDetail::WalkMembers(Declaration, FString(Name) + u"_", bExplicitPadding, Texts);
    // The generated text is guarded by a macro named after the buffer, so repeated inclusion
    // defines it only once.
    return FString::Printf(u"#ifndef __UniformBuffer_%s_Definition__\r\n#define __UniformBuffer_%s_Definition__\r\ncbuffer %s\r\n{\r\n%s}\r\n"
                           u"%sstatic const struct\r\n{\r\n%s} %s = %s;\r\n#endif\r\n",
                           Name, Name, Name, *Texts.ConstantBufferMembers, *Texts.ResourceMembers, *Texts.StructMembers, Name,
                           *Texts.Initializer);
}

bool UsesExplicitUniformBufferPadding(EShaderPlatform Platform) {
    // Explicit padding is on for every platform except the four OpenGL ones listed.
    return Platform != SP_OPENGL_SM4 && Platform != SP_OPENGL_SM5 && Platform != SP_OPENGL_SM4_MAC && Platform != SP_OPENGL_ES31_EXT;
}

void AddResourceTableEntries(const FUniformBufferDeclaration& Declaration, TMap<FString, FResourceTableEntry>& ResourceTableMap,
                             TMap<FString, uint32>& ResourceTableLayoutHashes) {
    // Indices count only the resources this call newly claims, starting from 0.
    uint16 ResourceIndex = 0;
    for (const FUniformBufferMember& Member : Declaration.GetMembers()) {
        if (!IsUniformBufferResourceType(Member.BaseType)) continue;
        // The key joins the buffer and member names: member Tex of buffer Buf gives Buf_Tex.
        FResourceTableEntry& Entry = ResourceTableMap.FindOrAdd(FString::Printf(u"%s_%s", Declaration.GetShaderVariableName(), Member.Name));
        // An entry another buffer already claimed keeps its slot; this buffer's count does not move.
        if (!Entry.UniformBufferName.IsEmpty()) continue;
        Entry.UniformBufferName = Declaration.GetShaderVariableName();
        Entry.Type = uint16(Member.BaseType);
        Entry.ResourceIndex = ResourceIndex++;
    }
    // The layout hash is keyed by shader variable name, and Add replaces any earlier hash for that
    // name.
    ResourceTableLayoutHashes.Add(FString(Declaration.GetShaderVariableName()), Declaration.GetLayout().GetHash());
}

void FUniformBufferDeclarationCache::Cache(EShaderPlatform Platform) {
    const bool bExplicitPadding = UsesExplicitUniformBufferPadding(Platform);
    for (auto& Pair : Entries) {
        // An entry whose name matches no registered declaration keeps whatever text it already had
        // for this platform.
        const FUniformBufferDeclaration* const Declaration = UniformBufferDetail::FindDeclarationByShaderVariable(Pair.Key);
        if (Declaration) Pair.Value.Declaration[Platform] = GenerateUniformBufferDeclaration(Pair.Key, *Declaration, bExplicitPadding);
    }
}

void FUniformBufferDeclarationCache::AddIncludes(FShaderCompilerEnvironment& Environment, EShaderPlatform Platform) {
    // Text is generated once per platform for this cache. Later calls reuse the stored text.
    if (!bCached[Platform]) {
        Cache(Platform);
        bCached[Platform] = true;
    }
    FString Includes;
    for (const auto& Pair : Entries) {
        Includes += FString::Printf(u"#include \"UniformBuffers/%s.usf\"\r\n", Pair.Key);
        Environment.IncludeFileNameToContentsMap.Add(FString::Printf(u"UniformBuffers/%s.usf", Pair.Key), Pair.Value.Declaration[Platform]);
        // Every registered declaration with this name adds its resources, not just the first
        // match.
        for (const FUniformBufferDeclaration* It = GetUniformBufferDeclarationList(); It; It = It->GetNext()) {
            if (It->GetShaderVariableName() == Pair.Key) {
                AddResourceTableEntries(*It, Environment.ResourceTableMap, Environment.ResourceTableLayoutHashes);
            }
        }
    }
    // FindOrAdd appends, so any includes already in the file are kept.
    Environment.IncludeFileNameToContentsMap.FindOrAdd(FString(u"GeneratedUniformBuffers.usf")) += Includes;
}

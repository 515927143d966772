/*
 * Keeps a global list of vertex factory types, finds types by name, and binds and serializes a
 * type's shader parameters for one shader frequency. Each type joins the list newest first as it
 * is constructed, and the archive operator turns stored names back into types through GetVFByName.
 * Serialize writes an end offset ahead of the parameters and patches it once they are written. A
 * loader whose type is unknown or whose frequency is out of range can then seek past the
 * parameters. FVertexStreamList shares one stream among elements that read the same buffer, stride
 * and offset.
 */
#include "VertexFactory.h"

#include "Misc/AssertionMacros.h"
#include "Serialization/Archive.h"
#include "TypeReferenceArchive.h"
#include "ShaderParameterMap.h"
#include "UObject/NameTypes.h"

namespace VertexFactoryDetail {
// Constant-initialised, so types constructed before this file's initialisers still link.
TRegistrationLink<FVertexFactoryType>* GTypeList = nullptr;
// Handed out in construction order: the first type gets 0, the next 1, and so on.
int32 GNextHashIndex = 0;
} // namespace VertexFactoryDetail

FVertexFactoryType::FVertexFactoryType(const TCHAR* InName, const TCHAR* InShaderFilename, uint32 InFlags,
                                       FConstructParametersType InConstructParameters, FShouldCacheType InShouldCache,
                                       FModifyCompilationEnvironmentType InModifyCompilationEnvironment,
                                       FSupportsTessellationShadersType InSupportsTessellationShaders)
    : HashIndex(VertexFactoryDetail::GNextHashIndex++), Name(InName), ShaderFilename(InShaderFilename), Flags(InFlags),
      ConstructParameters(InConstructParameters), ShouldCacheRef(InShouldCache), ModifyCompilationEnvironmentRef(InModifyCompilationEnvironment),
      SupportsTessellationShadersRef(InSupportsTessellationShaders) {
    // The newest type becomes the head, so GetTypeList starts from the type constructed last.
    GlobalListLink.LinkHead(VertexFactoryDetail::GTypeList);
}

FVertexFactoryType* FVertexFactoryType::GetTypeList() {
    return TRegistrationLink<FVertexFactoryType>::GetOwner(VertexFactoryDetail::GTypeList);
}

FVertexFactoryType* FVertexFactoryType::GetVFByName(FName InName) {
    if (InName.IsNone()) return nullptr;
    // About twenty types: a walk is cheaper than keeping a map in step with registration. A type
    // name the table has never seen finds None and matches nothing.
    for (FVertexFactoryType* It = GetTypeList(); It; It = It->GetNext()) {
        if (FName(It->GetName(), ENameFindMode::Find) == InName) return It;
    }
    return nullptr;
}

FArchive& operator<<(FArchive& Ar, FVertexFactoryType*& Ref) {
    // A name with no registered type loads as a null Type, which Serialize then reports as
    // outdated.
    return SerializeTypeReference(Ar, Ref, [](FName Name) { return FVertexFactoryType::GetVFByName(Name); });
}

FVertexFactoryShaderBinding::FVertexFactoryShaderBinding(FVertexFactoryType* InType, const FShaderParameterMap& ParameterMap,
                                                         EShaderFrequency InFrequency)
    : Type(InType), Frequency(InFrequency) {
    // CreateShaderParameters may return null; nothing is bound then, and Serialize writes no
    // parameter bytes.
    Parameters = Type->CreateShaderParameters(Frequency);
    VFHash = GetShaderFileHash(Type->GetShaderFilename());
    if (Parameters) Parameters->Bind(ParameterMap);
}

FVertexFactoryShaderBinding::~FVertexFactoryShaderBinding() { delete Parameters; }

bool FVertexFactoryShaderBinding::Serialize(FArchive& Ar) {
    bool bOutdated = false;
    bool bDamaged = false;
    Ar << Type;
    uint8 FrequencyByte = uint8(Frequency);
    Ar << FrequencyByte;
    Ar << VFHash;
    if (Ar.IsLoading()) {
        delete Parameters;
        Parameters = nullptr;
        // A frequency past the last one is damaged data: it would index the type's
        // per-frequency tables, so the stored parameters are skipped instead.
        if (FrequencyByte >= SF_NumFrequencies) {
            bDamaged = true;
            Type = nullptr;
        } else {
            Frequency = EShaderFrequency(FrequencyByte);
        }
        if (Type) {
            Parameters = Type->CreateShaderParameters(Frequency);
        } else {
            bOutdated = true;
        }
    }

    // A placeholder is written at this position; on saving it is patched below, and on loading the
    // value read is where the parameters end.
    const int64 EndOffsetPosition = Ar.Tell();
    int32 EndOffset = int32(EndOffsetPosition);
    Ar << EndOffset;
    if (Parameters) {
        Parameters->Serialize(Ar);
    } else if (Ar.IsLoading()) {
        // The type is unknown or the data damaged, so the stored parameters are skipped instead of
        // being read.
        Ar.Seek(EndOffset);
    }
    if (Ar.IsSaving()) {
        const int64 EndPosition = Ar.Tell();
        // The archive returns to the placeholder, writes the real end position and goes back to
        // the end so later writes follow the parameters.
        Ar.Seek(EndOffsetPosition);
        EndOffset = int32(EndPosition);
        Ar << EndOffset;
        Ar.Seek(EndPosition);
    }
    // Flagged only now: the end offset must still be read to skip the parameters.
    if (bDamaged) Ar.SetError();
    // True when the type could not be resolved; damaged data also sets the archive's error.
    return bOutdated;
}

int32 FVertexStreamList::FindOrAdd(const FVertexStream& Stream) {
    for (int32 Index = 0; Index < Count; ++Index) {
        const FVertexStream& Existing = Streams[Index];
        // A match needs the same buffer, stride and offset; bUseInstanceIndex is not compared, so
        // an existing stream keeps its own flag.
        if (Existing.VertexBuffer == Stream.VertexBuffer && Existing.Stride == Stream.Stride && Existing.Offset == Stream.Offset) {
            return Index;
        }
    }
    if (Count == MaxVertexElementCount) {
        LowLevelFatalError(__FILE__, __LINE__, u"A vertex factory needs more than %d vertex streams.", MaxVertexElementCount);
    }
    Streams[Count] = Stream;
    // The index before the increment: with two streams held, the new one gets 2 and Count becomes
    // 3.
    return Count++;
}

FVertexElement FVertexFactory::MakeElement(FVertexStreamList& List, const FVertexStreamComponent& Component, uint8 AttributeIndex) {
    FVertexStream Stream;
    Stream.VertexBuffer = Component.VertexBuffer;
    Stream.Stride = Component.Stride;
    Stream.bUseInstanceIndex = Component.bUseInstanceIndex;
    const int32 StreamIndex = List.FindOrAdd(Stream);

    FVertexElement Element;
    Element.StreamIndex = uint8(StreamIndex);
    Element.Offset = Component.Offset;
    Element.Type = Component.Type;
    Element.AttributeIndex = AttributeIndex;
    // Equals Component.Stride, since a matching stream must have the same stride.
    Element.Stride = uint16(List[StreamIndex].Stride);
    Element.bUseInstanceIndex = Component.bUseInstanceIndex;
    return Element;
}

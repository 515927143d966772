#include "Shader.h"

#include "Containers/Map.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "Serialization/Archive.h"
#include "TypeReferenceArchive.h"
#include "UObject/NameTypes.h"

namespace ShaderTypeDetail {

// Constant-initialised, so types constructed before this file's initialisers still link.
TRegistrationLink<FShaderType>* GTypeList = nullptr;
int32 GNextHashIndex = 0;
// Null until the first lookup by name. Names are interned only then, so start-up registration
// stays a pointer link and never touches the name table.
TMap<FName, FShaderType*>* GNameMap = nullptr;

TMap<FName, FShaderType*>& GetNameMap() {
    static TMap<FName, FShaderType*>* const Map = [] {
        TMap<FName, FShaderType*>* const Built = new TMap<FName, FShaderType*>();
        // The list is newest first; adding oldest first lets a newer type of the same name win,
        // as it does when types register after the map exists.
        TArray<FShaderType*> Types;
        for (FShaderType* It = FShaderType::GetTypeList(); It; It = It->GetNext()) Types.Add(It);
        for (int32 Index = Types.Num() - 1; Index >= 0; --Index) Built->Add(FName(Types[Index]->GetName()), Types[Index]);
        GNameMap = Built;
        return Built;
    }();
    return *Map;
}

} // namespace ShaderTypeDetail

FShaderType::FShaderType(const TCHAR* InName, const TCHAR* InSourceFilename, const TCHAR* InFunctionName, EShaderFrequency InFrequency,
                         FConstructSerializedType InConstructSerializedRef)
    : HashIndex(ShaderTypeDetail::GNextHashIndex++), Name(InName), SourceFilename(InSourceFilename), FunctionName(InFunctionName),
      Frequency(InFrequency), ConstructSerializedRef(InConstructSerializedRef) {
    GlobalListLink.LinkHead(ShaderTypeDetail::GTypeList);
    if (ShaderTypeDetail::GNameMap) ShaderTypeDetail::GNameMap->Add(FName(Name), this);
}

FShaderType::~FShaderType() {
    GlobalListLink.Unlink();
    // Found by value: at exit the name table may be gone before the last types.
    if (TMap<FName, FShaderType*>* const NameMap = ShaderTypeDetail::GNameMap) {
        if (const FName* const Key = NameMap->FindKey(this)) {
            const FName KeyCopy = *Key;
            NameMap->Remove(KeyCopy);
        }
    }
}

FShaderType* FShaderType::GetTypeList() { return TRegistrationLink<FShaderType>::GetOwner(ShaderTypeDetail::GTypeList); }

FShaderType* FShaderType::GetShaderTypeByName(FName InName) {
    if (InName.IsNone()) return nullptr;
    return ShaderTypeDetail::GetNameMap().FindRef(InName);
}

FShaderType* FShaderType::GetShaderTypeByName(const TCHAR* InName) {
    // The map interns the registered names: build it before asking the table for this one.
    ShaderTypeDetail::GetNameMap();
    return GetShaderTypeByName(FName(InName, ENameFindMode::Find));
}

FArchive& operator<<(FArchive& Ar, FShaderType*& Ref) {
    return SerializeTypeReference(Ar, Ref, [](FName Name) { return FShaderType::GetShaderTypeByName(Name); });
}

FSHAHash GetShaderFileHash(const TCHAR* Filename) {
    static FCriticalSection CacheLock;
    static TMap<FString, FSHAHash> Cache;
    FScopeLock Lock(&CacheLock);
    if (const FSHAHash* const Cached = Cache.Find(FString(Filename))) return *Cached;
    FSHAHash Hash;
    TArray<uint8> Source;
    if (FFileHelper::LoadFileToBytes(Source, *(FPaths::EngineDir() / u"Shaders" / (FString(Filename) + u".usf")))) {
        FSHA1::HashBuffer(Source.GetData(), uint64(Source.Num()), Hash.Hash);
    }
    Cache.Add(FString(Filename), Hash);
    return Hash;
}
